#include "Runtime/Networking/CloudServices/HttpCloudWebRequest.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Platform/Foundation/CurlLibrary.h"

namespace ZolvaEngine::CloudWebService
{
namespace
{
std::string Trim(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    return std::string(begin, end);
}
} // namespace

HttpCloudWebRequest::HttpCloudWebRequest(size_t maxResponseBytes, Timeouts timeouts)
    : m_MaxResponseBytes(maxResponseBytes),
      m_Timeouts(timeouts)
{
    m_Thread.SetName("CloudWebRequest");
}

HttpCloudWebRequest::~HttpCloudWebRequest()
{
    Reset();
}

void HttpCloudWebRequest::Reset()
{
    if (!m_Running)
        return;
    m_Abort.store(true, std::memory_order_relaxed);
    {
        MutexLock lock(m_SocketLock);
        if (m_Socket >= 0)
            shutdown(m_Socket, SHUT_RDWR);
    }
    m_Thread.WaitForExit(false);
    m_Running = false;
}

bool HttpCloudWebRequest::Start(const std::string& url, const HeaderMap& headers, const void* body, size_t bodyLength)
{
    if (m_Running)
    {
        if (!IsDone())
            return false;
        m_Thread.WaitForExit(false);
        m_Running = false;
    }
    m_Url = url;
    m_RequestHeaders = headers;
    m_Body = body;
    m_BodyLength = bodyLength;
    m_Done.store(false, std::memory_order_relaxed);
    m_Abort.store(false, std::memory_order_relaxed);
    m_Succeeded = false;
    m_BodyTooLarge = false;
    m_StatusCode = 0;
    m_ResponseHeaders.clear();
    m_StatusLine.clear();
    m_ResponseHeaderLines.clear();
    m_TransferError.clear();
    m_ResponseBody.clear();
    m_Running = true;
    m_Thread.Run(&HttpCloudWebRequest::Perform, this);
    return true;
}

const void* HttpCloudWebRequest::GetResponseData(size_t& length)
{
    length = m_ResponseBody.size();
    return m_ResponseBody.empty() ? nullptr : m_ResponseBody.data();
}

bool HttpCloudWebRequest::GetResponse(HeaderMap& headers, uint32_t& statusCode)
{
    headers = m_ResponseHeaders;
    statusCode = m_StatusCode;
    return m_Succeeded;
}

void* HttpCloudWebRequest::Perform(void* userData)
{
    HttpCloudWebRequest& self = *static_cast<HttpCloudWebRequest*>(userData);
    const CurlLibrary* library = GetCurlLibrary();
    CURL* curl = library != nullptr ? library->easyInit() : nullptr;
    curl_slist* headerList = nullptr;
    if (curl == nullptr)
    {
        ErrorString("Cloud web request: the HTTP transport could not be created");
        self.m_TransferError = "The HTTP transport could not be created";
        self.m_Done.store(true, std::memory_order_release);
        return nullptr;
    }
    for (const auto& [name, value] : self.m_RequestHeaders)
        headerList = library->slistAppend(headerList, (name + ": " + value).c_str());
    library->easySetopt(curl, CURLOPT_URL, self.m_Url.c_str());
    library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    char errorText[CURL_ERROR_SIZE] = "";
    library->easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, self.m_Timeouts.connectSeconds);
    library->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    library->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, self.m_Timeouts.stallSeconds);
    library->easySetopt(curl, CURLOPT_HTTPHEADER, headerList);
    if (self.m_Body != nullptr)
    {
        library->easySetopt(curl, CURLOPT_POSTFIELDS, self.m_Body);
        library->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(self.m_BodyLength));
    }
    library->easySetopt(curl, CURLOPT_WRITEFUNCTION, &HttpCloudWebRequest::WriteBody);
    library->easySetopt(curl, CURLOPT_WRITEDATA, &self);
    library->easySetopt(curl, CURLOPT_HEADERFUNCTION, &HttpCloudWebRequest::WriteHeader);
    library->easySetopt(curl, CURLOPT_HEADERDATA, &self);
    library->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpCloudWebRequest::Progress);
    library->easySetopt(curl, CURLOPT_XFERINFODATA, &self);
    library->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    library->easySetopt(curl, CURLOPT_SOCKOPTFUNCTION, &HttpCloudWebRequest::SocketOpened);
    library->easySetopt(curl, CURLOPT_SOCKOPTDATA, &self);
    library->easySetopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &HttpCloudWebRequest::CloseSocket);
    library->easySetopt(curl, CURLOPT_CLOSESOCKETDATA, &self);

    CURLcode result = library->easyPerform(curl);
    long status = 0;
    library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK)
    {
        self.m_StatusCode = uint32_t(status);
        self.m_Succeeded = (status >= 200 && status < 300) || status == 304;
    }
    else
    {
        // A cut-off body must never pass for the response; nothing of it is kept.
        self.m_StatusCode = 0;
        self.m_ResponseBody.clear();
        if (self.m_BodyTooLarge)
        {
            self.m_TransferError = "The response body exceeds " + std::to_string(self.m_MaxResponseBytes) + " bytes";
            ErrorStringMsg("Cloud web request to %s: the response body exceeds %zu bytes", self.m_Url.c_str(), self.m_MaxResponseBytes);
        }
        else
            self.m_TransferError = errorText[0] != '\0' ? errorText : "The transfer failed";
    }
    library->slistFreeAll(headerList);
    library->easyCleanup(curl);
    self.m_Done.store(true, std::memory_order_release);
    return nullptr;
}

size_t HttpCloudWebRequest::WriteBody(char* data, size_t size, size_t count, void* userData)
{
    HttpCloudWebRequest& self = *static_cast<HttpCloudWebRequest*>(userData);
    size_t bytes = size * count;
    if (bytes > self.m_MaxResponseBytes - self.m_ResponseBody.size())
    {
        self.m_BodyTooLarge = true;
        return 0;
    }
    self.m_ResponseBody.insert(self.m_ResponseBody.end(), data, data + bytes);
    return bytes;
}

size_t HttpCloudWebRequest::WriteHeader(char* data, size_t size, size_t count, void* userData)
{
    HttpCloudWebRequest& self = *static_cast<HttpCloudWebRequest*>(userData);
    size_t bytes = size * count;
    const char* end = data + bytes;
    // Each status line starts a new response (redirects, "100 Continue"); only the last counts.
    if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
    {
        self.m_ResponseHeaders.clear();
        self.m_ResponseHeaderLines.clear();
        self.m_StatusLine = Trim(data, end);
        return bytes;
    }
    const char* colon = static_cast<const char*>(std::memchr(data, ':', bytes));
    if (colon != nullptr)
    {
        std::string name = Trim(data, colon), value = Trim(colon + 1, end);
        self.m_ResponseHeaderLines += name + ": " + value + "\n";
        self.m_ResponseHeaders[std::move(name)] = std::move(value);
    }
    return bytes;
}

int HttpCloudWebRequest::Progress(void* userData, int64_t, int64_t, int64_t, int64_t)
{
    HttpCloudWebRequest& self = *static_cast<HttpCloudWebRequest*>(userData);
    return self.m_Abort.load(std::memory_order_relaxed) ? 1 : 0;
}

int HttpCloudWebRequest::SocketOpened(void* userData, int socket, int)
{
    HttpCloudWebRequest& self = *static_cast<HttpCloudWebRequest*>(userData);
    MutexLock lock(self.m_SocketLock);
    self.m_Socket = socket;
    // An abort that came before the socket existed ends the transfer here.
    return self.m_Abort.load(std::memory_order_relaxed) ? CURL_SOCKOPT_ERROR : CURL_SOCKOPT_OK;
}

int HttpCloudWebRequest::CloseSocket(void* userData, int socket)
{
    HttpCloudWebRequest& self = *static_cast<HttpCloudWebRequest*>(userData);
    MutexLock lock(self.m_SocketLock);
    if (self.m_Socket == socket)
        self.m_Socket = -1;
    return close(socket);
}

ICloudWebRequest* CreateHttpCloudWebRequest()
{
    return new HttpCloudWebRequest();
}
} // namespace ZolvaEngine::CloudWebService

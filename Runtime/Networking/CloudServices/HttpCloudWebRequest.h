#pragma once

#include <atomic>
#include <vector>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Networking/CloudServices/ICloudWebRequest.h"

namespace ZolvaEngine::CloudWebService
{
struct HttpTransportTimeouts
{
    long connectSeconds = 15;
    long stallSeconds = 30;
};

// HTTP and HTTPS over libcurl; any other scheme is refused by the transfer. The transfer runs on
// a thread of its own, so IsDone only reads a flag. A body larger than the bound ends the
// transfer as failed (logged) instead of growing without limit; so does a connection that is not
// made within the connect time or that stalls (no byte at all) for the stall time, so a silent
// server never holds the request queue.
class HttpCloudWebRequest : public ICloudWebRequest
{
public:
    enum : size_t
    {
        kDefaultMaxResponseBytes = 32u * 1024u * 1024u
    };
    using Timeouts = HttpTransportTimeouts;

    explicit HttpCloudWebRequest(size_t maxResponseBytes = kDefaultMaxResponseBytes, Timeouts timeouts = {});
    ~HttpCloudWebRequest() override;

    void Reset() override;
    bool Start(const std::string& url, const HeaderMap& headers, const void* body, size_t bodyLength) override;
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    const void* GetResponseData(size_t& length) override;
    bool GetResponse(HeaderMap& headers, uint32_t& statusCode) override;
    // Once done: the final response's status line ("HTTP/1.1 404 Not Found"; empty without a
    // response), its headers as "Name: value\n" lines in arrival order, and why the transfer
    // failed (empty when it completed, whatever its status).
    const std::string& GetStatusLine() const { return m_StatusLine; }
    const std::string& GetResponseHeaderLines() const { return m_ResponseHeaderLines; }
    const std::string& GetTransferError() const { return m_TransferError; }

private:
    static void* Perform(void* self);
    static size_t WriteBody(char* data, size_t size, size_t count, void* self);
    static size_t WriteHeader(char* data, size_t size, size_t count, void* self);
    static int Progress(void* self, int64_t, int64_t, int64_t, int64_t);
    static int SocketOpened(void* self, int socket, int purpose);
    static int CloseSocket(void* self, int socket);

    Thread m_Thread;
    // The transfer's socket while it is open: an abort shuts it down, so a transfer waiting on a
    // silent server ends at once instead of at libcurl's next progress call (up to a second).
    Mutex m_SocketLock;
    int m_Socket = -1;
    size_t m_MaxResponseBytes;
    Timeouts m_Timeouts;
    std::string m_Url;
    HeaderMap m_RequestHeaders;
    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;

    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Abort{false};
    bool m_Running = false;
    bool m_Succeeded = false;
    bool m_BodyTooLarge = false;
    uint32_t m_StatusCode = 0;
    HeaderMap m_ResponseHeaders;
    std::string m_StatusLine;
    std::string m_ResponseHeaderLines;
    std::string m_TransferError;
    std::vector<uint8_t> m_ResponseBody;
};

ICloudWebRequest* CreateHttpCloudWebRequest();
} // namespace ZolvaEngine::CloudWebService

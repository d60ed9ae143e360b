/*
 * Runs one web download over an HttpCloudWebRequest, started by the constructor. There is no
 * completion callback: the accessors poll through IsDownloadDone, and the first poll that sees the
 * transfer ended runs Finish, which turns the response into headers, an error or a completed web
 * stream.
 */
#include "Runtime/Networking/HttpWWW.h"

#include <string>

#include "Runtime/Networking/WebStreams/WebStream.h"

using ZolvaEngine::CloudWebService::HeaderMap;

HttpWWW::HttpWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers) : m_Url(url)
{
    // HeaderMap ignores case, so names that differ only in case end up as one header.
    HeaderMap requestHeaders(headers.begin(), headers.end());
    const bool post = postData != nullptr && postLength > 0;
    // The transport borrows the body until it is done, so the bytes are copied into a member that
    // outlives the caller's buffer.
    if (post)
        m_PostData.assign(static_cast<const uint8_t*>(postData), static_cast<const uint8_t*>(postData) + postLength);
    m_Request.Start(m_Url, requestHeaders, post ? m_PostData.data() : nullptr, m_PostData.size());
}

bool HttpWWW::IsDownloadDone()
{
    if (!m_Finished && m_Request.IsDone())
        Finish();
    return m_Finished;
}

void HttpWWW::Finish()
{
    // Set first, so that an IsDownloadDone call made during the steps below does not enter Finish
    // again.
    m_Finished = true;
    HeaderMap headers;
    uint32_t status = 0;
    m_Request.GetResponse(headers, status);
    const std::string& statusLine = m_Request.GetStatusLine();
    if (!statusLine.empty())
        m_ResponseHeaders = "Status: " + statusLine + "\n" + m_Request.GetResponseHeaderLines();
    if (status == 0)
        SetError(m_Request.GetTransferError());
    else if (status < 200 || status > 299)
    {
        // The status line reads "HTTP/1.1 404 Not Found"; HTTP/2 sends no reason text.
        const size_t code = statusLine.find(' ');
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the error reads "404: Not
        // Found". Without a second space it is the number alone.
        const size_t reason = code != std::string::npos ? statusLine.find(' ', code + 1) : std::string::npos;
        SetError(std::to_string(status) + (reason != std::string::npos ? ": " + statusLine.substr(reason + 1) : std::string()));
    }
    else
        UpdateWebStream(true);
}

void HttpWWW::FinishWebStream()
{
    if (WebStream* stream = GetWebStream())
        stream->FinishDecompression();
}

const uint8_t* HttpWWW::GetData()
{
    if (!IsDownloadDone())
        return nullptr;
    size_t length = 0;
    return static_cast<const uint8_t*>(m_Request.GetResponseData(length));
}

size_t HttpWWW::GetSize()
{
    if (!IsDownloadDone())
        return 0;
    size_t length = 0;
    m_Request.GetResponseData(length);
    return length;
}

void HttpWWW::Cancel()
{
    if (IsDownloadDone())
        return;
    // Reset waits for the transfer to end, so Finish reads results that no longer change. A
    // download that had already finished keeps its result.
    m_Request.Reset();
    Finish();
}

const char* HttpWWW::GetError()
{
    // Called for its effect: it runs Finish if the transfer has ended, so the base class has the
    // error to return.
    IsDownloadDone();
    return WWW::GetError();
}

const char* HttpWWW::GetResponseHeaders()
{
    IsDownloadDone();
    return WWW::GetResponseHeaders();
}

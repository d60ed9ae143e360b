/*
 * Runs one download by calling the shell's connection functions and taking its reports through the
 * On methods. The constructor starts the connection; later reports update progress, error and the
 * done flag, and those for data, failure and finish also call UpdateWebStream. Bytes and their
 * count are asked from the connection on each call. If the start fails, the connection stays null
 * and the download is done at once.
 */
#include "Runtime/Networking/iPhoneWWW.h"

#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"

iPhoneWWW::iPhoneWWW(const WWWConnectionFunctions& functions, const char* url, const void* postData, int postLength,
                     const WWWHeaders& headers)
    : m_Functions(functions),
      m_Url(url),
      m_StartTime(GetRealTimeSeconds())
{
    // The length test also keeps a negative length from turning into a huge unsigned one.
    if (postData != nullptr && postLength > 0)
        m_Connection = m_Functions.startPost(this, headers, url, postData, uint32_t(postLength));
    else
        m_Connection = m_Functions.startGet(this, headers, url);
    if (m_Connection == nullptr)
    {
        m_Done = true;
        SetError("Invalid URL: " + m_Url);
    }
}

iPhoneWWW::~iPhoneWWW()
{
    if (m_Connection != nullptr)
        m_Functions.destroy(m_Connection);
}

const uint8_t* iPhoneWWW::GetData()
{
    return m_Connection != nullptr ? m_Functions.getBytes(m_Connection) : nullptr;
}

size_t iPhoneWWW::GetSize()
{
    return m_Connection != nullptr ? m_Functions.getLength(m_Connection) : 0;
}

void iPhoneWWW::Cancel()
{
    // A failed start sets m_Done, so the connection is not null here.
    if (!m_Done)
        m_Functions.abort(m_Connection);
}

float iPhoneWWW::GetProgress()
{
    if (m_Done)
        return 1.0f;
    // Without an announced length there is nothing to divide by, so progress stays 0 until done.
    // With 1000 of 4000 bytes received it is 0.25.
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(m_Functions.getLength(m_Connection)) / float(m_ExpectedLength);
}

const char* iPhoneWWW::GetUrl()
{
    return m_Connection != nullptr ? m_Functions.getUrl(m_Connection) : m_Url.c_str();
}

void iPhoneWWW::OnHTTPError(int status, const char* statusText)
{
    m_Done = true;
    SetError(std::to_string(status) + ": " + statusText);
}

void iPhoneWWW::OnResponse(int, uint64_t expectedLength, const char* headerText)
{
    // From here on GetUploadProgress returns 1, whatever the last upload report gave.
    m_ResponseReceived = true;
    m_ExpectedLength = expectedLength;
    if (headerText != nullptr)
        m_ResponseHeaders = headerText;
}

void iPhoneWWW::OnDataReceived(uint64_t receivedLength, uint64_t expectedLength)
{
    m_RemainingTime = EstimateRemainingTime(int64_t(receivedLength), int64_t(expectedLength), m_StartTime).seconds;
    UpdateWebStream(false);
}

void iPhoneWWW::OnFailed(const char* error)
{
    // Done and error are set before the stream update, so code running inside it already sees the
    // ended download.
    m_Done = true;
    SetError(error);
    UpdateWebStream(true);
}

void iPhoneWWW::OnFinished()
{
    m_Done = true;
    UpdateWebStream(true);
}

void iPhoneWWW::FinishWebStream()
{
    if (WebStream* stream = GetWebStream())
        stream->FinishDecompression();
}

uint64_t iPhoneWWW::GetTotalSize()
{
    return m_ExpectedLength != 0 ? m_ExpectedLength : GetWebStreamSize();
}

void iPhoneWWW::OnBodyBytesSent(uint64_t bytesWritten, uint64_t bytesExpected)
{
    m_UploadProgress = float(bytesWritten) / float(bytesExpected);
}

/*
 * Connects a download to its back end, its streamed-file decoder and those waiting for it.
 * CreateWWW picks the back end; UpdateWebStream looks at the first received bytes to decide
 * whether to make a WebStream, and from then on that stream answers the done test and can supply
 * the error. Waiting is polling: CallWhenDone queues a record that holds a reference, CheckDone
 * tests the download from the delayed-call queue, and ReleaseRecord drops the reference.
 * Coroutines take the same path through two hooks.
 */
#include "Runtime/Networking/WWW.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Networking/HttpWWW.h"
#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/Networking/iPhoneWWW.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// Belongs to the delayed call: CallWhenDone fills it and takes one reference on the download, and
// ReleaseRecord gives both back.
struct CallWhenDoneRecord
{
    WWW* download;
    WWW::Callback callback;
    void* userData;
    WWW::Cleanup cleanup;
};

enum
{
    // Due by the frame clock, never before the next frame; repeating at once until cancelled.
    kCallWhenDoneMode = kRunDynamicFrameRate | kWaitForNextFrame
};

bool IsRecord(void* userData, void* record)
{
    return userData == record;
}

void CheckDone(Object* object, void* userData)
{
    auto* record = static_cast<CallWhenDoneRecord*>(userData);
    if (!record->download->IsDoneOrStreamed())
        return;
    record->callback(object, record->userData);
    // The callback may have cancelled this wait itself, so from here the record is just an address
    // that IsRecord compares without reading it. Matching by record leaves other waits of the same
    // object queued.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(object != nullptr ? object->GetInstanceID() : 0, &CheckDone, &IsRecord, record);
}

void ReleaseRecord(void* userData)
{
    auto* record = static_cast<CallWhenDoneRecord*>(userData);
    record->download->Release();
    // The cleanup function and its argument are read from the record, so the record is deleted
    // last.
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    ZOLVA_DELETE(record, kMemNetwork);
}

void WaitForDownload(void* download, DelayedCallManager::CallbackFunction continuation, MonoBehaviour* behaviour, void* coroutine,
                     DelayedCallManager::CleanupFunction release)
{
    // The coroutine travels as the record's userData, which is what StopWaitingForDownload matches
    // on.
    WWW::CallWhenDone(static_cast<WWW*>(download), continuation, behaviour, coroutine, release);
}

void StopWaitingForDownload(MonoBehaviour* behaviour, void* coroutine)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr || behaviour == nullptr)
        return;
    calls->CancelCallDelayed(
        behaviour->GetInstanceID(), &CheckDone,
        [](void* record, void* data) { return static_cast<CallWhenDoneRecord*>(record)->userData == data; }, coroutine);
}
} // namespace

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

const char* WWW::GetError()
{
    // An error already set wins over the stream's. The stream's text is stored in m_Error so that
    // the returned pointer outlives this call.
    if (m_Error.empty() && m_WebStream != nullptr && m_WebStream->IsFailed())
        m_Error = m_WebStream->GetError() + " URL: " + GetUrl();
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

bool WWW::IsCached()
{
    return m_WebStream != nullptr ? m_WebStream->IsCached() : m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->GetThread().SetPriority(ThreadPriority(priority));
}

bool WWW::IsDoneOrStreamed()
{
    // Asked first: a back end that takes the body over only once the transfer is done makes the
    // web stream in this call.
    const bool transferDone = IsDownloadDone();
    // A finished transfer still counts as not done while its stream is decoding.
    return m_WebStream != nullptr ? m_WebStream->IsDone() : transferDone;
}

// The stream gets these values when it is constructed, so they must be set before UpdateWebStream
// finds a complete header; later changes do not reach it.
void WWW::SetWebStreamOptions(bool cached, uint64_t versionHashLow, uint64_t versionHashHigh, uint32_t expectedCRC)
{
    m_Cached = cached;
    m_VersionHashLow = versionHashLow;
    m_VersionHashHigh = versionHashHigh;
    m_ExpectedCRC = expectedCRC;
}

void WWW::UpdateWebStream(bool done)
{
    if (!m_StreamCheckDone)
    {
        LockPartialData();
        const uint8_t* data = GetPartialData();
        WebStreamHeader header;
        // When more bytes are needed nothing is stored, and the next call parses again from the
        // first byte. The other two results settle the question for good.
        const int result = data != nullptr ? ParseWebStreamHeader(header, data, data + GetPartialSize()) : kWebStreamHeaderNeedsMoreBytes;
        UnlockPartialData();
        if (result == kWebStreamHeaderNotAWebStream)
            m_StreamCheckDone = true;
        else if (result == kWebStreamHeaderParsed)
        {
            // Without caching the stream gets no URL and a zero hash, but the expected CRC is
            // passed either way.
            m_WebStream = ZOLVA_NEW(WebStream, kMemFile)(m_Cached ? GetUrl() : nullptr, m_Cached ? m_VersionHashLow : 0,
                                                         m_Cached ? m_VersionHashHigh : 0, m_ExpectedCRC);
            m_WebStream->GetThread().SetPriority(ThreadPriority(m_ThreadPriority));
            // The destructor's Release pairs with this reference.
            m_WebStream->Retain();
            m_StreamCheckDone = true;
        }
    }
    if (m_WebStream == nullptr)
        return;
    LockPartialData();
    const uint8_t* data = GetPartialData();
    const size_t size = GetPartialSize();
    // Equal sizes also feed, with length 0, so that a last call without new bytes still passes
    // done on. With 200000 bytes fed and 300000 received, the stream gets 100000 bytes from offset
    // 200000.
    if (size >= m_BytesFed)
        m_WebStream->Feed(data + m_BytesFed, size - m_BytesFed, done);
    m_BytesFed = size;
    UnlockPartialData();
}

uint64_t WWW::GetWebStreamSize()
{
    return m_WebStream != nullptr && m_WebStream->IsHeaderParsed() ? m_WebStream->GetHeader().completeSize : 0;
}

void WWW::SetError(const std::string& error)
{
    m_Error = error;
}

const char* WWW::GetResponseHeaders()
{
    return m_ResponseHeaders.c_str();
}

void WWW::Retain()
{
    // Relaxed order is enough because the caller already holds a reference, so the count cannot
    // reach zero meanwhile.
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void WWW::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Acquire-release order lets the deleting thread see what other threads wrote before they let
    // go.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZOLVA_DELETE(this, kMemNetwork);
}

void WWW::CallWhenDone(WWW* download, Callback callback, MonoBehaviour* behaviour, void* userData, Cleanup cleanup)
{
    auto* record = ZOLVA_NEW(CallWhenDoneRecord, kMemNetwork){download, callback, userData, cleanup};
    download->Retain();
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
    {
        // Without a queue the wait ends here: cleanup runs before this function returns and the
        // callback does not run.
        ReleaseRecord(record);
        return;
    }
    calls->CallDelayed(&CheckDone, behaviour != nullptr ? behaviour->GetInstanceID() : 0, record, &ReleaseRecord, kCallWhenDoneMode, 0.0f, -1.0f);
}

WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached, uint64_t versionHashLow,
               uint64_t versionHashHigh, uint32_t expectedCRC)
{
    WWWHeaders requestHeaders = headers;
    if (strncmp(url, "http", 4) == 0)
        requestHeaders["X-Zolva-Version"] = GetEngineVersion();
    WWW* download;
    // The table is looked up for each download, so installing it affects later downloads and
    // leaves existing ones on their back end.
    if (const WWWConnectionFunctions* connection = GetWWWConnectionFunctions())
        download = ZOLVA_NEW(iPhoneWWW, kMemNetwork)(*connection, url, postData, postLength, requestHeaders);
    else
        download = ZOLVA_NEW(HttpWWW, kMemNetwork)(url, postData, postLength, requestHeaders);
    download->SetWebStreamOptions(cached, versionHashLow, versionHashHigh, expectedCRC);
    return download;
}

void RegisterDownloadCoroutineHooks()
{
    SetCoroutineDownloadHooks({&WaitForDownload, &StopWaitingForDownload});
}

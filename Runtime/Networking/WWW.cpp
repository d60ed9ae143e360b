#include "Runtime/Networking/WWW.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Networking/HttpWWW.h"
#include "Runtime/Networking/iPhoneWWW.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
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
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(object != nullptr ? object->GetInstanceID() : 0, &CheckDone, &IsRecord, record);
}

void ReleaseRecord(void* userData)
{
    auto* record = static_cast<CallWhenDoneRecord*>(userData);
    record->download->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    ZOLVA_DELETE(record, kMemNetwork);
}

void WaitForDownload(void* download, DelayedCallManager::CallbackFunction continuation, MonoBehaviour* behaviour, void* coroutine,
                     DelayedCallManager::CleanupFunction release)
{
    WWW::CallWhenDone(static_cast<WWW*>(download), continuation, behaviour, coroutine, release);
}

void StopWaitingForDownload(MonoBehaviour* behaviour, void* coroutine)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr || behaviour == nullptr)
        return;
    calls->CancelCallDelayed(behaviour->GetInstanceID(), &CheckDone,
                             [](void* record, void* data) { return static_cast<CallWhenDoneRecord*>(record)->userData == data; }, coroutine);
}
} // namespace

const char* WWW::GetError()
{
    return m_Error.empty() ? nullptr : m_Error.c_str();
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
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void WWW::Release()
{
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
        ReleaseRecord(record);
        return;
    }
    calls->CallDelayed(&CheckDone, behaviour != nullptr ? behaviour->GetInstanceID() : 0, record, &ReleaseRecord, kCallWhenDoneMode, 0.0f, -1.0f);
}

WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers)
{
    WWWHeaders requestHeaders = headers;
    if (strncmp(url, "http", 4) == 0)
        requestHeaders["X-Zolva-Version"] = GetEngineVersion();
    if (const WWWConnectionFunctions* connection = GetWWWConnectionFunctions())
        return ZOLVA_NEW(iPhoneWWW, kMemNetwork)(*connection, url, postData, postLength, requestHeaders);
    return ZOLVA_NEW(HttpWWW, kMemNetwork)(url, postData, postLength, requestHeaders);
}

void RegisterDownloadCoroutineHooks()
{
    SetCoroutineDownloadHooks({&WaitForDownload, &StopWaitingForDownload});
}

/*
 * Implements the reference count and the single completion callback of asynchronous operations.
 */
#include "Runtime/Serialization/AsyncOperation.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    m_ReferenceCount.fetch_add(1);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction, so exactly one caller sees 1 and
    // deletes.
    if (m_ReferenceCount.fetch_sub(1) == 1)
        ZOLVA_DELETE(this, kMemSerialization);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* target, void* userData, CleanupCallback cleanup)
{
    m_Callback = callback;
    m_Target = target != nullptr ? target->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    // The target is looked up again by ID, so one destroyed meanwhile skips the callback but not
    // the clean-up.
    if (Object* target = InstanceIDToObject(m_Target))
        m_Callback(target, m_UserData);
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
    // Makes a later invoke or cancel return early, so the clean-up cannot run twice.
    m_Callback = nullptr;
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
    m_Callback = nullptr;
}

/*
 * Drives a managed enumerator as a chain of steps: Run calls MoveNext, ProcessCurrent reads the
 * yielded value, and HandleYieldValue turns that value into a wait. When the wait ends,
 * ContinueCoroutine or the awaited coroutine's own Run leads back into Run. A wait takes a
 * reference before it is registered, and that reference goes back through Release, which tears the
 * record down at zero. Stop only detaches a coroutine and ends its current wait, so a step still
 * on the stack can unwind normally. Finalizer releases are parked in a locked list that the main
 * thread empties.
 */
#include "Runtime/Mono/Coroutine.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/Serialization/AsyncOperation.h"

namespace
{
enum
{
    // After-update passes, never in the frame the continuation was queued in.
    kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame,
    // Without kWaitForNextFrame, unlike the mode above, so a continuation queued here is not asked
    // to skip the current frame.
    kFixedUpdateMode = kRunFixedFrameRate,
    kEndOfFrameMode = kEndOfFrame
};

// Releases requested by finalizers, which run on their own thread; the records are main-thread
// state, so the main thread carries the requests out.
std::mutex s_PendingReleasesLock;
std::vector<Coroutine*> s_PendingReleases;

// Constant initialisation means hooks set by another static initialiser cannot be overwritten by a
// later constructor of this table.
constinit HookTable<CoroutineDownloadHooks> s_DownloadHooks;

// The first field of a managed object: a float for WaitForSeconds, a native pointer for the
// handle classes.
template<class T>
T FirstField(ScriptingObject* object)
{
    // Nothing checks that T matches the managed field, so callers test the object's class first.
    // The copy avoids reading through a wrongly typed pointer.
    T value;
    memcpy(&value, reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, sizeof(T));
    return value;
}

// A null candidate matches nothing, so a class absent from the common table merely sends the value
// on to the next test.
bool IsOfClass(ScriptingClass* klass, ScriptingClass* candidate)
{
    return candidate != nullptr && ScriptingClassIsSubclassOf(klass, candidate);
}

// A stopped coroutine has no behaviour, so its messages are logged against instance 0.
InstanceID ContextOf(const Coroutine& coroutine)
{
    return coroutine.m_Behaviour != nullptr ? coroutine.m_Behaviour->GetInstanceID() : 0;
}
}

// The extra reference keeps the record alive while script code runs, even if that code stops the
// coroutine. Resumed by a continuation holding one reference, the count goes 1 to 2 for the step;
// reading 2 afterwards means somebody else still holds the record. Reading 1 means the Release
// here finishes it, and the record must not be touched again.
void Coroutine::Run(Coroutine* coroutine)
{
    ++coroutine->m_RefCount;
    ScriptingInvocationNoArgs moveNext(coroutine->m_MoveNext);
    moveNext.object = coroutine->m_Enumerator;
    moveNext.logInstanceID = ContextOf(*coroutine);
    const bool more = InvokeReturningBool(moveNext);
    const bool threw = moveNext.exception != nullptr;
    // Read before Release, which may free the record; the exception flag is a local for the same
    // reason.
    const int32_t count = coroutine->m_RefCount;
    Release(coroutine);
    // Only this step held it: the release above ended it.
    if (count == 1 || threw)
        return;

    // The enumerator has ended, so its waiter is stepped directly, without a frame in between.
    // Both links are cleared first: the waiter may start a new wait during its step, and the later
    // Release of this record must not release the waiter a second time.
    if (!more)
    {
        Coroutine* waiter = coroutine->m_Waiter;
        if (waiter == nullptr)
            return;
        waiter->m_WaitingFor = nullptr;
        coroutine->m_Waiter = nullptr;
        if (waiter->m_Behaviour != nullptr)
            Run(waiter);
        // Gives back the reference the waiter took when it began waiting.
        Release(waiter);
        return;
    }
    // MoveNext may have called Stop, which clears the behaviour; no new wait is set up then.
    if (coroutine->m_Behaviour != nullptr)
        coroutine->ProcessCurrent();
}

void Coroutine::ProcessCurrent()
{
    ScriptingInvocationNoArgs current(m_Current);
    current.object = m_Enumerator;
    current.logInstanceID = ContextOf(*this);
    ScriptingObject* value = current.InvokeIgnoringException();
    // Nothing is scheduled after an exception, so the coroutine ends once the references already
    // held are dropped.
    if (current.exception != nullptr)
        return;
    if (value == nullptr)
        QueueContinuation(kNextFrameMode, 0.0f);
    else
        HandleYieldValue(value);
}

// The first matching class decides, and subclasses match too. A path that schedules nothing ends
// the coroutine when its caller's reference goes; a value of an unlisted class waits for the next
// frame.
void Coroutine::HandleYieldValue(ScriptingObject* value)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClass* klass = ScriptingObjectGetClass(value);
    if (common == nullptr)
    {
        QueueContinuation(kNextFrameMode, 0.0f);
        return;
    }
    if (IsOfClass(klass, common->waitForSeconds))
    {
        // The seconds become the delay: a field of 2.5 queues a continuation with delay 2.5.
        QueueContinuation(kNextFrameMode, FirstField<float>(value));
        return;
    }
    if (IsOfClass(klass, common->waitForFixedUpdate))
    {
        QueueContinuation(kFixedUpdateMode, 0.0f);
        return;
    }
    if (IsOfClass(klass, common->waitForEndOfFrame))
    {
        QueueContinuation(kEndOfFrameMode, -1.0f);
        return;
    }
    // The yielded object keeps a finished record from being freed, so m_Finished can still be
    // read. If it is set, this coroutine steps on at once. A second waiter is only logged and gets
    // no continuation.
    if (IsOfClass(klass, common->coroutine))
    {
        // A coroutine object made without the engine has no record; it is waited out like any value.
        Coroutine* other = FirstField<Coroutine*>(value);
        if (other == nullptr)
            QueueContinuation(kNextFrameMode, 0.0f);
        else if (other->m_Finished)
        {
            // get_Current ran script code, which may have stopped this coroutine meanwhile.
            if (m_Behaviour != nullptr)
                Run(this);
        }
        else if (other->m_Waiter != nullptr)
            LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!", 0,
                       "", __LINE__, kLogModeLog, ContextOf(*this));
        else
        {
            // This reference stands for the wait. Run drops it when the other coroutine completes,
            // Release when the other ends early, and Stop when this one is stopped. Each of them
            // relies on both links being set as a pair.
            ++m_RefCount;
            other->m_Waiter = this;
            m_WaitingFor = other;
        }
        return;
    }
    if (IsOfClass(klass, common->asyncOperation))
    {
        if (AsyncOperation* operation = FirstField<AsyncOperation*>(value))
        {
            // An operation that is already done gets no callback, just a resume in the next frame.
            if (operation->IsDone())
                QueueContinuation(kNextFrameMode, 0.0f);
            else if (operation->HasCompletionCallback())
            {
                ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be "
                            "yielded once.");
                QueueContinuation(kNextFrameMode, 0.0f);
            }
            else
            {
                // Taken before registering, since the callback's clean-up is Release.
                ++m_RefCount;
                operation->SetCompletionCallback(&Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::Release);
                m_AsyncOperation = operation;
                // Release later uses the stored pointer to cancel the callback, so the operation
                // has to outlive its other owners.
                operation->Retain();
            }
            return;
        }
    }
    if (IsOfClass(klass, common->www))
    {
        // A disposed download has nothing to wait for: nothing is scheduled and the coroutine ends.
        void* download = FirstField<void*>(value);
        // Without the web layer nothing would ever end the wait.
        if (download != nullptr && s_DownloadHooks.IsSet(&CoroutineDownloadHooks::wait) && m_Behaviour != nullptr)
        {
            ++m_RefCount;
            m_WaitingForDownload = true;
            s_DownloadHooks.Get().wait(download, &Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::Release);
        }
        return;
    }
    QueueContinuation(kNextFrameMode, 0.0f);
}

void Coroutine::QueueContinuation(int mode, float delay)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    // Without the manager nothing could ever resume the coroutine: it ends.
    if (calls == nullptr || m_Behaviour == nullptr)
        return;
    // Owned by the queued call, which returns it through Release. The behaviour is passed by
    // instance ID rather than by pointer.
    ++m_RefCount;
    calls->CallDelayed(&Coroutine::ContinueCoroutine, m_Behaviour->GetInstanceID(), this, &Coroutine::Release, mode, delay, 0.0f);
}

void Coroutine::Release(void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    // A finished coroutine's remaining release is the one its detached operation callback makes.
    if (coroutine->m_Finished || --coroutine->m_RefCount > 0)
        return;
    // Set before the teardown, so a release arriving while the operation's callback is cancelled
    // takes the early return above instead of tearing down twice.
    coroutine->m_Finished = true;
    // Reached with a waiter still linked when this coroutine ended without completing. The waiter
    // is released, not stepped, so it ends too if that was its last reference.
    if (Coroutine* waiter = coroutine->m_Waiter)
    {
        coroutine->m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    // The awaited coroutine must not keep a pointer to a record that may be freed below.
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        awaited->m_Waiter = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->Unlink();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        operation->CancelCompletionCallback();
        operation->Release();
    }
    ScriptingGCHandleFree(coroutine->m_EnumeratorHandle);
    coroutine->m_EnumeratorHandle = 0;
    coroutine->m_Enumerator = nullptr;
    // With a managed object still attached, the record stays as a finished shell until
    // ReleaseFromManaged frees it.
    if (!coroutine->m_HeldByManagedObject)
        Free(coroutine);
}

void SetCoroutineDownloadHooks(const CoroutineDownloadHooks& hooks)
{
    s_DownloadHooks.Set(hooks);
}

// Ends whichever wait is active. A timed continuation matches none of the branches and keeps its
// reference until its delayed call is run or cancelled. The behaviour is copied because the member
// is cleared before stopWaiting needs it. Release may free this record, so no member may be used
// after it.
void Coroutine::Stop()
{
    Unlink();
    MonoBehaviour* behaviour = m_Behaviour;
    m_Behaviour = nullptr;
    if (Coroutine* awaited = m_WaitingFor)
    {
        awaited->m_Waiter = nullptr;
        m_WaitingFor = nullptr;
        Release(this);
    }
    else if (m_AsyncOperation != nullptr)
        Release(this);
    else if (m_WaitingForDownload)
    {
        // Cancelling the wait releases its reference, possibly the last: nothing follows it.
        m_WaitingForDownload = false;
        s_DownloadHooks.Get().stopWaiting(behaviour, this);
    }
}

void Coroutine::Free(Coroutine* coroutine)
{
    ZOLVA_DELETE(coroutine, kMemMono);
}

void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (!Thread::CurrentThreadIsMainThread())
    {
        std::lock_guard<std::mutex> lock(s_PendingReleasesLock);
        s_PendingReleases.push_back(coroutine);
        return;
    }
    if (!coroutine->m_HeldByManagedObject)
        return;
    // Something will still release the record; clearing the flag lets that last Release free it.
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_HeldByManagedObject = false;
        return;
    }
    // Freeing a linked record would leave its neighbours pointing at freed memory, so it is
    // unlinked first.
    if (coroutine->IsInList())
    {
        ErrorString("coroutine->IsInList()");
        coroutine->Unlink();
    }
    Free(coroutine);
}

void Coroutine::ProcessPendingManagedReleases()
{
    std::vector<Coroutine*> pending;
    {
        std::lock_guard<std::mutex> lock(s_PendingReleasesLock);
        if (s_PendingReleases.empty())
            return;
        // Swapping keeps the lock short: the releases below run without it, and finalizers can go
        // on queuing.
        pending.swap(s_PendingReleases);
    }
    for (Coroutine* coroutine : pending)
        ReleaseFromManaged(coroutine);
}

// Draining the releases first cannot free this coroutine, because its pending continuation still
// holds a reference. An object that is null or no longer the owner, as after Stop, is reported and
// not stepped. The reference is not dropped here; that is the job of the Release registered with
// the continuation.
void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    ProcessPendingManagedReleases();
    auto* coroutine = static_cast<Coroutine*>(userData);
    // Cleared before the step, so a Stop made during it does not cancel a wait that is already
    // over.
    coroutine->m_WaitingForDownload = false;
    if (object != nullptr && object == coroutine->m_Behaviour)
        Run(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

// Compares names only, so overloads of one method all match; a coroutine started from an
// enumerator does not match.
bool Coroutine::IsCoroutineOfMethodNamed(void* userData, void* name)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    return coroutine->m_Method != nullptr && strcmp(ScriptingMethodGetName(coroutine->m_Method), static_cast<const char*>(name)) == 0;
}

bool Coroutine::IsCoroutineOfEnumerator(void* userData, void* enumerator)
{
    return static_cast<Coroutine*>(userData)->m_Enumerator == enumerator;
}

bool Coroutine::IsSameCoroutine(void* userData, void* other)
{
    return userData == other;
}

ScriptingObject* WrapCoroutine(Coroutine* coroutine)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    ScriptingObject* wrapper = ScriptingObjectNew(common->coroutine);
    if (wrapper == nullptr)
        return nullptr;
    // Set only once the object exists; otherwise a failed allocation would leave the record
    // waiting for a managed release that cannot come.
    coroutine->m_HeldByManagedObject = true;
    // Stores the pointer itself in the first field, where HandleYieldValue reads it back when the
    // object is yielded.
    memcpy(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize, &coroutine, sizeof(coroutine));
    return wrapper;
}

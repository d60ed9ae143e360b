#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/Mono/ScriptingTypes.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

// The links of a behaviour's circular list of coroutines; the behaviour holds the head.
struct CoroutineListLink : IntrusiveListLink<CoroutineListLink>
{
};

// The native record of a coroutine: a managed enumerator that its behaviour steps through
// MoveNext, resuming it when the value it yields says so. The record is reference counted by
// whatever will still step it (the running step, each pending continuation, the coroutine waiting
// for it); when the count reaches 0 the coroutine is finished. The record is freed then, unless a
// ZolvaEngine.Coroutine still refers to it, in which case that object's release frees it.
// Main thread only, except ReleaseFromManaged, which a finalizer may call.
struct Coroutine : CoroutineListLink
{
    ScriptingObject* m_Enumerator = nullptr;
    // Keeps the enumerator alive while the record lives; 0 once released.
    ScriptingGCHandle m_EnumeratorHandle = 0;
    // The method the coroutine was started from; null when started from an enumerator.
    ScriptingMethod* m_Method = nullptr;
    ScriptingMethod* m_MoveNext = nullptr;
    ScriptingMethod* m_Current = nullptr;
    // The owner; null once the coroutine is stopped.
    MonoBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 1;
    bool m_HeldByManagedObject = false;
    bool m_Finished = false;
    // At most one coroutine waits for this one; this one waits for at most one thing.
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
    // A queued wait for a download holds one reference.
    bool m_WaitingForDownload = false;

    bool IsInList() const { return IsLinked(); }

    // One step: MoveNext, then the continuation the yielded value asks for.
    static void Run(Coroutine* coroutine);
    // Drops one reference; the last one finishes the coroutine. The clean-up of every continuation.
    static void Release(void* coroutine);
    // Detaches the coroutine from its behaviour; pending continuations find it stopped.
    void Stop();
    // The release of a ZolvaEngine.Coroutine: frees a finished record, else leaves the record to its
    // last release. From another thread (the finalizer's) the request waits for the main thread.
    static void ReleaseFromManaged(Coroutine* coroutine);
    // Carries out the releases other threads requested; main thread.
    static void ProcessPendingManagedReleases();

    // The delayed-call callback that resumes a coroutine for its behaviour.
    static void ContinueCoroutine(Object* object, void* coroutine);
    // Predicates for cancelling the queued continuations of a behaviour.
    static bool IsCoroutineOfMethodNamed(void* coroutine, void* name);
    static bool IsCoroutineOfEnumerator(void* coroutine, void* enumerator);
    static bool IsSameCoroutine(void* coroutine, void* other);

private:
    void ProcessCurrent();
    void HandleYieldValue(ScriptingObject* value);
    void QueueContinuation(int mode, float delay);
    static void Free(Coroutine* coroutine);
};

// How a coroutine waits for the download of a yielded ZolvaEngine.WWW (its first field). The
// download library sits above this one and installs them at start-up; without them a yielded
// download ends the coroutine. wait calls continuation (behaviour, coroutine) once the download is
// done and release (coroutine) when the wait is over, run or not; stopWaiting cancels the waits of
// that coroutine, releasing them.
struct CoroutineDownloadHooks
{
    void (*wait)(void* download, void (*continuation)(Object* object, void* coroutine), MonoBehaviour* behaviour, void* coroutine,
                 void (*release)(void* coroutine));
    void (*stopWaiting)(MonoBehaviour* behaviour, void* coroutine);
};
void SetCoroutineDownloadHooks(const CoroutineDownloadHooks& hooks);

// A new ZolvaEngine.Coroutine referring to the record; null for null.
ScriptingObject* WrapCoroutine(Coroutine* coroutine);

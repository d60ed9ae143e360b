/*
 * Runs coroutines and delayed calls of the CoroutineScript fixture and checks at which point of a
 * hand-driven frame they resume, stop or fail. Frame steps the time, the behaviour managers and
 * the delayed call queue in a fixed order; the script logs its events, and Phase moves them after
 * each stage into a trace that tests compare as one string. The script's log and flags are static
 * managed state that outlives a test, so the fixture resets them. Handles keep their native
 * pointer directly behind the managed object's header, and a few helpers read or write that slot
 * themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace ScriptingTest;

namespace
{
// SetUp binds this to a managed method, so a script can reach InvokeDelayed directly with its own
// time and repeat rate. The receiver is unwrapped without a type check, so it must be a live
// script component.
void CoroutineScript_InvokeRepeatingForTest(ScriptingObject* self, ScriptingString* name, float time, float repeatRate)
{
    static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(self))->InvokeDelayed(name, time, repeatRate);
}

// Setting done alone resumes no coroutine; the test must also call InvokeCompletionCallback, which
// lets it choose the exact moment of completion.
class TestOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

// Returns the events logged since the last drain. Callers rely on it emptying the log, and some
// call it only for that.
std::string DrainLog()
{
    return ScriptingStringToStdString(static_cast<ScriptingString*>(InvokeStatic("CoroutineScript", "Drain", 0, nullptr, nullptr)));
}

ScriptingObject* StaticObject(const char* method, int kind)
{
    // The runtime takes value-type arguments by address, so the array points at the parameter
    // itself, which lives until the call returns.
    void* arguments[] = {&kind};
    return InvokeStatic("CoroutineScript", method, 1, arguments, nullptr);
}

void SetUpdateFlags(bool invokeInUpdate, bool recordUpdates)
{
    void* arguments[] = {&invokeInUpdate, &recordUpdates};
    InvokeStatic("CoroutineScript", "SetUpdateFlags", 2, arguments, nullptr);
}

// Drives frames the way the player loop does, recording which script events happen in which phase
// as "<frame><phase>:<events>" entries.
class CoroutineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Script = ProduceTestObject<MonoScript>(MonoScript::kClassID);
        m_Script->Init("", "CoroutineScript", "ScriptingTests", "ScriptingTests.dll", false);
        m_Script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Time = ProduceTestObject<TimeManager>(kTimeManagerClassID);
        m_Time->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // A capture rate of 10 makes every Update advance time by 0.1 s whatever the real clock
        // does, which keeps the traces repeatable.
        m_Time->SetCaptureFramerate(10);
        // The manager is also put in its global slot, so engine code that looks it up finds the
        // instance the test steps.
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        m_Calls = ProduceTestObject<DelayedCallManager>(kDelayedCallManagerClassID);
        SetGameManagerAt(kGameManagerSlotDelayedCallManager, m_Calls);
        ScriptingRegisterInternalCall("ScriptingTests.CoroutineScript::InvokeRepeatingForTest",
                                      ScriptingInternalCallEntry<&CoroutineScript_InvokeRepeatingForTest>());
        // Clears flags and events that an earlier test may have left in the script's static state.
        SetUpdateFlags(false, false);
        DrainLog();
    }

    void TearDown() override
    {
        // The game objects go first, while the call queue and time manager that their coroutines
        // may still depend on exist.
        for (InstanceID id : m_GameObjects)
            DestroyObjectImmediately(FindLiveObject(id), false);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        DestroySingleObject(m_Script);
        // Drops whatever the scripts logged while being destroyed.
        DrainLog();
    }

    MonoBehaviour* MakeBehaviour(const char* name = "holder")
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        auto* behaviour = ProduceTestObject<MonoBehaviour>(MonoBehaviour::kClassID);
        // The script is set before the component is added, so it joins the game object as a
        // complete behaviour.
        behaviour->SetScript(PPtr<MonoScript>(m_Script));
        gameObject->AddComponentInternal(behaviour);
        return behaviour;
    }

    // A stage without events adds nothing to the trace. For example, "A0;" drained after Update of
    // frame 0 becomes "0update:A0; ", with a trailing space that the expected strings must
    // include.
    void Phase(const char* name)
    {
        const std::string events = DrainLog();
        if (!events.empty())
            m_Trace += std::to_string(m_Frame) + name + ":" + events + " ";
    }

    // Plays one frame. The atStart callback runs once time has advanced but before the startup
    // calls, so its events count as "start"; inUpdate runs after the behaviours' Update and its
    // events count as "update". Moving a Phase call would change which stage gets the events.
    void Frame(const std::function<void()>& inUpdate = {}, const std::function<void()>& atStart = {})
    {
        m_Time->Update();
        if (atStart)
            atStart();
        m_Calls->Update(kRunStartupFrame);
        Phase("start");
        // A frame may hold several fixed steps or none. All of them share one "fixed" entry, so
        // two resumptions in frame 1 read "1fixed:A1;A2; ".
        while (m_Time->StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            m_Calls->Update(kRunFixedFrameRate);
        }
        Phase("fixed");
        GetBehaviourManager().Update();
        if (inUpdate)
            inUpdate();
        Phase("update");
        m_Calls->Update(kRunDynamicFrameRate);
        Phase("afterUpdate");
        GetLateBehaviourManager().Update();
        Phase("late");
        // Dynamic calls get a second pass after LateUpdate. A separate phase name shows which of
        // the two passes ran a call.
        m_Calls->Update(kRunDynamicFrameRate);
        Phase("afterLate");
        m_Calls->Update(kEndOfFrame);
        Phase("end");
        ++m_Frame;
    }

    // Also restarts the frame count, so the next Frame is frame 0 again and each part of a test
    // can write its trace from zero.
    std::string TakeTrace()
    {
        std::string trace = m_Trace;
        m_Trace.clear();
        m_Frame = 0;
        return trace;
    }

    // Always passes one argument, even when it is null, and swallows any managed exception. Tests
    // that care about an exception use the invocation directly or a managed method that catches
    // it.
    static ScriptingObject* Call(MonoBehaviour& behaviour, const char* method, ScriptingObject* argument)
    {
        ScriptingInvocation invocation(behaviour.GetInstance(), method);
        invocation.arguments.AddObject(argument);
        return invocation.InvokeIgnoringException();
    }

    // Reads the script's lastStarted field straight from the object's memory. It is null if the
    // script's start call gave no coroutine.
    static ScriptingObject* LastStarted(MonoBehaviour& behaviour)
    {
        ScriptingObject* instance = behaviour.GetInstance();
        ScriptingField* field = ScriptingClassGetField(ScriptingObjectGetClass(instance), "lastStarted");
        return *reinterpret_cast<ScriptingObject**>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field));
    }

    MonoScript* m_Script = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    // Kept as IDs and looked up again in TearDown, so no game object pointer is held for the
    // length of the test.
    std::vector<InstanceID> m_GameObjects;
    std::string m_Trace;
    int m_Frame = 0;
};

// Takes the record out of its managed object, as the object's release does, so that the object's
// finalizer later finds nothing to release.
Coroutine* TakeRecord(ScriptingObject* handle)
{
    auto** slot = reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize);
    Coroutine* record = *slot;
    *slot = nullptr;
    // The managed object's hold passes to the caller, who has to give it back through
    // Coroutine::ReleaseFromManaged.
    return record;
}

// The pointer is stored without adding a reference, so the wrapper does not keep the operation
// alive and the test's own count stays exact.
ScriptingObject* WrapOperation(AsyncOperation* operation)
{
    ScriptingObject* wrapper = ScriptingObjectNew(Manager().GetCommonClasses().asyncOperation);
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = operation;
    return wrapper;
}
}

TEST_F(CoroutineTest, EachYieldKindResumesAtItsPointInTheFrame)
{
    struct Row
    {
        // Chooses the object that the managed MakeYield creates and the coroutine then yields.
        int kind;
        const char* trace;
    };
    // Frames advance by 0.1 s; the coroutine starts during frame 0's Update.
    const Row rows[] = {
        {0, "0update:A0; 1afterUpdate:A1; 2afterUpdate:A2; "},
        {1, "0update:A0; 1afterUpdate:A1; 2afterUpdate:A2; "},
        {2, "0update:A0; 3afterUpdate:A1; 6afterUpdate:A2; "},
        {3, "0update:A0; 0end:A1; 1end:A2; "},
        {4, "0update:A0; 1fixed:A1;A2; "},
        {5, "0update:A0; 1afterUpdate:A1; 2afterUpdate:A2; "},
    };
    // Kind 2 shows how to read a row: A0 runs in frame 0, then A1 in frame 3 and A2 in frame 6, so
    // each wait takes three frames or 0.3 s. Kind 3 resumes at the end of the very frame that
    // started it.
    for (const Row& row : rows)
    {
        MonoBehaviour* behaviour = MakeBehaviour();
        ScriptingObject* value = StaticObject("MakeYield", row.kind);
        Frame([&] { Call(*behaviour, "StartValue", value); });
        // Frames 1 to 7 follow. The latest expected event is in frame 6, so one more frame shows
        // that nothing comes after it.
        for (int i = 0; i < 7; ++i)
            Frame();
        EXPECT_EQ(TakeTrace(), row.trace) << row.kind;
        EXPECT_EQ(m_Calls->GetQueuedCount(), 0u) << row.kind;
    }

    MonoBehaviour* nesting = MakeBehaviour();
    Frame([&] { nesting->StartCoroutineByName("Nested", nullptr); });
    Frame();
    Frame();
    EXPECT_EQ(TakeTrace(), "0update:A0;B0; 1afterUpdate:B1;A1; ") << "the waiting coroutine runs inside the last step of the one it waits for";

    auto* operation = ZOLVA_NEW(TestOperation, kMemSerialization)();
    MonoBehaviour* loading = MakeBehaviour();
    ScriptingObject* wrapper = WrapOperation(operation);
    Frame([&] { Call(*loading, "StartValue", wrapper); });
    EXPECT_TRUE(operation->HasCompletionCallback());
    // One reference is the test's own, the other belongs to the coroutine that waits for the
    // operation.
    EXPECT_EQ(operation->GetReferenceCount(), 2);
    // The operation is not done yet, so frame 1 must leave no entry.
    Frame();
    // Completing the operation before the first phase of frame 2 makes the coroutine go on inside
    // the callback, hence "2start:A1;".
    Frame({}, [&] {
        operation->done = true;
        operation->InvokeCompletionCallback();
    });
    Frame();
    EXPECT_EQ(TakeTrace(), "0update:A0; 2start:A1; 3afterUpdate:A2; ");
    EXPECT_EQ(operation->GetReferenceCount(), 1) << "the finished coroutine let go of the operation";
    // This wrapper was given no reference of its own, so its finalizer must find it empty.
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = nullptr;
    // Gives up the test's own reference, the last one left.
    operation->Release();
}

TEST_F(CoroutineTest, InvokeWithoutDelayFromUpdateRunsAfterEveryUpdateOfTheFrameOnce)
{
    MakeBehaviour("first");
    MonoBehaviour* second = MakeBehaviour("second");
    SetUpdateFlags(true, true);
    Frame();
    Frame();
    // Ping was requested during Update, yet it comes after the Update of both behaviours. Its
    // absence from frame 1 shows that it ran once.
    EXPECT_EQ(TakeTrace(), "0update:Update;Update; 0afterUpdate:Ping; 1update:Update;Update; ");
    SetUpdateFlags(false, false);

    // A static method, one that needs a parameter and one that does not exist. None of the
    // requests may throw, even though only the first can run.
    for (const char* name : {"StaticPing", "NeedsValue", "NoSuchMethod"})
    {
        ScriptingInvocation invoke(second->GetInstance(), "Invoke");
        invoke.arguments.AddCString(name);
        invoke.arguments.AddFloat(0.15f);
        invoke.InvokeIgnoringException();
        EXPECT_EQ(invoke.exception, nullptr);
    }
    Frame();
    Frame();
    // Counting starts again at 0, so 0.1 s have passed in the first frame and 0.2 s in the second.
    // The delay of 0.15 s is over in frame 1, and the fixed steps get to the call before the later
    // passes do.
    EXPECT_EQ(TakeTrace(), "1fixed:StaticPing; ") << "only the parameterless method runs, after its delay";
}

TEST_F(CoroutineTest, InvokeRepeatingRefusesATooSmallRepeatRate)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    struct Row
    {
        float rate;
        const char* result;
    };
    // A rate of exactly 0 is accepted although it is below the limit, while a tiny positive or a
    // negative rate is refused.
    const Row rows[] = {
        {0.000001f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {-1.0f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {0.0f, "no exception"},
        {0.5f, "no exception"},
    };
    for (const Row& row : rows)
    {
        const size_t queued = m_Calls->GetQueuedCount();
        ScriptingInvocation invocation(behaviour->GetInstance(), "CatchInvokeRepeating");
        invocation.arguments.AddFloat(row.rate);
        ScriptingObject* result = invocation.InvokeIgnoringException();
        EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(result)), row.result) << row.rate;
        // An accepted call adds one entry to the queue and a refused one must add none.
        EXPECT_EQ(m_Calls->GetQueuedCount(), queued + (std::string(row.result) == "no exception" ? 1 : 0)) << row.rate;
    }
    for (int i = 0; i < 12; ++i)
        Frame();
    const std::string trace = TakeTrace();
    // Both accepted calls run in frame 0. Afterwards only the one with rate 0.5 goes on, in frames
    // 4 and 9, which are five frames of 0.1 s apart.
    EXPECT_EQ(trace.find("0fixed:Ping;Ping;"), 0u) << trace;
    EXPECT_NE(trace.find("4afterUpdate:Ping; 9afterUpdate:Ping;"), std::string::npos) << "the repeating call keeps running: " << trace;
}

TEST_F(CoroutineTest, StoppingByNameEndsQueuedCoroutinesAndTheOldestOfTheOthers)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    auto* first = ZOLVA_NEW(TestOperation, kMemSerialization)();
    auto* second = ZOLVA_NEW(TestOperation, kMemSerialization)();
    // The first two coroutines wait in the call queue, the last two on operations. The four thus
    // cover both places in which a waiting coroutine can be found by name.
    Frame([&] {
        Call(*behaviour, "StartNamed", StaticObject("MakeYield", 1));
        behaviour->StartCoroutineByName("YieldValue", StaticObject("MakeYield", 5));
        behaviour->StartCoroutineByName("YieldValue", WrapOperation(first));
        behaviour->StartCoroutineByName("YieldValue", WrapOperation(second));
    });
    EXPECT_EQ(TakeTrace(), "0update:A0;A0;A0;A0; ");
    Call(*behaviour, "StopNamed", ScriptingStringNew("YieldValue"));
    // Both queued coroutines are gone after a single stop by name.
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
    EXPECT_FALSE(first->HasCompletionCallback()) << "the oldest waiting coroutine stopped";
    EXPECT_TRUE(second->HasCompletionCallback());
    Frame({}, [&] {
        first->done = second->done = true;
        second->InvokeCompletionCallback();
    });
    // Just one A1 appears, from the coroutine on the second operation. The first operation is
    // marked done too, but its coroutine no longer exists.
    EXPECT_EQ(TakeTrace(), "0start:A1; ");
    // A name that matches no coroutine must pass without harm.
    Call(*behaviour, "StopNamed", ScriptingStringNew("NoCoroutineHasThisName"));
    first->Release();
    second->Release();
}

TEST_F(CoroutineTest, StoppingByHandleAndTheChecksOfTheInternalCalls)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    Frame([&] { Call(*behaviour, "StartNamed", StaticObject("MakeYield", 1)); });
    ScriptingObject* handle = LastStarted(*behaviour);
    ASSERT_NE(handle, nullptr);
    Call(*behaviour, "StopLast", nullptr);
    Frame();
    EXPECT_EQ(TakeTrace(), "0update:A0; ") << "a stopped coroutine never resumes";

    // Releasing the handle ahead of its finalizer leaves a managed coroutine object without a
    // native record. Stopping through it must then be caught and reported as "(null)".
    ScriptingInvocationNoArgs release(handle, "ReleaseCoroutine");
    release.InvokeIgnoringException();
    ScriptingObject* message = Call(*behaviour, "CatchStopLast", nullptr);
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(message)), "(null)");

    MonoBehaviour* inactive = MakeBehaviour("sleeper");
    inactive->GetGameObjectPtr()->SetActive(false);
    // Created only now, so it records just the entry from the start on the inactive object.
    LogRecorder recorder;
    Call(*inactive, "StartNamed", StaticObject("MakeYield", 1));
    EXPECT_EQ(LastStarted(*inactive), nullptr);
    ASSERT_EQ(recorder.entries.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and ignores what follows.
    EXPECT_EQ(recorder.entries[0].text.rfind("Coroutine 'YieldValue' couldn't be started because the the game object 'sleeper' is inactive!", 0), 0u);
    EXPECT_EQ(recorder.entries[0].instanceID, inactive->GetInstanceID());

    // The managed object is fetched before its component is destroyed, because afterwards the
    // native pointer can no longer be used to reach it.
    ScriptingObject* orphan = behaviour->GetInstance();
    DestroyObjectImmediately(behaviour, false);
    ScriptingInvocationNoArgs startNull(orphan, "CatchStartNull");
    ScriptingObject* nullMessage = startNull.InvokeIgnoringException();
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(nullMessage)), "(null)") << "null is checked before the receiver";
}

TEST_F(CoroutineTest, DeactivationStopsCoroutinesButDisablingDoesNot)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    Frame([&] { behaviour->StartCoroutineByName("YieldValue", StaticObject("MakeYield", 1)); });
    behaviour->SetEnabled(false);
    Frame();
    // The step in frame 1 ran although the behaviour was already disabled.
    EXPECT_EQ(TakeTrace(), "0update:A0; 1afterUpdate:A1; ");
    LogRecorder recorder;
    behaviour->GetGameObjectPtr()->SetActive(false);
    // Deactivating the game object takes the waiting entry out of the queue at once, not when it
    // next comes due.
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
    Frame();
    Frame();
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_TRUE(recorder.Matching("Coroutine continue failure").empty());
}

TEST_F(CoroutineTest, CoroutinesThatEndEarlyLeaveNothingBehind)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    // This coroutine ends within its first step, so there is nothing to hand back even though its
    // code ran and logged E0.
    EXPECT_EQ(behaviour->StartCoroutineByName("EndsAtOnce", nullptr), nullptr);
    EXPECT_EQ(DrainLog(), "E0;");

    LogRecorder recorder;
    // The first step succeeds and logs T0, so a coroutine is returned. The failure comes when it
    // resumes in a later frame.
    EXPECT_NE(behaviour->StartCoroutineByName("Throws", nullptr), nullptr);
    EXPECT_EQ(DrainLog(), "T0;");
    Frame();
    Frame();
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
    // The failed step is reported once, against the behaviour that owns the coroutine, and no
    // queue entry remains to try it again.
    std::vector<RecordedLogEntry> failures = recorder.Matching("step failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].instanceID, behaviour->GetInstanceID());
    EXPECT_EQ(failures[0].mode, 0x20104);
    DrainLog();
    EXPECT_EQ(behaviour->StartCoroutineByName("NotAnEnumerator", nullptr), nullptr) << "only IEnumerator methods become coroutines";
    EXPECT_EQ(behaviour->StartCoroutineByName("NoSuchMethod", nullptr), nullptr);
    EXPECT_EQ(recorder.Matching("Coroutine 'NoSuchMethod' couldn't be started!").size(), 1u);
}

TEST_F(CoroutineTest, OnlyOneCoroutineMayWaitForAnother)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    LogRecorder recorder;
    Frame([&] {
        Coroutine* awaited = behaviour->StartCoroutineByName("YieldValue", StaticObject("MakeYield", 1));
        ScriptingObject* handle = WrapCoroutine(awaited);
        behaviour->StartCoroutineByName("YieldValue", handle);
        // Its first step still runs before the refusal, which is why the trace below has three A0
        // entries: the awaited coroutine, the accepted waiter and the refused one.
        EXPECT_EQ(behaviour->StartCoroutineByName("YieldValue", handle), nullptr) << "the second waiter is not scheduled";
    });
    Frame();
    Frame();
    // The waiter's A1 follows directly on the awaited coroutine's A2 within one pass of frame 2.
    // There is a single A1 in that frame because the refused waiter never resumes.
    EXPECT_EQ(TakeTrace(), "0update:A0;A0;A0; 1afterUpdate:A1; 2afterUpdate:A2;A1; ");
    std::vector<RecordedLogEntry> refused = recorder.Matching("Another coroutine is already waiting for this coroutine!");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].mode, 4);
}

TEST_F(CoroutineTest, ManagedReleasesFromOtherThreadsWaitForTheMainThread)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    Coroutine* running = behaviour->StartCoroutineByName("YieldValue", StaticObject("MakeYield", 1));
    ASSERT_NE(running, nullptr);
    ScriptingObject* runningHandle = WrapCoroutine(running);
    ASSERT_TRUE(running->m_HeldByManagedObject);
    // Stands in for the garbage collector's finalizer thread. The record is taken out of the
    // handle first, so the real finalizer will not release it again.
    std::thread finalizer([runningHandle] { Coroutine::ReleaseFromManaged(TakeRecord(runningHandle)); });
    finalizer.join();
    EXPECT_TRUE(running->m_HeldByManagedObject) << "nothing changes off the main thread";
    // Carries out on the main thread the release that the other thread could only leave behind.
    Coroutine::ProcessPendingManagedReleases();
    EXPECT_FALSE(running->m_HeldByManagedObject) << "a running coroutine is left to its last release";

    Coroutine* finished = behaviour->StartCoroutineByName("YieldValue", StaticObject("MakeYield", 1));
    ScriptingObject* finishedHandle = WrapCoroutine(finished);
    behaviour->StopAllCoroutines();
    // The managed object still holds the record after the stop, so it can be read here. The
    // release below ends that hold, and the pointer is not used again.
    EXPECT_TRUE(finished->m_Finished);
    Coroutine::ReleaseFromManaged(TakeRecord(finishedHandle));
    DrainLog();
}

TEST_F(CoroutineTest, NamedCallsPassTheirArgumentByTheParameterKind)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    struct Row
    {
        // Each row pairs a method with the object that MakeArgument creates for the given number.
        // Argument 0 arrives at a float parameter as 3, argument 2 is the string "x", and
        // TakeNothing runs with its surplus argument dropped. A null error means that nothing may
        // be logged.
        const char* method;
        int argument; // -1: null
        const char* record;
        const char* error;
    };
    const Row rows[] = {
        {"TakeFloat", 0, "Float 3;", nullptr},
        {"TakeFloat", 1, "Float 2.5;", nullptr},
        {"TakeLong", 3, "Long 7;", nullptr},
        {"TakeFloat", 2, "", nullptr},
        {"TakeNothing", 2, "Nothing;", nullptr},
        {"Announce", 2, "Announce x;", nullptr},
        {"Announce", -1, "", "Failed to call function Announce of class CoroutineScript\nCalling function Announce with no parameters but the function requires 1."},
        {"TakeTwo", 0, "", "Failed to call function TakeTwo of class CoroutineScript\nCalling function TakeTwo with 1 parameter but the function requires 2."},
    };
    for (const Row& row : rows)
    {
        // Lives for one row, so the entries counted below belong to that call alone.
        LogRecorder recorder;
        ScriptingObject* argument = row.argument >= 0 ? StaticObject("MakeArgument", row.argument) : nullptr;
        ScriptingException* exception = nullptr;
        behaviour->CallMethodWithArgument(behaviour->FindMethod(row.method), argument, &exception);
        EXPECT_EQ(DrainLog(), row.record) << row.method << " " << row.argument;
        // Passing the string to a float parameter is the one case that throws. It comes back as an
        // exception and not as a log entry, so its row has neither record nor error.
        EXPECT_EQ(exception != nullptr, std::string(row.method) == "TakeFloat" && row.argument == 2) << "the string goes through InvokeMember";
        if (row.error != nullptr)
        {
            ASSERT_EQ(recorder.entries.size(), 1u) << row.method;
            EXPECT_EQ(recorder.entries[0].text.rfind(row.error, 0), 0u) << recorder.entries[0].text;
            EXPECT_EQ(recorder.entries[0].instanceID, behaviour->GetInstanceID());
        }
        else
            EXPECT_TRUE(recorder.entries.empty()) << row.method << " " << row.argument;
    }
    EXPECT_TRUE(behaviour->CallMethodByName("StaticPing"));
    // Without an argument to pass, a method that needs one is reported as not called, and its
    // absence from the log confirms it.
    EXPECT_FALSE(behaviour->CallMethodByName("NeedsValue"));
    EXPECT_EQ(DrainLog(), "StaticPing;");
}

TEST_F(CoroutineTest, EnumeratorStopsAndScriptObjectChecksThroughTheManagedApi)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    Frame([&] { Call(*behaviour, "StartKept", nullptr); });
    // Here the coroutine is stopped through the enumerator it was started with, rather than by
    // name or handle.
    Call(*behaviour, "StopKept", nullptr);
    Frame();
    EXPECT_EQ(TakeTrace(), "0update:A0; ");
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);

    // A wrapper of the script's class over an engine object that is not a script object.
    ObjectScope scope;
    Object* part = scope.Produce<Object>(kTestPartComponentClassID);
    ScriptingObject* impostor = ScriptingObjectNew(Class("CoroutineScript"));
    ScriptingObjectSetCachedPtr(impostor, part);
    ScriptingObjectSetInstanceID(impostor, part->GetInstanceID());
    ScriptingInvocationNoArgs refused(impostor, "CatchStartAndStop");
    ScriptingObject* messages = refused.InvokeIgnoringException();
    // Starting and stopping each check the native type behind the wrapper, so both messages
    // appear, in call order.
    EXPECT_EQ(ScriptingStringToStdString(static_cast<ScriptingString*>(messages)),
              "Coroutines can only be started from a MonoBehaviour;Coroutines can only be stopped on a MonoBehaviour;");
    // Unlinked before the scope ends, so the managed object does not keep pointing at the part.
    ScriptingObjectSetCachedPtr(impostor, nullptr);
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineContinuesWithinTheSameStep)
{
    MonoBehaviour* behaviour = MakeBehaviour();
    ScriptingObject* handle = nullptr;
    Frame([&] { handle = WrapCoroutine(behaviour->StartCoroutineByName("YieldValue", StaticObject("MakeYield", 1))); });
    Frame();
    Frame();
    ASSERT_NE(handle, nullptr);
    // Reads the slot without clearing it, unlike TakeRecord, because the handle is still needed as
    // a yield value below.
    Coroutine* finished = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize);
    EXPECT_TRUE(finished->m_Finished) << "the record outlives the coroutine while its managed object lives";
    // A null return means that the coroutine ended within the call: since the yielded one has
    // already finished, A0, A1 and A2 all come in the update phase of frame 3.
    Frame([&] { EXPECT_EQ(behaviour->StartCoroutineByName("YieldValue", handle), nullptr); });
    EXPECT_EQ(TakeTrace(), "0update:A0; 1afterUpdate:A1; 2afterUpdate:A2; 3update:A0;A1;A2; ");
    Coroutine::ReleaseFromManaged(TakeRecord(handle));
}

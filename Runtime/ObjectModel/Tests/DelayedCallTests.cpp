/*
 * Checks when queued calls run, repeat, get cancelled and are cleaned up, using a fake clock so
 * that every time is exact. SetUp installs a time manager and a delayed-call manager in their
 * global slots, and RunFrame then imitates one player loop frame by running the queue once per
 * phase with that phase's mode mask. The callbacks write their label and the current s_Phase into
 * s_Log, so one comparison covers both the order and the phase of each call. User data stays owned
 * by the fixture, which outlives the queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Tests/FakeClock.h"

namespace
{
// What the callbacks saw: "<label>@<phase>", and "cleanup:<label>".
std::vector<std::string> s_Log;
// Set by Run before the queue is updated; a test that triggers callbacks without Run has to set it
// itself.
std::string s_Phase;

struct Call
{
    std::string label;
};

void LogCall(Object*, void* userData)
{
    s_Log.push_back(static_cast<Call*>(userData)->label + "@" + s_Phase);
}

void LogCleanup(void* userData)
{
    s_Log.push_back("cleanup:" + static_cast<Call*>(userData)->label);
}

// Differs from LogCall only so that cancelling by callback has a second function to tell apart.
void OtherCallback(Object*, void* userData)
{
    s_Log.push_back("other:" + static_cast<Call*>(userData)->label);
}

class DelayedCallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Log.clear();
        s_Now = 10.0;
        TimeManager::SetRealtimeClock(&FakeClock);
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Calls);
        // DestroyObjectDelayed is given no manager, yet its calls must land in m_Calls, so the
        // instances have to be in the global slots before a test body starts.
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        SetGameManagerAt(kGameManagerSlotDelayedCallManager, m_Calls);
        m_Time->ResetTime(true);
        m_Target = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        // Destroying the queue runs the outstanding clean-ups, which read their Call. That works
        // because m_Owned is released only with the fixture, after TearDown.
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        DestroySingleObject(FindLiveObject(m_Target != nullptr ? m_Target->GetInstanceID() : 0));
        // The clock is a static setting of TimeManager, so it is reset here to keep it from
        // reaching other tests.
        TimeManager::SetRealtimeClock(nullptr);
    }

    // The player loop's delayed-call runs of one frame; 20 ms of real time per frame.
    void RunFrame()
    {
        // The clock moves before TimeManager reads it, and the frame count is read after Update,
        // so the labels start at f1 after a reset.
        s_Now += 0.02;
        m_Time->Update();
        const std::string frame = "f" + std::to_string(m_Time->GetFrameCount());
        Run(frame + ":start", kRunStartupFrame);
        // A frame may hold no fixed step, one or several; each gets its own run of the queue and
        // its own number in the phase label.
        for (int step = 0; m_Time->StepFixedTime(); ++step)
            Run(frame + ":fixed" + std::to_string(step), kRunFixedFrameRate);
        Run(frame + ":update", kRunDynamicFrameRate);
        // Same mask as the update run. A plain dynamic call that becomes due is therefore taken by
        // the update run, and the late run sees only what was queued or re-queued since, unless
        // the next-frame bit holds it back.
        Run(frame + ":late", kRunDynamicFrameRate);
        Run(frame + ":end", kEndOfFrame);
    }
    void Run(const std::string& phase, int mask)
    {
        s_Phase = phase;
        m_Calls->Update(mask);
        // The hook runs after the queue update has returned, so calls it queues are added between
        // runs, not from inside one.
        if (m_AfterRun)
            m_AfterRun(phase);
    }

    Call* NewCall(const std::string& label)
    {
        // Each Call has its own allocation, so the raw pointer stored in the queue stays valid
        // when the vector grows.
        m_Owned.push_back(std::make_unique<Call>(Call{label}));
        return m_Owned.back().get();
    }
    const DelayedCallManager::DelayedCall* Queue(const std::string& label, int mode, float delay, float repeat = 0.0f,
                                                 InstanceID object = 0)
    {
        // An object ID of 0 stands for m_Target here. The result is the queued record, or null
        // when the call was refused.
        return m_Calls->CallDelayed(&LogCall, object != 0 ? object : m_Target->GetInstanceID(), NewCall(label),
                                    &LogCleanup, mode, delay, repeat);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Target = nullptr;
    std::function<void(const std::string&)> m_AfterRun;
    std::vector<std::unique_ptr<Call>> m_Owned;
};

TEST_F(DelayedCallTest, EachModeRunsInItsPlayerLoopRun)
{
    struct Row
    {
        int mode;
        float delay;
        const char* runsIn;
    };
    // Frame 1 after a reset does not advance time; frame 2 advances by the nominal 20 ms.
    const Row rows[] = {
        {kRunStartupFrame, 0.0f, "f1:start"},
        {kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame, -10.0f, "f1:start"},
        {kRunFixedFrameRate, 0.0f, "f1:fixed0"},
        {kRunDynamicFrameRate, 0.0f, "f1:update"},
        {kEndOfFrame, -1.0f, "f1:end"},
        {kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, "f1:update"},
        {kRunDynamicFrameRate, 0.02f, "f2:update"},
        {kRunFixedFrameRate, 0.02f, "f2:fixed0"},
        {kRunDynamicFrameRate | kWaitForNextFrame, 0.02f, "f2:update"},
    };
    // Three frames are run although the latest row is due in frame 2, so a call that wrongly ran
    // twice would show up. The reset makes the labels begin at f1 again for each row. A mode with
    // several bits runs in the first matching phase: the row with fixed, dynamic and startup bits
    // runs at f1:start.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " delay " << row.delay);
        s_Log.clear();
        m_Time->ResetTime(true);
        Queue("call", row.mode, row.delay);
        RunFrame();
        RunFrame();
        RunFrame();
        const std::vector<std::string> expected = {std::string("call@") + row.runsIn, "cleanup:call"};
        EXPECT_EQ(s_Log, expected);
        EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
    }
}

TEST_F(DelayedCallTest, LevelLoadCallsWaitForTheLevelLoadRun)
{
    Queue("loaded", kAfterLoadingCompleted, 0.0f);
    RunFrame();
    RunFrame();
    EXPECT_TRUE(s_Log.empty());
    // No mask in RunFrame contains this bit, so the call stays queued through both frames even
    // though its delay of 0 has passed.
    Run("load", kAfterLoadingCompleted);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"loaded@load", "cleanup:loaded"}));
}

TEST_F(DelayedCallTest, CallsQueuedInsideARunWaitForALaterRun)
{
    // Queued during this frame's Update: the next-frame call runs after the next frame's Update,
    // never after this frame's LateUpdate; the end-of-frame call runs at this frame's end.
    m_AfterRun = [this](const std::string& phase) {
        if (phase == "f1:update")
        {
            Queue("coroutine", kRunDynamicFrameRate | kWaitForNextFrame, 0.0f);
            Queue("endOfFrame", kEndOfFrame, -1.0f);
        }
    };
    RunFrame();
    RunFrame();
    const std::vector<std::string> expected = {"endOfFrame@f1:end", "cleanup:endOfFrame", "coroutine@f2:update",
                                               "cleanup:coroutine"};
    EXPECT_EQ(s_Log, expected);
}

TEST_F(DelayedCallTest, ACallQueuedFromACallbackDoesNotRunInTheSameRun)
{
    Call* inner = NewCall("inner");
    struct Context
    {
        DelayedCallManager* calls;
        Call* inner;
        InstanceID target;
    } context{m_Calls, inner, m_Target->GetInstanceID()};
    // With current time as zero, outer is keyed at -5, tail at -2 and inner at -1. Inner is
    // already due when the cursor reaches it, but it was queued in this run and has to wait for
    // f1:late. Outer has no clean-up function, so it leaves no clean-up entry.
    m_Calls->CallDelayed(
        [](Object*, void* data) {
            auto* c = static_cast<Context*>(data);
            s_Log.push_back("outer@" + s_Phase);
            c->calls->CallDelayed(&LogCall, c->target, c->inner, &LogCleanup, kRunDynamicFrameRate, -1.0f, 0.0f);
        },
        m_Target->GetInstanceID(), &context, nullptr, kRunDynamicFrameRate, -5.0f, 0.0f);
    // The inner call lands behind "tail", the record under the cursor, so the run reaches it.
    Queue("tail", kRunDynamicFrameRate, -2.0f);
    RunFrame();
    const std::vector<std::string> expected = {"outer@f1:update", "tail@f1:update", "cleanup:tail", "inner@f1:late",
                                               "cleanup:inner"};
    EXPECT_EQ(s_Log, expected);
}

TEST_F(DelayedCallTest, RepeatingCallsRequeueWithoutCleanupUntilCancelled)
{
    // Repeats every 18 ms of frame time, frames advance by 20 ms: once per frame.
    Queue("repeat", kRunDynamicFrameRate, 0.0f, 0.018f);
    // Counting from the queueing time, the due times are 0, 0.018, 0.036 and 0.054, while the
    // frames stand at 0, 0.02, 0.04 and 0.06. After each run the next copy lies ahead of the
    // current time, so the late run finds nothing due.
    for (int i = 0; i < 4; ++i)
        RunFrame();
    const std::vector<std::string> expected = {"repeat@f1:update", "repeat@f2:update", "repeat@f3:update",
                                               "repeat@f4:update"};
    EXPECT_EQ(s_Log, expected);
    // A null predicate matches every call with this object and callback.
    m_Calls->CancelCallDelayed(m_Target->GetInstanceID(), &LogCall, nullptr, nullptr);
    EXPECT_EQ(s_Log.back(), "cleanup:repeat") << "cancelling runs the clean-up once";
    RunFrame();
    // The single extra entry is the clean-up; a repeat that survived the cancel would have added
    // another.
    EXPECT_EQ(s_Log.size(), expected.size() + 1);
}

TEST_F(DelayedCallTest, NegativeRepeatRateRunsOncePerMatchingRun)
{
    // The copy lands before the cursor, so it waits for the next run: once after Update and once
    // after LateUpdate, every frame.
    Queue("poll", kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, -1.0f);
    RunFrame();
    RunFrame();
    const std::vector<std::string> expected = {"poll@f1:update", "poll@f2:update"};
    EXPECT_EQ(s_Log, expected) << "the next-frame bit holds it back after LateUpdate";

    s_Log.clear();
    // Without the next-frame bit the copy made at f3:update is taken by f3:late as well, whereas
    // poll's copy is held for the next frame.
    Queue("spin", kRunDynamicFrameRate, 0.0f, -1.0f);
    RunFrame();
    EXPECT_EQ(s_Log, (std::vector<std::string>{"poll@f3:update", "spin@f3:update", "spin@f3:late"}));
}

TEST_F(DelayedCallTest, ARequeuedCopyBehindTheCursorRunsAgainInTheSameRun)
{
    // "repeat" is due at -3 and re-queued at -1.5, behind "follower" at -2: the run visits it
    // again (it keeps its tick stamp). Then it is the last record, so its copy at 0 waits for the
    // next run although it is due.
    Queue("repeat", kRunDynamicFrameRate, -3.0f, 1.5f);
    Queue("follower", kRunDynamicFrameRate, -2.0f);
    RunFrame();
    // The repeat rate is added to the record's own due time, not to the current time: -3 + 1.5 =
    // -1.5, then 0, then 1.5. Counted from the current time, the first copy would be due at 1.5
    // and repeat would appear only once. The copy at 1.5 lies beyond this frame and ends the list.
    const std::vector<std::string> expected = {"repeat@f1:update", "follower@f1:update", "cleanup:follower",
                                               "repeat@f1:update", "repeat@f1:late"};
    EXPECT_EQ(s_Log, expected);
}

TEST_F(DelayedCallTest, CallsOfDestroyedObjectsOnlyCleanUp)
{
    Object* other = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The call has a repeat rate, and a live object's repeating call is re-queued without
    // clean-up. For a destroyed object the clean-up comes at once and LogCall is not reached.
    Queue("gone", kRunDynamicFrameRate, 0.0f, 0.5f, other->GetInstanceID());
    Queue("alive", kRunDynamicFrameRate, 0.0f);
    DestroySingleObject(other);
    RunFrame();
    EXPECT_EQ(s_Log, (std::vector<std::string>{"cleanup:gone", "alive@f1:update", "cleanup:alive"}));
}

TEST_F(DelayedCallTest, CancelMatchesObjectCallbackAndPredicate)
{
    Object* other = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    const InstanceID target = m_Target->GetInstanceID();
    // The four calls differ from each other in one point at a time: b from a only in its label, c
    // in its object, d in its callback. No frame is run, so every log entry comes from a cancel.
    Queue("a", kRunDynamicFrameRate, 1.0f);
    Queue("b", kRunDynamicFrameRate, 1.0f);
    Queue("c", kRunDynamicFrameRate, 1.0f, 0.0f, other->GetInstanceID());
    m_Calls->CallDelayed(&OtherCallback, target, NewCall("d"), &LogCleanup, kRunDynamicFrameRate, 1.0f, 0.0f);

    // The predicate gets the stored user data first and the pointer passed to the cancel second;
    // object and callback must match as well, so only b goes.
    m_Calls->CancelCallDelayed(
        target, &LogCall, [](void* userData, void* wanted) { return static_cast<Call*>(userData)->label == static_cast<const char*>(wanted); },
        const_cast<char*>("b"));
    EXPECT_EQ(s_Log, (std::vector<std::string>{"cleanup:b"}));

    // Takes two callbacks and removes calls of this object that use either one: a through LogCall
    // and d through OtherCallback. The clean-ups follow queue order, not argument order.
    m_Calls->CancelCallDelayed2(target, &OtherCallback, &LogCall);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"cleanup:b", "cleanup:a", "cleanup:d"}));
    EXPECT_EQ(m_Calls->GetQueuedCount(), 1u) << "another object's call stays";
    DestroySingleObject(other);
}

TEST_F(DelayedCallTest, CancellingTheNextRecordFromACallbackKeepsTheRunIntact)
{
    struct Context
    {
        DelayedCallManager* calls;
        InstanceID victim;
    };
    Object* victim = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Context context{m_Calls, victim->GetInstanceID()};
    m_Calls->CallDelayed(
        [](Object*, void* data) {
            auto* c = static_cast<Context*>(data);
            s_Log.push_back("canceller");
            // The victim is the record that the running update would visit next. The run must not
            // go on from a removed record, and "after", queued at the same time as the victim,
            // must still be reached.
            c->calls->CancelCallDelayed(c->victim, &LogCall, nullptr, nullptr);
        },
        m_Target->GetInstanceID(), &context, nullptr, kRunDynamicFrameRate, -2.0f, 0.0f);
    Queue("victim", kRunDynamicFrameRate, -1.0f, 0.0f, victim->GetInstanceID());
    Queue("after", kRunDynamicFrameRate, -1.0f);
    RunFrame();
    EXPECT_EQ(s_Log, (std::vector<std::string>{"canceller", "cleanup:victim", "after@f1:update", "cleanup:after"}));
    DestroySingleObject(victim);
}

TEST_F(DelayedCallTest, NonFiniteDelaysAreRefusedAndCleanedUp)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative infinity is refused as well, although finite negative delays such as -10 are
    // accepted and simply count as overdue.
    const std::pair<float, float> cases[] = {{nan, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}, {0.0f, nan}, {0.0f, inf}};
    for (const auto& [delay, repeat] : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << delay << " repeat " << repeat);
        s_Log.clear();
        LogCapture capture;
        EXPECT_EQ(nullptr, Queue("bad", kRunDynamicFrameRate, delay, repeat));
        EXPECT_NE(capture.Take().find("must be finite"), std::string::npos);
        // A refused call still runs its clean-up straight away, so the user data is released even
        // though the caller gets null.
        EXPECT_EQ(s_Log, (std::vector<std::string>{"cleanup:bad"}));
        EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
    }
    Queue("good", kRunDynamicFrameRate, 0.0f);
    RunFrame();
    // The leading clean-up entry is left over from the last refused case, since the log is not
    // cleared after the loop.
    EXPECT_EQ(s_Log, (std::vector<std::string>{"cleanup:bad", "good@f1:update", "cleanup:good"}));
}

TEST_F(DelayedCallTest, ANonFiniteClockGivesNoKey)
{
    for (float scale : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        m_Time->ResetTime(true);
        m_Time->SetTimeScale(scale);
        // The first frame after a reset does not advance time, so the scale shows its effect only
        // in later frames; the assertion below confirms that the clock has really gone non-finite.
        for (int frame = 0; frame < 3; ++frame)
        {
            s_Now += 0.02;
            m_Time->Update();
        }
        ASSERT_FALSE(std::isfinite(m_Time->GetCurTime()));
        s_Log.clear();
        LogCapture capture;
        // The delay of 1 is finite, but the due time is the current time plus the delay and so is
        // not. A NaN key compares false with everything and would have no place in a queue kept in
        // time order.
        EXPECT_EQ(nullptr, Queue("late", kRunDynamicFrameRate, 1.0f));
        EXPECT_NE(capture.Take().find("not a finite time"), std::string::npos);
        EXPECT_EQ(s_Log, (std::vector<std::string>{"cleanup:late"}));
        EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
    }
    m_Time->SetTimeScale(1.0f);
}

TEST_F(DelayedCallTest, DestroyingTheManagerRunsClearAllCallbacksForLiveObjectsAndEveryCleanup)
{
    Object* gone = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Queue("plain", kRunDynamicFrameRate, 5.0f);
    Queue("onClear", kRunDynamicFrameRate | kCallOnClearAll, 6.0f);
    Queue("goneOnClear", kRunDynamicFrameRate | kCallOnClearAll, 7.0f, 0.0f, gone->GetInstanceID());
    DestroySingleObject(gone);
    // The callbacks are triggered by the destruction and not by Run, so the phase label is set by
    // hand.
    s_Phase = "clear";
    DestroySingleObject(m_Calls);
    // TearDown destroys m_Calls again unless it is null.
    m_Calls = nullptr;
    // The callbacks first, in time order, then every clean-up in time order.
    const std::vector<std::string> expected = {"onClear@clear", "cleanup:plain", "cleanup:onClear",
                                               "cleanup:goneOnClear"};
    EXPECT_EQ(s_Log, expected);
    EXPECT_EQ(GetDelayedCallManager(), nullptr) << "the manager leaves its slot";
}

TEST_F(DelayedCallTest, DestroyObjectDelayedDestroysOnDueOrOnClear)
{
    GameObject* first = CreateGameObject("First", "Transform", nullptr);
    GameObject* second = CreateGameObject("Second", "Transform", nullptr);
    const InstanceID firstID = first->GetInstanceID();
    const InstanceID secondID = second->GetInstanceID();
    DestroyObjectDelayed(first, 0.03f);
    DestroyObjectDelayed(second, 100.0f);
    DestroyObjectDelayed(nullptr, 0.0f);

    // The clock stands at 0, 20 and 40 ms in the three frames, so the 30 ms call is first due in
    // the third.
    RunFrame();
    RunFrame();
    EXPECT_NE(FindLiveObject(firstID), nullptr) << "20 ms passed of 30";
    RunFrame();
    EXPECT_EQ(FindLiveObject(firstID), nullptr);
    EXPECT_NE(FindLiveObject(secondID), nullptr);
    EXPECT_EQ(m_Calls->GetQueuedCount(), 1u) << "the call for no object ran and destroyed nothing";

    // The second object is due after 100 seconds, so only the clearing can have destroyed it.
    m_Calls->ClearAll();
    EXPECT_EQ(FindLiveObject(secondID), nullptr) << "delayed destruction also runs when the queue is cleared";
}
} // namespace

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Game/RunTests/RunTestSupport.h"

using UITest::CallOk;
using UITest::CallText;
using UITest::LogRecorder;
using UITest::StepFrames;
using UITest::Str;
using UITest::Unbox;

namespace
{
// Frames a quarter of a second long: the delays below add up exactly in binary.
const double kQuarter = 0.25;

class TimerControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StepFrames(1, kQuarter);
        CallOk("CommonCalls", "Create");
    }
    void TearDown() override { CallOk("CommonCalls", "Destroy"); }

    static std::string Fired() { return CallText("CommonCalls", "Fired"); }
    static void AddDelayed(const char* name, float delay, bool onOther = false)
    {
        CallOk("CommonCalls", "AddDelayed", {Str(name), &delay, &onOther});
    }
    static void AddConditional(const char* name, bool onOther = false)
    {
        CallOk("CommonCalls", "AddConditional", {Str(name), &onOther});
    }
    static void SetCondition(bool holds) { CallOk("CommonCalls", "SetCondition", {&holds}); }
    static void RemoveTimersOf(bool other) { CallOk("CommonCalls", "RemoveTimersOf", {&other}); }
};

std::string Call(const char* method, const char* typeName)
{
    return CallText("CommonCalls", method, {Str(typeName)});
}

bool CallBool(const char* method, const char* typeName)
{
    return Unbox<bool>(CallOk("CommonCalls", method, {Str(typeName)}));
}
} // namespace

// A delay of 0 fires at the next update; a delay of exactly one frame reaches 0 there and waits
// one more frame, since only a remaining time below 0 fires.
TEST_F(TimerControllerTest, DelayedTimersFireOnceTheirTimeIsBelowZero)
{
    AddDelayed("zero", 0.0f);
    AddDelayed("quarter", 0.25f);
    AddDelayed("half", 0.4f);
    EXPECT_EQ("", Fired()) << "nothing fires before an update";
    StepFrames(1, kQuarter);
    EXPECT_EQ("zero", Fired());
    StepFrames(1, kQuarter);
    EXPECT_EQ("zero,quarter,half", Fired());
    StepFrames(3, kQuarter);
    EXPECT_EQ("zero,quarter,half", Fired()) << "each timer fires once";
}

// A condition that already holds fires at once and is never stored: it does not fire again while
// the condition keeps holding. Otherwise the timer waits for the condition.
TEST_F(TimerControllerTest, ConditionalTimersFireWhenTheirConditionHolds)
{
    SetCondition(true);
    AddConditional("at once");
    EXPECT_EQ("at once", Fired());
    StepFrames(2, kQuarter);
    EXPECT_EQ("at once", Fired());

    SetCondition(false);
    AddConditional("later");
    StepFrames(2, kQuarter);
    EXPECT_EQ("at once", Fired());
    SetCondition(true);
    StepFrames(1, kQuarter);
    EXPECT_EQ("at once,later", Fired());
    StepFrames(1, kQuarter);
    EXPECT_EQ("at once,later", Fired());
}

TEST_F(TimerControllerTest, ATimerAddedByACallbackWaitsForTheNextFrame)
{
    CallOk("CommonCalls", "AddChained", {Str("first")});
    StepFrames(1, kQuarter);
    EXPECT_EQ("first", Fired());
    StepFrames(1, kQuarter);
    EXPECT_EQ("first,first+", Fired());
}

// Removing the timers of one object takes its delayed timers and the conditional timers whose
// condition belongs to it; the other object's timers still fire.
TEST_F(TimerControllerTest, RemovingTheTimersOfAnObjectLeavesOtherObjectsTimersAlone)
{
    AddDelayed("mine", 0.0f);
    AddDelayed("other's", 0.0f, true);
    AddConditional("my condition");
    AddConditional("other's condition", true);
    RemoveTimersOf(true);
    SetCondition(true);
    StepFrames(1, kQuarter);
    EXPECT_EQ("mine,my condition", Fired());
}

// One holder object carries a component per type name; an unknown name warns and then fails the
// lookup; removal destroys and unregisters with a warning.
TEST(SingletonTest, RegistersComponentsByTypeNameOnOneHolder)
{
    LogRecorder log;
    EXPECT_EQ("Singletons:TimerController", Call("GetInstance", "TimerController"));
    EXPECT_TRUE(CallBool("SameInstance", "TimerController"));
    EXPECT_TRUE(CallBool("Contains", "TimerController"));
    EXPECT_FALSE(CallBool("Contains", "Loading"));

    EXPECT_EQ("System.Collections.Generic.KeyNotFoundException", Call("GetInstance", "NoSuchScript"));
    EXPECT_FALSE(CallBool("Contains", "NoSuchScript"));
    ASSERT_FALSE(log.entries.empty());
    EXPECT_THAT(log.entries.back().text, testing::StartsWith("Singleton: no script type named 'NoSuchScript'"));

    CallOk("CommonCalls", "Remove", {Str("TimerController")});
    EXPECT_FALSE(CallBool("Contains", "TimerController"));
    EXPECT_THAT(log.entries.back().text, testing::StartsWith("Singleton: removed the component of type 'TimerController'"));
    StepFrames(1);
}

// Quitting releases the holder and sets the flag. A later request makes a new holder whose
// components are live again, not the destroyed holder's.
TEST(SingletonTest, QuittingReleasesTheHolderAndALaterRequestStartsAfresh)
{
    LogRecorder log;
    EXPECT_EQ("Singletons:TimerController", Call("GetInstance", "TimerController"));
    EXPECT_TRUE(Unbox<bool>(CallOk("CommonCalls", "Quit")));
    EXPECT_THAT(log.entries.back().text, testing::StartsWith("Singleton: application quitting, holder released"));
    StepFrames(1);
    EXPECT_FALSE(Unbox<bool>(CallOk("CommonCalls", "HolderExists")));

    EXPECT_EQ("Singletons:TimerController", Call("GetInstance", "TimerController"));
    EXPECT_TRUE(Unbox<bool>(CallOk("CommonCalls", "HolderExists")));
    CallOk("CommonCalls", "Remove", {Str("TimerController")});
    StepFrames(1);
}

// The loading coroutine follows the iterator rules: it cannot be reset, and disposing it ends it.
TEST(LoadingTest, TheLoadingCoroutineCannotBeResetAndEndsWhenDisposed)
{
    EXPECT_EQ("reset:System.NotSupportedException moves:0", CallText("CommonCalls", "LoadingCoroutine"));
}

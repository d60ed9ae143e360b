/*
 * Checks how a controller's state machines step: conditions, exit times, transitions,
 * interruptions, jumps, selectors, synchronized layers and the steady shortcut. Most tests build
 * constants in a ChainedAllocator, wrap them in a Rig, set parameters, call Step and then read two
 * places: the machine's memory, which persists from step to step, and its output, which describes
 * the step just taken. A few call TestCondition, TestTransition, FlagConsumedTriggers or
 * ResolveDestination directly. The second half runs two rigs side by side, one of them stripped of
 * its steady record before each step, and demands exactly equal results. Constants are edited
 * before the Rig is built, and a trigger stays set until a completed step consumes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Animation/Controller/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Animation/Torvane/StateMachineBehaviour.h"
#include "Runtime/Animation/Torvane/Tests/StateMachineTestSupport.h"

namespace statemachinetests
{
using namespace smtest;

namespace
{
// Destinations share one number range: a small value is a state index, and this base plus n names
// selector n, so kSelector0 + 3 is the fourth selector in the list given to SetSelectors.
constexpr uint32_t kSelector0 = kSelectorStateEncoding;

// Answers true to the first allowed checks, then false; records the sub-state-machine messages.
class RecordingSender final : public IStateMachineBehaviourSender
{
public:
    explicit RecordingSender(int allowed) : m_Allowed(allowed) {}

    // The post-increment compares the count of earlier checks, so with m_Allowed at 2 the first
    // two calls see 0 and 1 and pass, and the third sees 2 and fails. Every call uses up one
    // check, so the tests depend on how many times a step asks and in what order.
    bool CanContinue() const override { return m_Checks++ < m_Allowed; }
    const dynamic_array<InstanceID>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetVectorDescription() const override { return m_Description; }
    Animator* GetAnimator() const override { return nullptr; }
    // Reports success for each message, so a step under test is cut short by CanContinue and not
    // by a refused message.
    bool SendStateMachineMessage(uint32_t pathID, uint32_t messageID) override
    {
        sent.push_back({pathID, messageID});
        return true;
    }

    struct Message
    {
        uint32_t pathID;
        uint32_t messageID;
    };
    std::vector<Message> sent;

private:
    int m_Allowed;
    // Mutable because CanContinue is const in the interface yet has to count its calls.
    mutable int m_Checks = 0;
    dynamic_array<InstanceID> m_Behaviours{kMemAnimation};
    StateMachineBehaviourVectorDescription m_Description;
};

// A (a 2-second clip) and B (1 second), parameters Flag (bool), Go (trigger), Speed (float),
// Count (int); A goes to B on Flag.
struct TwoStates
{
    // Must stay the first member: the initializers below run in declaration order and allocate
    // from it.
    memory::ChainedAllocator blob{4096};
    ValueArrayConstant* parameters =
        Parameters(blob, {{"Flag", kBoolType}, {"Go", kTriggerType}, {"Speed", kFloatType}, {"Count", kInt32Type}});
    StateConstant* a = ClipState(blob, "A", 1, 0);
    StateConstant* b = ClipState(blob, "B", 2, 1);
    // The destination 1 is the position of B in the list passed to Machine, so reordering {a, b}
    // there would redirect this transition.
    TransitionConstant* toB = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Flag")});
    StateMachineConstant* machine = nullptr;
    ControllerConstant* controller = nullptr;

    TwoStates()
    {
        // A's list holds toB alone, at index 0, and B gets no list, so B is left only if a test
        // adds a way out. Tests reach through the public pointers to change durations, lists or
        // exit times before they construct their Rig.
        SetTransitions(blob, *a, {toB});
        machine = Machine(blob, {a, b});
        controller = Controller(blob, {machine}, {Layer(blob, 0)}, parameters);
    }
};

// Takes previous before current, while the time argument of TestTransition is filled as {current,
// previous}; swapping them there would make time appear to run backwards. Both pointers may be
// null here, which the exit time tests use for transitions whose conditions are absent or cannot
// be met.
TransitionTestResult TestExitTime(const TransitionConstant& transition, float previous, float current, const ValueArrayConstant* parameters,
                                  const ValueArray* values)
{
    TransitionTestResult result;
    TestTransition(transition, {current, previous}, result, {parameters, values, false});
    return result;
}
} // namespace

// Covers the pairs of mode and parameter type through TestCondition alone, with no machine. A pair
// that makes no sense is expected to be false rather than an error, so a condition on an
// unsuitable or missing parameter keeps its transition from firing.
TEST(StateMachineTests, ConditionsOverEveryModeAndParameterType)
{
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters =
        Parameters(blob, {{"F", kFloatType}, {"I", kInt32Type}, {"B", kBoolType}, {"T", kTriggerType}, {"P", kPositionType}});
    torvanetest::RefusingAllocator allocator;
    // The array has to go back to the same allocator at the end of the test. The loop uses EXPECT
    // and not ASSERT, so a failing case still reaches DestroyValueArray.
    ValueArray* values = CreateValueArray(*parameters, allocator);
    values->m_FloatValues[0] = 0.5f;
    values->m_IntValues[0] = 3;
    values->m_BoolValues[0] = true;
    values->m_BoolValues[1] = false;
    struct Case
    {
        uint32_t mode;
        const char* parameter;
        float threshold;
        bool holds;
    };
    const Case cases[] = {
        {kConditionModeIf, "B", 0, true},
        {kConditionModeIf, "T", 0, false},
        {kConditionModeIf, "F", 0, false},
        {kConditionModeIf, "I", 0, false},
        {kConditionModeIfNot, "B", 0, false},
        {kConditionModeIfNot, "T", 0, true},
        {kConditionModeIfNot, "I", 0, false},
        {kConditionModeGreater, "F", 0.5f, false},
        {kConditionModeGreater, "F", 0.4f, true},
        {kConditionModeGreater, "I", 2.5f, true},
        {kConditionModeGreater, "B", -1, false},
        {kConditionModeLess, "F", 0.6f, true},
        {kConditionModeLess, "I", 3, false},
        {kConditionModeLess, "B", 2, false},
        {5, "F", 0, false},
        {kConditionModeEquals, "I", 3, true},
        {kConditionModeEquals, "I", 2, false},
        {kConditionModeEquals, "F", 0.5f, false},
        {kConditionModeNotEqual, "I", 2, true},
        {kConditionModeNotEqual, "I", 3, false},
        {kConditionModeNotEqual, "F", 0, false},
        {0, "B", 0, false},
        {8, "B", 0, false},
        {kConditionModeIf, "P", 0, false},
        {kConditionModeIf, "Missing", 0, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant* condition = Condition(blob, c.mode, c.parameter, c.threshold);
        EXPECT_EQ(TestCondition(*condition, parameters, *values), c.holds) << "mode " << c.mode << " on " << c.parameter;
    }
    DestroyValueArray(values, allocator);
}

// An exit time below one is matched against the fraction of each cycle, one above one against the
// whole elapsed time, so that it can hold a single time. Overshoot is how far the step went past
// the crossing, in normalized state time.
TEST(StateMachineTests, ExitTimesHoldOncePerCycleOrOnceAboveOne)
{
    memory::ChainedAllocator blob(4096);
    struct Case
    {
        float exitTime, previous, current;
        bool passed;
        float overshoot;
    };
    // The interval leaves out its start and includes its end: 0.75 to 0.8 does not pass, 0.7 to
    // 0.75 does with no overshoot, so two adjoining steps cannot both claim one crossing. From 0.9
    // to 1.8 the crossing is the second cycle's 1.75, giving 0.05. From 0.9 to 1.05 the point 0.95
    // lies before the wrap, giving 0.1. Exit time 1.5 is absolute, so neither 2.4 to 2.6 nor 0.4
    // to 0.6 passes it.
    const Case cases[] = {
        {0.75f, 0.5f, 0.8f, true, 0.05f},
        {0.75f, 0.8f, 0.9f, false, 0},
        {0.75f, 0.75f, 0.8f, false, 0},
        {0.75f, 0.7f, 0.75f, true, 0},
        {0.75f, 1.5f, 1.76f, true, 0.01f},
        {0.75f, 0.9f, 1.8f, true, 0.05f},
        {0.95f, 0.9f, 1.05f, true, 0.1f},
        {1.5f, 1.4f, 1.6f, true, 0.1f},
        {1.5f, 2.4f, 2.6f, false, 0},
        {1.5f, 0.4f, 0.6f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.exitTime << " over " << c.previous << " .. " << c.current);
        TransitionConstant* transition = Transition(blob, 1, {});
        transition->m_HasExitTime = true;
        transition->m_ExitTime = c.exitTime;
        const TransitionTestResult result = TestExitTime(*transition, c.previous, c.current, nullptr, nullptr);
        EXPECT_EQ(result.m_Passed, c.passed);
        // The overshoot is compared only for a passed transition, and with a tolerance because it
        // is the difference of two floats.
        if (c.passed)
            EXPECT_NEAR(result.m_Overshoot, c.overshoot, 1e-5f);
    }
    // Without exit time and conditions a transition never fires; a failing condition stops one
    // whose exit time holds.
    EXPECT_FALSE(TestExitTime(*Transition(blob, 1, {}), 0.0f, 5.0f, nullptr, nullptr).m_Passed);
    // The parameters are null as well, so the condition's parameter cannot be found. The exit time
    // 0.5 lies between 0.4 and 0.6, which leaves the condition as the sole reason for the refusal.
    TransitionConstant* gated = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Missing")});
    gated->m_HasExitTime = true;
    gated->m_ExitTime = 0.5f;
    EXPECT_FALSE(TestExitTime(*gated, 0.4f, 0.6f, nullptr, nullptr).m_Passed);
}

// The part of the step beyond the exit time is not lost: it moves both the transition and the
// destination state on. The two cases differ in whether the duration 0.5 is a share of A's length
// or a number of seconds.
TEST(StateMachineTests, OvershootCarriesIntoTheDestination)
{
    struct Case
    {
        bool fixed;
        float startTime, nextTime;
    };
    // A lasts 2 s; the step crosses exit time 0.9 by 0.1 (0.2 s); duration 0.5.
    for (const Case& c : {Case{false, 0.2f, 0.3f}, Case{true, 0.4f, 0.6f}})
    {
        SCOPED_TRACE(c.fixed);
        TwoStates states;
        // Drops the Flag condition, which is false throughout this test, so that the exit time
        // alone decides.
        states.toB->m_ConditionConstantCount = 0;
        states.toB->m_HasExitTime = true;
        states.toB->m_ExitTime = 0.9f;
        states.toB->m_TransitionDuration = 0.5f;
        states.toB->m_HasFixedDuration = c.fixed;
        Rig rig(*states.controller, {2.0f, 1.0f});
        // Brings A to 1.6 / 2 = 0.8, short of 0.9. The following 0.4 s takes it to 1.0, which is
        // 0.1 past the exit time.
        rig.Step(1.6f);
        EXPECT_FALSE(rig.Machine().m_InTransition);
        rig.Step(0.4f);
        // The reference is read again after the next Step, which works because a machine's memory
        // stays in place and is updated there.
        StateMachineMemory& memory = rig.Machine();
        ASSERT_TRUE(memory.m_InTransition);
        EXPECT_EQ(memory.m_NextStateIndex, 1u);
        EXPECT_NEAR(memory.m_TransitionTime, c.startTime, 1e-5f);
        EXPECT_NEAR(rig.Output().m_BlendFactor, c.startTime, 1e-5f);
        // B (1 s) starts 0.2 s in.
        EXPECT_NEAR(rig.Output().m_Next.m_StateTime, 0.2f, 1e-5f);
        // The recorded start is the exit time itself, not 1.0, where A stood when the step ended.
        EXPECT_FLOAT_EQ(memory.m_TransitionStartTime, 0.9f);
        // The jump record of the machine must hold no offset after the step, although B was
        // started 0.2 s in.
        EXPECT_EQ(rig.input->m_GotoStateInfos[0].m_DenormalizedTimeOffset, 0.0f);
        rig.Step(0.1f);
        EXPECT_NEAR(memory.m_TransitionTime, c.nextTime, 1e-5f);
        EXPECT_NEAR(rig.Output().m_Next.m_StateTime, 0.3f, 1e-5f);
    }
}

// Memory and output disagree on purpose after such a step. Memory already has B as the current
// state, while the output still describes the pair that was blended: A as current with an exit
// message and B as next with an entry message, at full blend.
TEST(StateMachineTests, AZeroDurationCompletesInTheStepItStarts)
{
    TwoStates states;
    Rig rig(*states.controller, {2.0f, 1.0f});
    // Uses up the first timed step, which would otherwise give A an entry message and blur the
    // masks checked below.
    rig.Step(0.1f);
    rig.SetBool("Flag", true);
    rig.Step(0.1f);
    const StateMachineMemory& memory = rig.Machine();
    EXPECT_FALSE(memory.m_InTransition);
    EXPECT_EQ(memory.m_CurrentStateIndex, 1u);
    EXPECT_EQ(memory.m_ExitStateIndex, 0u);
    // With no transition running the index is -1. A jump also reports -1 while it runs, so
    // m_InTransition is the value that tells whether one is in progress.
    EXPECT_EQ(memory.m_TransitionIndex, -1);
    EXPECT_FLOAT_EQ(rig.Output().m_BlendFactor, 1.0f);
    EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesExited));
    EXPECT_EQ(rig.Output().m_Next.m_MessageMask, uint32_t(kStateMessagesEntered));
    // Bools are not consumed.
    EXPECT_TRUE(rig.GetBool("Flag"));
}

// Checks consumption twice: first through a whole step over several machines, then by calling
// FlagConsumedTriggers on a handmade list. Flagging and clearing are separate, which lets more
// than one machine fire on the same trigger in one step.
TEST(StateMachineTests, TriggersAreConsumedOnlyByFiredIsTrueConditions)
{
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Go", kTriggerType}, {"Flag", kBoolType}, {"Other", kTriggerType}});
    // Two layers over two machines, both leaving on Go; a third machine reads Other with IsFalse.
    StateMachineConstant* machines[3];
    // Each machine gets its own states. Machines 0 and 1 test Go with If, and machine 2 tests
    // Other with IfNot, which holds without the trigger being set.
    for (int m = 0; m < 3; ++m)
    {
        StateConstant* idle = ClipState(blob, "Idle", 1, 0);
        StateConstant* moved = ClipState(blob, "Moved", 1, 0);
        SetTransitions(blob, *idle, {Transition(blob, 1, {Condition(blob, m < 2 ? kConditionModeIf : kConditionModeIfNot, m < 2 ? "Go" : "Other")})});
        machines[m] = Machine(blob, {idle, moved});
    }
    ControllerConstant* controller =
        Controller(blob, {machines[0], machines[1], machines[2]}, {Layer(blob, 0), Layer(blob, 1), Layer(blob, 2)}, parameters);
    Rig rig(*controller, {1.0f});
    rig.SetBool("Go", true);
    rig.Step(0.1f);
    // Machine 1 moving as well shows that Go was still set when its turn came after machine 0, so
    // the trigger may be cleared only once the machines have run.
    for (uint32_t m = 0; m < 3; ++m)
        EXPECT_EQ(rig.Machine(m).m_CurrentStateIndex, 1u) << m;
    EXPECT_FALSE(rig.GetBool("Go"));

    StateMachineWorkspace& workspace = *rig.workspace->m_StateMachineWorkspace[0];
    ConditionConstant* conditions[] = {Condition(blob, kConditionModeIfNot, "Other"), Condition(blob, kConditionModeIf, "Flag"),
                                       Condition(blob, kConditionModeIf, "Go"), Condition(blob, kConditionModeIf, "Missing")};
    // The list covers the four outcomes: a trigger read with IfNot, a bool, a trigger read with
    // If, and a parameter that does not exist.
    OffsetPtr<ConditionConstant>* list = PointerArray(blob, {conditions[0], conditions[1], conditions[2], conditions[3]});
    // Clears what the step above flagged. The three flags follow the bool slots in declaration
    // order: Go, Flag, Other.
    std::fill(rig.workspace->m_TriggerFlags, rig.workspace->m_TriggerFlags + 3, false);
    FlagConsumedTriggers(list, 4, parameters, workspace);
    // Go alone is flagged. Other was read with IfNot, Flag is a bool and keeps its value, and
    // Missing has no slot to flag.
    EXPECT_EQ(std::vector<bool>(rig.workspace->m_TriggerFlags, rig.workspace->m_TriggerFlags + 3), (std::vector<bool>{true, false, false}));
}

// The self rule compares the destination with the state the machine is heading for. While A is
// going to B, a transition to A therefore starts even with m_CanTransitionToSelf off, as the third
// case shows.
TEST(StateMachineTests, TransitionsToSelf)
{
    struct Case
    {
        bool canTransitionToSelf;
        bool inTransition;
        bool starts;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        SCOPED_TRACE(::testing::Message() << c.canTransitionToSelf << c.inTransition);
        TwoStates states;
        states.toB->m_TransitionDuration = 10.0f;
        // Makes A's own list searchable while A to B is running, and turning the ordering off lets
        // the entry at index 1 interrupt the one at index 0.
        states.toB->m_InterruptionSource = kInterruptionSource;
        states.toB->m_OrderedInterruption = false;
        TransitionConstant* self = Transition(states.blob, 0, {Condition(states.blob, kConditionModeIf, "Go")});
        self->m_CanTransitionToSelf = c.canTransitionToSelf;
        self->m_TransitionDuration = 10.0f;
        // The order fixes the indices tested below: toB is 0 and self is 1.
        SetTransitions(states.blob, *states.a, {states.toB, self});
        Rig rig(*states.controller, {2.0f, 1.0f});
        rig.SetBool("Flag", c.inTransition);
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine().m_InTransition, c.inTransition);
        // With Flag still true the unordered search would meet toB at index 0 before it reached
        // self.
        rig.SetBool("Flag", false);
        rig.SetBool("Go", true);
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine().m_TransitionIndex == 1, c.starts);
        // The next state equals the current one when nothing is running, so it is 0 both for a
        // refused and for a started transition to A. The transition index checked above is what
        // separates them.
        EXPECT_EQ(rig.Machine().m_NextStateIndex, c.starts ? 0u : c.inTransition ? 1u
                                                                                 : 0u);
    }
}

// Starts A to B, then makes one more condition true and looks at which transition took over. In
// the ordered mode a source transition may interrupt only if it stands before the running one in
// A's list.
TEST(StateMachineTests, OrderedInterruptionSearchesTheListsEachSourceAllows)
{
    // A's transitions: 0 and 1 to C on X and Y, 2 to B on Z (the one in progress); B's: 0 to C on W.
    struct Case
    {
        int32_t source;
        bool ordered;
        const char* parameter;
        int32_t interruptingIndex;
        int32_t interruptingSource;
    };
    // An index of -1 means that the running transition stays. Y at index 1 precedes the running
    // index 2 and interrupts; Z is index 2 itself and does so only when unordered. For source then
    // destination, the ordered search ends at index 2 without going on to B's list, so W is
    // refused, while unordered it reaches W. Destination first finds W even when ordered.
    const Case cases[] = {
        {kInterruptionNone, true, "Y", -1, 0},
        {kInterruptionSource, true, "Y", 1, 0},
        {kInterruptionSource, true, "W", -1, 0},
        {kInterruptionSource, true, "Z", -1, 0},
        {kInterruptionSource, false, "Z", 2, 0},
        {kInterruptionDestination, true, "W", 0, 1},
        {kInterruptionDestination, true, "Y", -1, 0},
        {kInterruptionSourceThenDestination, true, "W", -1, 0},
        {kInterruptionSourceThenDestination, false, "W", 0, 1},
        {kInterruptionSourceThenDestination, true, "X", 0, 0},
        {kInterruptionDestinationThenSource, true, "Y", 1, 0},
        {kInterruptionDestinationThenSource, true, "W", 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "source " << c.source << " ordered " << c.ordered << " on " << c.parameter);
        memory::ChainedAllocator blob(4096);
        ValueArrayConstant* parameters =
            Parameters(blob, {{"X", kBoolType}, {"Y", kBoolType}, {"Z", kBoolType}, {"W", kBoolType}});
        StateConstant* a = ClipState(blob, "A", 1, 0);
        StateConstant* b = ClipState(blob, "B", 1, 0);
        StateConstant* cState = ClipState(blob, "C", 1, 0);
        TransitionConstant* toB = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Z")});
        toB->m_TransitionDuration = 10.0f;
        toB->m_InterruptionSource = c.source;
        toB->m_OrderedInterruption = c.ordered;
        // B is already the next state when toB is tested again, so this flag keeps the self rule
        // from deciding the rows on Z.
        toB->m_CanTransitionToSelf = true;
        TransitionConstant* interrupting[] = {Transition(blob, 2, {Condition(blob, kConditionModeIf, "X")}),
                                              Transition(blob, 2, {Condition(blob, kConditionModeIf, "Y")}),
                                              Transition(blob, 2, {Condition(blob, kConditionModeIf, "W")})};
        // Long durations keep the interrupting transition in progress after its first step, so its
        // index and source can still be read.
        for (TransitionConstant* transition : interrupting)
            transition->m_TransitionDuration = 10.0f;
        // The positions in these lists are the interruptingIndex values of the table: X is 0, Y is
        // 1 and the running transition is 2. W is 0 in B's list.
        SetTransitions(blob, *a, {interrupting[0], interrupting[1], toB});
        SetTransitions(blob, *b, {interrupting[2]});
        StateMachineConstant* machine = Machine(blob, {a, b, cState});
        ControllerConstant* controller = Controller(blob, {machine}, {Layer(blob, 0)}, parameters);
        Rig rig(*controller, {1.0f});
        rig.SetBool("Z", true);
        rig.Step(0.1f);
        // The rows mean nothing unless A to B is running, so the test stops here if it is not.
        ASSERT_EQ(rig.Machine().m_TransitionIndex, 2);
        // Z must be cleared for the other parameters: in the unordered row on W it would make toB
        // match in A's list before B's list was searched.
        if (std::string(c.parameter) != "Z")
            rig.SetBool("Z", false);
        rig.SetBool(c.parameter, true);
        rig.Step(0.1f);
        const StateMachineMemory& memory = rig.Machine();
        if (c.interruptingIndex < 0)
        {
            EXPECT_EQ(memory.m_TransitionIndex, 2);
            EXPECT_FALSE(rig.Output().m_Interrupted);
            continue;
        }
        EXPECT_EQ(memory.m_TransitionIndex, c.interruptingIndex);
        // The index alone is ambiguous, since X in A's list and W in B's list are both 0. The
        // source state tells which list the transition came from.
        EXPECT_EQ(memory.m_TransitionSourceStateIndex, c.interruptingSource);
        EXPECT_TRUE(memory.m_InInterruptedTransition);
        EXPECT_TRUE(rig.Output().m_Interrupted);
    }
}

// Follows the message masks of the three states when B's own transition to C interrupts A to B.
// The output has room for two states, and the interrupted B appears in neither.
TEST(StateMachineTests, AnInterruptedTransitionsMasks)
{
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"ToB", kBoolType}, {"ToC", kBoolType}});
    StateConstant* a = ClipState(blob, "A", 1, 0);
    StateConstant* b = ClipState(blob, "B", 1, 0);
    StateConstant* c = ClipState(blob, "C", 1, 0);
    TransitionConstant* toB = Transition(blob, 1, {Condition(blob, kConditionModeIf, "ToB")});
    toB->m_TransitionDuration = 10.0f;
    // Lets B's list be searched while B is still only the destination; without it ToC would have
    // to wait until A to B had finished.
    toB->m_InterruptionSource = kInterruptionDestination;
    SetTransitions(blob, *a, {toB});
    TransitionConstant* toC = Transition(blob, 2, {Condition(blob, kConditionModeIf, "ToC")});
    toC->m_TransitionDuration = 10.0f;
    SetTransitions(blob, *b, {toC});
    ControllerConstant* controller = Controller(blob, {Machine(blob, {a, b, c})}, {Layer(blob, 0)}, parameters);
    Rig rig(*controller, {1.0f});
    rig.SetBool("ToB", true);
    rig.Step(0.1f);
    EXPECT_EQ(rig.Output().m_Next.m_StateID, b->m_FullPathID);
    EXPECT_EQ(rig.Output().m_Next.m_MessageMask, uint32_t(kStateMessagesEntered));
    // A second step in the same transition shows that the entry message is given once and then
    // turns into an update.
    rig.Step(0.1f);
    EXPECT_EQ(rig.Output().m_Next.m_MessageMask, uint32_t(kStateMessagesUpdated));
    rig.SetBool("ToB", false);
    rig.SetBool("ToC", true);
    rig.Step(0.1f);
    // B leaves without an exit message: A keeps updating, C enters.
    EXPECT_TRUE(rig.Output().m_Interrupted);
    EXPECT_EQ(rig.Output().m_Current.m_StateID, a->m_FullPathID);
    EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesUpdated));
    EXPECT_EQ(rig.Output().m_Next.m_StateID, c->m_FullPathID);
    EXPECT_EQ(rig.Output().m_Next.m_MessageMask, uint32_t(kStateMessagesEntered));
}

// A step without time does not count as entering: it reports an update, and the entry message
// waits for the first step with time.
TEST(StateMachineTests, FirstEvaluationMasks)
{
    TwoStates states;
    Rig rig(*states.controller, {2.0f, 1.0f});
    rig.Step(0.0f);
    // The flag is already 0 after a step of no time although the entry message is still to come,
    // so the flag by itself does not tell whether the state has been announced.
    EXPECT_EQ(rig.controllerMemory->m_FirstEval, 0);
    EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesUpdated));
    rig.Step(0.1f);
    EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesEntered));
    rig.Step(0.1f);
    EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesUpdated));
    // A's 2 seconds over two steps of 0.1 s.
    EXPECT_NEAR(rig.Output().m_Current.m_StateTime, 0.1f, 1e-6f);
    EXPECT_NEAR(rig.Output().m_Current.m_PreviousStateTime, 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(rig.Machine().m_CurrentStateDuration, 2.0f);
}

// A's length is 2 s divided by speed 0, which is infinite, so its normalized time stands still. A
// transition measured in shares of A's length then cannot advance, while one measured in seconds
// can.
TEST(StateMachineTests, ASpeedParameterOfZeroStopsTime)
{
    for (bool fixed : {false, true})
    {
        TwoStates states;
        states.a->m_SpeedParamID = TorvaneCRC32("Speed");
        states.toB->m_TransitionDuration = 0.5f;
        states.toB->m_HasFixedDuration = fixed;
        Rig rig(*states.controller, {2.0f, 1.0f});
        rig.SetFloat("Speed", 0.0f);
        rig.Step(0.1f);
        EXPECT_TRUE(std::isinf(rig.Machine().m_CurrentStateDuration));
        EXPECT_EQ(rig.Output().m_Current.m_StateTime, 0.0f);
        EXPECT_EQ(rig.Output().m_Current.m_StateSpeed, 0.0f);
        rig.SetBool("Flag", true);
        // This step starts the transition at time 0 and the second one advances it by 0.1 / 0.5 =
        // 0.2, which is why two steps give 0.2 and not 0.4.
        rig.Step(0.1f);
        rig.Step(0.1f);
        // Only a fixed duration advances: 0.1 s of 0.5 s per step.
        EXPECT_NEAR(rig.Machine().m_TransitionTime, fixed ? 0.2f : 0.0f, 1e-6f) << fixed;
        EXPECT_EQ(rig.Output().m_Current.m_StateTime, 0.0f);
    }
}

// A jump takes two parts: the record in the input says where to go and how, and m_ActiveGotoState
// in the memory says that one is pending. A target that the machine does not know leaves the
// request pending and the machine where it was.
TEST(StateMachineTests, GotosWaitForTheirStateAndAreHonoured)
{
    TwoStates states;
    Rig rig(*states.controller, {2.0f, 1.0f});
    rig.Step(0.1f);
    GotoStateInfo& record = rig.input->m_GotoStateInfos[0];
    record.m_StateID = TorvaneCRC32("Unknown");
    record.m_TransitionDuration = 0.5f;
    record.m_FixedDuration = true;
    record.m_NormalizedTime = 0.25f;
    rig.Machine().m_ActiveGotoState = true;
    rig.Step(0.1f);
    // Still pending, so the same request can be honoured later by merely changing the state in the
    // record, as is done next.
    EXPECT_TRUE(rig.Machine().m_ActiveGotoState);
    EXPECT_FALSE(rig.Machine().m_InTransition);

    // By name; a transition whose condition holds does not fire during the jump.
    record.m_StateID = TorvaneCRC32("B");
    rig.SetBool("Flag", true);
    rig.Step(0.1f);
    const StateMachineMemory& memory = rig.Machine();
    EXPECT_FALSE(memory.m_ActiveGotoState);
    EXPECT_TRUE(memory.m_InTransition);
    EXPECT_TRUE(memory.m_InDynamicTransition);
    EXPECT_EQ(memory.m_NextStateIndex, 1u);
    // A jump has no entry in a transition list, so the index is -1 although a transition is
    // running; m_InDynamicTransition marks it.
    EXPECT_EQ(memory.m_TransitionIndex, -1);
    // The request used the short name B, while the output reports the identifier of the full path.
    EXPECT_EQ(rig.Output().m_Next.m_StateID, states.b->m_FullPathID);
    EXPECT_EQ(rig.Output().m_Next.m_MessageMask, uint32_t(kStateMessagesEntered));
    // A jump advances within the step that takes it, 0.1 s of 0.5 s, unlike a transition on a
    // condition, which starts at 0. B itself still stands at the requested 0.25.
    EXPECT_NEAR(memory.m_TransitionTime, 0.2f, 1e-6f);
    EXPECT_NEAR(rig.Output().m_Next.m_StateTime, 0.25f, 1e-6f);
    // Four more steps would bring 0.2 just to 1.0, where rounding could decide the outcome; the
    // fifth goes clearly past the end.
    for (int i = 0; i < 5; ++i)
        rig.Step(0.1f);
    EXPECT_FALSE(rig.Machine().m_InTransition);
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
}

TEST(StateMachineTests, ASenderThatCannotContinueStopsTheStepAtEachCheck)
{
    // Machine 0: A to an entry selector on Go, the selector leads to B. Machine 1 leaves on Go too.
    // Checks in order: after pass 0, before resolving, after the entry message, before resolving
    // B, after resolving, after pass 1, after machine 0 (whose zero-length transition completed).
    struct Case
    {
        int allowed;
        bool sent;
        bool inTransition;
    };
    // With 0 the step ends before the transition begins. With 1 the transition has begun but its
    // selector is not resolved, so no message goes out. From 2 on the entry message has been sent.
    // With 6 machine 0 has finished its transition, and the check that follows fails before
    // machine 1 gets its turn.
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}, {4, true, true}, {5, true, true}, {6, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.allowed);
        memory::ChainedAllocator blob(4096);
        ValueArrayConstant* parameters = Parameters(blob, {{"Go", kTriggerType}});
        StateConstant* a = ClipState(blob, "A", 1, 0);
        // The transition aims at the selector instead of a state, so a destination has to be
        // resolved and a message sent, which is what creates the checks between.
        SetTransitions(blob, *a, {Transition(blob, kSelector0, {Condition(blob, kConditionModeIf, "Go")})});
        StateMachineConstant* first = Machine(blob, {a, ClipState(blob, "B", 1, 0)});
        SetSelectors(blob, *first, {Selector(blob, "Base.Sub", true, {SelectorTransition(blob, 1, {})})});
        StateConstant* idle = ClipState(blob, "Idle", 1, 0);
        SetTransitions(blob, *idle, {Transition(blob, 1, {Condition(blob, kConditionModeIf, "Go")})});
        StateMachineConstant* second = Machine(blob, {idle, ClipState(blob, "Moved", 1, 0)});
        ControllerConstant* controller = Controller(blob, {first, second}, {Layer(blob, 0), Layer(blob, 1)}, parameters);
        Rig rig(*controller, {1.0f});
        RecordingSender sender(c.allowed);
        StateMachineBehaviourDispatch dispatch{nullptr, nullptr, &sender};
        // The input keeps just the address, so the dispatch and the sender it points to have to
        // live as long as steps are taken with this rig.
        rig.input->m_BehaviourDispatch = &dispatch;
        rig.SetBool("Go", true);
        // Step returns true when it was cut short; the uninterrupted run below expects false.
        EXPECT_TRUE(rig.Step(0.1f));
        EXPECT_EQ(!sender.sent.empty(), c.sent);
        EXPECT_EQ(rig.Machine(0).m_InTransition, c.inTransition);
        EXPECT_FALSE(rig.Machine(1).m_InTransition);
        // Triggers are cleared at the end of a completed step, so a step that was stopped leaves
        // Go set even where machine 0 has already used it.
        EXPECT_TRUE(rig.GetBool("Go"));
    }

    // A sender that can always continue: the entry message once, the trigger consumed.
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Go", kTriggerType}});
    StateConstant* a = ClipState(blob, "A", 1, 0);
    SetTransitions(blob, *a, {Transition(blob, kSelector0, {Condition(blob, kConditionModeIf, "Go")})});
    StateMachineConstant* machine = Machine(blob, {a, ClipState(blob, "B", 1, 0)});
    SetSelectors(blob, *machine, {Selector(blob, "Base.Sub", true, {SelectorTransition(blob, 1, {})})});
    ControllerConstant* controller = Controller(blob, {machine}, {Layer(blob, 0)}, parameters);
    Rig rig(*controller, {1.0f});
    // Far more checks than one step makes, so the step runs to its end.
    RecordingSender sender(1000);
    StateMachineBehaviourDispatch dispatch{nullptr, nullptr, &sender};
    rig.input->m_BehaviourDispatch = &dispatch;
    rig.SetBool("Go", true);
    EXPECT_FALSE(rig.Step(0.1f));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].pathID, TorvaneCRC32("Base.Sub"));
    EXPECT_EQ(sender.sent[0].messageID, uint32_t(kOnStateMachineEnter));
    EXPECT_EQ(rig.Machine().m_NextStateIndex, 1u);
    // The types are bits: the ordinary transition sets one, and passing through the entry selector
    // adds the other.
    EXPECT_EQ(rig.Machine().m_TransitionType, uint32_t(kTransitionTypeTransition | kTransitionTypeEntry));
    EXPECT_FALSE(rig.GetBool("Go"));
}

// Calls ResolveDestination directly to see where a destination ends up. Selectors are followed one
// to the next, the first transition that holds being taken. A chain that leads nowhere, loops or
// starts from kNoIndex ends in state 0.
TEST(StateMachineTests, SelectorsResolveToAStateOrToStateZero)
{
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Left", kBoolType}, {"Go", kTriggerType}});
    StateMachineConstant* machine = Machine(blob, {ClipState(blob, "A", 1, 0), ClipState(blob, "B", 1, 0), ClipState(blob, "C", 1, 0)});
    // 0: exit selector to selector 1; 1: entry to B on Left, else to C after consuming Go;
    // 2 and 3 loop into each other; 4 has no transition that holds.
    SetSelectors(blob, *machine,
                 {Selector(blob, "Base", false, {SelectorTransition(blob, kSelector0 + 1, {})}),
                  Selector(blob, "Base.Sub", true,
                           {SelectorTransition(blob, 1, {Condition(blob, kConditionModeIf, "Left")}),
                            SelectorTransition(blob, 2, {Condition(blob, kConditionModeIf, "Go")})}),
                  Selector(blob, "Base.Loop", true, {SelectorTransition(blob, kSelector0 + 3, {})}),
                  Selector(blob, "Base.Back", false, {SelectorTransition(blob, kSelector0 + 2, {})}),
                  Selector(blob, "Base.Shut", true, {SelectorTransition(blob, 1, {Condition(blob, kConditionModeIf, "Missing")})})});
    ControllerConstant* controller = Controller(blob, {machine}, {Layer(blob, 0)}, parameters);
    Rig rig(*controller, {1.0f});
    StateMachineInput input;
    input.m_Values = &rig.Values();
    StateMachineWorkspace& workspace = *rig.workspace->m_StateMachineWorkspace[0];
    // No Step is run in this test, so the workspace of the machine is pointed at the rig's trigger
    // flags by hand before selectors try to flag a trigger.
    workspace.m_TriggerFlags = rig.workspace->m_TriggerFlags;
    workspace.m_TriggerFlagCount = rig.workspace->m_TriggerFlagCount;
    StateMachineMemory& memory = rig.Machine();
    struct Case
    {
        uint32_t destination;
        bool left, go;
        uint32_t state;
        uint32_t type;
        bool goConsumed;
    };
    // The type gathers one bit per kind of selector visited: kSelector0 is an exit selector
    // leading to an entry selector, hence both bits, while selector 4 gives the entry bit alone.
    // With Left and Go both true, Left is tested first and wins, so Go is not consumed. With Go
    // alone the result is C and Go is flagged.
    const Case cases[] = {
        {2, false, false, 2, 0, false},
        {kNoIndex, false, false, 0, 0, false},
        {kSelector0, true, true, 1, kTransitionTypeEntry | kTransitionTypeExit, false},
        {kSelector0, false, true, 2, kTransitionTypeEntry | kTransitionTypeExit, true},
        {kSelector0, false, false, 0, kTransitionTypeEntry | kTransitionTypeExit, false},
        {kSelector0 + 2, false, false, 0, kTransitionTypeEntry | kTransitionTypeExit, false},
        {kSelector0 + 4, true, true, 0, kTransitionTypeEntry, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination);
        rig.SetBool("Left", c.left);
        rig.SetBool("Go", c.go);
        // Selectors add their bits to what is already there, so without this reset the last case
        // would keep the exit bit of the loop before it.
        memory.m_TransitionType = 0;
        std::fill(rig.workspace->m_TriggerFlags, rig.workspace->m_TriggerFlags + rig.workspace->m_TriggerFlagCount, false);
        EXPECT_EQ(ResolveDestination(*machine, parameters, rig.Values(), c.destination, input, memory, workspace), c.state);
        EXPECT_EQ(memory.m_TransitionType, c.type);
        EXPECT_EQ(rig.workspace->m_TriggerFlags[rig.Slot("Go")], c.goConsumed);
    }
}

// The second layer plays motion set 1 of the same machine. If it affects timing, the state lasts
// 0.75 * 2 + 0.25 * 4 = 2.5 s; if not, motion set 0 alone sets the 2 s.
TEST(StateMachineTests, ASynchronizedLayerThatAffectsTimingSharesTheDuration)
{
    struct Case
    {
        bool affectsTiming;
        float duration;
    };
    // Motion set 0 plays 2 s, motion set 1 (weight 0.25) plays 4 s.
    for (const Case& c : {Case{true, 0.75f * 2.0f + 0.25f * 4.0f}, Case{false, 2.0f}})
    {
        memory::ChainedAllocator blob(4096);
        // The state has one tree per motion set, and {0, 1} assigns the first tree to set 0 and
        // the second to set 1. Machine must be told of two sets to match.
        StateConstant* state = State(blob, "A", {Tree(blob, {Leaf(blob, 1)}), Tree(blob, {Leaf(blob, 2)})}, {0, 1});
        ControllerConstant* controller = Controller(blob, {Machine(blob, {state}, 2)},
                                                    {Layer(blob, 0), Layer(blob, 0, 1, 0.25f, c.affectsTiming)}, Parameters(blob, {}));
        Rig rig(*controller, {2.0f, 4.0f});
        rig.Step(0.1f);
        EXPECT_FLOAT_EQ(rig.Machine().m_CurrentStateDuration, c.duration) << c.affectsTiming;
        const StateOutput& output = rig.Output().m_Current;
        ASSERT_EQ(output.m_MotionSetLeafListArray[1].m_Count, 1u);
        // Set 1 keeps its own leaves whether or not it takes part in the timing.
        EXPECT_EQ(output.m_MotionSetLeafListArray[1].m_ClipIndexArray[0], 1u);
        // This is a separate weight, 1 here in both cases, and not the layer weight 0.25 that
        // enters the duration.
        EXPECT_EQ(rig.Machine().m_MotionSetAutoWeightArray[1], 1.0f);
    }
}

// A leaf in the output combines its own settings with those of the state, and the state takes some
// of its settings from parameters.
TEST(StateMachineTests, StateLeavesCarryTheStateSpeedMirrorAndCycle)
{
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Mirror", kBoolType}, {"Cycle", kFloatType}});
    BlendTreeNodeConstant* leaf = Leaf(blob, 7);
    leaf->m_Duration = 0.5f;
    leaf->m_CycleOffset = 0.125f;
    leaf->m_Mirror = true;
    StateConstant* state = State(blob, "A", {Tree(blob, {leaf})}, {0});
    state->m_Speed = -2.0f;
    state->m_MirrorParamID = TorvaneCRC32("Mirror");
    state->m_CycleOffsetParamID = TorvaneCRC32("Cycle");
    ControllerConstant* controller = Controller(blob, {Machine(blob, {state})}, {Layer(blob, 0)}, parameters);
    Rig rig(*controller, {4.0f});
    rig.SetBool("Mirror", true);
    rig.SetFloat("Cycle", 3.0f);
    rig.Step(0.5f);
    const MotionSetLeafList& list = rig.Output().m_Current.m_MotionSetLeafListArray[0];
    ASSERT_EQ(list.m_Count, 1u);
    // The state's speed -2 divided by the leaf's duration 0.5 gives -4: a leaf squeezed to half
    // its length plays twice as fast.
    EXPECT_FLOAT_EQ(list.m_SpeedArray[0], -4.0f);
    // The leaf's mirror and the state's mirror parameter are both on, and two mirrorings cancel
    // out.
    EXPECT_FALSE(list.m_MirrorArray[0]);
    // The Cycle parameter is set to 3 but counts as 1; the leaf's own 0.125 is added to it.
    EXPECT_FLOAT_EQ(list.m_CycleOffsetArray[0], 1.0f + 0.125f + 0.5f);
    // 4 s × 0.5 at |speed| 2 lasts 1 s; the state's negative speed reverses its leaves, not its time.
    EXPECT_FLOAT_EQ(rig.Machine().m_CurrentStateDuration, 1.0f);
    EXPECT_FLOAT_EQ(rig.Output().m_Current.m_StateTime, 0.5f);
}

// Runs the same script with and without an any-state transition, so the difference in the last
// step comes from that list alone.
TEST(StateMachineTests, AStateWithoutTransitionsLeavesOnlyByTheAnyStateList)
{
    for (const bool anyState : {false, true})
    {
        SCOPED_TRACE(anyState);
        TwoStates fixture;
        if (anyState)
        {
            TransitionConstant* back = Transition(fixture.blob, 0, {Condition(fixture.blob, kConditionModeIf, "Go")});
            // Long enough to leave the machine in transition after the single step that follows,
            // with B still current.
            back->m_TransitionDuration = 1.0f;
            SetAnyState(fixture.blob, *fixture.machine, {back});
        }
        Rig rig(*fixture.controller, {2.0f, 1.0f});
        rig.SetBool("Flag", true);
        // A to B has no length, so the machine is already settled in B after this step.
        rig.Step(0.1f);
        rig.SetBool("Flag", false);
        rig.Step(0.1f);
        ASSERT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
        ASSERT_FALSE(rig.Machine().m_InTransition);
        // B has no transitions of its own: it stays until the any-state list takes it back.
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
        rig.SetBool("Go", true);
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine().m_InTransition, anyState);
        EXPECT_EQ(rig.Machine().m_NextStateIndex, anyState ? 0u : 1u);
        EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
        // Without the any-state list nothing reads Go in B, and a trigger that fires nothing stays
        // set.
        EXPECT_EQ(rig.GetBool("Go"), !anyState);
    }
}

// Follows one rig through a series of parameter changes, so a list kept from an earlier step would
// show up as a wrong weight or a wrong count.
TEST(StateMachineTests, LeafListsFollowTheBlendParameterAndTheState)
{
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Blend", kFloatType}, {"Flag", kBoolType}});
    BlendTreeNodeConstant* root = controllertest::BlendNode(blob, kNoIndex);
    root->m_BlendEventID = TorvaneCRC32("Blend");
    // The child indices are positions in the node list given to Tree, where the root is 0 and the
    // two leaves are 1 and 2.
    SetValues<uint32_t>(blob, root->m_ChildCount, root->m_ChildIndices, {1, 2});
    // The thresholds 0 and 1 make the weights easy to read: Blend at 0.25 gives 0.75 to the first
    // leaf and 0.25 to the second.
    SetValues<float>(blob, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    StateConstant* blended = State(blob, "Blended", {Tree(blob, {root, Leaf(blob, 1), Leaf(blob, 2)})}, {0});
    StateConstant* single = ClipState(blob, "Single", 3, 2);
    TransitionConstant* toSingle = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Flag")});
    toSingle->m_TransitionDuration = 10.0f;
    SetTransitions(blob, *blended, {toSingle});
    SetTransitions(blob, *single, {Transition(blob, 0, {Condition(blob, kConditionModeIfNot, "Flag")})});
    ControllerConstant* controller = Controller(blob, {Machine(blob, {blended, single})}, {Layer(blob, 0)}, parameters);
    Rig rig(*controller, {1.0f, 3.0f, 2.0f});

    // Per step: the parameters, then the current and next leaves as (clip index, weight).
    struct Step
    {
        float blend;
        bool flag;
        std::vector<std::pair<uint32_t, float>> current, next;
    };
    // Repeated rows check that unchanged parameters leave the lists as they were. At Blend 1.0 the
    // first leaf has no weight and drops out of the list instead of staying with weight 0. The
    // last row moves Blend during the transition: the state being left still follows it, while
    // Single keeps its one leaf.
    const Step steps[] = {
        {0.25f, false, {{0, 0.75f}, {1, 0.25f}}, {}},
        {0.25f, false, {{0, 0.75f}, {1, 0.25f}}, {}},
        {0.5f, false, {{0, 0.5f}, {1, 0.5f}}, {}},
        {1.0f, false, {{1, 1.0f}}, {}},
        {1.0f, false, {{1, 1.0f}}, {}},
        // The transition to Single starts: both states' leaves, the blended ones unchanged.
        {1.0f, true, {{1, 1.0f}}, {{2, 1.0f}}},
        {0.0f, true, {{0, 1.0f}}, {{2, 1.0f}}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.blend << " " << step.flag);
        rig.SetFloat("Blend", step.blend);
        rig.SetBool("Flag", step.flag);
        rig.Step(0.05f);
        const StateMachineOutput& output = rig.Output();
        // Checks the current and the next state alike. Outside a transition the expected next list
        // is empty, so its count has to be 0.
        for (const auto& [state, expected] : {std::pair{&output.m_Current, &step.current}, std::pair{&output.m_Next, &step.next}})
        {
            const MotionSetLeafList& list = state->m_MotionSetLeafListArray[0];
            ASSERT_EQ(list.m_Count, expected->size());
            for (uint32_t k = 0; k < list.m_Count; ++k)
            {
                EXPECT_EQ(list.m_ClipIndexArray[k], (*expected)[k].first);
                EXPECT_FLOAT_EQ(list.m_WeightArray[k], (*expected)[k].second);
            }
        }
    }
}
} // namespace statemachinetests

namespace statemachinetests
{
namespace
{
// Blended plays clips 0 and 1 through a one-dimensional tree on Blend at the speed Speed and goes
// to Single (clip 2) on Go; Single goes back on Back. Blended writes no defaults, Single puts no
// IK on the feet, so that each flag changes with the state.
struct SteadyFixture
{
    memory::ChainedAllocator blob{4096};
    ControllerConstant* controller = nullptr;

    SteadyFixture()
    {
        ValueArrayConstant* parameters =
            Parameters(blob, {{"Blend", kFloatType}, {"Speed", kFloatType}, {"Go", kTriggerType}, {"Back", kBoolType}});
        BlendTreeNodeConstant* root = controllertest::BlendNode(blob, kNoIndex);
        root->m_BlendEventID = TorvaneCRC32("Blend");
        SetValues<uint32_t>(blob, root->m_ChildCount, root->m_ChildIndices, {1, 2});
        SetValues<float>(blob, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
        BlendTreeNodeConstant* slow = Leaf(blob, 1);
        // Gives the two leaves different lengths where their clips are equally long, so a change
        // of Blend alters the state's duration as well as its weights.
        slow->m_Duration = 2.0f;
        StateConstant* blended = State(blob, "Blended", {Tree(blob, {root, Leaf(blob, 1), slow})}, {0});
        // The tests set Speed before their first step, as a speed of 0 would hold the state's time
        // still.
        blended->m_SpeedParamID = TorvaneCRC32("Speed");
        blended->m_WriteDefaultValues = false;
        StateConstant* single = ClipState(blob, "Single", 3, 2);
        single->m_IKOnFeet = false;
        TransitionConstant* go = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Go")});
        go->m_TransitionDuration = 0.25f;
        SetTransitions(blob, *blended, {go});
        TransitionConstant* back = Transition(blob, 0, {Condition(blob, kConditionModeIf, "Back")});
        back->m_TransitionDuration = 0.25f;
        SetTransitions(blob, *single, {back});
        controller = Controller(blob, {Machine(blob, {blended, single})}, {Layer(blob, 0)}, parameters);
    }
};

// Floats are compared with EXPECT_EQ and not within a tolerance, because the shortcut has to
// reproduce the general step exactly. The ASSERT on the counts protects the indexing below; it
// leaves this helper and not the test that called it.
void ExpectSameLeaves(const MotionSetLeafList& steady, const MotionSetLeafList& general)
{
    ASSERT_EQ(steady.m_Count, general.m_Count);
    for (uint32_t k = 0; k < steady.m_Count; ++k)
    {
        EXPECT_EQ(steady.m_ClipIndexArray[k], general.m_ClipIndexArray[k]);
        EXPECT_EQ(steady.m_WeightArray[k], general.m_WeightArray[k]);
        EXPECT_EQ(steady.m_SpeedArray[k], general.m_SpeedArray[k]);
        EXPECT_EQ(steady.m_MirrorArray[k], general.m_MirrorArray[k]);
        EXPECT_EQ(steady.m_CycleOffsetArray[k], general.m_CycleOffsetArray[k]);
    }
}

// Only the leaves of motion set 0 are compared, so a controller with more sets would need a loop
// here to be fully covered.
void ExpectSameState(const StateOutput& steady, const StateOutput& general)
{
    EXPECT_EQ(steady.m_StateTime, general.m_StateTime);
    EXPECT_EQ(steady.m_PreviousStateTime, general.m_PreviousStateTime);
    EXPECT_EQ(steady.m_StateSpeed, general.m_StateSpeed);
    EXPECT_EQ(steady.m_StateID, general.m_StateID);
    EXPECT_EQ(steady.m_MessageMask, general.m_MessageMask);
    EXPECT_EQ(steady.m_IKOnFeet, general.m_IKOnFeet);
    EXPECT_EQ(steady.m_WriteDefaultValues, general.m_WriteDefaultValues);
    ExpectSameLeaves(steady.m_MotionSetLeafListArray[0], general.m_MotionSetLeafListArray[0]);
}

// Steps two rigs over the controller alike, the parameters set by set before each step, one of
// them never keeping a steady record; the first timeless steps take no time. Expects the same
// memories, outputs and parameters after every step. Returns how many steps the other's machines
// took as steady steps: a machine's record held before the step and still holds after it, so that
// no general step ran.
int CompareSteadyWithGeneralSteps(const ControllerConstant& controller, std::initializer_list<float> clipLengths, size_t steps,
                                  float deltaTime, const std::function<void(Rig&, size_t)>& set, size_t timeless = 0)
{
    // Both rigs share the constant controller, but each has its own values, memory and output, so
    // neither can influence the other.
    Rig steady(controller, clipLengths);
    Rig general(controller, clipLengths);
    const uint32_t machines = controller.m_StateMachineCount;
    int steadySteps = 0;
    for (size_t s = 0; s < steps; ++s)
    {
        SCOPED_TRACE(s);
        set(steady, s);
        set(general, s);
        // Taken before the step, because the record can be armed again during it; reading it only
        // afterwards would count a general step as steady.
        std::vector<bool> armed(machines);
        for (uint32_t m = 0; m < machines; ++m)
        {
            // Needed before each step, since a general step can arm the record again and the next
            // step would then take the shortcut.
            general.Machine(m).m_Steady.m_Armed = false;
            armed[m] = steady.Machine(m).m_Steady.m_Armed;
        }
        steady.Step(s < timeless ? 0.0f : deltaTime);
        general.Step(s < timeless ? 0.0f : deltaTime);
        for (uint32_t m = 0; m < machines; ++m)
        {
            SCOPED_TRACE(m);
            // Counted per machine and not per step: two machines over 40 steps can reach 80.
            steadySteps += armed[m] && steady.Machine(m).m_Steady.m_Armed ? 1 : 0;
            const StateMachineMemory& a = steady.Machine(m);
            const StateMachineMemory& b = general.Machine(m);
            EXPECT_EQ(a.m_CurrentStateIndex, b.m_CurrentStateIndex);
            EXPECT_EQ(a.m_NextStateIndex, b.m_NextStateIndex);
            EXPECT_EQ(a.m_InTransition, b.m_InTransition);
            EXPECT_EQ(a.m_CurrentStatePreviousTime, b.m_CurrentStatePreviousTime);
            EXPECT_EQ(a.m_NextStatePreviousTime, b.m_NextStatePreviousTime);
            EXPECT_EQ(a.m_CurrentStateDuration, b.m_CurrentStateDuration);
            EXPECT_EQ(a.m_TransitionTime, b.m_TransitionTime);
            EXPECT_EQ(a.m_MotionSetAutoWeightArray[0], b.m_MotionSetAutoWeightArray[0]);
            EXPECT_EQ(steady.Output(m).m_BlendFactor, general.Output(m).m_BlendFactor);
            EXPECT_EQ(steady.Output(m).m_Interrupted, general.Output(m).m_Interrupted);
            ExpectSameState(steady.Output(m).m_Current, general.Output(m).m_Current);
            ExpectSameState(steady.Output(m).m_Next, general.Output(m).m_Next);
        }
        // Triggers live among the bools, so this also catches a trigger that one rig consumed and
        // the other did not.
        for (uint32_t k = 0; k < steady.Values().m_BoolCount; ++k)
            EXPECT_EQ(steady.Values().m_BoolValues[k], general.Values().m_BoolValues[k]) << k;
        EXPECT_EQ(steady.avatarWorkspace->m_IKOnFeet, general.avatarWorkspace->m_IKOnFeet);
    }
    return steadySteps;
}
} // namespace

// The lower bound on the count at the end matters as much as the comparisons: if the shortcut were
// not taken, the two rigs would agree trivially.
TEST(StateMachineTests, SteadyStepsMatchGeneralStepsThroughParameterChangesTransitionsAndLoops)
{
    SteadyFixture fixture;
    struct Step
    {
        float blend;
        float speed;
        bool go;
        bool back;
    };
    std::vector<Step> steps;
    // Unchanged parameters, a blend change, a speed change (the state time passes 1 and 2 on the
    // way), the trigger, Single while Back stays false, then Back.
    for (int i = 0; i < 5; ++i)
        steps.push_back({0.25f, 3.0f, false, false});
    for (int i = 0; i < 6; ++i)
        steps.push_back({0.75f, 3.0f, false, false});
    for (int i = 0; i < 6; ++i)
        steps.push_back({0.75f, 2.0f, false, false});
    // Go is raised in this row alone and cleared by the transition that consumes it. Single then
    // has to hold through twelve steps with Back false.
    steps.push_back({0.75f, 2.0f, true, false});
    for (int i = 0; i < 12; ++i)
        steps.push_back({0.75f, 2.0f, false, false});
    for (int i = 0; i < 12; ++i)
        steps.push_back({0.5f, 2.0f, false, true});
    // The callback runs for both rigs before their step, so what it reads from the output or
    // memory is the result of the step before.
    const int steadySteps = CompareSteadyWithGeneralSteps(*fixture.controller, {1.0f, 1.0f, 0.5f}, steps.size(), 0.1f, [&](Rig& rig, size_t s) {
        const Step& step = steps[s];
        rig.SetFloat("Blend", step.blend);
        rig.SetFloat("Speed", step.speed);
        if (step.go)
        {
            // Blended's time passed 1 and 2 before the trigger.
            EXPECT_GT(rig.Output().m_Current.m_StateTime, 2.0f);
            rig.SetBool("Go", true);
        }
        rig.SetBool("Back", step.back);
    });
    EXPECT_GT(steadySteps, 20);
}

// An exit time can be reached with no parameter changing, so a steady step has to notice the
// crossing by itself and leave the work to the general step.
TEST(StateMachineTests, SteadyStepsGiveWayToExitTimesWhoseConditionsHold)
{
    // A loops a 1-second clip and leaves for B at exit time 0.75 when Flag holds, and for C at
    // exit time 2.5 with no condition; B leaves back to A on Go.
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Flag", kBoolType}, {"Go", kTriggerType}});
    StateConstant* a = ClipState(blob, "A", 1, 0);
    StateConstant* b = ClipState(blob, "B", 2, 1);
    StateConstant* c = ClipState(blob, "C", 3, 2);
    TransitionConstant* toB = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Flag")});
    toB->m_HasExitTime = true;
    toB->m_ExitTime = 0.75f;
    toB->m_TransitionDuration = 0.2f;
    TransitionConstant* toC = Transition(blob, 2, {});
    toC->m_HasExitTime = true;
    toC->m_ExitTime = 2.5f;
    SetTransitions(blob, *a, {toB, toC});
    SetTransitions(blob, *b, {Transition(blob, 0, {Condition(blob, kConditionModeIf, "Go")})});
    ControllerConstant* controller = Controller(blob, {Machine(blob, {a, b, c})}, {Layer(blob, 0)}, parameters);
    // 0.07 s steps: A's time crosses 0.75 and 1.75 with Flag false, reaches 2.5 and C; then, run
    // again, Flag set at step 5 takes A to B at its first crossing, and Go at step 30 back to A,
    // whose next crossing takes it to B again.
    for (const bool flag : {false, true})
    {
        SCOPED_TRACE(flag);
        // With steps of 0.07, A passes 0.75 on its 11th step, going from 0.70 to 0.77, and passes
        // 2.5 on its 36th, from 2.45 to 2.52. Both fall well within the 60 steps. In the run with
        // Flag, A leaves at the 11th step and so does not get as far as C.
        const int steadySteps = CompareSteadyWithGeneralSteps(*controller, {1.0f, 1.0f, 1.0f}, 60, 0.07f, [&](Rig& rig, size_t s) {
            if (flag && s == 5)
                rig.SetBool("Flag", true);
            if (flag && s == 30)
            {
                EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
                rig.SetBool("Go", true);
            }
            if (flag && s == 31)
                EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 0u);
            if (flag && s == 59)
                EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
            if (!flag && s == 59)
                EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 2u);
        });
        EXPECT_GT(steadySteps, 25);
    }
}

// Speed alters the state's pace, Mode and Flag feed conditions, and Other is read by nothing. The
// steps have to stay equal to the general ones through a change of each.
TEST(StateMachineTests, SteadyStepsGiveWayToAChangeOfEachKindOfWatchedParameter)
{
    // A leaves for B when Mode is above 2 and Flag holds, at a speed of Speed; each of the three
    // changes alone, in either order, and the last one starts the transition.
    memory::ChainedAllocator blob(4096);
    // Other stands before Mode, so Mode has the second int slot, and a mix-up of the two slots
    // would change the result.
    ValueArrayConstant* parameters =
        Parameters(blob, {{"Flag", kBoolType}, {"Speed", kFloatType}, {"Other", kInt32Type}, {"Mode", kInt32Type}});
    StateConstant* a = ClipState(blob, "A", 1, 0);
    a->m_SpeedParamID = TorvaneCRC32("Speed");
    StateConstant* b = ClipState(blob, "B", 2, 1);
    TransitionConstant* toB =
        Transition(blob, 1, {Condition(blob, kConditionModeGreater, "Mode", 2.0f), Condition(blob, kConditionModeIf, "Flag")});
    toB->m_TransitionDuration = 0.3f;
    SetTransitions(blob, *a, {toB});
    ControllerConstant* controller = Controller(blob, {Machine(blob, {a, b})}, {Layer(blob, 0)}, parameters);
    for (const bool flagFirst : {false, true})
    {
        SCOPED_TRACE(flagFirst);
        const int steadySteps = CompareSteadyWithGeneralSteps(*controller, {1.0f, 1.0f}, 40, 0.05f, [&](Rig& rig, size_t s) {
            if (s == 0)
                rig.SetFloat("Speed", 1.0f);
            if (s == 8)
                rig.SetFloat("Speed", 2.0f);
            if (s == 16)
                rig.SetInt("Other", 5);
            // The first half of the pair of conditions is met here and the second six steps later.
            // The check just before the second change shows that one alone starts nothing.
            if (s == 20)
                flagFirst ? rig.SetBool("Flag", true) : rig.SetInt("Mode", 3);
            if (s == 26)
            {
                EXPECT_FALSE(rig.Machine().m_InTransition);
                flagFirst ? rig.SetInt("Mode", 3) : rig.SetBool("Flag", true);
            }
            // Step 27 is the first to see the result of the change made before step 26.
            if (s == 27)
                EXPECT_TRUE(rig.Machine().m_InTransition);
            if (s == 39)
                EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
        });
        EXPECT_GT(steadySteps, 25);
    }
}

// The last argument makes steps 0 to 3 take no time, so step 4 is the first with time. As the
// callback looks back one step, it finds the update of step 3 at s 4 and the entry message of step
// 4 at s 5.
TEST(StateMachineTests, SteadyStepsKeepTheMessagesOfEachFirstEvaluationState)
{
    // Timeless steps before the first one with time (updated), the first with time (entered), the
    // later ones (updated).
    SteadyFixture fixture;
    const int steadySteps = CompareSteadyWithGeneralSteps(
        *fixture.controller, {1.0f, 1.0f, 0.5f}, 12, 0.1f, [](Rig& rig, size_t s) {
            if (s == 0)
                rig.SetFloat("Speed", 1.0f);
            if (s == 4)
                EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesUpdated));
            if (s == 5)
                EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesEntered));
            if (s == 11)
                EXPECT_EQ(rig.Output().m_Current.m_MessageMask, uint32_t(kStateMessagesUpdated));
        },
        4);
    // Only eight of the twelve steps take time, so a count above 8 requires at least one timeless
    // step to have been steady too.
    EXPECT_GT(steadySteps, 8);
}

// A change in one machine must send that machine alone through the general step. The IK flag is
// shared in the avatar's workspace, so it has to be right whichever mix of steady and general
// steps wrote it.
TEST(StateMachineTests, SteadyStepsOfTwoMachinesGiveWayOneAtATime)
{
    // The first layer's machine loops A (no IK on the feet) and goes to B (IK on the feet) on Go;
    // the second's plays C over a tree on Blend and goes to D on Flag. A change for either machine
    // leaves the other's steps steady, and the IK flag follows both.
    memory::ChainedAllocator blob(4096);
    ValueArrayConstant* parameters = Parameters(blob, {{"Go", kBoolType}, {"Flag", kBoolType}, {"Blend", kFloatType}});
    StateConstant* a = ClipState(blob, "A", 1, 0);
    a->m_IKOnFeet = false;
    StateConstant* b = ClipState(blob, "B", 2, 1);
    SetTransitions(blob, *a, {Transition(blob, 1, {Condition(blob, kConditionModeIf, "Go")})});
    BlendTreeNodeConstant* root = controllertest::BlendNode(blob, kNoIndex);
    root->m_BlendEventID = TorvaneCRC32("Blend");
    SetValues<uint32_t>(blob, root->m_ChildCount, root->m_ChildIndices, {1, 2});
    SetValues<float>(blob, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    StateConstant* c = State(blob, "C", {Tree(blob, {root, Leaf(blob, 1), Leaf(blob, 2)})}, {0});
    c->m_IKOnFeet = false;
    StateConstant* d = ClipState(blob, "D", 3, 2);
    d->m_IKOnFeet = false;
    TransitionConstant* toD = Transition(blob, 1, {Condition(blob, kConditionModeIf, "Flag")});
    toD->m_TransitionDuration = 0.2f;
    SetTransitions(blob, *c, {toD});
    ControllerConstant* controller =
        Controller(blob, {Machine(blob, {a, b}), Machine(blob, {c, d})}, {Layer(blob, 0), Layer(blob, 1)}, parameters);
    // At step 14 A and C both have IK off and the flag is false. After Go the first machine is in
    // B, which has it on, and the flag is true although C still has it off.
    const int steadySteps = CompareSteadyWithGeneralSteps(*controller, {1.0f, 1.0f, 0.5f}, 40, 0.1f, [](Rig& rig, size_t s) {
        if (s == 8)
            rig.SetFloat("Blend", 0.25f);
        if (s == 14)
        {
            EXPECT_FALSE(rig.avatarWorkspace->m_IKOnFeet);
            rig.SetBool("Go", true);
        }
        if (s == 16)
            EXPECT_TRUE(rig.avatarWorkspace->m_IKOnFeet);
        if (s == 22)
            rig.SetBool("Flag", true);
        if (s == 39)
            EXPECT_EQ(rig.Machine(1).m_CurrentStateIndex, 1u);
    });
    // One machine can add at most 40, so a count above 55 shows that both took steady steps.
    EXPECT_GT(steadySteps, 55);
}

// Drives a single rig and looks at the steady record directly: armed while a state merely plays,
// pointing at the state it was made for, and dropped once a transition runs.
TEST(StateMachineTests, ASteadyStepGivesWayToWhatAGeneralStepWouldSee)
{
    SteadyFixture fixture;
    Rig rig(*fixture.controller, {1.0f, 1.0f, 0.5f});
    rig.SetFloat("Speed", 1.0f);
    rig.Step(0.1f);
    rig.Step(0.1f);
    // The rest of the test proves nothing unless the next step could have been a steady one, hence
    // the ASSERT.
    ASSERT_TRUE(rig.Machine().m_Steady.m_Armed);
    // A pending jump is honoured.
    GotoStateInfo& record = rig.input->m_GotoStateInfos[0];
    record.m_StateID = TorvaneCRC32("Single");
    record.m_TransitionDuration = 0.0f;
    rig.Machine().m_ActiveGotoState = true;
    rig.Step(0.1f);
    // The jump has no length, so it starts and finishes within one step. The output still shows
    // Single as the next state, by its full path, although the memory already has it as current.
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
    EXPECT_EQ(rig.Output().m_Next.m_StateID, TorvaneCRC32("Base.Single"));
    // The destination's first step after the jump re-arms the record for it.
    rig.Step(0.1f);
    EXPECT_TRUE(rig.Machine().m_Steady.m_Armed);
    EXPECT_EQ(rig.Machine().m_Steady.m_StateIndex, 1u);
    // A condition's parameter changes: the transition back starts.
    rig.SetBool("Back", true);
    // Back to Blended has a duration of 0.25, which a single step of 0.1 does not finish, so the
    // machine is still in transition and the record is expected to be unarmed.
    rig.Step(0.1f);
    EXPECT_TRUE(rig.Machine().m_InTransition);
    EXPECT_FALSE(rig.Machine().m_Steady.m_Armed);
}
} // namespace statemachinetests

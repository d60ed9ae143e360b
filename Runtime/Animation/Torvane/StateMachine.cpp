/*
 * Advances a controller's state machines by one step. EvaluateStateMachines first tries the cheap
 * steady step, which a record left by an earlier general step allows; from the first refusal on,
 * EvaluateMachinesFrom takes over and runs EvaluateStateMachine where no record applies. That
 * evaluates the current state, starts a jump or searches the transitions and evaluates the next
 * state; ArmSteadyState then decides whether later steps may be steady. Triggers are flagged on
 * the way and reset after the last machine, so one machine's use of a trigger does not hide it
 * from the next. A behaviour callback can stop the step.
 */
#include "Runtime/Animation/Torvane/StateMachine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/StateMachineBehaviour.h"

namespace torvane
{
namespace animation
{
namespace
{
// Serves as the duration of a state that does not move and as a due time that never comes. Code
// that multiplies or subtracts with it tests for it first, because zero times infinity and
// infinity minus infinity give NaN.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The parameter's record when it exists and its slot lies inside its array.
const ValueConstant* FindParameter(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id)
{
    const int32_t index = FindValueIndex(parameters, id);
    if (index < 0)
        return nullptr;
    const ValueConstant& parameter = parameters->m_ValueArray[index];
    // m_Index counts within the array of the parameter's own type, so the type picks the bound;
    // bools and triggers share the bool array. With four floats, index 3 is the last float slot
    // accepted.
    switch (parameter.m_Type)
    {
        case kFloatType:
            return parameter.m_Index < values.m_FloatCount ? &parameter : nullptr;
        case kInt32Type:
            return parameter.m_Index < values.m_IntCount ? &parameter : nullptr;
        case kBoolType:
        case kTriggerType:
            return parameter.m_Index < values.m_BoolCount ? &parameter : nullptr;
        default:
            return nullptr;
    }
}

// Leaves value untouched when the parameter is missing or is a number, so callers must look at the
// result. Triggers read as bools.
bool GetBoolParameter(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, bool& value)
{
    const ValueConstant* parameter = FindParameter(parameters, values, id);
    if (parameter == nullptr || (parameter->m_Type != kBoolType && parameter->m_Type != kTriggerType))
        return false;
    value = values.m_BoolValues[parameter->m_Index];
    return true;
}

// How many transition lists a search may visit while a transition runs. Pass 0 is the any-state
// list and the later ones belong to the current or next state, so a setting naming one state gives
// two passes and one naming both gives three. Another value gives none, which closes the any-state
// list too.
uint32_t PassCount(int32_t interruptionSource)
{
    switch (interruptionSource)
    {
        case kInterruptionSource:
        case kInterruptionDestination:
            return 2;
        case kInterruptionSourceThenDestination:
        case kInterruptionDestinationThenSource:
            return 3;
        default:
            return 0;
    }
}

// The pass whose list holds the active transition, -1 for none.
int32_t ActivePass(const TransitionConstant* active, int32_t sourceKind)
{
    // Kind 0 is a transition from the any-state list, which is pass 0 whatever the setting. Kind 1
    // left the current state and kind 2 left some other state.
    if (active == nullptr || sourceKind == 0)
        return 0;
    switch (active->m_InterruptionSource)
    {
        // Here the search visits the current state's list but no other state's, so a transition of
        // kind 2 lies in no pass. The caller then drops the ordering.
        case kInterruptionSource:
            return sourceKind == 1 ? 1 : -1;
        case kInterruptionDestination:
            return sourceKind == 1 ? -1 : 1;
        case kInterruptionSourceThenDestination:
            return sourceKind == 1 ? 1 : 2;
        case kInterruptionDestinationThenSource:
            return sourceKind == 1 ? 2 : 1;
        default:
            return -1;
    }
}

// The interval leaves out its start and includes its end, so neighbouring steps share no point. An
// exit time of 0.5 passes in the step from 0.2 to 0.5 and not again in the step from 0.5 to 0.8.
bool IsInside(float value, float low, float high)
{
    return low < value && value <= high;
}

// Just the counts go to zero. The arrays and source fields keep what the last fill left, which
// lets EvaluateStateLeaves bring a list back by restoring its count.
void ClearLeafLists(StateOutput& output, uint32_t motionSetCount)
{
    for (uint32_t m = 0; m < motionSetCount; ++m)
        output.m_MotionSetLeafListArray[m].m_Count = 0;
}

// A field added ahead of m_MotionSetCount that pushes it beyond byte 64 stops the build here,
// before it can slow the steady step.
static_assert(offsetof(StateMachineMemory, m_MotionSetCount) <= 64, "a steady step's fields fill the memory's first line");

// The parameters an arming step found the state reading, by kind and slot.
struct WatchList
{
    // The values index the counts in RecordWatch, and their order is the order of the groups in
    // the record, so changing one means changing the other.
    enum : uint8_t
    {
        kFloat = 0,
        kInt = 1,
        kBool = 2
    };
    uint32_t count = 0;
    uint8_t kinds[SteadyStateRecord::kMostWatched] = {};
    uint16_t slots[SteadyStateRecord::kMostWatched] = {};
};

// Adds the parameter with the ID to the watch; false when the watch has no room left. A parameter
// that does not exist or lies outside its array reads as its fallback in every step: there is
// nothing to watch.
bool Watch(WatchList& watch, const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id)
{
    const ValueConstant* parameter = FindParameter(parameters, values, id);
    if (parameter == nullptr)
        return true;
    const uint8_t kind = parameter->m_Type == kFloatType   ? WatchList::kFloat
                         : parameter->m_Type == kInt32Type ? WatchList::kInt
                                                           : WatchList::kBool;
    // A slot is watched once per kind, so a parameter used by several conditions takes a single
    // entry. Bools and triggers fall together because they share one array.
    for (uint32_t w = 0; w < watch.count; ++w)
        if (watch.kinds[w] == kind && watch.slots[w] == parameter->m_Index)
            return true;
    // Slots are stored in 16 bits, so index 65536 and above cannot be recorded. The false result
    // keeps the machine on general steps.
    if (watch.count == SteadyStateRecord::kMostWatched || parameter->m_Index > UINT16_MAX)
        return false;
    watch.kinds[watch.count] = kind;
    watch.slots[watch.count] = uint16_t(parameter->m_Index);
    ++watch.count;
    return true;
}

// The watch into the record, floats first, then integers, then bools, with the values' bits.
void RecordWatch(SteadyStateRecord& record, const WatchList& watch, const ValueArray& values)
{
    uint32_t r = 0;
    uint8_t counts[3] = {0, 0, 0};
    // One pass per kind groups the entries. A watch of bool slot 2, float slot 5 and integer slot
    // 1 is stored as slots 5, 1, 2 with a count of one for each kind.
    for (const uint8_t kind : {WatchList::kFloat, WatchList::kInt, WatchList::kBool})
        for (uint32_t w = 0; w < watch.count; ++w)
        {
            if (watch.kinds[w] != kind)
                continue;
            const uint16_t slot = watch.slots[w];
            record.m_WatchedSlots[r] = slot;
            // Bits are compared instead of numbers, so an unchanged NaN counts as unchanged. A
            // change from 0.0 to -0.0 counts as a change, which costs no more than a general step.
            record.m_WatchedBits[r] = kind == WatchList::kFloat ? std::bit_cast<uint32_t>(values.m_FloatValues[slot])
                                      : kind == WatchList::kInt ? std::bit_cast<uint32_t>(values.m_IntValues[slot])
                                                                : (values.m_BoolValues[slot] ? 1u : 0u);
            ++counts[kind];
            ++r;
        }
    record.m_WatchedFloats = counts[WatchList::kFloat];
    record.m_WatchedInts = counts[WatchList::kInt];
    record.m_WatchedBools = counts[WatchList::kBool];
}

// Whether the watched integers and bools, from the record's slot first on, hold the bits they held
// when the record was made. Out of line, so that a step watching floats alone keeps few registers.
[[gnu::noinline]] bool WatchedIntsAndBoolsUnchanged(const SteadyStateRecord& record, const ValueArray& values, uint32_t first)
{
    // The integers begin where the floats end, and w runs on into the bools. With 2 floats, 1
    // integer and 1 bool, first is 2, the integer is entry 2 and the bool entry 3.
    uint32_t w = first;
    if (record.m_WatchedInts != 0)
    {
        const int32_t* ints = values.m_IntValues.Get();
        for (const uint32_t end = w + record.m_WatchedInts; w < end; ++w)
            if (std::bit_cast<uint32_t>(ints[record.m_WatchedSlots[w]]) != record.m_WatchedBits[w])
                return false;
    }
    if (record.m_WatchedBools != 0)
    {
        const bool* bools = values.m_BoolValues.Get();
        for (const uint32_t end = w + record.m_WatchedBools; w < end; ++w)
            if ((bools[record.m_WatchedSlots[w]] ? 1u : 0u) != record.m_WatchedBits[w])
                return false;
    }
    return true;
}

// Whether the watched parameters hold the bits they held when the record was made. Each kind's
// array is found only when the record watches that kind, so that a step reads no other.
bool WatchedUnchanged(const SteadyStateRecord& record, const ValueArray& values)
{
    const uint32_t floats = record.m_WatchedFloats;
    if (floats != 0)
    {
        const float* floatValues = values.m_FloatValues.Get();
        for (uint32_t w = 0; w < floats; ++w)
            if (std::bit_cast<uint32_t>(floatValues[record.m_WatchedSlots[w]]) != record.m_WatchedBits[w])
                return false;
    }
    return (record.m_WatchedInts | record.m_WatchedBools) == 0 || WatchedIntsAndBoolsUnchanged(record, values, floats);
}

// The state time from which a transition with the exit time may pass, after the time: once past
// an exit time above 1, never again; below, once a cycle. A little early: the general step tests
// the time's fractions, whose rounding the margin covers.
float ExitTimeDue(float exitTime, float time)
{
    float due = kInfinity;
    if (exitTime > 1.0f)
        due = time < exitTime ? exitTime : kInfinity;
    else
    {
        // An exit time of 0.75 at time 2.8 gives 2.75, which has passed, so it moves to 3.75; at
        // time 2.5 it stays 2.75. A due time equal to the time counts as passed, because
        // TestTransition leaves out the start of its interval.
        due = std::floor(time) + exitTime;
        if (due <= time)
            due += 1.0f;
    }
    // For a due time of 3.75 the margin is 0.00100375. Falling due early costs a few general
    // steps, while falling due late would let a steady step run past the exit time.
    return std::isinf(due) ? due : due - (1e-3f + std::fabs(due) * 1e-6f);
}

// Watches the transitions' conditions and lowers due to the time from which an exit-time
// transition whose conditions hold now may pass; false when the watch is full, or for an
// exit-time transition at a negative time, where the fractions turn.
bool WatchTransitions(WatchList& watch, const OffsetPtr<TransitionConstant>* transitions, uint32_t count,
                      const ValueArrayConstant* parameters, const ValueArray& values, float time, float& due)
{
    for (uint32_t t = 0; t < count; ++t)
    {
        const TransitionConstant& transition = *transitions[t];
        bool holds = true;
        for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c)
        {
            const ConditionConstant& condition = *transition.m_ConditionConstantArray[c];
            // A condition is watched even when an earlier one has failed, because the transition
            // may come to pass through a change in either.
            if (!Watch(watch, parameters, values, condition.m_EventID))
                return false;
            holds = holds && TestCondition(condition, parameters, values);
        }
        // An unmet condition can start to hold only when a watched parameter changes, and that
        // ends the steady steps by itself. So a due time is needed just for exit-time transitions
        // whose conditions hold now.
        if (!transition.m_HasExitTime || !holds)
            continue;
        if (time < 0.0f)
            return false;
        due = std::min(due, ExitTimeDue(transition.m_ExitTime, time));
    }
    return true;
}

// After a general step of a machine whose layers all play its first motion set: arms the record
// when the step left the machine in one state, no transition started, completed or in progress
// and no jump pending, and what the state's next step reads can change only with the parameters
// watched and, for exit times, the time. Such a step's output depends on nothing else but the
// time.
void ArmSteadyState(const StateMachineConstant& machine, const StateMachineOutput& output, StateMachineMemory& machineMemory,
                    const StateMachineWorkspace& workspace, const ValueArray& values, int32_t firstEval)
{
    SteadyStateRecord& record = machineMemory.m_Steady;
    // Cleared first, so that each early return below leaves the machine on general steps.
    record.m_Armed = false;
    const uint32_t mask = output.m_Current.m_MessageMask;
    // A transition completed in this step has already cleared m_InTransition, but it left the
    // blend factor at 1 and the exited messages in the mask, so arming waits for a later step. The
    // motion-set counts must be 1 because the record keeps a single length, that of the first set.
    if (machineMemory.m_InTransition || machineMemory.m_ActiveGotoState || machineMemory.m_CurrentStateIndex >= machine.m_StateConstantCount ||
        machine.m_MotionSetCount != 1 || output.m_MotionSetCount != 1 || machineMemory.m_MotionSetCount != 1 ||
        workspace.m_BlendTreeWorkspace->m_MotionSetCount != 1 || output.m_BlendFactor != 0.0f ||
        output.m_Next.m_MessageMask != kStateMessageUnset || (mask != kStateMessagesEntered && mask != kStateMessagesUpdated))
        return;
    const ValueArrayConstant* parameters = workspace.m_Parameters;
    const StateConstant& state = *machine.m_StateConstantArray[machineMemory.m_CurrentStateIndex];
    // This is the product EvaluateState forms, since m_StateSpeed holds the speed parameter's
    // value. That parameter is watched below, so the product stays right for as long as the record
    // applies.
    const float speed = output.m_Current.m_StateSpeed * std::fabs(state.m_Speed);
    const float time = machineMemory.m_CurrentStatePreviousTime;
    float due = kInfinity;
    WatchList watch;
    if (!WatchTransitions(watch, machine.m_AnyStateTransitionConstantArray.Get(), machine.m_AnyStateTransitionConstantCount, parameters,
                          values, time, due) ||
        !WatchTransitions(watch, state.m_TransitionConstantArray.Get(), state.m_TransitionConstantCount, parameters, values, time, due))
        return;
    // Backwards the fractions pass an exit time below 1 in nearly every step.
    if (speed < 0.0f && !std::isinf(due))
        return;
    // An ID of 0 means that the state names no such parameter and uses its constant, which cannot
    // change.
    for (const uint32_t id : {state.m_SpeedParamID, state.m_MirrorParamID, state.m_CycleOffsetParamID})
        if (id != 0 && !Watch(watch, parameters, values, id))
            return;
    float length = 0.0f;
    const int32_t treeIndex = state.m_MotionSetCount != 0 ? state.m_BlendTreeConstantIndexArray[0] : -1;
    if (treeIndex >= 0 && uint32_t(treeIndex) < state.m_BlendTreeCount)
    {
        // A lone leaf reads no parameter; a tree whose result the workspace keeps for an unchanged
        // parameter reads that one; any other tree may weight its leaves differently each step.
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[treeIndex];
        const BlendTreeMotionSetWorkspace& treeWorkspace = workspace.m_BlendTreeWorkspace->m_MotionSets[0];
        const bool loneLeaf = tree.m_NodeCount == 1 && tree.m_NodeArray[0]->m_ClipID != kNoIndex;
        if (!loneLeaf && treeWorkspace.m_Reuse.m_Tree != &tree)
            return;
        if (!loneLeaf && !Watch(watch, parameters, values, tree.m_NodeArray[0]->m_BlendEventID))
            return;
        // With one motion set of weight 1 the tree's duration is the whole sum that
        // EvaluateStateLeaves returns. A length of 0 becomes 1 below, just as EvaluateState
        // replaces it.
        length = treeWorkspace.m_Output.m_Duration;
    }
    RecordWatch(record, watch, values);
    record.m_Length = length == 0.0f ? 1.0f : length;
    record.m_Speed = speed;
    record.m_DueTime = due;
    record.m_StateIndex = machineMemory.m_CurrentStateIndex;
    record.m_IKOnFeet = output.m_Current.m_IKOnFeet || output.m_Next.m_IKOnFeet;
    // EvaluateState sends the entered messages while m_FirstEval is 1 and the updated ones
    // otherwise, so a record made under one value must not serve the other.
    record.m_FirstEval = uint8_t(firstEval);
    record.m_Armed = true;
}

// The step an armed record allows, reading and writing only the memory's first line and writing
// only the output's times: the state's time advances as a general step would advance it. The
// state's flags and its messages stay in the output as the arming step left them, for only a
// general step writes them and the messages change only with the first-evaluation state. False
// when the record does not apply.
__attribute__((always_inline)) inline bool TakeSteadyStep(StateMachineMemory& machineMemory, StateMachineOutput& output,
                                                          const ValueArray& values, float deltaTime, int32_t firstEval)
{
    const SteadyStateRecord& record = machineMemory.m_Steady;
    // A pending jump must reach the general step, because the steady step never looks at the jump
    // record. The state index is compared in case the machine was moved to another state after
    // arming.
    if (!record.m_Armed || machineMemory.m_InTransition || machineMemory.m_ActiveGotoState ||
        machineMemory.m_CurrentStateIndex != record.m_StateIndex || firstEval != record.m_FirstEval)
        return false;
    if (!WatchedUnchanged(record, values))
        return false;
    // The factors come in the same order as in EvaluateState, so both kinds of step round alike.
    // Speed 1, a delta time of 0.02 and a length of 2 move the time by 0.01.
    const float advance = record.m_Speed * deltaTime / record.m_Length;
    const float previous = machineMemory.m_CurrentStatePreviousTime;
    const float time = previous + advance;
    // The negated less-than also refuses a NaN time. A finite due time was worked out for time
    // running forward, so a backward step under one goes to the general step.
    if (!(time < record.m_DueTime) || (advance < 0.0f && record.m_DueTime != kInfinity))
        return false;
    // Nothing is written before this point, so after a refusal the general step starts from the
    // same time and does not advance it twice.
    machineMemory.m_CurrentStatePreviousTime = time;
    machineMemory.m_Steady.m_StepsUnread |= SteadyStateRecord::kSteadyStepTaken;
    output.m_Current.m_StateTime = time;
    output.m_Current.m_PreviousStateTime = previous;
    return true;
}
} // namespace

// Tells whether a behaviour callback has asked for the step to end. Without a dispatch or a sender
// the answer is no. Code that may have sent a message asks again before it relies on the memory.
bool IsStepAborted(const StateMachineInput& input)
{
    return input.m_BehaviourDispatch != nullptr && input.m_BehaviourDispatch->sender != nullptr &&
           !input.m_BehaviourDispatch->sender->CanContinue();
}

int32_t FindStateIndexByID(const StateMachineConstant& machine, uint32_t id)
{
    for (uint32_t i = 0; i < machine.m_StateConstantCount; ++i)
    {
        const StateConstant& state = *machine.m_StateConstantArray[i];
        // The three IDs are compared state by state, so the lower index wins over the more exact
        // kind of match. If state 1 has the ID as its name and state 4 as its full path, the
        // result is 1.
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

// Finds the constant behind the running transition from two stored indices: a negative source
// means the any-state list, otherwise the source state's own list. A jump stores -1 for both, so
// during a jump the result is null although m_InTransition is set.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& machineMemory)
{
    if (machineMemory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(machineMemory.m_TransitionIndex);
    if (machineMemory.m_TransitionSourceStateIndex < 0)
        return index < machine.m_AnyStateTransitionConstantCount ? machine.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    const uint32_t source = uint32_t(machineMemory.m_TransitionSourceStateIndex);
    if (source >= machine.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = *machine.m_StateConstantArray[source];
    return index < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

bool TestCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray& values)
{
    const ValueConstant* parameter = FindParameter(parameters, values, condition.m_EventID);
    // A missing parameter fails the condition in each mode, including kConditionModeIfNot; it does
    // not read as false.
    if (parameter == nullptr)
        return false;
    const uint32_t type = parameter->m_Type;
    const bool isBool = type == kBoolType || type == kTriggerType;
    const bool isNumber = type == kFloatType || type == kInt32Type;
    // Integers are compared as floats, which are exact up to 16777216. The integer 16777217
    // becomes 16777216 and compares equal to that threshold.
    const float number = type == kFloatType   ? values.m_FloatValues[parameter->m_Index]
                         : type == kInt32Type ? float(values.m_IntValues[parameter->m_Index])
                                              : 0.0f;
    switch (condition.m_ConditionMode)
    {
        case kConditionModeIf:
            return isBool && values.m_BoolValues[parameter->m_Index];
        case kConditionModeIfNot:
            return isBool && !values.m_BoolValues[parameter->m_Index];
        case kConditionModeGreater:
            return isNumber && number > condition.m_EventThreshold;
        case kConditionModeLess:
            return isNumber && number < condition.m_EventThreshold;
        case kConditionModeEquals:
            // Equality is for integers alone: a float parameter fails both this mode and the next
            // one. An integer never equals a threshold of 2.5, so there the next mode always
            // holds.
            return type == kInt32Type && number == condition.m_EventThreshold;
        case kConditionModeNotEqual:
            return type == kInt32Type && number != condition.m_EventThreshold;
        default:
            return false;
    }
}

// A transition without conditions passes here, unlike in TestTransition, and so can serve as a
// selector's default. ResolveDestination takes the first that passes, so a default hides those
// listed after it.
bool TestSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray& values)
{
    for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c)
        if (!TestCondition(*transition.m_ConditionConstantArray[c], parameters, values))
            return false;
    return true;
}

void TestTransition(const TransitionConstant& transition, const TransitionTestContext& testContext, TransitionTestResult& result,
                    const ConditionContext& conditionContext)
{
    // With neither an exit time nor a condition a transition does not pass. With an exit time,
    // reaching it is required in addition to the conditions.
    result.m_Passed = transition.m_ConditionConstantCount > 0;
    result.m_Overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        result.m_Passed = false;
        const float e = transition.m_ExitTime;
        const float n = testContext.m_StateTime;
        const float p = testContext.m_PreviousStateTime;
        bool holds = false;
        if (e > 1.0f)
        {
            // Above 1 the exit time is compared with the whole time, not its fraction, so it is
            // crossed once and not in each cycle. An exit time of 2.5 with a step from 2.4 to 2.6
            // passes with an overshoot of 0.1.
            holds = p < e && e <= n;
            if (holds)
                result.m_Overshoot = n - e;
        }
        else
        {
            // Up to 1 the exit time is met in each cycle, so fractions are compared, and a step
            // over a cycle's end is tried as two intervals. From 1.9 to 2.1 the fractions are 0.9
            // and 0.1, giving (-0.1, 0.1] and (0.9, 1.1]. An exit time of 0.05 lies in the first
            // with overshoot 0.05, and 0.95 in the second with overshoot 0.15.
            const float fp = p - std::trunc(p);
            const float fn = n - std::trunc(n);
            const bool wrapped = fp > fn;
            const float firstLow = wrapped ? fp - 1.0f : fp;
            const float secondHigh = wrapped ? fn + 1.0f : fn;
            if (IsInside(e, firstLow, fn))
            {
                holds = true;
                result.m_Overshoot = fn - e;
            }
            else if (IsInside(e, fp, secondHigh))
            {
                holds = true;
                result.m_Overshoot = secondHigh - e;
            }
        }
        if (!holds)
            return;
        result.m_Passed = true;
    }
    else if (transition.m_ConditionConstantCount == 0)
        return;
    for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c)
    {
        // Without values no condition can be tested, so a transition that has conditions fails.
        if (conditionContext.m_Values == nullptr ||
            !TestCondition(*transition.m_ConditionConstantArray[c], conditionContext.m_Parameters, *conditionContext.m_Values))
        {
            result.m_Passed = false;
            return;
        }
    }
}

// Marks the triggers that let a transition pass but does not reset them. EvaluateMachinesFrom
// clears the marked ones after the last machine, so machines later in the same step can still
// react to them.
void FlagConsumedTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters,
                          StateMachineWorkspace& workspace)
{
    if (workspace.m_TriggerFlags == nullptr)
        return;
    for (uint32_t c = 0; c < count; ++c)
    {
        const ConditionConstant& condition = *conditions[c];
        // A trigger is consumed by a condition that needed it set. One tested with
        // kConditionModeIfNot was not set, so there is nothing to consume.
        if (condition.m_ConditionMode != kConditionModeIf)
            continue;
        const int32_t index = FindValueIndex(parameters, condition.m_EventID);
        if (index < 0)
            continue;
        const ValueConstant& parameter = parameters->m_ValueArray[index];
        if (parameter.m_Type == kTriggerType && parameter.m_Index < workspace.m_TriggerFlagCount)
            workspace.m_TriggerFlags[parameter.m_Index] = true;
    }
}

// Follows a transition's destination through entry and exit selectors until it reaches a state. A
// chain that leads nowhere and an aborted step both give state 0, so callers must ask
// IsStepAborted before they use the result.
uint32_t ResolveDestination(const StateMachineConstant& machine, const ValueArrayConstant* parameters, const ValueArray& values,
                            uint32_t destination, const StateMachineInput& input, StateMachineMemory& machineMemory,
                            StateMachineWorkspace& workspace)
{
    // A chain that passes more selectors than the machine has loops: it leads nowhere.
    for (uint32_t followed = 0;; ++followed)
    {
        if (IsStepAborted(input) || destination == kNoIndex)
            return 0;
        // Numbers below kSelectorStateEncoding are state indices as they stand; the rest encode a
        // selector's index.
        if (destination < kSelectorStateEncoding)
            return destination;
        const uint32_t index = GetSelectorIndex(destination);
        if (followed >= machine.m_SelectorStateConstantCount || index >= machine.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[index];
        // The kinds add up over the chain, so a path through an exit and then an entry selector
        // carries both bits beside the transition's own.
        machineMemory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        if (input.m_BehaviourDispatch != nullptr)
        {
            if (selector.m_IsEntry)
                SendStateMachineEnter(*input.m_BehaviourDispatch, selector.m_FullPathID);
            else
                SendStateMachineExit(*input.m_BehaviourDispatch, selector.m_FullPathID);
            // The callback just sent may have stopped the step, so no further condition is tested
            // and no trigger is flagged.
            if (IsStepAborted(input))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (TestSelectorTransition(transition, parameters, values))
                taken = &transition;
        }
        if (taken == nullptr)
            return 0;
        FlagConsumedTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionConstantCount, parameters, workspace);
        destination = taken->m_Destination;
    }
}

// Starts the first transition among the leading limit entries that passes, and returns whether one
// was started. limit may be below the list's length, which is how an ordered interruption keeps
// lower-ranked transitions out. A false result can also mean an aborted step.
bool SearchTransitionList(const OffsetPtr<TransitionConstant>* transitions, uint32_t limit, const TransitionTestContext& testContext,
                          TransitionTestResult& result, ConditionContext& conditionContext, const StateMachineConstant& machine,
                          const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& machineMemory,
                          StateMachineWorkspace& workspace, int32_t sourceStateIndex)
{
    for (uint32_t i = 0; i < limit; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        conditionContext.m_InTransition = machineMemory.m_InTransition;
        TestTransition(transition, testContext, result, conditionContext);
        if (!result.m_Passed)
            continue;
        // The test applies outside a transition and compares the destination before selectors are
        // resolved. A destination that reaches the current state through a selector therefore
        // still passes.
        if (!transition.m_CanTransitionToSelf && !machineMemory.m_InTransition &&
            transition.m_DestinationState == machineMemory.m_CurrentStateIndex)
        {
            result.m_Passed = false;
            continue;
        }
        FlagConsumedTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, workspace.m_Parameters,
                             workspace);
        // Must read m_InTransition before the next line sets it; otherwise each transition would
        // look like an interruption.
        machineMemory.m_InInterruptedTransition = machineMemory.m_InTransition;
        machineMemory.m_InTransition = true;
        // Assigned before ResolveDestination, which adds the entry and exit bits to it; setting it
        // later would wipe them.
        machineMemory.m_TransitionType = kTransitionTypeTransition;
        machineMemory.m_NextStateIndex =
            ResolveDestination(machine, workspace.m_Parameters, *input.m_Values, transition.m_DestinationState, input, machineMemory, workspace);
        if (IsStepAborted(input))
            return false;
        machineMemory.m_TransitionIndex = int32_t(i);
        machineMemory.m_TransitionSourceStateIndex = sourceStateIndex;
        machineMemory.m_TransitionDuration = transition.m_TransitionDuration;
        machineMemory.m_TransitionOffset = transition.m_TransitionOffset;
        machineMemory.m_TransitionTime = 0.0f;
        machineMemory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : testContext.m_StateTime;
        // Together with the state ID of 0 stored below, this tells EvaluateState to begin the next
        // state at the offset. A nonzero ID marks a jump to a named state instead.
        machineMemory.m_ActiveGotoState = true;
        machineMemory.m_FixedTransition = transition.m_HasFixedDuration;
        if (GotoStateInfo* record = input.m_GotoStateInfo)
        {
            record->m_StateID = 0;
            record->m_NormalizedTime = transition.m_TransitionOffset;
            // The overshoot is a share of the current state's duration, so it is turned into plain
            // time for a next state of another length. An overshoot of 0.1 in a state of duration
            // 2 carries 0.2 over; in a next state of length 4 that is 0.05.
            record->m_DenormalizedTimeOffset =
                std::isinf(machineMemory.m_CurrentStateDuration) ? 0.0f : result.m_Overshoot * machineMemory.m_CurrentStateDuration;
        }
        output.m_Next.m_StateID = machine.m_StateConstantArray[machineMemory.m_NextStateIndex]->m_FullPathID;
        output.m_Next.m_MessageMask = kStateMessagesEntered;
        return true;
    }
    return false;
}

// Fills the state's leaf lists, one per motion set, and returns the state's length mixed from the
// blend trees' durations. The lists are expected to be empty on entry, since a list with a count
// is appended to and not reused.
float EvaluateStateLeaves(const StateConstant& state, StateOutput& output, BlendTreeWorkspace& blendTreeWorkspace,
                          const ValueArrayConstant* parameters, const StateMachineInput& input, const AnimationSet& set, float weightScale)
{
    const ValueArray& values = *input.m_Values;
    bool mirror = state.m_Mirror;
    if (state.m_MirrorParamID != 0 && !GetBoolParameter(parameters, values, state.m_MirrorParamID, mirror))
        mirror = state.m_Mirror;
    float cycle = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0 && !GetFloatParameter(parameters, values, state.m_CycleOffsetParamID, cycle))
        cycle = state.m_CycleOffset;
    cycle = std::clamp(cycle, 0.0f, 1.0f);
    // A mirrored state plays half a cycle later, so that the opposite side leads.
    const float half = mirror ? 0.5f : 0.0f;

    const uint32_t motionSets = std::min(state.m_MotionSetCount, blendTreeWorkspace.m_MotionSetCount);
    float duration = 0.0f;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        const int32_t treeIndex = state.m_BlendTreeConstantIndexArray[i];
        if (treeIndex < 0 || uint32_t(treeIndex) >= state.m_BlendTreeCount)
            continue;
        BlendTreeMotionSetWorkspace& tree = blendTreeWorkspace.m_MotionSets[i];
        const LeafInfoConstant& leafInfo = state.m_LeafInfoArray[i];
        tree.m_Context.m_Parameters = parameters;
        tree.m_Context.m_Values = input.m_Values;
        EvaluateBlendTreeReusing(*state.m_BlendTreeConstantArray[treeIndex], tree, set, leafInfo.m_IndexOffset);

        MotionSetLeafList& list = output.m_MotionSetLeafListArray[i];
        const uint32_t weightScaleBits = std::bit_cast<uint32_t>(weightScale);
        const uint32_t cycleBits = std::bit_cast<uint32_t>(cycle);
        // The list still holds the right leaves when the tree's output, its generation, the state,
        // weight scale, cycle and mirroring are those of the last fill. The arrays survived the
        // clearing, so restoring the count is enough.
        const bool unchanged = list.m_Source == &tree.m_Output && list.m_SourceGeneration == tree.m_Output.m_Generation &&
                               list.m_SourceState == &state && list.m_SourceWeightScaleBits == weightScaleBits &&
                               list.m_SourceCycleBits == cycleBits && list.m_SourceMirror == mirror && list.m_Count == 0;
        if (unchanged)
            list.m_Count = list.m_SourceCount;
        uint32_t search = 0;
        for (uint32_t e = 0; !unchanged && e < tree.m_Output.m_Capacity && list.m_Count < list.m_Capacity; ++e)
        {
            const BlendTreeLeaf& leaf = tree.m_Output.m_Leaves[e];
            // The leaves are packed from the front, and the first one without a clip ends them.
            if (leaf.m_ClipID == kNoIndex)
                break;
            const uint32_t slot = list.m_Count;
            list.m_WeightArray[slot] = leaf.m_Weight * weightScale;
            list.m_SpeedArray[slot] = state.m_Speed * leaf.m_TimeScale;
            // The two mirror flags cancel out: a mirrored leaf in a mirrored state plays
            // unmirrored.
            list.m_MirrorArray[slot] = mirror != leaf.m_Mirror;
            list.m_CycleOffsetArray[slot] = cycle + leaf.m_CycleOffset + half;
            // Leaves appear in the order of the leaf info; one not found ends the matching.
            uint32_t k = search;
            // The search goes on behind the last match, so a clip used twice gets two different
            // entries. With IDs 7, 9, 7 in the leaf info, leaves 7, 9, 7 match entries 0, 1 and 2.
            while (k < leafInfo.m_Count && leafInfo.m_IDArray[k] != leaf.m_ClipID)
                ++k;
            if (k < leafInfo.m_Count)
            {
                // The count grows only on a match. A leaf that was not found has written its
                // weight and speed to a slot beyond the count, where readers of the list do not
                // look.
                list.m_ClipIndexArray[slot] = k + leafInfo.m_IndexOffset;
                ++list.m_Count;
                search = k + 1;
            }
            else
                search = leafInfo.m_Count;
        }
        if (!unchanged)
        {
            // Notes what the list was made from. m_SourceCount is kept apart from m_Count because
            // the latter is cleared at the start of each general step.
            list.m_Source = &tree.m_Output;
            list.m_SourceGeneration = tree.m_Output.m_Generation;
            list.m_SourceState = &state;
            list.m_SourceWeightScaleBits = weightScaleBits;
            list.m_SourceCycleBits = cycleBits;
            list.m_SourceMirror = mirror;
            list.m_SourceCount = list.m_Count;
        }

        // A synchronized layer that affects timing overrides the durations below it by its weight.
        float u = 1.0f;
        // Three sets with trees and weights 1, 0.25 and 0.5 leave the first 0.5, then 0.375 of the
        // duration; the second keeps 0.5 times 0.25, or 0.125, and the third 0.5. The shares add
        // up to 1, so durations 4, 2 and 1 give 2.25. A set without a tree takes no share.
        for (uint32_t t = motionSets; t-- > i + 1;)
            if (state.m_BlendTreeConstantIndexArray[t] != -1)
                u -= u * input.m_MotionSetWeights[t];
        duration += u * tree.m_Output.m_Duration * input.m_MotionSetWeights[i];
    }
    return duration;
}

// Evaluates one state's leaves, advances its time and stores time and duration in the memory's
// current or next fields, as isCurrent says. Times are in lengths of the state, so 2.25 means a
// quarter into the third cycle.
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& machineMemory, StateEvaluationResult& result, BlendTreeWorkspace& blendTreeWorkspace, bool isCurrent,
                   const AnimationSet& set, bool justStartedDynamic)
{
    StateOutput& output = *result.m_Output;
    ClearLeafLists(output, std::min(state.m_MotionSetCount, blendTreeWorkspace.m_MotionSetCount));
    output.m_IKOnFeet = state.m_IKOnFeet;
    output.m_WriteDefaultValues = state.m_WriteDefaultValues;

    float length = EvaluateStateLeaves(state, output, blendTreeWorkspace, parameters, input, set, 1.0f);
    // The advance divides by the length, so a state without motion is treated as one unit long.
    if (length == 0.0f)
        length = 1.0f;
    float speedParameter = 1.0f;
    if (state.m_SpeedParamID != 0 && !GetFloatParameter(parameters, *input.m_Values, state.m_SpeedParamID, speedParameter))
        speedParameter = 1.0f;
    // The sign of the state's own speed goes to the leaves' speeds and not into the time, so only
    // the parameter can turn the time backwards. With length 2, parameter 1 and state speed -0.5
    // the speed is 0.5, the duration 4, and a delta time of 0.1 advances by 0.025.
    const float speed = speedParameter * std::fabs(state.m_Speed);
    result.m_Duration = speed == 0.0f ? kInfinity : length / std::fabs(speed);
    const float advance = speed * input.m_DeltaTime / length;

    GotoStateInfo* record = input.m_GotoStateInfo;
    float time, previous;
    if (machineMemory.m_ActiveGotoState && record != nullptr && record->m_StateID == 0)
    {
        // A transition has just started: the state begins at the offset plus the time carried
        // over. The step's delta time is not added, because the carried part already holds what
        // belongs to this state.
        time = record->m_NormalizedTime + record->m_DenormalizedTimeOffset / length;
        previous = time - advance;
        // The flag and the carried time are used up here, so that the next step advances in the
        // ordinary way and does not start the state again.
        machineMemory.m_ActiveGotoState = false;
        record->m_DenormalizedTimeOffset = 0.0f;
    }
    else if (justStartedDynamic && record != nullptr)
    {
        // After a jump m_NextStatePreviousTime already holds the requested start, so just the
        // carried time is added. It is cleared for the same reason as above.
        time = machineMemory.m_NextStatePreviousTime + record->m_DenormalizedTimeOffset / length;
        previous = time - advance;
        record->m_DenormalizedTimeOffset = 0.0f;
    }
    else
    {
        // The ordinary case: the time continues from where the last step left this state.
        previous = isCurrent ? machineMemory.m_CurrentStatePreviousTime : machineMemory.m_NextStatePreviousTime;
        time = previous + advance;
    }
    if (isCurrent)
    {
        machineMemory.m_CurrentStatePreviousTime = time;
        machineMemory.m_CurrentStateDuration = result.m_Duration;
    }
    else
    {
        machineMemory.m_NextStatePreviousTime = time;
        machineMemory.m_NextStateDuration = result.m_Duration;
    }
    output.m_StateTime = time;
    output.m_PreviousStateTime = previous;
    output.m_StateID = state.m_FullPathID;
    output.m_StateSpeed = speedParameter;
    // A search or a jump has already set the entered messages for a state it starts, and these
    // must stay. An unset mask means that the state was playing before, or that this is the first
    // evaluation.
    if (output.m_MessageMask == kStateMessageUnset)
        output.m_MessageMask = input.m_FirstEval == 1 ? kStateMessagesEntered : kStateMessagesUpdated;
}

// machineMemory carries the machine from step to step, while output describes this step. The
// current and next state indices are used as they are, so whoever writes them must keep them below
// m_StateConstantCount. After an abort the function returns with the next state not evaluated.
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& machineMemory, StateMachineWorkspace& workspace, const AnimationSet& set)
{
    machineMemory.m_Steady.m_StepsUnread |= SteadyStateRecord::kGeneralStepTaken;
    output.m_BlendFactor = 0.0f;
    output.m_Interrupted = false;
    ClearLeafLists(output.m_Current, output.m_MotionSetCount);
    ClearLeafLists(output.m_Next, output.m_MotionSetCount);
    float* autoWeights = machineMemory.m_MotionSetAutoWeightArray.Get();
    // Without states there is no current state to index, so the step ends with empty leaf lists
    // and each motion set weighted 0.
    if (machine.m_StateConstantCount == 0)
    {
        std::fill(autoWeights, autoWeights + machineMemory.m_MotionSetCount, 0.0f);
        return;
    }
    output.m_Current.m_MessageMask = kStateMessageUnset;
    output.m_Next.m_MessageMask = kStateMessageUnset;

    const ValueArrayConstant* parameters = workspace.m_Parameters;
    BlendTreeWorkspace& blendTrees = *workspace.m_BlendTreeWorkspace;
    StateEvaluationResult current{0.0f, &output.m_Current};
    // The current state goes first because the transitions below are tested against the interval
    // its time has just covered.
    EvaluateState(parameters, *machine.m_StateConstantArray[machineMemory.m_CurrentStateIndex], input, machineMemory, current, blendTrees,
                  true, set, false);
    const float currentDuration = current.m_Duration;
    const uint32_t motionSets = std::min(machineMemory.m_MotionSetCount, output.m_MotionSetCount);
    // A motion set in which the state plays nothing gets weight 0, so that it does not cover what
    // other layers produce.
    for (uint32_t m = 0; m < motionSets; ++m)
        autoWeights[m] = output.m_Current.m_MotionSetLeafListArray[m].m_Count != 0 ? 1.0f : 0.0f;

    // Kept before a jump or a search can set the flag, since both need to know whether they
    // interrupt a transition.
    const bool inTransitionAtStart = machineMemory.m_InTransition;
    GotoStateInfo* record = input.m_GotoStateInfo;
    bool gotoStarted = false;
    if (machineMemory.m_ActiveGotoState && record != nullptr && record->m_StateID != 0)
    {
        const int32_t target = FindStateIndexByID(machine, record->m_StateID);
        // A state the machine does not have changes nothing, and the jump stays pending.
        // ArmSteadyState refuses a machine with a pending jump, so it remains on general steps.
        if (target >= 0)
        {
            gotoStarted = true;
            machineMemory.m_ActiveGotoState = false;
            machineMemory.m_InTransition = true;
            machineMemory.m_InDynamicTransition = true;
            machineMemory.m_NextStateIndex = uint32_t(target);
            machineMemory.m_TransitionIndex = -1;
            machineMemory.m_TransitionSourceStateIndex = -1;
            machineMemory.m_TransitionDuration = record->m_TransitionDuration;
            machineMemory.m_TransitionOffset = record->m_NormalizedTime;
            machineMemory.m_TransitionTime = record->m_TransitionTime;
            machineMemory.m_FixedTransition = record->m_FixedDuration;
            // The state starts as if the transition had already run for m_TransitionTime.
            // EvaluateState then adds the carried time, which is why gotoStarted is passed to it
            // below.
            machineMemory.m_NextStatePreviousTime = record->m_NormalizedTime + record->m_TransitionTime;
            machineMemory.m_InInterruptedTransition = inTransitionAtStart;
            output.m_Interrupted = inTransitionAtStart;
            output.m_Next.m_StateID = record->m_StateID;
            output.m_Next.m_MessageMask = kStateMessagesEntered;
        }
    }

    // Outside a transition with no transition to test, the search below finds nothing and the
    // step ends.
    if (!machineMemory.m_InTransition && machine.m_AnyStateTransitionConstantCount == 0 &&
        machine.m_StateConstantArray[machineMemory.m_CurrentStateIndex]->m_TransitionConstantCount == 0)
        return;

    // Read before the search, so it describes the transition that may be interrupted and not one
    // started in this step.
    const TransitionConstant* active = GetActiveTransition(machine, machineMemory);
    // With no transition constant there are two passes: the any-state list, then the current
    // state's list.
    const uint32_t passes = active == nullptr ? 2 : PassCount(active->m_InterruptionSource);
    const int32_t source = machineMemory.m_TransitionSourceStateIndex;
    // 0 stands for the any-state list, 1 for the current state and 2 for another state, such as
    // the next state whose list an earlier interruption came from.
    const int32_t sourceKind = source == -1 ? 0 : source == int32_t(machineMemory.m_CurrentStateIndex) ? 1
                                                                                                       : 2;
    const int32_t activePass = ActivePass(active, sourceKind);
    const bool ordered = active != nullptr && inTransitionAtStart && active->m_OrderedInterruption && activePass >= 0;

    TransitionTestResult result;
    // m_InDynamicTransition stays set until the jump completes, so no transition can interrupt a
    // jump. Another jump can, because the block above does not look at this flag.
    if (passes > 0 && !machineMemory.m_InDynamicTransition && !gotoStarted)
    {
        const TransitionTestContext testContext{output.m_Current.m_StateTime, output.m_Current.m_PreviousStateTime};
        ConditionContext conditionContext{parameters, input.m_Values, machineMemory.m_InTransition};
        const uint32_t currentIndex = machineMemory.m_CurrentStateIndex;
        const uint32_t nextIndex = machineMemory.m_NextStateIndex;
        const int32_t activeIndex = machineMemory.m_TransitionIndex;
        for (uint32_t pass = 0; pass < passes; ++pass)
        {
            const OffsetPtr<TransitionConstant>* list = machine.m_AnyStateTransitionConstantArray.Get();
            uint32_t count = machine.m_AnyStateTransitionConstantCount;
            int32_t listSource = -1;
            if (pass > 0)
            {
                // This stays true without a running transition and for kInterruptionSource. With
                // both states allowed, the setting's name gives the order of passes 1 and 2.
                bool fromCurrent = true;
                if (active != nullptr)
                {
                    switch (active->m_InterruptionSource)
                    {
                        case kInterruptionDestination:
                            fromCurrent = false;
                            break;
                        case kInterruptionSourceThenDestination:
                            fromCurrent = pass == 1;
                            break;
                        case kInterruptionDestinationThenSource:
                            fromCurrent = pass != 1;
                            break;
                        default:
                            break;
                    }
                }
                const uint32_t stateIndex = fromCurrent ? currentIndex : nextIndex;
                const StateConstant& state = *machine.m_StateConstantArray[stateIndex];
                list = state.m_TransitionConstantArray.Get();
                count = state.m_TransitionConstantCount;
                listSource = int32_t(stateIndex);
            }
            uint32_t limit = count;
            // An ordered interruption lets through only what ranks above the running transition.
            // If that is entry 3 of pass 1, pass 0 is searched whole, pass 1 covers entries 0 to 2
            // and pass 2 is empty. For a transition of kind 2 its own pass is not shortened.
            if (ordered && int32_t(pass) > activePass)
                limit = 0;
            else if (ordered && int32_t(pass) == activePass && sourceKind != 2)
                limit = std::min(count, uint32_t(activeIndex));
            const bool started = SearchTransitionList(list, limit, testContext, result, conditionContext, machine, input, output,
                                                      machineMemory, workspace, listSource);
            if (IsStepAborted(input))
                return;
            // Starting a transition counts as an interruption only if one was already running when
            // the step began.
            output.m_Interrupted = started ? inTransitionAtStart : false;
            if (started || machineMemory.m_InDynamicTransition)
                break;
        }
    }

    if (!machineMemory.m_InTransition)
        return;
    const bool fixed = machineMemory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    // A transition with duration 0 completes in this step, and the division below is avoided.
    float increment = 1.0f;
    if (machineMemory.m_TransitionDuration != 0.0f)
    {
        // A fixed duration is measured in plain time, any other in durations of the current state.
        // With a delta time of 0.02, a state duration of 2 and a transition duration of 0.25, a
        // step adds 0.08 if fixed and 0.04 if not. In the step that starts the transition only the
        // overshoot counts.
        const float base = result.m_Passed ? 0.0f : input.m_DeltaTime / ((fixed || currentDuration == 0.0f) ? 1.0f : currentDuration);
        // The overshoot is a share of the state, so a fixed transition needs it multiplied by the
        // state's duration. An infinite duration would turn an overshoot of 0 into NaN, hence the
        // test.
        const float overshoot = std::isinf(currentDuration) ? 0.0f : result.m_Overshoot * (fixed ? currentDuration : 1.0f);
        increment = (base + overshoot) / machineMemory.m_TransitionDuration;
    }
    machineMemory.m_TransitionTime += increment;
    output.m_BlendFactor = std::clamp(machineMemory.m_TransitionTime, 0.0f, 1.0f);

    StateEvaluationResult next{0.0f, &output.m_Next};
    // The blend-tree workspace is shared with the current state and may be overwritten now,
    // because the current state's leaves are already in its own lists.
    EvaluateState(parameters, *machine.m_StateConstantArray[machineMemory.m_NextStateIndex], input, machineMemory, next, blendTrees, false,
                  set, gotoStarted);
    for (uint32_t m = 0; m < motionSets; ++m)
    {
        // A motion set that only one of the two states plays fades with the transition: at blend
        // factor 0.3 it weighs 0.7 if only the current state has leaves and 0.3 if only the next
        // has. If both have leaves it keeps the 1 set above, and if neither has it keeps 0.
        const bool currentHas = output.m_Current.m_MotionSetLeafListArray[m].m_Count != 0;
        const bool nextHas = output.m_Next.m_MotionSetLeafListArray[m].m_Count != 0;
        if (currentHas && !nextHas)
            autoWeights[m] = 1.0f - output.m_BlendFactor;
        else if (!currentHas && nextHas)
            autoWeights[m] = output.m_BlendFactor;
    }

    if (machineMemory.m_TransitionTime >= 1.0f)
    {
        // The exit fields must be copied before the current ones are overwritten by the next
        // state's below.
        machineMemory.m_ExitStateIndex = machineMemory.m_CurrentStateIndex;
        machineMemory.m_ExitStateDuration = machineMemory.m_CurrentStateDuration;
        // The output still describes the old state as current in this step, so the exited messages
        // belong to it. The memory already names the new state for the next step.
        output.m_Current.m_MessageMask = kStateMessagesExited;
        machineMemory.m_InTransition = false;
        machineMemory.m_TransitionTime = 0.0f;
        machineMemory.m_TransitionIndex = -1;
        machineMemory.m_TransitionSourceStateIndex = -1;
        machineMemory.m_TransitionOffset = 0.0f;
        machineMemory.m_CurrentStateIndex = machineMemory.m_NextStateIndex;
        machineMemory.m_InInterruptedTransition = false;
        machineMemory.m_InDynamicTransition = false;
        // The new state goes on from the time it reached during the transition; without this it
        // would jump to the old state's time.
        machineMemory.m_CurrentStatePreviousTime = machineMemory.m_NextStatePreviousTime;
        machineMemory.m_CurrentStateDuration = machineMemory.m_NextStateDuration;
        // m_TransitionTime is back at 0, but this step's pose must be wholly the next state's. The
        // next step evaluates that state as current and starts with factor 0.
        output.m_BlendFactor = 1.0f;
    }
}

namespace
{
// One machine's general step with what the controller gives it: its layers' motion-set weights
// and jump record, the parameters and the trigger flags; the record armed or disarmed after it.
// True when a behaviour callback stopped the step.
bool EvaluateMachineGenerally(const AvatarInput& input, ControllerMemory& controllerMemory, ControllerWorkspace& workspace,
                              const ControllerConstant& controller, const AnimationSet& set, uint32_t i, StateMachineMemory& machineMemory,
                              StateMachineOutput& output, bool& flagsCleared)
{
    ValueArray& values = *controllerMemory.m_Values;
    // The flags are shared by the machines and cleared once per step, before the first general
    // one. Clearing them again would lose triggers that an earlier machine has consumed.
    if (!flagsCleared && workspace.m_TriggerFlags != nullptr)
        std::fill(workspace.m_TriggerFlags, workspace.m_TriggerFlags + workspace.m_TriggerFlagCount, false);
    flagsCleared = true;
    StateMachineInput machineInput;
    machineInput.m_DeltaTime = input.m_DeltaTime;
    machineInput.m_Values = &values;
    machineInput.m_MotionSetWeights = workspace.m_MotionSetWeights;
    machineInput.m_FirstEval = controllerMemory.m_FirstEval;
    machineInput.m_BehaviourDispatch = input.m_BehaviourDispatch;
    // A steady step writes no motion-set weight: only a machine all of whose layers play its
    // first set, whose weight is always 1, may take one.
    bool firstSetOnly = false;
    bool otherSets = false;
    // The weight array is shared too, so the layers of this machine fill in their sets again
    // before it is evaluated.
    for (uint32_t j = 0; j < controller.m_LayerCount; ++j)
    {
        const LayerConstant& layer = *controller.m_LayerArray[j];
        if (layer.m_StateMachineIndex != i)
            continue;
        const uint32_t motionSet = layer.m_StateMachineMotionSetIndex;
        // Noted before the range test below, so even a layer whose set lies outside the weights
        // keeps the machine from steady steps.
        otherSets = otherSets || motionSet != 0;
        if (motionSet >= workspace.m_MotionSetWeightCount)
            continue;
        // The first set's layer also supplies the jump record, if the input has one at that
        // layer's index. A layer on another set counts with its weight if it affects timing;
        // otherwise its 0 takes its tree out of the length that EvaluateStateLeaves mixes.
        if (motionSet == 0)
        {
            firstSetOnly = true;
            workspace.m_MotionSetWeights[0] = 1.0f;
            if (j < input.m_GotoStateInfoCount)
                machineInput.m_GotoStateInfo = &input.m_GotoStateInfos[j];
        }
        else
            workspace.m_MotionSetWeights[motionSet] = layer.m_SyncedLayerAffectsTiming ? controllerMemory.m_LayerWeights[j] : 0.0f;
    }
    StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspace[i];
    machineWorkspace.m_Parameters = controller.m_Values.Get();
    machineWorkspace.m_TriggerFlags = workspace.m_TriggerFlags;
    machineWorkspace.m_TriggerFlagCount = workspace.m_TriggerFlagCount;
    const StateMachineConstant& machine = *controller.m_StateMachineArray[i];
    EvaluateStateMachine(machine, machineInput, output, machineMemory, machineWorkspace, set);
    // After an abort the caller stops at once, and the record stays as it was before the step.
    if (IsStepAborted(machineInput))
        return true;
    if (firstSetOnly && !otherSets)
        ArmSteadyState(machine, output, machineMemory, machineWorkspace, values, machineInput.m_FirstEval);
    else
        machineMemory.m_Steady.m_Armed = false;
    return false;
}

// The machines from the first one that takes no steady step on, those before it having taken
// theirs. Kept out of line, so that the steady steps' loop stays small.
[[gnu::noinline]] bool EvaluateMachinesFrom(const AvatarInput& input, AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                                            const ControllerConstant& controller, const AnimationSet& set, uint32_t first)
{
    ControllerMemory& controllerMemory = *avatarMemory.m_ControllerMemory;
    ControllerWorkspace& workspace = *avatarWorkspace.m_ControllerWorkspace;
    const ValueArray& values = *controllerMemory.m_Values;
    const OffsetPtr<StateMachineMemory>* memories = controllerMemory.m_StateMachineMemory.Get();
    bool ikOnFeet = false;
    // The machines before first ran no general step, so their part of the IK flag comes from their
    // records.
    for (uint32_t i = 0; i < first; ++i)
        ikOnFeet = ikOnFeet || memories[i]->m_Steady.m_IKOnFeet;
    // Only general steps consume triggers: the flags are cleared before the first one.
    bool flagsCleared = false;
    for (uint32_t i = first; i < controllerMemory.m_StateMachineCount; ++i)
    {
        StateMachineMemory& machineMemory = *memories[i];
        StateMachineOutput& output = *workspace.m_StateMachineOutput[i];
        // The machine at first has already refused a steady step in the caller, so it is not asked
        // again. The later ones have not been tried yet.
        if (i != first && TakeSteadyStep(machineMemory, output, values, input.m_DeltaTime, controllerMemory.m_FirstEval))
        {
            ikOnFeet = ikOnFeet || machineMemory.m_Steady.m_IKOnFeet;
            continue;
        }
        // An aborted step keeps the IK flag gathered so far and returns before the triggers are
        // reset.
        if (EvaluateMachineGenerally(input, controllerMemory, workspace, controller, set, i, machineMemory, output, flagsCleared))
        {
            avatarWorkspace.m_IKOnFeet = ikOnFeet;
            return true;
        }
        ikOnFeet = ikOnFeet || output.m_Current.m_IKOnFeet || output.m_Next.m_IKOnFeet;
    }
    if (avatarWorkspace.m_IKOnFeet != ikOnFeet)
        avatarWorkspace.m_IKOnFeet = ikOnFeet;
    // Reset after the last machine, so that several machines can take a transition on the same
    // trigger in one step. Flag k belongs to bool slot k.
    for (uint32_t k = 0; k < workspace.m_TriggerFlagCount && k < values.m_BoolCount; ++k)
        if (workspace.m_TriggerFlags[k])
            controllerMemory.m_Values->m_BoolValues[k] = false;
    return false;
}
} // namespace

// Steps the machines in index order and returns true when a behaviour callback stopped the step,
// in which case later machines have not moved.
bool EvaluateStateMachines(const AvatarInput& input, AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                           const ControllerConstant& controller, const AnimationSet& set)
{
    ControllerMemory& controllerMemory = *avatarMemory.m_ControllerMemory;
    const ValueArray& values = *controllerMemory.m_Values;
    const OffsetPtr<StateMachineMemory>* memories = controllerMemory.m_StateMachineMemory.Get();
    StateMachineOutput* const* outputs = avatarWorkspace.m_ControllerWorkspace->m_StateMachineOutput;
    const uint32_t count = controllerMemory.m_StateMachineCount;
    const float deltaTime = input.m_DeltaTime;
    const int32_t firstEval = controllerMemory.m_FirstEval;
    // Steady steps consume no trigger, and the IK flag is stored only when it changes, so that its
    // line stays as it is. A lone machine, as most controllers have, steps without the loop's
    // bookkeeping.
    if (count == 1)
    {
        StateMachineMemory& machineMemory = *memories[0];
        if (!TakeSteadyStep(machineMemory, *outputs[0], values, deltaTime, firstEval))
            return EvaluateMachinesFrom(input, avatarMemory, avatarWorkspace, controller, set, 0);
        if (avatarWorkspace.m_IKOnFeet != machineMemory.m_Steady.m_IKOnFeet)
            avatarWorkspace.m_IKOnFeet = machineMemory.m_Steady.m_IKOnFeet;
        return false;
    }
    bool ikOnFeet = false;
    uint32_t i = 0;
    for (; i < count; ++i)
    {
        StateMachineMemory& machineMemory = *memories[i];
        // The machines before i have already advanced their times and must not run again, so the
        // general path is told to begin at i.
        if (!TakeSteadyStep(machineMemory, *outputs[i], values, deltaTime, firstEval))
            break;
        ikOnFeet = ikOnFeet || machineMemory.m_Steady.m_IKOnFeet;
    }
    if (i != count)
        return EvaluateMachinesFrom(input, avatarMemory, avatarWorkspace, controller, set, i);
    if (avatarWorkspace.m_IKOnFeet != ikOnFeet)
        avatarWorkspace.m_IKOnFeet = ikOnFeet;
    return false;
}
} // namespace animation
} // namespace torvane

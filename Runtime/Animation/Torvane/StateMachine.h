#pragma once

// One step of a controller's state machines: states advance their time, pending jumps are
// honoured, transition lists are searched for a transition whose exit time and conditions hold,
// destinations are resolved through entry and exit nodes, transitions in progress advance and
// complete. Results go into each machine's memory (persistent) and output (rewritten each step);
// triggers the fired transitions read are reset once every machine ran. A step allocates nothing
// and logs nothing.

#include <cstdint>

#include "Runtime/Animation/Torvane/ControllerMemory.h"

namespace torvane
{
namespace animation
{
struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const ValueArray* m_Values = nullptr;
    // One per motion set of the machine.
    const float* m_MotionSetWeights = nullptr;
    // The owning layer's record; null when no layer owns the machine.
    GotoStateInfo* m_GotoStateInfo = nullptr;
    int32_t m_FirstEval = 0;
    StateMachineBehaviourDispatch* m_BehaviourDispatch = nullptr;
};

// The current state's normalized times the exit times are tested against.
struct TransitionTestContext
{
    float m_StateTime = 0.0f;
    float m_PreviousStateTime = 0.0f;
};

struct TransitionTestResult
{
    bool m_Passed = false;
    // Normalized time past the exit time.
    float m_Overshoot = 0.0f;
};

struct ConditionContext
{
    const ValueArrayConstant* m_Parameters = nullptr;
    const ValueArray* m_Values = nullptr;
    bool m_InTransition = false;
};

struct StateEvaluationResult
{
    // Seconds; +infinity at speed 0.
    float m_Duration = 0.0f;
    StateOutput* m_Output = nullptr;
};

// True when a behaviour callback stopped the step.
bool EvaluateStateMachines(const AvatarInput& input, AvatarMemory& avatarMemory, AvatarWorkspace& avatarWorkspace,
                           const ControllerConstant& controller, const AnimationSet& set);
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& machineMemory, StateMachineWorkspace& workspace, const AnimationSet& set);
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& machineMemory, StateEvaluationResult& result, BlendTreeWorkspace& blendTreeWorkspace, bool isCurrent,
                   const AnimationSet& set, bool justStartedDynamic);
// Seconds of the state's motion before its speed applies.
float EvaluateStateLeaves(const StateConstant& state, StateOutput& output, BlendTreeWorkspace& blendTreeWorkspace,
                          const ValueArrayConstant* parameters, const StateMachineInput& input, const AnimationSet& set, float weightScale);
// Tests the first limit transitions of the list in order and starts the first that passes.
bool SearchTransitionList(const OffsetPtr<TransitionConstant>* transitions, uint32_t limit, const TransitionTestContext& testContext,
                          TransitionTestResult& result, ConditionContext& conditionContext, const StateMachineConstant& machine,
                          const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& machineMemory,
                          StateMachineWorkspace& workspace, int32_t sourceStateIndex);
void TestTransition(const TransitionConstant& transition, const TransitionTestContext& testContext, TransitionTestResult& result,
                    const ConditionContext& conditionContext);
bool TestCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray& values);
// True when every condition holds (also for none).
bool TestSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray& values);
// The state a destination leads to; 0 for none, for a selector none of whose transitions holds, or
// for a chain of selectors longer than the machine has (a loop).
uint32_t ResolveDestination(const StateMachineConstant& machine, const ValueArrayConstant* parameters, const ValueArray& values,
                            uint32_t destination, const StateMachineInput& input, StateMachineMemory& machineMemory,
                            StateMachineWorkspace& workspace);
void FlagConsumedTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters,
                          StateMachineWorkspace& workspace);
// The first state whose full-path, path or name ID is the ID; -1 for none.
int32_t FindStateIndexByID(const StateMachineConstant& machine, uint32_t id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& machineMemory);
bool IsStepAborted(const StateMachineInput& input);
} // namespace animation
} // namespace torvane

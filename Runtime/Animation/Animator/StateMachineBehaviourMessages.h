#pragma once

// Delivers a state machine behaviour message to the script behaviours a controller attached to a
// state (key: the state's full-path ID and the layer) or to a sub-state machine (its full-path ID,
// layer 0). Main thread only: it runs managed code.

#include <cstdint>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Animation/Torvane/StateMachineBehaviour.h"

class Animator;
class ScriptingArguments;

// The animator as the sender of its behaviours' messages, known by its instance ID: a callback may
// destroy the animator at once, and the walk that called it then ends without touching it. Made
// on the stack for one delivery or one main-thread state machine step.
class AnimatorBehaviourSender final : public torvane::animation::IStateMachineBehaviourSender
{
public:
    explicit AnimatorBehaviourSender(Animator& animator);

    // The animator while it lives, else null.
    Animator* GetAnimator() const override;
    // False once a callback destroyed or unbound the animator.
    bool CanContinue() const override;
    // Empty once the animator is gone.
    const dynamic_array<InstanceID>& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetVectorDescription() const override;
    bool SendStateMachineMessage(uint32_t stateMachinePathID, uint32_t messageID) override;
    // A dispatch over the animator's behaviours through this sender.
    torvane::animation::StateMachineBehaviourDispatch MakeDispatch();

private:
    Animator* m_Animator;
    InstanceID m_AnimatorID;
    // The object table's change count when the sender was made: while it stays, the animator lives.
    uint32_t m_TableChanges;
};

// The run of behaviour indices the key selects; empty when the description has no such key.
StateRange FindBehaviourRange(const StateMachineBehaviourVectorDescription& description, const StateKey& key);

// Calls the message's method on every eligible behaviour of the key's range, in order, while the
// sender can continue; true when one call ended without an exception.
bool DeliverBehaviourMessage(torvane::animation::StateMachineBehaviourDispatch& dispatch, const StateKey& key,
                             ScriptingArguments& arguments, uint32_t messageID);
// (animator, state info, layer index) to the state's behaviours.
bool SendStateMessage(torvane::animation::StateMachineBehaviourDispatch& dispatch, const AnimatorStateInfo& info, int32_t layer,
                      uint32_t messageID);
// (animator, path ID) to the sub-state machine's behaviours.
bool SendStateMachineMessage(torvane::animation::StateMachineBehaviourDispatch& dispatch, uint32_t stateMachinePathID, uint32_t messageID);

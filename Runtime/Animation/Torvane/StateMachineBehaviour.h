#pragma once

// How a state machine step on the main thread reaches the script behaviours of its controller.
// The animator implements the sender; the step only asks it whether evaluation may go on and
// hands it the sub-state-machine messages met while a destination is resolved. A step on a job
// worker has no dispatch and sends nothing.

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Animator;
struct StateMachineBehaviourVectorDescription;

namespace torvane
{
namespace animation
{
class IStateMachineBehaviourSender
{
public:
    // False once a callback released the animator's evaluation data (unbound or destroyed it).
    virtual bool CanContinue() const = 0;
    // The animator's behaviour instances (MonoBehaviour instance IDs).
    virtual const dynamic_array<InstanceID>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetVectorDescription() const = 0;
    virtual Animator* GetAnimator() const = 0;
    // Delivers OnStateMachineEnter (32) or OnStateMachineExit (64) to the behaviours of the state
    // machine with the path ID; true when one of them ran without an exception.
    virtual bool SendStateMachineMessage(uint32_t stateMachinePathID, uint32_t messageID) = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// Built by the animator for one delivery.
struct StateMachineBehaviourDispatch
{
    const StateMachineBehaviourVectorDescription* description = nullptr;
    const dynamic_array<InstanceID>* behaviours = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
};

// The sub-state-machine messages of a resolved destination.
inline bool SendStateMachineEnter(StateMachineBehaviourDispatch& dispatch, uint32_t stateMachinePathID)
{
    return dispatch.sender->SendStateMachineMessage(stateMachinePathID, 32);
}
inline bool SendStateMachineExit(StateMachineBehaviourDispatch& dispatch, uint32_t stateMachinePathID)
{
    return dispatch.sender->SendStateMachineMessage(stateMachinePathID, 64);
}
} // namespace animation
} // namespace torvane

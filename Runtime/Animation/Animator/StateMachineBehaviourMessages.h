#pragma once

// Delivers a state machine behaviour message to the script behaviours a controller attached to a
// state (key: the state's full-path ID and the layer) or to a sub-state machine (its full-path ID,
// layer 0). Main thread only: it runs managed code.

#include <cstdint>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Animation/Torvane/StateMachineBehaviour.h"

class ScriptingArguments;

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

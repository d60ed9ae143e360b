/*
 * Runs the script methods that state behaviours implement for animator messages. A state or state
 * machine key picks a range of indices, each index picks a behaviour instance ID, and each usable
 * behaviour found that way is invoked with the same arguments. The sender object carries the
 * animator through this: scripts may destroy or unbind it, so the sender checks it again before
 * each behaviour.
 */
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"

#include <algorithm>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The script method cache position of a message, -1 for an unknown ID.
int MessagePosition(uint32_t messageID)
{
    switch (messageID)
    {
        case 1:
            return kScriptMessageStateEnter;
        case 2:
            return kScriptMessageStateExit;
        case 4:
            return kScriptMessageStateUpdate;
        case 8:
            return kScriptMessageStateMove;
        case 16:
            return kScriptMessageStateIK;
        case 32:
            return kScriptMessageStateMachineEnter;
        case 64:
            return kScriptMessageStateMachineExit;
        default:
            return -1;
    }
}

ScriptingObject* AnimatorWrapper(torvane::animation::StateMachineBehaviourDispatch& dispatch)
{
    return GetOrCreateScriptingWrapper(dispatch.sender->GetAnimator());
}

// Returned by reference once the animator is gone, so they need static lifetime; a temporary would
// dangle.
const dynamic_array<InstanceID> kNoBehaviourInstances(kMemAnimation);
const StateMachineBehaviourVectorDescription kNoDescription;
} // namespace

// Needs a live animator: its ID and the table's change count are noted here and are the basis of
// later liveness checks.
AnimatorBehaviourSender::AnimatorBehaviourSender(Animator& animator)
    : m_Animator(&animator),
      m_AnimatorID(animator.GetInstanceID()),
      m_TableChanges(InstanceIDMap::GetChangeCount())
{
}

Animator* AnimatorBehaviourSender::GetAnimator() const
{
    // An unchanged count spares the lookup. After a change the stored pointer is only compared
    // with what its ID finds, not dereferenced, since the animator may be gone.
    if (InstanceIDMap::GetChangeCount() == m_TableChanges || FindLiveObject(m_AnimatorID) == m_Animator)
        return m_Animator;
    return nullptr;
}

bool AnimatorBehaviourSender::CanContinue() const
{
    // A live animator that has lost its bindings ends the delivery too.
    const Animator* animator = GetAnimator();
    return animator != nullptr && animator->IsBound();
}

const dynamic_array<InstanceID>& AnimatorBehaviourSender::GetBehaviours() const
{
    const Animator* animator = GetAnimator();
    return animator != nullptr ? animator->GetBehaviours() : kNoBehaviourInstances;
}

const StateMachineBehaviourVectorDescription& AnimatorBehaviourSender::GetVectorDescription() const
{
    const Animator* animator = GetAnimator();
    return animator != nullptr ? animator->GetVectorDescription() : kNoDescription;
}

bool AnimatorBehaviourSender::SendStateMachineMessage(uint32_t stateMachinePathID, uint32_t messageID)
{
    if (GetAnimator() == nullptr)
        return false;
    torvane::animation::StateMachineBehaviourDispatch dispatch = MakeDispatch();
    // The qualifier selects the free function; without it the name would find this member, which
    // takes other parameters.
    return ::SendStateMachineMessage(dispatch, stateMachinePathID, messageID);
}

torvane::animation::StateMachineBehaviourDispatch AnimatorBehaviourSender::MakeDispatch()
{
    // The dispatch points back to this sender and must not outlive it.
    return torvane::animation::StateMachineBehaviourDispatch{&GetVectorDescription(), &GetBehaviours(), this};
}

StateRange FindBehaviourRange(const StateMachineBehaviourVectorDescription& description, const StateKey& key)
{
    const auto& ranges = description.m_StateMachineBehaviourRanges;
    // The binary search needs ranges sorted by key. It yields the first entry not less than the
    // key, hence the equality test; an absent key gives a default range.
    auto found = std::lower_bound(ranges.begin(), ranges.end(), key,
                                  [](const std::pair<StateKey, StateRange>& entry, const StateKey& value) { return entry.first < value; });
    return found != ranges.end() && found->first == key ? found->second : StateRange();
}

bool DeliverBehaviourMessage(torvane::animation::StateMachineBehaviourDispatch& dispatch, const StateKey& key,
                             ScriptingArguments& arguments, uint32_t messageID)
{
    if (dispatch.description == nullptr || dispatch.behaviours == nullptr || dispatch.sender == nullptr)
        return false;
    const StateRange range = FindBehaviourRange(*dispatch.description, key);
    const dynamic_array<uint32_t>& indices = dispatch.description->m_StateMachineBehaviourIndices;
    bool delivered = false;
    // Bounded by the range and by the index array: start 4 and count 3 visit 4, 5 and 6, but with
    // six indices the loop ends after 5.
    for (uint32_t i = range.m_StartIndex; i < range.m_StartIndex + range.m_Count && i < indices.size(); ++i)
    {
        // Asked before each behaviour because the previous one's script may have destroyed or
        // unbound the animator; the rest are then skipped.
        if (!dispatch.sender->CanContinue())
            break;
        const uint32_t index = indices[i];
        if (index >= dispatch.behaviours->size())
            continue;
        auto* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer((*dispatch.behaviours)[index], 1));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled() || behaviour->GetScriptCache() == nullptr)
            continue;
        const int position = MessagePosition(messageID);
        // Tested inside the loop, so an unknown ID warns once for each usable behaviour and not at
        // all when there is none.
        if (position < 0)
        {
            Animator* animator = dispatch.sender->GetAnimator();
            WarningStringObject(Format("Unknow Message ID: %x", messageID).c_str(), animator != nullptr ? animator->GetInstanceID() : 0);
            continue;
        }
        ScriptingMethod* method = behaviour->GetScriptCache()->GetMethod(position);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.logInstanceID = behaviour->GetInstanceID();
        // The slots are filled directly, so the count has to be set separately afterwards.
        for (int a = 0; a < arguments.Count(); ++a)
            invocation.arguments.InArgs()[a] = arguments.InArgs()[a];
        invocation.arguments.SetCount(arguments.Count());
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
        // One call without an exception is enough for true; a throwing script neither stops the
        // later ones nor resets the result.
        delivered = delivered || exception == nullptr;
    }
    return delivered;
}

bool SendStateMessage(torvane::animation::StateMachineBehaviourDispatch& dispatch, const AnimatorStateInfo& info, int32_t layer,
                      uint32_t messageID)
{
    // Scripts are given this local, which lives until delivery returns, and not the caller's info.
    AnimatorStateInfo copy = info;
    ScriptingArguments arguments;
    arguments.AddObject(AnimatorWrapper(dispatch));
    arguments.AddStruct(&copy);
    arguments.AddInt(layer);
    // The layer is part of the key, so the same path on layers 0 and 1 has separate ranges.
    return DeliverBehaviourMessage(dispatch, StateKey{uint32_t(info.fullPath), layer}, arguments, messageID);
}

bool SendStateMachineMessage(torvane::animation::StateMachineBehaviourDispatch& dispatch, uint32_t stateMachinePathID, uint32_t messageID)
{
    ScriptingArguments arguments;
    arguments.AddObject(AnimatorWrapper(dispatch));
    // Scripts get the path ID as a signed number: 4294967295 arrives as -1. The lookup below keeps
    // the unsigned value, with layer 0 for every state machine.
    arguments.AddInt(int32_t(stateMachinePathID));
    return DeliverBehaviourMessage(dispatch, StateKey{stateMachinePathID, 0}, arguments, messageID);
}

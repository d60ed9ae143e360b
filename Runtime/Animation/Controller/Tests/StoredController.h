/*
 * Lays out a controller's serialized fields in one struct whose Transfer template passes them to a
 * transfer object in stored order, with the template parameter deciding at compile time whether
 * the threading flag is among them.
 */
#pragma once

// A controller's stored form, written by the tests to read into controllers.

#include <string>

#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Torvane/BlobTransfer.h"

namespace controllertest
{
// The fields of an AnimatorController, as a file stores them; older files lack the threading flag.
template<bool kWithThreadingFlag>
struct StoredControllerFields
{
    std::string m_Name = "Locomotion";
    uint32_t m_ControllerSize = 0;
    torvane::ControllerConstant m_Controller;
    torvane::TOS m_TOS;
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours{kMemDynamicArray};
    bool m_MultiThreadedStateMachine = true;

    static const char* GetTypeString() { return "AnimatorController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Align();
        // Takes the number from the real class, so the stored version follows any change to
        // AnimatorController::kVersion.
        transfer.SetVersion(AnimatorController::kVersion);
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
        // With the parameter false the flag is never passed on, so the field is absent from the
        // layout rather than stored as false. The closing Align runs either way.
        if (kWithThreadingFlag)
            transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", 0x1);
        transfer.Align();
    }
};
} // namespace controllertest

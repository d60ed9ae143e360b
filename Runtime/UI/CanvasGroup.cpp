/*
 * Stores a group's alpha and flags, and broadcasts kCanvasGroupChanged down the branch when
 * loading, enabling, disabling, reparenting or a setter may change what the branch inherits. The
 * message carries no value: CanvasRenderer answers by marking its alpha dirty, and GetGroupAlpha
 * computes the product later by walking up the transforms. A new value must therefore be stored
 * before NotifyChanged is called.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// std::clamp keeps NaN, which would reach the float-to-byte conversion of the vertex colours.
float SanitizeAlpha(float alpha)
{
    // NaN fails the comparison and falls to 0; 1.5 gives 1 and -0.2 gives 0.
    return alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void OnTransformParentChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<CanvasGroup*>(receiver)->NotifyChanged();
}
} // namespace

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

ZOLVA_DEFINE_TRANSFER_SLOTS(CanvasGroup)

void CanvasGroup::RegisterClass()
{
    // The base class needs its record before this class names it as parent; the check keeps it
    // from being registered twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "CanvasGroup", sizeof(CanvasGroup),
                          &Object::ProduceHelper<CanvasGroup>, false);
}

void CanvasGroup::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTransformParentChanged, &OnTransformParentChanged, kMessageParameterNone);
}

void CanvasGroup::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &CanvasGroup::RegisterClass, &CanvasGroup::InitializeClass, nullptr,
                                   nullptr);
}

void CanvasGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    const int kLoadedAndCreatedFromCode = 1 | 4;
    // Both bits, 1 and 4, must be set to skip the broadcast; 1 or 4 alone still sends it.
    if ((mode & kLoadedAndCreatedFromCode) != kLoadedAndCreatedFromCode)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Alpha = SanitizeAlpha(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    NotifyChanged();
}

void CanvasGroup::RemoveFromManager()
{
    NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (Transform* transform = gameObject->GetTransform())
    {
        MessageArgument argument;
        transform->BroadcastMessageAny(kCanvasGroupChanged, argument);
    }
}

void CanvasGroup::SetAlpha(float alpha)
{
    // Clamped before the comparison: 2.0 on a group at 1.0 becomes 1.0 and sends nothing. A raw
    // NaN equals nothing and would pass the test on each call.
    alpha = SanitizeAlpha(alpha);
    if (alpha == m_Alpha)
        return;
    m_Alpha = alpha;
    NotifyChanged();
}

void CanvasGroup::SetInteractable(bool interactable)
{
    if (interactable == m_Interactable)
        return;
    m_Interactable = interactable;
    NotifyChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignore)
{
    if (ignore == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = ignore;
    NotifyChanged();
}

// With 0.5 on start, 0.8 on its parent and 0.5 inherited, the result is 0.2; if the parent ignores
// its parent groups, it is 0.4.
float GetGroupAlpha(const Transform* start, const Transform* stop, float inherited)
{
    float alpha = 1.0f;
    for (const Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        const GameObject* gameObject = t->GetGameObjectPtr();
        const auto* group =
            gameObject != nullptr ? static_cast<const CanvasGroup*>(gameObject->QueryComponentExactType(CanvasGroup::kClassID))
                                  : nullptr;
        // A disabled group is passed over whole: its ignore flag does not end the walk either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= SanitizeAlpha(group->GetAlpha());
        // Tested after the multiplication, so the group that ends the walk still counts its own
        // alpha.
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return alpha * inherited;
}

/*
 * Keeps one flare-manager slot in step with a lens flare component. AddToManager takes the slot,
 * UpdateSlot copies the settings and the transform's position or axis into it, and
 * RemoveFromManager gives it back. The transform and awake paths refresh through the same
 * UpdateSlot, but first test m_Handle, which is -1 while there is no slot.
 */
#include "Runtime/Cameras/Effects/LensFlare.h"

#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(LensFlare)

LensFlare::LensFlare(MemLabelId label) : Behaviour(label) {}

LensFlare::~LensFlare() = default;

void LensFlare::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "LensFlare", sizeof(LensFlare), &Object::ProduceHelper<LensFlare>,
                          false);
}

void LensFlare::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &LensFlare::RegisterClass, &LensFlare::InitializeClass, nullptr, nullptr);
}

void LensFlare::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTransformChanged, &LensFlare::OnTransformChangedMessage, kMessageParameterInt);
}

void LensFlare::OnTransformChangedMessage(Object* receiver, int, MessageArgument&)
{
    LensFlare& lensFlare = *static_cast<LensFlare*>(receiver);
    if (lensFlare.m_Handle != -1)
        lensFlare.UpdateSlot();
}

void LensFlare::SetDefaults()
{
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = 6u;
    m_Directional = false;
}

void LensFlare::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if ((int(mode) & 1) == 0 && m_Handle != -1)
        UpdateSlot();
}

void LensFlare::AddToManager()
{
    m_Handle = GetFlareManager().AddFlare();
    // A new slot starts with brightness 0 and no flare, so the settings are written at once.
    UpdateSlot();
}

void LensFlare::RemoveFromManager()
{
    // The manager may already be gone; the handle is reset either way, so a later transform change
    // does not write to a slot that was given up.
    if (FlareManager* manager = GetFlareManagerPtr())
        manager->DisableFlare(m_Handle);
    m_Handle = -1;
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare.GetInstanceID() != 0 ? m_Flare.Resolve() : nullptr;
}

void LensFlare::UpdateSlot()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Vector3f position(0.0f, 0.0f, 0.0f);
    // A directional flare stores its world-space forward axis in place of a position: turned 90
    // degrees about y, it stores (1, 0, 0).
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    GetFlareManager().UpdateFlare(m_Handle, GetFlare(), position, m_Directional, m_Color, m_IgnoreLayers.m_Bits,
                                  m_Brightness, m_FadeSpeed);
}

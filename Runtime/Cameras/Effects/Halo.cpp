/*
 * Mirrors a halo component into an entry of the scene's halo manager. AddToManager obtains an id
 * in m_Handle, UpdateEntry copies the component's state under that id, and RemoveFromManager gives
 * it back. Changing colour or size on the component alone does not reach the entry until the next
 * UpdateEntry. The halo layer has no such link and is just registered as a class.
 */
#include "Runtime/Cameras/Effects/Halo.h"

#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Halo)
ZOLVA_DEFINE_TRANSFER_SLOTS(HaloLayer)

Halo::Halo(MemLabelId label) : Behaviour(label) {}

Halo::~Halo() = default;

void Halo::RegisterClass()
{
    // The base class is registered first if it has no record yet, so the parent ID passed below
    // names a known class.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Halo", sizeof(Halo), &Object::ProduceHelper<Halo>, false);
}

void Halo::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Halo::RegisterClass, &Halo::InitializeClass, nullptr, nullptr);
}

void Halo::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTransformChanged, &Halo::OnTransformChangedMessage, kMessageParameterInt);
}

void Halo::OnTransformChangedMessage(Object* receiver, int, MessageArgument&)
{
    Halo& halo = *static_cast<Halo*>(receiver);
    // Manager ids start at 1, so 0 can stand for having no entry.
    if (halo.m_Handle != 0)
        halo.UpdateEntry();
}

void Halo::SetDefaults()
{
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if ((int(mode) & 1) == 0 && m_Handle != 0)
        UpdateEntry();
    // Called for its side effect of making the shared material ahead of the first draw; the result
    // is not needed here.
    GetHaloMaterial();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    // The handle must be stored before UpdateEntry, which finds the entry by it; until then the
    // entry holds its default values.
    m_Handle = manager->AddHalo();
    UpdateEntry();
}

void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->RemoveHalo(m_Handle);
    m_Handle = 0;
}

void Halo::UpdateEntry()
{
    HaloManager* manager = GetHaloManagerPtr();
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Without a transform the entry keeps what was last written to it.
    if (manager == nullptr || transform == nullptr)
        return;
    // The layer index becomes a single bit, so layer 5 gives 32, to be tested against a camera's
    // culling mask.
    manager->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, 1u << gameObject->GetLayer());
}

HaloLayer::~HaloLayer() = default;

void HaloLayer::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "HaloLayer", sizeof(HaloLayer), &Object::ProduceHelper<HaloLayer>,
                          false);
}

void HaloLayer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &HaloLayer::RegisterClass, nullptr, nullptr, nullptr);
}

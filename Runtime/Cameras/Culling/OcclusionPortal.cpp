/*
 * Keeps the renderer scene's gate in step with the portal bound to it. Waking pushes the state
 * worked out by IsOpenForCulling, and deactivation forces the gate open; both do nothing while the
 * portal is unbound or no renderer scene exists.
 */
#include "Runtime/Cameras/Culling/OcclusionPortal.h"

#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(OcclusionPortal)

OcclusionPortal::OcclusionPortal(MemLabelId label) : Component(label) {}

OcclusionPortal::~OcclusionPortal() = default;

bool OcclusionPortal::IsOpenForCulling() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    // False only for a closed portal on an active game object: with m_Open false and the object
    // inactive, the result is still true.
    return gameObject == nullptr || !gameObject->IsActive() || m_Open;
}

void OcclusionPortal::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    if (m_PortalIndex == -1)
        return;
    if (RendererScene* scene = GetRendererScenePtr())
        scene->SetPortalOpen(m_PortalIndex, IsOpenForCulling());
}

void OcclusionPortal::Deactivate(int mode)
{
    Component::Deactivate(mode);
    if (m_PortalIndex == -1)
        return;
    // Passes a plain true, so the result does not depend on whether the game object already
    // reports itself inactive at this point.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->SetPortalOpen(m_PortalIndex, true);
}

void OcclusionPortal::RegisterClass()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kClassID, kComponentClassID, "OcclusionPortal", sizeof(OcclusionPortal),
                          &Object::ProduceHelper<OcclusionPortal>, false);
}

void OcclusionPortal::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &OcclusionPortal::RegisterClass, nullptr, nullptr, nullptr);
}

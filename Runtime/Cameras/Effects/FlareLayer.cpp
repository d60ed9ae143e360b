/*
 * Ties a camera to the flare manager through m_Camera. AddToManager finds the camera on the same
 * game object and registers it, and RemoveFromManager unregisters that stored pointer without
 * searching again. HasEnabledFlareLayer goes the other way, from a camera to the layer beside it.
 */
#include "Runtime/Cameras/Effects/FlareLayer.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(FlareLayer)

FlareLayer::FlareLayer(MemLabelId label) : Behaviour(label) {}

FlareLayer::~FlareLayer() = default;

void FlareLayer::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "FlareLayer", sizeof(FlareLayer), &Object::ProduceHelper<FlareLayer>,
                          false);
}

void FlareLayer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
}

void FlareLayer::AddToManager()
{
    const GameObject* gameObject = GetGameObjectPtr();
    m_Camera = gameObject != nullptr ? static_cast<const Camera*>(gameObject->QueryComponentByType(kCameraClassID)) : nullptr;
    // Without a camera nothing is registered, and the null m_Camera makes the later removal skip
    // the manager.
    if (m_Camera != nullptr)
        GetFlareManager().AddCamera(*m_Camera);
}

void FlareLayer::RemoveFromManager()
{
    if (m_Camera != nullptr)
    {
        // The pointer getter does not create a manager, so a disable after runtime clean-up does
        // not bring up a new one.
        if (FlareManager* manager = GetFlareManagerPtr())
            manager->RemoveCamera(*m_Camera);
    }
    m_Camera = nullptr;
}

bool HasEnabledFlareLayer(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObjectPtr();
    const auto* layer = gameObject != nullptr ? static_cast<const FlareLayer*>(gameObject->QueryComponentByType(kFlareLayerClassID)) : nullptr;
    return layer != nullptr && layer->GetEnabled();
}

/*
 * Gives the occlusion box component its default values and enters its class, with its factory, in
 * the object system's class registry.
 */
#include "Runtime/Cameras/Culling/OcclusionArea.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(OcclusionArea)

OcclusionArea::OcclusionArea(MemLabelId label) : Component(label) {}

OcclusionArea::~OcclusionArea() = default;

void OcclusionArea::SetDefaults()
{
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

void OcclusionArea::RegisterClass()
{
    // The record of the parent class has to exist before a class naming it as parent is
    // registered; the check keeps Component from being registered twice.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kClassID, kComponentClassID, "OcclusionArea", sizeof(OcclusionArea),
                          &Object::ProduceHelper<OcclusionArea>, false);
}

void OcclusionArea::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &OcclusionArea::RegisterClass, nullptr, nullptr, nullptr);
}

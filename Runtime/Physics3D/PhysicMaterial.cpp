/*
 * Keeps a material asset's friction and bounce values in step with the one kit material it owns.
 * Loading or setting values changes only the fields; they reach the kit when AwakeAfterLoad or
 * ApplyToKitMaterial runs. The physics manager releases the kit materials when it rebuilds the
 * scene or shuts down, and awakes them again after a rebuild.
 */
#include "Runtime/Physics3D/PhysicMaterial.h"

#include <algorithm>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(PhysicMaterial)

PhysicMaterial::~PhysicMaterial() = default;

// Writes the fields alone, so the kit material keeps its former values until the next apply.
void PhysicMaterial::SetDefaults()
{
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
}

void PhysicMaterial::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    PhysicsKit::Physics* physics = GetPxPhysics();
    // Without a running kit there is nothing to create; the values wait for the next awake.
    if (physics == nullptr)
        return;
    if (m_KitMaterial == nullptr)
    {
        // Static friction comes before dynamic here. The clamp turns a bounciness of 1.5 into 1.0
        // and -0.2 into 0.0, while the field keeps the raw value.
        m_KitMaterial = physics->createMaterial(m_StaticFriction, m_DynamicFriction, std::clamp(m_Bounciness, 0.0f, 1.0f));
        if (m_KitMaterial == nullptr)
            ErrorStringObject("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                              GetInstanceID());
    }
    // Needed even after a fresh create, because createMaterial takes no combine modes, and on a
    // repeated awake it is what carries changed values over.
    ApplyToKitMaterial();
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetResolvedDefaultMaterial() == this)
        ApplyToDefaultKitMaterial();
}

void PhysicMaterial::CleanupBeforeDestroy()
{
    ReleaseKitMaterial();
    NamedObject::CleanupBeforeDestroy();
}

void PhysicMaterial::ApplyToKitMaterial(PhysicsKit::Material* kitMaterial) const
{
    PhysicsKit::Material* target = kitMaterial != nullptr ? kitMaterial : m_KitMaterial;
    if (target == nullptr)
        return;
    target->setDynamicFriction(m_DynamicFriction);
    target->setStaticFriction(m_StaticFriction);
    target->setRestitution(std::clamp(m_Bounciness, 0.0f, 1.0f));
    target->setFrictionCombineMode(PhysicsKit::CombineMode(m_FrictionCombine));
    target->setRestitutionCombineMode(PhysicsKit::CombineMode(m_BounceCombine));
}

void PhysicMaterial::ApplyToDefaultKitMaterial() const
{
    if (PhysicsKit::Material* material = GetDefaultPxMaterial())
        ApplyToKitMaterial(material);
}

// Clearing the pointer lets the next AwakeAfterLoad create a new kit material, and makes a second
// release harmless.
void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_KitMaterial == nullptr)
        return;
    m_KitMaterial->release();
    m_KitMaterial = nullptr;
}

void PhysicMaterial::RegisterClass()
{
    Object::RegisterClass(kPhysicMaterialClassID, kNamedObjectClassID, "PhysicMaterial", sizeof(PhysicMaterial),
                          &Object::ProduceHelper<PhysicMaterial>, false);
}

void PhysicMaterial::InitializeClass()
{
    // Lets data stored under the old spelling load into the bounciness field.
    RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
}

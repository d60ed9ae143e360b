#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"

namespace PhysicsKit
{
class Material;
}

enum
{
    kPhysicMaterialClassID = 134
};

// The asset that gives colliders their friction and bounce. It owns one kit material, shared by
// every collider that uses it; null until the first AwakeAfterLoad, and while the kit is down.
class PhysicMaterial : public NamedObject
{
public:
    enum
    {
        kValueMetaFlags = 0x800
    };

    explicit PhysicMaterial(MemLabelId label) : NamedObject(label) {}
    ~PhysicMaterial() override;

    // Creates the kit material when there is none (logging when the kit refuses), copies the
    // values to it, and to the kit's default material when this is the project's default.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kPhysicMaterialClassID; }
    ZOLVA_TRANSFER_SLOTS

    // Copies the values to kitMaterial, or to the own one when null (nothing without one); the
    // bounciness is applied clamped to [0, 1].
    void ApplyToKitMaterial(PhysicsKit::Material* kitMaterial = nullptr) const;
    void ApplyToDefaultKitMaterial() const;
    void ReleaseKitMaterial();
    PhysicsKit::Material* GetKitMaterial() const { return m_KitMaterial; }

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    void SetDynamicFriction(float value) { m_DynamicFriction = value; }
    void SetStaticFriction(float value) { m_StaticFriction = value; }
    void SetBounciness(float value) { m_Bounciness = value; }
    void SetFrictionCombine(int mode) { m_FrictionCombine = mode; }
    void SetBounceCombine(int mode) { m_BounceCombine = mode; }

    static const char* GetTypeString() { return "PhysicMaterial"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_DynamicFriction, "dynamicFriction", kValueMetaFlags);
        transfer.Transfer(m_StaticFriction, "staticFriction", kValueMetaFlags);
        transfer.Transfer(m_Bounciness, "bounciness", kValueMetaFlags);
        transfer.Transfer(m_FrictionCombine, "frictionCombine");
        transfer.Transfer(m_BounceCombine, "bounceCombine");
        transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
        transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
        transfer.Transfer(m_StaticFriction2, "staticFriction2");
    }

    static void RegisterClass();
    static void InitializeClass();

private:
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f;
    int m_FrictionCombine = 0;
    int m_BounceCombine = 0;
    // Stored only: the kit has no anisotropic friction.
    Vector3f m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    float m_DynamicFriction2 = 0.0f;
    float m_StaticFriction2 = 0.0f;
    PhysicsKit::Material* m_KitMaterial = nullptr;
};

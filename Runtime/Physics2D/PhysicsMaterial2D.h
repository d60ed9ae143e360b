/*
 * Stores the two surface values of a 2D material and streams them after the named-object data,
 * through one Transfer template shared by the serialization slots.
 */
#pragma once

#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kPhysicsMaterial2DClassID = 62
};

// The asset that gives 2D colliders their friction and bounciness.
class PhysicsMaterial2D : public NamedObject
{
public:
    enum
    {
        kValueMetaFlags = 0x800
    };

    explicit PhysicsMaterial2D(MemLabelId label) : NamedObject(label) {}
    ~PhysicsMaterial2D() override;

    // Friction and bounciness into 0 to 100000.
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kPhysicsMaterial2DClassID; }
    ZOLVA_TRANSFER_SLOTS

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    // Both setters store the value unchecked; it is brought into range only by a later
    // CheckConsistency.
    void SetFriction(float friction) { m_Friction = friction; }
    void SetBounciness(float bounciness) { m_Bounciness = bounciness; }

    static const char* GetTypeString() { return "PhysicsMaterial2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        // The stored names lack the m_ prefix of the members, so renaming a member must not change
        // these strings, or saved data no longer matches.
        transfer.Transfer(m_Friction, "friction", kValueMetaFlags);
        transfer.Transfer(m_Bounciness, "bounciness", kValueMetaFlags);
    }

    static void RegisterClass();

private:
    // The same values as in SetDefaults; change both together.
    float m_Friction = 0.4f;
    float m_Bounciness = 0.0f;
};

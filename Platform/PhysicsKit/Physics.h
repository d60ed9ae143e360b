#pragma once

// PhysicsKit's physics object: it makes scenes, actors, meshes and height fields, and owns the
// materials (at most 65535, the first being the kit's default material).
//
// Where Bullet differs: a material's one Bullet friction is its dynamic friction (the static value
// is stored only); combining two materials' coefficients uses the higher of the two combine modes.

#include <cstdint>

#include "Platform/PhysicsKit/Foundation.h"

namespace PhysicsKit
{
constexpr uint32_t kMaxMaterials = 65535;

class Physics;
class Scene;
struct SceneDesc;
class ConvexMesh;
class TriangleMesh;
class InputStream;
class HeightField;
struct HeightFieldDesc;
class RigidStatic;
class RigidDynamic;

enum CombineMode : uint32_t
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3
};

// The coefficient of a contact between two materials, by the higher of the two combine modes.
float CombineCoefficients(CombineMode mode0, float value0, CombineMode mode1, float value1);

// Owned by its creator through the physics object; release frees its slot.
class Material : public KitObject
{
public:
    void release();
    // Friction must be finite and not negative, restitution finite and in [0, 1]; a refused
    // value is reported and the old one kept.
    void setDynamicFriction(float value);
    void setStaticFriction(float value);
    void setRestitution(float value);
    void setFrictionCombineMode(CombineMode mode);
    void setRestitutionCombineMode(CombineMode mode);
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getStaticFriction() const { return m_StaticFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }

private:
    friend class Physics;
    Material(Physics& physics, uint32_t index) : m_Physics(physics),
                                                 m_Index(index) {}
    ~Material() = default;
    Physics& m_Physics;
    uint32_t m_Index;
    float m_DynamicFriction = 0.0f;
    float m_StaticFriction = 0.0f;
    float m_Restitution = 0.0f;
    CombineMode m_FrictionCombine = kCombineAverage;
    CombineMode m_RestitutionCombine = kCombineAverage;
};

class Physics : public KitObject
{
public:
    static Physics* create(uint32_t version, Foundation& foundation, const TolerancesScale& scale);
    // Refused while scenes, materials or actors it made are alive.
    bool release();
    const TolerancesScale& getTolerancesScale() const { return m_Scale; }

    // Null, reported, for invalid values or when kMaxMaterials are alive.
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    uint32_t getNbMaterials() const { return m_MaterialCount; }
    // Copies up to bufferSize materials from startIndex, in creation-slot order; answers how many.
    uint32_t getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

    // Null, reported, for a descriptor that is not valid.
    Scene* createScene(const SceneDesc& desc);
    // Meshes from cooked bytes; null, reported as an invalid parameter, for bytes that are cut,
    // oversized or inconsistent.
    ConvexMesh* createConvexMesh(InputStream& stream);
    TriangleMesh* createTriangleMesh(InputStream& stream);
    // The samples are copied; null, reported, for a descriptor that is not valid.
    HeightField* createHeightField(const HeightFieldDesc& desc);
    // Actors at the given pose (reported and null when it is not finite), in no scene.
    class RigidStatic* createRigidStatic(const Transform& pose);
    class RigidDynamic* createRigidDynamic(const Transform& pose);

private:
    friend class Material;
    friend class Scene;
    explicit Physics(const TolerancesScale& scale) : m_Scale(scale) {}
    ~Physics();
    void releaseMaterial(Material& material);
    bool GrowMaterialSlots();

    static constexpr uint32_t kInitialMaterialSlots = 16;

    TolerancesScale m_Scale;
    Material** m_Materials = nullptr; // m_SlotCount slots, lowest free slot reused first
    uint32_t m_SlotCount = 0;
    uint32_t m_MaterialCount = 0;
    uint32_t m_FirstFreeSlot = 0;
    uint32_t m_SceneCount = 0;
    uint32_t m_ActorCount = 0;
    friend class RigidActor;
};
} // namespace PhysicsKit

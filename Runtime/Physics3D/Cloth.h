#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/PhysicsKit/Cloth.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class CapsuleCollider;
class SkinnedMeshRenderer;
class SphereCollider;
class Transform;

// How far one particle may leave its skinned position: maxDistance 0 or less fixes it, the largest
// float leaves it free; collisionSphereDistance is how far it may go behind it along the normal.
struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

// The xorshift128 generator every cloth of the process draws its random accelerations from;
// never reseeded. A draw gives the new w.
struct ClothRandomGenerator
{
    uint32_t x = 1, y = 1812433254u, z = 1900727103u, w = 3690981084u;

    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
ClothRandomGenerator& GetClothRandomGenerator();

// Simulated cloth over the mesh of its game object's SkinnedMeshRenderer. The kit cloth lives in
// the physics manager's cloth scene, in the frame of the renderer's root bone without scale, and
// is built from the mesh's welded vertices (one particle each). Every frame the renderer's skinned
// vertices come in (target pose, motion and separation constraints, teleports), the cloth hook
// steps the cloth scene, and the simulated positions and normals go back into the renderer's
// buffers through the vertex-to-particle map. Setters check their values and pass them on to the
// kit cloth when there is one. Main thread only, between steps of the cloth scene.
class Cloth : public Behaviour
{
public:
    static constexpr float kUnconstrained = 3.4028235e38f;

    explicit Cloth(MemLabelId label);
    ~Cloth() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void WillBeDestroyed() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClothClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Deactivate(int mode) override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetUseTethers(bool value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetExternalAcceleration(const Vector3f& value) { m_ExternalAcceleration = value; }
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetRandomAcceleration(const Vector3f& value) { m_RandomAcceleration = value; }
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldAccelerationScale(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetCollisionMassScale(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetUseContinuousCollision(bool value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseVirtualParticles(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetSolverFrequency(uint32_t value);
    uint32_t GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSleepThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }

    dynamic_array<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    dynamic_array<PPtr<CapsuleCollider>>& GetCapsuleColliders() { return m_CapsuleColliders; }
    using SpherePair = std::pair<PPtr<SphereCollider>, PPtr<SphereCollider>>;
    std::vector<SpherePair>& GetSphereColliders() { return m_SphereColliders; }

    // Every setting onto the kit cloth, through the setters (their checks apply).
    void ApplySettings();
    // Adds or takes back one suspension; a suspended awake kit cloth is put to sleep, and woken
    // again only by the cloth that put it there.
    void SetSuspended(bool suspend);

    // Builds (or rebuilds) the kit cloth from the renderer's mesh; failures are logged and leave
    // no kit cloth.
    void CreateCloth();
    // Releases the kit cloth with its fabric and clears the renderer's cloth reference.
    void ReleaseCloth();
    // This frame's skinned vertices, one per mesh vertex, at the byte stride (positions then, when
    // given, normals: three floats each), in the root bone's frame. The buffers are where the
    // simulated vertices are written back.
    void SetSkinnedVertices(uint8_t* positions, uint8_t* normals, int stride);
    // The current simulated state into the buffers of the last SetSkinnedVertices; the bounds.
    void ApplySimulatedVertices();
    // The simulated cloth's bounds in the root bone's frame.
    const AABB& GetBounds() const { return m_Bounds; }

    PhysicsKit::Cloth* GetKitCloth() const { return m_KitCloth; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    float GetBlendWeight() const { return m_BlendWeight; }
    int GetSuspendCount() const { return m_SuspendCount; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    uint32_t GetRenderVertexCount() const { return m_RenderVertexCount; }
    const dynamic_array<uint16_t>& GetTriangles() const { return m_Triangles; }

    static const char* GetTypeString() { return "Cloth"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    SkinnedMeshRenderer* GetRenderer() const;
    Transform* GetRootBone() const;
    void SetRendererCloth(bool set);
    void ComputeNormals();
    void SetupColliders();
    void UpdateCollisionSpheres();
    void UpdateBounds();
    void ApplyVirtualParticles();

    float m_StretchingStiffness;
    float m_BendingStiffness;
    bool m_UseTethers;
    bool m_UseGravity;
    float m_Damping;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    float m_Friction;
    float m_CollisionMassScale;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
    uint32_t m_SolverFrequency;
    float m_SleepThreshold;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    dynamic_array<PPtr<CapsuleCollider>> m_CapsuleColliders;
    std::vector<SpherePair> m_SphereColliders;

    PhysicsKit::Cloth* m_KitCloth = nullptr;
    InstanceID m_CachedMesh = 0;
    uint32_t m_ParticleCount = 0;
    uint32_t m_RenderVertexCount = 0;
    dynamic_array<uint16_t> m_VertexToParticle;
    dynamic_array<uint16_t> m_Triangles;
    dynamic_array<Vector3f> m_ParticlePositions;
    dynamic_array<Vector3f> m_ParticleNormals;
    dynamic_array<InstanceID> m_SphereColliderIDs;
    std::vector<std::pair<uint32_t, uint32_t>> m_Capsules;
    // In the root bone's frame: the distinct sphere colliders, then two per capsule collider.
    dynamic_array<PhysicsKit::ClothSphere> m_CollisionSpheres;
    uint8_t* m_OutPositions = nullptr;
    uint8_t* m_OutNormals = nullptr;
    int m_OutStride = 0;
    AABB m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    float m_BlendWeight = 0.0f;
    int m_SuspendCount = 0;
    bool m_SuspendedByCloth = false;
    bool m_WakeRequested = false;
    bool m_Teleport = true;
    bool m_HasFixedParticles = false;
    Vector3f m_LastRootPosition{0.0f, 0.0f, 0.0f};
    BehaviourListNode m_LateUpdateNode;
};

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kVectorMetaFlags = 0x200000,
        kArrayMetaFlags = 0x1
    };
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration", kVectorMetaFlags);
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration", kVectorMetaFlags);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", kArrayMetaFlags);
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}

// The cloth component: its settings and their checks, the life cycle, the per-frame accelerations,
// and the kit cloth built from the renderer's mesh with the vertex exchange of every frame.
#include "Runtime/Physics3D/Cloth.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/Cloth.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Serialization/TransferSlots.h"

// Keeps a simulated cloth in step with a skinned mesh. Settings are stored in the component and
// passed to the kit cloth while one exists, so ApplySettings runs again after each successful
// build. CreateCloth turns the mesh into particles, triangles and collision shapes. After that,
// SetSkinnedVertices feeds in the skinned pose and remembers the buffers, and
// ApplySimulatedVertices writes the result back into them, so the two must run in that order
// around a simulation step. LateUpdate sets the accelerations and advances the blend weight that
// ApplySimulatedVertices uses.
ZOLVA_DEFINE_TRANSFER_SLOTS(Cloth)

namespace
{
constexpr int kLateUpdateExecutionOrder = -1;
// Seconds over which an enabled cloth blends from its skinned pose into the simulation.
constexpr float kFadeInTime = 0.1f;
constexpr float kRandomUnit = 1.1920930e-07f;

// One state is shared by every cloth, so the numbers a cloth gets depend on how many others have
// drawn before it.
ClothRandomGenerator s_Random;

// Keeps the low 23 bits of a draw and scales them to the range from 0 to 1; the largest masked
// value, 8388607, lands on about 1.
float RandomUnit()
{
    return float(s_Random.Next() & 0x7FFFFFu) * kRandomUnit;
}

// Position and rotation only. The root's scale is left out here, which is why CreateCloth bakes it
// into the particle positions and SetSkinnedVertices scales the distances.
PhysicsKit::Transform RootPose(const Transform& root)
{
    return ToKit(root.GetPosition(), root.GetRotation());
}

// The stride counts bytes, not elements: with stride 24, index 2 reads at byte 48. Widening to
// size_t before multiplying keeps the offset out of int arithmetic. The caller must make sure that
// a T really lies at that offset.
template<class T>
const T& StridedAt(const uint8_t* base, int stride, uint32_t index)
{
    return *reinterpret_cast<const T*>(base + size_t(stride) * index);
}
} // namespace

// Hands out the live generator, not a copy: a draw or a state change made through it alters what
// every cloth draws next.
ClothRandomGenerator& GetClothRandomGenerator()
{
    return s_Random;
}

Cloth::Cloth(MemLabelId label)
    : Behaviour(label),
      m_Coefficients(label),
      m_CapsuleColliders(label),
      m_VertexToParticle(label),
      m_Triangles(label),
      m_ParticlePositions(label),
      m_ParticleNormals(label),
      m_SphereColliderIDs(label),
      m_CollisionSpheres(label),
      m_LateUpdateNode(this)
{
    SetDefaults();
}

Cloth::~Cloth()
{
    // Deactivation releases it first; a cloth deleted without one does not leak it.
    if (m_KitCloth != nullptr)
        m_KitCloth->release();
}

// The constructor relies on this to give the settings their first values, as they have no
// initialisers in the class. It writes the fields directly, so an existing kit cloth keeps its old
// values until ApplySettings runs.
void Cloth::SetDefaults()
{
    m_StretchingStiffness = 1.0f;
    m_BendingStiffness = 0.0f;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0.0f;
    m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_RandomAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0.0f;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

// Settings.

namespace
{
// Logs a value outside 0 to 1 and returns the nearest end of the range, so the caller still stores
// something usable: 1.5 gives 1 and -0.2 gives 0.
float CheckedUnit(float value)
{
    if (value < 0.0f)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ErrorString("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

float CheckedNonNegative(float value)
{
    if (value < 0.0f)
    {
        ErrorString("value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}
} // namespace

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0.0f)
    {
        ErrorString("value must be greater than 0");
        value = 0.0f;
    }
    else if (value > 1.0f)
    {
        ErrorString("value must be smaller than or equal to 1");
        value = 1.0f;
    }
    m_StretchingStiffness = value;
    if (m_KitCloth != nullptr)
    {
        m_KitCloth->setStretchStiffness(PhysicsKit::kClothPhaseVertical, value);
        m_KitCloth->setStretchStiffness(PhysicsKit::kClothPhaseHorizontal, value);
    }
}

void Cloth::SetBendingStiffness(float value)
{
    // The checked value is stored first and then forwarded, so the component and the kit cloth
    // hold the same number. Bending has no call of its own: it is one more phase of the stretch
    // stiffness.
    m_BendingStiffness = CheckedUnit(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setStretchStiffness(PhysicsKit::kClothPhaseBending, m_BendingStiffness);
}

void Cloth::SetUseTethers(bool value)
{
    // The wish is stored as given, but the scale sent is 0 while no particle is fixed. The result
    // depends on m_HasFixedParticles, so this must run again after CreateCloth has worked that
    // out.
    m_UseTethers = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setTetherScale(value && m_HasFixedParticles ? 1.0f : 0.0f);
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setGravityEnabled(value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = CheckedUnit(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setDampingCoefficient(m_Damping);
}

void Cloth::SetWorldAccelerationScale(float value)
{
    m_WorldAccelerationScale = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = CheckedUnit(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = CheckedNonNegative(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setSweptContact(value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    // The count comes from m_Triangles, which a build replaces, so it is kept in a helper that
    // reads the present list. With 300 indices the kit cloth gets 100 virtual particles, or 0 when
    // the setting is off.
    ApplyVirtualParticles();
}

void Cloth::ApplyVirtualParticles()
{
    // One at the centroid of each triangle, or none.
    if (m_KitCloth != nullptr)
        m_KitCloth->setVirtualParticleCount(m_UseVirtualParticles ? uint32_t(m_Triangles.size() / 3) : 0u);
}

void Cloth::SetSolverFrequency(uint32_t value)
{
    // The value is unsigned, so zero is the only one to reject; it is raised to 1.
    if (value == 0)
    {
        ErrorString("value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setSolverFrequency(float(value));
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = CheckedNonNegative(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Feeding each field through its own setter also corrects values that were loaded and never
// checked. The external and random accelerations and the velocity scale are absent because
// LateUpdate reads them afresh.
void Cloth::ApplySettings()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetWorldAccelerationScale(m_WorldAccelerationScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// Life cycle.

SkinnedMeshRenderer* Cloth::GetRenderer() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    // The lookup matches the exact class, which is what makes the static_cast valid. The renderer
    // is looked up on each call and not cached, so callers must handle null.
    return static_cast<SkinnedMeshRenderer*>(GetGameObject().QueryComponentExactType(kSkinnedMeshRendererClassID));
}

Transform* Cloth::GetRootBone() const
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->GetActualRootBone() : nullptr;
}

void Cloth::SetRendererCloth(bool set)
{
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        renderer->SetCloth(set ? this : nullptr);
}

// An existing kit cloth is kept and only asked to wake, which LateUpdate does later; a missing one
// is built. An inactive or absent game object ends with no kit cloth.
void Cloth::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    ApplySettings();
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        if (m_KitCloth != nullptr)
            m_WakeRequested = true;
        else
            CreateCloth();
    }
    else
        ReleaseCloth();
    // Counting starts over, with one suspension for a disabled component. This comes after the
    // build because SetSuspended can only put to sleep a kit cloth that already exists.
    m_SuspendCount = 0;
    if (!GetEnabled())
        SetSuspended(true);
}

void Cloth::SetEnabled(bool enabled)
{
    // Setting the same state twice must do nothing, or the suspension count would drift away from
    // the single suspension that being disabled stands for.
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    SetSuspended(!enabled);
    if (enabled)
    {
        // A cloth enabled again starts at its skinned pose: weight 0 shows only that pose, and the
        // teleport moves the particles onto it. Renewing the last root position keeps movement
        // made while disabled from counting as one frame of huge velocity.
        m_BlendWeight = 0.0f;
        m_Teleport = true;
        SetRendererCloth(true);
        if (Transform* root = GetRootBone())
            m_LastRootPosition = root->GetPosition();
    }
    else
        SetRendererCloth(false);
}

void Cloth::SetSuspended(bool suspend)
{
    // The count changes even without a kit cloth, so the pairs of calls stay balanced.
    m_SuspendCount += suspend ? 1 : -1;
    if (m_KitCloth == nullptr)
        return;
    // A kit cloth that had already fallen asleep by itself is not marked, so ending the suspension
    // does not wake it.
    if (m_SuspendCount != 0 && !m_KitCloth->isSleeping())
    {
        m_KitCloth->putToSleep();
        m_SuspendedByCloth = true;
    }
    else if (m_SuspendedByCloth)
    {
        m_SuspendedByCloth = false;
        m_KitCloth->wakeUp();
    }
}

void Cloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, kLateUpdateExecutionOrder);
}

void Cloth::RemoveFromManager()
{
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
}

void Cloth::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    ReleaseCloth();
}

void Cloth::WillBeDestroyed()
{
    // An inactive cloth enabled again holds its renderer, and is destroyed without a deactivation.
    if (SkinnedMeshRenderer* renderer = GetRenderer(); renderer != nullptr && renderer->GetCloth() == this)
        renderer->SetCloth(nullptr);
    Behaviour::WillBeDestroyed();
}

void Cloth::ReleaseCloth()
{
    if (m_KitCloth != nullptr)
    {
        // The kit cloth owns its fabric and releases it after itself.
        m_KitCloth->release();
        m_KitCloth = nullptr;
    }
    // The renderer is detached even if there was no kit cloth. Zeroing the vertex count makes the
    // next SetSkinnedVertices see a mismatch with a mesh that has vertices, and build again.
    SetRendererCloth(false);
    m_ParticleCount = 0;
    m_RenderVertexCount = 0;
}

void Cloth::LateUpdate()
{
    TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_KitCloth != nullptr)
    {
        Vector3f acceleration = m_ExternalAcceleration;
        float* axes[3] = {&acceleration.x, &acceleration.y, &acceleration.z};
        const float random[3] = {m_RandomAcceleration.x, m_RandomAcceleration.y, m_RandomAcceleration.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // Gives an even spread between minus and plus the setting on each axis: with 4 and r =
            // 0.25 it adds 3 - 1 = 2. Three numbers are drawn per update even if the setting is
            // zero.
            const float r = RandomUnit();
            *axes[axis] += random[axis] * (1.0f - r) - random[axis] * r;
        }
        Transform* root = GetRootBone();
        // Without a root the last position stands in, which makes the velocity below zero.
        const Vector3f position = root != nullptr ? root->GetPosition() : m_LastRootPosition;
        if (m_HasFixedParticles)
        {
            const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
            // Points against the root's movement, so the cloth trails behind it, and grows with
            // the square of the speed. A root that moves 0.1 along x in 0.02 s gives -5, and at
            // scale 0.5 an acceleration of -5 * 5 * 0.5 = -12.5. A cloth with no fixed particle
            // skips this.
            const Vector3f velocity = (m_LastRootPosition - position) * inverseDelta;
            acceleration += velocity * Magnitude(velocity) * m_WorldVelocityScale;
        }
        m_LastRootPosition = position;
        m_KitCloth->setExternalAcceleration(ToKit(acceleration));
    }
    // The blend advances by time, not by frames: at 0.02 s per frame the weight grows by 0.2 and
    // reaches 1 after about five updates. The cap matters because other code tests for exactly 1.
    if (m_BlendWeight < 1.0f)
        m_BlendWeight = std::min(1.0f, m_BlendWeight + deltaTime / kFadeInTime);
    if (m_KitCloth != nullptr && m_WakeRequested && !m_SuspendedByCloth)
        m_KitCloth->wakeUp();
    // Cleared whether or not the cloth was woken, so a request made during a suspension does not
    // linger until later.
    m_WakeRequested = false;
}

// The kit cloth and the mesh.

void Cloth::CreateCloth()
{
    ReleaseCloth();
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", GetInstanceID());
        return;
    }
    // Set before the mesh is examined, so the renderer keeps its reference to this component when
    // a later step gives up.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform* root = renderer->GetActualRootBone();
    if (root == nullptr)
        return;
    m_LastRootPosition = root->GetPosition();
    // Coefficients belong to the particles of one mesh, so another mesh discards them. An ID of 0
    // means that no mesh has been used yet, and then loaded coefficients survive.
    if (m_CachedMesh != 0 && m_CachedMesh != mesh->GetInstanceID())
        m_Coefficients = dynamic_array<ClothConstrainCoefficients>(m_Coefficients.get_memory_label());
    m_CachedMesh = mesh->GetInstanceID();

    CollisionMeshData data;
    if (!ExtractCollisionData(*mesh, data))
    {
        ErrorStringObject("Cannot initialize Cloth: Unable to extract collision mesh", GetInstanceID());
        return;
    }
    m_ParticleCount = uint32_t(data.vertices.size());
    m_RenderVertexCount = uint32_t(data.remap.size());
    m_VertexToParticle.assign(data.remap.begin(), data.remap.end());
    m_Triangles.assign(data.indices.begin(), data.indices.end());
    // A triangle with two equal corners gives way to the last triangle, which is examined next.
    for (size_t i = 0; i + 2 < m_Triangles.size();)
    {
        const uint16_t a = m_Triangles[i], b = m_Triangles[i + 1], c = m_Triangles[i + 2];
        if (a != b && b != c && a != c)
        {
            i += 3;
            continue;
        }
        // The index stays put after the swap, so the moved triangle is checked too. With nine
        // indices and a bad first triangle, indices 6 to 8 move to 0 to 2 and the size drops to 6.
        // Triangle order is not kept.
        const size_t last = m_Triangles.size() - 3;
        std::copy(m_Triangles.begin() + last, m_Triangles.end(), m_Triangles.begin() + i);
        m_Triangles.resize(last);
    }
    m_ParticlePositions.assign(data.vertices.begin(), data.vertices.end());
    ComputeNormals();

    PhysicsManager* manager = GetPhysicsManager();
    PhysicsKit::ClothScene* scene = manager != nullptr ? manager->GetClothScene() : nullptr;
    if (scene == nullptr)
        return;
    const Vector3f gravity = FromKit(scene->getGravity());

    // Missing entries are filled with the defaults, which leave a particle free; surplus ones are
    // cut off. Afterwards there is exactly one entry per particle, and the loops below and in
    // SetSkinnedVertices index on that basis.
    m_Coefficients.resize(m_ParticleCount, ClothConstrainCoefficients());
    m_HasFixedParticles = false;
    const Matrix3x3f scale = root->GetWorldScale3x3();
    dynamic_array<PhysicsKit::ClothParticle> particles(m_ParticleCount, kMemTempAlloc);
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        // The simulation frame has no scale, so the root's world scale goes into the positions
        // themselves.
        m_ParticlePositions[i] = scale.MultiplyVector3(m_ParticlePositions[i]);
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        // The second value is 1 for a particle that may move and 0 for a fixed one. A maxDistance
        // of exactly 0 counts as fixed.
        particles[i] = PhysicsKit::ClothParticle{ToKit(m_ParticlePositions[i]), free ? 1.0f : 0.0f};
        anyFree |= free;
        m_HasFixedParticles |= !free;
    }
    if (!anyFree)
    {
        LogMessage("All cloth particles are fixed so the Cloth component is not initialized", 0, "", __LINE__, kLogModeLog,
                   GetInstanceID());
        return;
    }

    PhysicsKit::ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = m_ParticleCount;
    desc.triangles = m_Triangles.data();
    desc.triangleCount = uint32_t(m_Triangles.size() / 3);
    // The particles are in the root's frame, so world gravity is turned by the inverse of the
    // root's rotation before the fabric is cooked.
    const Vector3f gravityDirection = RotateVectorByQuat(Conjugate(root->GetRotation()), gravity);
    PhysicsKit::ClothFabric* fabric = PhysicsKit::ClothFabric::cook(desc, ToKit(gravityDirection));
    if (fabric == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
        return;
    }
    PhysicsKit::Cloth* cloth = PhysicsKit::Cloth::create(PhysicsKit::Transform(), *fabric, particles.data());
    if (cloth == nullptr)
    {
        // A cloth the kit refused leaves its fabric with us.
        fabric->release();
        ErrorStringObject("Cannot initialize Cloth: Could not create PhysX PxCloth", GetInstanceID());
        return;
    }
    // Must be assigned before SetupColliders, which works through this member. If the scene then
    // refuses the cloth, releasing it frees the fabric too, and the member is cleared again.
    m_KitCloth = cloth;
    SetupColliders();
    cloth->userData = this;
    if (!scene->addCloth(*cloth))
    {
        cloth->release();
        m_KitCloth = nullptr;
        return;
    }
    // Forgets buffers from an earlier build, whose size may not fit the new vertex count.
    // ApplySimulatedVertices does nothing until SetSkinnedVertices supplies new ones.
    m_OutPositions = m_OutNormals = nullptr;
    m_OutStride = 0;
    UpdateBounds();
    ApplySettings();
}

void Cloth::ComputeNormals()
{
    m_ParticleNormals.clear();
    m_ParticleNormals.resize(m_ParticlePositions.size(), Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i + 2 < m_Triangles.size(); i += 3)
    {
        const uint16_t a = m_Triangles[i], b = m_Triangles[i + 1], c = m_Triangles[i + 2];
        // Not normalised: larger triangles weigh more.
        const Vector3f n = Cross(m_ParticlePositions[b] - m_ParticlePositions[a], m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] += n;
        m_ParticleNormals[b] += n;
        m_ParticleNormals[c] += n;
    }
    for (Vector3f& normal : m_ParticleNormals)
    {
        // A particle with no triangles, or whose triangle normals cancel out, gets a zero normal
        // instead of a division by almost nothing.
        const float length = Magnitude(normal);
        normal = length > 1e-5f ? normal / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

void Cloth::SetupColliders()
{
    m_SphereColliderIDs.clear();
    m_Capsules.clear();
    // Returns the collider's index and adds it on first sight, so a sphere shared by several pairs
    // is listed once. Pairs (A, B) and (B, C) give A = 0, B = 1, C = 2 and the capsules (0, 1) and
    // (1, 2).
    auto listed = [this](InstanceID id) -> uint32_t {
        auto found = std::find(m_SphereColliderIDs.begin(), m_SphereColliderIDs.end(), id);
        if (found != m_SphereColliderIDs.end())
            return uint32_t(found - m_SphereColliderIDs.begin());
        m_SphereColliderIDs.push_back(id);
        return uint32_t(m_SphereColliderIDs.size() - 1);
    };
    for (const SpherePair& pair : m_SphereColliders)
    {
        SphereCollider* first = pair.first;
        SphereCollider* second = pair.second;
        // The 0 for an absent collider is only a filler: a capsule is added just when both ends
        // exist and differ. A pair with one collider contributes a lone sphere.
        const uint32_t a = first != nullptr ? listed(first->GetInstanceID()) : 0;
        const uint32_t b = second != nullptr ? listed(second->GetInstanceID()) : 0;
        if (first != nullptr && second != nullptr && first != second)
            m_Capsules.push_back({a, b});
    }
    // Capsule colliders take two indices each after the distinct spheres, the same order in which
    // UpdateCollisionSpheres appends them. With three spheres listed, the first capsule gets 3 and
    // 4. Change both methods together.
    uint32_t next = uint32_t(m_SphereColliderIDs.size());
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
    {
        if (static_cast<CapsuleCollider*>(capsule) == nullptr)
            continue;
        m_Capsules.push_back({next, next + 1});
        next += 2;
    }
    UpdateCollisionSpheres();
    m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
    for (const auto& capsule : m_Capsules)
        m_KitCloth->addCollisionCapsule(capsule.first, capsule.second);
}

void Cloth::UpdateCollisionSpheres()
{
    m_CollisionSpheres.clear();
    Transform* root = GetRootBone();
    if (root == nullptr)
        return;
    const Matrix4x4f toRoot = root->GetWorldToLocalMatrixNoScale();
    const Vector3f unit(1.0f, 1.0f, 1.0f);
    for (InstanceID id : m_SphereColliderIDs)
    {
        Object* object = Object::IDToPointer(id, 0);
        if (object == nullptr || !object->IsDerivedFrom(kSphereColliderClassID))
            continue;
        const auto& sphere = *static_cast<SphereCollider*>(object);
        m_CollisionSpheres.push_back(
            PhysicsKit::ClothSphere{ToKit(toRoot.MultiplyPoint3(sphere.GetWorldCenter())), sphere.GetScaledRadius(unit)});
    }
    for (const PPtr<CapsuleCollider>& reference : m_CapsuleColliders)
    {
        CapsuleCollider* capsule = reference;
        if (capsule == nullptr)
            continue;
        const Vector2f geometry = capsule->GetScaledGeometry(unit);
        Matrix4x4f frame;
        MultiplyMatrices4x4(toRoot, capsule->GetWorldMatrix(), frame);
        // The two end spheres sit on the capsule's own x axis, half of geometry.y to each side: a
        // geometry of (0.5, 2) gives radius 0.5 and centres at x = 1 and x = -1.
        const float half = geometry.y * 0.5f;
        m_CollisionSpheres.push_back(PhysicsKit::ClothSphere{ToKit(frame.MultiplyPoint3(Vector3f(half, 0.0f, 0.0f))), geometry.x});
        m_CollisionSpheres.push_back(PhysicsKit::ClothSphere{ToKit(frame.MultiplyPoint3(Vector3f(-half, 0.0f, 0.0f))), geometry.x});
    }
}

void Cloth::UpdateBounds()
{
    if (m_ParticlePositions.empty())
        return;
    // Starts from the first particle rather than from an empty box at the origin, which would
    // stretch the bounds to include the origin.
    MinMaxAABB box(m_ParticlePositions[0], m_ParticlePositions[0]);
    for (const Vector3f& position : m_ParticlePositions)
        box.Encapsulate(position);
    m_Bounds = ToAABB(box);
}

void Cloth::SetSkinnedVertices(uint8_t* positions, uint8_t* normals, int stride)
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // Rebuilds when the mesh was replaced or its vertex count changed. A build that failed before
    // the count was stored is tried again on each call; one that stopped later, as with all
    // particles fixed, is not repeated while the mesh stays the same.
    if (mesh == nullptr || mesh->GetInstanceID() != m_CachedMesh || mesh->GetVertexCount() != m_RenderVertexCount)
        CreateCloth();
    Transform* root = GetRootBone();
    if (m_KitCloth == nullptr || root == nullptr || positions == nullptr || mesh == nullptr)
        return;
    const PhysicsKit::Transform pose = RootPose(*root);
    m_KitCloth->setTargetPose(pose);
    const uint32_t vertexCount = m_RenderVertexCount;
    // Outside play mode this happens on every call, so the cloth simply follows the skinned pose.
    if (m_Teleport || !IsPlayMode())
    {
        m_Teleport = false;
        dynamic_array<PhysicsKit::ClothParticle> particles(m_ParticleCount, kMemTempAlloc);
        // The present particles are read first because only their positions are replaced; the free
        // or fixed value in each must survive.
        m_KitCloth->getParticles(particles.data());
        for (uint32_t i = 0; i < vertexCount; ++i)
            particles[m_VertexToParticle[i]].pos = ToKit(StridedAt<Vector3f>(positions, stride, i));
        m_KitCloth->setParticles(particles.data(), particles.data());
        m_KitCloth->setGlobalPose(pose);
        m_KitCloth->clearInterpolation();
    }
    const Vector3f lossy = root->GetWorldScale();
    // Distances are single numbers, so an uneven scale is averaged: (1, 2, 3) gives 2, and a
    // maxDistance of 0.5 becomes 1.
    const float scale = (lossy.x + lossy.y + lossy.z) / 3.0f;

    dynamic_array<PhysicsKit::ClothSphere> constraints(m_ParticleCount, kMemTempAlloc);
    bool anyFinite = false;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const uint16_t j = m_VertexToParticle[i];
        const float maxDistance = m_Coefficients[j].maxDistance;
        // The unconstrained value is passed on unscaled, as multiplying the largest float by more
        // than 1 would overflow.
        const bool finite = maxDistance < kUnconstrained;
        constraints[j] = PhysicsKit::ClothSphere{ToKit(StridedAt<Vector3f>(positions, stride, i)),
                                                 finite ? maxDistance * scale : kUnconstrained};
        anyFinite |= finite;
    }
    // The constraints are also needed during the fade-in, even if none is finite, because
    // ApplySimulatedVertices reads the skinned positions back from them. They are removed only
    // once the weight is 1 and every particle is unconstrained.
    if (anyFinite || m_BlendWeight != 1.0f)
        m_KitCloth->setMotionConstraints(constraints.data());
    else if (m_KitCloth->hasMotionConstraints())
        m_KitCloth->setMotionConstraints(nullptr);

    bool separation = false;
    if (normals != nullptr)
    {
        const float meshSize = Magnitude(mesh->GetBounds().m_Extent);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            const uint16_t j = m_VertexToParticle[i];
            // Doubling the unconstrained value overflows to infinity, and the minimum brings it
            // back to the mesh size.
            const float radius = std::min(2.0f * m_Coefficients[j].maxDistance, meshSize);
            // Places a sphere behind the skinned position so that its surface is
            // collisionSphereDistance away. At scale 1, with maxDistance 0.5, a mesh size of 3 and
            // collisionSphereDistance 0.2, the radius is 1 and the centre 1.2 behind, leaving 0.2
            // of room.
            const float distance = m_Coefficients[j].collisionSphereDistance + radius;
            const bool finite = distance < kUnconstrained;
            const Vector3f position = StridedAt<Vector3f>(positions, stride, i) - StridedAt<Vector3f>(normals, stride, i) * distance;
            constraints[j] = PhysicsKit::ClothSphere{ToKit(position), finite ? radius * scale : radius};
            separation |= finite;
        }
    }
    if (separation)
        m_KitCloth->setSeparationConstraints(constraints.data());
    else if (m_KitCloth->hasSeparationConstraints())
        m_KitCloth->setSeparationConstraints(nullptr);

    m_OutPositions = positions;
    m_OutNormals = normals;
    m_OutStride = stride;
    // Colliders move relative to the root, so their spheres are renewed with each call. The
    // capsules are not sent again, since they only hold indices into this list.
    UpdateCollisionSpheres();
    if (!m_CollisionSpheres.empty())
        m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), uint32_t(m_CollisionSpheres.size()));
}

void Cloth::ApplySimulatedVertices()
{
    if (m_OutPositions == nullptr || m_KitCloth == nullptr || m_ParticleCount == 0)
        return;
    dynamic_array<PhysicsKit::ClothParticle> particles(m_ParticleCount, kMemTempAlloc);
    m_KitCloth->getParticles(particles.data());
    // Blending needs the skinned positions held in the motion constraints; without them the
    // simulated positions are used as they are.
    const bool blend = m_BlendWeight != 1.0f && m_KitCloth->hasMotionConstraints();
    dynamic_array<PhysicsKit::ClothSphere> constraints(blend ? m_ParticleCount : 0, kMemTempAlloc);
    if (blend)
        m_KitCloth->getMotionConstraints(constraints.data());
    const float w = m_BlendWeight;
    m_ParticlePositions.resize(m_ParticleCount);
    for (uint32_t j = 0; j < m_ParticleCount; ++j)
    {
        const Vector3f simulated = FromKit(particles[j].pos);
        // At weight 0.2 the result is one fifth simulated and four fifths skinned. The blended
        // positions are kept, so the normals and bounds below match what is drawn.
        m_ParticlePositions[j] = blend ? simulated * w + FromKit(constraints[j].pos) * (1.0f - w) : simulated;
    }
    // Vertices welded into one particle all receive the same position, so seams in the mesh stay
    // closed.
    for (uint32_t i = 0; i < m_RenderVertexCount; ++i)
        *reinterpret_cast<Vector3f*>(m_OutPositions + size_t(m_OutStride) * i) = m_ParticlePositions[m_VertexToParticle[i]];
    if (m_OutNormals != nullptr)
    {
        ComputeNormals();
        for (uint32_t i = 0; i < m_RenderVertexCount; ++i)
            *reinterpret_cast<Vector3f*>(m_OutNormals + size_t(m_OutStride) * i) = m_ParticleNormals[m_VertexToParticle[i]];
    }
    UpdateBounds();
}

void Cloth::RegisterClass()
{
    Object::RegisterClass(kClothClassID, kBehaviourClassID, "Cloth", sizeof(Cloth), &Object::ProduceHelper<Cloth>, false);
}

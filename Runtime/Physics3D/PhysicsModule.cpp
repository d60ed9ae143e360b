/*
 * Carries out the physics interface that other subsystems call: it casts their Component
 * references to rigid bodies, colliders and cloths, and hands mesh and height field data to the
 * physics kit. The casts are unchecked, so the caller must pass a component of the right class.
 * Kit meshes leave as untyped pointers and must come back to the release method of their own kind.
 * The two free functions at the end register the module and delete it.
 */
#include "Runtime/Physics3D/PhysicsModule.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptCollision.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/MemoryStream.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"

// The rotation array is x, y, z, w, the order GetRigidbodyState fills it in, so a state read by
// one can be written back by the other.
void PhysicsModule::SetRigidbodyState(Component& rigidbody, const RigidbodyState& state)
{
    auto& body = static_cast<Rigidbody&>(rigidbody);
    body.SetPosition(state.position);
    body.SetRotation(Quaternionf(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]));
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(const Component& rigidbody, RigidbodyState& state)
{
    const auto& body = static_cast<const Rigidbody&>(rigidbody);
    state.position = body.GetPosition();
    const Quaternionf rotation = body.GetRotation();
    state.rotation[0] = rotation.x;
    state.rotation[1] = rotation.y;
    state.rotation[2] = rotation.z;
    state.rotation[3] = rotation.w;
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(const Component& rigidbody)
{
    return static_cast<const Rigidbody&>(rigidbody).GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManager();
    // Before the manager is loaded there are no settings to read, so callers get 9.81 downward
    // along y.
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

void PhysicsModule::SetCapsuleColliderHeight(Component& capsule, float height)
{
    static_cast<CapsuleCollider&>(capsule).SetHeight(height);
}

// Cooks into a memory stream that starts empty, then lets the kit read the mesh back out of it.
// Any kind but 1 is taken as a triangle mesh, both for cooking and for creation, so the two steps
// agree.
void* PhysicsModule::CreateMeshShape(Mesh& mesh, int kind, const Matrix4x4f& transform, int flags)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    MemoryStream stream(nullptr, 0);
    if (physics == nullptr || !CookCollisionMesh(mesh, kind == 1, transform, flags, stream))
        return nullptr;
    if (kind == 1)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

void* PhysicsModule::CreateMeshFromCookedData(int kind, const void* bytes, size_t byteCount)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    // The stream takes a 32-bit length: 4294967296 bytes would wrap to 0 in the cast below, so
    // longer data is refused.
    if (physics == nullptr || bytes == nullptr || byteCount > UINT32_MAX)
        return nullptr;
    MemoryStream stream(bytes, uint32_t(byteCount));
    if (kind == 1)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

// The pointer must come from a creation call with a kind other than 1; a convex mesh belongs to
// ReleaseConvexMesh. Null is ignored.
void PhysicsModule::ReleaseTriangleMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<PhysicsKit::TriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<PhysicsKit::ConvexMesh*>(mesh)->release();
}

void* PhysicsModule::CreateHeightField(const PhysicsHeightFieldDesc& desc)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    if (physics == nullptr)
        return nullptr;
    PhysicsKit::HeightFieldDesc kitDesc;
    kitDesc.rows = desc.rows;
    kitDesc.columns = desc.columns;
    kitDesc.format = uint32_t(desc.format);
    kitDesc.sampleStride = desc.sampleStride;
    kitDesc.samples = desc.samples;
    kitDesc.thickness = desc.thickness;
    kitDesc.convexEdgeThreshold = desc.convexEdgeThreshold;
    kitDesc.flags = desc.flags;
    return physics->createHeightField(kitDesc);
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    if (heightField != nullptr)
        static_cast<PhysicsKit::HeightField*>(heightField)->release();
}

void PhysicsModule::CookMesh(Mesh& mesh, bool convex, uint32_t target, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    PhysicsKit::Cooking* cooking = GetPxCooking();
    if (cooking == nullptr)
        return;
    // The cooking object is shared, so its parameters are saved here and put back below whether or
    // not the mesh cooks; otherwise later cooking would still aim at this target.
    const PhysicsKit::CookingParams saved = cooking->getParams();
    PhysicsKit::CookingParams params = saved;
    params.targetPlatform = target;
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    if (CookCollisionMesh(mesh, convex, identity, 0, stream))
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetLength());
    cooking->setParams(saved);
}

ScriptingObject* PhysicsModule::CreateScriptCollision(const CollisionRecord& record)
{
    return BuildScriptCollision(record);
}

int PhysicsModule::GetColliderMaterial(const Component& collider)
{
    return static_cast<const Collider&>(collider).GetMaterialReference();
}

void PhysicsModule::UpdateClothMesh(Component& cloth, void* positions, void* normals, void*, int stride, bool apply)
{
    auto& target = static_cast<Cloth&>(cloth);
    target.SetSkinnedVertices(static_cast<uint8_t*>(positions), static_cast<uint8_t*>(normals), stride);
    if (apply)
        target.ApplySimulatedVertices();
}

bool PhysicsModule::GetClothBounds(const Component& cloth, AABB& bounds)
{
    const auto& source = static_cast<const Cloth&>(cloth);
    // Without a kit cloth there are no bounds to take, and the caller's box is left untouched.
    if (source.GetKitCloth() == nullptr)
        return false;
    bounds = source.GetBounds();
    return true;
}

// The argument is handed back untouched, here and in the clean-up.
void* PhysicsModule_Initialize(void* previous)
{
    SetIPhysics(ZOLVA_NEW(PhysicsModule, kMemPhysics)());
    return previous;
}

void* PhysicsModule_Cleanup(void* previous)
{
    auto* module = static_cast<PhysicsModule*>(GetIPhysics());
    // Unregistered before it is deleted, so GetIPhysics does not answer a module that is gone.
    SetIPhysics(nullptr);
    ZOLVA_DELETE(module, kMemPhysics);
    return previous;
}

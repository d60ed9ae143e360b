#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/Modules/IPhysics.h"

// The 3D physics module as other subsystems reach it; one between the module's initialisation and
// clean-up, under the memory label "Physics".
class PhysicsModule final : public IPhysics
{
public:
    void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) override;
    void GetRigidbodyState(const Component& rigidbody, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(const Component& rigidbody) override;
    Vector3f GetGravity() override;
    void SetCapsuleColliderHeight(Component& capsule, float height) override;
    // Kind 0 a triangle mesh, 1 a convex mesh, cooked through memory.
    void* CreateMeshShape(Mesh& mesh, int kind, const Matrix4x4f& transform, int flags) override;
    void* CreateMeshFromCookedData(int kind, const void* bytes, size_t byteCount) override;
    void ReleaseTriangleMesh(void* mesh) override;
    void ReleaseConvexMesh(void* mesh) override;
    void* CreateHeightField(const PhysicsHeightFieldDesc& desc) override;
    void ReleaseHeightField(void* heightField) override;
    ScriptingObject* CreateScriptCollision(const CollisionRecord& record) override;
    int GetColliderMaterial(const Component& collider) override;
    void UpdateClothMesh(Component& cloth, void* positions, void* normals, void* tangents, int stride, bool apply) override;
    bool GetClothBounds(const Component& cloth, AABB& bounds) override;
    // The mesh cooked with the cooking parameters' target platform set to target; empty when the
    // mesh cannot be cooked.
    void CookMesh(Mesh& mesh, bool convex, uint32_t target, std::vector<uint8_t>& bytes);
};

void* PhysicsModule_Initialize(void* previous);
void* PhysicsModule_Cleanup(void* previous);

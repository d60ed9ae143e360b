#pragma once

#include <cstddef>

#include "Runtime/CoreServices/Math/Vector3.h"

#include <cstdint>

class Component;
class Matrix4x4f;
struct AABB;
class Mesh;
struct ScriptingObject;

// One contact of a 3D collision pair, filled by the physics module.
struct CollisionContactRecord
{
    Component* colliderA;
    Component* colliderB;
    Vector3f point;
    Vector3f normal;
};

// A 3D collision pair as the physics module hands it to the script messages: flipped is 0 when the
// message goes to side A, 1 when it goes to side B. Rigidbodies may be null.
struct CollisionRecord
{
    uint8_t flipped;
    Component* rigidbodyA;
    Component* rigidbodyB;
    Component* colliderA;
    Component* colliderB;
    Vector3f relativeVelocity;
    const CollisionContactRecord* contacts;
    int32_t contactCount;
    // The sum over the contacts of normal times impulse.
    Vector3f totalImpulse{0.0f, 0.0f, 0.0f};
};

// The physics kit's height-field description: rows by columns of 32-bit samples (a signed 16-bit
// height, then two material bytes whose top bit asks for tessellation), read with the given
// stride; a negative thickness extends the field below its surface.
struct PhysicsHeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    // 1: 16-bit heights with two material bytes.
    int32_t format = 1;
    uint32_t sampleStride = 0;
    const void* samples = nullptr;
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;
};

// The 3D physics module as other modules read it (GetIPhysics, null while the module is absent;
// every caller tests it). No virtual destructor: the module deletes its own object.
class IPhysics
{
public:
    // A rigid body's pose and velocities, as legacy network state synchronisation exchanges them.
    struct RigidbodyState
    {
        Vector3f position;
        float rotation[4];
        Vector3f velocity;
        Vector3f angularVelocity;
    };
    // Teleports the Rigidbody (class 54) and sets its velocities, in that order.
    virtual void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) {}
    virtual void GetRigidbodyState(const Component& rigidbody, RigidbodyState& state) {}
    // The linear velocity of a Rigidbody (class 54) component.
    virtual Vector3f GetRigidbodyVelocity(const Component& rigidbody) = 0;
    // The physics manager's gravity vector.
    virtual Vector3f GetGravity() = 0;
    // A physics mesh cooked from the mesh's triangles under transform: kind 0 a triangle mesh,
    // 1 a convex mesh; null when the module cannot make one. The caller owns it and frees it with
    // the matching Release. A module without mesh shapes keeps these defaults.
    virtual void* CreateMeshShape(Mesh& mesh, int kind, const Matrix4x4f& transform, int flags) { return nullptr; }
    // A physics mesh read from bytes the physics kit cooked (kind as above); null when the bytes
    // are no such mesh. Owned and released as above.
    virtual void* CreateMeshFromCookedData(int kind, const void* bytes, size_t byteCount) { return nullptr; }
    virtual void ReleaseTriangleMesh(void* mesh) {}
    virtual void ReleaseConvexMesh(void* mesh) {}
    // A kit height field made from the description, whose samples are copied; null when the kit
    // refuses it or the module makes none. The caller owns it and frees it with ReleaseHeightField.
    virtual void* CreateHeightField(const PhysicsHeightFieldDesc& desc) { return nullptr; }
    virtual void ReleaseHeightField(void* heightField) {}
    // A CapsuleCollider's (class 136) height.
    virtual void SetCapsuleColliderHeight(Component& capsule, float height) {}
    // A collider's physic material reference as an instance ID; 0 without one.
    virtual int GetColliderMaterial(const Component& collider) { return 0; }
    // The managed Collision a script's collision message receives (the module builds it with
    // BuildScriptCollision); null from a module that makes none.
    virtual ScriptingObject* CreateScriptCollision(const CollisionRecord& record) { return nullptr; }
    // A Cloth's (class 183) skinned vertices of this frame, one per mesh vertex at the byte stride
    // (normals and tangents may be null; tangents are not read), in its root bone's frame; the
    // buffers receive the simulated vertices, at once when apply is set, else after the cloth step.
    virtual void UpdateClothMesh(Component& cloth, void* positions, void* normals, void* tangents, int stride, bool apply) {}
    // A Cloth's simulated bounds in its root bone's frame; false from a module without cloth.
    virtual bool GetClothBounds(const Component& cloth, AABB& bounds) { return false; }

protected:
    ~IPhysics() = default;
};

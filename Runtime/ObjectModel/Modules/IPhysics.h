#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"

class Component;
class Matrix4x4f;
class Mesh;

// The 3D physics module as other modules read it (GetIPhysics, null while the module is absent;
// every caller tests it). No virtual destructor: the module deletes its own object.
class IPhysics
{
public:
    // The linear velocity of a Rigidbody (class 54) component.
    virtual Vector3f GetRigidbodyVelocity(const Component& rigidbody) = 0;
    // The physics manager's gravity vector.
    virtual Vector3f GetGravity() = 0;
    // A physics mesh cooked from the mesh's triangles under transform: kind 0 a triangle mesh,
    // 1 a convex mesh; null when the module cannot make one. The caller owns it and frees it with
    // the matching Release. A module without mesh shapes keeps these defaults.
    virtual void* CreateMeshShape(Mesh& mesh, int kind, const Matrix4x4f& transform, int flags) { return nullptr; }
    virtual void ReleaseTriangleMesh(void* mesh) {}
    virtual void ReleaseConvexMesh(void* mesh) {}

protected:
    ~IPhysics() = default;
};

#pragma once

#include <cstdint>
#include <string>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Mesh;

// A mesh's triangles as cooking takes them: positions welded by equality, 16-bit indices, and
// each old vertex's new number.
struct CollisionMeshData
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices;
    dynamic_array<uint16_t> remap;
};

// "Mesh asset path" and the (run-time empty) path in quotes; empty for no mesh.
std::string MeshAssetPathForMessage(const Mesh* mesh);
// The mesh's owner path, asset path and name, for error messages.
std::string MeshDescriptionForMessage(const Mesh& mesh);

// Triangle lists and strips of every sub-mesh; false, with an error naming the mesh, for a mesh
// whose data is not readable, a sub-mesh without indices or of another topology. No vertices:
// false, nothing logged.
bool ExtractCollisionData(const Mesh& mesh, CollisionMeshData& data);

// Cooks the mesh, its vertices through scale when transformType is not 0; triangle meshes of a
// mirroring transform (bit 0x4) get flipped normals. Cooking touches no scene, so the loading
// thread may cook.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, int transformType,
                       PhysicsKit::OutputStream& stream);

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Tools/BundleBuilder/BundleSource.h"

class Mesh;

// A mesh as a source block gives it (SourceFormat.md): one position per vertex, optional normals,
// colours, texture coordinates and bone weights of the same count, sub-meshes of a topology and
// 16-bit indices, bind poses and blend shapes. The mesh's own write pass stores it, packed when its
// block gives m_MeshCompression.
struct MeshSource
{
    // One frame at full weight 100: offsets of the named vertices.
    struct BlendShapeSource
    {
        std::string name;
        std::vector<uint32_t> indices;
        std::vector<Vector3f> offsets;
    };

    struct SubMeshSource
    {
        int topology = 0;
        std::vector<uint16_t> indices;
        int line = 0;
    };

    // The built object the geometry goes into.
    size_t mesh = 0;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA> colors;
    std::vector<Vector2f> uvs;
    // The texture coordinates are stored as 16-bit floats, the form a device without half-float
    // vertex data converts when the mesh is uploaded.
    bool halfUVs = false;
    std::vector<SubMeshSource> subMeshes;
    // Per vertex: first bone, its weight, second bone, its weight.
    std::vector<std::array<float, 4>> boneWeights;
    // Per bone, row by row.
    std::vector<std::array<float, 16>> bindPoses;
    std::vector<BlendShapeSource> blendShapes;
};

// A built-in shape instead of positions: "cube" (edge size, 1 by default), "sphere" (radius, 0.5,
// with segments around and half as many rings, 16), "plane" (size square in the XZ plane facing
// +Y, 10, segments per side, 10); with normals, texture coordinates and one triangle sub-mesh whose
// front faces look outwards. False with a message for an unknown name or a size out of range.
bool MakePrimitiveSource(const std::string& primitive, float size, float radius, int segments, MeshSource& source,
                         std::string& error);

// Moves the geometry fields of block into source and every other field into rest. False, with
// the message and its line, for a field of the wrong shape.
bool ReadMeshSource(const SourceBlock& block, MeshSource& source, SourceBlock& rest, std::string& error, int& errorLine);

// Gives mesh the source's vertices, sub-meshes and bounds. False, with the message and its line,
// when the engine refuses a sub-mesh's indices.
bool ApplyMeshSource(const MeshSource& source, Mesh& mesh, std::string& error, int& errorLine);

// The unit quad of the built-in resources: corners at ±0.5 in the XY plane facing -Z (its
// triangles clockwise as a camera looking along +Z sees them), normals -Z, texture coordinates
// 0 to 1 from the lower-left corner.
MeshSource MakeUnitQuadSource();

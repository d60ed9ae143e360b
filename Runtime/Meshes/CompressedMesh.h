#pragma once

#include <cstdint>

#include "Runtime/Meshes/PackedBitVector.h"

class Mesh;

// Bits per item of each compression level (1 to 3); every other level gives the all -1 row of
// an uncompressed mesh, which must never be packed with.
struct CompressionBitSizes
{
    int positions;
    int normals; // and tangents
    int uvs;
    int colors;
};
CompressionBitSizes GetCompressionBitSizes(int level);

// The quantised, bit-packed form of a mesh's vertex data, index buffer and bone influences, in
// the order a serialized file stores them. Sub-meshes, bind poses, blend shapes and bounds are
// stored beside it, not in it.
struct CompressedMesh
{
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorFloat m_Tangents;
    PackedBitVector m_Weights;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    // 4 bits per texture-coordinate set: (dimension - 1) | 4 when present.
    uint32_t m_UVInfo = 0;

    // Fills every member from mesh, which is not changed. Positions, normals and tangents are read
    // only from float channels of at least 3, 3 and 4 components.
    void Compress(const Mesh& mesh, const CompressionBitSizes& bits);
    // The vertex counts of the members agree with each other, every member's bytes hold its items,
    // and the mesh stays within kMaxVertices and kMaxIndices.
    bool IsValid() const;
    // Zero-bit members store nothing, so without limits a few bytes could claim billions of
    // vertices or indices. 16-bit indices reach no vertex past the first 65536, and 2^22 indices
    // are over twenty times the triangles such a mesh usually has.
    static constexpr uint32_t kMaxVertices = 65536;
    static constexpr uint32_t kMaxIndices = 1u << 22;
    // Rebuilds mesh's vertex data, index buffer and bone influences. A corrupt record logs
    // "Corrupt compressed mesh" and leaves the mesh as it was.
    void Decompress(Mesh& mesh) const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

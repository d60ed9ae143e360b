#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/VertexData/VertexData.h"

// The CPU data of a mesh, shared by reference count between the mesh (the only writer, on the
// main thread) and readers on other threads (device uploads, skinning jobs). The mesh copies the
// block before it writes while any other reference exists, so readers keep a consistent
// snapshot without locks. Allocated under kMemVertexData; the last Release destroys it.
class SharedMeshData : public ThreadSharedObject
{
public:
    // meshLabel: the label of the owning mesh, for the bind poses and bone influences.
    explicit SharedMeshData(MemLabelId meshLabel);
    // A deep copy with a count of 1.
    SharedMeshData(const SharedMeshData& other);
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    VertexData m_VertexData;
    // The 16-bit indices of every sub-mesh, native byte order.
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<Matrix4x4f> m_BindPose;
    // Empty, or one record per vertex.
    dynamic_array<BoneInfluence4> m_Skin;
    // Skinning caches derived from m_Skin on request (Mesh::GetBoneWeights): the influences
    // reduced to two bones (weights renormalised) and to the first bone's index.
    dynamic_array<BoneInfluence2> m_TwoBoneWeights;
    dynamic_array<int32_t> m_OneBoneIndices;

protected:
    ~SharedMeshData() override = default;
};

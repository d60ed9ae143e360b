/*
 * Builds a mesh's CPU data block, either empty or as a deep copy of another block.
 */
#include "Runtime/Meshes/SharedMeshData.h"

SharedMeshData::SharedMeshData(MemLabelId meshLabel)
    : ThreadSharedObject(kMemVertexData),
      m_IndexBuffer(kMemVertexData),
      m_BindPose(meshLabel),
      m_Skin(meshLabel),
      m_TwoBoneWeights(meshLabel),
      m_OneBoneIndices(meshLabel)
{
}

// Constructs the base afresh, so the copy does not inherit the source's reference count. Passing
// the source's own channel mask keeps its vertex channels.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(kMemVertexData),
      m_VertexData(other.m_VertexData, other.m_VertexData.GetChannelMask()),
      m_IndexBuffer(other.m_IndexBuffer),
      m_BindPose(other.m_BindPose),
      m_Skin(other.m_Skin),
      m_TwoBoneWeights(other.m_TwoBoneWeights),
      m_OneBoneIndices(other.m_OneBoneIndices)
{
}

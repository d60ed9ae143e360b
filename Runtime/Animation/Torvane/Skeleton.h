#pragma once

// The skeleton records of the avatar blob and the operations on them. In a skeleton node 0 is
// the root and every other node's parent has a smaller index; a pose belongs to a skeleton when
// their counts are equal. Index arrays hold signed node indices, -1 for no node.

#include <cstdint>

#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Animation/Torvane/MathTypes.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/Animation/Torvane/OffsetPtr.h"

namespace torvane
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

// A new limit has its minimum above its maximum.
struct Limit
{
    float4 m_Min = float4(1.0f, 1.0f, 1.0f, 1.0f);
    float4 m_Max = float4(-1.0f, -1.0f, -1.0f, -1.0f);

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct Axes
{
    float4 m_PreQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_PostQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// m_Node and m_ID share the node count; each is stored with its own count.
struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_Node", m_Count, m_Node);
        TransferPairedBlobArray(transfer, "m_ID", m_Count, m_ID);
        TransferBlobArray(transfer, "m_AxesArray", m_AxesCount, m_AxesArray);
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_X", m_Count, m_X);
    }
};

// n nodes with both fields -1, n IDs left uninitialised and m default axes; null when the
// allocator refuses a block (what was taken stays with the allocator).
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
// A pose of identities for the skeleton's nodes; null when the allocator refuses.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
// Null is ignored.
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);

// The destination's arrays must already hold the source's counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination);
// The first min(source, destination) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i below count and inside the source; an entry -1 (a node the
// destination lacks) or past the destination is skipped.
void CopySkeletonPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);

// The smallest node index with the ID, else -1.
int32_t FindSkeletonNodeIndex(const Skeleton& skeleton, uint32_t id);
// output[i] = the target node with source node i's ID, or -1; output holds the source's count.
void BuildSkeletonIndexArray(int32_t* output, const Skeleton& source, const Skeleton& target);
// output[j] = the last source node i with index[i] == j, or -1; output holds the target's count.
void BuildSkeletonReverseIndexArray(int32_t* output, const int32_t* index, const Skeleton& source, const Skeleton& target);

// Null when animators can walk the skeleton: node 0 the root, every other node's parent before it,
// every node's axes inside the axes array. Else the broken rule, for the owner's error.
const char* FindSkeletonFault(const Skeleton& skeleton);

// global[0] = local[0], global[j] = global[parent(j)] ∘ local[j]; both poses hold the skeleton's count.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
} // namespace torvane

/*
 * Allocates, copies, matches, checks and poses the avatar's skeleton records. Creation takes a
 * block for the record and one for each array from the caller's allocator, and gives them back
 * when one is refused; the copies write into arrays that already exist. Index arrays, built by
 * matching node IDs, link two skeletons and can drive the copy of a pose from one to the other.
 * FindSkeletonFault tests the parents-first order that lets SkeletonPoseComputeGlobal finish in a
 * single pass.
 */
#include "Runtime/Animation/Torvane/Skeleton.h"

#include <algorithm>
#include <new>

namespace torvane
{
namespace
{
// count elements, or null for none; a refused block is noted in failed.
template<class T>
T* NewNodes(memory::Allocator& allocator, uint32_t count, size_t alignment, bool& failed)
{
    T* elements = memory::NewArray<T>(allocator, count, alignment);
    // A count of zero is no failure, so a skeleton without axes can be created. Once set, the flag
    // stays set through the later calls.
    failed = failed || (count > 0 && elements == nullptr);
    return elements;
}
} // namespace

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(Skeleton), alignof(Skeleton));
    if (block == nullptr)
        return nullptr;
    Skeleton* skeleton = new (block) Skeleton();
    bool failed = false;
    skeleton->m_Count = nodeCount;
    skeleton->m_Node.Set(NewNodes<Node>(allocator, nodeCount, 4, failed));
    skeleton->m_ID.Set(NewNodes<uint32_t>(allocator, nodeCount, 4, failed));
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray.Set(NewNodes<Axes>(allocator, axesCount, 16, failed));
    if (!failed)
        return skeleton;
    // The arrays go back before the record, because their addresses can be found only through it.
    allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton->m_ID.Get());
    allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
    return nullptr;
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(SkeletonPose), alignof(SkeletonPose));
    if (block == nullptr)
        return nullptr;
    SkeletonPose* pose = new (block) SkeletonPose();
    bool failed = false;
    pose->m_Count = skeleton.m_Count;
    pose->m_X.Set(NewNodes<xform>(allocator, skeleton.m_Count, 16, failed));
    if (!failed)
        return pose;
    // The flag means the transforms were refused, so the record is the one block to return.
    allocator.Deallocate(pose);
    return nullptr;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

void CopySkeletonPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    for (uint32_t i = 0; i < count && i < source.m_Count; ++i)
        if (index[i] >= 0 && uint32_t(index[i]) < destination.m_Count)
            destination.m_X[index[i]] = source.m_X[i];
}

int32_t FindSkeletonNodeIndex(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

void BuildSkeletonIndexArray(int32_t* output, const Skeleton& source, const Skeleton& target)
{
    // Each source node walks the target, so the work grows with the product of the counts. Source
    // IDs 5, 8, 9 against target IDs 9, 5 give 1, -1, 0.
    for (uint32_t i = 0; i < source.m_Count; ++i)
        output[i] = FindSkeletonNodeIndex(target, source.m_ID[i]);
}

void BuildSkeletonReverseIndexArray(int32_t* output, const int32_t* index, const Skeleton& source, const Skeleton& target)
{
    // Target nodes that no source node maps to must read -1. The index 1, -1, 0 over a target of
    // three nodes gives 2, 0, -1.
    std::fill(output, output + target.m_Count, -1);
    for (uint32_t i = 0; i < source.m_Count; ++i)
        if (index[i] != -1)
            output[index[i]] = int32_t(i);
}

const char* FindSkeletonFault(const Skeleton& skeleton)
{
    if (skeleton.m_Count > 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return "a skeleton's nodes and IDs must be present for every node";
    if (skeleton.m_AxesCount > 0 && skeleton.m_AxesArray.IsNull())
        return "a skeleton's axes must be present";
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // Node 3 may have parent 0, 1 or 2. The rule also excludes loops, since each step to a
        // parent lowers the index.
        if (i == 0 ? node.m_ParentId != -1 : node.m_ParentId < 0 || uint32_t(node.m_ParentId) >= i)
            return "every skeleton node's parent must come before it";
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && uint32_t(node.m_AxesId) >= skeleton.m_AxesCount))
            return "every skeleton node's axes must lie inside the skeleton's axes";
    }
    return nullptr;
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    // The parent's global transform is final by now; a node stored before its parent would be
    // composed with an old one.
    for (uint32_t j = 1; j < skeleton.m_Count; ++j)
        global.m_X[j] = Compose(global.m_X[skeleton.m_Node[j].m_ParentId], local.m_X[j]);
}
} // namespace torvane

#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"

#include <cstring>
#include <new>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
// The record's size rounded up so that the matrices after it keep the block's alignment.
constexpr size_t kHeaderSize = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);
constexpr size_t kBlockAlignment = 64;
} // namespace

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendShapeCount)
{
    // A renderer without bones or shapes may still need one matrix (a cloth's root scale).
    const size_t matrices = boneCount == 0 && blendShapeCount == 0 ? 1 : size_t(boneCount);
    const size_t size = kHeaderSize + matrices * sizeof(Matrix4x4f) + size_t(blendShapeCount) * sizeof(float);
    void* block = ZOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, size, kBlockAlignment);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, kHeaderSize);
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    uint8_t* after = static_cast<uint8_t*>(block) + kHeaderSize;
    if (boneCount != 0)
        info->skinMatrices = reinterpret_cast<Matrix4x4f*>(after);
    if (blendShapeCount != 0)
        info->blendShapeWeights = reinterpret_cast<float*>(after + matrices * sizeof(Matrix4x4f));
    return info;
}

void SkinMeshInfo::Release(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    if (!info->poseFence.IsEmpty())
        SyncFence(info->poseFence);
    if (info->sharedMeshData != nullptr)
        info->sharedMeshData->Release();
    info->~SkinMeshInfo();
    ZOLVA_FREE(kMemTempJobAlloc, info);
}

/*
 * Allocates and frees the sampling state of an animation set's clips. CreateClipMemories walks the
 * set, gives each clip that has data its own cursor and key cache, and adds one shared buffer long
 * enough for the largest clip. A refused allocation ends in DestroyClipMemories, which copes with
 * half-built state.
 */
#include "Runtime/Animation/Torvane/ClipMemory.h"

#include <algorithm>
#include <limits>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"

namespace torvane
{
namespace animation
{
// 0 would be a valid clip time and so could pass for a sampling already made.
ClipMemory::ClipMemory() : m_CursorTime(-std::numeric_limits<float>::infinity()) {}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t curveCount, memory::Allocator& allocator)
{
    auto* clipMemory = memory::NewArray<ClipMemory>(allocator, 1);
    if (clipMemory == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (streamed != 0)
    {
        // Widened before multiplying, so the product is not cut to 32 bits: 3 streamed curves take
        // 15 floats.
        clipMemory->m_Cache = memory::NewArray<float>(allocator, size_t(streamed) * kClipStreamedCacheStride);
        if (clipMemory->m_Cache == nullptr)
        {
            allocator.Deallocate(clipMemory);
            return nullptr;
        }
    }
    clipMemory->m_StreamedCurveCount = streamed;
    // A count that stops inside the sampled curves leaves no constant to copy.
    const uint32_t sampled = streamed + clip.m_DenseClip.m_CurveCount;
    // With 4 streamed, 6 dense and 5 constant curves, a count of 12 copies 2 constants, 20 copies
    // all 5 and 8 copies none. The comparison keeps the unsigned subtraction from wrapping.
    clipMemory->m_ConstantCount = curveCount > sampled ? std::min(curveCount - sampled, clip.m_ConstantClip.dataSize) : 0;
    return clipMemory;
}

void DestroyClipMemory(ClipMemory* clipMemory, memory::Allocator& allocator)
{
    if (clipMemory == nullptr)
        return;
    if (clipMemory->m_Cache != nullptr)
        allocator.Deallocate(clipMemory->m_Cache);
    allocator.Deallocate(clipMemory);
}

ClipMemories* CreateClipMemories(const AnimationSet& set, bool useStoredCurveCount, memory::Allocator& allocator,
                                 memory::Allocator& rarelyRead)
{
    auto* memories = memory::NewArray<ClipMemories>(allocator, 1);
    if (memories == nullptr)
        return nullptr;
    memories->m_Count = set.m_ClipCount;
    // Entries of clips without data are not written below, so the array has to start out as null
    // pointers.
    memories->m_Memories = memory::NewArray<ClipMemory*>(allocator, set.m_ClipCount);
    // A set without clips succeeds even when its array is null.
    bool made = set.m_ClipCount == 0 || memories->m_Memories != nullptr;
    uint32_t largest = 0;
    for (uint32_t i = 0; made && i < set.m_ClipCount; ++i)
    {
        const ClipMuscleConstant* constant = set.m_ClipArray[i].m_Clip;
        if (constant == nullptr || constant->m_Clip.IsNull())
            continue;
        const Clip& clip = *constant->m_Clip;
        const uint32_t total = GetClipCurveCount(clip);
        const int32_t stored = set.m_ClipArray[i].m_TotalUsedOptimizedCurveCount;
        // A negative stored count becomes 0; cast directly, -1 would turn into 4294967295 curves.
        const uint32_t used = useStoredCurveCount ? uint32_t(std::max(stored, 0)) : total;
        memories->m_Memories[i] = CreateClipMemory(clip, used, allocator);
        made = memories->m_Memories[i] != nullptr;
        // Measured by the clip's full total even when fewer curves are used, so the buffer fits a
        // complete sampling.
        largest = std::max(largest, total);
    }
    if (made && largest != 0)
    {
        memories->m_Buffer = memory::NewArray<float>(rarelyRead, largest);
        memories->m_BufferCount = largest;
        made = memories->m_Buffer != nullptr;
    }
    if (!made)
    {
        DestroyClipMemories(memories, allocator, rarelyRead);
        return nullptr;
    }
    return memories;
}

void DestroyClipMemories(ClipMemories* memories, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    if (memories == nullptr)
        return;
    if (memories->m_Memories != nullptr)
    {
        // After a failed creation the entries past the failing clip are still null, which
        // DestroyClipMemory skips.
        for (uint32_t i = 0; i < memories->m_Count; ++i)
            DestroyClipMemory(memories->m_Memories[i], allocator);
        allocator.Deallocate(memories->m_Memories);
    }
    if (memories->m_Buffer != nullptr)
        rarelyRead.Deallocate(memories->m_Buffer);
    allocator.Deallocate(memories);
}
} // namespace animation
} // namespace torvane

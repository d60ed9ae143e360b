/*
 * Creates clip records in an allocator, and checks or clears a stored clip's curves so that its
 * counts can be relied on for sizing buffers.
 */
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace torvane
{
ValueConstant* ValueConstant::NewArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(ValueConstant) * size_t(count), alignment);
    if (block == nullptr)
        return nullptr;
    auto* elements = static_cast<ValueConstant*>(block);
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) ValueConstant();
    return elements;
}

namespace animation
{
ClipMuscleConstant::ClipMuscleConstant()
{
    // 0 is a valid curve index, so only a negative value can mark a slot as unbound.
    std::fill(std::begin(m_IndexArray), std::end(m_IndexArray), -1);
}

ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipMuscleConstant), 16);
    return block != nullptr ? new (block) ClipMuscleConstant() : nullptr;
}

const char* FindClipDamage(const Clip& clip)
{
    // Every streamed curve has a key (its curve index and four coefficients) in a frame after that
    // frame's time and key count.
    const StreamedClip& streamed = clip.m_StreamedClip;
    // 3 curves need at least 3 * 5 + 2 = 17 words. The 64-bit product cannot wrap for a huge
    // count.
    if (streamed.curveCount != 0 && uint64_t(streamed.curveCount) * 5 + 2 > streamed.dataSize)
        return "more streamed curves than its key data holds";
    const DenseClip& dense = clip.m_DenseClip;
    // Negative counts have to be turned away before the next check, whose unsigned cast would make
    // them enormous. No frames are fine when there are no dense curves.
    if (dense.m_FrameCount < 0 || (dense.m_CurveCount != 0 && dense.m_FrameCount == 0))
        return "a dense clip without frames";
    if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
        return "fewer dense samples than its frames and curves need";
    return nullptr;
}

// Only the curves are reset; m_Binding stays, and GetClipCurveCount then gives 0.
void EmptyClipCurves(Clip& clip)
{
    clip.m_StreamedClip = StreamedClip();
    clip.m_DenseClip = DenseClip();
    clip.m_ConstantClip = ConstantClip();
}
} // namespace animation
} // namespace torvane

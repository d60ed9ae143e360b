#pragma once

// The per-animator sampling state of an animation set's clips: for each clip the forward cursor
// through its streamed curves with the last key read per curve, and one buffer every clip of the
// set can be sampled into. Created when an animator binds its controller, touched only by that
// animator's evaluation.

#include <cstdint>

#include "Runtime/Animation/Torvane/Memory.h"

namespace torvane
{
namespace animation
{
struct AnimationSet;
struct Clip;

struct ClipMemory
{
    // Per streamed curve the last key read: t0, a, b, c, d; null without streamed curves.
    float* m_Cache = nullptr;
    uint32_t m_StreamedCurveCount = 0;
    // Time of the last streamed sampling; -infinity when nothing was read yet.
    float m_CursorTime;
    // Byte offset in the stream of the first frame not yet read.
    uint32_t m_CursorOffset = 0;
    // Constant curves to copy when every curve is sampled.
    uint32_t m_ConstantCount = 0;

    ClipMemory();
};

struct ClipMemories
{
    uint32_t m_Count = 0;
    // Per clip of the set, null when the clip has no data.
    ClipMemory** m_Memories = nullptr;
    // As long as the largest curve count of the set's clips; null when no clip has a curve.
    float* m_Buffer = nullptr;
    uint32_t m_BufferCount = 0;
};

enum
{
    kClipStreamedCacheStride = 5
};

// The number of curves of each encoding: streamed first, then dense, then constant.
uint32_t GetClipCurveCount(const Clip& clip);

// With curveCount curves to sample (the clip's own total, or fewer when trailing constants need
// no sampling). Null when the allocator refuses.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t curveCount, memory::Allocator& allocator);
// Null is ignored.
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);

// One memory per clip of the set; with useStoredCurveCount each clip samples the curves the set
// evaluates for it, else all of its own. The buffer, which only clips read through it use, comes
// from rarelyRead, the rest from allocator. Null when an allocator refuses (nothing is left behind).
ClipMemories* CreateClipMemories(const AnimationSet& set, bool useStoredCurveCount, memory::Allocator& allocator,
                                 memory::Allocator& rarelyRead);
// Null is ignored; with the two allocators the memories were made with.
void DestroyClipMemories(ClipMemories* memories, memory::Allocator& allocator, memory::Allocator& rarelyRead);
} // namespace animation
} // namespace torvane

/*
 * Appends one zeroed light block to the byte array shared by a loop call's objects.
 */
#include "Runtime/Cameras/RenderLoops/ForwardLightsBlock.h"

#include <new>

uint32_t AppendForwardLightsBlock(dynamic_array<uint8_t>& blocks)
{
    constexpr size_t kAlign = alignof(ForwardLightsBlock);
    static_assert(kAlign >= alignof(const ActiveLight*), "the light pointers follow the block in place");
    // Rounds the size up: with an alignment of 8, 13 becomes 16.
    const size_t offset = (blocks.size() + kAlign - 1) & ~(kAlign - 1);
    blocks.resize(offset + sizeof(ForwardLightsBlock));
    new (blocks.data() + offset) ForwardLightsBlock{};
    return uint32_t(offset);
}

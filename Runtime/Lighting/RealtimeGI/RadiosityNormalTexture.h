#pragma once

#include <cstdint>

namespace GIKit
{
class IStream;
}

// A GI system's normal texture ("rnt" file: int32 width, int32 height, then width × height 32-bit
// texels). One kit block ("imageSize + 16 16"): the two sizes in a 16-byte header, then the
// texels. Free with DestroyRadiosityNormalTexture.
struct RadiosityNormalTexture
{
    int32_t width;
    int32_t height;

    uint32_t* GetTexels() { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(this) + kHeaderSize); }
    const uint32_t* GetTexels() const
    {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(this) + kHeaderSize);
    }

    static constexpr int kHeaderSize = 16;
};

// Null when a size cannot be read, a size is negative, the texel bytes do not fit in 32 bits or
// run past the end of the stream (all refused before anything is allocated), the block cannot be
// had, or the texels end early.
RadiosityNormalTexture* ReadRadiosityNormalTexture(GIKit::IStream& stream);
void DestroyRadiosityNormalTexture(RadiosityNormalTexture* texture);

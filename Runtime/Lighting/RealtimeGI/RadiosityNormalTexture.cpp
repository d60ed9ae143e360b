/*
 * Loads a normal texture from a kit stream into one kit block, and frees such a block. The stream
 * is probed for the texels before the block is allocated, and a short read afterwards gives the
 * block back.
 */
#include "Runtime/Lighting/RealtimeGI/RadiosityNormalTexture.h"

#include <limits>

#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitStream.h"

namespace
{
const char kDescription[] = "imageSize + 16 16";
}

RadiosityNormalTexture* ReadRadiosityNormalTexture(GIKit::IStream& stream)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return nullptr;
    // The sizes come from a file: the texel bytes must be sane and present before the block is made.
    const int64_t texelBytes = int64_t(width) * int64_t(height) * 4;
    if (width < 0 || height < 0 || texelBytes > std::numeric_limits<int32_t>::max())
        return nullptr;
    const int64_t position = stream.GetPosition();
    // Seeking to the end of the texels shows whether the stream holds them; the second seek
    // returns to the first texel for the read below.
    if (!stream.SetPosition(position + texelBytes) || !stream.SetPosition(position))
        return nullptr;

    void* memory = GIKit::Allocate(size_t(RadiosityNormalTexture::kHeaderSize + texelBytes), 16, __FILE__, __LINE__, kDescription);
    if (memory == nullptr)
        return nullptr;
    auto* texture = static_cast<RadiosityNormalTexture*>(memory);
    texture->width = width;
    texture->height = height;
    const size_t count = size_t(width) * size_t(height);
    // A texture with a zero side has no texels: it is returned as a block of just the 16-byte
    // header, without a read.
    if (count > 0 && stream.Read(texture->GetTexels(), 4, count) != count)
    {
        DestroyRadiosityNormalTexture(texture);
        return nullptr;
    }
    return texture;
}

void DestroyRadiosityNormalTexture(RadiosityNormalTexture* texture)
{
    GIKit::Free(texture, __FILE__, __LINE__, kDescription);
}

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Reads the bytes of a raw block whose stored count was just read: at most capacity bytes go to
// buffer (none when it is null), the rest of the stored bytes are skipped. Returns the bytes copied.
template<class TransferFunction>
size_t ReadTypelessBytes(TransferFunction& transfer, uint32_t storedCount, void* buffer, size_t capacity)
{
    const size_t copied = buffer != nullptr ? std::min<size_t>(storedCount, capacity) : 0;
    if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
    {
        transfer.TransferTypelessDataBytes(uint32_t(copied), buffer);
    }
    else
    {
        if (storedCount == 0)
            return 0;
        BlockCacheReader& cache = transfer.GetCacheReader();
        if (copied > 0)
            cache.ReadBytes(buffer, copied);
        if (storedCount > copied)
            cache.Skip(storedCount - copied);
        cache.Align4();
    }
    return copied;
}

// Reverses the byte order of pixel data read from a big-endian file: 16-bit units for formats 2,
// 7 and 13, 32-bit units for format 6; other formats are byte data. A trailing partial unit is
// left alone.
void ByteSwapImageData(uint8_t* data, size_t size, int format);

// Whether a stored 2D texture description can be loaded: sides in 0..16384, a valid format, at
// least one image, and an image size covering the chain the description needs, all images
// together fitting 32 bits.
bool IsStoredTextureValid(int width, int height, int format, int imageSize, int imageCount, bool mipMap);

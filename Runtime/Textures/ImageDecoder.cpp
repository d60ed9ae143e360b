/*
 * Feeds encoded pictures to a decoder subclass through one read callback, whether the bytes lie in
 * memory or come from the caller's own reader. OpenMemory wraps the bytes in a MemorySource held
 * by the decoder and goes on through Open, which stores the callback before it calls the
 * subclass's ReadHeader.
 */
#include "Runtime/Textures/ImageDecoder.h"

#include <algorithm>
#include <cstring>

// Row 0 is the bottom of the picture; W white, R red.
const uint8_t kLoadImagePlaceholder[192] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, // WWWRRWWW
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, // WWWRRWWW
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, // WWWWWWWW
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, // WWWRRWWW
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, // WWWWRRWW
    255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, // WRRWWRRW
    255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, // WRRWWRRW
    255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, // WWRRRRWW
};

size_t MemoryReadCallback(void* source, uint8_t* destination, size_t count)
{
    ImageDecoder::MemorySource& memory = *static_cast<ImageDecoder::MemorySource*>(source);
    // A request past the end is cut to what is left: with 10 bytes remaining, asking for 64
    // delivers 10 and the next call returns 0.
    const size_t copied = std::min(count, memory.remaining);
    if (copied > 0)
        std::memcpy(destination, memory.position, copied);
    memory.position += copied;
    memory.remaining -= copied;
    return copied;
}

void ImageDecoder::OpenMemory(const uint8_t* data, size_t size)
{
    if (data == nullptr)
    {
        Fail();
        return;
    }
    // Kept in a member because the callback holds a pointer to it and advances it on reads that
    // happen after this function has returned.
    m_MemorySource = MemorySource{data, size};
    Open(&MemoryReadCallback, &m_MemorySource);
}

void ImageDecoder::Open(ReadCallback callback, void* userData)
{
    m_ReadCallback = callback;
    m_ReadUserData = userData;
    ReadHeader();
}

#pragma once

#include <cstddef>
#include <cstdint>

// Decodes one compressed picture (PNG or JPEG) into caller memory. Decoders never log: any error
// marks the decoder failed, sets width and height to 0, and makes every later step do nothing.
// Input is untrusted.
class ImageDecoder
{
public:
    // Delivers up to count bytes into destination; returns how many were delivered.
    using ReadCallback = size_t (*)(void* userData, uint8_t* destination, size_t count);

    struct MemorySource
    {
        const uint8_t* position;
        size_t remaining;
    };

    enum DecodeFlags
    {
        kDecodeRowsBottomUp = 1 // the picture's top row goes to the last row of the destination
    };

    virtual ~ImageDecoder() = default;

    // Opens on bytes in memory (borrowed until the decoder is done) and reads the header; null data
    // fails the decoder.
    void OpenMemory(const uint8_t* data, size_t size);
    // Opens on a read callback and reads the header.
    void Open(ReadCallback callback, void* userData);
    virtual void ReadHeader() = 0;
    // Writes height rows of width pixels in format (a TextureFormat the decoder supports), rowBytes
    // apart. Rows that would not fit rowBytes fail the decode before anything is written.
    virtual void Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t format) = 0;

    bool IsFailed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

protected:
    size_t Read(uint8_t* destination, size_t count) { return m_ReadCallback(m_ReadUserData, destination, count); }
    void Fail()
    {
        m_Failed = true;
        m_Width = 0;
        m_Height = 0;
    }

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    ReadCallback m_ReadCallback = nullptr;
    void* m_ReadUserData = nullptr;
    MemorySource m_MemorySource{};
};

// Copies min(count, remaining) bytes from a MemorySource and advances it.
size_t MemoryReadCallback(void* source, uint8_t* destination, size_t count);

// The 8 x 8 RGB24 picture shown when nothing could be decoded: a red question mark on white, rows
// bottom-up.
extern const uint8_t kLoadImagePlaceholder[192];

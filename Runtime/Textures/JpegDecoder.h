#pragma once

#include "Runtime/Textures/ImageDecoder.h"

struct jpeg_decompress_struct;
struct JpegErrorManager;

// JPEG through libjpeg (version-62 interface with the colour-space extensions). Decodes to RGB24,
// RGBA32, ARGB32, BGR24 or BGRA32. Input that ends early is completed with an end-of-image marker,
// so a cut picture still decodes (its missing part as libjpeg fills it).
class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t format) override;

private:
    // The source manager's refill: reads 64 KiB, appending 0xFF 0xD9 after a short read.
    static int FillInputBuffer(jpeg_decompress_struct* decompress);
    static void SkipInputData(jpeg_decompress_struct* decompress, long count);

    void InstallSource();
    // Destroys the decompression object and frees both blocks; safe to call twice.
    void Cleanup();
    void FailAndCleanup();

    jpeg_decompress_struct* m_Decompress = nullptr;
    JpegErrorManager* m_Error = nullptr;
};

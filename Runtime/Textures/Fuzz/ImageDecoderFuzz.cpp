// Feeds arbitrary bytes to the PNG and JPEG decoders: the header, then a decode into a buffer of
// exactly the announced size, in every target layout each decoder supports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Textures/JpegDecoder.h"
#include "Runtime/Textures/PngDecoder.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Pictures above this many pixels are only opened, so the fuzzer's memory limit holds.
const int64_t kMaxDecodedPixels = 1024 * 1024;

void DecodeAll(ImageDecoder& decoder, const uint8_t* data, size_t size, int32_t format, int32_t bytesPerPixel)
{
    decoder.OpenMemory(data, size);
    if (decoder.IsFailed() || int64_t(decoder.GetWidth()) * decoder.GetHeight() > kMaxDecodedPixels)
        return;
    const int32_t rowBytes = decoder.GetWidth() * bytesPerPixel;
    std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(decoder.GetHeight()));
    decoder.Decode(pixels.data(), rowBytes, ImageDecoder::kDecodeRowsBottomUp, format);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t format = size > 0 ? data[0] % 3 : 0;
    const int32_t pngFormats[3] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32};
    const int32_t jpegFormats[3] = {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatBGR24};
    const int32_t jpegBytes[3] = {3, 4, 3};
    {
        PngDecoder decoder;
        DecodeAll(decoder, data, size, pngFormats[format], 4);
    }
    {
        JpegDecoder decoder;
        DecodeAll(decoder, data, size, jpegFormats[format], jpegBytes[format]);
    }
    return 0;
}

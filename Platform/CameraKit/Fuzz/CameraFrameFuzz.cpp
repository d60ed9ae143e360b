// Feeds arbitrary bytes to the camera kit as one captured frame, as a device could send it: YUYV
// or motion JPEG, turned into BGRA for a frame size the input picks.
//
// Input: one byte choosing the format (even YUYV, odd MJPEG), one byte each of width and height
// (1 to 256 pixels), two bytes of extra row stride for YUYV, then the frame's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/CameraKit/PixelConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kPrefix = 5;
    if (size < kPrefix)
        return 0;
    const bool mjpeg = (data[0] & 1) != 0;
    const uint32_t width = uint32_t(data[1]) + 1;
    const uint32_t height = uint32_t(data[2]) + 1;
    const uint32_t stride = (width + 1) / 2 * 4 + (uint32_t(data[3]) | uint32_t(data[4]) << 8) % 64;
    std::vector<uint8_t> frame(data + kPrefix, data + size);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (mjpeg)
        DecodeMjpegToBgra(frame.data(), frame.size(), width, height, pixels.data());
    else
        ConvertYuyvToBgra(frame.data(), frame.size(), width, height, stride, pixels.data());
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>

// The camera's frame formats turned into the 32-bit BGRA frames the engine samples: top row
// first, rows packed (width × 4 bytes), alpha 255.

// Packed 4:2:2 (Y0 U Y1 V per two pixels), studio range, BT.601, stride bytes a row; an odd
// width's last pixel takes the chroma of its pair's half. False, and nothing written, when the
// source holds fewer bytes than the size asks for.
bool ConvertYuyvToBgra(const uint8_t* source, size_t sourceSize, uint32_t width, uint32_t height, uint32_t stride,
                       uint8_t* destination);

// One motion-JPEG frame (a JPEG image, possibly without its Huffman tables). False for data the
// decoder refuses or warns about (a truncated or corrupt frame) and for an image of another size
// than width × height; the destination may then hold part of the image.
bool DecodeMjpegToBgra(const uint8_t* source, size_t sourceSize, uint32_t width, uint32_t height, uint8_t* destination);

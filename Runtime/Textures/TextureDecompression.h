#pragma once

#include <cstdint>

// Software decoding of the mobile block formats into 8-bit RGBA (bytes R, G, B, A), for reading the
// pixels of compressed textures on the CPU and for devices that cannot sample them.
//
// Formats 30-33 (PVRTC 2 and 4 bits per pixel): width and height must be powers of two; every pixel
// of width x height is written, rows dstWidth pixels apart. Images smaller than 2 x 2 blocks are
// decoded from 2 x 2 blocks, as stored.
// Formats 45-47 (ETC2 RGB8, RGB8 with punch-through alpha, RGBA8 with EAC alpha): only pixels with
// x < dstWidth and y < dstHeight are written.
// Returns false, writing nothing, for any other format, for PVRTC sides that are not powers of two,
// and for a PVRTC destination smaller than the image.
bool DecompressPVRTC(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t dstWidth, int32_t dstHeight, uint8_t* destination);

// Formats 10-12 (DXT1, DXT3, DXT5) into 8-bit RGBA: only pixels with x < dstWidth and
// y < dstHeight are written, rows dstWidth pixels apart; the source holds whole 4 x 4 blocks.
// False, writing nothing, for any other format.
bool DecompressDXT(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t dstWidth, int32_t dstHeight,
                   uint8_t* destination);

// The ETC2 half of DecompressPVRTC (formats 45-47 only).
bool DecompressETC2(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t dstWidth, int32_t dstHeight, uint8_t* destination);

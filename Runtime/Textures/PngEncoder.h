#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Textures/Image.h"

// Appends size bytes at data to the output behind userData.
using PngAppendCallback = void (*)(void* userData, const uint8_t* data, size_t size);

// Writes an 8-bit PNG (RGB for RGB24, RGBA otherwise) of bottom-up rows, the last row first, at the
// fastest compression level. False when libpng fails.
bool PngEncode(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* userData,
               PngAppendCallback append);

// Appends to a dynamic_array<uint8_t>, growing it by half its capacity at least.
void AppendBytesCallback(void* bytes, const uint8_t* data, size_t size);

// Encodes image as RGBA (formats with alpha) or RGB, converting other formats first. An image
// without data or with a zero side is refused.
bool EncodeImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& bytes);
// Encodes image and writes the PNG file at path; false when encoding or writing fails.
bool EncodeImageToPNG(const ImageReference& image, const char* path);

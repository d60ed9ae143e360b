#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Utilities/HookTable.h"

// The pixel-format knowledge the device needs from the texture subsystem, which sits above
// the device layer and installs these when it registers. Without them the device cannot size
// or convert image data, and texture uploads are refused with an error.
struct TextureFormatServices
{
    // Bytes of one width x height image of a TextureFormat (blocks rounded up).
    int32_t (*calculateImageSize)(int32_t width, int32_t height, int32_t format) = nullptr;
    // The smallest edge the format allows.
    int32_t (*getMinimumTextureSize)(int32_t format) = nullptr;
    // Converts a tightly packed image between uncompressed formats; false when it cannot.
    bool (*convertImage)(int32_t width, int32_t height, int32_t sourceFormat, const void* source,
                         int32_t destinationFormat, void* destination) = nullptr;
    // Decodes one width x height image of a compressed format into tightly packed 8-bit RGBA.
    // sourceSize bytes are readable from source. False, writing nothing, for formats it cannot decode.
    bool (*decompressImage)(int32_t width, int32_t height, int32_t format, const void* source, int32_t sourceSize,
                            void* destination) = nullptr;
};

// The table is copied; an empty one removes it. Entries left empty do nothing.
void SetTextureFormatServices(const TextureFormatServices& services);
const TextureFormatServices& GetTextureFormatServices();
// Empty until installed.
const HookTable<TextureFormatServices>& GetTextureFormatServicesTable();

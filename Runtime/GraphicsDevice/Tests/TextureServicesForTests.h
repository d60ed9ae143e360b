#pragma once

#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

// The texture subsystem's answers, installed for the scope of a test.
class ScopedTextureServices
{
public:
    ScopedTextureServices()
    {
        const TextureFormatServices services = {
            CalculateImageSize, GetMinimumTextureSizeForFormat,
            [](int32_t width, int32_t height, int32_t sourceFormat, const void* source, int32_t destinationFormat,
               void* destination) {
                ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, sourceFormat), sourceFormat,
                                    const_cast<void*>(source));
                ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, destinationFormat),
                                  destinationFormat, destination);
                to.BlitImage(from);
                return true;
            }};
        SetTextureFormatServices(&services);
    }
    ~ScopedTextureServices() { SetTextureFormatServices(nullptr); }
};

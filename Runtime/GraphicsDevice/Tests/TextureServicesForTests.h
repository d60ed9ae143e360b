/*
 * Installs the texture subsystem's format services on construction, with image conversion replaced
 * by a blit, and puts an empty table in their place on destruction.
 */
#pragma once

#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TexturesRegistration.h"

// The texture subsystem's answers, installed for the scope of a test.
class ScopedTextureServices
{
public:
    ScopedTextureServices()
    {
        // The installed table brings the decoders; conversion blits exactly.
        InstallTextureFormatServices();
        // The table is copied, changed in one entry and set again, so the other services stay as
        // installed.
        TextureFormatServices services = GetTextureFormatServices();
        services.convertImage = [](int32_t width, int32_t height, int32_t sourceFormat, const void* source,
                                   int32_t destinationFormat, void* destination) {
            ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, sourceFormat), sourceFormat,
                                const_cast<void*>(source));
            ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, destinationFormat),
                              destinationFormat, destination);
            to.BlitImage(from);
            return true;
        };
        SetTextureFormatServices(services);
    }
    // Leaves an empty table, not the previous one, so these objects must not be nested: the inner
    // one's end would strip the outer one's services.
    ~ScopedTextureServices() { SetTextureFormatServices(TextureFormatServices()); }
};

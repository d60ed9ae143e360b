/*
 * Creates the zero-filled textures that GI output is written to, with one shared template doing
 * the work for both the 2D and the cube-map form.
 */
#include "Runtime/Lighting/RealtimeGI/GITextures.h"

#include <cstring>

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
// Produced, initialised, zeroed and uploaded: what both GI texture kinds share.
template<class TextureType>
TextureType* CreateZeroedGITexture(int classID, int width, int height, int format, int flags, int images, int filterMode,
                                   const char* name, int usageMode)
{
    auto* texture = static_cast<TextureType*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetDefaults();
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(Object::kHideAndDontSave);
    if (!texture->InitTexture(width, height, format, flags, images))
    {
        // The object already exists when initialisation fails, so it has to be destroyed here
        // before null is returned.
        DestroySingleObject(texture);
        return nullptr;
    }
    // A negative filter mode, as the 2D form passes, keeps the one set by the defaults.
    if (filterMode >= 0)
        texture->SetFilterMode(filterMode);
    texture->SetName(name);
    texture->SetUsageMode(usageMode);
    // The pixel data is unshared before it is written, so the clearing below does not reach data
    // held elsewhere.
    texture->UnshareTextureData();
    SharedTextureData* data = texture->GetTextureData();
    // The size covers all images: six faces of 1024 bytes clear 6144 bytes.
    memset(data->GetData(), 0, size_t(data->GetImageSize()) * size_t(data->GetImageCount()));
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}
} // namespace

Texture2D* CreateGIOutputTexture2D(int width, int height, int format, int usageMode, const char* name)
{
    return CreateZeroedGITexture<Texture2D>(kTexture2DClassID, width, height, format, 0, 1, -1, name, usageMode);
}

Cubemap* CreateGICubemap(int size, int format, int usageMode, int textureFlags)
{
    return CreateZeroedGITexture<Cubemap>(kCubemapClassID, size, size, format, textureFlags, 6, 2, "Zolva GI cubemap", usageMode);
}

#include "Runtime/Lighting/RealtimeGI/GITextures.h"

#include <cstring>

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/Cubemap.h"

Cubemap* CreateGICubemap(int size, int format, int usageMode, int textureFlags)
{
    auto* cube = static_cast<Cubemap*>(Object::Produce(kCubemapClassID, 0, kMemBaseObject, kCreateObjectDefault));
    cube->SetDefaults();
    cube->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    cube->SetHideFlags(Object::kHideAndDontSave);
    if (!cube->InitTexture(size, size, format, textureFlags, 6))
    {
        DestroySingleObject(cube);
        return nullptr;
    }
    cube->SetFilterMode(2);
    cube->SetName("Zolva GI cubemap");
    cube->SetUsageMode(usageMode);
    cube->UnshareTextureData();
    SharedTextureData* data = cube->GetTextureData();
    memset(data->GetData(), 0, size_t(data->GetImageSize()) * size_t(data->GetImageCount()));
    cube->UpdateImageDataDontTouchMipmap();
    return cube;
}

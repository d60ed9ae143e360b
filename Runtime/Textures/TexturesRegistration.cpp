#include "Runtime/Textures/TexturesRegistration.h"

#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
bool ConvertImage(int32_t width, int32_t height, int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination)
{
    if (GetBlitPixelFormat(sourceFormat).flags == 0 || GetBlitPixelFormat(destinationFormat).flags == 0)
        return false;
    const ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, sourceFormat), sourceFormat, const_cast<void*>(source));
    const ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, destinationFormat), destinationFormat, destination);
    BlitImageData(from, to, 0);
    return true;
}
}

void RegisterTexturesClassInstallers()
{
    SetClassInstaller(kTextureClassID, &Texture::InstallClassCallbacks);
    SetClassInstaller(kTexture2DClassID, &Texture2D::InstallClassCallbacks);
    SetClassInstaller(kCubemapClassID, &Cubemap::InstallClassCallbacks);
    SetClassInstaller(kTexture3DClassID, &Texture3D::InstallClassCallbacks);
    SetClassInstaller(kSparseTextureClassID, &SparseTexture::InstallClassCallbacks);
    SetClassInstaller(kRenderTextureClassID, &RenderTexture::InstallClassCallbacks);
    SetClassInstaller(kSpriteClassID, &Sprite::InstallClassCallbacks);
    TempRenderTextureManager::Create();
    InstallTextureFormatServices();
    LoadIntegrationHooks hooks = GetLoadIntegrationHooks();
    hooks.uploadQueuedTextures = &Texture2D::ProcessQueuedUploads;
    SetLoadIntegrationHooks(hooks);
}

void InstallTextureFormatServices()
{
    const TextureFormatServices services = {&CalculateImageSize, &GetMinimumTextureSizeForFormat, &ConvertImage};
    SetTextureFormatServices(&services);
    SetRenderTextureFormatLookup(&RenderTexture::GetColorFormatOfTextureID);
}

/*
 * Connects the texture classes to the rest of the engine by handing out function pointers and
 * hooks. RegisterTextures is called once per stage and does work in two of them: the class stage
 * stores the installers, creates the temporary render-texture pool, installs the device's format
 * services and fills in the loading and player hooks, and the script stage adds the bindings. The
 * two adapters at the top give the device plain functions over the blitter and the block decoders.
 */
#include "Runtime/Textures/TexturesRegistration.h"

#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Serialization/SceneLoading.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
bool ConvertImage(int32_t width, int32_t height, int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination)
{
    // Both formats need a blitter description; compressed ones have none and are refused before
    // the destination is touched.
    if (GetBlitPixelFormat(sourceFormat).flags == 0 || GetBlitPixelFormat(destinationFormat).flags == 0)
        return false;
    // The const_cast only satisfies ImageReference, which takes a mutable pointer for either role;
    // this image is the source of the blit.
    const ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, sourceFormat), sourceFormat, const_cast<void*>(source));
    const ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, destinationFormat), destinationFormat, destination);
    BlitImageData(from, to, 0);
    return true;
}

// ETC1 blocks are ETC2 RGB blocks that never use the added modes, so the ETC2 decoder reads them.
bool DecompressImage(int32_t width, int32_t height, int32_t format, const void* source, int32_t sourceSize, void* destination)
{
    const int32_t decoderFormat = format == kTexFormatETC_RGB4 ? kTexFormatETC2_RGB : format;
    const bool pvrtc = decoderFormat >= kTexFormatPVRTC_RGB2 && decoderFormat <= kTexFormatPVRTC_RGBA4;
    const bool etc2 = decoderFormat >= kTexFormatETC2_RGB && decoderFormat <= kTexFormatETC2_RGBA8;
    if ((!pvrtc && !etc2) || width <= 0 || height <= 0 || source == nullptr || sourceSize < 0)
        return false;
    // Sizes count bits per pixel, so a side that is not a multiple of 4 stores less than the whole
    // blocks the decoder reads; what the caller cannot supply reads as zero.
    const int64_t needed = etc2 ? int64_t((width + 3) / 4) * ((height + 3) / 4) * CalculateImageSize(4, 4, decoderFormat)
                                : CalculateImageSize(width, height, decoderFormat);
    const uint8_t* blocks = static_cast<const uint8_t*>(source);
    // Declared outside the branch because blocks may point into it until the decoder returns.
    std::vector<uint8_t> padded;
    if (sourceSize < needed)
    {
        padded.assign(size_t(needed), 0);
        // The copy fits, since this branch is entered only when sourceSize is below needed.
        memcpy(padded.data(), source, size_t(sourceSize));
        blocks = padded.data();
    }
    // DecompressPVRTC also takes the ETC2 formats. The destination has to hold width * height * 4
    // bytes, with rows width pixels apart.
    return DecompressPVRTC(decoderFormat, width, height, blocks, width, height, static_cast<uint8_t*>(destination));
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
    // The hooks are read, changed and written back, here and twice below, so that members set by
    // other libraries survive. Storing a fresh structure would clear them.
    LoadIntegrationHooks hooks = GetLoadIntegrationHooks();
    hooks.uploadQueuedTextures = &Texture2D::ProcessQueuedUploads;
    SetLoadIntegrationHooks(hooks);
    PlayerSubsystemHooks player = GetPlayerSubsystemHooks();
    player.collectTemporaryRenderTextures = [] {
        // The pool is looked up on each call and may be absent, so the hook does nothing when no
        // pool exists.
        if (TempRenderTextureManager* pool = GetTempRenderTextureManager())
            pool->GarbageCollect(kTemporaryRenderTextureMaxAge);
    };
    player.releaseTemporaryRenderTextures = [] {
        if (TempRenderTextureManager* pool = GetTempRenderTextureManager())
            pool->ReleaseAll();
    };
    SetPlayerSubsystemHooks(player);
    // A finished level load ages every idle temporary out: the frame advances first, so each is a
    // frame old at least.
    SceneLoadHooks scene = GetSceneLoadHooks();
    scene.releaseUnusedTemporaryRenderTextures = [] {
        if (TempRenderTextureManager* pool = GetTempRenderTextureManager())
            pool->GarbageCollect(0);
    };
    SetSceneLoadHooks(scene);
}

void InstallTextureFormatServices()
{
    // The initializers are matched by position and must follow the member order of
    // TextureFormatServices.
    const TextureFormatServices services = {&CalculateImageSize, &GetMinimumTextureSizeForFormat, &ConvertImage,
                                            &DecompressImage};
    SetTextureFormatServices(services);
    SetRenderTextureFormatLookup(&RenderTexture::GetColorFormatOfTextureID);
}

void RegisterTextures(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterTexturesClassInstallers();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterTextureScriptingBindings();
            break;
        // Textures have nothing to do in these stages; they are listed so that the switch names
        // them explicitly.
        case RegistrationStage::kModules:
        case RegistrationStage::kHooks:
            break;
    }
}

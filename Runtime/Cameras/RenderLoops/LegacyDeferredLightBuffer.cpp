#include "Runtime/Cameras/RenderLoops/LegacyDeferredLightBuffer.h"

#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    kSlotLightBuffer = 8,
    kFakeLightBufferSize = 16,
    kColorFormatARGB32 = 0
};
} // namespace

RenderTexture* MakeFakeLightBuffer(RenderLoop& loop, bool hdr)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(kFakeLightBufferSize, kFakeLightBufferSize, 0, kColorFormatARGB32, 0,
                                              TempRenderTextureManager::kReadWriteLinear, 1)
                        : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Fake Light Buffer");
    RenderTexture::SetActive(texture, 0, -1, 0);
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float full[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GetGfxDevice().Clear(1, hdr ? none : full, 1.0f, 0);
    loop.SetTempRenderTexture(kSlotLightBuffer, texture);
    return texture;
}

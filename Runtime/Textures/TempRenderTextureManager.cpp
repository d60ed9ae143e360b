/*
 * Keeps render textures alive between short uses so that a matching request can take an idle one
 * instead of creating another. GetTempBuffer moves an entry from the idle list to the in-use set,
 * or creates a texture and puts it there; ReleaseTempBuffer moves it back with the current frame
 * number, and GarbageCollect ages the idle list by that number. Both containers hold instance IDs,
 * so a texture destroyed elsewhere resolves to null and is passed over. Create must run before
 * GetTempRenderTextureManager gives anything but null.
 */
#include "Runtime/Textures/TempRenderTextureManager.h"

#include <cstdio>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
TempRenderTextureManager* s_Manager = nullptr;

RenderTexture* Resolve(InstanceID texture)
{
    return PPtr<RenderTexture>(texture).Resolve();
}

// Zero is refused as well, so a request without multisampling has to pass 1.
bool IsValidAntiAliasing(int antiAliasing)
{
    return antiAliasing == 1 || antiAliasing == 2 || antiAliasing == 4 || antiAliasing == 8;
}
}

void TempRenderTextureManager::Create()
{
    if (s_Manager == nullptr)
        s_Manager = ZOLVA_NEW(TempRenderTextureManager, kMemRenderer)();
}

// Deletes the bookkeeping alone: the containers hold IDs, so textures still listed live on unless
// ReleaseAll ran first. Clearing the pointer lets a later Create build a new manager.
void TempRenderTextureManager::Destroy()
{
    if (s_Manager != nullptr)
        ZOLVA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

TempRenderTextureManager* GetTempRenderTextureManager()
{
    return s_Manager;
}

RenderTexture* TempRenderTextureManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                       uint32_t flags, int readWrite, int antiAliasing)
{
    GfxDevice& device = GetGfxDevice();
    const int hdrFormat = device.GetDefaultHDRRTFormat();
    // Resolved up front because both the HDR test and the comparison with idle textures below need
    // the concrete format, not a default placeholder.
    colorFormat = RenderTexture::ResolveDefaultFormat(colorFormat);
    const int dimension = (flags & kTempCubemap) ? kTexDimCube : kTexDim2D;
    const bool linear = GetActiveColorSpace() == 1;
    // An explicit sRGB request, or the default in a linear project, asks for sRGB, except in the
    // device's default HDR format.
    const bool wantSRGB = (readWrite == kReadWriteSRGB || (readWrite == kReadWriteDefault && linear)) &&
                          colorFormat != hdrFormat;
    // What a render texture can hold: sRGB only in a linear project.
    const bool holdsSRGB = wantSRGB && linear;

    if (width < 1 || height < 1)
    {
        // A cubemap has no size to derive from the camera, so it must state its own.
        if (flags & kTempCubemap)
            return nullptr;
        int cameraWidth = 0, cameraHeight = 0;
        if (!GetRenderManagerServices().getCurrentCameraTargetSize(&cameraWidth, &cameraHeight))
            return nullptr;
        // With a camera target 1920 wide, 0 gives 1920 and -2 gives 1920 / 2 = 960. A dimension
        // that was already positive is kept, so the two can be mixed.
        width = width < 0 ? cameraWidth / -width : width == 0 ? cameraWidth
                                                              : width;
        height = height < 0 ? cameraHeight / -height : height == 0 ? cameraHeight
                                                                   : height;
    }
    if ((flags & kTempCubemap) && (width != height || !IsPowerOfTwo(width)))
        return nullptr;
    if (!IsValidAntiAliasing(antiAliasing))
        return nullptr;

    const bool depthOption = (flags & kTempDepthOption) != 0;
    // Takes the first idle texture that agrees in all properties. The sRGB flag is compared with
    // holdsSRGB, not wantSRGB: in a gamma project an sRGB request would otherwise never match the
    // texture made for it earlier.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = Resolve(it->texture);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGBReadWrite() != holdsSRGB ||
            texture->GetAntiAliasing() != antiAliasing || texture->GetDepthOption() != depthOption ||
            texture->GetDataWidth() != width || texture->GetDataHeight() != height)
            continue;
        // The ID is read from the list node, so this has to come before the erase. The loop
        // returns in this branch and never advances the erased iterator.
        m_InUse.insert(it->texture);
        m_Free.erase(it);
        GLTextureSettings& settings = texture->GetSettings();
        // The previous user may have changed the sampler settings, so they are set anew before the
        // texture is handed out.
        settings.Reset();
        settings.m_WrapMode = 1;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetTransient((flags & kTempTransient) != 0);
        if (flags & kTempTransient)
            texture->DiscardAllContents();
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetDefaults();
    texture->SetHideFlags(Object::kHideAndDontSave);
    char name[64];
    snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_CreatedCount, width, height);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGBReadWrite(wantSRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthOption(depthOption);
    // Comes after the setters, so the texture wakes with its final description.
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_InUse.insert(texture->GetInstanceID());
    return texture;
}

void TempRenderTextureManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A second release of the same texture ends here too, since the first one removed its ID; this
    // keeps a texture from being listed as idle twice and handed to two users.
    const auto it = m_InUse.find(texture->GetInstanceID());
    if (it == m_InUse.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_InUse.erase(it);
    m_Free.push_back(Entry{m_Frame, texture->GetInstanceID()});
}

void TempRenderTextureManager::GarbageCollect(int maxAge)
{
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // With maxAge 15, a texture released at frame 10 survives the calls up to frame 25 and
        // goes at frame 26, when its age is 16. A stamp ahead of the counter also counts as
        // expired. Textures in use are not aged.
        const int age = m_Frame - it->lastUsedFrame;
        if (age > maxAge || age < 0)
        {
            if (RenderTexture* texture = Resolve(it->texture))
                DestroySingleObject(texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

// Pointers that callers still hold to handed-out textures must not be used after this. The frame
// and creation counters keep running.
void TempRenderTextureManager::ReleaseAll()
{
    for (InstanceID id : m_InUse)
    {
        if (RenderTexture* texture = Resolve(id))
            DestroySingleObject(texture);
    }
    m_InUse.clear();
    for (const Entry& entry : m_Free)
    {
        if (RenderTexture* texture = Resolve(entry.texture))
            DestroySingleObject(texture);
    }
    m_Free.clear();
}

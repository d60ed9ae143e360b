/*
 * Makes the engine cube maps the kit asks for and ties their lifetime to the kit's handles. The
 * allocator creates a cube map, wraps it in an updater that exposes its faces, and wraps that in
 * the texture handle it returns. Releasing the handle releases the updater, which destroys the
 * cube map.
 */
#include "Runtime/Lighting/RealtimeGI/GICubemapTextures.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Lighting/RealtimeGI/GITextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kGICubemapUsageMode = 2;
}

ZolvaGPUCubeMapTextureUpdater::ZolvaGPUCubeMapTextureUpdater(Cubemap& cubemap, int32_t cubeMapId)
    : m_Cubemap(&cubemap),
      m_CubeMapId(cubeMapId)
{
    // Must come before the face pointers are taken, since unsharing may move the pixels to another
    // buffer.
    cubemap.UnshareTextureData();
    SharedTextureData* data = cubemap.GetTextureData();
    // Faces lie one after another: face 2 starts at twice the image size. The offset is computed
    // in 64 bits so large faces do not overflow it.
    for (int face = 0; face < 6; ++face)
        m_Faces[face] = data != nullptr ? data->GetData() + int64_t(face) * data->GetImageSize() : nullptr;
    m_RowPitch = GetRowBytesFromWidthAndFormat(cubemap.GetDataWidth(), data != nullptr ? data->GetFormat() : kTexFormatARGB32);
    m_MipCount = cubemap.CountDataMipmaps();
}

ZolvaGPUCubeMapTextureUpdater::~ZolvaGPUCubeMapTextureUpdater()
{
    if (Cubemap* cubemap = GetCubemap())
        DestroySingleObject(cubemap);
}

void ZolvaGPUCubeMapTextureUpdater::Release()
{
    // The object deletes itself, so nothing may use it after this call.
    ZOLVA_DELETE(this, kMemGI);
}

Cubemap* ZolvaGPUCubeMapTextureUpdater::GetCubemap() const
{
    return m_Cubemap;
}

void ZolvaGPUCubeMapTextureUpdater::Apply()
{
    if (Cubemap* cubemap = GetCubemap())
        cubemap->Apply(false, false);
}

ZolvaGPUTexture::~ZolvaGPUTexture()
{
    m_Updater->Release();
}

void ZolvaGPUTexture::Release()
{
    ZOLVA_DELETE(this, kMemGI);
}

GIKit::IGpuTexture* ZolvaGPUTextureAllocator::CreateCubeMapTexture(int32_t faceSize, int32_t cubeMapId)
{
    Cubemap* cubemap = CreateGICubemap(faceSize, kTexFormatRGBA32, kGICubemapUsageMode, kTexInitMipMaps);
    if (cubemap == nullptr)
    {
        ErrorString("Error allocating texture for dynamic cubemap.");
        return nullptr;
    }
    auto* updater = ZOLVA_NEW(ZolvaGPUCubeMapTextureUpdater, kMemGI)(*cubemap, cubeMapId);
    return ZOLVA_NEW(ZolvaGPUTexture, kMemGI)(updater);
}

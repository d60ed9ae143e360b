/*
 * Specialises Texture2D for cube maps by storing the six faces as six images in one data block.
 * InitTexture enforces the face shape and fixes the image count, which UploadTexture and
 * RebuildMipMap check again before they use the block. Both unshare the data first and then fetch
 * the pointer anew, since the block may have changed.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Cubemap)

Cubemap::Cubemap(MemLabelId label) : Texture2D(label),
                                     m_SourceTextures(6)
{
}

Cubemap::~Cubemap() = default;

// The caller's image count is ignored. Both checks come before the base call, so a refused size
// such as 48 x 48 or 64 x 32 leaves the storage as it was.
bool Cubemap::InitTexture(int width, int height, int format, int flags, int, void* nativeTexture)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, nativeTexture);
}

void Cubemap::UploadTexture(bool forceRecreate)
{
    SharedTextureData* data = GetTextureData();
    const bool sidesDiffer = GetGLWidth() != GetGLHeight();
    if (sidesDiffer || data == nullptr || data->GetImageCount() != 6)
    {
        // More than six images are reported, but the upload goes on with the first six; with
        // fewer, the device would read past the block.
        ErrorString("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
        // Differing sides stop too: the device would read faces of GL width from the block.
        if (sidesDiffer || data == nullptr || data->GetImageCount() < 6)
            return;
    }
    UnshareTextureData();
    data = GetTextureData();
    // This extra reference covers the upload and is handed back through ReleaseSharedTextureData;
    // the texture's own reference is separate and may be dropped below.
    data->Retain();
    GfxDevice& device = GetGfxDevice();
    // A first upload uses the same flags as a forced recreation.
    const uint32_t flags = forceRecreate || !m_Uploaded ? 3u : 1u;
    device.UploadTextureCube(m_TextureID, data->GetData(), data->GetImageSize() * 6, data->GetImageSize(), GetGLWidth(),
                             data->GetFormat(), CountMipmaps(), flags, GetColorSpaceForDevice());
    device.ReleaseSharedTextureData(data);
    if (FindTextureByID(m_TextureID) == nullptr)
        InsertTextureByID(m_TextureID, this);
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device.SetTextureName(m_TextureID, GetName());
    // A texture that is not readable gives up its CPU copy, and clearing the pointer keeps it from
    // referring to a block it has released.
    if (!m_IsReadable)
    {
        data->Release();
        m_TexData = nullptr;
    }
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    SharedTextureData* data = GetTextureData();
    if (data == nullptr)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    if (IsAnyCompressedTextureFormat(data->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (data->GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    UnshareTextureData();
    data = GetTextureData();
    // Each face's mip chain is built in place within its own image, so faces never blend into each
    // other.
    for (int face = 0; face < 6; ++face)
        CreateMipMap(data->GetData() + int64_t(face) * data->GetImageSize(), m_Width, m_Width, 1, data->GetFormat());
}

void Cubemap::RegisterClass()
{
    // The parent class must be registered before a class that names it as its base.
    if (Object::GetClassRecord(kTexture2DClassID) == nullptr)
        Texture2D::RegisterClass();
    Object::RegisterClass(kCubemapClassID, kTexture2DClassID, "Cubemap", sizeof(Cubemap), &Object::ProduceHelper<Cubemap>, false);
}

void Cubemap::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kCubemapClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
}

/*
 * Keeps a volume texture's mip chain in one CPU block and hands it to the device in a single call;
 * SparseTexture here only registers its class and releases its GPU texture. InitTexture validates
 * and allocates, AdoptData swaps the block in, and Apply or loading leads to UploadTexture.
 * m_Uploaded, like m_Created for SparseTexture, tells DeleteGPUTexture whether there is anything
 * to delete, so several cleanup paths can call it.
 */
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Texture3D)
ZOLVA_DEFINE_TRANSFER_SLOTS(SparseTexture)

Texture3D::Texture3D(MemLabelId label) : Texture(label)
{
}

// Adopting a null block frees the current one and deletes the GPU texture.
Texture3D::~Texture3D()
{
    AdoptData(nullptr, 0);
}

// Returns null when memory runs out, so the result needs a test. AdoptData takes ownership and
// frees the block under the same label.
uint8_t* Texture3D::AllocateData(size_t size)
{
    return static_cast<uint8_t*>(AllocateWithLabel(size, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
}

void Texture3D::AdoptData(uint8_t* data, uint32_t dataSize)
{
    if (m_Data != nullptr)
        ZOLVA_FREE(kMemTexture, m_Data);
    DeleteGPUTexture();
    m_Data = data;
    m_DataSize = dataSize;
    // The texel sizes come from the members, so InitTexture stores the new sides before it calls
    // AdoptData.
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
}

int64_t Texture3D::CalculateDataSize(int width, int height, int depth, int format, bool mipMap)
{
    const int levels = mipMap ? CalculateMipMapCount3D(width, height, depth) : 1;
    const int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    int64_t size = 0;
    // For 4x4x4 with mips at 4 bytes per pixel, the levels hold 64, 8 and 1 pixels, 292 bytes in
    // all.
    for (int i = 0; i < levels; ++i)
        size += bytesPerPixel * std::max(width >> i, 1) * std::max(height >> i, 1) * std::max(depth >> i, 1);
    return size;
}

int Texture3D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipMap)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format >= 10 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    // The unsigned compare rejects a negative width and one above 2048 in a single test.
    if (uint32_t(width) > 2048 || height < 0 || height > 2048 || depth < 0 || depth > 2048)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    // A 2048-cubed chain far exceeds 32 bits; the device upload takes a signed 32-bit size.
    const int64_t size = CalculateDataSize(width, height, depth, format, mipMap);
    const int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    // The block gets one pixel more than the chain, and the limit covers it, though m_DataSize
    // leaves it out. 1024x1024x512 at 4 bytes per pixel is 2147483648 bytes, one past INT32_MAX,
    // and is refused.
    if (size + bytesPerPixel > INT32_MAX)
    {
        ErrorStringObject("Texture3D is too large", GetInstanceID());
        return false;
    }
    uint8_t* data = AllocateData(size_t(size + bytesPerPixel));
    if (data == nullptr)
        return false;
    memset(data, 0xCD, size_t(size + bytesPerPixel));
    // Members change only once the new block exists, so a failed allocation leaves the old texture
    // as it was.
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipMap;
    AdoptData(data, uint32_t(size));
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    // The rebuild writes into m_Data, so it has to come before the upload that sends the block.
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || m_Data == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool force)
{
    if (!GetGraphicsCaps().has3DTextures)
        return;
    GfxDevice& device = GetGfxDevice();
    device.UploadTexture3D(m_TextureID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, m_Format, CountMipmaps(),
                           force || !m_Uploaded ? 2u : 0u);
    if (FindTextureByID(m_TextureID) == nullptr)
        InsertTextureByID(m_TextureID, this);
    ApplySettings();
    device.SetTextureName(m_TextureID, GetName());
    m_Uploaded = true;
}

void Texture3D::DeleteGPUTexture()
{
    if (!m_Uploaded)
        return;
    GetUncheckedGfxDevice().DeleteTexture(m_TextureID);
    // Clearing the flag makes a second call do nothing, as when the destructor follows
    // CleanupBeforeDestroy, and makes the next UploadTexture count as a first one.
    m_Uploaded = false;
}

bool Texture3D::ExtractImage(const ImageReference& destination, int) const
{
    if (m_Data == nullptr)
        return false;
    // The view starts at m_Data, where the top level's first slice lies; the frame argument has no
    // effect.
    const ImageReference slice(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Data);
    BlitImageData(slice, destination, 2);
    return true;
}

void Texture3D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Without a block, the upload is skipped when mode holds no bits beyond
    // kInstantiateOrCreateFromCodeAwakeFromLoad; a texture made from code gets its block later,
    // from InitTexture.
    if (m_Data != nullptr || (mode & ~kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        UploadTexture(false);
}

void Texture3D::CleanupBeforeDestroy()
{
    DeleteGPUTexture();
    Texture::CleanupBeforeDestroy();
}

void Texture3D::RegisterClass()
{
    // The parent's record is made first because this class registers under its ID; the test avoids
    // registering the parent again.
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    Object::RegisterClass(kTexture3DClassID, kTextureClassID, "Texture3D", sizeof(Texture3D), &Object::ProduceHelper<Texture3D>, false);
}

void Texture3D::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTexture3DClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
}

SparseTexture::~SparseTexture()
{
    DeleteGPUTexture();
}

void SparseTexture::DeleteGPUTexture()
{
    if (!m_Created)
        return;
    GetUncheckedGfxDevice().DeleteTexture(m_TextureID);
    m_Created = false;
}

void SparseTexture::CleanupBeforeDestroy()
{
    // m_TextureID comes from the base class, so the GPU texture is deleted before the base cleans
    // up.
    DeleteGPUTexture();
    Texture::CleanupBeforeDestroy();
}

void SparseTexture::RegisterClass()
{
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    Object::RegisterClass(kSparseTextureClassID, kTextureClassID, "SparseTexture", sizeof(SparseTexture),
                          &Object::ProduceHelper<SparseTexture>, false);
}

void SparseTexture::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kSparseTextureClassID, &SparseTexture::RegisterClass, nullptr, nullptr, nullptr);
}

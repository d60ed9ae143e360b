#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TextureTransfer.h"

// A volume texture: every mip level's slices in one CPU block (kept after upload) that is
// uploaded whole. Formats 1 to 9 only, sides powers of two up to 2048.
class Texture3D : public Texture
{
public:
    explicit Texture3D(MemLabelId label);
    ~Texture3D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetRuntimeMemorySize() const override { return int(m_DataSize); }
    int GetClassIDVirtual() const override { return kTexture3DClassID; }
    ZOLVA_TRANSFER_SLOTS

    int GetDimension() const override { return kTexDim3D; }
    // Bilinear copy of the first slice.
    bool ExtractImage(const ImageReference& destination, int frame) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void UnloadFromGfxDevice(bool) override { DeleteGPUTexture(); }
    void UploadToGfxDevice() override { UploadTexture(true); }

    // Logs and returns false for a side that is not a power of two or outside 0..2048, a format
    // outside 1..9, or a chain larger than the device's 32-bit upload size; the texture is then
    // unchanged. Otherwise the block is filled with 0xCD.
    bool InitTexture(int width, int height, int depth, int format, bool mipMap);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    // Nothing on a device without 3D textures.
    void UploadTexture(bool force);
    void DeleteGPUTexture();

    int GetDepth() const { return m_Depth; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetData() { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "Texture3D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    enum : uint32_t
    {
        kNotEditableMetaFlag = 0x10
    };

    // The bytes of the full chain of this description, summed in 64 bits.
    static int64_t CalculateDataSize(int width, int height, int depth, int format, bool mipMap);
    // Replaces the block (freeing the old one and the GPU texture).
    void AdoptData(uint8_t* data, uint32_t dataSize);
    static uint8_t* AllocateData(size_t size);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format;
    bool mipMap = m_MipMap;
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(width, "m_Width", kNotEditableMetaFlag);
    transfer.Transfer(height, "m_Height", kNotEditableMetaFlag);
    transfer.Transfer(depth, "m_Depth", kNotEditableMetaFlag);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipMap, "m_MipMap", kNotEditableMetaFlag);
    transfer.Align();
    transfer.Transfer(dataSize, "m_DataSize", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if constexpr (TransferFunction::IsWriting())
    {
        transfer.TransferTypelessData(m_DataSize, "image data");
        transfer.TransferTypelessDataBytes(m_DataSize, m_Data);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        uint32_t byteCount = 0;
        transfer.TransferTypelessDataHeader(byteCount, "image data");
        const bool empty = width == 0 && height == 0 && depth == 0 && byteCount == 0;
        // The chain is counted only for sides within the limit: the file's sides may be anything,
        // negative ones too, so they are tested as unsigned numbers.
        const uint32_t sideX = uint32_t(width), sideY = uint32_t(height), sideZ = uint32_t(depth);
        const bool shapeValid = ((sideX & (sideX - 1)) | (sideY & (sideY - 1)) | (sideZ & (sideZ - 1))) == 0 &&
                                IsValidTextureFormat(format) && format < 10 && sideX <= 2048 && sideY <= 2048 &&
                                sideZ <= 2048;
        const int64_t needed = shapeValid ? CalculateDataSize(width, height, depth, format, mipMap) : 0;
        const bool valid = shapeValid && needed <= INT32_MAX && int64_t(byteCount) >= needed;
        if (!empty && !valid)
        {
            // Upload, mip rebuild and slice reads trust the block to cover the chain.
            ErrorStringObjectMsg(GetInstanceID(), "Texture3D '%s' has invalid size, format or image data in its file", GetName());
            ReadTypelessBytes(transfer, byteCount, nullptr, 0);
            AdoptData(nullptr, 0);
            m_Width = m_Height = m_Depth = 0;
            m_MipMap = false;
            return;
        }
        uint8_t* data = AllocateData(size_t(byteCount) + size_t(GetBytesFromTextureFormat(format)));
        ReadTypelessBytes(transfer, byteCount, data, byteCount);
        m_Width = width;
        m_Height = height;
        m_Depth = depth;
        m_Format = format;
        m_MipMap = mipMap;
        AdoptData(data, data != nullptr ? byteCount : 0);
    }
    else
    {
        transfer.TransferTypelessData(m_DataSize, "image data");
    }
}

// A texture whose GPU storage is filled tile by tile. Objects load, save and destroy; nothing in
// the engine creates their GPU storage, so created stays false unless a caller sets it up.
class SparseTexture : public Texture
{
public:
    explicit SparseTexture(MemLabelId label) : Texture(label) {}
    ~SparseTexture() override;

    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kSparseTextureClassID; }
    ZOLVA_TRANSFER_SLOTS

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(const ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountMipmaps() const override { return m_MipCount; }
    void UnloadFromGfxDevice(bool) override { DeleteGPUTexture(); }
    void UploadToGfxDevice() override {}

    int GetFormat() const { return m_Format; }

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "SparseTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Texture::Transfer(transfer);
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_MipCount, "m_MipCount");
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    }

private:
    void DeleteGPUTexture();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MipCount = 1;
    int32_t m_TileWidth = 1;
    int32_t m_TileHeight = 1;
    int32_t m_Format = kTexFormatARGB32;
    bool m_Created = false;
};

#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureTransfer.h"

// Init flags of Texture2D::InitTexture.
enum Texture2DInitFlags : int32_t
{
    kTexInitMipMaps = 0x01,
    kTexInitUploadFlag4 = 0x08, // handed to the device upload as upload flag 4
    kTexInitDontFill = 0x10, // new pixel storage is not filled with 0xCD
    kTexInitKeepGPU = 0x20, // re-initialisation drops only the CPU block
    kTexInitNoCPUData = 0x40 // no CPU block (set when a native texture is given)
};

// The 2D texture asset. Its pixels live in a copy-on-write SharedTextureData; uploads go to a
// main GPU texture at the size the device can take (scaled when the data had to grow) and, when
// that differs from the data's size, to a secondary GPU texture holding the pixels unscaled and
// padded. Unless readable, the CPU copy is dropped after the upload. Textures loaded on the
// loading thread queue themselves; the main thread uploads them in ProcessQueuedUploads.
class Texture2D : public Texture
{
public:
    explicit Texture2D(MemLabelId label);
    ~Texture2D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    int GetRuntimeMemorySize() const override { return int(sizeof(Texture2D)); }
    int GetClassIDVirtual() const override { return kTexture2DClassID; }
    ZOLVA_TRANSFER_SLOTS

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(const ImageReference& destination, int frame) const override;
    TextureID GetSecondaryTextureID() const override { return m_SecondaryUploaded ? m_SecondaryTextureID : m_TextureID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNPOTAllowed() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    virtual void UploadTexture(bool forceFull);
    // Logs and returns false for a side outside 0..16384 or an invalid format; returns false
    // silently when the pixel block's size would not fit 32 bits.
    virtual bool InitTexture(int width, int height, int format, int flags, int imageCount, void* nativeTexture = nullptr);
    void UpdateImageData()
    {
        RebuildMipMap();
        UploadTexture(false);
    }
    void UpdateImageDataDontTouchMipmap() { UploadTexture(false); }
    virtual void RebuildMipMap();

    // Decodes PNG (first byte 0x89, into ARGB32) or JPEG (0xFF, into RGB24) bytes into the texture,
    // re-initialising it when the size or format changes, and uploads it. Anything undecodable
    // gives the 8x8 placeholder picture. With markNonReadable the CPU copy is dropped and the GPU
    // copy kept. False when the texture cannot be initialised, and when compression is asked of a
    // device with DXT textures (no compressor exists: the texture is left in format 12, not
    // uploaded).
    bool LoadImage(const uint8_t* data, size_t size, bool compress, bool markNonReadable);
    // Makes the storage ready for a width x height picture in format and gives the view to decode
    // into: the level-0 image, or with compress an RGBA32 scratch image.
    bool PrepareForDecode(int format, int width, int height, bool compress, ImageReference& view, dynamic_array<uint8_t>& scratch);

    // Pixel access (readable textures). True when there is a pixel block; otherwise logs why not.
    bool CheckReadable() const;
    // Writes a rectangle of a level; the caller uploads with Apply.
    void SetPixels(int x, int y, int width, int height, int64_t arraySize, const ColorRGBA* colors, int mipLevel, int image);
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA32* colors, int image) const;
    // (1, 1, 1, 1) when the texture is not readable or has no such image.
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    // A whole level of image 0; compressed levels are decoded (sides rounded up to the format's
    // minimum when they are not multiples of it).
    bool GetPixels32(int mipLevel, ColorRGBA32* colors, int64_t capacity) const;
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int64_t count);
    // Copies a rectangle of the current render target (the window on the back buffer) into level 0
    // at the destination; the caller uploads with Apply.
    void ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY,
                    bool flipVertically, bool rebuildMipMaps);
    // Re-initialises the storage (contents are not kept); refused for unreadable textures and
    // compressed formats.
    bool Resize(int width, int height, int format, bool hasMipMaps);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // Makes this texture an atlas of the given textures (null entries allowed, each distinct one
    // placed once) no larger than maximumAtlasSize or the device's limit; outRects receives one
    // rectangle per input in texture coordinates, (0, 0, 0, 0) for null. Textures that do not fit
    // are scaled down. False when they cannot be packed (the rectangles of non-null inputs are
    // left as they were) or the atlas cannot be created. With rebuildMipMaps the atlas is finished
    // by RebuildMipMapAndUpload.
    bool PackTextures(int maximumAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects, int padding,
                      bool rebuildMipMaps, bool makeNoLongerReadable);
    // The packing of distinct, non-null textures.
    bool PackTexturesImpl(int maximumAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects, int padding,
                          bool extraMipMaps);
    // Rebuilds the mip maps (unless the pixels are block-compressed) and uploads. With
    // makeNoLongerReadable the CPU copy is dropped after the upload and the device copy kept.
    void RebuildMipMapAndUpload(bool makeNoLongerReadable);

    // Makes the pixel block this texture's own before a CPU write.
    void UnshareTextureData();
    // A writable view of one level of one image; false without a block.
    bool GetWriteImageReference(ImageReference& out, int image, int mipLevel);
    int CountDataMipmaps() const;

    SharedTextureData* GetTextureData() const { return static_cast<SharedTextureData*>(m_TexData); }
    int GetTextureFormat() const;
    int GetImageCount() const;
    int GetInitFlags() const { return m_InitFlags; }
    bool IsPOT() const { return m_IsPOT; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsSecondaryUploaded() const { return m_SecondaryUploaded; }
    TextureID GetSecondaryTextureIDField() const { return m_SecondaryTextureID; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsKeptOnDevice() const { return m_KeptOnDevice; }
    void SetKeptOnDevice(bool kept) { m_KeptOnDevice = kept; }

    // Main thread: uploads what the loading thread queued. Entries of textures destroyed
    // meanwhile are null and skipped.
    static void ProcessQueuedUploads();
    // Queued entries (null for destroyed textures), for inspection.
    static int GetQueuedUploadCount();

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "Texture2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    enum : uint32_t
    {
        kHiddenMetaFlag = 0x1,
        kNotEditableMetaFlag = 0x10
    };
    // Bytes added behind every block: the pixel size of the format (one spare pixel).
    static constexpr size_t kQueueThresholdBytes = 524288;

    void InitTextureInternal(int width, int height, int format, int imageSize, int flags, int imageCount);
    void ReleaseTextureData();
    void DeleteGPUTextures();
    void UpdatePOTStatus();
    void PrepareUploadData(SharedTextureData*& main, SharedTextureData*& secondary);
    SharedTextureData* CreateGLSizedData(int format) const;
    void SetTextureData(SharedTextureData* data) { m_TexData = data; }
    // The first byte of a level of an image and the level's sides; null when the block does not
    // hold that level.
    uint8_t* GetLevelData(int image, int mipLevel, int& width, int& height) const;
    // Sets the sizes and derived state of a freshly read or created block.
    void AdoptReadData(SharedTextureData* data, int width, int height, bool mipMap);

    int32_t m_TextureDimension = 2;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_InitFlags = 0;
    bool m_IsPOT = true;
    bool m_Uploaded = false;
    bool m_SecondaryUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_KeptOnDevice = false;
    TextureID m_SecondaryTextureID;
};

// The size of the main GPU texture for one side: rounded up to the format's block, to a power of
// two for compressed formats when the device needs it, and to a power of two when the device
// cannot sample this size.
int CalculateGLTextureSize(int size, bool hasMipMaps, int format);

// One decoder's part of Texture2D::LoadImage: decodes into the texture (bottom-up rows) in
// defaultFormat, or into the RGBA32 scratch with compress. False when the picture cannot be
// decoded or the texture prepared; nothing is uploaded.
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int defaultFormat,
                         dynamic_array<uint8_t>& scratch);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int defaultFormat,
                        dynamic_array<uint8_t>& scratch);

// The bytes an image of this description needs: a full mip chain with mipMap, else one level.
// 0 when the size does not fit 32 bits or a side is negative.
int32_t CalculateTextureImageSize(int width, int height, int format, bool mipMap);

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    UnshareTextureData();
    Texture::Transfer(transfer);
    SharedTextureData* data = GetTextureData();
    int32_t width = data != nullptr ? m_Width : 0;
    int32_t height = data != nullptr ? m_Height : 0;
    int32_t imageSize = data != nullptr ? data->GetImageSize() : 0;
    int32_t format = data != nullptr ? data->GetFormat() : 0;
    bool mipMap = data != nullptr && data->HasMipMaps();
    int32_t imageCount = data != nullptr ? data->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", kNotEditableMetaFlag);
    transfer.Transfer(height, "m_Height", kNotEditableMetaFlag);
    transfer.Transfer(imageSize, "m_CompleteImageSize", kNotEditableMetaFlag);
    transfer.Transfer(format, "m_TextureFormat", kHiddenMetaFlag);
    transfer.Transfer(mipMap, "m_MipMap", kNotEditableMetaFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMetaFlag);
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHiddenMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    if constexpr (TransferFunction::IsWriting())
    {
        uint32_t byteCount = data != nullptr ? uint32_t(int64_t(imageCount) * imageSize) : 0;
        transfer.TransferTypelessData(byteCount, "image data");
        transfer.TransferTypelessDataBytes(byteCount, data != nullptr ? data->GetData() : nullptr);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        uint32_t byteCount = 0;
        transfer.TransferTypelessDataHeader(byteCount, "image data");
        ReleaseTextureData();
        const bool empty = width == 0 && height == 0 && imageSize == 0 && imageCount == 0;
        // The stored bytes must cover every image before a block of the described size is
        // allocated: a short file must not size (and fill) a block from its header alone.
        if (!empty && (!IsStoredTextureValid(width, height, format, imageSize, imageCount, mipMap) ||
                       int64_t(byteCount) < int64_t(imageSize) * imageCount))
        {
            // Uploads, mip rebuilds and pixel reads trust the block to cover the chain.
            ErrorStringObjectMsg(GetInstanceID(), "Texture2D '%s' has invalid size, format or image data in its file",
                                 GetName());
            ReadTypelessBytes(transfer, byteCount, nullptr, 0);
            AdoptReadData(nullptr, 0, 0, false);
            return;
        }
        SharedTextureData* block = ZOLVA_NEW(SharedTextureData, kMemTexture)(GetMemoryLabel(), width, height, format, imageSize,
                                                                             imageCount, mipMap, true);
        const size_t pixelBytes = size_t(int64_t(imageCount) * imageSize);
        const size_t copied = ReadTypelessBytes(transfer, byteCount, block->GetData(), pixelBytes);
        if constexpr (std::is_same_v<TransferFunction, SwappedStreamReader>)
            ByteSwapImageData(block->GetData(), copied, format);
        AdoptReadData(block, width, height, mipMap);
    }
    else
    {
        uint32_t byteCount = data != nullptr ? uint32_t(int64_t(imageCount) * imageSize) : 0;
        transfer.TransferTypelessData(byteCount, "image data");
    }
}

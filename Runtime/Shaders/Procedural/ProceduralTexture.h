#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

// The kit's 16-byte record of one generated output: the whole mip chain (level 0 first), the
// level-0 size, and the mip count (0 for the full chain). The other bytes are the kit's.
struct ProceduralOutputRecord
{
    uint8_t* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t reserved[2];
    uint8_t mipCount;
    uint8_t reserved2;
};
static_assert(sizeof(ProceduralOutputRecord) == 16, "the kit's output record is 16 bytes");

// What a baked block holds; width 0 means none.
struct ProceduralTextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// One output of a procedural material: the GPU texture its generated pixels go to. It shows a
// one-pixel placeholder until pixels arrive, or the baked pixels its file carries; for a readable
// material it keeps a CPU copy of 4-byte-per-pixel outputs for pixel reads. Main thread only.
class ProceduralTexture : public Texture
{
public:
    enum : int32_t
    {
        kUploadFlagHasGpuTexture = 2,
        kUploadFlagRebindProperties = 4
    };
    enum : int32_t
    {
        kUploadStateNone = 0,
        kUploadStatePlaceholder = 1,
        kUploadStateBaked = 3,
        kUploadStateGenerated = 4
    };
    // The Format that pixel reads need.
    static const int kFormatRaw = 1;

    explicit ProceduralTexture(MemLabelId label) : Texture(label) {}
    ~ProceduralTexture() override = default;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override { UpdateTextureFormat(); }
    bool IsBulkDataObject() const override { return false; }
    int GetClassIDVirtual() const override { return kProceduralTextureClassID; }
    ZOLVA_TRANSFER_SLOTS

    int GetDimension() const override { return kTexDim2D; }
    // The readable copy converted into destination; fails (logged) for a non-raw texture, one of
    // a material that is not readable, and one without a copy.
    bool ExtractImage(const ImageReference& destination, int frame) const override;
    int GetDataWidth() const override { return m_UploadedWidth; }
    int GetDataHeight() const override { return m_UploadedHeight; }
    bool HasMipMap() const override { return m_UploadedMipCount != 1; }
    int CountMipmaps() const override { return m_UploadedMipCount; }
    void UnloadFromGfxDevice(bool) override { ReleaseGpuTexture(); }
    // The baked pixels, re-read from the file when they were emptied by an earlier upload.
    void UploadToGfxDevice() override;

    // Main thread, from the procedural system: the output's pixels are in the texture format.
    void UploadProceduralOutput(const ProceduralOutputRecord& output);
    // A run-time copy for newOwner, showing the placeholder; its first generated upload moves the
    // source's material entries to it.
    static ProceduralTexture* CreateCopy(ProceduralTexture& source, ProceduralMaterial* newOwner);
    void ReleaseGpuTexture();
    // Forgets what was uploaded (a reload generates it again).
    void ResetUploaded() { SetUploaded(0, 0, 0, 60); }
    // False (logged, nothing uploaded) when the block is shorter than its parameters' chain.
    bool UploadBakedData();
    void UploadPlaceholder();
    void UpdateTextureFormat();
    void RebindMaterialProperties();
    // The readable copy into target, an RGBA32 image of the copy's size.
    bool CopyReadablePixels(const ImageReference& target) const;

    // Keeps the first owner.
    void SetOwner(ProceduralMaterial* owner);
    // The owner while it lives; null once it is destroyed.
    ProceduralMaterial* GetOwner() const;
    InstanceID GetOwnerInstanceID() const { return m_SubstanceMaterial.GetInstanceID(); }
    void SetOwnerReference(InstanceID owner) { m_SubstanceMaterial.SetInstanceID(owner); }
    uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(uint64_t uid) { m_SubstanceTextureUID = uid; }
    uint32_t GetSavedOutputUID() const { return m_SavedOutputUID; }
    void SetSavedOutputUID(uint32_t uid) { m_SavedOutputUID = uid; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int source) { m_AlphaSource = source; }
    uint64_t GetAlphaSourceUID() const { return m_AlphaSourceUID; }
    void SetAlphaSourceUID(uint64_t uid) { m_AlphaSourceUID = uid; }
    bool GetAlphaSourceIsGrayscale() const { return m_AlphaSourceIsGrayscale; }
    bool GetAlphaSourceIsInverted() const { return m_AlphaSourceIsInverted; }
    int GetMipmaps() const { return m_Mipmaps; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; }
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetUploadFlags() const { return m_UploadFlags; }
    int GetUploadState() const { return m_UploadState; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    const ProceduralTextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(std::vector<uint8_t> data, const ProceduralTextureParameters& parameters);
    TextureID GetReplacedTextureID() const { return m_ReplacedTextureID; }

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "ProceduralTexture"; }
    // A stored Format above 3 reads (and stays) 0.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The owner cached, else the loaded object of the reference (never loading it).
    ProceduralMaterial* FindOwner() const;
    // Enters the texture in the ID registry and applies the sampling settings.
    void FinishUpload(int state, bool hasMipMaps, int colorSpace);
    void SetUploaded(int width, int height, int mipCount, int format);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    // The owner once resolved, held by instance ID: the material may be destroyed first.
    InstanceID m_OwnerID = 0;
    uint64_t m_SubstanceTextureUID = 0;
    uint32_t m_SavedOutputUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    int32_t m_Mipmaps = 0;
    int32_t m_UploadFlags = 0;
    int32_t m_UploadState = kUploadStateNone;
    int32_t m_Format = 0;
    int32_t m_TextureFormat = 0;
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = 60;
    std::vector<uint8_t> m_BakedData;
    ProceduralTextureParameters m_BakedParameters;
    TextureID m_ReplacedTextureID{};
};

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Align();
    transfer.Transfer(m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_Mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Format, "Format");
    if (m_Format > 3)
        m_Format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

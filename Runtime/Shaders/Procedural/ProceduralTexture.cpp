/*
 * Moves a procedural texture's pixels to the GPU from three sources: a one-pixel placeholder, a
 * baked block loaded with the object, and output generated at run time. AwakeAfterLoad picks
 * between the first two, and UploadProceduralOutput later replaces whichever is showing. The
 * upload flags and state record what the device holds, so a release or a repeated awake knows
 * whether there is anything to do. m_BakedData has two roles: a loaded block that is emptied once
 * uploaded, and the CPU copy of generated pixels that ExtractImage reads. UpdateTextureFormat must
 * have run before generated output arrives, because the output is sized and uploaded in that
 * format.
 */
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ProceduralTexture)

namespace
{
const uint32_t kUploadUpdate = 0;
const uint32_t kUploadRecreate = 2;

// Counts the levels down to 1x1 by halving the larger side, rounding down. 256x64 gives 9 levels
// (256, 128, 64, 32, 16, 8, 4, 2, 1) and 5x5 gives 3 (5, 2, 1). A size of 0 or 1 gives 1.
int FullChainLength(int width, int height)
{
    int largest = width > height ? width : height;
    int levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}
} // namespace

ProceduralMaterial* ProceduralTexture::GetOwner() const
{
    // Looked up by ID on each call, so a destroyed material yields null and not a dangling
    // pointer. The result must not be kept across a point where the material could be destroyed.
    return m_OwnerID != 0 ? dynamic_cast<ProceduralMaterial*>(FindLiveObject(m_OwnerID)) : nullptr;
}

ProceduralMaterial* ProceduralTexture::FindOwner() const
{
    // Once an owner is cached, the serialized reference is no longer consulted, even when that
    // owner is already gone.
    if (m_OwnerID != 0)
        return GetOwner();
    return dynamic_cast<ProceduralMaterial*>(FindLiveObject(m_SubstanceMaterial.GetInstanceID()));
}

void ProceduralTexture::SetOwner(ProceduralMaterial* owner)
{
    // A null owner is ignored, which lets callers pass the result of FindOwner straight in.
    if (m_OwnerID == 0 && owner != nullptr)
        m_OwnerID = owner->GetInstanceID();
}

// Only stores the block and its description. Nothing reaches the device until UploadBakedData
// runs, and that is also where the two are checked against each other.
void ProceduralTexture::SetBakedData(std::vector<uint8_t> data, const ProceduralTextureParameters& parameters)
{
    m_BakedData = std::move(data);
    m_BakedParameters = parameters;
}

void ProceduralTexture::CleanupBeforeDestroy()
{
    // Caches the owner first, because the test below uses GetOwner, which sees only the cached ID.
    // Without this, a texture whose owner is known only through its reference would go away
    // without the system being told.
    SetOwner(FindOwner());
    if (ProceduralSystem* system = GetProceduralSystem(); system != nullptr && GetOwner() != nullptr)
    {
        // The object-creation lock is given up for the duration of the notification and taken
        // again afterwards, so this method has to be entered with it held. The system is told
        // before the GPU texture and the base class are torn down, while the object is still
        // whole.
        UnlockObjectCreation();
        system->NotifyTextureDestroyed(this);
        LockObjectCreation();
    }
    ReleaseGpuTexture();
    Texture::CleanupBeforeDestroy();
}

void ProceduralTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if ((mode & 2) == 0)
        m_SubstanceMaterial.Resolve();
    bool baked = false;
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // A state above the placeholder means real pixels, baked or generated, are already on the
        // device, so a second awake does not overwrite them. A block that fails its check leaves
        // baked false and falls through to the placeholder.
        baked = m_UploadState > kUploadStatePlaceholder || UploadBakedData();
    }
    if (!baked && m_UploadState == kUploadStateNone)
        UploadPlaceholder();
    UpdateTextureFormat();
}

void ProceduralTexture::UpdateTextureFormat()
{
    switch (m_Format)
    {
        case 0:
            m_TextureFormat = kTexFormatPVRTC_RGBA4;
            break;
        case 2:
            m_TextureFormat = kTexFormatPVRTC_RGB4;
            break;
        // Format 1, the raw one, lands here along with 3. Raw output is therefore RGBA32, one of
        // the two layouts CopyReadablePixels accepts.
        default:
            m_TextureFormat = kTexFormatRGBA32;
            break;
    }
    if (m_UsageMode == 3)
        m_UsageMode = 4;
}

void ProceduralTexture::ReleaseGpuTexture()
{
    // The flag makes repeated calls harmless: the texture is deleted once, and later calls return
    // until another upload sets the flag again.
    if ((m_UploadFlags & kUploadFlagHasGpuTexture) == 0)
        return;
    GetUncheckedGfxDevice().DeleteTexture(m_TextureID);
    m_UploadFlags &= ~kUploadFlagHasGpuTexture;
    m_UploadState = kUploadStateNone;
}

void ProceduralTexture::SetUploaded(int width, int height, int mipCount, int format)
{
    m_UploadedWidth = width;
    m_UploadedHeight = height;
    m_UploadedMipCount = mipCount;
    m_UploadedFormat = format;
}

void ProceduralTexture::FinishUpload(int state, bool hasMipMaps, int colorSpace)
{
    InsertTextureByID(m_TextureID, this);
    m_UploadFlags |= kUploadFlagHasGpuTexture;
    ApplySamplingSettings(m_TextureSettings, m_TextureID, kTexDim2D, hasMipMaps, colorSpace);
    m_UploadState = state;
}

// Leaves the uploaded size and format untouched. On a new texture they still read 0x0, so the
// first generated output counts as a different shape and recreates the texture instead of updating
// a single pixel.
void ProceduralTexture::UploadPlaceholder()
{
    ReleaseGpuTexture();
    static const uint8_t kPixel[4] = {255, 0, 0, 255};
    GetUncheckedGfxDevice().UploadTexture2D(m_TextureID, kTexDim2D, kPixel, 4, 1, 1, kTexFormatARGB32, 1, kUploadRecreate,
                                            m_UsageMode, 0);
    FinishUpload(kUploadStatePlaceholder, false, 0);
}

bool ProceduralTexture::UploadBakedData()
{
    const ProceduralTextureParameters& p = m_BakedParameters;
    // The stored parameters describe the block: a shape that does not fit it is never uploaded,
    // since the device would read past the block's end.
    const bool shapeValid = p.width > 0 && p.height > 0 && p.width <= 0x8000 && p.height <= 0x8000 &&
                            IsValidTextureFormat(p.textureFormat) && p.mipLevels >= 1 &&
                            p.mipLevels <= FullChainLength(p.width, p.height);
    // The shape is tested first so that the chain size is computed only from sane values. A longer
    // block passes, a shorter one does not: 4x4 RGBA32 with 3 levels needs (16 + 4 + 1) * 4 = 84
    // bytes, so 83 are refused. The old GPU texture is released only after this check, so a
    // refusal leaves it in place.
    if (!shapeValid || int64_t(m_BakedData.size()) < int64_t(CalculateImageMipMapSize(p.width, p.height, p.textureFormat, p.mipLevels)))
    {
        ErrorStringObjectMsg(GetInstanceID(), "ProceduralTexture '%s' has baked data that does not fit its parameters", GetName());
        return false;
    }
    ReleaseGpuTexture();
    const int colorSpace = GetColorSpaceForDevice();
    UploadWithMipLimit(m_TextureID, m_BakedData.data(), int(m_BakedData.size()), p.width, p.height, p.mipLevels, p.textureFormat,
                       kUploadRecreate, m_UsageMode, colorSpace, GetMasterTextureLimit());
    FinishUpload(kUploadStateBaked, p.mipLevels != 1, colorSpace);
    SetUploaded(p.width, p.height, p.mipLevels, p.textureFormat);
    // The pixels now live on the device, so the CPU memory is given up. The parameters stay, and
    // their non-zero width is how UploadToGfxDevice knows there is a block to read again from
    // disk.
    m_BakedData.clear();
    m_BakedData.shrink_to_fit();
    return true;
}

void ProceduralTexture::UploadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
    {
        UploadBakedData();
        return;
    }
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(*this);
}

void ProceduralTexture::UploadProceduralOutput(const ProceduralOutputRecord& output)
{
    const int width = output.width;
    const int height = output.height;
    // A count of 0 stands for the full chain, so a 512x512 output gets 10 levels.
    const int mipCount = output.mipCount != 0 ? output.mipCount : FullChainLength(width, height);
    const int format = m_TextureFormat;
    uint32_t mode = kUploadUpdate;
    // An update in place needs the same size, mip count and format as the last upload. Any
    // difference deletes the texture and has the device create it anew under the same ID.
    if (width != m_UploadedWidth || height != m_UploadedHeight || mipCount != m_UploadedMipCount || format != m_UploadedFormat)
    {
        ReleaseGpuTexture();
        mode = kUploadRecreate;
    }
    const int colorSpace = GetColorSpaceForDevice();
    // The record carries no byte count, so the size is derived from the shape. The pixels must
    // cover the whole chain in m_TextureFormat, or the upload reads past their end.
    const int dataSize = CalculateImageMipMapSize(width, height, format, mipCount);
    UploadWithMipLimit(m_TextureID, output.pixels, dataSize, width, height, mipCount, format, mode, m_UsageMode, colorSpace,
                       GetMasterTextureLimit());
    InsertTextureByID(m_TextureID, this);
    m_UploadFlags |= kUploadFlagHasGpuTexture;
    SetUploaded(width, height, mipCount, format);

    ProceduralMaterial* owner = FindOwner();
    // Compressed formats are skipped because pixel reads work on 4 bytes per pixel. Only level 0
    // is kept: a 256x256 output stores 262144 bytes, whatever its mip count.
    if (owner != nullptr && owner->IsReadable() && (format == kTexFormatRGBA32 || format == kTexFormatARGB32))
    {
        const size_t size = size_t(width) * size_t(height) * 4;
        m_BakedData.assign(output.pixels, output.pixels + size);
        m_BakedParameters = {width, height, mipCount, format};
    }
    // Done after the upload and registration, so the material is switched to this texture only
    // when it has real pixels to show.
    if ((m_UploadFlags & kUploadFlagRebindProperties) != 0)
        RebindMaterialProperties();
    ApplySamplingSettings(m_TextureSettings, m_TextureID, kTexDim2D, mipCount != 1, colorSpace);
    m_UploadState = kUploadStateGenerated;
}

void ProceduralTexture::RebindMaterialProperties()
{
    ProceduralMaterial* owner = FindOwner();
    if (owner != nullptr)
    {
        owner->EnsurePropertiesBuilt();
        if (const Quorvel::PropertySheet* sheet = owner->GetPropertySheet())
        {
            // Collected first: setting a texture may add entries to the sheet's maps.
            std::vector<FastPropertyName> names;
            for (const auto& entry : sheet->GetTextures())
            {
                // Matches by the source texture's ID, which CreateCopy recorded, so entries
                // pointing at unrelated textures keep their values.
                if (entry.second.texEnv != nullptr && entry.second.texEnv->texture == m_ReplacedTextureID)
                    names.push_back(entry.first);
            }
            for (FastPropertyName name : names)
                owner->SetTexture(name, this);
        }
    }
    // Cleared even when no owner or sheet was found, so the search is made once and not on every
    // generated output.
    m_UploadFlags &= ~kUploadFlagRebindProperties;
}

ProceduralTexture* ProceduralTexture::CreateCopy(ProceduralTexture& source, ProceduralMaterial* newOwner)
{
    ProceduralTexture* copy =
        static_cast<ProceduralTexture*>(Object::Produce(kProceduralTextureClassID, 0, kMemTexture, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    copy->SetDefaults();
    // Runs before the fields are copied, while the new object has no baked block, so it uploads
    // the placeholder. It also derives a texture format from the default Format, which is why
    // m_TextureFormat is copied explicitly below.
    copy->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    copy->m_SubstanceMaterial = PPtr<ProceduralMaterial>(newOwner);
    copy->SetOwner(newOwner);
    copy->m_SubstanceTextureUID = source.m_SubstanceTextureUID;
    copy->m_Type = source.m_Type;
    copy->m_AlphaSource = source.m_AlphaSource;
    copy->m_AlphaSourceUID = source.m_AlphaSourceUID;
    copy->m_AlphaSourceIsGrayscale = source.m_AlphaSourceIsGrayscale;
    copy->m_AlphaSourceIsInverted = source.m_AlphaSourceIsInverted;
    copy->m_Mipmaps = source.m_Mipmaps;
    copy->m_Format = source.m_Format;
    copy->m_TextureFormat = source.m_TextureFormat;
    // This ID and the rebind flag work as a pair: the flag makes the first generated upload call
    // RebindMaterialProperties, and the ID tells it which entries to replace.
    copy->m_ReplacedTextureID = source.GetTextureID();
    copy->SetName(source.GetName());
    copy->m_UploadFlags |= kUploadFlagRebindProperties;
    copy->m_UsageMode = source.m_UsageMode;
    copy->m_ColorSpace = source.m_ColorSpace;
    return copy;
}

bool ProceduralTexture::CopyReadablePixels(const ImageReference& target) const
{
    const ProceduralMaterial* owner = FindOwner();
    const char* ownerName = owner != nullptr ? owner->GetName() : "";
    if (m_Format != kFormatRaw)
    {
        LogMessageFormat(kLogModeWarning, GetInstanceID(), __LINE__,
                         "Procedural %s should be set to RAW in order to use GetPixels32 on its texture outputs.", ownerName);
        return false;
    }
    // An owner that cannot be found does not block the read; the checks on the stored data still
    // apply.
    if (owner != nullptr && !owner->IsReadable())
    {
        LogMessageFormat(kLogModeWarning, GetInstanceID(), __LINE__,
                         "The isReadable property of Procedural %s should be set to true in order to use GetPixels32 on its "
                         "texture outputs.",
                         ownerName);
        return false;
    }
    const ProceduralTextureParameters& p = m_BakedParameters;
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32))
        return false;
    // Computed in 64 bits because the product can exceed 32: 32768 x 32768 x 4 is 4 GiB.
    if (p.width <= 0 || p.height <= 0 || int64_t(m_BakedData.size()) < int64_t(p.width) * p.height * 4)
        return false;
    // The cast is needed only to build the image reference; the block serves as the source of the
    // blit and is not written.
    const ImageReference copy(p.width, p.height, p.width * 4, p.textureFormat, const_cast<uint8_t*>(m_BakedData.data()));
    BlitImageData(copy, target, 0);
    return true;
}

bool ProceduralTexture::ExtractImage(const ImageReference& destination, int) const
{
    // A destination with the copy's size and RGBA32 format is filled directly. Anything else goes
    // through a temporary of the copy's size, since CopyReadablePixels expects such a target, and
    // a second blit then fits it to the destination.
    const bool direct = destination.GetFormat() == kTexFormatRGBA32 && destination.GetWidth() == m_BakedParameters.width &&
                        destination.GetHeight() == m_BakedParameters.height;
    if (direct)
    {
        if (CopyReadablePixels(destination))
            return true;
    }
    else
    {
        Image temporary(m_BakedParameters.width, m_BakedParameters.height, kTexFormatRGBA32);
        if (CopyReadablePixels(temporary))
        {
            BlitImageData(temporary, destination, 2);
            return true;
        }
    }
    ErrorStringObject("Texture data not accessible.", GetInstanceID());
    return false;
}

void ProceduralTexture::RegisterClass()
{
    // The parent class record must exist before this class names it as its base, and the test
    // keeps it from being registered twice.
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    Object::RegisterClass(kProceduralTextureClassID, kTextureClassID, "ProceduralTexture", sizeof(ProceduralTexture),
                          &Object::ProduceHelper<ProceduralTexture>, false);
}

void ProceduralTexture::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kProceduralTextureClassID, &ProceduralTexture::RegisterClass, nullptr, nullptr, nullptr);
}

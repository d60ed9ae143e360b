/*
 * Manages a 2D texture from its pixel description through its CPU block to one or two GPU
 * textures. Initialising or deserialising sets the data size, the GPU size and the texel size
 * together; PrepareUploadData then picks or builds the blocks that UploadTexture sends. Blocks are
 * reference-counted, so CPU writes first go through UnshareTextureData, and both blocks prepared
 * for an upload must be given back. Textures from the loading thread pass through a mutex-guarded
 * queue that ProcessQueuedUploads drains. Once a texture that is not readable has been uploaded,
 * its pixel block is gone, and restoring it on the device means reading it from disk again.
 */
#include "Runtime/Textures/Texture2D.h"

#include <limits>
#include <vector>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Serialization/PersistentManager.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Texture2D)

namespace
{
// The loading thread appends, the main thread drains; both under the mutex.
Mutex& UploadQueueMutex()
{
    // Built on first use, which C++ makes thread-safe, so either thread may get here first.
    static Mutex mutex;
    return mutex;
}

std::vector<Texture2D*>& UploadQueue()
{
    static std::vector<Texture2D*> queue;
    return queue;
}

int NextPowerOfTwo(int value)
{
    // Values of 1 or less give 1. The second loop condition stops at 1 << 30, because one more
    // shift would overflow a signed int.
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

int RoundUpToMultiple(int value, int multiple)
{
    // Integer division drops the remainder: size 5 with multiple 4 gives (5 + 3) / 4 * 4 = 8,
    // while 8 stays 8.
    return (value + multiple - 1) / multiple * multiple;
}
}

int CalculateGLTextureSize(int size, bool hasMipMaps, int format)
{
    // The block rounding comes first and the power-of-two step can only enlarge the result. With a
    // block of 4, a side of 98 becomes 100, and then 128 if the device needs a power of two.
    const int block = GetCompressedBlockDimension(format);
    size = RoundUpToMultiple(size, block);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsAnyCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.compressedNeedsPOT)
        size = NextPowerOfTwo(size);
    return IsNPOTTextureAllowed(hasMipMaps) ? size : NextPowerOfTwo(size);
}

int32_t CalculateTextureImageSize(int width, int height, int format, bool mipMap)
{
    return mipMap ? CalculateFullMipChainSize(width, height, format) : CalculateImageSize(width, height, format);
}

// Checks a description read from a file before a block is allocated from it. An imageSize larger
// than needed is accepted, a smaller one is not, since later code walks the whole mip chain inside
// the block.
bool IsStoredTextureValid(int width, int height, int format, int imageSize, int imageCount, bool mipMap)
{
    // The unsigned casts turn negative sides into huge values, so one comparison rejects both ends
    // of the range.
    if (uint32_t(width) > 16384 || uint32_t(height) > 16384 || !IsValidTextureFormat(format) || imageCount < 1)
        return false;
    const int32_t needed = CalculateTextureImageSize(width, height, format, mipMap);
    // A needed size of 0 is legitimate only when a side is 0; with two positive sides it means
    // that the size did not fit.
    if (needed == 0 && width > 0 && height > 0)
        return false;
    if (imageSize < needed)
        return false;
    // Computed in 64 bits so that the product cannot wrap before the comparison. The extra term is
    // the spare pixel allocated behind each block.
    const int64_t total = int64_t(imageSize) * imageCount + GetUncompressedBytesPerPixel(format);
    return total <= std::numeric_limits<int32_t>::max();
}

// Reverses the bytes inside each 16-bit pixel or each 32-bit float channel, for files of the other
// byte order. Formats not listed are left alone, and so is an incomplete unit at the end: with
// size 5 in a 16-bit format, the fifth byte stays as it is.
void ByteSwapImageData(uint8_t* data, size_t size, int format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (size_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

Texture2D::Texture2D(MemLabelId label) : Texture(label),
                                         m_SecondaryTextureID(CreateDeviceTextureID())
{
}

Texture2D::~Texture2D()
{
    // After CleanupBeforeDestroy both upload flags are false, so this only drops the pixel block
    // and does not reach for the device.
    ReleaseTextureData();
}

int Texture2D::GetTextureFormat() const
{
    return GetTextureData() != nullptr ? GetTextureData()->GetFormat() : 0;
}

int Texture2D::GetImageCount() const
{
    return GetTextureData() != nullptr ? GetTextureData()->GetImageCount() : 0;
}

void Texture2D::CleanupBeforeDestroy()
{
    // The GPU textures go first, while the IDs that name them are still held.
    DeleteGPUTextures();
    RemoveTextureByID(m_SecondaryTextureID);
    FreeDeviceTextureID(m_SecondaryTextureID);
    m_SecondaryTextureID = 0;
    {
        MutexLock lock(UploadQueueMutex());
        for (Texture2D*& entry : UploadQueue())
        {
            // The entry is nulled rather than erased, so the queue keeps its length, and
            // ProcessQueuedUploads skips nulls. Without this the queue would hold a dangling
            // pointer.
            if (entry == this)
                entry = nullptr;
        }
    }
    Texture::CleanupBeforeDestroy();
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount, void* nativeTexture)
{
    if (uint32_t(width) > 16384 || height < 0 || height > 16384)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const int32_t imageSize = CalculateTextureImageSize(width, height, format, (flags & kTexInitMipMaps) != 0);
    // The size functions answer 0 for a size beyond 32 bits.
    if (imageSize == 0 && width > 0 && height > 0)
        return false;
    // A negative imageCount makes the total negative and is refused below. The second limit leaves
    // room for the spare pixel, so the allocated size fits 32 bits too.
    const int64_t total = int64_t(imageSize) * imageCount;
    if (total < 0 || total > std::numeric_limits<int32_t>::max() ||
        total + GetUncompressedBytesPerPixel(format) > std::numeric_limits<int32_t>::max())
        return false;
    if (nativeTexture != nullptr)
    {
        GetUncheckedGfxDevice().RegisterNativeTexture(m_TextureID, nativeTexture);
        // The pixels belong to the native texture, so no CPU block is created and GetTextureData
        // stays null.
        flags |= kTexInitNoCPUData;
    }
    InitTextureInternal(width, height, format, imageSize, flags, imageCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, int format, int imageSize, int flags, int imageCount)
{
    // Keeping the GPU copy means leaving the upload flags set as well, so the next unforced upload
    // counts as an update of an existing texture. The other branch deletes the GPU textures and
    // clears the flags.
    if (flags & kTexInitKeepGPU)
    {
        if (GetTextureData() != nullptr)
            GetTextureData()->Release();
        m_TexData = nullptr;
    }
    else
    {
        ReleaseTextureData();
    }
    const bool mipMap = (flags & kTexInitMipMaps) != 0;
    if (!(flags & kTexInitNoCPUData))
        m_TexData = ZOLVA_NEW(SharedTextureData, kMemTexture)(GetMemoryLabel(), width, height, format, imageSize, imageCount, mipMap,
                                                              (flags & kTexInitDontFill) == 0);
    m_TextureDimension = kTexDim2D;
    // Kept beyond initialisation because UploadTexture derives its extra upload flag from these
    // bits.
    m_InitFlags = flags;
    m_Width = width;
    m_Height = height;
    m_HasMipMap = mipMap;
    m_GLWidth = CalculateGLTextureSize(width, mipMap, format);
    m_GLHeight = CalculateGLTextureSize(height, mipMap, format);
    m_TexelSizeX = 1.0f / float(m_GLWidth);
    m_TexelSizeY = 1.0f / float(m_GLHeight);
    UpdatePOTStatus();
}

// Takes over the caller's reference without releasing the block held before, so the caller must
// have called ReleaseTextureData. Null data counts as format 0.
void Texture2D::AdoptReadData(SharedTextureData* data, int width, int height, bool mipMap)
{
    m_TexData = data;
    const int format = data != nullptr ? data->GetFormat() : 0;
    m_Width = width;
    m_Height = height;
    m_HasMipMap = mipMap;
    m_GLWidth = CalculateGLTextureSize(width, mipMap, format);
    m_GLHeight = CalculateGLTextureSize(height, mipMap, format);
    m_TexelSizeX = 1.0f / float(m_GLWidth);
    m_TexelSizeY = 1.0f / float(m_GLHeight);
    UpdatePOTStatus();
}

void Texture2D::ReleaseTextureData()
{
    // Drops only this texture's reference; another holder of the block keeps its pixels.
    if (GetTextureData() != nullptr)
        GetTextureData()->Release();
    m_TexData = nullptr;
    DeleteGPUTextures();
}

void Texture2D::DeleteGPUTextures()
{
    // Returning early keeps textures that were never uploaded from touching the device at all. The
    // IDs survive the deletion, so the texture can be uploaded again under the same ones.
    if (!m_Uploaded && !m_SecondaryUploaded)
        return;
    GfxDevice& device = GetUncheckedGfxDevice();
    if (m_Uploaded)
        device.DeleteTexture(m_TextureID);
    if (m_SecondaryUploaded)
        device.DeleteTexture(m_SecondaryTextureID);
    m_Uploaded = false;
    m_SecondaryUploaded = false;
}

void Texture2D::UpdatePOTStatus()
{
    m_IsPOT = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    // At support level 1, a texture such as 100x64 without mip maps is forced to clamp. This
    // overwrites the stored wrap mode, so a repeat setting is lost.
    if (!m_IsPOT && GetGraphicsCaps().npotSupport == 1 && !HasMipMap())
        m_TextureSettings.m_WrapMode = 1;
}

bool Texture2D::IsNPOTAllowed() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedNeedsPOT && IsAnyCompressedTextureFormat(GetTextureFormat()))
        return false;
    return IsNPOTTextureAllowed(HasMipMap());
}

int Texture2D::CountDataMipmaps() const
{
    // Counts the levels of the data's own size, whereas CountMipmaps uses the GPU size; the two
    // can differ when the GPU size was rounded up.
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::UnshareTextureData()
{
    SharedTextureData* data = GetTextureData();
    // A count of 1 means this texture is the only holder, so writing in place disturbs nobody.
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    // Created unfilled because the memcpy overwrites it. The old block is released only after the
    // copy, since that release may be the last one.
    SharedTextureData* copy = ZOLVA_NEW(SharedTextureData, kMemTexture)(data->GetPixelsMemoryLabel(), data->GetWidth(), data->GetHeight(),
                                                                        data->GetFormat(), data->GetImageSize(), data->GetImageCount(),
                                                                        data->HasMipMaps(), false);
    memcpy(copy->GetData(), data->GetData(), data->GetDataSize());
    data->Release();
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference& out, int image, int mipLevel)
{
    if (GetTextureData() == nullptr)
        return false;
    // Must come before the view is made: unsharing can replace the block, and a view taken earlier
    // would still point into the shared one.
    UnshareTextureData();
    return GetTextureData()->GetImageReference(out, image, mipLevel);
}

bool Texture2D::ExtractImage(const ImageReference& destination, int frame) const
{
    if (GetTextureData() == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return GetTextureData()->ExtractImage(destination, true, frame);
}

SharedTextureData* Texture2D::CreateGLSizedData(int format) const
{
    const bool mipMap = HasMipMap();
    const int32_t imageSize = CalculateTextureImageSize(m_GLWidth, m_GLHeight, format, mipMap);
    return ZOLVA_NEW(SharedTextureData, kMemTexture)(kMemTexture, m_GLWidth, m_GLHeight, format, imageSize, GetImageCount(), mipMap,
                                                     true);
}

// Gives back two blocks, each carrying one reference that the caller must release, even when both
// are the same block. The texture must have pixel data, because it is used here unchecked.
void Texture2D::PrepareUploadData(SharedTextureData*& main, SharedTextureData*& secondary)
{
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    SharedTextureData* own = GetTextureData();
    const int format = own->GetFormat();
    const int block = GetCompressedBlockDimension(format);
    if (m_Width % block == 0 && m_Height % block == 0 && (m_IsPOT || IsNPOTAllowed()))
    {
        // The device can take the data as it is, so nothing is copied. Two references are taken
        // because main and secondary are released separately.
        own->Retain();
        own->Retain();
        main = own;
        secondary = own;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
        return;
    }
    const bool usageMode6 = m_UsageMode == 6;
    main = nullptr;
    // The main copy is scaled, and block-compressed pixels are held as RGBA32 for that. The
    // secondary copy keeps the original format because it is only padded.
    if (!usageMode6)
        main = CreateGLSizedData(IsAnyCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    secondary = CreateGLSizedData(format);
    const int levels = CountMipmaps();
    for (int image = 0; image < own->GetImageCount(); ++image)
    {
        for (int level = 0; level < levels; ++level)
        {
            if (main != nullptr)
                own->CopyImageInto(*main, image, level, false, true);
            own->CopyImageInto(*secondary, image, level, true, false);
        }
    }
    // Usage mode 6 gets no scaled copy: the padded block becomes the main one. The texture's own
    // block fills the secondary slot and is retained so that the caller's release stays balanced.
    if (usageMode6)
    {
        main = secondary;
        own->Retain();
        secondary = own;
    }
}

void Texture2D::UploadTexture(bool forceFull)
{
    if (GetTextureData() == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    SharedTextureData* main = nullptr;
    SharedTextureData* secondary = nullptr;
    PrepareUploadData(main, secondary);
    // Here the main block may be the padded one, so the GPU and texel sizes are taken from the
    // block actually sent.
    if (m_UsageMode == 6)
    {
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GLWidth);
        m_TexelSizeY = 1.0f / float(m_GLHeight);
    }
    const uint32_t extraFlags = (m_InitFlags & kTexInitUploadFlag4) ? 4u : 0u;
    // The first or a forced upload sends 3, a later one 1. A readable texture on its first upload
    // without the extra flag sends 3 | 16 = 19.
    uint32_t flags = (forceFull || !m_Uploaded ? 3u : 1u) | extraFlags;
    if (m_IsReadable)
        flags |= 16u;
    const int colorSpace = GetColorSpaceForDevice();
    GfxDevice& device = GetGfxDevice();
    UploadWithMipLimit(m_TextureID, main->GetData(), main->GetImageSize(), main->GetWidth(), main->GetHeight(), CountMipmaps(),
                       main->GetFormat(), flags, m_UsageMode, colorSpace, GetMasterTextureLimit());
    InsertTextureByID(m_TextureID, this);
    ApplySamplingSettings(m_TextureSettings, m_TextureID, GetDimension(), main->HasMipMaps(), colorSpace);
    m_Uploaded = true;
    // Gives up the reference to main, so everything needed from it, such as HasMipMaps, is read
    // before this point.
    device.ReleaseSharedTextureData(main);

    const SharedTextureData* own = GetTextureData();
    // When the data already has the GPU size, or in usage mode 6, one GPU texture is enough and
    // the secondary reference is simply dropped.
    if ((own->GetWidth() == m_GLWidth && own->GetHeight() == m_GLHeight) || m_UsageMode == 6)
    {
        secondary->Release();
    }
    else
    {
        // The padded copy goes to the secondary ID itself: before its first upload
        // GetSecondaryTextureID still names the main texture, which holds the scaled copy.
        const uint32_t secondaryFlags = (m_SecondaryUploaded ? 1u : 3u) | extraFlags;
        UploadWithMipLimit(m_SecondaryTextureID, secondary->GetData(), secondary->GetImageSize(), secondary->GetWidth(),
                           secondary->GetHeight(), CountMipmaps(), secondary->GetFormat(), secondaryFlags, m_UsageMode, colorSpace,
                           GetMasterTextureLimit());
        m_SecondaryUploaded = true;
        InsertTextureByID(m_SecondaryTextureID, this);
        ApplySamplingSettings(m_TextureSettings, m_SecondaryTextureID, GetDimension(), secondary->HasMipMaps(), colorSpace);
        device.ReleaseSharedTextureData(secondary);
    }
    device.SetTextureName(m_TextureID, GetName());
    // Done last, because both uploads and the size comparison above still need the block.
    if (!m_IsReadable)
    {
        GetTextureData()->Release();
        m_TexData = nullptr;
    }
}

void Texture2D::AwakeOnLoadingThread()
{
    {
        MutexLock lock(UploadQueueMutex());
        UploadQueue().push_back(this);
    }
    // Outside the locked scope, so the pause does not keep the main thread from the queue.
    Thread::Sleep(0.001);
}

void Texture2D::ProcessQueuedUploads()
{
    Mutex& mutex = UploadQueueMutex();
    mutex.Lock();
    std::vector<Texture2D*> queued;
    // Swapping empties the shared queue in one step, so the uploads below work on a private list.
    queued.swap(UploadQueue());
    size_t total = 0;
    for (Texture2D* texture : queued)
    {
        // Counts one image per texture, whatever its image count. Two 256x256 RGBA32 textures
        // without mip maps give 2 * 262144 = 524288, which is just within the threshold and frees
        // the lock; a third one keeps it held.
        if (texture != nullptr && texture->GetTextureData() != nullptr)
            total += size_t(texture->GetTextureData()->GetImageSize());
    }
    // Large batches keep the lock so that the loading thread waits while they upload.
    bool locked = true;
    if (total <= kQueueThresholdBytes)
    {
        mutex.Unlock();
        locked = false;
    }
    for (Texture2D* texture : queued)
    {
        if (texture != nullptr && texture->GetTextureData() != nullptr)
            texture->UploadTexture(false);
    }
    if (locked)
        mutex.Unlock();
}

int Texture2D::GetQueuedUploadCount()
{
    MutexLock lock(UploadQueueMutex());
    return int(UploadQueue().size());
}

void Texture2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // A texture already uploaded from the queue and not readable has no block left, so it stops
    // here.
    if ((mode & 0x20) != 0 || GetTextureData() == nullptr)
        return;
    // A readable texture still has its block after the queued upload, so with this mode bit the
    // upload flag is what prevents a second one.
    if ((mode & 2) != 0 && m_Uploaded)
        return;
    UploadTexture(false);
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    if (!m_KeptOnDevice || force)
        DeleteGPUTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_KeptOnDevice)
        return;
    if (GetTextureData() != nullptr || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The reload reads the sampling settings from the file as well. They are saved and put back so
    // that changes made at run time survive, then applied again to reach the device.
    const GLTextureSettings settings = m_TextureSettings;
    GetPersistentManager().ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetColorSpaceForDevice();
    ApplySamplingSettings(m_TextureSettings, m_TextureID, GetDimension(), HasMipMap(), colorSpace);
    if (m_SecondaryUploaded)
        ApplySamplingSettings(m_TextureSettings, m_SecondaryTextureID, GetDimension(), HasMipMap(), colorSpace);
    // The mip bias reaches the GPU through the materials that use the texture, so they have to be
    // told.
    NotifyMipBiasChanged();
}

void Texture2D::RebuildMipMap()
{
    if (!HasMipMap() || GetTextureData() == nullptr)
        return;
    const int format = GetTextureFormat();
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    UnshareTextureData();
    // Fetched after unsharing, which may have replaced the block.
    SharedTextureData* data = GetTextureData();
    for (int image = 0; image < data->GetImageCount(); ++image)
        CreateMipMap(data->GetData() + int64_t(image) * data->GetImageSize(), m_Width, m_Height, 1, format);
}

void Texture2D::RegisterClass()
{
    // The base class must have a record before a class derived from it is registered, whichever of
    // the two is asked for first.
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    Object::RegisterClass(kTexture2DClassID, kTextureClassID, "Texture2D", sizeof(Texture2D), &Object::ProduceHelper<Texture2D>, false);
}

void Texture2D::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTexture2DClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
}

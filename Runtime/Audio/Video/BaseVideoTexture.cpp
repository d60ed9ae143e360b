/*
 * Keeps every live video texture in one shared list and manages the CPU frame buffer and GPU
 * texture behind each. AllocateFrameBuffer settles three sizes, the video image, the GPU texture
 * and the padded area between them, then creates the texture with a plain fill. After that, pixels
 * written into m_FrameBuffer reach the GPU through UploadFrameBuffer. The static passes walk the
 * list, which the constructor joins and CleanupBeforeDestroy leaves, so the cleanup has to run
 * before the object is destroyed.
 */
#include "Runtime/Audio/Video/BaseVideoTexture.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(BaseVideoTexture)

namespace
{
// Written as one 32-bit value per pixel, 0x000000FF, so one byte of each pixel is 255 and the
// other three are 0.
constexpr uint32_t kFillValue = 255;
// Fills below this many bytes use the stack: a 16 × 16 texture takes 1024 bytes and fits, while 32
// × 16 takes 2048 and goes to the heap.
constexpr int kStackScratchBytes = 2000;

dynamic_array<BaseVideoTexture*>& VideoTextures()
{
    // Created on first use, so it exists by the time the first texture registers itself.
    static dynamic_array<BaseVideoTexture*> textures(kMemTexture);
    return textures;
}

// A side the int32 fields cannot hold saturates, so that the size checks reject it.
int TextureSizeFor(int size)
{
    if (GetGraphicsCaps().npotSupport > 0)
        return size;
    // Rounds up to a power of two: 640 becomes 1024, 512 stays 512, and 0 gives 1. The 64-bit type
    // lets the shift pass 2^30 without overflowing.
    int64_t result = 1;
    while (result < size)
        result <<= 1;
    return int(std::min<int64_t>(result, std::numeric_limits<int32_t>::max()));
}

int PaddedSize(int videoSize, int textureSize)
{
    // One extra pixel is added only where the texture has room: 640 in a 1024 texture gives 641,
    // 640 in a 640 texture stays 640. The sum is 64-bit so that the largest int doesn't wrap.
    return int(std::min<int64_t>(int64_t(videoSize) + 1, textureSize));
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemLabelId label) : Texture(label)
{
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // Frees CPU memory only; the GPU texture and the list entry are dealt with in
    // CleanupBeforeDestroy.
    ReleaseFrameBuffer();
}

void BaseVideoTexture::CleanupBeforeDestroy()
{
    GetUncheckedGfxDevice().DeleteTexture(m_TextureID);
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    // Without this the update, pause and stop passes would call into a destroyed object.
    textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
    Texture::CleanupBeforeDestroy();
}

bool BaseVideoTexture::ExtractImage(const ImageReference& destination, int) const
{
    if (m_FrameBuffer == nullptr)
        return false;
    // Describes just the video area but steps by the padded width, so the copied edge row and
    // column stay out of the result.
    const ImageReference source(m_VideoWidth, m_VideoHeight, m_PaddedWidth * 4, GetFrameFormat(), m_FrameBuffer);
    const_cast<ImageReference&>(destination).BlitImage(source, 0);
    return true;
}

int BaseVideoTexture::GetFrameFormat() const
{
    // Uploads and ExtractImage ask this virtual method for the format, so a subclass with another
    // byte order overrides it.
    return kTexFormatARGB32;
}

void BaseVideoTexture::AdoptFrameBuffer(uint32_t* allocation, int offset)
{
    // The old buffer goes first, so allocation must not be the buffer already held. The new one
    // must come from kMemTexture, the label it is later freed with.
    ReleaseFrameBuffer();
    m_FrameBufferAllocation = allocation;
    m_FrameBuffer = allocation != nullptr ? allocation + offset : nullptr;
}

void BaseVideoTexture::ReleaseFrameBuffer()
{
    if (m_FrameBufferAllocation != nullptr)
        ZOLVA_FREE(kMemTexture, m_FrameBufferAllocation);
    // Clearing both pointers makes a repeated call do nothing.
    m_FrameBufferAllocation = nullptr;
    m_FrameBuffer = nullptr;
}

void BaseVideoTexture::AllocateFrameBuffer(int width, int height)
{
    m_VideoWidth = width;
    m_VideoHeight = height;
    m_TextureWidth = TextureSizeFor(width);
    m_TextureHeight = TextureSizeFor(height);
    m_PaddedWidth = PaddedSize(m_VideoWidth, m_TextureWidth);
    m_PaddedHeight = PaddedSize(m_VideoHeight, m_TextureHeight);
    // Without a frame buffer nothing is allocated or uploaded; the call just sets sampling
    // parameters and the UV scale.
    if (!m_UsesFrameBuffer)
    {
        CreateTextureAndUpload();
        return;
    }
    // Must come before the 32-bit m_PaddedHeight + 1 below, which would overflow at this value.
    if (m_PaddedHeight == std::numeric_limits<int32_t>::max())
    {
        ErrorString("integer overflow in addition");
        return;
    }
    // Counts the spare row too: a 641 × 481 padded area needs 641 × 482 = 308962 pixels.
    const int64_t count = int64_t(m_PaddedWidth) * int64_t(m_PaddedHeight + 1);
    if (count > std::numeric_limits<int32_t>::max() || count < 0)
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    auto* allocation = static_cast<uint32_t*>(ZOLVA_MALLOC_ALIGNED(kMemTexture, size_t(count) * 4, 16));
    // An offset of one padded row makes the image start just after the spare row.
    AdoptFrameBuffer(allocation, m_PaddedWidth);
    std::fill(m_FrameBuffer, m_FrameBuffer + size_t(m_PaddedWidth) * size_t(m_PaddedHeight), kFillValue);
    CreateTextureAndUpload();
}

void BaseVideoTexture::CreateTextureAndUpload()
{
    if (m_UsesFrameBuffer)
    {
        // The buffer can be uploaded directly only when it covers the whole texture. A 641 × 481
        // buffer is too small for a 1024 × 512 texture, so a full-size scratch image is uploaded
        // instead.
        if (m_TextureWidth == m_PaddedWidth && m_TextureHeight == m_PaddedHeight)
        {
            UploadWholeTexture(reinterpret_cast<const uint8_t*>(m_FrameBuffer));
        }
        else
        {
            const size_t pixels = size_t(m_TextureWidth) * size_t(m_TextureHeight);
            const size_t bytes = pixels * 4;
            uint32_t stackScratch[kStackScratchBytes / 4] = {};
            uint32_t* scratch = bytes < kStackScratchBytes ? stackScratch
                                                           : static_cast<uint32_t*>(ZOLVA_MALLOC(kMemTempAlloc, bytes));
            std::fill(scratch, scratch + pixels, kFillValue);
            UploadWholeTexture(reinterpret_cast<const uint8_t*>(scratch));
            if (scratch != stackScratch)
                ZOLVA_FREE(kMemTempAlloc, scratch);
        }
        m_UpdatedThisFrame = true;
    }
    GetGfxDevice().SetTextureParams(m_TextureID, kTexDim2D, 1, 1, 1, false, GetColorSpaceForDevice());
    // The part of the texture the image covers: 640 of 1024 gives 0.625, and 480 of 512 gives
    // 0.9375.
    m_UVScaleX = float(m_VideoWidth) / float(m_TextureWidth);
    m_UVScaleY = float(m_VideoHeight) / float(m_TextureHeight);
    NotifyTexelSizeChanged();
}

void BaseVideoTexture::UploadWholeTexture(const uint8_t* pixels)
{
    GfxDevice& device = GetGfxDevice();
    // The texture is recreated under the same ID, so existing uses of that ID stay valid across a
    // size change.
    device.DeleteTexture(m_TextureID);
    device.UploadTexture2D(m_TextureID, kTexDim2D, pixels, m_TextureWidth * m_TextureHeight * 4, m_TextureWidth, m_TextureHeight,
                           GetFrameFormat(), 1, 3, 0, GetColorSpaceForDevice());
    if (FindTextureByID(m_TextureID) == nullptr)
        InsertTextureByID(m_TextureID, this);
}

void BaseVideoTexture::UploadFrameBuffer()
{
    if (m_FrameBuffer == nullptr)
    {
        // With no buffer to send, the frame counts as updated only for a texture that isn't meant
        // to have one.
        m_UpdatedThisFrame = !m_UsesFrameBuffer;
        return;
    }
    const size_t stride = size_t(m_PaddedWidth);
    // The row copy has to precede the column copy: it fills only the video width, and the loop
    // below then extends the copied row as well, which fills the corner pixel.
    if (m_PaddedHeight > m_VideoHeight && m_PaddedHeight >= 2)
        std::memcpy(m_FrameBuffer + stride * size_t(m_VideoHeight), m_FrameBuffer + stride * size_t(m_VideoHeight - 1),
                    size_t(m_VideoWidth) * 4);
    if (m_PaddedWidth > m_VideoWidth && m_PaddedWidth >= 2)
    {
        for (int row = 0; row < m_PaddedHeight; ++row)
        {
            uint32_t* line = m_FrameBuffer + stride * size_t(row);
            line[m_VideoWidth] = line[m_VideoWidth - 1];
        }
    }
    // Sends the padded rectangle from the texture's origin; the area beyond it keeps the fill from
    // creation.
    GetGfxDevice().UploadTextureSubData2D(m_TextureID, reinterpret_cast<const uint8_t*>(m_FrameBuffer),
                                          m_PaddedWidth * m_PaddedHeight * 4, 0, 0, 0, m_PaddedWidth, m_PaddedHeight,
                                          GetFrameFormat(), GetColorSpaceForDevice());
    m_UpdatedThisFrame = true;
}

void BaseVideoTexture::UpdateAllVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        BaseVideoTexture* texture = textures[i];
        // Cleared for stopped textures too, so the flag never carries over from an earlier pass.
        texture->m_UpdatedThisFrame = false;
        if (texture->IsPlaying())
            texture->UpdateFrame();
    }
}

void BaseVideoTexture::PauseAllVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i]->Pause();
}

void BaseVideoTexture::StopAllVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        textures[i]->Stop();
        // Both hooks are empty in this class and take effect only where a subclass overrides them.
        textures[i]->UnloadFromGfxDevice(false);
        textures[i]->UploadToGfxDevice();
    }
}

int BaseVideoTexture::GetVideoTextureCount()
{
    return int(VideoTextures().size());
}

void BaseVideoTexture::RegisterClass()
{
    // The base class has to be registered before a class that names it as its parent.
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    // Registered as abstract, with no factory function.
    Object::RegisterClass(kBaseVideoTextureClassID, kTextureClassID, "BaseVideoTexture", sizeof(BaseVideoTexture), nullptr, true);
}

void BaseVideoTexture::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kBaseVideoTextureClassID, &BaseVideoTexture::RegisterClass, nullptr, nullptr, nullptr);
}

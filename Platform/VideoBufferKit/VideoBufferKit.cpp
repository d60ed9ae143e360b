/*
 * Creates pixel buffers, samples and texture caches, and ties their lifetimes together by
 * reference counts. A pixel buffer owns its bytes, a sample holds a reference to its image, and a
 * cache texture owns either a GL texture name or a share of an MTLTexture. The GL path copies and
 * reorders the pixels, so it needs no reference to the image afterwards; the device path wraps the
 * same bytes and holds one. Creation functions clear the out pointer first, so a failure leaves it
 * null.
 */
#include "Platform/VideoBufferKit/VideoBufferKit.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UIKitBackend.h"

void VideoBufferRetain(VideoBufferObject* object)
{
    if (object != nullptr)
        ++object->m_References;
}

// The destructor is virtual, so deleting through the base runs the clean-up of the actual type.
// The count is a plain int, which is why retains and releases must stay on one thread.
void VideoBufferRelease(VideoBufferObject* object)
{
    if (object != nullptr && --object->m_References == 0)
        delete object;
}

PixelBuffer::~PixelBuffer()
{
    // Pairs with the calloc in PixelBufferCreate. The pointer is null when that allocation failed,
    // which free accepts.
    free(pixels);
}

VideoBufferResult PixelBufferCreate(const PixelBufferAttributes& attributes, PixelBuffer** buffer)
{
    *buffer = nullptr;
    // The size must be checked before the multiplication below: a negative int converted to size_t
    // becomes a huge number.
    if (attributes.pixelFormat != kVideoBufferPixelFormat32BGRA || attributes.width <= 0 || attributes.height <= 0)
        return kVideoBufferInvalidArgument;
    // Widened before multiplying: 40000 x 20000 x 4 is 3,200,000,000, which a 32-bit int cannot
    // hold.
    const size_t bytes = size_t(attributes.width) * size_t(attributes.height) * 4;
    auto* created = new PixelBuffer();
    created->pixels = static_cast<uint8_t*>(calloc(bytes, 1));
    if (created->pixels == nullptr)
    {
        delete created;
        return kVideoBufferAllocationFailed;
    }
    created->width = attributes.width;
    created->height = attributes.height;
    created->pixelFormat = attributes.pixelFormat;
    created->attributes = attributes;
    *buffer = created;
    return kVideoBufferSuccess;
}

int32_t PixelBufferGetWidth(const PixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->width : 0;
}

int32_t PixelBufferGetHeight(const PixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->height : 0;
}

SampleBuffer::~SampleBuffer()
{
    // Gives back the reference taken in SampleBufferCreateForImageBuffer; a sample without an
    // image passes null, which is accepted.
    VideoBufferRelease(imageBuffer);
}

SampleBuffer* SampleBufferCreateForImageBuffer(PixelBuffer* image)
{
    auto* sample = new SampleBuffer();
    VideoBufferRetain(image);
    sample->imageBuffer = image;
    return sample;
}

PixelBuffer* SampleBufferGetImageBuffer(const SampleBuffer* sample)
{
    return sample != nullptr ? sample->imageBuffer : nullptr;
}

CacheTexture::~CacheTexture()
{
    // GL names belong to a context, so it is made current first; if that fails, nothing is deleted
    // in whichever context is current instead. The context is a plain pointer and must outlive the
    // texture. Device textures have name 0 and skip this.
    if (name != 0 && context != nullptr && context->MakeCurrent())
        glDeleteTextures(1, &name);
}

VideoBufferResult TextureCacheCreate(GLESContext* context, TextureCache** cache)
{
    *cache = nullptr;
    if (context == nullptr)
        return kVideoBufferInvalidArgument;
    auto* created = new TextureCache();
    // Borrowed, not owned: the context must outlive the cache and the textures made from it.
    created->context = context;
    *cache = created;
    return kVideoBufferSuccess;
}

void TextureCacheFlush(TextureCache* cache, uint64_t)
{
    if (cache != nullptr)
        ++cache->flushCount;
}

VideoBufferResult TextureCacheCreateTextureFromImage(TextureCache* cache, PixelBuffer* image, uint32_t target,
                                                     int32_t internalFormat, int32_t width, int32_t height,
                                                     uint32_t format, uint32_t type, int32_t plane,
                                                     CacheTexture** texture)
{
    *texture = nullptr;
    // A device's cache stops here because its context is null. The exact size match also keeps the
    // copy loop below inside the image's bytes.
    if (cache == nullptr || cache->context == nullptr || image == nullptr || plane != 0 || width != image->width || height != image->height ||
        target != GL_TEXTURE_2D || format != GL_BGRA_EXT || type != GL_UNSIGNED_BYTE ||
        (internalFormat != GL_RGBA && internalFormat != GL_BGRA_EXT))
        return kVideoBufferInvalidArgument;
    if (!cache->context->MakeCurrent())
        return kVideoBufferUnsupported;
    // Not every GL takes BGRA data for an RGBA texture: the rows go up as RGBA.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        // Swaps blue and red and keeps green and alpha: the bytes 10, 20, 30, 40 become 30, 20,
        // 10, 40.
        rgba[i + 0] = image->pixels[i + 2];
        rgba[i + 1] = image->pixels[i + 1];
        rgba[i + 2] = image->pixels[i + 0];
        rgba[i + 3] = image->pixels[i + 3];
    }
    GLint saved = 0;
    // Remembers the caller's 2D binding, which is put back after the upload so that making a
    // texture does not disturb drawing state set up earlier.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(saved));
    auto* created = new CacheTexture();
    created->context = cache->context;
    created->target = target;
    created->name = name;
    *texture = created;
    return kVideoBufferSuccess;
}

uint32_t CacheTextureGetName(const CacheTexture* texture)
{
    return texture != nullptr ? texture->name : 0;
}

bool CacheTextureIsFlipped(const CacheTexture*)
{
    return false;
}

VideoBufferResult MetalTextureCacheCreate(const std::shared_ptr<MTLDevice>& device, TextureCache** cache)
{
    *cache = nullptr;
    if (!device)
        return kVideoBufferInvalidArgument;
    auto* created = new TextureCache();
    created->device = device;
    *cache = created;
    return kVideoBufferSuccess;
}

VideoBufferResult MetalTextureCacheCreateTextureFromImage(TextureCache* cache, PixelBuffer* image, uint32_t pixelFormat,
                                                          int32_t width, int32_t height, int32_t plane,
                                                          CacheTexture** texture)
{
    *texture = nullptr;
    // A GL cache stops here because it has no device. The size must match exactly, as the
    // texture's length is worked out from this height and the image's own row size.
    if (cache == nullptr || !cache->device || image == nullptr || plane != 0 || width != image->width ||
        height != image->height || (pixelFormat != MTLPixelFormatBGRA8Unorm && pixelFormat != MTLPixelFormatBGRA8Unorm_sRGB))
        return kVideoBufferInvalidArgument;
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = uint32_t(width);
    descriptor.height = uint32_t(height);
    // The texture keeps the image, whose memory it is, until its own last reference goes.
    VideoBufferRetain(image);
    // This pointer owns a reference to the image rather than the bytes: its deleter ignores the
    // address and releases the image, whose destructor frees the memory. With a new image the
    // count goes from 1 to 2 here, back to 1 when the caller releases it, and to 0 when the last
    // holder of the texture lets go.
    std::shared_ptr<uint8_t> bytes(image->pixels, [image](uint8_t*) { VideoBufferRelease(image); });
    auto* created = new CacheTexture();
    created->texture = std::make_shared<MTLTexture>(descriptor, std::move(bytes), size_t(image->BytesPerRow()) * size_t(height));
    *texture = created;
    return kVideoBufferSuccess;
}

std::shared_ptr<MTLTexture> CacheTextureGetMetalTexture(const CacheTexture* texture)
{
    return texture != nullptr ? texture->texture : nullptr;
}

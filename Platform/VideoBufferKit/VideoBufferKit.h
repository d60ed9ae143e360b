#pragma once

#include <cstdint>
#include <memory>

class GLESContext;
class MTLDevice;
class MTLTexture;

// The shell's video buffers: pixel buffers, sample buffers carrying them, and texture caches that
// turn a pixel buffer into a texture: a GL texture on a context, or a texture of the GPU-interface
// stand-in on a device. GL has no shared video memory here: a GL cache texture is filled from
// the pixel buffer when it is made, and the two are not kept in step afterwards. A device's
// cache texture is the pixel buffer's own memory, as on a platform with shared video memory.
// Objects are reference counted (VideoBufferRetain/Release); every creation hands out one
// reference. Main thread only.

enum VideoBufferResult : int32_t
{
    kVideoBufferSuccess = 0,
    kVideoBufferInvalidArgument = -6661,
    kVideoBufferAllocationFailed = -6662,
    kVideoBufferUnsupported = -6663,
};

// 32-bit BGRA, the four characters "BGRA".
constexpr uint32_t kVideoBufferPixelFormat32BGRA = (uint32_t('B') << 24) | (uint32_t('G') << 16) | (uint32_t('R') << 8) | 'A';

class VideoBufferObject
{
public:
    virtual ~VideoBufferObject() = default;

private:
    friend void VideoBufferRetain(VideoBufferObject* object);
    friend void VideoBufferRelease(VideoBufferObject* object);
    int m_References = 1;
};

// Both accept null.
void VideoBufferRetain(VideoBufferObject* object);
// Frees the object with its last reference.
void VideoBufferRelease(VideoBufferObject* object);

struct PixelBufferAttributes
{
    uint32_t pixelFormat = kVideoBufferPixelFormat32BGRA;
    int32_t width = 0;
    int32_t height = 0;
    bool openGLESCompatible = false;
    bool metalCompatible = false;
    bool surfaceBacked = false;
};

// Rows top first, 4 bytes a pixel, zero-filled at creation.
class PixelBuffer : public VideoBufferObject
{
public:
    int32_t width = 0;
    int32_t height = 0;
    uint32_t pixelFormat = 0;
    PixelBufferAttributes attributes;
    uint8_t* pixels = nullptr;
    ~PixelBuffer() override;
    int32_t BytesPerRow() const { return width * 4; }
};

// Only 32-bit BGRA of a positive size; *buffer is null on failure.
VideoBufferResult PixelBufferCreate(const PixelBufferAttributes& attributes, PixelBuffer** buffer);
// 0 for null.
int32_t PixelBufferGetWidth(const PixelBuffer* buffer);
int32_t PixelBufferGetHeight(const PixelBuffer* buffer);

// A media sample: the image it carries (retained), or none.
class SampleBuffer : public VideoBufferObject
{
public:
    PixelBuffer* imageBuffer = nullptr;
    ~SampleBuffer() override;
};

// The sample takes its own reference to the image, which may be null.
SampleBuffer* SampleBufferCreateForImageBuffer(PixelBuffer* image);
// Borrowed; null for a sample without an image (or a null sample).
PixelBuffer* SampleBufferGetImageBuffer(const SampleBuffer* sample);

// A texture cache over a GL context, or over a device (then context is null).
class TextureCache : public VideoBufferObject
{
public:
    GLESContext* context = nullptr;
    std::shared_ptr<MTLDevice> device;
    uint64_t flushCount = 0;
};

// A texture made from a pixel buffer. A GL one: releasing its last reference deletes the GL
// texture. A device's one holds its texture, which keeps the pixel buffer alive.
class CacheTexture : public VideoBufferObject
{
public:
    GLESContext* context = nullptr;
    uint32_t target = 0;
    uint32_t name = 0;
    std::shared_ptr<MTLTexture> texture;
    ~CacheTexture() override;
};

// *cache is null on failure (no context).
VideoBufferResult TextureCacheCreate(GLESContext* context, TextureCache** cache);
// Forgets nothing here (the textures are the caller's to release); counted for tests.
void TextureCacheFlush(TextureCache* cache, uint64_t options);
// A texture of the image's pixels. The image must be a BGRA buffer of exactly width × height,
// plane 0; internal format GL_RGBA or GL_BGRA_EXT with format GL_BGRA_EXT and type
// GL_UNSIGNED_BYTE; the cache must be a GL one. The cache's context is made current. *texture is
// null on failure.
VideoBufferResult TextureCacheCreateTextureFromImage(TextureCache* cache, PixelBuffer* image, uint32_t target,
                                                     int32_t internalFormat, int32_t width, int32_t height,
                                                     uint32_t format, uint32_t type, int32_t plane,
                                                     CacheTexture** texture);
uint32_t CacheTextureGetName(const CacheTexture* texture);

// *cache is null on failure (no device).
VideoBufferResult MetalTextureCacheCreate(const std::shared_ptr<MTLDevice>& device, TextureCache** cache);
// A texture over the image's own bytes. The image must be a BGRA buffer of exactly width ×
// height, plane 0, and the pixel format BGRA8Unorm or its sRGB form; the cache must be a device's.
// *texture is null on failure.
VideoBufferResult MetalTextureCacheCreateTextureFromImage(TextureCache* cache, PixelBuffer* image, uint32_t pixelFormat,
                                                          int32_t width, int32_t height, int32_t plane,
                                                          CacheTexture** texture);
// Null for a GL cache texture or null.
std::shared_ptr<MTLTexture> CacheTextureGetMetalTexture(const CacheTexture* texture);
// Rows keep the buffer's order: never flipped here.
bool CacheTextureIsFlipped(const CacheTexture* texture);

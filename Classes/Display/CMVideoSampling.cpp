/*
 * Turns pixel buffers into textures the selected rendering API can use, and keeps the latest frame
 * of a video source alive while its texture is in use. The small helpers choose between Metal and
 * OpenGL ES on each call, so the API has to be settled before the first cache is made. A
 * CMVideoSampling record is initialised, fed frames by SampleVideoBuffer and then freed; between
 * frames it owns one image, one texture and the cache. The camera capture is given the same three
 * steps as callbacks.
 */
#include "Classes/Display/CMVideoSampling.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

// Checks for a GL error right after the call and reports the line of the use. The do-while makes
// the pair one statement, so it also works as the body of an if without braces.
#define VIDEO_CHK(call)                                            \
    do                                                             \
    {                                                              \
        call;                                                      \
        CheckErrorGLES("Classes/Zolva/CMVideoSampling", __LINE__); \
    } while (0)

namespace
{
const char* const kFile = "Classes/Zolva/CMVideoSampling";

bool IsMetal()
{
    return ZolvaSelectedRenderingAPI() == apiMetal;
}
}

TextureCache* MakeCVTextureCache()
{
    TextureCache* cache = nullptr;
    // The OpenGL ES message stands for both kinds of cache.
    const VideoBufferResult result = IsMetal() ? MetalTextureCacheCreate(ZolvaGetMetalDevice(), &cache)
                                               : TextureCacheCreate(ZolvaMainDisplayContextGLES(), &cache);
    if (result != kVideoBufferSuccess)
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreate: %d", int(result));
    return cache;
}

void FlushCVTextureCache(TextureCache* cache)
{
    TextureCacheFlush(cache, 0);
}

// Both branches describe the same 32-bit BGRA pixels; OpenGL ES stores them as GL_RGBA and names
// the source order separately. The caller owns the result and releases it with VideoBufferRelease,
// as FreeVideoSampling does.
CacheTexture* MakeTextureFromCVImage(TextureCache* cache, PixelBuffer* image, int width, int height)
{
    CacheTexture* texture = nullptr;
    const VideoBufferResult result =
        IsMetal() ? MetalTextureCacheCreateTextureFromImage(cache, image, MTLPixelFormatBGRA8Unorm, width, height, 0, &texture)
                  : TextureCacheCreateTextureFromImage(cache, image, GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA_EXT,
                                                       GL_UNSIGNED_BYTE, 0, &texture);
    if (result != kVideoBufferSuccess)
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", int(result));
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CacheTexture* texture)
{
    if (IsMetal())
        PlatformAssertionFailure(kFile, "ZolvaSelectedRenderingAPI() != apiMetal");
    return CacheTextureGetName(texture);
}

std::shared_ptr<MTLTexture> GetMetalTextureFromCVTextureCache(CacheTexture* texture)
{
    if (!IsMetal())
        PlatformAssertionFailure(kFile, "ZolvaSelectedRenderingAPI() == apiMetal");
    return CacheTextureGetMetalTexture(texture);
}

// Choosing by API here keeps the two getters below from asserting. Under Metal the shared pointer
// is dropped on return, so the handle is a bare address that holds no reference: the cache texture
// must be kept for as long as the handle is used.
uint64_t NativeTextureOfCVCacheTexture(CacheTexture* texture)
{
    if (IsMetal())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture).get());
    return GetGLTextureFromCVTextureCache(texture);
}

PixelBuffer* MakeCVPixelBuffer(int width, int height)
{
    PixelBufferAttributes attributes;
    attributes.pixelFormat = kVideoBufferPixelFormat32BGRA;
    attributes.width = width;
    attributes.height = height;
    // Just one of the two compatibility flags is set, so a buffer made under one API is not asked
    // to work with the other.
    attributes.metalCompatible = IsMetal();
    attributes.openGLESCompatible = !IsMetal();
    attributes.surfaceBacked = true;
    PixelBuffer* buffer = nullptr;
    PixelBufferCreate(attributes, &buffer);
    return buffer;
}

CacheTexture* MakeCVTextureWithNewPixelBuffer(TextureCache* cache, int width, int height, PixelBuffer** pixelBuffer)
{
    *pixelBuffer = MakeCVPixelBuffer(width, height);
    // The buffer is stored before the texture is tried, so a null result can still leave a buffer
    // in *pixelBuffer for the caller to release.
    return MakeTextureFromCVImage(cache, *pixelBuffer, width, height);
}

bool IsCVTextureFlipped(CacheTexture* texture)
{
    return CacheTextureIsFlipped(texture);
}

// The texture cache makes and frees GL textures: behind a threaded device client the calls take
// the context from the render thread first.
void InitVideoSampling(CMVideoSampling* sampling)
{
    ScopedGraphicsContext context;
    *sampling = CMVideoSampling{};
    // Comes after the record is cleared, which would otherwise wipe the pointer. The clearing
    // releases nothing, so a record already in use has to go through FreeVideoSampling first.
    sampling->cvTextureCache = MakeCVTextureCache();
}

void FreeVideoSampling(CMVideoSampling* sampling)
{
    ScopedGraphicsContext context;
    VideoBufferRelease(sampling->cvImageBuffer);
    sampling->cvImageBuffer = nullptr;
    VideoBufferRelease(sampling->cvTextureCacheTexture);
    sampling->cvTextureCacheTexture = nullptr;
    // The cache goes last, after the texture that was made from it. Clearing each field lets the
    // function run again on the same record.
    VideoBufferRelease(sampling->cvTextureCache);
    sampling->cvTextureCache = nullptr;
}

uint64_t SampleVideoBuffer(CMVideoSampling* sampling, SampleBuffer* sampleBuffer, int* width, int* height)
{
    ScopedGraphicsContext context;
    PixelBuffer* image = SampleBufferGetImageBuffer(sampleBuffer);
    // The new image is retained before the old one is released: if the same buffer arrives twice,
    // releasing first could drop its last reference.
    VideoBufferRetain(image);
    VideoBufferRelease(sampling->cvImageBuffer);
    sampling->cvImageBuffer = image;
    *width = PixelBufferGetWidth(image);
    *height = PixelBufferGetHeight(image);
    // The old texture is released before the flush, so the cache can let go of it. The first frame
    // has none and skips both.
    if (sampling->cvTextureCacheTexture)
    {
        VideoBufferRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture = MakeTextureFromCVImage(sampling->cvTextureCache, image, *width, *height);
    const uint64_t handle = sampling->cvTextureCacheTexture ? NativeTextureOfCVCacheTexture(sampling->cvTextureCacheTexture) : 0;
    if (handle != 0 && !IsMetal())
    {
        // The binding found is put back rather than cleared: the graphics device caches it.
        GLint previous = 0;
        VIDEO_CHK(glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        const GLuint name = static_cast<GLuint>(handle);
        VIDEO_CHK(glBindTexture(GL_TEXTURE_2D, name));
        VIDEO_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        // The GL default minifying filter expects mipmaps, which this texture lacks, so without
        // this line it would be incomplete and could not be sampled properly.
        VIDEO_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        VIDEO_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        VIDEO_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        VIDEO_CHK(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)));
    }
    return handle;
}

// Reads the texture kept by the last SampleVideoBuffer call, so the answer is also 0 when that
// call could make no texture.
uint64_t CurrentVideoSampleTexture(CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture ? NativeTextureOfCVCacheTexture(sampling->cvTextureCacheTexture) : 0;
}

void InstallCameraCaptureSampling()
{
    ZolvaCameraCaptureSampler sampler{};
    // The state pointer handed out here is a CMVideoSampling, which the other two callbacks cast
    // back; each create gets a record and cache of its own.
    sampler.create = []() -> void* {
        auto* sampling = new CMVideoSampling;
        InitVideoSampling(sampling);
        return sampling;
    };
    sampler.destroy = [](void* state) {
        auto* sampling = static_cast<CMVideoSampling*>(state);
        // The record has no destructor, so its buffers and cache must be released before the
        // delete.
        FreeVideoSampling(sampling);
        delete sampling;
    };
    sampler.sample = [](void* state, SampleBuffer* sample, int* width, int* height) {
        return SampleVideoBuffer(static_cast<CMVideoSampling*>(state), sample, width, height);
    };
    ZolvaCameraCaptureSetSampler(&sampler);
}

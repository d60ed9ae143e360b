#pragma once

#include <cstdint>
#include <memory>

class CacheTexture;
class MTLTexture;
class PixelBuffer;
class SampleBuffer;
class TextureCache;

// Video frames and the display's optional pixel-buffer target reach the GPU through texture
// caches bound to the rendering context. Every function picks the variant of the selected
// rendering API: a cache of the main display's OpenGL ES context, or of the Metal device. A
// texture handle is the GL texture name under OpenGL ES, the Metal texture's address under
// Metal, 0 for none. Main thread only.

// A cache for the main display's context; null, with "Error at CVOpenGLESTextureCacheCreate: %d"
// printed, when none can be made.
TextureCache* MakeCVTextureCache();
void FlushCVTextureCache(TextureCache* cache);
// A BGRA texture of the image; null, with "Error at CVOpenGLESTextureCacheCreateTextureFromImage:
// %d" printed, on failure.
CacheTexture* MakeTextureFromCVImage(TextureCache* cache, PixelBuffer* image, int width, int height);
// Under Metal a programming error that stops the process.
uint32_t GetGLTextureFromCVTextureCache(CacheTexture* texture);
// Null for a null cache texture. Under OpenGL ES a programming error that stops the process.
std::shared_ptr<MTLTexture> GetMetalTextureFromCVTextureCache(CacheTexture* texture);
uint64_t NativeTextureOfCVCacheTexture(CacheTexture* texture);
// A BGRA buffer of that size, compatible with the selected API and surface-backed; the result
// of the creation is not checked (null when it failed).
PixelBuffer* MakeCVPixelBuffer(int width, int height);
// A new pixel buffer (stored to *pixelBuffer) wrapped as a texture of the cache.
CacheTexture* MakeCVTextureWithNewPixelBuffer(TextureCache* cache, int width, int height, PixelBuffer** pixelBuffer);
bool IsCVTextureFlipped(CacheTexture* texture);

// The last sampled frame of a video source and the cache it was made with; every field owned.
struct CMVideoSampling
{
    TextureCache* cvTextureCache;
    CacheTexture* cvTextureCacheTexture;
    PixelBuffer* cvImageBuffer;
};

// Clears the record and makes its cache.
void InitVideoSampling(CMVideoSampling* sampling);
// Releases the image, the texture and the cache; a cleared record is left as it is.
void FreeVideoSampling(CMVideoSampling* sampling);
// Makes the sample's image the current frame texture (linear, clamped) and answers its handle,
// 0 when no texture could be made; the frame's size goes to the out parameters.
uint64_t SampleVideoBuffer(CMVideoSampling* sampling, SampleBuffer* sampleBuffer, int* width, int* height);
// 0 before the first frame.
uint64_t CurrentVideoSampleTexture(CMVideoSampling* sampling);

// Camera frames go through a video sampling of their own per capture, so each reaches the engine
// as a texture of its pixels (a GL texture, or a Metal texture over the frame's own memory).
// Called once the main display exists.
void InstallCameraCaptureSampling();

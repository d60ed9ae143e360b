/*
 * Builds the capability record with modest starting values, derives the flags that depend on
 * several others, and words the message shown when a graphics context is too old. The record lives
 * in one function-local static, so whoever fills it and whoever reads it share the same object.
 * Order matters: InitDerivedCaps reads the raw fields as they stand when it is called, so it has
 * to run after they are filled in. The requirement check combines glApiLevel with the GL version
 * in the nested GLES record, and an empty string from it means there is nothing to report.
 */
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Runtime/GraphicsDevice/GfxDevice.h"

// Starts null, and constructing a GraphicsCaps does not set it, so it has to be assigned before
// anything dereferences it.
GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

void InitGraphicsCapsGLES(GraphicsCapsGLES& caps)
{
    // A byte-wise clear is valid only while the struct stays plain data; a member with its own
    // constructor, such as a string, would be overwritten. It also leaves the GL version at 0.0,
    // which the requirement check tests for.
    memset(&caps, 0, sizeof(caps));
    // One sample per pixel means no multisampling, so the zero left by the clear would not be a
    // usable count.
    caps.maxSamples = 1;
}

GraphicsCaps::GraphicsCaps()
    : shaderLevel(20),
      alwaysAvailableVertexChannels(4),
      videoMemoryMB(16.0f),
      maxLights(8),
      maxAnisotropy(1),
      maxTextureImageUnits(8),
      maxTextureCoords(1),
      maxTextureStages(1),
      maxTextureSize(256),
      maxCubeMapSize(64),
      maxRenderBufferSize(128),
      maxColorAttachments(1),
      npotSupport(0),
      npotRenderTextureSupport(0),
      glApiLevel(0),
      needsSRGBBlitToggle(0),
      hasMixedBitDepthMRT(false),
      hasAnisoFilter(false),
      hasMipLevelBias(false),
      hasMipMaxLevel(false),
      hasMultiSample(false),
      hasMultiSampleAutoResolve(false),
      hasBlendSquare(false),
      hasSeparateAlphaBlend(false),
      hasBlendSubtract(false),
      hasBlendMinMax(false),
      hasAdvancedBlend(false),
      hasAdvancedBlendCoherent(false),
      hasS3TC(false),
      hasTimerQuery(false),
      hasMipMappedRenderTextures(false),
      isES(false),
      has3DTextures(false),
      hasSRGBWriteControl(false),
      hasCompute(false),
      hasInstancing(false),
      hasRenderToTexture(false),
      hasRenderToCubemap(false),
      hasRenderTo3D(false),
      hasStencil(false),
      hasNativeShadowMap(false),
      hasStencilInDepthTexture(false),
      hasNativeDepthTexture(false),
      hasDepthCubemap(false),
      hasShadowComparison(false),
      hasShadowCascades(false),
      isMobileGPU(false),
      isPowerVRRenderer(false),
      hasTwoSidedStencil(false),
      isDesktopGL(false),
      hasTransformFeedback(false),
      hasHalfVertexFormat(false),
      isES2(false),
      hasNativeQuads(false),
      compressedNeedsPOT(false),
      hasSRGBReadWrite(false),
      hasHalfFloatFilter(false),
      hasRenderTextureDepthTexture(false),
      buggyRenderTextureDepthTexture(false),
      buggyMipMappedCubeRenderTextures(false),
      buggyMipMappedVolumeRenderTextures(false),
      clearHonorsViewport(true),
      supportsDeferredLighting(false),
      supportsDeferredShading(false)
{
    // Formats 0 to 21 start out supported and 22 to 59 unsupported.
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        // Only formats 7 and 9 start out renderable. Format 1, which InitDerivedCaps tests as
        // depth, starts false, so deferred lighting stays off until that entry is set.
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
        supportsRandomWriteFormat[i] = false;
    }
    // Filling every byte with 0xFF makes each 32-bit mask -1, so all sample counts read as
    // supported until the masks are narrowed. memset can do this because all bytes of the value
    // are equal.
    memset(renderTextureSampleMasks, 0xFF, sizeof(renderTextureSampleMasks));
    memset(renderTextureSRGBSampleMasks, 0xFF, sizeof(renderTextureSRGBSampleMasks));
    memset(depthSampleMasks, 0xFF, sizeof(depthSampleMasks));
    InitGraphicsCapsGLES(gles);
}

// Both flags are recomputed from scratch on each call, so call it again if one of the raw fields
// it reads changes later. With the constructor's defaults the result is false, since shader level
// 20 is below 30.
void GraphicsCaps::InitDerivedCaps(int systemMemoryMB)
{
    enum
    {
        kRenderTextureFormatDepth = 1,
        // A reported 449 MB turns the deferred path off and 450 MB allows it, while 0 passes
        // because an unknown size must not disable the feature.
        kMinimumDeferredMemoryMB = 450
    };
    // The deferred path needs a depth texture it can also stencil-mask light volumes with.
    supportsDeferredLighting = shaderLevel >= 30 && hasRenderToTexture &&
                               supportsRenderTextureFormat[kRenderTextureFormatDepth] && hasNativeDepthTexture &&
                               hasStencil && (systemMemoryMB == 0 || systemMemoryMB >= kMinimumDeferredMemoryMB);
    supportsDeferredShading = false;
}

GraphicsCaps& GetGraphicsCaps()
{
    // Constructed on the first call, so the record is ready even for code that runs during static
    // initialisation, and C++ guarantees a single construction when threads race to it.
    static GraphicsCaps s_Caps;
    return s_Caps;
}

int GetSystemMemorySizeMB()
{
    static const int s_SizeMB = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        // sysconf returns -1 on failure, which ends up as 0 here. The product is widened to 64
        // bits first because long may be 32 bits: 1048576 pages of 4096 bytes are 4294967296
        // bytes, and the shift by 20 turns that into 4096 MB.
        return pages > 0 && pageSize > 0 ? int((int64_t(pages) * pageSize) >> 20) : 0;
    }();
    return s_SizeMB;
}

namespace
{
// The arguments are passed in a fixed order, so a format must use %s first and then up to two %i.
// Leaving trailing ones out is fine, as surplus printf arguments are ignored.
std::string Format(const char* format, const GraphicsCaps& caps)
{
    char text[512];
    // snprintf cuts the text at 511 characters and still terminates it, so a long renderer string
    // shortens the message instead of overrunning the buffer.
    snprintf(text, sizeof(text), format, caps.rendererString.c_str(), caps.gles.glMajorVersion,
             caps.gles.glMinorVersion);
    return text;
}
}

std::string GetGraphicsAPIRequirementMessage(const GraphicsCaps& caps, int renderer)
{
    // Packs the version into one number, so 3.1 becomes 31 and 4.6 becomes 46. This orders
    // versions correctly as long as the minor number is a single digit.
    const int version = caps.gles.glMajorVersion * 10 + caps.gles.glMinorVersion;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        // Both ES renderer kinds are judged by the recorded API level, not by which of the two was
        // asked for. Level 0, the constructor's default, falls through to the empty result.
        switch (caps.glApiLevel)
        {
            case 1:
                if (version > 19)
                    return std::string();
                return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
            case 2:
                // Has to come before the general test: version 0 would otherwise reach the last
                // message and be reported as OpenGL 0.0.
                if (version == 0)
                    return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps);
                if (version > 29)
                    return std::string();
                return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
            case 3:
            case 4:
            case 5:
                // Levels 3 to 5 share this threshold, where 3.0 gives 30 and fails while 3.1 gives
                // 31 and passes.
                if (version > 30)
                    return std::string();
                return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
            default:
                return std::string();
        }
    }
    if (renderer == kGfxRendererOpenGLCore)
    {
        if (version > 31)
            return std::string();
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", caps);
    }
    return std::string();
}

std::string GetGraphicsAPIRequirementMessage(const GraphicsCaps& caps)
{
    // The device is asked for its renderer only once it is known to exist. Without one, the null
    // renderer matches no branch above and the message is empty.
    return GetGraphicsAPIRequirementMessage(caps, IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull);
}

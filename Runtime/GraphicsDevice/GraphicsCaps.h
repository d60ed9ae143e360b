#pragma once

#include <cstdint>
#include <string>

#include "Runtime/GraphicsDevice/GLES/GraphicsCapsGLES.h"

enum
{
    kTextureFormatCount = 60,
    kRenderTextureFormatCount = 22
};

enum
{
    kDepthFormatCount = 3
};

// The process-wide capability record. A back end fills it once when its device
// starts; every subsystem reads it afterwards. The defaults are conservative so
// that code running before any device (or on the null device) asks for little.
struct GraphicsCaps
{
    GraphicsCaps();

    // Completes the derived flags once the back end has filled the record.
    // systemMemoryMB 0 stands for "unknown".
    void InitDerivedCaps(int systemMemoryMB);

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string deviceVersionString;
    std::string driverVersionString;

    int shaderLevel;
    int alwaysAvailableVertexChannels;
    float videoMemoryMB;
    int maxLights;
    int maxAnisotropy;
    int maxTextureImageUnits;
    int maxTextureCoords;
    int maxTextureStages;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderBufferSize;
    int maxColorAttachments;
    int npotSupport;
    int npotRenderTextureSupport;
    int glApiLevel;
    uint16_t needsSRGBBlitToggle;

    bool hasMixedBitDepthMRT;
    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasMultiSample;
    bool hasMultiSampleAutoResolve;
    bool hasBlendSquare;
    bool hasSeparateAlphaBlend;
    bool hasBlendSubtract;
    bool hasBlendMinMax;
    bool hasAdvancedBlend;
    bool hasAdvancedBlendCoherent;
    bool hasS3TC;
    bool hasTimerQuery;
    bool hasMipMappedRenderTextures;
    bool isES;
    bool has3DTextures;
    bool hasSRGBWriteControl;
    bool hasCompute;
    bool hasInstancing;
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasRenderTo3D;
    bool hasStencil;
    bool hasNativeShadowMap;
    bool hasStencilInDepthTexture;
    bool hasNativeDepthTexture;
    bool hasDepthCubemap;
    bool hasShadowComparison;
    bool hasShadowCascades;
    bool isMobileGPU;
    bool isPowerVRRenderer;
    bool hasTwoSidedStencil;
    bool isDesktopGL;
    bool hasTransformFeedback;
    bool hasHalfVertexFormat;
    bool isES2;
    bool hasNativeQuads;
    bool compressedNeedsPOT;
    bool hasSRGBReadWrite;
    // Linear filtering of half-float textures.
    bool hasHalfFloatFilter;
    // A colour render texture's depth buffer can be sampled as a texture, unless a driver
    // limitation forbids it.
    bool hasRenderTextureDepthTexture;
    bool buggyRenderTextureDepthTexture;
    // Driver limitations of mip-mapped cube and volume render textures.
    bool buggyMipMappedCubeRenderTextures;
    bool buggyMipMappedVolumeRenderTextures;
    // The device's clear stays inside the viewport, so partial-viewport clears may use it.
    bool clearHonorsViewport;
    bool supportsDeferredLighting;
    bool supportsDeferredShading;
    // Passes without shader programs can be drawn (the Metal device generates programs for
    // them); without it they are dropped or replaced when shaders are built (OpenGL ES).
    bool hasFixedFunction = false;
    // The GPU removes hidden surfaces itself, so opaque draws need no front-to-back buckets.
    bool hasHiddenSurfaceRemoval = false;
    // Lightmaps may be RGBM-encoded (the "VERTEXLMRGBM" passes).
    bool hasRGBMLightmaps = false;

    // Shadow rendering. A collector pass gathers a directional light's cascades into a screen-sized
    // texture; without one receivers sample a single-cascade map directly.
    bool hasShadowCollectorPass = false;
    // Point-light shadow cubes store depth packed into 8-bit RGBA instead of a float format.
    bool prefersRGBA8PointLightShadows = false;
    bool disableSoftShadows = false;
    // Bilinear comparison of native shadow maps: forced on, or never used.
    bool forceShadowmapFiltering = false;
    bool noShadowmapFiltering = false;
    // Spot-light shadows take twice the light's depth bias.
    bool doubleSpotShadowBias = false;
    // A render target must be cleared before anything is drawn into it.
    bool clearBeforeRenderingToTarget = false;
    // Deferred shading keeps G-buffer targets 0 and 1 in linear colour (the device cannot write
    // sRGB targets) instead of the pool's default.
    bool hasLinearGBuffer = false;
    // Objects drawn into the deferred depth after the base pass need a global depth bias of 1 to
    // stay behind the surfaces the base pass wrote at the same depth.
    bool needsLeftoverDepthBias = false;

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWriteFormat[kRenderTextureFormatCount];
    // Bit n set: n samples per pixel are supported. Indexed by render-texture format,
    // its sRGB variant, and depth format (0 none, 1 16-bit, 2 with stencil).
    int32_t renderTextureSampleMasks[kRenderTextureFormatCount];
    int32_t renderTextureSRGBSampleMasks[kRenderTextureFormatCount];
    int32_t depthSampleMasks[kDepthFormatCount];

    GraphicsCapsGLES gles;
};

// The process-wide record.
GraphicsCaps& GetGraphicsCaps();

// Physical memory in megabytes, 0 when unknown; read once and cached.
int GetSystemMemorySizeMB();

// Empty when the created context meets the API level of `renderer`
// (GfxDeviceRenderer), otherwise the message to show the user. The one-argument
// form asks about the current device's renderer.
std::string GetGraphicsAPIRequirementMessage(const GraphicsCaps& caps, int renderer);
std::string GetGraphicsAPIRequirementMessage(const GraphicsCaps& caps);

#pragma once

#include <string>

#include "Runtime/GraphicsDevice/GLES/GraphicsCapsGLES.h"

enum
{
    kTextureFormatCount = 60,
    kRenderTextureFormatCount = 22
};

// The process-wide capability record. A back end fills it once when its device
// starts; every subsystem reads it afterwards.
struct GraphicsCaps
{
    GraphicsCaps();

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

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWriteFormat[kRenderTextureFormatCount];

    GraphicsCapsGLES gles;
};

// The process-wide record.
GraphicsCaps& GetGraphicsCaps();

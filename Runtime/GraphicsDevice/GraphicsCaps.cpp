#include "Runtime/GraphicsDevice/GraphicsCaps.h"

#include <cstring>

GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

void InitGraphicsCapsGLES(GraphicsCapsGLES& caps)
{
    memset(&caps, 0, sizeof(caps));
    caps.maxSamples = 1;
}

GraphicsCaps::GraphicsCaps()
    : shaderLevel(0), alwaysAvailableVertexChannels(0), videoMemoryMB(0.0f), maxLights(0), maxAnisotropy(0),
      maxTextureImageUnits(0), maxTextureCoords(0), maxTextureStages(0), maxTextureSize(0), maxCubeMapSize(0),
      maxRenderBufferSize(0), maxColorAttachments(0), npotSupport(0), npotRenderTextureSupport(0), glApiLevel(0),
      needsSRGBBlitToggle(0), hasMixedBitDepthMRT(false), hasAnisoFilter(false), hasMipLevelBias(false),
      hasMipMaxLevel(false), hasMultiSample(false), hasMultiSampleAutoResolve(false), hasBlendSquare(false),
      hasSeparateAlphaBlend(false), hasBlendSubtract(false), hasBlendMinMax(false), hasAdvancedBlend(false),
      hasAdvancedBlendCoherent(false), hasS3TC(false), hasTimerQuery(false), hasMipMappedRenderTextures(false),
      isES(false), has3DTextures(false), hasSRGBWriteControl(false), hasCompute(false), hasInstancing(false),
      hasRenderToTexture(false), hasRenderToCubemap(false), hasRenderTo3D(false), hasStencil(false),
      hasNativeShadowMap(false), hasStencilInDepthTexture(false), hasNativeDepthTexture(false),
      hasDepthCubemap(false), hasShadowComparison(false), hasShadowCascades(false), isMobileGPU(false),
      isPowerVRRenderer(false), hasTwoSidedStencil(false), isDesktopGL(false), hasTransformFeedback(false),
      hasHalfVertexFormat(false), isES2(false)
{
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
        supportsRandomWriteFormat[i] = false;
    }
    InitGraphicsCapsGLES(gles);
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

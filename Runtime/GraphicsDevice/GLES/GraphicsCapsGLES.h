#pragma once

#include <cstdint>

// The OpenGL ES tail of the capability record: what only the GLES back end reads.
// GL enums are stored as plain 32-bit values so that this header needs no GL header.
struct GraphicsCapsGLES
{
    int maxVertexAttribs;
    int maxVaryingVectors;
    int maxSamples;
    int maxVertexTextureUnits;
    int maxUniformBufferBindings;
    int maxTransformFeedbackBuffers;
    int maxShaderStorageBufferBindings;
    int maxAtomicCounterBufferBindings;
    int maxUniformBlockSize;
    int maxVertexUniformComponents;
    int glslVersion;
    int esMajorVersion;
    int glMajorVersion;
    int glMinorVersion;
    const char* programKinds[3];
    int programKindCount;
    uint32_t maxSamplesQuery;
    uint32_t halfFloatType;
    uint32_t srgbAlphaFormat;
    uint32_t srgbFormat;
    uint32_t etc1Format;
    // Indices per draw of a long indexed triangle list, 0 to draw it whole (see the probe).
    uint32_t triangleListRunIndices;

    bool isPowerVR;
    bool isMali;
    bool isAdreno;
    bool isTegra;
    bool isIntel;
    bool isAMD;
    bool isVivante;
    bool useInvalidateBeforeClear;
    bool clearOnLoad;
    bool isES2PowerVROrMali;
    bool dropWeakAlphaTest;
    bool hasSRGB;
    bool hasSRGBDecode;
    bool hasSRGBCompressedDXT;
    bool hasSRGBCompressedPVRTC;
    bool hasProgramBinaryCache;
    bool hasGeometryShader;
    bool hasTessellation;
    bool hasUniformBuffers;
    bool useUniformBlocks;
    bool hasKHRDebug;
    bool hasDebugOutputEnabled;
    bool hasDebugOutputExplicit;
    bool hasDebugLabel;
    bool hasBlitFramebuffer;
    bool hasBlitScaledResolve;
    bool hasInvalidateFramebuffer;
    bool hasDrawBuffers;
    bool needsDrawBufferNone;
    bool hasReadBuffer;
    bool hasDepth24;
    bool hasTextureStorage;
    bool hasTextureBaseLevel;
    bool hasSeamlessCubemap;
    bool useSizedAlphaLuminanceFormats;
    bool hasMultisampleTextures;
    bool hasSizedInternalFormats;
    bool hasSamplerObjects;
    bool hasMapBuffer;
    bool hasMapBufferRange;
    bool hasQueryBufferObject;
    bool hasCopyBuffer;
    bool hasIndirectParameters;
    bool hasVertexArrayObject;
    bool hasDrawIndirect;
    bool hasMultiDrawIndirect;
    bool hasDrawBaseVertex;
    bool hasStencilTexturing;
    bool hasFragmentHighp;
    bool hasHalfFloatLinearFilter;
    bool hasPolygonMode;
    bool hasDisjointTimerQuery;
    bool hasSeparateReadDrawFramebuffer;
    bool hasInternalFormatQuery;
    bool hasAlphaTestQCOM;
    bool hasDepthNonlinearNV;
    bool hasMultisampleApple;
    bool hasMultisampleBlitNV;
    bool hasRenderToMultisampledTexture;
    bool hasCoverageSampleNV;
    bool hasES2Compatibility;
    bool hasES3Compatibility;
    bool hasES31Compatibility;
    bool canRenderToMipLevels;
};

// Every field 0 except maxSamples = 1.
void InitGraphicsCapsGLES(GraphicsCapsGLES& caps);

// The tail of the probed record; null until the OpenGL ES probe has run.
extern GraphicsCapsGLES* g_GraphicsCapsGLES;

#pragma once

#include <cstdint>
#include <cstring>

// Values of these enumerations are the contract between engine code and the back ends.

enum GfxDeviceRenderer
{
    kGfxRendererNull = 4, // no device; programs are never rejected
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17
};

enum CompareFunction
{
    kFuncDisabled = 0, // always passes
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways
};

enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha
};

// 5-20 are logical operations (not supported by these back ends); 21-35 the advanced
// modes, which need GfxDevice::BlendBarrier between overlapping draws.
enum BlendOp
{
    kBlendOpAdd = 0,
    kBlendOpSub,
    kBlendOpRevSub,
    kBlendOpMin,
    kBlendOpMax,
    kBlendOpLogicalFirst = 5,
    kBlendOpLogicalLast = 20,
    kBlendOpAdvancedFirst = 21, // Multiply
    kBlendOpAdvancedLast = 35 // HSLLuminosity
};

enum CullMode
{
    kCullUnknown = -1,
    kCullOff = 0,
    kCullFront,
    kCullBack
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip,
    kPrimitiveQuads,
    kPrimitiveLines,
    kPrimitiveLineStrip,
    kPrimitivePoints
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D,
    kTexDim2D,
    kTexDim3D,
    kTexDimCube,
    kTexDimAny
};

// Colour write mask bits.
enum ColorWriteMask
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15
};

// Render-state descriptors: value records; the device hands back one cached state object
// per distinct descriptor. The defaults are those of a shader pass.
struct GfxBlendState
{
    uint8_t renderTargetWriteMask = kColorWriteAll;
    uint8_t reserved[3] = {0, 0, 0};
    uint8_t srcBlend = kBlendOne;
    uint8_t dstBlend = kBlendZero;
    uint8_t srcBlendAlpha = kBlendOne;
    uint8_t dstBlendAlpha = kBlendZero;
    uint8_t blendOp = kBlendOpAdd;
    uint8_t blendOpAlpha = kBlendOpAdd;
    int8_t alphaTest = kFuncDisabled;
    bool alphaToMask = false;
};
static_assert(sizeof(GfxBlendState) == 12, "blend descriptors are compared byte for byte");

struct GfxDepthState
{
    bool depthWrite = true;
    int8_t depthFunc = kFuncLess;
};
static_assert(sizeof(GfxDepthState) == 2);

struct GfxStencilState
{
    bool stencilEnable = false;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t reserved = 0;
    uint8_t stencilFuncFront = kFuncAlways;
    uint8_t stencilPassOpFront = kStencilOpKeep;
    uint8_t stencilFailOpFront = kStencilOpKeep;
    uint8_t stencilZFailOpFront = kStencilOpKeep;
    uint8_t stencilFuncBack = kFuncAlways;
    uint8_t stencilPassOpBack = kStencilOpKeep;
    uint8_t stencilFailOpBack = kStencilOpKeep;
    uint8_t stencilZFailOpBack = kStencilOpKeep;
};
static_assert(sizeof(GfxStencilState) == 12);

struct GfxRasterState
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0; // whole units; back ends add the global bias when applying
    float slopeScaledDepthBias = 0.0f;
};
static_assert(sizeof(GfxRasterState) == 12);

// Device state objects; each back end extends them with its own values. Callers only
// hand them back to the device.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// One draw of GfxDevice::DrawBuffers. Instanced only when instanceCount > 1 and the
// device supports instancing.
struct DrawBuffersRange
{
    uint32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
};

// Primitives of a draw of `count` indices (or vertices); 0 for an unknown topology and
// for strips too short to hold one.
inline int GetPrimitiveCount(int count, int topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles:
            return count / 3;
        case kPrimitiveTriangleStrip:
            return count > 2 ? count - 2 : 0;
        case kPrimitiveQuads:
            return count / 4;
        case kPrimitiveLines:
            return count / 2;
        case kPrimitiveLineStrip:
            return count > 1 ? count - 1 : 0;
        case kPrimitivePoints:
            return count;
        default:
            return 0;
    }
}

// One vertex light as the lighting code hands it to GfxDevice::SetLight.
struct GfxVertexLight
{
    float position[4]; // direction for directional lights (w 0)
    float spotDirection[4];
    float color[4];
    float range;
    float quadAtten; // 25 / range squared
    float spotAngle; // degrees; -1 for lights that are not spots
    int32_t type; // 0 spot, 1 directional, 2 point
};

enum GfxVertexLightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2
};

// Fog as the render loops apply it.
struct GfxFogParams
{
    int32_t mode = -1; // -1 unknown, 0 off, 1 linear, 2 exp, 3 exp2
    float color[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float start = -1.0f;
    float end = -1.0f;
    float density = -1.0f;
};

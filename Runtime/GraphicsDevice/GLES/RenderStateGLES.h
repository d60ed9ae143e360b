#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"

// The GLES device's state objects: the engine descriptor plus the GL values it needs,
// converted once when the object is created.

// Blend equation mode bits: which optional GL features the equations need.
enum
{
    kBlendModeMinMax = 1,
    kBlendModeAdvanced = 2
};

struct DeviceBlendStateGLES : DeviceBlendState
{
    uint16_t srcFactor, dstFactor, srcFactorAlpha, dstFactorAlpha;
    uint16_t colorEquation, alphaEquation;
    uint16_t alphaFunc;
    uint16_t equationMode;

    bool Blends() const;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint16_t depthFunc;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    uint16_t funcFront, passFront, failFront, zFailFront;
    uint16_t funcBack, passBack, failBack, zFailBack;
};

struct DeviceRasterStateGLES : DeviceRasterState
{
};

DeviceBlendStateGLES ConvertBlendStateGLES(const GfxBlendState& state);
DeviceDepthStateGLES ConvertDepthStateGLES(const GfxDepthState& state);
DeviceStencilStateGLES ConvertStencilStateGLES(const GfxStencilState& state);

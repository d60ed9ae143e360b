#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"
#include "Runtime/GraphicsDevice/TexEnv.h"

// One fixed-function texture stage as a shader pass describes it (13 words).
struct TextureStageDescription
{
    int32_t textureName = -1; // texture property of the stage
    uint32_t colorCombiner = 0x01010000; // the shader system's combiner encoding
    uint32_t alphaCombiner = 0x01010000;
    GfxColorProperty constantColor;
    uint32_t flags = 0; // second byte: the stage samples a lightmap

    bool IsLightmapStage() const { return ((flags >> 8) & 0xFF) != 0; }
};
static_assert(sizeof(TextureStageDescription) == 52);

// One combiner word decoded: source A bits 16-17 with its operand in 18-23, source B bits 0-1
// with its operand in 2-7, scale in 24-31; bit 15 adds a third source (bits 8-9, operand from
// bits 11-12) and makes the operation interpolate (5) or, with bit 13 or 14, multiply-add (8);
// otherwise the operation is bits 8-15.
struct UnpackedTextureCombiner
{
    int operation;
    int sources[3];
    int operands[3];
    int scale;
};

inline UnpackedTextureCombiner UnpackTextureCombiner(uint32_t word)
{
    UnpackedTextureCombiner c{};
    c.sources[0] = int((word >> 16) & 3);
    c.operands[0] = int((word >> 18) & 0x3F);
    c.sources[1] = int(word & 3);
    c.operands[1] = int((word >> 2) & 0x3F);
    c.scale = int(word >> 24);
    if ((word & 0x8000) != 0)
    {
        c.operation = (word & 0x6000) != 0 ? 8 : 5;
        c.sources[2] = int((word >> 8) & 3);
        c.operands[2] = int(((word >> 11) & 3) << 1) | 1;
    }
    else
        c.operation = int((word >> 8) & 0xFF);
    return c;
}

// Device-side combiners made by GfxDevice::CreateTextureCombiners; the creating device owns
// them and frees them in GfxDevice::DeleteTextureCombiners.
class TextureCombiners
{
public:
    virtual ~TextureCombiners() = default;
};

// A stage's texture as the material evaluated it for one draw.
struct TextureCombinerBinding
{
    TextureID texture = 0;
    int32_t dimension = 0; // TextureDimension
    float mipBias = 0.0f;
};

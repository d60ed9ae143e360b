#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/TexEnv.h"

// One fixed-function texture stage as a shader pass describes it (13 words).
struct TextureStageDescription
{
    struct ConstantComponent
    {
        float value;
        int32_t propertyName;  // -1: the literal value
    };

    int32_t textureName = -1;  // texture property of the stage
    uint32_t colorCombiner = 0x01010000;  // the shader system's combiner encoding
    uint32_t alphaCombiner = 0x01010000;
    ConstantComponent constantColor[4] = {{0.0f, -1}, {0.0f, -1}, {0.0f, -1}, {0.0f, -1}};
    int32_t constantColorVector = -1;  // vector property for the whole colour; -1 uses the four components
    uint32_t flags = 0;  // second byte: the stage samples a lightmap

    bool IsLightmapStage() const { return ((flags >> 8) & 0xFF) != 0; }
};
static_assert(sizeof(TextureStageDescription) == 52);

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
    int32_t dimension = 0;  // TextureDimension
    float mipBias = 0.0f;
};

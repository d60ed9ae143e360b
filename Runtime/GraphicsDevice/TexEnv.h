#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/CoreServices/Math/Vector4.h"

using TextureID = uint32_t;

// One texture binding of a shader property: which texture, what the program expects of it
// and how its coordinates are scaled. The device keeps one per built-in texture name; the
// shader system keeps one per texture property of a sheet and binds textures through it.
struct TexEnv
{
    int32_t textureDimension = 0; // TextureDimension of the bound texture (0 none)
    int32_t requiredDimension = 5; // what the property declared (5 any)
    TextureID texture = 0; // the texture explicitly assigned, 0 none
    TextureID resolvedTexture = 0; // what draws bind: the assigned texture, else the default one
    const void* owner = nullptr; // the texture object behind `texture`, borrowed
    int32_t userIndex = -1; // this slot's place in the owner's list of users, -1 when detached
    Vector4f* scaleOffsetTarget = nullptr; // a sheet's "_ST" vector kept in step, borrowed
    float texelSizeFactorX = 1.0f; // the texture's UV scale
    float texelSizeFactorY = 1.0f;
    float mipBias = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t defaultName = -1; // interned name of the default texture, -1 none

    // Called by the texture when its texel size changes, and by texture-ID bindings.
    void SetUVScale(float x, float y)
    {
        texelSizeFactorX = x;
        texelSizeFactorY = y;
        WriteScaleOffset();
    }
    void SetMipBias(float bias) { mipBias = bias; }

    // Values within 1e-6 of the neutral placement snap to it exactly, so that shaders can skip
    // the transform when nothing was really set.
    void SetScale(float x, float y)
    {
        const bool unit = std::fabs(x - 1.0f) <= 1e-6f && std::fabs(y - 1.0f) <= 1e-6f;
        scaleX = unit ? 1.0f : x;
        scaleY = unit ? 1.0f : y;
    }
    void SetOffset(float x, float y)
    {
        const bool zero = std::fabs(x) <= 1e-6f && std::fabs(y) <= 1e-6f;
        offsetX = zero ? 0.0f : x;
        offsetY = zero ? 0.0f : y;
    }
    // Component 0..3 of (scale x, scale y, offset x, offset y), unsnapped; false and no change
    // for any other component.
    bool SetScaleOffsetComponent(int component, float value)
    {
        float* const targets[4] = {&scaleX, &scaleY, &offsetX, &offsetY};
        if (component < 0 || component > 3)
            return false;
        *targets[component] = value;
        return true;
    }

    // (scale x uvScale, offset) as the "_ST" vector holds it.
    Vector4f GetScaleOffset() const
    {
        return Vector4f(scaleX * texelSizeFactorX, scaleY * texelSizeFactorY, offsetX, offsetY);
    }
    void WriteScaleOffset()
    {
        if (scaleOffsetTarget != nullptr)
            *scaleOffsetTarget = GetScaleOffset();
    }
};

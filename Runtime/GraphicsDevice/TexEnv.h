#pragma once

#include <cstdint>

using TextureID = uint32_t;

// One texture binding of a shader property: which texture, what the program expects of it
// and how its coordinates are scaled. A plain record; the material system fills it.
struct TexEnv
{
    int32_t textureDimension = 0;  // TextureDimension of the bound texture (0 none)
    int32_t requiredDimension = 5;  // what the property asks for (5 any)
    TextureID texture = 0;  // 0 none
    const void* owner = nullptr;  // the texture object behind `texture`, borrowed
    int32_t userIndex = -1;  // this slot's place in the owner's list of users, -1 when detached
    float texelSizeFactorX = 1.0f;
    float texelSizeFactorY = 1.0f;
    float mipBias = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t propertyName = -1;  // interned shader property name, -1 not set

    // Called by the texture when its UV scale or mip bias changes.
    void SetTexelSize(float x, float y)
    {
        texelSizeFactorX = x;
        texelSizeFactorY = y;
    }
    void SetMipBias(float bias) { mipBias = bias; }
};

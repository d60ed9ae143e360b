#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/TexEnv.h"

class Texture;
namespace Quorvel
{
struct ParserProperty;
}

// The texture-environment operations that reach texture objects, the default textures or the
// global sheet; the record itself lives with the device, which keeps one per built-in texture.
// Main thread only.

// "NONE", "1D", "2D", "3D", "cubemap", "any" for dimensions 0 to 5; "unknown" otherwise.
const char* GetTextureDimensionName(int dimension);

// False only for 3D on a device without 3D textures.
bool IsTextureDimensionSupported(int dimension);

// A fresh environment for a texture property as the shader text declares it: its dimension,
// no texture, neutral placement and the interned default texture name (-1 when none).
void InitTexEnvFromProperty(TexEnv& texEnv, const Quorvel::ParserProperty& property);

// destination (fresh) becomes a copy of source: dimensions, both IDs, UV scale, mip bias,
// placement and default name, with no "_ST" target; it joins the user list of source's texture.
void CopyTexEnv(TexEnv& destination, const TexEnv& source);

// Takes the environment off its texture's user list; the environment is otherwise unchanged.
void DetachTexEnv(TexEnv& texEnv);

// Binds textureID (0 unbinds) with the dimension, the texture object behind it (null for
// device-only textures) and the "_ST" vector to keep in step. The resolved texture falls back
// to the default name: the global sheet's texture of that name or the device's built-in one.
// A texture object brings its UV scale and mip bias; one whose dimension differs from the
// declared one is logged and stays assigned. Binding without a texture object leaves the
// previous texture's user list, so that texture no longer rewrites the slot.
void TexEnvSetTexture(TexEnv& texEnv, TextureID textureID, int dimension, Texture* texture, Vector4f* scaleOffsetTarget);

// Binds texture (null unbinds) and writes its texel size and decode vectors to the given
// vectors and to the device's built-in vectors at the given positions (-1: none).
void TexEnvAssignTexture(TexEnv& texEnv, Texture* texture, Vector4f* texelSizeOut, int texelSizeBuiltin,
                         Vector4f* decodeOut, int decodeBuiltin);

// Draws bind textureID with the given UV scale; the slot leaves its texture's user list and
// stops writing its "_ST" vector.
void TexEnvOverrideTexture(TexEnv& texEnv, TextureID textureID, float uvScaleX, float uvScaleY);

// What the device binds for an environment.
struct TexEnvDeviceBinding
{
    TextureID texture = 0;
    float mipBias = 0.0f;
    uint8_t flags = 0; // low four bits: the dimension; the upper four belong to the caller
};

// An environment with nothing resolved takes the device's default texture of its declared
// dimension (and reads as 2D when it had no or any dimension).
void TexEnvGetDeviceBinding(TexEnv& texEnv, TexEnvDeviceBinding& binding);

// The environments lookups fall back to, one per dimension 0 to 5: no texture, neutral
// placement. Valid at any time; Init restores them (graphics start-up), Cleanup clears what
// binding wrote and the shader name the last parse left (graphics shut-down).
void InitDefaultTexEnvs();
void CleanupDefaultTexEnvs();
// Null for a dimension outside 0..5.
TexEnv* GetDefaultTexEnv(int dimension);

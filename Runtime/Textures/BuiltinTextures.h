#pragma once

#include "Runtime/Textures/Texture.h"

class Cubemap;
class Texture2D;

// The small textures the engine generates at start-up: constant colours for unset texture
// properties, a neutral normal map, lookup tables, a random-rotation pattern, dither masks and
// one default texture per dimension. They are hidden objects referred to by instance ID; the
// getters resolve them on every call (null before Create).
namespace BuiltinTextures
{
// Creates them when they do not live (later calls do nothing until they are destroyed) and
// binds them to the device's built-in texture slots. Needs the graphics device; the texture
// class's post-initialise callback runs it at graphics start-up.
void Create();
// Assigns the textures to the current device's built-in texture slots with their texel-size and
// decode vectors.
void BindToDevice();
}

Texture* GetWhiteTexture();
Texture* GetBlackTexture();
Texture* GetAttenuationTexture();
Texture* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// The default texture of a TextureDimension (0..5; 0 for none, 1 and without 3D support 3).
TextureID GetDefaultTextureForDimension(int dimension);

// The engine's light falloff over x, the squared distance over the squared range: 1 / (1 + 25x),
// faded linearly to 0 between x = 0.64 and 1, and 0 beyond. The attenuation texture samples it;
// lighting evaluates it directly.
float ComputeLightAttenuation(float x);

// Fills one texel of a hidden texture: (texture, texel bytes, x, y, width, height, user data).
using HiddenTextureFill = void (*)(Texture2D& texture, uint8_t* texel, int x, int y, int width, int height, void* userData);
// A hidden, unsaved texture (hide flags 61) of one image: fill runs for every texel in storage order
// (rows from y = 0 up, each row from x = 0 up), then the image is uploaded, its mip levels rebuilt
// when mips is set and left alone otherwise. name may be null. The engine's object life cycle owns
// the texture.
Texture2D* CreateHiddenTexture2D(const char* name, int width, int height, int format, HiddenTextureFill fill, void* userData,
                                 int colorSpace, bool mips);

// Binds texture to a texture slot (moving the slot between textures' user lists) and writes the
// texture's texel-size vector (1/width, 1/height, width, height) and decode values into the
// device's built-in vectors at the two indices (-1 writes nothing). A null texture clears the slot.
void AssignTextureToSlot(TexEnv& slot, Texture* texture, int texelSizeIndex, int decodeIndex);

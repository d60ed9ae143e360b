#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of the texture classes (Texture, Texture2D, Cubemap,
// Texture3D, SparseTexture, Sprite), gives the graphics device the pixel-format services it needs to
// size and convert uploads, has load integration upload the textures the loading thread queued and
// the player loop age the temporary render-texture pool every frame. Call once before the engine
// registers its classes.
void RegisterTexturesClassInstallers();

// The device's pixel-format services (sizes, minimum edges, conversion between uncompressed
// formats) and its render-texture format lookup for image units, answered by this library.
void InstallTextureFormatServices();

// The textures' one registration entry.
void RegisterTextures(RegistrationStage stage);

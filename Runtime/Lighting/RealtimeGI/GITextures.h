#pragma once

class Cubemap;
class Texture2D;

// A texture for GI output: hidden and not saved, width x height in format, one image without mip
// maps, named name, the usage mode given, every pixel byte zeroed and uploaded once (no mip
// rebuild). The caller owns it (DestroySingleObject). Null, with nothing left behind, when the
// texture cannot be initialised.
Texture2D* CreateGIOutputTexture2D(int width, int height, int format, int usageMode, const char* name);

// A cube map for GI output: hidden and not saved, size x size faces in format, six images,
// filter mode 2, named "Zolva GI cubemap", the usage mode given, every pixel byte of every face
// zeroed and uploaded once (no mip rebuild). The caller owns it (DestroySingleObject). Null,
// with nothing left behind, when the texture cannot be initialised.
Cubemap* CreateGICubemap(int size, int format, int usageMode, int textureFlags);

#pragma once

class Cubemap;

// A cube map for GI output: hidden and not saved, size x size faces in format, six images,
// filter mode 2, named "Zolva GI cubemap", the usage mode given, every pixel byte of every face
// zeroed and uploaded once (no mip rebuild). The caller owns it (DestroySingleObject). Null,
// with nothing left behind, when the texture cannot be initialised.
Cubemap* CreateGICubemap(int size, int format, int usageMode, int textureFlags);

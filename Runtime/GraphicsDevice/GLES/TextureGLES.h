#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

class ApiGLES;

// The device's record of one texture ID; its GL name is created on first use.
struct TextureGLES
{
    GLuint name = 0;
    uint64_t writeEpoch = 0;
};

// Whether textures of the internal format get immutable storage on this context.
bool UsesTextureStorageGLES(ApiGLES& api, GLenum internalFormat);
// Allocates immutable storage on the bound texture; returns the number of levels to upload.
int AllocateTextureStorageGLES(ApiGLES& api, int dimension, GLenum internalFormat, int width, int height, int depth,
                               int mipCount);
// The full mip count of a size.
int MipCountGLES(int width, int height, int depth);

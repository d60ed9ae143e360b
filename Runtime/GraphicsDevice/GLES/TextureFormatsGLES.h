#pragma once

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

// TextureFormat <-> GL format tables of the OpenGL ES device.

// The internal format of a TextureFormat (sRGB variant when asked and supported); 0 for none.
GLenum InternalFormatGLES(int format, bool sRGB);
GLenum ExternalFormatGLES(GLenum internalFormat);
GLenum ComponentTypeGLES(GLenum internalFormat);
// What glTexImage2D/3D take as internal format on this context.
GLint ImageInternalFormatGLES(GLenum internalFormat);
bool IsCompressedFormatGLES(GLenum internalFormat);
// The smallest mip edge worth keeping in immutable storage.
int MinStorageMipSizeGLES(int dimension, GLenum internalFormat);
bool IsCompressedTextureFormat(int format);
// A compressed format the GPU cannot sample (logs the format family's warning).
bool NeedsDecompressionGLES(int format);
// The format data of `format` is uploaded in.
int UploadFormatGLES(int format);

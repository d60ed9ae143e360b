#pragma once

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/TexEnv.h"

class GfxDeviceGLES;

// The small program the shell draws a texture with over the current target when presenting:
// one full-target quad, texture RGB with alpha forced to 1, no depth, stencil, blending or culling.
class BlitShaderGLES
{
public:
    // Builds the program, its quad buffers and state objects on first use; later calls keep them.
    // Compile and link are not checked: true when a program name exists.
    bool Create(GfxDeviceGLES& device);
    // Deletes the program and buffers; the shader can be created again afterwards.
    void Destroy(GfxDeviceGLES& device);
    // Draws the texture of the ID over the whole current target. An ID without a GL texture
    // is refused with an error and nothing is drawn.
    void Draw(GfxDeviceGLES& device, TextureID texture);

    GLuint GetProgram() const { return m_Program; }

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TextureLocation = -1;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
};

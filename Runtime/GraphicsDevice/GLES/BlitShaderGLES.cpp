/*
 * Draws one texture over the current viewport with a tiny program and a static quad. Create builds
 * the program, the two buffers and the fixed state objects, and must have succeeded before Draw is
 * used. Draw resolves the texture ID to a GL name, then sets program, vertex layout, texture and
 * states through the device and its ApiGLES before issuing six indices. Destroy deletes the GL
 * objects and resets the members, which lets Create start over.
 */
#include "Runtime/GraphicsDevice/GLES/BlitShaderGLES.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"

namespace
{
// Positions are already in clip space, so no matrix is needed: xy is the corner and zw its texture
// coordinate.
const char* const kBlitVertexShader =
    "attribute mediump vec4 vertex;\n"
    "varying mediump vec2 texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
    "    texCoord = vertex.zw;\n"
    "}\n";
const char* const kBlitFragmentShader =
    "varying mediump vec2 texCoord;\n"
    "uniform sampler2D tex;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(texture2D(tex, texCoord).rgb, 1.0);\n"
    "}\n";

// (x, y, u, v) per corner.
const float kQuadVertices[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1};
// Corners run top left, bottom left, bottom right, top right; the two triangles share the diagonal
// between corners 0 and 2.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

enum
{
    kShaderStageVertex = 0,
    kShaderStageFragment = 4
};
enum
{
    kNoSamplerObject = 4
};
}

bool BlitShaderGLES::Create(GfxDeviceGLES& device)
{
    if (m_Program != 0)
        return true;
    ApiGLES& api = device.GetApi();
    GLuint vertex = api.CreateShader(kShaderStageVertex, kBlitVertexShader);
    GLuint fragment = api.CreateShader(kShaderStageFragment, kBlitFragmentShader);
    m_Program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at link time, so this must precede LinkProgram. Draw relies
    // on the quad being attribute 0.
    api.gl.glBindAttribLocation(m_Program, 0, "vertex");
    api.LinkProgram(m_Program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    // Uniform locations are assigned by the link, so the lookup has to follow it.
    m_TextureLocation = api.gl.glGetUniformLocation(m_Program, "tex");
    if (m_Program != 0)
    {
        m_VertexBuffer = api.CreateBuffer(sizeof(kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
        m_IndexBuffer = api.CreateBuffer(sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    }

    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = kFuncDisabled;
    m_DepthState = device.CreateDepthState(depth);
    m_StencilState = device.CreateStencilState(GfxStencilState());
    GfxBlendState blend;
    blend.renderTargetWriteMask = kColorWriteAll;
    m_BlendState = device.CreateBlendState(blend);
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    m_RasterState = device.CreateRasterState(raster);
    return m_Program != 0;
}

// Only the program and buffers are deleted here; the state objects came from the device and just
// their pointers are dropped.
void BlitShaderGLES::Destroy(GfxDeviceGLES& device)
{
    ApiGLES& api = device.GetApi();
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
    if (IsValidNameGLES(m_VertexBuffer))
        api.DeleteBuffer(m_VertexBuffer);
    if (IsValidNameGLES(m_IndexBuffer))
        api.DeleteBuffer(m_IndexBuffer);
    *this = BlitShaderGLES();
}

void BlitShaderGLES::Draw(GfxDeviceGLES& device, TextureID texture)
{
    const GLuint name = device.GetNativeTextureID(texture);
    if (!IsValidNameGLES(name))
    {
        ErrorStringMsg("Blit shader: texture %u has no GL texture; nothing is drawn", texture);
        return;
    }
    ApiGLES& api = device.GetApi();
    api.BindProgram(m_Program, false);
    // Each vertex is four floats, giving a stride of 16 bytes, and all four go to the single vec4
    // attribute.
    api.EnableVertexArrayAttrib(0, m_VertexBuffer, 0, 4, kChannelFormatFloat, 4 * sizeof(float), 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    device.BindTexture(name, kTexDim2D, 0, kNoSamplerObject);
    // glUniform1i writes to the current program, so BindProgram must have run. The value 0 is the
    // texture unit used in the bind above.
    api.gl.glUniform1i(m_TextureLocation, 0);
    device.SetBlendState(m_BlendState, 0.0f);
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    api.DrawElements(kPrimitiveTriangles, 0, 6, 0, 0);
    // Unbound so that later index setup does not act on the quad's buffer. The program, attribute
    // 0, the texture and the states stay as set here.
    api.BindElementArrayBuffer(0);
}

/*
 * Create builds the program, target, texture, states and buffers, Draw issues one quad per call
 * with its own world matrix, Read copies the target back, and Destroy releases what Create made.
 * They must run in that order, and on the same device, since the scene keeps the handles but not
 * the device. InstallContextHandOver is separate from the scene: it lets the GLES device make the
 * shared headless context current on whichever thread it runs, and release it there.
 */
#pragma once

// Textured quads drawn into a render texture through nothing but a device's slots, so that the
// same frame runs on the GLES device directly and through the threaded client; shared by the
// client's Mesa tests and its benchmark.
#include <cstring>
#include <vector>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/Textures/TextureFormat.h"

namespace textured_scene
{
// Both stages sit in one text, selected by VERTEX or FRAGMENT. The varying uv is marked highp in
// the fragment stage as well, because the default float precision there is mediump.
const char* const kTexturedShader =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "in highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "out highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform sampler2D _MainTex;\n"
    "in highp vec2 uv;\n"
    "out vec4 color;\n"
    "void main() { color = texture(_MainTex, uv); }\n"
    "#endif\n";

// The headless context, handed between threads by the GLES device's context slots.
inline HeadlessGLESContext*& SharedContext()
{
    // A static local of an inline function is one object for the whole program, so each file that
    // includes this header sees the same context.
    static HeadlessGLESContext* context = nullptr;
    return context;
}

// Installs the shell's context slots over the context (null removes them).
inline void InstallContextHandOver(HeadlessGLESContext* context)
{
    // Stored before the slots are installed: the lambdas capture nothing and look the context up
    // when they are called.
    SharedContext() = context;
    if (context == nullptr)
    {
        SetGfxShellInterface(nullptr);
        return;
    }
    // Starts from the current interface, so slots other than the two replaced below keep their
    // values.
    GfxShellInterface shell = GetGfxShellInterface();
    shell.acquireContextForThreadGLES = [] { return SharedContext()->MakeCurrent(); };
    shell.releaseContextForThreadGLES = [] { SharedContext()->ReleaseCurrent(); };
    SetGfxShellInterface(&shell);
}

// Elements 12 and 13 hold the x and y offset, as the matrix is stored by columns.
// Translation(-0.4f, -0.4f) moves the quad corner (-0.5, -0.5) to (-0.9, -0.9).
inline Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = x;
    m[13] = y;
    return m;
}

// A program sampling a 2 x 2 texture of four colours over a unit quad, into a size x size render
// texture with depth, cleared to blue.
class TexturedScene
{
public:
    // A false return comes before any surface or buffer is made. Draw relies on a true return,
    // since it dereferences the channelAssigns checked here.
    bool Create(GfxDevice& device, int size)
    {
        m_Size = size;
        m_Program = device.CreateGpuProgram(kTexturedShader, m_Output);
        if (m_Program == nullptr || m_Output.channelAssigns == nullptr)
            return false;
        m_Color = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, 0, 0);
        m_Depth = device.CreateRenderDepthSurface(0, size, size, 1, kTexDim2D, 2, 0);
        // The target is bound before the viewport and the clear, since both act on what is bound;
        // otherwise the blue would not land in the render texture.
        BindTarget(device, m_Color, m_Depth);
        const int viewport[4] = {0, 0, size, size};
        device.SetViewport(viewport);
        const float blue[4] = {0, 0, 1, 1};
        device.Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);

        // Red, green, yellow, white. The first texel belongs to uv (0, 0), which the quad puts at
        // its lower left corner.
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255, 255};
        m_Texture = device.CreateTextureID();
        device.UploadTexture2D(m_Texture, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        device.SetTextureParams(m_Texture, kTexDim2D, 0, 1, 1, false, 0);

        // With culling off and the depth test always passing, neither winding nor the equal depth
        // of the quads can drop a pixel.
        GfxRasterState noCulling;
        noCulling.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(noCulling));
        GfxDepthState always;
        always.depthFunc = kFuncAlways;
        device.SetDepthState(device.CreateDepthState(always));
        device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);

        // Five floats a vertex: position at byte 0 and uv at byte 12, which makes the stride of 20
        // that Draw passes. The layout below must change together with this array.
        const float quad[20] = {-0.5f, -0.5f, 0, 0, 0, 0.5f, -0.5f, 0, 1, 0, 0.5f, 0.5f, 0, 1, 1, -0.5f, 0.5f, 0, 0, 1};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Vertices = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(m_Vertices, 0, 0, sizeof(quad), quad);
        m_Indices = device.CreateIndexBuffer();
        device.UpdateIndexBuffer(m_Indices, 0, 0, sizeof(indices), indices);
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        m_Declaration = device.GetVertexDeclaration(layout);

        // With identity view and projection the world matrix alone places the quad, so its
        // coordinates are already clip coordinates.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        return true;
    }

    // One draw: the matrix, the programs, the texture and the buffers.
    void Draw(GfxDevice& device, const Matrix4x4f& world)
    {
        // Only slot 1 carries a program; its parameters must sit at the same index in the array
        // below.
        GpuProgram* programs[kGpuProgramSlotCount] = {nullptr, m_Program};
        GpuProgramParameters* params[kGpuProgramSlotCount] = {nullptr, m_Output.params};
        const uint8_t* values[kGpuProgramSlotCount] = {};
        size_t sizes[kGpuProgramSlotCount] = {};
        const VertexStreamSource stream{m_Vertices, 20};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device.SetWorldMatrix(world);
        device.SetShaders(programs, params, values, sizes);
        device.SetTexture(2, 0, 0, m_Texture, kTexDim2D, 0.0f);
        device.DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration, *m_Output.channelAssigns);
    }

    // RGBA32 pixels of the target, bottom row first.
    std::vector<uint8_t> Read(GfxDevice& device, bool& read) const
    {
        // The cast widens the product before it can overflow an int. A size of 32 gives 4096
        // bytes, in rows of 128.
        std::vector<uint8_t> pixels(size_t(m_Size) * m_Size * 4);
        const ReadbackImageDesc image{pixels.data(), m_Size, m_Size, m_Size * 4, kTexFormatRGBA32};
        read = device.ReadbackImage(image, 0, 0, m_Size, m_Size, 0, 0);
        return pixels;
    }

    // The back buffer is bound first, so that the surfaces are no longer the current target when
    // they are destroyed. FinishRendering comes last, after the deletes have been issued.
    void Destroy(GfxDevice& device)
    {
        BindTarget(device, device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface());
        device.DeleteIndexBuffer(m_Indices);
        device.DeleteVertexBuffer(m_Vertices);
        device.DeleteTexture(m_Texture);
        device.DestroyRenderSurface(m_Color);
        device.DestroyRenderSurface(m_Depth);
        device.DestroyGpuProgram(m_Program);
        m_Program = nullptr;
        device.FinishRendering();
    }

private:
    static void BindTarget(GfxDevice& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetSetup setup;
        // Zeroing leaves the colour slots after the first one null; only the fields set below
        // differ.
        memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubeFace = -1;
        device.SetRenderTargets(setup);
    }

    int m_Size = 0;
    // Filled by CreateGpuProgram and used again by each Draw for the parameters and channel
    // assignments, so it has to live as long as the program.
    CreateGpuProgramOutput m_Output;
    GpuProgram* m_Program = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    TextureID m_Texture = 0;
    VertexBuffer* m_Vertices = nullptr;
    IndexBuffer* m_Indices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};
} // namespace textured_scene

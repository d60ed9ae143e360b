/*
 * Drives the GLES device on a Mesa context and judges it by pixels read back, frame statistics,
 * log text and cache files. For drawing tests, MakeTargetAndProgram must come first: it binds a
 * framebuffer cleared to blue and a program that paints red. DrawTriangles then draws into that
 * target and Pixel reads it, so the colour at a point tells whether it was covered. Tests of
 * shader programs swap in their own program but keep the target. TearDown deletes the GL objects,
 * the device and the context, in that order.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/BlitShaderGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/ProgramBinaryCacheGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/MesaTestContext.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"

namespace
{
// Positions are passed on unchanged as clip coordinates, so tests write them directly between -1
// and 1.
const char* const kVertexShader =
    "#version 300 es\n"
    "layout(location = 0) in vec3 position;\n"
    "void main() { gl_Position = vec4(position, 1.0); }\n";
const char* const kFragmentShader =
    "#version 300 es\n"
    "precision mediump float;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// The GLES device on Mesa (surfaceless EGL), drawing into an offscreen 64 x 64 target.
class MesaDeviceTest : public testing::Test
{
protected:
    enum
    {
        // Pixel x has its centre at (x + 0.5) / 32 - 1 in clip space: pixel 8 is near -0.73 and
        // pixel 60 near 0.89.
        kSize = 64
    };

    void SetUp() override
    {
        // Without a context the device stays null, which TearDown allows for.
        if (!m_Mesa.Start())
            return;
        // Creation happens before a test's body runs, so its log is captured here and kept for the
        // test that checks it.
        LogCapture log;
        device = CreateGfxDeviceGLES(kGfxLevelESLast);
        creationLog = log.Text();
        ASSERT_NE(nullptr, device);
    }

    void TearDown() override
    {
        // The device is null after a failed start, and also in the test that deletes the fixture's
        // device itself.
        if (device != nullptr)
        {
            // The GL objects are deleted through the device's API, and the device needs the
            // context, so m_Mesa stops last.
            ApiGLES& api = device->GetApi();
            api.DeleteProgram(program);
            api.DeleteFramebuffer(framebuffer);
            if (renderbuffer != 0)
                api.gl.glDeleteRenderbuffers(1, &renderbuffer);
            ZOLVA_DELETE(device, kMemGfxDevice);
        }
        m_Mesa.Stop();
    }

    void MakeTargetAndProgram()
    {
        ApiGLES& api = device->GetApi();
        api.gl.glGenRenderbuffers(1, &renderbuffer);
        api.gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        api.gl.glGenFramebuffers(1, &framebuffer);
        // The framebuffer stays bound for drawing after this method, so the clear below and later
        // draws go into it.
        api.BindFramebuffer(kFramebufferDraw, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        ASSERT_TRUE(api.CheckFramebufferStatus(framebuffer, kFramebufferReportIncomplete));

        // The stage numbers 0 and 4 match the places of the vertex and fragment shader in
        // CreateGraphicsProgram, where the stages between them are left at 0.
        GLuint vertex = api.CreateShader(0, kVertexShader);
        ASSERT_TRUE(api.CheckShader(vertex));
        GLuint fragment = api.CreateShader(4, kFragmentShader);
        ASSERT_TRUE(api.CheckShader(fragment));
        program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        // Once linked, the program no longer needs its shader objects.
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        ASSERT_TRUE(api.CheckProgram(program));
        api.BindProgram(program, false);

        const int viewport[4] = {0, 0, kSize, kSize};
        device->SetViewport(viewport);
        // With culling off, the winding of the test triangles does not matter.
        GfxRasterState noCulling;
        noCulling.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(noCulling));
        const float blue[4] = {0, 0, 1, 1};
        // Fills the target with blue, the colour found wherever a draw does not reach.
        device->Clear(kGfxClearColor, blue, 1.0f, 0);
    }

    // Draws positions (three floats a vertex) as a triangle list; the caller deletes the answered
    // vertex buffer.
    VertexBuffer* DrawTriangles(const float* positions, int vertexCount, const ChannelAssigns& channels)
    {
        VertexBuffer* vertices = device->CreateVertexBuffer();
        // Three floats make 12 bytes a vertex, the same figure as the stride in the stream below.
        device->UpdateVertexBuffer(vertices, 0, 0, vertexCount * 12, positions);
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        VertexStreamSource stream{vertices, 12};
        DrawBuffersRange range;
        range.vertexCount = vertexCount;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
        return vertices;
    }

    uint32_t Pixel(int x, int y)
    {
        ApiGLES& api = device->GetApi();
        // Binds the framebuffer on each call, because tests and the device may have changed the
        // read binding in between.
        api.BindFramebuffer(kFramebufferRead, framebuffer);
        uint8_t rgba[4] = {};
        api.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Red ends up in the top byte and alpha in the lowest: opaque red reads 0xFF0000FF and
        // opaque blue 0x0000FFFF. As usual in GL, y counts from the bottom.
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }

    MesaDeviceTestContext m_Mesa;
    GfxDeviceGLES* device = nullptr;
    std::string creationLog;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint program = 0;
};
}

TEST_F(MesaDeviceTest, CreationLineCarriesTheRealVersion)
{
    // The version is one number with the minor version as its last digit: 32 is written as 3.2.
    const int version = device->GetApi().GetDriverVersion();
    char line[128];
    snprintf(line, sizeof(line), "OPENGL LOG: Creating OpenGL ES %d.%d graphics device\n", version / 10, version % 10);
    EXPECT_NE(std::string::npos, creationLog.find(line)) << creationLog;
    EXPECT_GE(version, 30);
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(MesaDeviceTest, TriangleDrawnAndReadBack)
{
    MakeTargetAndProgram();
    // The right angle is in the lower left corner and the long side runs from the lower right to
    // the upper left. The pixel at (8, 8) is inside and the one at (60, 60) outside.
    const float triangle[9] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Resets after the setup, so the counts below belong to this one draw.
    device->ResetFrameStats();
    VertexBuffer* vertices = DrawTriangles(triangle, 3, channels);

    EXPECT_EQ(kRed, Pixel(8, 8));
    EXPECT_EQ(kBlue, Pixel(kSize - 4, kSize - 4));
    EXPECT_EQ(1, device->GetFrameStats().drawCalls);
    EXPECT_EQ(1, device->GetFrameStats().primitives1);
    EXPECT_EQ(3, device->GetFrameStats().vertices);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
    device->DeleteVertexBuffer(vertices);
}

TEST_F(MesaDeviceTest, IndexedQuadThroughMappedWrites)
{
    MakeTargetAndProgram();
    ASSERT_TRUE(GetGraphicsCaps().gles.hasMapBufferRange);
    // A quad over the right half of the target.
    const float corners[12] = {0, -1, 0, 1, -1, 0, 1, 1, 0, 0, 1, 0};
    // Two triangles share the diagonal from corner 0 to corner 2, so four vertices serve six
    // indices.
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    VertexBuffer* vertices = device->CreateVertexBuffer();
    // Null data only reserves the 48 bytes, which the mapped write below then fills.
    device->UpdateVertexBuffer(vertices, 1, 0, sizeof(corners), nullptr);
    // Size 0 asks for the buffer from the offset to its end, here all of it. The index buffer
    // below names its size instead.
    void* vertexWrite = device->BeginVertexBufferWrite(vertices, 0, 0);
    ASSERT_NE(nullptr, vertexWrite);
    memcpy(vertexWrite, corners, sizeof(corners));
    // The write must end before the draw, since GL refuses to draw from a buffer that is still
    // mapped.
    device->EndVertexBufferWrite(vertices, sizeof(corners));
    IndexBuffer* indices = device->CreateIndexBuffer();
    device->UpdateIndexBuffer(indices, 1, 0, sizeof(quad), nullptr);
    void* indexWrite = device->BeginIndexBufferWrite(indices, 0, sizeof(quad));
    ASSERT_NE(nullptr, indexWrite);
    memcpy(indexWrite, quad, sizeof(quad));
    device->EndIndexBufferWrite(indices, sizeof(quad));

    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.indexCount = 6;
    // vertexCount is the number of different vertices the indices refer to, not the number of
    // indices.
    range.vertexCount = 4;
    device->DrawBuffers(indices, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);

    // The quad starts at clip x 0, which is pixel 32, so pixel 60 is covered and pixel 4 keeps the
    // clear colour.
    EXPECT_EQ(kRed, Pixel(kSize - 4, kSize / 2));
    EXPECT_EQ(kBlue, Pixel(4, kSize / 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
    device->DeleteIndexBuffer(indices);
    device->DeleteVertexBuffer(vertices);
}

TEST_F(MesaDeviceTest, BufferPoolReusesAQuietBuffer)
{
    VertexBuffer* first = device->CreateVertexBuffer();
    std::vector<uint8_t> data(4096, 7);
    device->UpdateVertexBuffer(first, 0, 0, 4096, data.data());
    // The GL name is kept to recognise the same buffer when it comes back from the pool.
    const GLuint name = static_cast<VertexBufferGLES*>(first)->GetDataBuffer()->GetName();
    // Marked as used, the buffer may still be read by the GPU, so deleting it leaves it pending
    // rather than pooled.
    static_cast<VertexBufferGLES*>(first)->GetDataBuffer()->MarkUsed();
    device->DeleteVertexBuffer(first);
    BufferManagerGLES& manager = GetBufferManagerGLES();
    EXPECT_EQ(1u, manager.GetPendingCount());

    // Frames pass; once the GPU can no longer read it the buffer is pooled and reused.
    for (int frame = 0; frame < DataBufferGLES::kBusyFrames; ++frame)
    {
        // Only whole frames move the manager's clock on; no drawing is needed between them.
        device->BeginFrame();
        device->EndFrame();
    }
    EXPECT_EQ(0u, manager.GetPendingCount());
    EXPECT_EQ(1u, manager.GetPooledCount());
    VertexBuffer* second = device->CreateVertexBuffer();
    // 3000 bytes fit into the pooled buffer of 4096, so no new GL buffer is made and the name is
    // the old one.
    device->UpdateVertexBuffer(second, 0, 0, 3000, data.data());
    EXPECT_EQ(name, static_cast<VertexBufferGLES*>(second)->GetDataBuffer()->GetName());
    device->DeleteVertexBuffer(second);

    // Left unused long enough, pooled buffers are deleted at a purge.
    for (int frame = 0; frame < 70; ++frame)
    {
        device->BeginFrame();
        device->EndFrame();
    }
    EXPECT_EQ(0u, manager.GetPooledCount());
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(MesaDeviceTest, InitializeCreatesTheRealDeviceDirectly)
{
    // InitializeGfxDevice makes a device of its own, so the fixture's goes first. The pointer is
    // cleared to keep TearDown from deleting it a second time.
    ZOLVA_DELETE(device, kMemGfxDevice);
    device = nullptr;
    // Works on a copy of the current interface with one function replaced, so the others behave as
    // before.
    GfxShellInterface shell = GetGfxShellInterface();
    shell.getSelectedRenderingAPI = [] { return 3; };
    SetGfxShellInterface(&shell);
    ASSERT_TRUE(InitializeGfxDevice());
    // Both accessors give the same object, so no other device stands between the caller and the
    // real one. The thread check and mode 0 agree with that.
    EXPECT_EQ(&GetGfxDevice(), &GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ(0, GetGfxThreadingMode());
    EXPECT_EQ(kGfxRendererOpenGLES3x, GetGfxDevice().GetRenderer());
    EXPECT_EQ(kGfxLevelES3, GetGfxDevice().GetDeviceLevel());
    EXPECT_NE(nullptr, GetTextureIdMap());
    EXPECT_EQ("", GetGraphicsAPIRequirementMessage(GetGraphicsCaps()));
    DestroyRealGfxDevice();
    DestroyTextureIdMap();
    EXPECT_FALSE(IsGfxDevice());
    // shell is a local, so the interface must be unset before the test returns.
    SetGfxShellInterface(nullptr);
}

namespace
{
// The tag runs straight into the first #ifdef with no line break, and each stage has its own
// #version line. Of the three elements of colors only colors[1] is used, which the test relies on
// when it looks the elements up.
const char* const kShaderText =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "uniform vec4 colors[3];\n"
    "uniform int _Count;\n"
    "out vec4 color;\n"
    "void main() { color = _Tint + colors[1]; if (_Count == 2) color.b = 1.0; }\n"
    "#endif\n";

// A static inside a function keeps the names, and so their numbers, for the whole run.
std::vector<std::string>& InternedNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

int32_t InternForTest(const char* name)
{
    int32_t builtin = -1;
    // Built-in parameters keep the number that FindBuiltinParam gives. Only other names are
    // numbered here, from 0 in order of first use.
    if (FindBuiltinParam(name, builtin))
        return builtin;
    std::vector<std::string>& names = InternedNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        it = names.insert(names.end(), name);
    return int32_t(it - names.begin());
}
}

TEST_F(MesaDeviceTest, GLSLProgramDrawsWithItsUniformsAndMatrices)
{
    MakeTargetAndProgram();
    // The interner is needed only while the program is created. It is taken out before the first
    // ASSERT, which could otherwise return and leave it in place.
    SetShaderPropertyNameInterner(InternForTest);
    CreateGpuProgramOutput output;
    output.shaderName = "Test/Tinted";
    // This local hides the fixture's program of the same name. The test destroys this one, and
    // TearDown still deletes the other.
    GpuProgram* program = device->CreateGpuProgram(kShaderText, output);
    SetShaderPropertyNameInterner(nullptr);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_NE(nullptr, output.params);
    ASSERT_NE(nullptr, output.channelAssigns);
    EXPECT_EQ(kShaderChannelVertex, output.channelAssigns->GetSourceForTarget(kVertexCompVertex));
    GpuProgramParameters& params = *output.params;
    // An index of 0 or more means the matrix was found in the linked program.
    EXPECT_GE(params.GetBuiltinObjectMatrices()[kObjectMatrixMVP].index, 0);
    // An array is entered under its own name and once more for each element, with the element's
    // number added to the name.
    for (const char* name : {"_Tint", "colors", "colors0", "colors1", "_Count"})
        EXPECT_NE(nullptr, params.FindParam(InternForTest(name), nullptr)) << name;
    // The driver trims the array after its last element in use.
    EXPECT_EQ(nullptr, params.FindParam(InternForTest("colors2"), nullptr));
    // The entry for the array as a whole has no columns; its elements carry the values.
    EXPECT_EQ(0, params.FindParam(InternForTest("colors"), nullptr)->columnCount);

    // The per-draw stream, one 16-byte value per parameter in the parameters' order.
    std::vector<uint8_t> stream;
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        // _Tint is red with full alpha and colors1 is green. _Count is 2.9, which must reach the
        // integer uniform cut to 2 and not rounded to 3. Other parameters stay zero but still take
        // their 16 bytes, or those after them would be read from the wrong place.
        float value[4] = {0, 0, 0, 0};
        if (param.nameIndex == InternForTest("_Tint"))
            value[0] = value[3] = 1.0f;
        else if (param.nameIndex == InternForTest("colors1"))
            value[1] = 1.0f;
        else if (param.nameIndex == InternForTest("_Count"))
            value[0] = 2.9f;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value);
        stream.insert(stream.end(), bytes, bytes + 16);
    }

    Matrix4x4f identity, world;
    identity.SetIdentity();
    // Clip space is 2 wide, so a move by 1 shifts the triangle by half the target, 32 pixels.
    world.SetTranslate(Vector3f(1, 0, 0));
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(world);
    static_cast<GfxDeviceGLES*>(device)->SetShadersThreadable(program, &params, stream.data(), stream.size());

    const float triangle[9] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    VertexBuffer* vertices = DrawTriangles(triangle, 3, *output.channelAssigns);

    // Moved right by the world matrix, yellow from _Tint + colors[1], blue from _Count == 2.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(kSize / 2 + 8, 8));
    EXPECT_EQ(kBlue, Pixel(8, 8));
    GLint count = 0;
    const GlslGpuProgramGLES* glsl = static_cast<const GlslGpuProgramGLES*>(program);
    // Asks the driver for the integer it holds, which confirms the conversion apart from the drawn
    // colour.
    device->GetApi().gl.glGetUniformiv(glsl->GetGLProgram(), params.FindParam(InternForTest("_Count"), nullptr)->index,
                                       &count);
    EXPECT_EQ(2, count);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteVertexBuffer(vertices);
    device->DestroyGpuProgram(program);
}

namespace
{
// The texture is sampled at a fixed point, so the vertices need no texture coordinates.
const char* const kBlockShaderText =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "uniform int _Count;\n"
    "uniform sampler2D _MainTex;\n"
    "out vec4 color;\n"
    "void main() { color = _Tint + texture(_MainTex, vec2(0.5)); if (_Count == 2) color.b = 1.0; }\n"
    "#endif\n";
}

TEST_F(MesaDeviceTest, PropertyBlockOverridesTheCurrentProgramsUniformsAndTextures)
{
    // Declared first, so that it is the last local to go, after the texture has been deleted.
    ScopedTextureServices services;
    MakeTargetAndProgram();
    SetShaderPropertyNameInterner(InternForTest);
    CreateGpuProgramOutput output;
    output.shaderName = "Test/Block";
    GpuProgram* program = device->CreateGpuProgram(kBlockShaderText, output);
    SetShaderPropertyNameInterner(nullptr);
    ASSERT_NE(nullptr, program);
    ASSERT_NE(nullptr, output.params);
    GpuProgramParameters& params = *output.params;
    const uint8_t red[4] = {255, 0, 0, 255};
    const TextureID texture = device->CreateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, red, sizeof(red), 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);

    // The program's own values: no tint, _Count 0, no texture bound.
    std::vector<uint8_t> stream(params.GetValueParams().size() * 16, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    device->SetShadersThreadable(program, &params, stream.data(), stream.size());

    // _Tint becomes green, the integer _Count 2 (from a float entry) and _MainTex the red
    // texture; a matrix entry of a vector uniform, an unknown name, a texture of another
    // dimension and an entry past the values are skipped.
    const float green[4] = {0, 1, 0, 0};
    const float two = 2.0f;
    // The values are 23 words: _Tint at 0 to 3, _Count at 4, a zeroed matrix at 5 to 20, the
    // texture ID at 21 and one spare word at 22.
    std::vector<uint32_t> values(4 + 1 + 16 + 2);
    memcpy(values.data(), green, sizeof(green));
    memcpy(&values[4], &two, sizeof(two));
    values[21] = texture;
    // The last number of an entry is its offset in words. The final entry needs four words from 22
    // but the values end after 23. The matrix entry follows the good _Tint entry, so applying it
    // by mistake would wipe out the green.
    const ShaderPropertyBlockEntry entries[] = {
        {InternForTest("_Tint"), 1, 4, 0, 0, 1, 0},
        {InternForTest("_Count"), 1, 1, 0, 0, 1, 4},
        {InternForTest("_Tint"), 4, 4, 0, 0, 1, 5},
        {InternForTest("_Unknown"), 1, 4, 0, 0, 1, 0},
        {InternForTest("_MainTex"), 1, 1, kTexDimCube, 0, 2, 21},
        {InternForTest("_MainTex"), 1, 1, kTexDim2D, 0, 2, 21},
        {InternForTest("_Tint"), 1, 4, 0, 0, 1, 22}};
    device->SetShaderPropertyBlock(entries, 7, values.data(), values.size());

    // Two triangles cover the whole target, so the middle pixel is sure to be drawn.
    const float quad[18] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    VertexBuffer* vertices = DrawTriangles(quad, 6, *output.channelAssigns);

    // Green from _Tint and opaque red from the texture add up to yellow, and _Count == 2 adds
    // blue, which gives white. Without _Count it would stay yellow, and without _Tint it would be
    // magenta.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(kSize / 2, kSize / 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteVertexBuffer(vertices);
    device->DestroyGpuProgram(program);
    device->DeleteTexture(texture);
}

TEST_F(MesaDeviceTest, FailedProgramsStayUnsupported)
{
    CreateGpuProgramOutput output;
    output.shaderName = "Broken";
    LogCapture log;
    // Source that does not compile still gives a program object, so callers have to ask
    // IsSupported and not test for null. The object needs destroying like a working one.
    GpuProgram* program = device->CreateGpuProgram("!!GLES3#ifdef VERTEX\nnot glsl\n#endif\n", output);
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    // The message names the shader by the shaderName set in the output before the call.
    EXPECT_NE(std::string::npos, log.Text().find("Note: Creation of internal variant of shader 'Broken' failed.\n"));
    device->DestroyGpuProgram(program);
}

TEST_F(MesaDeviceTest, ProgramBinaryCacheWrittenThenReused)
{
    const std::string caches = m_Mesa.GetScratchFolder() + "/binaries";
    SetPlatformFolder(kPlatformFolderCaches, caches);
    // A cache folder left open to others is made private before use.
    mkdir(caches.c_str(), 0755);
    // The umask cuts down the mode given to mkdir, so chmod is needed to really open the folder to
    // others.
    mkdir((caches + "/ZolvaShaderCache").c_str(), 0777);
    chmod((caches + "/ZolvaShaderCache").c_str(), 0777);
    // The fixture's device was made before the caches folder was set. It is replaced by a new one,
    // with the capabilities put back to their defaults so that nothing detected earlier carries
    // over.
    ZOLVA_DELETE(device, kMemGfxDevice);
    GetGraphicsCaps() = GraphicsCaps();
    device = CreateGfxDeviceGLES(kGfxLevelESLast);
    ASSERT_NE(nullptr, device);
    if (!GetGraphicsCaps().gles.hasProgramBinaryCache)
        GTEST_SKIP() << "the driver offers no program binaries";
    const std::string folder = GetProgramBinaryCacheFolderGLES();
    EXPECT_EQ(caches + "/ZolvaShaderCache/", folder);
    struct stat info;
    ASSERT_EQ(0, stat(folder.c_str(), &info));
    // The mask drops the file type bits and leaves the permissions: the owner has full access and
    // nobody else has any.
    EXPECT_EQ(0700u, info.st_mode & 0777);

    // Destroys the program again each time, so a second build cannot lean on a live one. The
    // matrix index is part of the answer because a program loaded from a binary must have its
    // uniforms looked up as well.
    auto build = [this] {
        CreateGpuProgramOutput output;
        GpuProgram* program = device->CreateGpuProgram(kShaderText, output);
        const bool supported = program != nullptr && program->IsSupported() &&
                               output.params->GetBuiltinObjectMatrices()[kObjectMatrixMVP].index >= 0;
        device->DestroyGpuProgram(program);
        return supported;
    };
    auto files = [&folder] {
        std::set<std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            contents.insert(entry.path().filename().string());
        return contents;
    };

    GlslProgramStatsGLES& stats = GetGlslProgramStatsGLES();
    // The counters belong to the process and may already have moved, so the test compares with a
    // copy. stats itself is a reference and follows later changes.
    const GlslProgramStatsGLES before = stats;
    ASSERT_TRUE(build());
    EXPECT_EQ(before.compiled + 1, stats.compiled);
    const std::set<std::string> written = files();
    // The first build compiles and leaves exactly one file, whose name the damage below reuses.
    ASSERT_EQ(1u, written.size());
    const std::string file = folder + *written.begin();
    EXPECT_EQ(64u, written.begin()->size());

    ASSERT_TRUE(build());
    // The second build adds nothing to compiled and one to loadedFromCache, so it came from the
    // file.
    EXPECT_EQ(before.compiled + 1, stats.compiled);
    EXPECT_EQ(before.loadedFromCache + 1, stats.loadedFromCache);

    // Short and foreign files are ignored, rebuilt and replaced.
    for (const std::string& damage : {std::string("\x01\x02\x03", 3), std::string(200, 'z')})
    {
        // The stream is a temporary and closes at the end of the statement, so the damage is on
        // disk before the next build.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
        const int compiled = stats.compiled;
        ASSERT_TRUE(build());
        EXPECT_EQ(compiled + 1, stats.compiled);
        // Neither damaged file is larger than 200 bytes, so a larger one must have been written
        // anew. The count below shows that it took the old file's place.
        EXPECT_GT(std::filesystem::file_size(file), 200u);
        EXPECT_EQ(1u, files().size());
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(MesaDeviceTest, TextureUploadedConvertedAndReadBack)
{
    ScopedTextureServices services;
    // ARGB32 texels; the device uploads them as RGBA32.
    const uint8_t argb[2 * 2 * 4] = {255, 10, 20, 30, 128, 40, 50, 60, 255, 70, 80, 90, 0, 100, 110, 120};
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, kTexDim2D, argb, sizeof(argb), 2, 2, kTexFormatARGB32, 1, 0, 0, 0);
    const GLuint name = device->GetNativeTextureID(id);
    ASSERT_NE(0u, name);

    ApiGLES& api = device->GetApi();
    // The name is kept in the fixture's member, so TearDown deletes the framebuffer.
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(kFramebufferRead, framebuffer);
    api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    uint8_t rgba[16] = {};
    api.gl.glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Alpha moves from the first byte of a texel to the last: 255, 10, 20, 30 becomes 10, 20, 30,
    // 255.
    const uint8_t expected[16] = {10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 255, 100, 110, 120, 0};
    EXPECT_EQ(0, memcmp(expected, rgba, sizeof(expected)));

    // A sub-rectangle replaces one texel.
    const uint8_t texel[4] = {9, 8, 7, 6};
    device->UploadTextureSubData2D(id, texel, 4, 0, 1, 1, 1, 1, kTexFormatRGBA32, 0);
    // The texture is still attached to the read framebuffer, so the new texel at (1, 1) shows
    // without attaching it again.
    api.gl.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(0, memcmp(texel, rgba, 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError());
    device->DeleteTexture(id);
}

TEST_F(MesaDeviceTest, CompressedTextureTheGPUCannotSampleIsDecodedOnUpload)
{
    ScopedTextureServices services;
    // Mesa samples ETC1 itself; pretend it cannot, so the blocks are decoded on the CPU.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatETC_RGB4] = false;
    // Differential mode, base (31, 0, 0), no deltas, table 0, every texel index 2 (-2): (253, 0, 0).
    const uint8_t block[8] = {0xF8, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00};
    // 8 x 8 with its four levels: four blocks, then one block for each smaller level. RGBA32 storage
    // keeps the levels down to 2 x 2.
    std::vector<uint8_t> data;
    for (int i = 0; i < 7; ++i)
        data.insert(data.end(), block, block + 8);
    // The capture starts just before the upload, which has to say that it decodes on the CPU.
    LogCapture log;
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, kTexDim2D, data.data(), int(data.size()), 8, 8, kTexFormatETC_RGB4, 4, 0, 0, 0);
    EXPECT_NE(std::string::npos, log.Text().find("WARNING: ETC texture format is not supported, decompressing texture\n"));

    ApiGLES& api = device->GetApi();
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(kFramebufferRead, framebuffer);
    // Reads levels 0 to 2, with sides 8, 4 and 2. The 1 x 1 level is in the data but is not kept.
    for (int level = 0; level < 3; ++level)
    {
        api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      device->GetNativeTextureID(id), level);
        const int side = 8 >> level;
        std::vector<uint8_t> rgba(size_t(side) * side * 4);
        api.gl.glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int texel = 0; texel < side * side; ++texel)
        {
            // Base 31 of 5 bits widens to 255, and the modifier -2 makes 253. Green and blue would
            // become -2 and are held at 0. The first wrong texel ends the test, as one decoding
            // error would likely repeat over all 84.
            ASSERT_EQ(253, rgba[texel * 4]) << level << " " << texel;
            ASSERT_EQ(0, rgba[texel * 4 + 1]);
            ASSERT_EQ(0, rgba[texel * 4 + 2]);
            ASSERT_EQ(255, rgba[texel * 4 + 3]);
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError());
    device->DeleteTexture(id);
}

TEST_F(MesaDeviceTest, BlitShaderCopiesATextureOverTheTargetWithOpaqueAlpha)
{
    ScopedTextureServices services;
    MakeTargetAndProgram();
    // Bottom row red, green; top row blue, white; every alpha below 1.
    const uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 0, 0, 255, 0, 64, 0, 0, 255, 128, 255, 255, 255, 200};
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, kTexDim2D, rgba, sizeof(rgba), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    device->SetTextureParams(id, kTexDim2D, 0, 1, 1, false, 0);

    BlitShaderGLES blit;
    ASSERT_TRUE(blit.Create(*device));
    const GLuint program = blit.GetProgram();
    // A second Create succeeds and keeps the program it already has.
    EXPECT_TRUE(blit.Create(*device));
    EXPECT_EQ(program, blit.GetProgram());

    // Leave a different framebuffer bound for reading: the capture reads the draw target.
    device->GetApi().BindFramebuffer(kFramebufferRead, 0);
    blit.Draw(*device, id);
    uint8_t pixels[kSize * kSize * 4] = {};
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels));
    // Packs a captured pixel in the same way as Pixel does, with row 0 at the bottom.
    auto at = [&](int x, int y) {
        const uint8_t* p = pixels + (y * kSize + x) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    // Each texel fills a quarter of 32 x 32 pixels, and one point is read in each. The alphas 0,
    // 64, 128 and 200 all come out as 255, while the colours are unchanged.
    EXPECT_EQ(0xFF0000FFu, at(8, 8));
    EXPECT_EQ(0x00FF00FFu, at(kSize - 8, 8));
    EXPECT_EQ(0x0000FFFFu, at(8, kSize - 8));
    EXPECT_EQ(0xFFFFFFFFu, at(kSize - 8, kSize - 8));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    // A texture ID without a GL texture is refused and the target keeps its pixels.
    {
        LogCapture log;
        // The ID is newly made and nothing was uploaded to it, so there is no GL texture behind
        // it.
        blit.Draw(*device, device->CreateTextureID());
        EXPECT_NE(std::string::npos, log.Text().find("has no GL texture")) << log.Text();
    }
    // The corner still shows the red of the earlier blit, so the refused draw left it alone.
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 8));

    // The blit's program belongs to the device's context, so it is destroyed here, before TearDown
    // deletes the device.
    blit.Destroy(*device);
    EXPECT_EQ(0u, blit.GetProgram());
    device->DeleteTexture(id);
}

// The deferred depth steps on the OpenGL ES device over the recording GL, at each API level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/Tests/RecordingGL.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
// Counts its draws; the recording GL draws nothing.
class CountingRenderer : public BaseRenderer
{
public:
    explicit CountingRenderer(Material* material) : BaseRenderer(kRendererMesh),
                                                    m_Material(material) {}
    bool Render(int, const ChannelAssigns&) override
    {
        ++draws;
        return true;
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    // The material index is ignored, which is enough because GetMaterialCount reports one.
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(m_Material); }
    void UpdateTransformInfo() override {}

    int draws = 0;

private:
    // Not owned: the test puts the material in m_Shaders, and Stop destroys it.
    Material* m_Material;
};

// One pre-pass pass with a program for each OpenGL ES level. The "vp" text holds both stages
// behind #ifdef, so the "fp" entries carry just their header. It has no desktop core program,
// which is why the test using it stops at the two ES rows.
const char* const kPrepassShader = R"(Shader "Test/Prepass" { SubShader {
	Pass { Tags { "LightMode" = "PrepassBase" }
		Program "vp" { SubProgram "gles " { "!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragData[0] = vec4(0.5); }
#endif
" }
			SubProgram "gles3 " { "!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
layout(location = 0) out mediump vec4 color;
void main() { color = vec4(0.5); }
#endif
" } }
		Program "fp" { SubProgram "gles " { "!!GLES" } SubProgram "gles3 " { "!!GLES3" } }
	}
} })";

struct Deleter
{
    // Frees through the labelled delete, where unique_ptr on its own would use plain delete.
    void operator()(GfxDeviceGLES* device) const { ZOLVA_DELETE(device, kMemGfxDevice); }
};

// The fixture camera and its records over an OpenGL ES device of the level on the recording GL,
// current, with a fresh texture pool.
class DeferredDepthStepsGLESTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        camera->SetOrthographic(false);
        m_Shell = GetGfxShellInterface();
        // A copy of the shell takes the replaced hook, so m_Shell keeps the original for TearDown.
        // The hook reports success, which lets a device be created without a real context.
        GfxShellInterface shell = m_Shell;
        shell.createContextGLES = [](int) { return true; };
        SetGfxShellInterface(&shell);
        ApiGLES::SetPlatformFunctions(&RecordingGL::Platform());
    }

    void TearDown() override
    {
        // The device goes first, while the recording functions and the shell hook it was created
        // with are still installed.
        Stop();
        ApiGLES::SetPlatformFunctions(nullptr);
        SetGfxShellInterface(&m_Shell);
        RenderLoopTest::TearDown();
    }

    // The device of the level, current; the depth texture extension on ES 2.0.
    void Start(GfxDeviceLevelGL level)
    {
        // Tests call Start once per loop turn, so the previous device has to be taken down before
        // the recorder is reset and another is created.
        Stop();
        RecordingGL& fake = RecordingGL::Get();
        // Reset comes before the ES 2.0 values are filled in, or it would wipe them. The other
        // levels run with what Reset leaves.
        fake.Reset();
        if (level == kGfxLevelES2)
        {
            fake.version = "OpenGL ES 2.0 Recorder";
            fake.majorVersion = 2;
            fake.minorVersion = 0;
            fake.extensions = {"GL_OES_depth_texture", "GL_OES_packed_depth_stencil"};
        }
        m_Gles.reset(CreateGfxDeviceGLES(level));
        ASSERT_NE(nullptr, m_Gles);
        SetGfxDevice(m_Gles.get());
        // The pool is made anew once the device is current, so a texture from before the switch
        // cannot be handed out by it.
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        // Drops the calls recorded while the device was created, so later counts start from zero.
        fake.ClearCalls();
    }

    void Stop()
    {
        // Makes a second call harmless: Start calls this before the first device exists, and
        // TearDown calls it whether or not a test started one.
        if (m_Gles == nullptr)
            return;
        // The loop cleans up while the GL device and the pool its textures came from still exist.
        camera->GetRenderLoop().CleanupAfterRendering();
        // The pool's textures go with this device.
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        // Runs front to back, so a material placed ahead of its shader is destroyed before it.
        for (Object* object : m_Shaders)
            DestroySingleObject(object);
        m_Shaders.clear();
        // The fixture's own device becomes current again before the GL device is deleted, so the
        // current device never points at a freed one.
        SetGfxDevice(&device);
        m_Gles.reset();
    }

    std::unique_ptr<GfxDeviceGLES, Deleter> m_Gles;
    // Objects destroyed along with the device, in list order: users in front of what they use.
    std::vector<Object*> m_Shaders;

private:
    GfxShellInterface m_Shell;
};

struct LevelRow
{
    GfxDeviceLevelGL level;
    int renderer;
};
// The order matters: the base pass test picks the two OpenGL ES rows by index.
const LevelRow kLevels[] = {{kGfxLevelES2, kGfxRendererOpenGLES20},
                            {kGfxLevelES3, kGfxRendererOpenGLES3x},
                            {kGfxLevelCore32, kGfxRendererOpenGLCore}};
} // namespace

// Each level gets a pooled target, and the source and depth texture start out as that target's
// own. On the ES 3 and desktop core devices the call must replace both with a "Deferred Depth"
// texture through exactly one blit. On ES 2.0 it must leave the source alone and blit nothing.
TEST_F(DeferredDepthStepsGLESTest, OnlyTheOpenGLES3DevicesBlitTheTargetsDepthIntoDeferredDepth)
{
    RecordingGL& fake = RecordingGL::Get();
    for (const LevelRow& row : kLevels)
    {
        Start(row.level);
        ASSERT_EQ(row.renderer, m_Gles->GetRenderer());
        TempRenderTextureManager& pool = *GetTempRenderTextureManager();
        RenderTexture* target = pool.GetTempBuffer(-1, -1, 2, 0, 0, TempRenderTextureManager::kReadWriteLinear, 1);
        ASSERT_NE(nullptr, target);
        ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
        // Activating the target may record calls too, so the log is emptied to leave the blit
        // count to the resolve alone.
        fake.ClearCalls();
        RenderTexture* source = target;
        TextureID depthTexture = target->GetDepthTextureID();
        bool separate = false;
        ResolveDeferredDepth(*m_Gles, camera->GetRenderLoop(), target->GetDepthFormat(), source, depthTexture, separate);
        const bool resolves = row.renderer != kGfxRendererOpenGLES20;
        EXPECT_EQ(resolves, separate) << row.renderer;
        EXPECT_EQ(resolves ? size_t(1) : size_t(0), fake.Count("glBlitFramebuffer(")) << row.renderer;
        if (resolves)
        {
            ASSERT_NE(target, source);
            EXPECT_STREQ("Deferred Depth", source->GetName());
            EXPECT_EQ(source->GetTextureID(), depthTexture);
        }
        else
            EXPECT_EQ(target, source) << "ES 2.0 keeps its own depth source";
        // The target stops being the active one before it goes back to the pool.
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        pool.ReleaseTempBuffer(target);
    }
}

// Sends one visible object through culling data, records and the depth pass on each ES level. The
// result must be a depth texture, cleared once, attached to a framebuffer and drawn into by a
// single Render call.
TEST_F(DeferredDepthStepsGLESTest, TheBasePassDepthDrawsIntoADepthTextureOnBothOpenGLESLevels)
{
    RecordingGL& fake = RecordingGL::Get();
    for (const LevelRow& row : {kLevels[0], kLevels[1]})
    {
        Start(row.level);
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Shaders.push_back(shader);
        ASSERT_TRUE(shader->SetScriptText(kPrepassShader)) << row.renderer;
        Material* material = Material::CreateMaterialFromShader(shader, 0);
        // Put at the front so that Stop destroys the material before the shader pushed just above.
        m_Shaders.insert(m_Shaders.begin(), material);
        CountingRenderer renderer(material);
        VisibleNode node;
        node.worldMatrix.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
        node.renderer = &renderer;
        cullData.visibleNodes.assign(&node, &node + 1);
        cullData.culled = true;
        RenderLoop& loop = camera->GetRenderLoop();
        loop.PrepareCameraData();
        BuildRenderObjects(loop, cullData);
        // Holds indices into the opaque records; with one visible node, the single entry is 0.
        const int32_t order[] = {0};
        fake.ClearCalls();

        RenderTexture* depth = RenderBasePassDepth(loop, loop.opaqueObjects, order, 1, GetShaderGlobalState());
        ASSERT_NE(nullptr, depth) << row.renderer;
        EXPECT_EQ(1, depth->GetColorFormat()) << "a depth texture";
        EXPECT_EQ(1, renderer.draws) << row.renderer;
        EXPECT_EQ(size_t(1), fake.Count("glClear(")) << row.renderer;
        EXPECT_GE(fake.Count("glFramebufferTexture2D("), size_t(1)) << "the depth texture is attached, " << row.renderer;
        RenderTexture::SetActive(nullptr, 0, -1, 0);
    }
}

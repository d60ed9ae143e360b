/*
 * Runs cameras through complete renders on a recording graphics device and checks the results: the
 * order of the script messages, the clears and viewports the device received, and the state the
 * camera is left in. Tests reach the engine through global accessors such as the current device,
 * the render manager and the message list from CameraMessages(), so the fixtures install their
 * hooks in SetUp and take them out in TearDown. The later tests add a scripted stereo device,
 * which logs the calls made on it, and a render function that takes a snapshot of the camera for
 * each eye. The stereo fixture builds on the mono one, running the base SetUp first and the base
 * TearDown last.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/VRDevice.h"
#include "Runtime/Cameras/Culling/VRModule.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SuperSizeScreenshot.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using Lines = std::vector<std::string>;

// A device that keeps the clears, viewports and scissor rectangles it is given.
class ClearRecordingDevice : public TestGfxDevice
{
public:
    struct ClearCall
    {
        int flags;
        float color[4];
    };

    // Copies the four components, so a recorded clear does not depend on the caller's array after
    // the call. The last two arguments are not kept, which means tests can check the flags and
    // colour of a clear but not its other values.
    void Clear(int flags, const float* color, float, uint32_t) override
    {
        clears.push_back({flags, {color[0], color[1], color[2], color[3]}});
    }
    // Keeps the latest rectangle and overwrites the one before; GetViewport hands the same four
    // values back, so code that saves and restores the viewport gets what was really set.
    void SetViewport(const int* rect) override { std::copy(rect, rect + 4, viewport); }
    void GetViewport(int* rect) const override { std::copy(viewport, viewport + 4, rect); }
    void SetScissorRect(const int* rect) override { std::copy(rect, rect + 4, scissor); }

    // Every tile reads back as one colour.
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba32) override
    {
        // Widening width to size_t first makes the whole product a size_t, so a large capture does
        // not overflow int. Four bytes are written per pixel, and the value 200 is what the
        // super-size test looks for.
        std::fill(rgba32, rgba32 + size_t(width) * height * 4, uint8_t(200));
        return true;
    }

    std::vector<ClearCall> clears;
    int viewport[4] = {0, 0, 0, 0};
    int scissor[4] = {0, 0, 0, 0};
};

// An intermediate renderer that counts its destruction.
class CountingIntermediateRenderer : public IntermediateRenderer
{
public:
    // The counter belongs to the caller and must outlive the renderer, because the destructor
    // writes to it. A reference lets a test read the count after the renderer is gone.
    explicit CountingIntermediateRenderer(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountingIntermediateRenderer() override { ++m_Destroyed; }
    bool Render(int, const ChannelAssigns&) override { return false; }
    void OnMeshDeleted() override {}

private:
    int& m_Destroyed;
};

// Camera tests on a current recording device, whose clears honour the viewport.
class CameraRenderingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        SetGfxDevice(&device);
        GetGraphicsCaps().clearHonorsViewport = true;
    }
    void TearDown() override
    {
        // Both hooks are removed whether or not the test installed them, so a test that stops at a
        // failed assertion cannot leave its callback running in the next one.
        GetGlobalCallbacks().beforeCameraRender.Unregister(&RenderAgain);
        SetDefaultCameraRenderFunction(nullptr);
        CameraTest::TearDown();
    }

    // Renders the camera again from inside its own render, as a beforeCameraRender callback. The
    // cull data is marked as culled by hand, with no cull behind it, so the nested call goes
    // straight to Render.
    static void RenderAgain(Camera& camera)
    {
        CameraCullData cullData;
        cullData.culled = true;
        camera.Render(cullData, GetShaderGlobalState(), kRenderSetupTargets);
    }

    ClearRecordingDevice device;
};
} // namespace

TEST_F(CameraRenderingTest, CamerasRenderInDepthOrderWithTheirMessages)
{
    // Back is made first but has the greater depth, so creation order would give the reverse of
    // the expected list and only sorting by depth passes.
    Camera& back = MakeCamera("Back", 1.0f);
    Camera& front = MakeCamera("Front", 0.0f);
    AddTo<CameraMessageRecorder>(back, kCameraMessageRecorderClassID);
    AddTo<CameraMessageRecorder>(front, kCameraMessageRecorderClassID);
    // Both passes run, yet the expected list holds each camera once: the offscreen pass must leave
    // these onscreen cameras alone.
    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderCameras();
    EXPECT_EQ((Lines{"Front:OnPreCull", "Front:OnPreRender", "Front:OnPostRender", "Back:OnPreCull",
                     "Back:OnPreRender", "Back:OnPostRender"}),
              CameraMessages());
    EXPECT_FALSE(front.IsRendering());
    EXPECT_FALSE(GetRenderManager().IsInsideRender());
}

TEST_F(CameraRenderingTest, TheRenderFunctionDrawsBetweenPreAndPostRender)
{
    Camera& camera = MakeCamera("Drawn");
    AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    // The draw is logged into the same list as the script messages, which is what lets one
    // comparison check its place between OnPreRender and OnPostRender.
    SetDefaultCameraRenderFunction([](Camera& drawn, const CameraCullData& cullData, int flags) {
        CameraMessages().push_back(std::string(drawn.GetGameObject().GetName()) + ":draw");
        EXPECT_TRUE(cullData.culled);
        EXPECT_TRUE(drawn.IsRendering());
        EXPECT_EQ(kRenderSetupTargets, flags);
    });
    GetRenderManager().RenderCameras();
    EXPECT_EQ((Lines{"Drawn:OnPreCull", "Drawn:OnPreRender", "Drawn:draw", "Drawn:OnPostRender"}), CameraMessages());
    // The device draws into the camera's pixel rect of the 200 x 100 window.
    EXPECT_EQ(200, device.viewport[2]);
    EXPECT_EQ(100, device.viewport[3]);
    // A tolerance of zero asks for the camera's exact matrix on the device, not a recomputed one
    // that is merely close.
    EXPECT_TRUE(camera.GetProjectionMatrix().Equals(device.GetProjectionMatrix(), 0.0f));
}

TEST_F(CameraRenderingTest, ACameraRenderedFromItsOwnRenderWarnsAndTheOuterRenderCompletes)
{
    Camera& camera = MakeCamera("Recursive");
    AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    // The callback fires while the camera is already rendering, so its Render call is nested in
    // the outer one.
    GetGlobalCallbacks().beforeCameraRender.Register(&RenderAgain);
    LogCapture log;
    GetRenderManager().RenderCameras();
    EXPECT_NE(std::string::npos, log.Text().find("Attempting to render from a camera that is currently rendering."));
    // One set of three messages shows that the nested call sent none of its own and did not cut
    // the outer render short.
    EXPECT_EQ((Lines{"Recursive:OnPreCull", "Recursive:OnPreRender", "Recursive:OnPostRender"}), CameraMessages());
    EXPECT_FALSE(camera.IsRendering());
}

TEST_F(CameraRenderingTest, ACameraDisabledInOnPreCullIsNotRendered)
{
    Camera& camera = MakeCamera("Shy");
    auto& recorder = AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    // The OnPreCull message still arrives, since it is what runs this callback. The enabled state
    // therefore has to be looked at after that message, not just before it.
    recorder.onPreCull = [&] { camera.SetEnabled(false); };
    GetRenderManager().RenderCameras();
    EXPECT_EQ((Lines{"Shy:OnPreCull"}), CameraMessages());
}

TEST_F(CameraRenderingTest, ListChangesDuringARenderApplyWhenItEnds)
{
    Camera& first = MakeCamera("First", 0.0f);
    Camera& second = MakeCamera("Second", 1.0f);
    // Made inactive, so it stays out of the camera list until the callback activates it in the
    // middle of the pass.
    Camera& added = MakeCamera("Added", 2.0f, false);
    auto& recorder = AddTo<CameraMessageRecorder>(first, kCameraMessageRecorderClassID);
    AddTo<CameraMessageRecorder>(second, kCameraMessageRecorderClassID);
    AddTo<CameraMessageRecorder>(added, kCameraMessageRecorderClassID);
    recorder.onPreCull = [&] {
        added.GetGameObject().SetActive(true);
        // Removed meanwhile: still walked in this pass, its disabled state keeps it from rendering.
        second.SetEnabled(false);
    };
    GetRenderManager().RenderCameras();
    EXPECT_EQ((Lines{"First:OnPreCull", "First:OnPreRender", "First:OnPostRender"}), CameraMessages());
    // Once the pass is over both changes show: Second has left the list and Added, with depth 2,
    // stands behind First.
    EXPECT_EQ((Lines{"First", "Added"}), Names(GetRenderManager().GetOnscreenCameras()));

    CameraMessages().clear();
    // With the callback gone the second pass changes no lists. First and Added send three messages
    // each, which makes six, and Added comes last by depth.
    recorder.onPreCull = nullptr;
    GetRenderManager().RenderCameras();
    EXPECT_EQ(6u, CameraMessages().size());
    EXPECT_EQ("Added:OnPostRender", CameraMessages().back());
}

TEST_F(CameraRenderingTest, ACameraOnAnInactiveDisplayIsSkipped)
{
    // The first query reports two connected displays, the second says that display 0 alone is
    // active. Display 1 is thus connected but inactive, and display 2 lies beyond the count.
    const DisplayQueries twoScreens = {[] { return 2; }, [](int display) { return display == 0; }};
    SetDisplayQueries(&twoScreens);
    Camera& main = MakeCamera("Main");
    // Made inactive so that the target display is already set when activation puts the camera on
    // the list.
    Camera& external = MakeCamera("External", 1.0f, false);
    external.SetTargetDisplay(1);
    external.GetGameObject().SetActive(true);
    ASSERT_TRUE(external.GetEnabled()) << "display 1 is connected";
    AddTo<CameraMessageRecorder>(main, kCameraMessageRecorderClassID);
    AddTo<CameraMessageRecorder>(external, kCameraMessageRecorderClassID);
    GetRenderManager().RenderCameras();
    EXPECT_EQ((Lines{"Main:OnPreCull", "Main:OnPreRender", "Main:OnPostRender"}), CameraMessages());

    // Beyond the connected displays the camera switches itself off when it is listed.
    Camera& beyond = MakeCamera("Beyond", 0.0f, false);
    beyond.SetTargetDisplay(2);
    beyond.GetGameObject().SetActive(true);
    EXPECT_FALSE(beyond.GetEnabled());
}

TEST_F(CameraRenderingTest, ClearFlagsPickTheBuffers)
{
    struct Case
    {
        unsigned clearFlags;
        bool colorOnly;
        int expected; // -1: no clear
    };
    // Comparing the rows shows how colorOnly works: flag 2 drops from 7 to 1, so bit 1 is the
    // colour buffer. Flag 3 normally clears 6, which lacks that bit, so with colorOnly nothing is
    // left and no clear is issued. The values 0 and 9 lie outside 1 to 4 and give the same 7 as
    // flag 1.
    const Case cases[] = {{1, false, 7}, {2, false, 7}, {3, false, 6}, {4, false, -1}, {9, false, 7}, {0, false, 7}, {2, true, 1}, {3, true, -1}, {4, true, -1}};
    Camera& camera = MakeCamera("Clearing");
    // The right half of the 200 x 100 window: x starts at 0.5 * 200 = 100 and the width is 0.5 *
    // 200 = 100, the two scissor values checked below.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    for (const Case& c : cases)
    {
        // Emptied for each case, so that a size of 1 means one clear from this case and not a
        // leftover.
        device.clears.clear();
        camera.SetClearFlags(c.clearFlags);
        camera.Clear(c.colorOnly);
        if (c.expected < 0)
        {
            EXPECT_TRUE(device.clears.empty()) << c.clearFlags;
            continue;
        }
        ASSERT_EQ(1u, device.clears.size()) << c.clearFlags;
        EXPECT_EQ(c.expected, device.clears[0].flags) << c.clearFlags;
        EXPECT_EQ(100, device.scissor[0]) << "the camera's half of the window";
        EXPECT_EQ(100, device.scissor[2]);
    }
}

TEST_F(CameraRenderingTest, ALinearProjectClearsWithTheLinearColour)
{
    GetGraphicsCaps().hasSRGBReadWrite = true;
    auto* settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemManager, kCreateObjectDefault));
    settings->m_ActiveColorSpace = 1;
    // The settings in the slot are remembered because the test swaps in its own object, whose
    // colour space it can change without touching the shared one.
    Object* previous = GetGameManagerAt(kGameManagerSlotPlayerSettings);
    SetGameManagerAt(kGameManagerSlotPlayerSettings, settings);

    Camera& camera = MakeCamera("Linear");
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    camera.Clear(false);
    // The slot gets its old object back before the temporary settings are destroyed, so it does
    // not point at a dead object. This also comes before the ASSERT below, which would leave the
    // test early on failure.
    SetGameManagerAt(kGameManagerSlotPlayerSettings, previous);
    DestroySingleObject(settings);

    ASSERT_EQ(1u, device.clears.size());
    // The sRGB curve turns 0.5 into ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. Alpha is not a
    // colour component and stays at exactly 0.5.
    EXPECT_NEAR(0.214f, device.clears[0].color[0], 1e-3f);
    EXPECT_NEAR(0.214f, device.clears[0].color[2], 1e-3f);
    EXPECT_EQ(0.5f, device.clears[0].color[3]);
}

TEST_F(CameraRenderingTest, AReplacementStandaloneRenderSendsNoRenderMessages)
{
    Camera& camera = MakeCamera("Probe");
    AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Unlike the frame's pass, a standalone render does not ask for an enabled camera; the camera
    // stays disabled for both calls below.
    camera.SetEnabled(false);
    camera.StandaloneRender(0, shader, "RenderType");
    EXPECT_EQ((Lines{"Probe:OnPreCull"}), CameraMessages()) << "disabled, culled and drawn without callbacks";

    CameraMessages().clear();
    // Without a replacement shader the same disabled camera sends all three messages, so it is the
    // shader that silenced the last two before.
    camera.StandaloneRender(0, nullptr, "");
    EXPECT_EQ((Lines{"Probe:OnPreCull", "Probe:OnPreRender", "Probe:OnPostRender"}), CameraMessages());
    EXPECT_EQ(0, GetRenderManager().GetCurrentCameraID()) << "the saved current camera comes back";
    DestroySingleObject(shader);
}

// A camera rendered on request updates camera canvases and sends will-render, in the frame's order,
// but never runs the frame's submission of every camera canvas to its own camera.
TEST_F(CameraRenderingTest, AStandaloneRenderPreparesCanvasesWithoutSubmittingThem)
{
    // Static so that the lambdas below can reach it without capturing anything. It also keeps its
    // contents between runs of the test, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    // The loop copy has three callbacks replaced and keeps the rest as they were; this second copy
    // stays untouched so that the whole set can be put back afterwards.
    const PlayerLoopCallbacks saved = loop;
    loop.canvasUpdateRenderModeOne = [] { calls.push_back("update"); };
    loop.canvasSendWillRender = [] { calls.push_back("will render"); };
    loop.canvasBatchesRenderModeOne = [] { calls.push_back("submit"); };
    SetPlayerLoopCallbacks(loop);
    MakeCamera("Probe").StandaloneRender(0, nullptr, "");
    SetPlayerLoopCallbacks(saved);
    EXPECT_EQ((std::vector<std::string>{"update", "will render"}), calls);
}

TEST_F(CameraRenderingTest, ASuperSizeCaptureRendersTheCamerasOncePerTile)
{
    Camera& camera = MakeCamera("Tiled");
    AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    // Room for the enlarged image: 4 x 4 pixels at factor 2 give 8 x 8 pixels, at four bytes each
    // 256 bytes.
    std::vector<uint8_t> pixels(size_t(4) * 4 * 2 * 2 * 4);
    ASSERT_TRUE(CaptureSuperSizeScreenshot(2, 0, 0, 4, 4, pixels.data()));
    // Factor 2 splits the image into 2 x 2 tiles, and each tile is a full camera render with its
    // three messages: 4 * 3 = 12.
    EXPECT_EQ(12u, CameraMessages().size()) << "four tiles of three messages";
    // The vector starts out as zeros, so 200 in its very last byte shows that the device's
    // readback reached the end of the image.
    EXPECT_EQ(uint8_t(200), pixels.back());
    EXPECT_TRUE(projection.Equals(camera.GetProjectionMatrix(), 0.0f)) << "the camera's own projection comes back";
    // Equal matrices are not enough: the camera must also go back to deriving its projection, or
    // later changes to its field of view would have no effect on it.
    EXPECT_TRUE(camera.IsImplicitProjection());
}

TEST_F(CameraRenderingTest, CubemapRendersRefuseWhatTheyCannotFill)
{
    // Both capabilities are switched on so that the refusals below come from the texture and not
    // from a lack of device support.
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().hasRenderToCubemap = true;
    Camera& camera = MakeCamera("Probe");
    auto make = [](int classID) { return static_cast<Texture*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault)); };
    auto* unreadable = static_cast<Cubemap*>(make(kCubemapClassID));
    unreadable->SetIsReadable(false);
    auto* alpha = static_cast<Cubemap*>(make(kCubemapClassID));
    alpha->InitTexture(8, 8, kTexFormatAlpha8, 0, 6);
    // Left as produced, without being turned into a cubemap, so it is a render texture of the
    // wrong shape.
    auto* flat = static_cast<RenderTexture*>(make(kRenderTextureClassID));
    Texture* plain = make(kTexture2DClassID);
    struct Case
    {
        Texture* texture;
        const char* error;
    };
    const Case cases[] = {
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {alpha, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {flat, "Render texture must be a cubemap"},
        {plain, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case. The last two cases expect the same text, so a shared log
        // would let the null case pass on the message of the one before it.
        LogCapture log;
        // The mask 63 has the six low bits set, one for each cube face, so an empty mask cannot be
        // the reason for the refusal.
        EXPECT_FALSE(camera.RenderToCubemap(c.texture, 63)) << c.error;
        EXPECT_NE(std::string::npos, log.Text().find(c.error)) << log.Text();
    }
    for (Texture* texture : {static_cast<Texture*>(unreadable), static_cast<Texture*>(alpha), static_cast<Texture*>(flat), plain})
        DestroySingleObject(texture);
}

TEST_F(CameraRenderingTest, ACubemapRenderWithNoFacesRendersNothingAndSucceeds)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().hasRenderToCubemap = true;
    // Support for the device's default format is declared because the cubemap render makes a
    // temporary render texture even when no face is asked for.
    GetGraphicsCaps().supportsRenderTextureFormat[device.GetDefaultRTFormat()] = true;
    Camera& camera = MakeCamera("Probe");
    AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    auto* cubemap = static_cast<Cubemap*>(Object::Produce(kCubemapClassID, 0, kMemBaseObject, kCreateObjectDefault));
    cubemap->InitTexture(8, 8, kTexFormatARGB32, 0, 6);
    // Taken before the render, so the later comparison measures what the render itself added. That
    // check asks for at least one more texture, not exactly one.
    const int textures = RenderTexture::CountRenderTextures();
    EXPECT_TRUE(camera.RenderToCubemap(cubemap, 0));
    EXPECT_TRUE(CameraMessages().empty());
    EXPECT_EQ(1, cubemap->GetStoredColorSpace());
    // The target texture, field of view and aspect must read as they did before the call. The
    // aspect of 2 is that of the 200 x 100 window.
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_FLOAT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    EXPECT_LE(textures + 1, RenderTexture::CountRenderTextures()) << "the temporary texture was made and pooled";

    // Two faces render the camera twice, disabled or not.
    camera.SetEnabled(false);
    // 0x5 is binary 101, so bits 0 and 2 pick two faces. Two renders of three messages give the
    // six expected below; the list was still empty, so it needs no clearing first.
    EXPECT_TRUE(camera.RenderToCubemap(cubemap, 0x5));
    EXPECT_EQ(6u, CameraMessages().size());
    DestroySingleObject(cubemap);
}

TEST_F(CameraRenderingTest, ACamerasIntermediateRenderersLastUntilItHasRendered)
{
    Camera& camera = MakeCamera("Immediate");
    int destroyed = 0;
    // The list takes over the renderer: the test never deletes it, and the camera's render is what
    // destroys it.
    ASSERT_TRUE(AddIntermediateRendererToList(*new CountingIntermediateRenderer(destroyed), &camera));
    EXPECT_EQ(1u, camera.GetIntermediateRenderers().GetCount());
    CameraCullData cullData;
    camera.CullDefault(cullData);
    // One cull serves both renders. With the keep flag the renderers survive the first; the
    // second, without the flag, destroys them and empties the list. A caller that renders several
    // times must therefore drop the flag on the last render, as the stereo path does for its
    // second eye.
    camera.Render(cullData, GetShaderGlobalState(), kRenderSetupTargets | kRenderKeepIntermediateRenderers);
    EXPECT_EQ(0, destroyed) << "kept for another render";
    camera.Render(cullData, GetShaderGlobalState(), kRenderSetupTargets);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(0u, camera.GetIntermediateRenderers().GetCount());
}

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, y, z));
    return matrix;
}

// The near and far planes have to agree with the camera's own, because the stereo test compares
// this matrix with the projection the camera derives for itself.
Matrix4x4f Perspective(float fieldOfView, float aspect)
{
    Matrix4x4f matrix;
    matrix.SetPerspective(fieldOfView, aspect, 0.3f, 1000.0f);
    return matrix;
}

// A head-mounted device with stereo on: a wide view for the cull, and per eye a view shifted to
// the side with a projection, field of view and aspect of its own. It logs what the camera asks.
class StereoTestDevice final : public VRDevice
{
public:
    bool IsStereoEnabled() override { return true; }
    int GetDeviceKind() override { return 1; }
    const char* GetModelName() override { return "stereo test"; }
    void BeginStereoCameraRender(Camera* camera) override
    {
        // The base version runs too, since the tests read GetStereoCamera() through the base
        // afterwards; EndStereoRender does the same.
        VRDevice::BeginStereoCameraRender(camera);
        calls.push_back("begin camera");
    }
    void GetStereoCullingParameters(Camera&, Matrix4x4f& worldToCamera, Matrix4x4f& projection, float& distance) override
    {
        calls.push_back("culling");
        worldToCamera = cullView;
        projection = cullProjection;
        // A value that is easy to recognise: it must turn up as the occlusion query distance in
        // the cull data, where a mono render shows 0.
        distance = 7.0f;
    }
    void BeginStereoRender() override { calls.push_back("begin eyes"); }
    void SetupEye(int eye) override { calls.push_back("setup " + std::to_string(eye)); }
    // Not logged, so requests for the projection do not appear in the expected call lists.
    Matrix4x4f GetEyeProjection(int eye) override { return eyeProjections[eye]; }
    void GetEyeView(int eye, Matrix4x4f& worldToCamera, float& fieldOfView, float& aspect) override
    {
        calls.push_back("view " + std::to_string(eye));
        worldToCamera = eyeViews[eye];
        fieldOfView = 90.0f;
        aspect = 0.8f;
    }
    void EndEye(int eye) override { calls.push_back("end " + std::to_string(eye)); }
    void EndStereoRender() override
    {
        VRDevice::EndStereoRender();
        calls.push_back("end camera");
    }

    // The cull and the two eyes all have different matrices, so a mix-up fails an exact
    // comparison. Eye 1's projection uses 95 degrees while GetEyeView reports 90, which also
    // exposes a projection rebuilt from the field of view instead of taken from the device.
    Matrix4x4f cullView = Translation(0.0f, 0.0f, -1.0f);
    Matrix4x4f cullProjection = Perspective(110.0f, 1.6f);
    Matrix4x4f eyeViews[2] = {Translation(0.03f, 0.0f, 0.0f), Translation(-0.03f, 0.0f, 0.0f)};
    Matrix4x4f eyeProjections[2] = {Perspective(90.0f, 0.8f), Perspective(95.0f, 0.8f)};
    std::vector<std::string> calls;
};

// What one camera render saw: the camera's matrices and state, the device's projection, the cull's
// matrices and query distance, the flags, and the intermediate renderers destroyed so far.
struct EyeRender
{
    Matrix4x4f worldToCamera, projection, deviceProjection, cullWorldToClip;
    float queryDistance;
    bool renderingStereo;
    int flags;
    int destroyedIntermediates;
};

// The list outlives each test because it is a function-local static, so the fixture empties it in
// SetUp.
std::vector<EyeRender>& EyeRenders()
{
    static std::vector<EyeRender> renders;
    return renders;
}

int s_DestroyedIntermediates = 0;

// Reads everything while the camera is still rendering, as the eye's matrices are gone once the
// render ends. The braces fill EyeRender by position, so their order must follow its field
// declarations.
void RecordEyeRender(Camera& camera, const CameraCullData& cullData, int flags)
{
    EyeRenders().push_back({camera.GetWorldToCameraMatrix(), camera.GetProjectionMatrix(), GetGfxDevice().GetProjectionMatrix(),
                            cullData.params.worldToClip, cullData.params.occlusionQueryDistance, camera.IsRenderingStereo(),
                            flags, s_DestroyedIntermediates});
}

class StereoRenderingTest : public CameraRenderingTest
{
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        EyeRenders().clear();
        s_DestroyedIntermediates = 0;
        SetDefaultCameraRenderFunction(&RecordEyeRender);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer to it is dropped before the
        // fixture goes away.
        SetIVRDevice(nullptr);
        CameraRenderingTest::TearDown();
    }

    StereoTestDevice stereo;
};
} // namespace

TEST_F(StereoRenderingTest, AStereoCameraIsCulledOnceAndRendersEachEyeWithItsOwnView)
{
    Camera& camera = MakeCamera("Stereo");
    AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
    ASSERT_TRUE(AddIntermediateRendererToList(*new CountingIntermediateRenderer(s_DestroyedIntermediates), &camera));
    // Both matrices are read before the stereo device is installed, as the reference for what the
    // camera gets back and what it does not.
    const Matrix4x4f ownView = camera.GetWorldToCameraMatrix();
    const Matrix4x4f ownProjection = camera.GetProjectionMatrix();
    SetIVRDevice(&stereo);
    EXPECT_TRUE(camera.IsStereoEnabled());
    GetRenderManager().RenderCameras();

    // The cull comes before the eyes begin, and after eye 1 the device is set up for eye 0 once
    // more before the camera is let go.
    EXPECT_EQ((Lines{"begin camera", "culling", "begin eyes", "setup 0", "view 0", "end 0", "setup 1", "view 1", "end 1",
                     "setup 0", "end camera"}),
              stereo.calls);
    // One OnPreCull for the single cull, but a pre-render and post-render pair for each eye.
    EXPECT_EQ((Lines{"Stereo:OnPreCull", "Stereo:OnPreRender", "Stereo:OnPostRender", "Stereo:OnPreRender",
                     "Stereo:OnPostRender"}),
              CameraMessages());
    ASSERT_EQ(2u, EyeRenders().size());
    // Projection times view, in this order: the view is applied to a point first, and swapping the
    // two would give a different matrix.
    Matrix4x4f cullWorldToClip = stereo.cullProjection;
    cullWorldToClip *= stereo.cullView;
    for (int eye = 0; eye < 2; ++eye)
    {
        const EyeRender& render = EyeRenders()[size_t(eye)];
        EXPECT_TRUE(render.worldToCamera.Equals(stereo.eyeViews[eye], 0.0f)) << eye;
        EXPECT_TRUE(render.projection.Equals(stereo.eyeProjections[eye], 0.0f)) << eye;
        EXPECT_TRUE(render.deviceProjection.Equals(stereo.eyeProjections[eye], 0.0f)) << "the device draws eye " << eye;
        // Both eyes draw what the one cull over the device's wide view found.
        EXPECT_TRUE(render.cullWorldToClip.Equals(cullWorldToClip, 1e-6f)) << eye;
        EXPECT_FLOAT_EQ(7.0f, render.queryDistance) << eye;
        EXPECT_TRUE(render.renderingStereo) << eye;
        EXPECT_EQ(0, render.destroyedIntermediates) << "eye " << eye << " still has the intermediate renderers";
    }
    // Eye 0 must keep the intermediate renderers because eye 1 draws them again. Eye 1 is the last
    // user and goes without the flag.
    EXPECT_EQ(kRenderSetupTargets | kRenderKeepIntermediateRenderers, EyeRenders()[0].flags);
    EXPECT_EQ(kRenderSetupTargets, EyeRenders()[1].flags);
    EXPECT_EQ(1, s_DestroyedIntermediates) << "the second eye's render lets them go";

    // The camera has its own matrices back, and keeps the device's field of view and aspect.
    EXPECT_FALSE(camera.IsRenderingStereo());
    EXPECT_TRUE(camera.IsImplicitWorldToCamera());
    EXPECT_TRUE(camera.IsImplicitProjection());
    EXPECT_TRUE(camera.GetWorldToCameraMatrix().Equals(ownView, 0.0f));
    // The projection is implicit again, yet not the old one: it is now derived from the 90 degrees
    // and 0.8 that GetEyeView reported. The aspect counts as explicitly set from here on.
    EXPECT_FALSE(camera.GetProjectionMatrix().Equals(ownProjection, 1e-6f));
    EXPECT_TRUE(camera.GetProjectionMatrix().Equals(Perspective(90.0f, 0.8f), 1e-5f));
    EXPECT_FALSE(camera.GetImplicitAspect());
    EXPECT_EQ(nullptr, static_cast<VRDevice&>(stereo).GetStereoCamera());
}

TEST_F(StereoRenderingTest, InMirrorModeOnlyTheFirstEyeIsRendered)
{
    Camera& camera = MakeCamera("Mirror");
    camera.SetStereoMirrorMode(true);
    SetIVRDevice(&stereo);
    GetRenderManager().RenderCameras();
    // Eye 1 is still set up, but has no view or end call, and the return to eye 0 follows at once.
    EXPECT_EQ((Lines{"begin camera", "culling", "begin eyes", "setup 0", "view 0", "end 0", "setup 1", "setup 0",
                     "end camera"}),
              stereo.calls);
    ASSERT_EQ(1u, EyeRenders().size());
    EXPECT_EQ(kRenderSetupTargets, EyeRenders()[0].flags) << "nothing is kept for a second eye";
}

TEST_F(StereoRenderingTest, AScriptMayDestroyItsStereoCameraAtOnceInAnyOfItsMessages)
{
    struct Case
    {
        const char* message;
        int occurrence;
        Lines messages;
        Lines deviceCalls;
    };
    // Destruction before the eyes begin needs no return to eye 0, so the first row goes from
    // culling straight to the end. The next two die during eye 0 and never reach "setup 1". The
    // last dies in eye 1's OnPreRender, by which time the device has seen the calls of a full
    // stereo render.
    const Case cases[] = {
        {"OnPreCull", 1, {"Doomed:OnPreCull"}, {"begin camera", "culling", "end camera"}},
        {"OnPreRender", 1, {"Doomed:OnPreCull", "Doomed:OnPreRender"}, {"begin camera", "culling", "begin eyes", "setup 0", "view 0", "end 0", "setup 0", "end camera"}},
        {"OnPostRender", 1, {"Doomed:OnPreCull", "Doomed:OnPreRender", "Doomed:OnPostRender"}, {"begin camera", "culling", "begin eyes", "setup 0", "view 0", "end 0", "setup 0", "end camera"}},
        {"OnPreRender", 2, {"Doomed:OnPreCull", "Doomed:OnPreRender", "Doomed:OnPostRender", "Doomed:OnPreRender"}, {"begin camera", "culling", "begin eyes", "setup 0", "view 0", "end 0", "setup 1", "view 1", "end 1", "setup 0", "end camera"}},
    };
    for (const Case& test : cases)
    {
        const std::string label = std::string(test.message) + " " + std::to_string(test.occurrence);
        CameraMessages().clear();
        stereo.calls.clear();
        Camera& camera = MakeCamera("Doomed");
        // Depth 1 puts the witness after the doomed camera in the same pass, and mirror mode keeps
        // its share to one eye and three messages.
        Camera& witness = MakeCamera("Witness", 1.0f);
        witness.SetStereoMirrorMode(true);
        AddTo<CameraMessageRecorder>(witness, kCameraMessageRecorderClassID);
        auto& recorder = AddTo<CameraMessageRecorder>(camera, kCameraMessageRecorderClassID);
        int seen = 0;
        recorder.onMessage = [&, gameObject = &camera.GetGameObject()](const std::string& message) {
            // The counter moves only on a matching message. For "OnPreRender" 2, eye 0's message
            // makes it 1 and nothing happens; eye 1's makes it 2 and the object is destroyed.
            if (message == test.message && ++seen == test.occurrence)
                DestroyObjectImmediately(gameObject, false);
        };
        SetIVRDevice(&stereo);
        GetRenderManager().RenderCameras();
        SetIVRDevice(nullptr);

        Lines expected = test.messages;
        expected.insert(expected.end(), {"Witness:OnPreCull", "Witness:OnPreRender", "Witness:OnPostRender"});
        EXPECT_EQ(expected, CameraMessages()) << label << ": the next camera is still rendered";
        Lines calls = test.deviceCalls;
        calls.insert(calls.end(), {"begin camera", "culling", "begin eyes", "setup 0", "view 0", "end 0", "setup 1", "setup 0",
                                   "end camera"});
        EXPECT_EQ(calls, stereo.calls) << label << ": the device lets go of the destroyed camera";
        EXPECT_EQ(nullptr, static_cast<VRDevice&>(stereo).GetStereoCamera()) << label;
        EXPECT_FALSE(witness.IsRenderingStereo()) << label;
        // The doomed camera has already destroyed itself, but the witness would otherwise join the
        // next case's pass and add its messages there.
        DestroyObjectImmediately(&witness.GetGameObject(), false);
    }
}

TEST_F(StereoRenderingTest, CamerasRenderMonoWithTheNullDeviceWithoutADeviceAndIntoATargetTexture)
{
    Camera& camera = MakeCamera("Mono");
    // The module's device, as graphics start-up makes it.
    VRModule_Initialize(nullptr);
    GetGlobalCallbacks().beforeGfxDeviceCreate.Invoke();
    IVRDevice* null = GetIVRDevice();
    ASSERT_NE(nullptr, null);
    struct Case
    {
        const char* name;
        IVRDevice* device;
    };
    const Case cases[] = {{"no device", nullptr}, {"null device", null}};
    for (const Case& c : cases)
    {
        SetIVRDevice(c.device);
        // The snapshots of the previous case go first, so a size of 1 means a single mono render
        // in this one.
        EyeRenders().clear();
        EXPECT_FALSE(camera.IsStereoEnabled()) << c.name;
        GetRenderManager().RenderCameras();
        ASSERT_EQ(1u, EyeRenders().size()) << c.name;
        EXPECT_FALSE(EyeRenders()[0].renderingStereo) << c.name;
        EXPECT_FLOAT_EQ(0.0f, EyeRenders()[0].queryDistance) << c.name;
        EXPECT_TRUE(camera.IsImplicitProjection()) << c.name;
    }
    SetIVRDevice(null);
    VRModule_Cleanup(nullptr);

    // A camera that renders into its own texture is never shown to two eyes.
    auto* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    camera.SetTargetTexture(texture);
    // The stereo device reports stereo as on, so the target texture is the one thing that can make
    // the answer false.
    SetIVRDevice(&stereo);
    EXPECT_FALSE(camera.IsStereoEnabled());
    // Detached before it is destroyed, so the camera is not left pointing at a dead texture.
    camera.SetTargetTexture(nullptr);
    DestroySingleObject(texture);
    EXPECT_TRUE(stereo.calls.empty());
}

/*
 * Drives realtime reflection probes from request to published texture, on a recording device that
 * hands out zeroed render surfaces. The fixture registers a callback that logs the probe camera's
 * renders in a shared list, and Frame() updates the manager and counts the entries that were
 * added. The tests compare those counts with the manager's queue, its pool of texture pairs and
 * the texture a probe offers. The pool outlives a test, so sizes are compared with a starting
 * value and pairs taken by hand are freed again. Two further tests check the cube blur's pass list
 * and the conversion of stored values.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CubeTexturePasses.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Each render of the probe camera: where it stood, and what the renderer table offered for the
// probe under watch at that moment.
struct ProbeCameraRender
{
    Vector3f position;
    // Texture id from the manager's cube table, or 0 when no probe is watched or its index lies
    // outside the table.
    uint32_t watchedTexture;
};
std::vector<ProbeCameraRender> s_Renders;
const ReflectionProbe* s_Watched = nullptr;

// Runs before a camera renders and keeps just the probe camera, recognised by its object name, so
// a six-face render adds six entries.
void RecordProbeCameraRender(Camera& camera)
{
    const ReflectionProbes* manager = GetReflectionProbeManager();
    if (manager == nullptr || camera.GetGameObject().GetName() != std::string("Reflection Probes Camera"))
        return;
    uint32_t texture = 0;
    if (s_Watched != nullptr && s_Watched->GetArrayIndex() >= 0 && size_t(s_Watched->GetArrayIndex()) < manager->GetCubeData().size())
        texture = manager->GetCubeData()[size_t(s_Watched->GetArrayIndex())].texture;
    s_Renders.push_back(ProbeCameraRender{camera.GetPosition(), texture});
}

// A recording device that also makes render surfaces, so render textures can be created.
class RenderTargetDevice : public TestGfxDevice
{
public:
    RenderTargetDevice() : TestGfxDevice(kGfxRendererOpenGLES3x)
    {
        for (RenderSurfaceBase* surface : {&m_BackColor, &m_BackDepth})
        {
            std::memset(surface, 0, sizeof(*surface));
            surface->backBuffer = true;
            surface->samples = 1;
        }
        m_BackColor.colorSurface = true;
        SetBackBufferColorSurface(&m_BackColor);
        SetBackBufferDepthSurface(&m_BackDepth);
    }
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, int, int,
                                                uint32_t flags) override
    {
        return Make(texture, width, height, samples, flags, true);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int, int,
                                                uint32_t flags) override
    {
        return Make(texture, width, height, samples, flags, false);
    }
    // Clears the caller's pointer and nothing else. The surface stays in m_Surfaces until the
    // device itself is destroyed.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override { surface = nullptr; }

private:
    RenderSurfaceBase* Make(TextureID texture, int width, int height, int samples, uint32_t flags, bool color)
    {
        auto surface = std::make_unique<RenderSurfaceBase>();
        std::memset(surface.get(), 0, sizeof(RenderSurfaceBase));
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->flags = flags;
        surface->colorSurface = color;
        // The unique_ptr keeps a surface's address fixed when the vector grows, so pointers
        // returned earlier stay valid.
        m_Surfaces.push_back(std::move(surface));
        return m_Surfaces.back().get();
    }

    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
    std::vector<std::unique_ptr<RenderSurfaceBase>> m_Surfaces;
};

// Realtime probes on a device that renders into mip-mapped cube textures, with realtime probes
// on in the quality level; frames are the manager's updates.
class ReflectionProbeRenderingTest : public LightTest
{
protected:
    // The order matters: the base fixture comes first, then the device is replaced, and the
    // capabilities are copied before being overridden so that TearDown can restore them.
    void SetUp() override
    {
        LightTest::SetUp();
        SetGfxDevice(&m_Targets);
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.hasMipMappedRenderTextures = true;
        // The 512-pixel probe of a later test must exceed this limit, while the usual 16-pixel
        // probes fit.
        caps.maxCubeMapSize = 256;
        caps.shaderLevel = 30;
        caps.supportsRenderTextureFormat[m_Targets.GetDefaultRTFormat()] = true;
        caps.supportsRenderTextureFormat[m_Targets.GetDefaultHDRRTFormat()] = true;
        m_Quality = &Make<QualitySettings>(kQualitySettingsClassID);
        m_Quality->SetDefaults();
        m_Quality->GetLevelsForEditing()[size_t(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = true;
        SetGameManagerAt(kGameManagerSlotQualitySettings, m_Quality);
        MakeRenderSettings();
        s_Renders.clear();
        s_Watched = nullptr;
        GetGlobalCallbacks().beforeCameraRender.Register(&RecordProbeCameraRender);
    }

    void TearDown() override
    {
        // The callback list is global, so a function left registered would go on logging into the
        // shared list in later tests.
        GetGlobalCallbacks().beforeCameraRender.Unregister(&RecordProbeCameraRender);
        SetGameManagerAt(kGameManagerSlotQualitySettings, nullptr);
        // The manager's pooled textures outlive this device: their surfaces go with it.
        RenderTexture::ReleaseAll();
        LightTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The probe refreshes every frame, so it asks for a new render once the last one has ended.
    // Tests that want a single request change the refresh mode afterwards.
    ReflectionProbe& MakeRealtimeProbe(const Vector3f& position, int timeSlicing)
    {
        auto& probe = MakeComponent<ReflectionProbe>(ReflectionProbe::kClassID, position);
        probe.SetMode(ReflectionProbe::kModeRealtime);
        probe.SetRefreshMode(ReflectionProbe::kRefreshEveryFrame);
        probe.SetTimeSlicingMode(timeSlicing);
        probe.SetResolution(16);
        return probe;
    }

    ReflectionProbes& Manager() { return *GetReflectionProbeManager(); }

    // Runs a frame; the number of cube faces the probe camera rendered in it.
    int Frame()
    {
        const size_t before = s_Renders.size();
        Manager().Update();
        return int(s_Renders.size() - before);
    }

    bool Offers(const ReflectionProbe& probe, const RenderTexture* texture) { return probe.GetTexture() == texture->GetInstanceID(); }

    // The pool outlives the tests and holds pairs of other formats too: makes sure it holds a free
    // pair of probe's format and returns its size, which renders of that format must keep.
    size_t PoolWithAPairFor(const ReflectionProbe& probe)
    {
        // The acquired pair counts as taken until free is set again. Freeing it here lets the next
        // render of this format reuse it instead of growing the pool.
        ProbeRenderPair* pair = Manager().AcquireRenderTexturePair(probe);
        if (pair != nullptr)
            pair->free = true;
        return Manager().GetPairCount();
    }

    RenderTargetDevice m_Targets;
    QualitySettings* m_Quality = nullptr;
    GraphicsCaps m_SavedCaps;
};

// A stored probe of any version: the intensity, under the class's type name.
struct StoredProbe
{
    int version = ReflectionProbe::kVersion;
    float intensity = 1.0f;

    // Has to match the real class's name, because this struct's data is read back into a
    // ReflectionProbe.
    static const char* GetTypeString() { return "ReflectionProbe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(intensity, "m_IntensityMultiplier");
    }
};
} // namespace

// Follows one probe per slicing mode. With all faces at once, frame 1 draws six faces, frames 2
// and 3 finish the render without drawing, and frame 4 starts the next. With individual faces, six
// drawing frames and two finishing ones make eight, and frame 9 starts again. Without slicing, a
// whole render fits in each frame.
TEST_F(ReflectionProbeRenderingTest, TimeSlicingSpreadsARenderOverFrames)
{
    struct Row
    {
        const char* name;
        int mode;
        std::vector<int> facesPerFrame;
        int publishedAt; // the first frame after which the probe offers its own texture
    } rows[] = {
        {"all faces at once", ReflectionProbe::kAllFacesAtOnce, {6, 0, 0, 6, 0, 0}, 3},
        {"one face a frame", ReflectionProbe::kIndividualFaces, {1, 1, 1, 1, 1, 1, 0, 0, 1}, 8},
        {"no time slicing", ReflectionProbe::kNoTimeSlicing, {6, 6}, 1},
    };
    // This probe just puts a matching pair in the pool. It is disabled before the first frame so
    // its own requests do not mix with the rows.
    ReflectionProbe& sample = MakeRealtimeProbe(Vector3f(0.0f, 0.0f, 0.0f), ReflectionProbe::kAllFacesAtOnce);
    const size_t pairs = PoolWithAPairFor(sample);
    sample.SetEnabled(false);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(1.0f, 2.0f, 3.0f), row.mode);
        const InstanceID black = GetBlackCubeTexture() != nullptr ? GetBlackCubeTexture()->GetInstanceID() : 0;
        for (size_t frame = 1; frame <= row.facesPerFrame.size(); ++frame)
        {
            EXPECT_EQ(row.facesPerFrame[frame - 1], Frame()) << "frame " << frame;
            if (int(frame) < row.publishedAt)
                EXPECT_EQ(black, probe.GetTexture()) << "frame " << frame;
            else if (int(frame) == row.publishedAt)
            {
                ASSERT_NE(nullptr, probe.GetRealtimeTexture());
                EXPECT_TRUE(Offers(probe, probe.GetRealtimeTexture()));
                EXPECT_FALSE(probe.GetNeedsRender());
                EXPECT_EQ(16, probe.GetRealtimeTexture()->GetDataWidth());
                EXPECT_TRUE(probe.GetRealtimeTexture()->HasMipMap());
            }
        }
        for (const ProbeCameraRender& render : s_Renders)
            EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), render.position);
        s_Renders.clear();
        // The individual-faces row stops one step into its second render, so seven of its eight
        // steps are still queued here and must go with the probe.
        probe.SetEnabled(false);
        EXPECT_EQ(nullptr, probe.GetRealtimeTexture());
        EXPECT_EQ(0u, Manager().GetQueuedStepCount());
    }
    EXPECT_EQ(pairs, Manager().GetPairCount()) << "every render took the one pair of its format";
}

// Renders do not overlap: the first probe has frames 1 to 3, the second frames 4 to 6, and the
// first is back in frame 7. Of the 18 entries, 0 to 5 and 12 to 17 stand at x = 1, and 6 to 11 at
// x = 2.
TEST_F(ReflectionProbeRenderingTest, TwoProbesTakeTurnsInRequestOrder)
{
    ReflectionProbe& first = MakeRealtimeProbe(Vector3f(1.0f, 0.0f, 0.0f), ReflectionProbe::kAllFacesAtOnce);
    const size_t pairs = PoolWithAPairFor(first);
    MakeRealtimeProbe(Vector3f(2.0f, 0.0f, 0.0f), ReflectionProbe::kAllFacesAtOnce);
    const std::vector<int> faces = {6, 0, 0, 6, 0, 0, 6};
    for (size_t frame = 0; frame < faces.size(); ++frame)
        EXPECT_EQ(faces[frame], Frame()) << "frame " << frame + 1;
    ASSERT_EQ(18u, s_Renders.size());
    EXPECT_EQ(1.0f, s_Renders[0].position.x);
    EXPECT_EQ(2.0f, s_Renders[6].position.x);
    EXPECT_EQ(1.0f, s_Renders[12].position.x) << "the first probe asked again once its render ended";
    EXPECT_EQ(pairs, Manager().GetPairCount()) << "one render after the other, they share a pair";
}

// Three bounces of six faces give entries 0 to 17. The first six cannot see the probe's own
// texture, but the twelve after them must, since a later bounce reflects the result of the one
// before.
TEST_F(ReflectionProbeRenderingTest, BouncesRenderAgainSeeingTheLastBounce)
{
    GetRenderSettingsPtr()->GetData().m_ReflectionBounces = 3;
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0.0f, 0.0f, 0.0f), ReflectionProbe::kNoTimeSlicing);
    s_Watched = &probe;
    EXPECT_EQ(18, Frame()) << "three bounces in one frame";
    ASSERT_NE(nullptr, probe.GetRealtimeTexture());
    const uint32_t own = probe.GetRealtimeTexture()->GetTextureID();
    EXPECT_NE(own, s_Renders[0].watchedTexture) << "the first bounce has no result to see";
    for (size_t render = 6; render < 18; ++render)
        EXPECT_EQ(own, s_Renders[render].watchedTexture) << "render " << render;

    // One bounce: every probe entry is black while the probe renders.
    GetRenderSettingsPtr()->GetData().m_ReflectionBounces = 1;
    s_Renders.clear();
    // The probe has kept a texture from the first frame, so black in the table now comes from the
    // bounce count, not from a missing result.
    EXPECT_EQ(6, Frame());
    const Cubemap* black = GetBlackCubeTexture();
    for (const ProbeCameraRender& render : s_Renders)
        EXPECT_EQ(black != nullptr ? black->GetTextureID() : 0u, render.watchedTexture);
}

TEST_F(ReflectionProbeRenderingTest, AProbeDisabledMidRenderLosesItsStepsPairAndTexture)
{
    ReflectionProbe& other = MakeRealtimeProbe(Vector3f(5.0f, 0.0f, 0.0f), ReflectionProbe::kAllFacesAtOnce);
    // With scripted refresh this probe stays idle until RenderProbe is called, so the frames below
    // belong to the other one.
    other.SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0.0f, 0.0f, 0.0f), ReflectionProbe::kIndividualFaces);
    // Eight frames complete one individual-faces render, which gives the probe its texture. The
    // two frames after that draw two faces of a second render, leaving it unfinished and holding a
    // pair.
    for (int frame = 0; frame < 8; ++frame)
        Frame();
    ASSERT_NE(nullptr, probe.GetRealtimeTexture());
    EXPECT_EQ(1, Frame());
    EXPECT_EQ(1, Frame());
    ASSERT_NE(nullptr, probe.GetRenderPair());
    ProbeRenderPair* pair = probe.GetRenderPair();
    other.RenderProbe(ReflectionProbe::kAllFacesAtOnce, false);
    // Six of eight steps remain for the unfinished render, plus three for the other probe's
    // all-faces render.
    EXPECT_EQ(9u, Manager().GetQueuedStepCount());

    probe.SetEnabled(false);
    EXPECT_EQ(3u, Manager().GetQueuedStepCount()) << "only the other probe's steps are left";
    EXPECT_EQ(nullptr, probe.GetRealtimeTexture());
    EXPECT_EQ(nullptr, probe.GetRenderPair());
    EXPECT_TRUE(pair->free);
    // The same pointer shows that the pool reused the pair. This call takes it again, so it has to
    // be freed by hand below for later tests.
    EXPECT_EQ(pair, Manager().AcquireRenderTexturePair(probe)) << "its pair went back to the pool";
    pair->free = true;
    const Cubemap* black = GetBlackCubeTexture();
    EXPECT_EQ(black != nullptr ? black->GetInstanceID() : 0, probe.GetTexture()) << "without its texture it offers the black cube";
}

// What the probe camera's render loop drew into, and what it was given, at each card render.
struct CardDraw
{
    const RenderTexture* active;
    const RenderTexture* target;
};
std::vector<CardDraw> s_CardDraws;

TEST_F(ReflectionProbeRenderingTest, ACardDrawsIntoItsOwnTextureAndIsCopiedWithoutCubePasses)
{
    SetDefaultCameraRenderFunction([](Camera& camera, const CameraCullData&, int) {
        s_CardDraws.push_back(CardDraw{RenderTexture::GetActive(), camera.GetTargetTexture()});
    });
    s_CardDraws.clear();
    ReflectionProbe& card = MakeRealtimeProbe(Vector3f(0.0f, 0.0f, 0.0f), ReflectionProbe::kNoTimeSlicing);
    card.SetType(ReflectionProbe::kTypeCard);
    {
        // This test has no copy shader: the one complaint shows the picture went to the plain
        // copy, not through the cube blend.
        LogCapture log;
        EXPECT_EQ(1, Frame()) << "one view, not six faces";
        // First and last match coincide when the message occurs once. They would also agree on
        // npos if it were missing, which the next check rules out.
        EXPECT_EQ(log.Text().find("Unable to use Blit"), log.Text().rfind("Unable to use Blit"));
        EXPECT_NE(std::string::npos, log.Text().find("Unable to use Blit"));
    }
    // Reset before the ASSERT lines, because a failing one leaves the test at once and the
    // replacement would stay installed for later tests.
    SetDefaultCameraRenderFunction(nullptr);

    ASSERT_EQ(1u, s_CardDraws.size());
    ASSERT_NE(nullptr, s_CardDraws[0].target);
    EXPECT_EQ(s_CardDraws[0].target, s_CardDraws[0].active) << "the stand-alone render made texture A active";
    EXPECT_EQ(kTexDim2D, s_CardDraws[0].target->GetDimension());
    EXPECT_FALSE(s_CardDraws[0].target->HasMipMap()) << "nothing fills a card's mips";
    const RenderTexture* own = card.GetRealtimeTexture();
    ASSERT_NE(nullptr, own);
    EXPECT_TRUE(Offers(card, own));
    EXPECT_EQ(kTexDim2D, own->GetDimension());
    EXPECT_FALSE(own->HasMipMap());
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the screen is the target again";
    card.SetEnabled(false);
}

// A 512-pixel cube is over the fixture's limit of 256, so making the pair fails. The render must
// still run to its end and leave the queue, otherwise the probe would stay marked as queued.
TEST_F(ReflectionProbeRenderingTest, AProbeTextureTheDeviceCannotMakeEndsTheStepWithoutDrawing)
{
    const size_t pairs = Manager().GetPairCount();
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0.0f, 0.0f, 0.0f), ReflectionProbe::kAllFacesAtOnce);
    probe.SetResolution(512);
    {
        LogCapture log;
        EXPECT_EQ(0, Frame());
        EXPECT_NE(std::string::npos, log.Text().find("requested size is too large"));
    }
    EXPECT_EQ(pairs, Manager().GetPairCount()) << "the failed pair is not pooled";
    // With the frame above, these make up the three frames an all-faces render takes.
    EXPECT_EQ(0, Frame());
    EXPECT_EQ(0, Frame());
    EXPECT_FALSE(probe.IsRenderQueued()) << "the render ended, so a later request is taken";
    EXPECT_EQ(nullptr, probe.GetRealtimeTexture());

    probe.SetResolution(16);
    EXPECT_EQ(6, Frame());
}

// Checks the planned passes alone, so no device is needed. A 128-pixel cube has eight mips, from
// 128 down to 1. Each pass checked here reads one of the textures A and B and writes the other, so
// none samples its own target.
TEST(CubeConvolution, TheBlurChainAlternatesTexturesAndTheFinalStepResamples)
{
    // Step 1 of a 128-pixel probe: mip 1 blurred from A into B, then copied back to A.
    CubeConvolutionPlan plan;
    PlanConvolveCube(128, 8, false, true, 63, 1, 1, false, plan);
    ASSERT_EQ(12u, plan.passes.size());
    for (int face = 0; face < 6; ++face)
    {
        const CubeFacePass& blur = plan.passes[size_t(face)];
        EXPECT_EQ(CubeFacePass::kBlur, blur.kind);
        EXPECT_TRUE(blur.readsA && !blur.writesA);
        EXPECT_EQ(1, blur.mip);
        EXPECT_EQ(face, blur.face);
        EXPECT_EQ(0.0f, blur.level);
        // The texel size belongs to the mip being written: mip 1 is 64 pixels wide.
        EXPECT_FLOAT_EQ(1.0f / 64.0f, blur.texel);
        const CubeFacePass& back = plan.passes[size_t(6 + face)];
        EXPECT_EQ(CubeFacePass::kCopy, back.kind);
        EXPECT_TRUE(!back.readsA && back.writesA);
        EXPECT_EQ(1, back.mip);
    }
    EXPECT_FALSE(plan.result);

    // Step 2: mips 3, 5, 7 into B and 2, 4, 6 into A, each from the one before.
    PlanConvolveCube(128, 8, false, true, 63, 2, -1, true, plan);
    // Runs on through the three groups below, which fixes their order. Matching the plan's size at
    // the end shows that step 1's passes were replaced, not kept.
    size_t next = 0;
    for (int mip = 2; mip <= 7; ++mip)
    {
        for (int face = 0; face < 6; ++face, ++next)
        {
            const CubeFacePass& pass = plan.passes[next];
            EXPECT_EQ(CubeFacePass::kBlur, pass.kind) << "mip " << mip;
            EXPECT_EQ(mip, pass.mip);
            // Step 1 left mip 1 in both textures, so mip 2 reads it from B and writes A. Mip 3
            // then reads mip 2 from A and writes B, and so on.
            EXPECT_EQ(mip % 2 == 1, pass.readsA) << "mip " << mip;
            EXPECT_EQ(mip % 2 == 0, pass.writesA) << "mip " << mip;
            EXPECT_EQ(float(mip - 1), pass.level);
            EXPECT_FLOAT_EQ(float(1 << mip) / 128.0f, pass.texel);
        }
    }
    // B takes A's mips 0, 1, 2, 4, 6 ...
    for (int mip : {0, 1, 2, 4, 6})
    {
        // B holds mips 3, 5 and 7 from its own blurs, so these copies complete its chain before
        // A's mips are overwritten.
        for (int face = 0; face < 6; ++face, ++next)
        {
            const CubeFacePass& pass = plan.passes[next];
            EXPECT_EQ(CubeFacePass::kCopy, pass.kind);
            EXPECT_TRUE(pass.readsA && !pass.writesA);
            EXPECT_EQ(mip, pass.mip);
            EXPECT_EQ(float(mip), pass.level);
        }
    }
    // ... and A's mips 1 to 7 resample B at levels from (o / 7)^1.5 × 256.
    for (int o = 1; o <= 7; ++o)
    {
        const float u = std::pow(float(o) / 7.0f, 1.5f) * 256.0f;
        float level = 7.0f;
        if (o < 7)
        {
            const int k = int(std::floor(std::log2(u)));
            // For o = 1, u is about 13.82 and k is 3, so the level is 2 + 5.82 / 8, about 2.73.
            // For o = 7, u would be 256 and k 8, which also gives the fixed value 7.
            level = float(k - 1) + (u - std::exp2(float(k))) / std::exp2(float(k));
        }
        for (int face = 0; face < 6; ++face, ++next)
        {
            const CubeFacePass& pass = plan.passes[next];
            EXPECT_EQ(CubeFacePass::kCopy, pass.kind);
            EXPECT_TRUE(!pass.readsA && pass.writesA);
            EXPECT_EQ(o, pass.mip);
            EXPECT_NEAR(level, pass.level, 1e-4f) << "mip " << o;
        }
    }
    EXPECT_EQ(next, plan.passes.size());
    EXPECT_TRUE(plan.trilinearB);
    EXPECT_TRUE(plan.result);
}

// A render requested on awake is one step that draws six faces in a single frame, although this
// probe's slicing mode would otherwise spread it over three. Asking again while it is queued adds
// no second step.
TEST_F(ReflectionProbeRenderingTest, AwakeDropsHDRTheDeviceCannotRenderAndAsksForARender)
{
    GetGraphicsCaps().supportsRenderTextureFormat[m_Targets.GetDefaultHDRRTFormat()] = false;
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0.0f, 0.0f, 0.0f), ReflectionProbe::kAllFacesAtOnce);
    probe.SetRefreshMode(ReflectionProbe::kRefreshOnAwake);
    {
        LogCapture log;
        probe.AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_NE(std::string::npos, log.Text().find("HDR Render Texture not supported, disabling HDR on reflection probe."));
    }
    EXPECT_FALSE(probe.GetHDR());
    EXPECT_TRUE(probe.IsRenderQueued());
    EXPECT_EQ(1u, Manager().GetQueuedStepCount());
    probe.AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1u, Manager().GetQueuedStepCount()) << "one full render per probe";
    EXPECT_EQ(6, Frame()) << "the full render runs at the next frame";
    EXPECT_FALSE(probe.IsRenderQueued());
}

TEST_F(ReflectionProbeRenderingTest, StoredValuesAreConvertedAndClamped)
{
    for (const int colorSpace : {0, 1})
    {
        ColorSpaceScope space(colorSpace);
        for (const int version : {1, 2})
        {
            StoredProbe stored;
            stored.version = version;
            stored.intensity = 0.25f;
            auto& probe = Make<ReflectionProbe>(ReflectionProbe::kClassID);
            ReadChecked(stored, "ReflectionProbe", probe);
            // Version 1 goes through the linear-to-gamma curve, so 0.25 becomes about 0.537, while
            // version 2 keeps 0.25. The active colour space must make no difference, hence the
            // outer loop.
            const float expected = version == 1 ? 1.055f * std::pow(0.25f, 0.41666f) - 0.055f : 0.25f;
            EXPECT_NEAR(expected, probe.GetIntensityMultiplier(), 1e-6f) << "version " << version << ", colour space " << colorSpace;
        }
    }

    auto& probe = Make<ReflectionProbe>(ReflectionProbe::kClassID);
    // The far clip of 0.005 lies beyond the near clip as given, but not once that is raised to
    // 0.01, so it ends just above it. The resolution rises to 2 and the negative intensity to 0.
    probe.SetResolution(1);
    probe.SetNearClip(0.001f);
    probe.SetFarClip(0.005f);
    probe.SetIntensityMultiplier(-2.0f);
    probe.CheckConsistency();
    EXPECT_EQ(2, probe.GetResolution());
    EXPECT_FLOAT_EQ(0.01f, probe.GetNearClip());
    EXPECT_FLOAT_EQ(0.01001f, probe.GetFarClip());
    EXPECT_EQ(0.0f, probe.GetIntensityMultiplier());
}

/*
 * Exercises render textures, the temporary texture pool and ReadPixels against a fake device that
 * records calls instead of drawing. RenderTextureTest installs that device and a generous set of
 * capabilities; a test then changes a capability or a setting, calls the texture code and compares
 * the recorded surfaces, events and rectangles with what it expects. The pool and ReadPixels
 * fixtures build on it and add render manager services that stand for a camera or a window.
 * Capabilities, services and hooks are shared by the whole process, so tests that change them must
 * keep the changes from reaching later checks.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/SceneLoading.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
// A device that hands out plain surface records and records what render textures ask of it.
class RenderTargetDevice : public RecordingTextureDevice
{
public:
    // One entry per surface creation. Colour and depth calls go into the same list in call order,
    // so tests can check by index which surface was made first.
    struct SurfaceCall
    {
        TextureID texture;
        int width, height, samples, dimension, format;
        uint32_t flags;
        bool color;
    };

    RenderTargetDevice()
    {
        m_Renderer = kGfxRendererOpenGLES3x;
        // Both back buffer records are cleared by hand because they are plain members. Tests
        // recognise the back buffer by the addresses of these two records.
        for (RenderSurfaceBase* surface : {&backColor, &backDepth})
        {
            memset(surface, 0, sizeof(*surface));
            surface->backBuffer = true;
            surface->samples = 1;
        }
        backColor.colorSurface = true;
        SetBackBufferColorSurface(&backColor);
        SetBackBufferDepthSurface(&backDepth);
    }

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, int dimension,
                                                int format, uint32_t flags) override
    {
        created.push_back({texture, width, height, samples, dimension, format, flags, true});
        return Make(texture, width, height, samples, flags, true);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override
    {
        created.push_back({texture, width, height, samples, dimension, depthFormat, flags, false});
        return Make(texture, width, height, samples, flags, false);
    }
    // Only the caller's pointer is cleared. The record itself stays in m_Surfaces, so pointers
    // kept in the discard list or the current setup remain valid for comparison.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override
    {
        events.push_back("destroy");
        surface = nullptr;
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        // The first colour slot alone decides which event is recorded, by comparing its address
        // with the back buffer's.
        events.push_back(setup.color[0] == &backColor ? "target back buffer" : "target texture");
        current = setup;
    }
    // Answers from the setup last passed to SetRenderTargets; before the first such call the slots
    // are null.
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override { return current.color[index]; }
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override { events.push_back("resolve"); }
    void DiscardContents(RenderSurfaceBase*& surface) override
    {
        events.push_back("discard");
        discarded.push_back(surface);
    }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int x, int y, int width, int height) override
    {
        grab = {x, y, width, height};
    }
    // Fakes a readback: the rectangle is stored for comparison, and each row is filled with its
    // own value, 0x10 for the first source row, 0x11 for the next. A test can so tell where a row
    // ended up and whether the image was flipped. The offsets assume four bytes per pixel.
    bool ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height, int destinationX,
                       int destinationY) override
    {
        readback = {left, bottom, width, height, destinationX, destinationY};
        for (int row = 0; row < height; ++row)
            memset(image.data + (destinationY + row) * image.rowBytes + destinationX * 4, 0x10 + row, size_t(width) * 4);
        return true;
    }
    void SetViewport(const int* rect) override { memcpy(viewport, rect, sizeof(viewport)); }
    bool IsRenderTargetSizeSupported(int width, int height) const override
    {
        // With the switch off the base class decides, so the size limits in the capabilities still
        // count.
        return !refuseAllSizes && GfxDevice::IsRenderTargetSizeSupported(width, height);
    }
    int GetDefaultRTFormat() const override { return defaultFormat; }

    RenderSurfaceBase backColor;
    RenderSurfaceBase backDepth;
    RenderTargetSetup current = {};
    std::vector<SurfaceCall> created;
    std::vector<std::string> events;
    std::vector<RenderSurfaceBase*> discarded;
    std::vector<int> grab;
    std::vector<int> readback;
    int viewport[4] = {};
    bool refuseAllSizes = false;
    int defaultFormat = 0;

private:
    // Builds a zeroed record and keeps ownership. The vector holds unique pointers, so a record's
    // address does not move when the vector grows and the raw pointer handed out stays usable as
    // long as the device lives.
    RenderSurfaceBase* Make(TextureID texture, int width, int height, int samples, uint32_t flags, bool color)
    {
        auto surface = std::make_unique<RenderSurfaceBase>();
        memset(surface.get(), 0, sizeof(RenderSurfaceBase));
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->flags = flags;
        surface->colorSurface = color;
        m_Surfaces.push_back(std::move(surface));
        return m_Surfaces.back().get();
    }
    std::vector<std::unique_ptr<RenderSurfaceBase>> m_Surfaces;
};

class RenderTextureTest : public TextureTest
{
protected:
    // Grants what an ordinary 2D or cube target needs, so that a failure in a test comes from the
    // one thing that test takes away. Native depth textures and rendering to 3D are not granted
    // here; tests that need them switch them on.
    void SetUp() override
    {
        TextureTest::SetUp();
        SetGfxDevice(&targets);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderBufferSize = 4096;
        caps.npotRenderTextureSupport = 1;
        caps.hasRenderToCubemap = true;
        caps.hasMultiSample = true;
        caps.hasMipMappedRenderTextures = true;
        caps.hasRenderTextureDepthTexture = true;
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
    }
    void TearDown() override
    {
        // Some tests end with a render texture still active, so the device must let go of it
        // before the base fixture tears down.
        targets.SetActiveRenderTexture(nullptr);
        TextureTest::TearDown();
    }

    // Returns a sized texture that has been awakened but has no surfaces yet. Setters such as
    // SetWidth are still accepted until Create or an activation makes the surfaces.
    RenderTexture* MakeTarget(int width = 256, int height = 256)
    {
        RenderTexture* texture = Make<RenderTexture>(kRenderTextureClassID);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }

    RenderTargetDevice targets;
};

// Looks for a part of the captured text, so an expected message may leave out its end. Call it
// while a LogCapture is alive.
bool Logged(const char* text)
{
    return LogCapture::Text().find(text) != std::string::npos;
}
}

// Each row adjusts the capabilities, then the texture, and calls Create once. A null message means
// that nothing at all may be logged, whether or not surfaces were reduced.
TEST_F(RenderTextureTest, CreateFollowsTheCapabilities)
{
    // The caps and request functions may be empty, as the loop tests them first. The check
    // function is called without a test, so each row has to supply one, if only the one that does
    // nothing.
    struct Case
    {
        const char* name;
        std::function<void(GraphicsCaps&, RenderTargetDevice&)> caps;
        std::function<void(RenderTexture&)> request;
        int width, height;
        bool created;
        const char* message;
        std::function<void(RenderTexture&, RenderTargetDevice&)> check;
    };
    // A generic lambda taking any number of arguments converts to all three function types of the
    // table.
    const auto none = [](auto&...) {};
    // Powers of two are halved until they fit: 2048 against a maximum of 1024 becomes 1024 and
    // succeeds. The 1000 by 600 request against 512 is not reduced and fails.
    const Case cases[] = {
        {"halved to the maximum", [](GraphicsCaps& c, RenderTargetDevice&) { c.maxRenderBufferSize = 1024; }, none, 2048,
         2048, true, nullptr,
         [](RenderTexture& t, RenderTargetDevice&) {
             EXPECT_EQ(1024, t.GetDataWidth());
             EXPECT_EQ(1024, t.GetDataHeight());
         }},
        {"non-power-of-two too large", [](GraphicsCaps& c, RenderTargetDevice&) { c.maxRenderBufferSize = 512; }, none,
         1000, 600, false, "RenderTexture.Create failed: requested size is too large.", none},
        {"maximum below 4", [](GraphicsCaps& c, RenderTargetDevice&) { c.maxRenderBufferSize = 2; }, none, 8, 8, false,
         "RenderTexture.Create failed: maxRenderTextureSize is too small", none},
        {"refused even at 4x4", [](GraphicsCaps&, RenderTargetDevice& d) { d.refuseAllSizes = true; }, none, 64, 64,
         false, "RenderTexture.Create failed: requested size is too large.", none},
        {"empty", none, [](RenderTexture& t) { t.SetWidth(0); }, 16, 16, false, "RenderTexture.Create failed: width & height must be larger than 0", none},
        {"cube not square", none, [](RenderTexture& t) { t.SetDimension(kTexDimCube); }, 256, 128, false,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height", none},
        {"depth-only cube", [](GraphicsCaps& c, RenderTargetDevice&) { c.hasNativeDepthTexture = true; },
         [](RenderTexture& t) {
             // The size is square and a power of two, so the earlier cube check passes and the
             // refusal comes from the combination with colour format 1.
             t.SetDimension(kTexDimCube);
             t.SetColorFormat(1);
         },
         256, 256, false, "RenderTexture.Create failed: cubemap not supported.", none},
        {"format unsupported", [](GraphicsCaps& c, RenderTargetDevice&) { c.supportsRenderTextureFormat[2] = false; },
         [](RenderTexture& t) { t.SetColorFormat(2); }, 64, 64, false, "RenderTexture.Create failed: format unsupported.",
         none},
        {"no non-power-of-two", [](GraphicsCaps& c, RenderTargetDevice&) { c.npotRenderTextureSupport = 0; }, none, 100,
         100, false, "RenderTexture.Create failed: non-power-of-two sizes not supported.", none},
        {"no volume", none, [](RenderTexture& t) { t.SetDimension(kTexDim3D); }, 32, 32, false,
         "RenderTexture.Create failed: volume texture not supported.", none},
        {"samples the masks allow",
         [](GraphicsCaps& c, RenderTargetDevice&) {
             // Bit n of the mask allows n samples. With bits 1, 2 and 4 set, a request for 8 drops
             // to 4, the largest count allowed.
             c.renderTextureSampleMasks[0] = (1 << 1) | (1 << 2) | (1 << 4);
         },
         [](RenderTexture& t) { t.SetAntiAliasing(8); }, 64, 64, true, nullptr,
         [](RenderTexture& t, RenderTargetDevice& d) {
             // The multisampled surface comes first and has no texture ID. The single-sampled
             // resolve target follows and carries the texture's ID, since that is the surface a
             // shader can sample.
             ASSERT_EQ(3u, d.created.size());
             EXPECT_EQ(4, d.created[0].samples);
             EXPECT_EQ(0u, d.created[0].texture);
             EXPECT_EQ(t.GetTextureID(), d.created[1].texture);
             EXPECT_EQ(1, d.created[1].samples);
             EXPECT_NE(0u, d.created[1].flags & kSurfaceResolveTarget);
             EXPECT_NE(nullptr, t.GetResolveSurface());
             EXPECT_FALSE(t.IsDepthTextureInUse());
         }},
        {"cube is single-sampled", nullptr, [](RenderTexture& t) {
             // The request for 4 samples is lowered to 1 without a message, and with one sample no
             // resolve surface is needed.
             t.SetDimension(kTexDimCube);
             t.SetAntiAliasing(4); },
         64, 64, true, nullptr,
         [](RenderTexture& t, RenderTargetDevice& d) {
             EXPECT_EQ(1, d.created[0].samples);
             EXPECT_EQ(nullptr, t.GetResolveSurface());
         }},
        {"native depth without a depth buffer", [](GraphicsCaps& c, RenderTargetDevice&) { c.hasNativeDepthTexture = true; },
         [](RenderTexture& t) {
             // This row expects success and a message together: depth format 0 is raised to 1 and
             // creation goes on. The colour surface then has no storage, and the depth surface
             // takes the texture's own ID.
             t.SetColorFormat(1);
             t.SetDepthFormat(0);
         },
         64, 64, true,
         "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit "
         "depth buffer.",
         [](RenderTexture& t, RenderTargetDevice& d) {
             EXPECT_EQ(1, t.GetDepthFormat());
             EXPECT_NE(0u, d.created[0].flags & kSurfaceNoStorage);
             EXPECT_EQ(t.GetTextureID(), d.created[1].texture);
             EXPECT_EQ(1, d.created[1].format);
         }},
        {"plain", none, none, 64, 32, true, nullptr,
         [](RenderTexture& t, RenderTargetDevice& d) {
             EXPECT_EQ(t.GetTextureID(), d.created[0].texture);
             EXPECT_EQ(t.GetDepthTextureID(), d.created[1].texture);
             EXPECT_TRUE(t.IsDepthTextureInUse());
             // The depth texture has an ID of its own, yet looking it up leads to the same render
             // texture object.
             EXPECT_EQ(&t, FindTextureByID(t.GetDepthTextureID()));
             // This equality holds only because earlier rows released their surfaces and brought
             // the device's total back to zero.
             EXPECT_EQ(int64_t(t.GetRegisteredBytes()), d.GetRenderTextureBytes());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The capabilities are copied back at the end of the row, so one row's limits do not leak
        // into the next. The list of created surfaces and the refusal switch belong to the device,
        // not to that copy, and are reset separately.
        const GraphicsCaps saved = GetGraphicsCaps();
        targets.created.clear();
        targets.refuseAllSizes = false;
        if (c.caps)
            c.caps(GetGraphicsCaps(), targets);
        RenderTexture* texture = MakeTarget(c.width, c.height);
        if (c.request)
            c.request(*texture);
        // Capture starts after the request has run, so only messages from Create onwards count.
        LogCapture log;
        EXPECT_EQ(c.created, texture->Create());
        EXPECT_EQ(c.created, texture->IsCreated());
        if (c.message != nullptr)
            EXPECT_TRUE(Logged(c.message)) << log.Text();
        else
            EXPECT_EQ("", log.Text());
        // The check has to run before Release, while the surfaces still exist.
        c.check(*texture, targets);
        texture->Release();
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(0, targets.GetRenderTextureBytes());
        GetGraphicsCaps() = saved;
    }
}

TEST_F(RenderTextureTest, SettersRefuseBadValuesAndCreatedTextures)
{
    // Format 7 stands for the device's default, so the value set here is what the getter is
    // expected to return for it further down.
    targets.defaultFormat = 4;
    RenderTexture* texture = MakeTarget();
    {
        LogCapture log;
        texture->SetColorFormat(22);
        EXPECT_TRUE(Logged("Invalid RenderTextureFormat!"));
        // A refused value leaves the earlier setting in place, here format 0; the sample count
        // below behaves the same way.
        EXPECT_EQ(0, texture->GetColorFormat());
    }
    texture->SetColorFormat(7);
    EXPECT_EQ(4, texture->GetColorFormat());
    {
        LogCapture log;
        texture->SetAntiAliasing(3);
        EXPECT_TRUE(Logged("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
        EXPECT_EQ(1, texture->GetAntiAliasing());
    }
    // The texture has a depth buffer from the start. Mip maps are accepted with it as long as they
    // are generated automatically, so only the next setter is refused.
    texture->SetMipMap(true);
    {
        LogCapture log;
        texture->SetGenerateMips(false);
        EXPECT_TRUE(Logged("Mipmapped RenderTextures with manual mip generation can't have depth buffer"));
        EXPECT_TRUE(texture->GetGenerateMips());
    }
    // The request is dropped without being stored: the flag still reads false.
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    // The surfaces already exist at 256, so a new width would no longer describe them; the setter
    // logs and keeps the old one.
    texture->SetWidth(64);
    EXPECT_TRUE(Logged("Can't resize already created RenderTexture"));
    EXPECT_EQ(256, texture->GetDataWidth());
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureTargetsTheBackBufferFirst)
{
    RenderTexture* texture = MakeTarget();
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, -1, 0));
    EXPECT_EQ(texture, RenderTexture::GetActive());
    EXPECT_EQ(256, targets.viewport[2]);
    // Activation recorded events of its own. Clearing them makes the first entry below the first
    // thing Release does.
    targets.events.clear();
    LogCapture log;
    texture->Release();
    EXPECT_TRUE(Logged("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    ASSERT_FALSE(targets.events.empty());
    // The device must move to the back buffer before a surface is destroyed, or it would go on
    // targeting a surface that is gone. Only the two ends of the list are checked, so other events
    // may lie between.
    EXPECT_EQ("target back buffer", targets.events.front());
    EXPECT_EQ("destroy", targets.events.back());
}

TEST_F(RenderTextureTest, ReleaseAllReturnsToTheBackBufferAndReleasesEveryTexture)
{
    // The count covers all render textures in the process, so the test compares against its
    // starting value rather than zero.
    const int before = RenderTexture::CountRenderTextures();
    RenderTexture* first = MakeTarget(32, 32);
    RenderTexture* second = MakeTarget(64, 64);
    EXPECT_EQ(before + 2, RenderTexture::CountRenderTextures());
    ASSERT_TRUE(second->Create());
    // The first texture gets its surfaces through activation, the second through Create;
    // ReleaseAll has to free both.
    ASSERT_TRUE(RenderTexture::SetActive(first, 0, -1, 0));
    LogCapture log;
    RenderTexture::ReleaseAll();
    // Unlike Release on the active texture, ReleaseAll is expected to switch to the back buffer
    // without a message.
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(&targets.backColor, targets.current.color[0]);
    EXPECT_FALSE(first->IsCreated());
    EXPECT_FALSE(second->IsCreated());
    EXPECT_EQ(0, targets.GetRenderTextureBytes());
    // ReleaseAll frees surfaces, not objects. The count falls only when an object is destroyed,
    // here from two extra to one.
    DestroySingleObject(second);
    EXPECT_EQ(before + 1, RenderTexture::CountRenderTextures());
}

TEST_F(RenderTextureTest, ImageFormatLookupAnswersColorTextureIDsOfRegisteredTextures)
{
    targets.defaultFormat = 14;
    InstallTextureFormatServices();
    // The destructor also runs when a failed ASSERT leaves the test early, so the installed
    // lookups cannot outlive it.
    struct Uninstall
    {
        ~Uninstall()
        {
            SetRenderTextureFormatLookup(nullptr);
            SetTextureFormatServices(TextureFormatServices());
        }
    } uninstall;
    struct Case
    {
        int colorFormat;
        int expected;
    };
    // Defaults resolve as creation resolves them (the device's default and default HDR formats).
    const Case cases[] = {{0, 0}, {2, 2}, {11, 11}, {7, 14}, {9, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colorFormat);
        RenderTexture* texture = MakeTarget(32, 32);
        texture->SetColorFormat(c.colorFormat);
        // Not yet created: the registry does not know the ID.
        EXPECT_EQ(-1, LookupRenderTextureFormat(texture->GetTextureID()));
        ASSERT_TRUE(texture->Create());
        ASSERT_TRUE(texture->IsDepthTextureInUse());
        EXPECT_EQ(c.expected, LookupRenderTextureFormat(texture->GetTextureID()));
        // The depth ID is registered to the same texture, but the lookup answers for colour IDs
        // only, so it reports -1.
        EXPECT_EQ(-1, LookupRenderTextureFormat(texture->GetDepthTextureID()));
        // A released texture keeps its ID registered and is created again on its next use.
        texture->Release();
        EXPECT_EQ(c.expected, LookupRenderTextureFormat(texture->GetTextureID()));
        // The ID is copied first because the object cannot be asked for it once destroyed.
        const TextureID id = texture->GetTextureID();
        DestroySingleObject(texture);
        EXPECT_EQ(-1, LookupRenderTextureFormat(id));
    }

    Texture2D* plain = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(plain->InitTexture(4, 4, kTexFormatARGB32, 0, 1));
    plain->Apply(false, false);
    // The ID must be known to the registry; otherwise the -1 below would only show an unknown ID
    // and not that an ordinary texture has no render texture format.
    ASSERT_EQ(plain, FindTextureByID(plain->GetTextureID()));
    EXPECT_EQ(-1, LookupRenderTextureFormat(plain->GetTextureID()));
}

TEST_F(RenderTextureTest, ActivationChecksAndFallsBack)
{
    RenderTexture* texture = MakeTarget();
    // Nine null entries, so that even the refused count of 9 lies within the array.
    RenderSurfaceBase* none[9] = {};
    LogCapture log;
    EXPECT_FALSE(RenderTexture::SetActiveTargets(0, none, nullptr, nullptr, 0, -1, 0));
    EXPECT_FALSE(RenderTexture::SetActiveTargets(9, none, nullptr, nullptr, 0, -1, 0));
    EXPECT_TRUE(targets.events.empty());

    // A volume texture that cannot be created falls back to the back buffer.
    texture->SetDimension(kTexDim3D);
    // The call returns true because something was bound: the back buffer in place of the texture.
    EXPECT_TRUE(RenderTexture::SetActive(texture, 0, -1, 0));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(&targets.backColor, targets.current.color[0]);

    // With 3D support the texture can be created, and the outcome changes: activating it with
    // these arguments returns false and the device gets no call, whereas the failed creation above
    // fell back.
    GetGraphicsCaps().has3DTextures = true;
    GetGraphicsCaps().hasRenderTo3D = true;
    ASSERT_TRUE(texture->Create());
    targets.events.clear();
    EXPECT_FALSE(RenderTexture::SetActive(texture, 0, -1, 0));
    EXPECT_TRUE(targets.events.empty());

    // The "don't load" flags reach the device as load actions.
    RenderTexture* plain = MakeTarget(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(plain, 3, -1, kActivateDontLoadColor | kActivateKeepViewport));
    // Only the colour flag was passed, so colour is loaded as a clear while depth keeps its
    // contents.
    EXPECT_EQ(kSurfaceLoadClear, targets.current.colorLoadAction[0]);
    EXPECT_EQ(kSurfaceLoadKeep, targets.current.depthLoadAction);
    // Mip level 3 was requested, but the texture has no mip maps, so level 0 reaches the device.
    EXPECT_EQ(0, targets.current.mipLevel);
    EXPECT_EQ(1u, targets.current.flags);
}

TEST_F(RenderTextureTest, GrabPixelsClipsToTheTexture)
{
    RenderTexture* texture = MakeTarget();
    // The ten columns left of the texture come off the width: x from -10 to 89 becomes 0 to 89,
    // which is 90 columns. The texture had no surfaces before, so the grab also creates them.
    texture->GrabPixels(-10, 5, 100, 300);
    EXPECT_EQ((std::vector<int>{0, 5, 90, 256}), targets.grab);
    EXPECT_TRUE(texture->IsCreated());
}

TEST_F(RenderTextureTest, MemoryEstimates)
{
    // Colour and depth each take 256 * 256 * 4 = 262144 bytes, 524288 together.
    EXPECT_EQ(524288, RenderTexture::EstimateMemorySize(256, 256, 1, 0, 2, kTexDim2D, false));
    // Six colour faces share a single depth buffer: 6 * 262144 + 262144 = 1835008.
    EXPECT_EQ(1835008, RenderTexture::EstimateMemorySize(256, 256, 1, 0, 2, kTexDimCube, false));
    // A mip chain adds about a third of the base level: 262144 / 3 rounds down to 87381.
    EXPECT_EQ(262144 + 262144 / 3, RenderTexture::EstimateMemorySize(256, 256, 1, 0, 0, kTexDim2D, true));
    // Results too large for a signed 32-bit integer stop at INT32_MAX. The second request has 2 to
    // the power of 90 pixels, so a plain 64-bit product would wrap as well.
    EXPECT_EQ(INT32_MAX, RenderTexture::EstimateMemorySize(65536, 65536, 1, 11, 2, kTexDim3D, false));
    EXPECT_EQ(INT32_MAX, RenderTexture::EstimateMemorySize(1 << 30, 1 << 30, 1 << 30, 17, 2, kTexDim3D, true));
    GetGraphicsCaps().hasNativeDepthTexture = true;
    // With native depth textures, colour format 1 has no colour storage. What remains is a 16-bit
    // depth buffer: 65536 * 2 = 131072.
    EXPECT_EQ(131072, RenderTexture::EstimateMemorySize(256, 256, 1, 1, 1, kTexDim2D, false));
}

TEST_F(RenderTextureTest, SerializedFieldsRoundTrip)
{
    RenderTexture* source = MakeTarget(128, 64);
    source->SetAntiAliasing(4);
    source->SetColorFormat(2);
    source->SetDepthFormat(1);
    source->SetMipMap(true);
    // The receiving texture starts at 256 by 256, so the 128 by 64 found after the read must have
    // come from the stream.
    RenderTexture* target = MakeTarget();
    ReadObject<NativeStreamReader>(WriteObject(*source), *target);
    EXPECT_EQ(128, target->GetDataWidth());
    EXPECT_EQ(64, target->GetDataHeight());
    EXPECT_EQ(4, target->GetAntiAliasing());
    EXPECT_EQ(2, target->GetColorFormat());
    EXPECT_EQ(1, target->GetDepthFormat());
    EXPECT_TRUE(target->HasMipMap());
    EXPECT_EQ(1, target->GetSettings().m_WrapMode);
}

namespace
{
// The service lambdas capture nothing, so they reach the simulated camera through these variables.
int s_CameraWidth = 0;
int s_CameraHeight = 0;
bool s_HasCamera = false;

// Gives the tests a pool of their own and a camera they can switch on. The pool's frame and
// creation counts so start afresh in every test.
class TempPoolTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // The flag is static and keeps its value between tests, so each one has to begin without a
        // camera.
        s_HasCamera = false;
        const RenderManagerServices services = {
            [](int* width, int* height) {
                *width = s_CameraWidth;
                *height = s_CameraHeight;
                // The size is written in either case; the return value tells the pool whether it
                // means anything.
                return s_HasCamera;
            },
            [](int rect[4]) { rect[0] = rect[1] = rect[2] = rect[3] = 0; },
            [](float rect[4]) { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }};
        SetRenderManagerServices(services);
    }
    void TearDown() override
    {
        // The pool gives up its textures first, while the device and the fixture below are still
        // in place.
        pool.ReleaseAll();
        SetRenderManagerServices(RenderManagerServices());
        RenderTextureTest::TearDown();
    }

    RenderTexture* Get(int width, int height, uint32_t flags = 0, int antiAliasing = 1)
    {
        return pool.GetTempBuffer(width, height, 2, 0, flags, 0, antiAliasing);
    }

    TempRenderTextureManager pool;
};
}

TEST_F(TempPoolTest, SizesFromTheCameraAndRefusesBadRequests)
{
    // A size of -2 is relative to the camera, so without one there is nothing to compute from and
    // the request returns null.
    EXPECT_EQ(nullptr, Get(-2, -2));
    s_HasCamera = true;
    s_CameraWidth = 1024;
    s_CameraHeight = 768;
    RenderTexture* half = Get(-2, -2);
    ASSERT_NE(nullptr, half);
    // A size of -2 means half the camera: 1024 / 2 = 512 and 768 / 2 = 384. Both 0 and -1 mean the
    // full size, as the next request shows.
    EXPECT_EQ(512, half->GetDataWidth());
    EXPECT_EQ(384, half->GetDataHeight());
    RenderTexture* full = Get(0, -1);
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(1024, full->GetDataWidth());
    EXPECT_EQ(768, full->GetDataHeight());

    // Three refusals: a cube map sized from the camera, a cube map whose sides differ, and a
    // sample count of 3.
    EXPECT_EQ(nullptr, Get(0, 0, TempRenderTextureManager::kTempCubemap));
    EXPECT_EQ(nullptr, Get(128, 64, TempRenderTextureManager::kTempCubemap));
    EXPECT_EQ(nullptr, Get(64, 64, 0, 3));
    RenderTexture* cube = Get(64, 64, TempRenderTextureManager::kTempCubemap);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    // The pool hands the texture out without surfaces; they are made on first use.
    EXPECT_FALSE(cube->IsCreated());
}

TEST_F(TempPoolTest, ReleasedTexturesAreReusedAndAgeOut)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(nullptr, first);
    // A texture that is still handed out must not be given to a second caller, even for an
    // identical request.
    EXPECT_NE(first, second);
    RenderTexture* third = Get(256, 256);
    // The name holds a running number and the size, so the third texture made by this pool is
    // number 3.
    EXPECT_STREQ("TempBuffer 3 256x256", third->GetName());
    EXPECT_EQ(61, third->GetHideFlags());

    // Surfaces have to exist, or the reuse below would have nothing to discard.
    ASSERT_TRUE(first->Create());
    for (int frame = 0; frame < 10; ++frame)
        pool.GarbageCollect(15);
    pool.ReleaseTempBuffer(first);
    targets.events.clear();
    // The texture was made without the transient flag and is still reused; the flag is applied on
    // reuse. Its old contents are then discarded, one call for colour and one for depth.
    EXPECT_EQ(first, Get(256, 256, TempRenderTextureManager::kTempTransient));
    EXPECT_TRUE(first->IsTransient());
    EXPECT_EQ(std::count(targets.events.begin(), targets.events.end(), "discard"), 2);

    // Released at frame 10: kept by the collection that reaches frame 25, destroyed at 26.
    pool.ReleaseTempBuffer(first);
    // From here on the texture may be destroyed, so its survival is tested through the instance ID
    // and not through the pointer.
    const InstanceID id = first->GetInstanceID();
    for (int frame = 10; frame < 25; ++frame)
        pool.GarbageCollect(15);
    // The age at frame 25 is 25 - 10 = 15, equal to the limit and not above it. The next
    // collection makes it 16 and the texture goes.
    EXPECT_EQ(25, pool.GetFrame());
    EXPECT_NE(nullptr, Object::IDToPointer(id, 0));
    pool.GarbageCollect(15);
    EXPECT_EQ(nullptr, Object::IDToPointer(id, 0));
    // The second and third textures are still handed out and do not count as free.
    EXPECT_EQ(0u, pool.GetFreeCount());
}

// The process pool as the player drives it: a finished level load flushes idle temporaries and
// shut-down destroys the ones still handed out.
TEST_F(TempPoolTest, LevelLoadAndShutdownHooksEmptyTheProcessPool)
{
    // Registration replaces hooks for the whole process, so the earlier tables are saved here and
    // put back at the end.
    const PlayerSubsystemHooks savedPlayer = GetPlayerSubsystemHooks();
    const SceneLoadHooks savedScene = GetSceneLoadHooks();
    RegisterTexturesClassInstallers();
    TempRenderTextureManager* processPool = GetTempRenderTextureManager();
    ASSERT_NE(nullptr, processPool);
    // A fresh table holds the default hooks. A registered hook that differs from its default shows
    // that the installers put in their own, so the calls below reach the pool.
    ASSERT_NE(HookTable<SceneLoadHooks>().Get().releaseUnusedTemporaryRenderTextures,
              GetSceneLoadHooks().releaseUnusedTemporaryRenderTextures);
    ASSERT_NE(HookTable<PlayerSubsystemHooks>().Get().releaseTemporaryRenderTextures,
              GetPlayerSubsystemHooks().releaseTemporaryRenderTextures);

    // These come from the process pool, which the fixture does not empty on teardown; the
    // shut-down hook below destroys the one still held.
    RenderTexture* idle = processPool->GetTempBuffer(64, 64, 0, 0, 0, 0, 1);
    RenderTexture* held = processPool->GetTempBuffer(64, 64, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, idle);
    ASSERT_NE(nullptr, held);
    const InstanceID idleID = idle->GetInstanceID();
    const InstanceID heldID = held->GetInstanceID();
    processPool->ReleaseTempBuffer(idle);
    // The level load hook may take only what was given back. The texture still in use has to
    // survive it.
    GetSceneLoadHooks().releaseUnusedTemporaryRenderTextures();
    EXPECT_EQ(nullptr, Object::IDToPointer(idleID, 0));
    EXPECT_NE(nullptr, Object::IDToPointer(heldID, 0));
    GetPlayerSubsystemHooks().releaseTemporaryRenderTextures();
    EXPECT_EQ(nullptr, Object::IDToPointer(heldID, 0));

    SetPlayerSubsystemHooks(savedPlayer);
    SetSceneLoadHooks(savedScene);
}

TEST_F(TempPoolTest, ADoubleReleaseIsReported)
{
    RenderTexture* texture = Get(32, 32);
    pool.ReleaseTempBuffer(texture);
    LogCapture log;
    pool.ReleaseTempBuffer(texture);
    EXPECT_TRUE(Logged("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    // The count stays at 1. A second entry for the same texture would let the pool hand it to two
    // callers at once.
    EXPECT_EQ(1u, pool.GetFreeCount());
    pool.ReleaseTempBuffer(nullptr);
}

TEST_F(TempPoolTest, SRGBRequestsMatchWhatATextureCanHold)
{
    // In a gamma project an sRGB request makes a texture without sRGB; the next identical
    // request reuses it instead of making another.
    RenderTexture* first = pool.GetTempBuffer(64, 64, 0, 0, 0, TempRenderTextureManager::kReadWriteSRGB, 1);
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->GetSRGBReadWrite());
    pool.ReleaseTempBuffer(first);
    // A match has to use the sRGB setting the texture ended up with, not the one asked for.
    // Comparing the raw request with the stored false would never match, and the created count
    // would rise to 2.
    EXPECT_EQ(first, pool.GetTempBuffer(64, 64, 0, 0, 0, TempRenderTextureManager::kReadWriteSRGB, 1));
    EXPECT_EQ(1, pool.GetCreatedCount());
}

namespace
{
// Provides a zeroed 8 by 4 texture to read into and a window whose origin is not zero, so that a
// window offset shows up in the recorded rectangle.
class ReadPixelsTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        const RenderManagerServices services = {
            [](int*, int*) { return false; }, [](int rect[4]) { rect[0] = rect[1] = rect[2] = rect[3] = 0; },
            [](float rect[4]) {
                rect[0] = 5.0f;
                rect[1] = 7.0f;
                rect[2] = rect[3] = 100.0f;
            }};
        SetRenderManagerServices(services);
        texture = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatARGB32, 0, 1));
        memset(texture->GetTextureData()->GetData(), 0, 8 * 4 * 4);
    }
    void TearDown() override
    {
        SetRenderManagerServices(RenderManagerServices());
        RenderTextureTest::TearDown();
    }

    // Returns the first byte of a pixel; the row length of 8 matches the texture made in SetUp.
    // The fake readback writes one value to all four bytes, so one is enough.
    uint8_t Byte(int x, int y) const { return texture->GetTextureData()->GetData()[(y * 8 + x) * 4]; }

    Texture2D* texture = nullptr;
};
}

TEST_F(ReadPixelsTest, EveryFailedCheckStopsTheRead)
{
    const struct
    {
        int image, width, destinationX;
        // Valid destination columns are 0 to 7, so -1 and 8 are the nearest values outside on
        // either side. Image 1 does not exist because the texture has a single image.
        const char* message;
    } cases[] = {{0, 4, -1, "Trying to read pixels out of bounds"},
                 {0, 4, 8, "Trying to read pixels out of bounds"},
                 {0, -1, 0, "Negative read pixels rectangle width|height"},
                 {1, 4, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"}};
    for (const auto& c : cases)
    {
        // Emptied for each case, so a rectangle found afterwards can only come from that case.
        targets.readback.clear();
        LogCapture log;
        texture->ReadPixels(c.image, 0, 0, c.width, 2, c.destinationX, 0, false, false);
        EXPECT_TRUE(Logged(c.message)) << c.message;
        EXPECT_TRUE(targets.readback.empty()) << c.message;
    }
    // RGBA32 has the same pixel size as ARGB32 and is still refused: the byte order has to be one
    // that ReadPixels supports.
    Texture2D* rgba = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(rgba->InitTexture(8, 4, kTexFormatRGBA32, 0, 1));
    LogCapture log;
    rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(Logged("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf"));
    EXPECT_TRUE(targets.readback.empty());
}

TEST_F(ReadPixelsTest, TheBackBufferOutsideAFrameIsReadWithAWarning)
{
    LogCapture log;
    texture->ReadPixels(0, -3, 1, 100, 3, 2, 0, false, false);
    EXPECT_TRUE(Logged("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    // The window origin (5, 7) is added first; the rectangle is then cut to what the texture holds.
    EXPECT_EQ((std::vector<int>{2, 8, 6, 3, 2, 0}), targets.readback);
    // Columns 2 to 7 of rows 0 to 2 are written, with 0x10 in the first row and 0x12 in the third.
    // The two zero checks look just outside, at column 1 and at row 3.
    EXPECT_EQ(0x10, Byte(2, 0));
    EXPECT_EQ(0x12, Byte(7, 2));
    EXPECT_EQ(0, Byte(1, 0));
    EXPECT_EQ(0, Byte(2, 3));
}

TEST_F(ReadPixelsTest, ARenderTargetIsReadWithoutTheWindowAndFlipped)
{
    RenderTexture* target = MakeTarget(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
    LogCapture log;
    texture->ReadPixels(0, 1, 2, 8, 4, 0, 0, true, false);
    EXPECT_EQ("", log.Text());
    // The rectangle reaches the device as given, without the (5, 7) window origin, since a render
    // texture is the active target.
    EXPECT_EQ((std::vector<int>{1, 2, 8, 4, 0, 0}), targets.readback);
    // The device filled rows 0 to 3 with 0x10 to 0x13. After the flip the last source row is at
    // the bottom, so row 0 holds 0x13 and row 3 holds 0x10.
    EXPECT_EQ(0x13, Byte(0, 0));
    EXPECT_EQ(0x10, Byte(7, 3));
}

TEST_F(RenderTextureTest, TheBackBufferDiscardsItsSurfacesAndAGlobalPropertyBindsTheTexture)
{
    // No render texture is active, so the request goes to the back buffer. The first argument
    // selects colour and the second depth, and colour is discarded first when both are set.
    RenderTexture::DiscardTargetContents(true, false);
    EXPECT_EQ((std::vector<RenderSurfaceBase*>{&targets.backColor}), targets.discarded);
    targets.discarded.clear();
    RenderTexture::DiscardTargetContents(true, true);
    EXPECT_EQ((std::vector<RenderSurfaceBase*>{&targets.backColor, &targets.backDepth}), targets.discarded);
    targets.discarded.clear();
    RenderTexture::DiscardTargetContents(false, true);
    EXPECT_EQ((std::vector<RenderSurfaceBase*>{&targets.backDepth}), targets.discarded);

    struct Bound
    {
        int32_t name = -1;
        Texture* texture = nullptr;
        float placement[4] = {};
    };
    // Static, so that the lambda passed as the setter can write to it without a capture.
    static Bound s_Bound;
    // A static keeps its values if the test runs again in the same process, so it is reset before
    // use.
    s_Bound = Bound();
    RenderTexture* texture = MakeTarget();
    texture->SetGlobalProperty(42);
    EXPECT_EQ(nullptr, s_Bound.texture) << "nothing without the shader system";
    RenderTexture::SetGlobalTexturePropertySetter([](int32_t name, Texture* bound, float sx, float sy, float ox, float oy) {
        s_Bound.name = name;
        s_Bound.texture = bound;
        const float placement[4] = {sx, sy, ox, oy};
        memcpy(s_Bound.placement, placement, sizeof(placement));
    });
    texture->SetGlobalProperty(42);
    // The setter is removed before the checks, so it does not stay installed for later tests.
    RenderTexture::SetGlobalTexturePropertySetter(nullptr);
    EXPECT_EQ(42, s_Bound.name);
    EXPECT_EQ(texture, s_Bound.texture);
    // The placement is scale followed by offset: the whole texture, scaled by 1 and not moved.
    EXPECT_EQ((std::vector<float>{1, 1, 0, 0}), std::vector<float>(s_Bound.placement, s_Bound.placement + 4));
}

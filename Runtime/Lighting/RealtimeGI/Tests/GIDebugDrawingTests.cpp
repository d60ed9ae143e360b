/*
 * Checks the realtime GI debug drawing by letting it draw into a recording graphics device and
 * comparing the captured quads, lines, viewports and material properties with worked-out values.
 * The fixture registers the debug shaders while the base class's device is current, and then
 * switches to the recorder and fixes the window at 1024 by 768. A drawing test calls the drawing
 * function and reads the recorder's primitive list, which grows through the whole test. The debug
 * materials are found by shader name and hold whatever the latest draw put in them, so a colour
 * has to be read before another draw changes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Lighting/RealtimeGI/GIDebugDrawing.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Records the overlay's immediate-mode primitives with the viewport and the colour property of
// the material in use.
class OverlayDevice final : public ShaderTestDevice
{
public:
    struct Primitive
    {
        int type;
        std::vector<Vector3f> vertices;
        std::vector<Vector3f> texCoords;
        int viewport[4];
        bool wireframe;
    };

    OverlayDevice() { m_WindowOriginBottomLeft = true; }

    void SetViewport(const int* rect) override { std::copy(rect, rect + 4, m_Viewport); }
    void GetViewport(int* rect) const override { std::copy(m_Viewport, m_Viewport + 4, rect); }
    void SetWireframe(bool on) override { m_Wireframe = on; }
    bool GetWireframe() const override { return m_Wireframe; }
    // Takes a snapshot of the viewport and wireframe state at the moment a primitive begins, so a
    // viewport set for a later primitive does not alter those already recorded.
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns*) override
    {
        // An array member cannot be initialised from another array, so the viewport starts as
        // zeros here and is copied in afterwards.
        Primitive primitive{int(type), {}, {}, {}, m_Wireframe};
        std::copy(m_Viewport, m_Viewport + 4, primitive.viewport);
        primitives.push_back(primitive);
    }
    // Coordinates go to the most recent primitive; calling this before the first ImmediateBegin
    // would use back() on an empty vector.
    void ImmediateTexCoordAll(float s, float t, float r) override { primitives.back().texCoords.push_back(Vector3f(s, t, r)); }
    void ImmediateVertex(float x, float y, float z) override { primitives.back().vertices.push_back(Vector3f(x, y, z)); }
    void ImmediateEnd() override {}

    std::vector<Primitive> primitives;

private:
    // Four different values that no drawing code would pick by chance, so a test can tell that the
    // viewport was put back after an overlay.
    int m_Viewport[4] = {1, 2, 3, 4};
    bool m_Wireframe = false;
};

// The three debug shaders, built from the shipped texts once per process: the debug materials
// made from them are kept for the run, so the shaders must outlive every test.
const std::vector<Shader*>& DebugShaders()
{
    // Runs at the first call, which comes from SetUp before the recording device is made current.
    // Later calls return the same shaders.
    static std::vector<Shader*> shaders = [] {
        std::vector<Shader*> made;
        // The order matters: the tests address the shaders by index, with Unlit/Color at 0,
        // TextureUV at 1 and UV1sAsPositions at 2.
        for (const char* file : {"Unlit-Color.shader", "GIDebug-TextureUV.shader", "GIDebug-UV1sAsPositions.shader"})
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
            shader->SetScriptText(ReadBuiltinShader(file));
            made.push_back(shader);
        }
        return made;
    }();
    return shaders;
}

class GIDebugDrawingTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // New materials start on the default (error) shader.
        ASSERT_NE(nullptr, LoadErrorShader());
        // Built on the base's null device, which takes every program text.
        for (Shader* shader : DebugShaders())
            mapper->AddShader(shader, shader->GetName());
        // Must come after DebugShaders() has had its first call, since that call builds the
        // shaders on whichever device is current.
        SetGfxDevice(&device);
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        m_Texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        objects.push_back(m_Texture);
        // The 2:1 shape and the exact size both enter the expected viewports below.
        m_Texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1);
    }
    void TearDown() override
    {
        GetRenderManager().SetWindowRect(m_SavedWindow);
        // The recorder is a member of the fixture and dies with it, so the base's device has to be
        // current again before the base tears down.
        SetGfxDevice(&scopedDevice.device);
        ShaderAssetTest::TearDown();
    }

    OverlayDevice device;
    Texture2D* m_Texture = nullptr;
    Rectf m_SavedWindow;
};

void ExpectColor(const ColorRGBA& expected, const ColorRGBA& actual, const char* what)
{
    EXPECT_NEAR(expected.r, actual.r, 1e-6f) << what;
    EXPECT_NEAR(expected.g, actual.g, 1e-6f) << what;
    EXPECT_NEAR(expected.b, actual.b, 1e-6f) << what;
    EXPECT_NEAR(expected.a, actual.a, 1e-6f) << what;
}

// Taking references to arrays of four lets the compiler reject a rectangle of another length.
void ExpectViewport(const int (&expected)[4], const int (&actual)[4], const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], actual[i]) << what << " " << i;
}
} // namespace

TEST_F(GIDebugDrawingTest, TheDebugShadersBuildFromTheirTexts)
{
    for (Shader* shader : DebugShaders())
    {
        ASSERT_NE(nullptr, shader->GetRuntimeShader()) << shader->GetName();
        EXPECT_NE(Shader::GetErrorRuntimeShader(), shader->GetRuntimeShader()) << shader->GetName();
    }
    // Building a program needs the base's device again; the recorder comes back once the loop is
    // done.
    SetGfxDevice(&scopedDevice.device);
    for (const char* file : {"Unlit-Color.shader", "GIDebug-TextureUV.shader", "GIDebug-UV1sAsPositions.shader"})
    {
        ShaderErrors errors;
        Quorvel::RuntimeShader* built = Build(ReadBuiltinShader(file), errors);
        EXPECT_NE(nullptr, built) << file;
        EXPECT_TRUE(ErrorMessages(errors).empty()) << file;
        // Build hands over ownership. Deleting null does nothing, so a failed build only needs the
        // non-fatal check above.
        delete built;
    }
    SetGfxDevice(&device);
    EXPECT_STREQ("Unlit/Color", DebugShaders()[0]->GetName());
    EXPECT_STREQ("Hidden/GIDebug/TextureUV", DebugShaders()[1]->GetName());
    EXPECT_STREQ("Hidden/GIDebug/UV1sAsPositions", DebugShaders()[2]->GetName());
    Material* material = CreateDebugMaterial("Unlit/Color");
    ASSERT_NE(nullptr, material);
    // CreateDebugMaterial gives the caller a material of its own, so the test lists it with its
    // other objects.
    objects.push_back(material);
    EXPECT_EQ(Object::kHideAndDontSave, material->GetHideFlags());
    EXPECT_EQ(nullptr, CreateDebugMaterial("Hidden/GIDebug/Missing"));
}

TEST_F(GIDebugDrawingTest, AScaledOverlayFitsTheScreenInAWhiteFrame)
{
    const int before[4] = {1, 2, 3, 4};
    DrawGITextureOverlay(m_Texture, 1, nullptr, 2, 1.0f);
    ASSERT_EQ(2u, device.primitives.size());
    // The frame starts 4 pixels in and spans 1024 - 2 * 4 = 1016. The texture lies one pixel
    // inside it, 1014 wide, and its 64 by 32 shape gives a height of 1014 / 2 = 507; with the
    // border that makes 509 for the frame.
    const int frame[4] = {4, 4, 1016, 509};
    const int inner[4] = {5, 5, 1014, 507};
    ExpectViewport(frame, device.primitives[0].viewport, "frame");
    ExpectViewport(inner, device.primitives[1].viewport, "texture");
    for (const OverlayDevice::Primitive& quad : device.primitives)
    {
        EXPECT_EQ(kPrimitiveQuads, quad.type);
        ASSERT_EQ(4u, quad.vertices.size());
        EXPECT_EQ(Vector3f(1, 1, 0), quad.vertices[2]);
        // The quad covers the unit square and its corners double as texture coordinates, so
        // placing it on the screen is left entirely to the viewport.
        EXPECT_EQ(quad.vertices, quad.texCoords);
    }
    int after[4];
    device.GetViewport(after);
    ExpectViewport(before, after, "restored");
    Material* frameMaterial = GetGIDebugMaterial("Unlit/Color");
    ASSERT_NE(nullptr, frameMaterial);
    ExpectColor(ColorRGBA(1, 1, 1, 1), frameMaterial->GetColor(FastPropertyName("_Color")), "white frame");
}

TEST_F(GIDebugDrawingTest, TheTextureMaterialTakesTheKindsSettings)
{
    struct Case
    {
        int kind;
        // The decode value is the first component of _Decode_HDR; the other three are the same for
        // the listed kinds.
        float decode, convert, staticUV1;
    };
    // In gamma space: kinds 2 and 3 convert.
    const Case cases[] = {{2, 97.0f, 1.0f, 0.0f}, {3, 5.0f, 1.0f, 0.0f}, {5, 5.0f, 0.0f, 1.0f}, {6, -1.0f, 0.0f, 1.0f}, {0, -1.0f, 0.0f, 0.0f}};
    // All cases share one kept material, so a draw must also undo what the one before it set: kind
    // 6 has to bring decode from 5 back to -1, and kind 0 has to clear _StaticUV1.
    for (const Case& c : cases)
    {
        DrawGITextureOverlay(m_Texture, 1, nullptr, c.kind, 1.0f);
        Material* material = GetGIDebugMaterial("Hidden/GIDebug/TextureUV");
        ASSERT_NE(nullptr, material);
        ExpectColor(ColorRGBA(c.decode, 1.0f, 0.0f, 0.0f), material->GetColor(FastPropertyName("_Decode_HDR")), "decode");
        EXPECT_EQ(c.convert, material->GetFloat(FastPropertyName("_ConvertToLinearSpace"))) << c.kind;
        EXPECT_EQ(c.staticUV1, material->GetFloat(FastPropertyName("_StaticUV1"))) << c.kind;
        EXPECT_EQ(m_Texture, material->GetTexture(FastPropertyName("_MainTex"))) << c.kind;
    }
}

TEST_F(GIDebugDrawingTest, AnUnscaledOverlayKeepsTheTextureSizeInAnOrangeFrameWithoutCharts)
{
    DrawGITextureOverlay(m_Texture, 1, nullptr, 3, 0.0f);
    ASSERT_EQ(2u, device.primitives.size());
    // A scale of 0 leaves the texture at 64 by 32, and the one-pixel border on each side makes the
    // frame 66 by 34.
    const int frame[4] = {4, 4, 66, 34};
    const int inner[4] = {5, 5, 64, 32};
    ExpectViewport(frame, device.primitives[0].viewport, "frame");
    ExpectViewport(inner, device.primitives[1].viewport, "texture");
    ExpectColor(ColorRGBA(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f),
                GetGIDebugMaterial("Unlit/Color")->GetColor(FastPropertyName("_Color")), "orange frame");
    DrawGITextureOverlay(nullptr, 1, nullptr, 3, 1.0f);
    // Still the two quads of the first draw, because the list is not cleared between calls.
    EXPECT_EQ(2u, device.primitives.size()) << "no texture, nothing drawn";
}

TEST_F(GIDebugDrawingTest, TheBoundsBoxIsGrownByOnePercent)
{
    DrawGIBounds(AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(100.0f, 10.0f, 1.0f)));
    // One primitive for the bottom loop, one for the top loop and four for the vertical edges.
    ASSERT_EQ(6u, device.primitives.size());
    ExpectColor(ColorRGBA(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f),
                GetGIDebugMaterial("Unlit/Color")->GetColor(FastPropertyName("_Color")), "chart colour");
    // The box is given as centre and half-size, and the half-size is what grows: 100 becomes 101,
    // so x runs from 1 - 101 = -100 to 1 + 101 = 102.
    const Vector3f lo(1.0f - 101.0f, 2.0f - 10.1f, 3.0f - 1.01f);
    const Vector3f hi(1.0f + 101.0f, 2.0f + 10.1f, 3.0f + 1.01f);
    for (const OverlayDevice::Primitive& lines : device.primitives)
        EXPECT_EQ(kPrimitiveLines, lines.type);
    // The loop is a list of separate segments, so each corner appears twice: as the end of one
    // line and the start of the next, with the last line closing the loop.
    const std::vector<Vector3f> bottom = {Vector3f(lo.x, lo.y, lo.z), Vector3f(hi.x, lo.y, lo.z), Vector3f(hi.x, lo.y, lo.z),
                                          Vector3f(hi.x, lo.y, hi.z), Vector3f(hi.x, lo.y, hi.z), Vector3f(lo.x, lo.y, hi.z),
                                          Vector3f(lo.x, lo.y, hi.z), Vector3f(lo.x, lo.y, lo.z)};
    ASSERT_EQ(8u, device.primitives[0].vertices.size());
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(bottom[i].x, device.primitives[0].vertices[i].x, 1e-4f) << i;
        EXPECT_NEAR(bottom[i].y, device.primitives[0].vertices[i].y, 1e-4f) << i;
        EXPECT_NEAR(bottom[i].z, device.primitives[0].vertices[i].z, 1e-4f) << i;
        EXPECT_NEAR(hi.y, device.primitives[1].vertices[i].y, 1e-4f) << "top " << i;
    }
    // The vertical edges, each alone.
    for (size_t edge = 2; edge < 6; ++edge)
    {
        // Each edge runs from bottom to top, so vertex 0 has the low y and vertex 1 the high one.
        ASSERT_EQ(2u, device.primitives[edge].vertices.size());
        EXPECT_NEAR(lo.y, device.primitives[edge].vertices[0].y, 1e-4f);
        EXPECT_NEAR(hi.y, device.primitives[edge].vertices[1].y, 1e-4f);
    }
    // The second vertical edge stands at the high x, which shows that the edges do not all start
    // from the same corner.
    EXPECT_NEAR(hi.x, device.primitives[3].vertices[0].x, 1e-4f);
}

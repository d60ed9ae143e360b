/*
 * Runs the mesh, fixed-function, render-target, clear, blit and procedural helpers and checks what
 * reaches the device. The Mesa fixture compares a helper's pixels with those of the same
 * sub-meshes sent straight to DrawBuffers, while the other tests use TestGfxDevice, mostly through
 * subclasses that record the calls they receive. Helpers that take no device argument work on the
 * process device, so a CurrentDevice has to be alive while they run. The device, the camera view
 * query, the clear-shader applier and the capabilities are process-wide state, which CurrentDevice
 * and SavedCaps reset when a test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/GraphicsDevice/Tests/FakeBatchMesh.h"
#include "Runtime/GraphicsDevice/Tests/FakePropertyLookup.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

namespace
{
// Makes the device the process device for the helpers, and forgets it afterwards.
class CurrentDevice
{
public:
    // The device is not owned. Declare this object after the device, so that it is destroyed first
    // and the helpers are not left with a dangling pointer.
    explicit CurrentDevice(GfxDevice* device) { SetGfxDevice(device); }
    ~CurrentDevice()
    {
        SetGfxDevice(nullptr);
        // Clearing the query here as well keeps a view installed by one test from moving the
        // meshes of the next, even when an assertion ends the test early.
        SetCurrentCameraViewQuery(nullptr);
    }
};

// z stays 0, so the offset moves a mesh within the plane of the target and does not change its
// depth.
Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, 0));
    return m;
}

// Lives at namespace scope because the query lambda that reads it has no captures and can reach
// only static storage.
Matrix4x4f s_CameraView;

// Compares without a tolerance on purpose: a restored matrix has to be the saved one, not a
// recomputed value that is merely close.
bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// A mesh of two coloured triangles in two sub-meshes, on the left and on the right of the
// target, drawn by the helpers and, for reference, straight through DrawBuffers.
class GraphicsHelpersMesaTest : public MesaTargetFixture
{
protected:
    void SetUp() override
    {
        MesaTargetFixture::SetUp();
        // GTEST_SKIP returns from SetUp, but TearDown still runs. The members below are then null,
        // which reset() accepts.
        if (device == nullptr)
            GTEST_SKIP() << "no EGL display";
        current = std::make_unique<CurrentDevice>(device);
        DrawVertexColours();
        const uint8_t green[4] = {0, 255, 0, 255};
        mesh = std::make_unique<FakeMesh>(*device, 6, std::vector<int>{3, 3}, true, green);
        // With identity matrices these are clip-space positions from -1 to 1. Vertices 0 to 2 lie
        // left of x = 0 and 3 to 5 right of it, so the two sub-meshes do not overlap and drawing
        // the wrong one changes the picture.
        const float corners[6][2] = {{-0.9f, -0.9f}, {-0.1f, -0.9f}, {-0.5f, 0.5f}, {0.1f, -0.9f}, {0.9f, -0.9f}, {0.5f, 0.5f}};
        for (int v = 0; v < 6; ++v)
            mesh->SetPosition(v, corners[v][0], corners[v][1], 0);
        // Points sub-mesh 1 at the right-hand triangle; a helper that picks sub-mesh 0 by mistake
        // would light up the other half.
        mesh->SetSubMeshIndices(1, {3, 4, 5});
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        identity.SetIdentity();
    }
    void TearDown() override
    {
        // The mesh was built on the device, so it goes before the base class tears the device
        // down.
        mesh.reset();
        current.reset();
        MesaTargetFixture::TearDown();
    }

    // The sub-meshes drawn one by one with the matrices set on the device.
    std::vector<uint8_t> DirectPicture(const std::vector<int>& subMeshes, const Matrix4x4f& world, const Matrix4x4f& view)
    {
        ClearTarget();
        device->SetViewMatrix(view);
        device->SetWorldMatrix(world);
        MeshBuffers buffers;
        mesh->GetVertexBufferData(buffers, channels.sourceMap, nullptr);
        for (int subMesh : subMeshes)
        {
            // One range per call, so the reference does not depend on how several ranges in a
            // single call are handled.
            const DrawBuffersRange range = mesh->GetSubMesh(subMesh);
            device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                                channels);
        }
        // Identity is the state each helper starts from, and the test later compares the device's
        // matrices with it to see whether the helper restored them.
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        return AllPixels();
    }

    std::unique_ptr<CurrentDevice> current;
    std::unique_ptr<FakeMesh> mesh;
    ChannelAssigns channels;
    Matrix4x4f identity;
};
}

// Each case first takes the reference picture, then clears the target and runs the helper. Both
// paths use the same device and vertex data, so the pixels are compared byte for byte.
TEST_F(GraphicsHelpersMesaTest, EachMeshHelperDrawsWhatTheSameTrianglesDrawnDirectlyDraw)
{
    const Matrix4x4f shifted = Translation(0.05f, 0.1f);
    // 90 degrees about z, placed at (0.1, 0): the rotation then the position.
    const Quaternionf quarterTurn(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    Matrix4x4f turned;
    QuaternionToMatrix4x4(quarterTurn, turned);
    // Row 0, column 3 holds the x translation. Writing it after the rotation turns a point first
    // and moves it second: (0.9, -0.9) turns to (0.9, 0.9) and lands at (1.0, 0.9).
    turned.Get(0, 3) = 0.1f;
    // draw runs the helper under test; subMeshes, world and view describe the reference picture it
    // has to match.
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        std::vector<int> subMeshes;
        Matrix4x4f world;
        Matrix4x4f view;
    };
    // The sub-mesh index is read differently by each helper: -1 draws both sub-meshes through
    // DrawMeshWithMatrix but sub-mesh 1 through DrawMeshRaw, and index 7, past the end of two
    // sub-meshes, also ends up at sub-mesh 1.
    const Case cases[] = {
        {"every sub-mesh", [&] { DrawMeshWithMatrix(channels, *mesh, shifted, -1, 0); }, {0, 1}, shifted, identity},
        {"one sub-mesh", [&] { DrawMeshWithMatrix(channels, *mesh, shifted, 1, 0); }, {1}, shifted, identity},
        {"transform type 1", [&] { DrawMeshWithMatrixType1(channels, *mesh, shifted, 0); }, {0}, shifted, identity},
        {"at a position and rotation, index past the end",
         [&] { DrawMeshAtMatrix(channels, *mesh, Vector3f(0.1f, 0, 0), quarterTurn, 7); },
         {1},
         turned,
         identity},
        {"whole mesh through the mesh's buffers", [&] { DrawMeshViaDynamicVBO(channels, *mesh, channels.sourceMap); }, {0}, identity, identity},
        {"raw, negative index", [&] { DrawMeshRaw(channels, *mesh, -1, nullptr); }, {1}, identity, identity},
        {"under the current camera's view",
         [&] {
             // The camera's view adds to the world matrix: the mesh moves by 0.05 - 0.2 = -0.15 in
             // x and by 0.1 in y. The device's own view is identity here, so ignoring the query
             // would give a different picture.
             s_CameraView = Translation(-0.2f, 0);
             SetCurrentCameraViewQuery([](Matrix4x4f& view) {
                 view = s_CameraView;
                 return true;
             });
             DrawMeshWithMatrix(channels, *mesh, shifted, -1, 0);
             // Removed inside the case so that the query does not stay active once its draw is
             // done.
             SetCurrentCameraViewQuery(nullptr);
         },
         {0, 1},
         shifted,
         Translation(-0.2f, 0)},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> expected = DirectPicture(c.subMeshes, c.world, c.view);
        ClearTarget();
        c.draw();
        EXPECT_TRUE(expected == AllPixels()) << c.name;
        // The picture alone would not reveal a leaked matrix, since DirectPicture sets both
        // matrices itself before the next case.
        EXPECT_TRUE(Same(device->GetViewMatrix(), identity) && Same(device->GetWorldMatrix(), identity))
            << c.name << ": the caller's matrices are restored";
    }
    // The reference pictures are not empty: the left triangle is green in the middle of its half.
    DirectPicture({0}, identity, identity);
    // A quarter of the way in is about (-0.5, -0.5) in clip space, inside the left triangle.
    // Without this check, two blank pictures would compare equal and each case would pass.
    EXPECT_EQ(0x00FF00FFu, Pixel(kSize / 4, kSize / 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

// With no sub-meshes there is nothing to draw, yet the matrices still have to come back, so the
// restore must not depend on a draw taking place.
TEST(GraphicsHelpers, DrawMeshWithMatrixRestoresTheMatricesOfAMeshWithoutSubMeshes)
{
    TestGfxDevice device;
    CurrentDevice current(&device);
    FakeMesh mesh(device, 3, {});
    // The four translations, (1, 2), (3, 4), (5, 6) and (7, 8), all differ, so a view and world
    // mix-up or a leftover camera or mesh matrix cannot pass for a restored one.
    const Matrix4x4f view = Translation(1, 2);
    const Matrix4x4f world = Translation(3, 4);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    SetCurrentCameraViewQuery([](Matrix4x4f& cameraView) {
        cameraView = Translation(5, 6);
        return true;
    });
    DrawMeshWithMatrix(ChannelAssigns(), mesh, Translation(7, 8), -1, 4);
    EXPECT_TRUE(Same(device.GetViewMatrix(), view));
    EXPECT_TRUE(Same(device.GetWorldMatrix(), world));
    // Its index buffer exists, but there is no sub-mesh to draw from it.
    DrawMeshRaw(ChannelAssigns(), mesh, 0, nullptr);
    // The count covers both helpers above, as the statistics are not reset between them.
    EXPECT_EQ(0, device.GetFrameStats().drawCalls);
}

namespace
{
// Records what the fixed-function helpers hand to the device, recording or not.
class FixedFunctionDevice : public TestGfxDevice
{
public:
    // This flag picks the path of the Apply helpers: false leads to the Set and Enable calls with
    // resolved values, true to the Record calls with the properties themselves.
    bool IsRecording() const override { return recording; }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        calls.push_back("blend " + std::to_string(alphaRef));
    }
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override
    {
        // Takes a different component from each colour, so swapped arguments or swapped components
        // change the string.
        calls.push_back("material " + std::to_string(ambient[0]) + " " + std::to_string(diffuse[1]) + " " +
                        std::to_string(specular[2]) + " " + std::to_string(emissive[3]) + " " + std::to_string(shininess));
    }
    void SetColor(const float color[4]) override { calls.push_back("color " + std::to_string(color[2])); }
    void EnableFog(const GfxFogParams& fog) override
    {
        calls.push_back("fog " + std::to_string(fog.mode) + " " + std::to_string(fog.start) + " " + std::to_string(fog.end) +
                        " " + std::to_string(fog.density) + " " + std::to_string(fog.color[0]));
    }
    void RecordSetBlendState(const DeviceBlendState*, const GfxFloatProperty& alphaRef, const GfxPropertyLookup&) override
    {
        // Logs the name and not a value, which shows that the property arrived unresolved.
        calls.push_back("record blend " + std::to_string(alphaRef.nameIndex));
    }
    void RecordSetMaterial(const GfxColorProperty& ambient, const GfxColorProperty&, const GfxColorProperty&,
                           const GfxColorProperty&, const GfxFloatProperty& shininess, const GfxPropertyLookup&) override
    {
        calls.push_back("record material " + std::to_string(ambient.vectorName) + " " + std::to_string(shininess.nameIndex));
    }
    void RecordSetColor(const GfxColorProperty& color, const GfxPropertyLookup&) override
    {
        calls.push_back("record color " + std::to_string(color.vectorName));
    }
    void RecordEnableFog(int mode, const GfxFloatProperty& start, const GfxFloatProperty&, const GfxFloatProperty&,
                         const GfxColorProperty&, const GfxPropertyLookup&) override
    {
        calls.push_back("record fog " + std::to_string(mode) + " " + std::to_string(start.nameIndex));
    }

    bool recording = false;
    std::vector<std::string> calls;
};
}

TEST(GraphicsHelpers, FixedFunctionValuesResolveTheirPropertiesOrGoUnresolvedToARecordingDevice)
{
    FixedFunctionDevice device;
    CurrentDevice current(&device);
    FakePropertyLookup properties;
    // Property 10 resolves to 0.25 and property 20 to 0.5 in each component. Both differ from the
    // literals used below, so the expected strings tell where a value came from.
    properties.floats[10] = {0.25f, kGfxPropertySourceMaterial};
    properties.vectors[20] = {Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kGfxPropertySourceGlobal};
    // A named float, a literal, a named vector and a colour of a named component and literals.
    const GfxFloatProperty named{9.0f, 10};
    // A nameIndex of -1 marks a plain value. This one gives 2.0, whereas the property above gives
    // the looked-up 0.25 and its own 9.0 must not appear.
    const GfxFloatProperty literal{2.0f, -1};
    GfxColorProperty vector;
    vector.vectorName = 20;
    GfxColorProperty components;
    // vectorName is left at its default of -1, so the colour is resolved component by component to
    // (0.25, 2.0, 0.75, 2.0).
    components.components[0] = named;
    components.components[1] = literal;
    components.components[2] = GfxFloatProperty{0.75f, -1};
    components.components[3] = literal;
    // The same calls run twice, so only the recording flag can account for the difference between
    // the two logs.
    auto applyAll = [&] {
        ApplyBlendState(nullptr, named, properties);
        ApplyMaterial(vector, components, components, vector, literal, properties);
        ApplyColor(components, properties);
        ApplyFog(2, literal, named, literal, components, properties);
    };

    applyAll();
    // In the material string, 0.5 is ambient x from vector 20, 2.0 is diffuse y and 0.75 specular
    // z from the mixed colour, 0.5 is emissive w from vector 20 and the last 2.0 is the shininess.
    // Fog takes its end, 0.25, from property 10.
    EXPECT_EQ((std::vector<std::string>{"blend 0.250000", "material 0.500000 2.000000 0.750000 0.500000 2.000000",
                                        "color 0.750000", "fog 2 2.000000 0.250000 2.000000 0.250000"}),
              device.calls);

    device.calls.clear();
    device.recording = true;
    applyAll();
    // The names come through as given: 10 and 20 for the named properties, -1 for the literal
    // shininess, the mixed colour and the literal fog start.
    EXPECT_EQ((std::vector<std::string>{"record blend 10", "record material 20 -1", "record color -1", "record fog 2 -1"}),
              device.calls);
}

namespace
{
class TargetDevice : public TestGfxDevice
{
public:
    // Stores a copy, because the helper resets the surfaces' actions afterwards and the setup is
    // the remaining record of what they were.
    void SetRenderTargets(const RenderTargetSetup& setup) override { received.push_back(setup); }
    std::vector<RenderTargetSetup> received;
};

RenderSurfaceBase Surface(uint8_t load, uint8_t store)
{
    // Value-initialisation zeroes the remaining fields, so only the two actions differ between
    // surfaces.
    RenderSurfaceBase surface{};
    surface.loadAction = load;
    surface.storeAction = store;
    return surface;
}
}

TEST(GraphicsHelpers, SetRenderTargetsHandsTheSurfacesActionsToTheDeviceAndResetsThem)
{
    TargetDevice device;
    // The three surfaces carry different pairs of actions, so values taken from the wrong surface
    // or put in the wrong slot show up.
    RenderSurfaceBase first = Surface(kSurfaceLoadClear, kSurfaceStoreDiscard);
    RenderSurfaceBase second = Surface(kSurfaceLoadClear, kSurfaceStoreKeep);
    RenderSurfaceBase depth = Surface(kSurfaceLoadKeep, kSurfaceStoreDiscard);
    RenderSurfaceBase* colors[2] = {&first, &second};
    SetRenderTargets(device, 2, colors, &depth, 3, 4, 0x5A);

    ASSERT_EQ(1u, device.received.size());
    // This reference is good only until the next push_back into received. The second
    // SetRenderTargets call therefore comes after its last use, and the checks after that call
    // index the vector again.
    const RenderTargetSetup& setup = device.received[0];
    EXPECT_EQ(2, setup.colorCount);
    EXPECT_EQ(&first, setup.color[0]);
    EXPECT_EQ(&second, setup.color[1]);
    EXPECT_EQ(nullptr, setup.color[2]);
    EXPECT_EQ(&depth, setup.depth);
    EXPECT_EQ(3, setup.mipLevel);
    EXPECT_EQ(4, setup.cubeFace);
    EXPECT_EQ(0x5Au, setup.flags);
    // Two colours were passed, so the third entry shows what an unused slot holds: action 0,
    // matching the null pointer in setup.color[2].
    EXPECT_EQ((std::vector<int>{2, 2, 0}),
              (std::vector<int>{setup.colorLoadAction[0], setup.colorLoadAction[1], setup.colorLoadAction[2]}));
    EXPECT_EQ((std::vector<int>{1, 0, 0}),
              (std::vector<int>{setup.colorStoreAction[0], setup.colorStoreAction[1], setup.colorStoreAction[2]}));
    EXPECT_EQ(0, setup.depthLoadAction);
    EXPECT_EQ(1, setup.depthStoreAction);
    for (const RenderSurfaceBase* surface : {&first, &second, &depth})
    {
        // The actions count for one binding only: once handed over they return to 0, so binding
        // the same surface again would not clear or discard it a second time.
        EXPECT_EQ(0, surface->loadAction);
        EXPECT_EQ(0, surface->storeAction);
    }

    // Without a depth surface, and with a null colour slot, nothing is read from them.
    RenderSurfaceBase* none[1] = {nullptr};
    SetRenderTargets(device, 1, none, nullptr, 0, -1, 0);
    ASSERT_EQ(2u, device.received.size());
    EXPECT_EQ(nullptr, device.received[1].depth);
    EXPECT_EQ(0, device.received[1].colorLoadAction[0]);
    // A cube face of -1 goes through unchanged and is not clamped to 0.
    EXPECT_EQ(-1, device.received[1].cubeFace);
}

namespace
{
// Counts device clears and records immediate-mode quads with the matrices they were drawn under.
class ClearDevice : public TestGfxDevice
{
public:
    // The target is 64 by 32, equal to the initial viewport, so a test gets a partial viewport
    // simply by changing the viewport array.
    int GetCurrentTargetWidth() const override { return 64; }
    int GetCurrentTargetHeight() const override { return 32; }
    // viewport is an array member, so sizeof gives all four ints; rect must have room for them.
    void GetViewport(int* rect) const override { memcpy(rect, viewport, sizeof(viewport)); }
    void SetWireframe(bool on) override { wireframe = on; }
    bool GetWireframe() const override { return wireframe; }
    void Clear(int flags, const float*, float, uint32_t) override { clears.push_back(flags); }
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns*) override
    {
        events.push_back("begin " + std::to_string(int(type)) + (wireframe ? " wireframe" : ""));
        // Captured at the start of the quad because the helper puts the old projection back before
        // it returns, when it could no longer be seen.
        projectionAtDraw = GetProjectionMatrix();
    }
    void ImmediateColor(float r, float, float, float) override { events.push_back("color " + std::to_string(r)); }
    void ImmediateTexCoordAll(float s, float t, float) override
    {
        events.push_back("uv " + std::to_string(s) + " " + std::to_string(t));
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        events.push_back("vertex " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void ImmediateEnd() override { events.push_back("end"); }
    void DrawProcedural(GfxPrimitiveType, int vertexCount, int instanceCount) override
    {
        events.push_back("procedural " + std::to_string(vertexCount) + " " + std::to_string(instanceCount));
    }
    void DrawProceduralIndirect(GfxPrimitiveType, ComputeBufferID buffer, int offset) override
    {
        events.push_back("indirect " + std::to_string(buffer) + " " + std::to_string(offset));
    }

    int viewport[4] = {0, 0, 64, 32};
    // Starts on, so that a helper which draws filled has to switch it off and then on again for
    // the test to pass.
    bool wireframe = true;
    std::vector<int> clears;
    std::vector<std::string> events;
    Matrix4x4f projectionAtDraw;
};

// The clear-shader applier is a lambda without captures, so it reports its arguments through these
// variables.
int s_AppliedPass = -1;
const void* s_AppliedSheet = nullptr;
// The applier returns this object's address, which has to stay valid after the lambda has
// returned.
ChannelAssigns s_ClearChannels;

// Restores the capabilities the helpers read.
class SavedCaps
{
public:
    // Takes a full copy, so a test may change any capability through GetGraphicsCaps() without
    // noting which ones it touched.
    SavedCaps() : m_Caps(GetGraphicsCaps()) {}
    ~SavedCaps()
    {
        GetGraphicsCaps() = m_Caps;
        SetClearShaderPassApplier(nullptr);
    }

private:
    GraphicsCaps m_Caps;
};
}

TEST(GraphicsHelpers, ClearingUsesTheDeviceUnlessASmallerViewportNeedsTheClearShadersQuad)
{
    ClearDevice device;
    CurrentDevice current(&device);
    SavedCaps caps;
    const float color[4] = {0.5f, 0, 0, 1};
    // Only the address matters: it stands for a property sheet and must reach the applier
    // unchanged.
    int sheet = 0;
    SetClearShaderPassApplier([](int pass, const void* propertySheet) -> const ChannelAssigns* {
        s_AppliedPass = pass;
        s_AppliedSheet = propertySheet;
        return &s_ClearChannels;
    });
    const Matrix4x4f projection = Translation(9, 9);
    device.SetProjectionMatrix(projection);

    // The whole target, or a device whose clear honours the viewport: the device clears.
    GetGraphicsCaps().clearHonorsViewport = false;
    ClearRenderTarget(3, color, 1.0f, 0, &sheet);
    // Halves the viewport's width to 32 of 64. From here on, clearHonorsViewport alone decides
    // between the device's clear and the quad.
    device.viewport[2] = 32;
    GetGraphicsCaps().clearHonorsViewport = true;
    ClearRenderTarget(7, color, 1.0f, 0, &sheet);
    EXPECT_EQ((std::vector<int>{3, 7}), device.clears);
    EXPECT_TRUE(device.events.empty());

    // Half the target without that: pass (flags & 7) of the clear shader draws the quad, out of
    // wireframe and under the full-screen projection, and everything is restored afterwards.
    GetGraphicsCaps().clearHonorsViewport = false;
    // 0x0D is binary 1101; masking with 7 leaves 101, so pass 5 is applied. The bit with value 8
    // does not take part in choosing the pass.
    ClearRenderTarget(0x0D, color, 1.0f, 0, &sheet);
    // Still the two clears from before: the quad replaces the device's clear and is not drawn in
    // addition to it.
    EXPECT_EQ(2u, device.clears.size());
    EXPECT_EQ(5, s_AppliedPass);
    EXPECT_EQ(&sheet, s_AppliedSheet);
    EXPECT_EQ((std::vector<std::string>{"begin 2", "color 0.500000", "vertex 0.000000 0.000000 -100.000000",
                                        "vertex 0.000000 1.000000 -100.000000", "vertex 1.000000 1.000000 -100.000000",
                                        "vertex 1.000000 0.000000 -100.000000", "end"}),
              device.events);
    Matrix4x4f ortho;
    // This projection maps the unit square to the whole viewport, and with a far distance of 100
    // the quad's z of -100 lies on the far plane.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    EXPECT_TRUE(Same(ortho, device.projectionAtDraw));
    EXPECT_TRUE(Same(projection, device.GetProjectionMatrix()));
    EXPECT_TRUE(device.wireframe);

    // Without a clear shader nothing is drawn.
    device.events.clear();
    SetClearShaderPassApplier([](int, const void*) -> const ChannelAssigns* { return nullptr; });
    // Called directly, so the viewport check is bypassed and the null channels from the applier
    // are the only reason for drawing nothing.
    ClearRenderTargetWithShader(1, color, nullptr);
    EXPECT_TRUE(device.events.empty());
}

// Texture coordinates come before their vertex, since a vertex takes the attributes current at
// that moment. Flipping turns v into scale - v: with a scale of 0.25 the bottom edge gets 0.25 and
// the top edge 0, while u is unaffected.
TEST(GraphicsHelpers, BlitQuadCoversTheUnitSquareWithScaledOrFlippedCoordinates)
{
    // No CurrentDevice is needed, as DrawBlitQuad takes its device as an argument.
    ClearDevice device;
    DrawBlitQuad(device, ChannelAssigns(), false, 0.5f, 0.25f);
    DrawBlitQuad(device, ChannelAssigns(), true, 0.5f, 0.25f);
    const std::vector<std::string> expected = {
        "begin 2 wireframe", "color 1.000000",
        "uv 0.000000 0.000000", "vertex 0.000000 0.000000 0.100000",
        "uv 0.000000 0.250000", "vertex 0.000000 1.000000 0.100000",
        "uv 0.500000 0.250000", "vertex 1.000000 1.000000 0.100000",
        "uv 0.500000 0.000000", "vertex 1.000000 0.000000 0.100000", "end",
        "begin 2 wireframe", "color 1.000000",
        "uv 0.000000 0.250000", "vertex 0.000000 0.000000 0.100000",
        "uv 0.000000 0.000000", "vertex 0.000000 1.000000 0.100000",
        "uv 0.500000 0.000000", "vertex 1.000000 1.000000 0.100000",
        "uv 0.500000 0.250000", "vertex 1.000000 0.000000 0.100000", "end"};
    EXPECT_EQ(expected, device.events);
}

// Refused draws must leave neither an event nor a count, so the totals at the end cover just the
// three accepted draws.
TEST(GraphicsHelpers, ProceduralDrawsCheckTheCapabilitiesAndCountOneDraw)
{
    ClearDevice device;
    CurrentDevice current(&device);
    SavedCaps caps;
    // Without instancing a single instance is still allowed, but two are refused. The indirect
    // draw is refused too, although compute is available.
    GetGraphicsCaps().hasInstancing = false;
    GetGraphicsCaps().hasCompute = true;
    device.ResetFrameStats();
    {
        LogCapture log;
        DrawProcedural(kPrimitiveTriangles, 6, 1);
        DrawProcedural(kPrimitiveTriangles, 6, 2);
        DrawProceduralIndirect(kPrimitiveTriangles, 4, 16);
        EXPECT_NE(std::string::npos, log.Text().find("Can't do instanced Graphics.DrawProcedural"));
        EXPECT_NE(std::string::npos, log.Text().find("Can't do indirect Graphics.DrawProcedural"));
    }
    GetGraphicsCaps().hasInstancing = true;
    DrawProcedural(kPrimitiveTriangles, 6, 3);
    {
        // A fresh capture, so the message must come from this call and not from the refused draws
        // before it.
        LogCapture log;
        // Buffer 0 is rejected even though both capabilities are now present.
        DrawProceduralIndirect(kPrimitiveTriangles, 0, 16);
        EXPECT_NE(std::string::npos, log.Text().find("Graphics.DrawProcedural with invalid buffer"));
    }
    DrawProceduralIndirect(kPrimitiveTriangles, 4, 16);
    EXPECT_EQ((std::vector<std::string>{"procedural 6 1", "procedural 6 3", "indirect 4 16"}), device.events);
    const GfxDeviceStats& stats = device.GetFrameStats();
    EXPECT_EQ(3, stats.drawCalls);
    EXPECT_EQ(3, stats.drawRanges);
    // One instance of 6 vertices adds 6 and three instances add 18. The indirect draw adds 1, its
    // real count being in the buffer where the CPU side does not read it.
    EXPECT_EQ(6 + 18 + 1, stats.primitives1);
    EXPECT_EQ(6 + 18 + 1, stats.primitives2);
    EXPECT_EQ(6 + 18 + 1, stats.vertices);
}

/*
 * Checks which geometry DrawSkyboxMaterial picks for a material, cube faces or a sphere, and the
 * vertices it uploads. A recording device takes the place of the real one and keeps draw ranges,
 * strides and uploaded bytes, which the tests decode by hand. The fixture makes that device
 * current and builds materials from shader text. The sky meshes outlive a single draw, so they
 * have to be released while the device that made their buffers is still there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
// Records each draw's vertex range.
class SkyRecordingDevice : public ShaderTestDevice
{
public:
    void DrawBuffers(IndexBuffer*, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, const ChannelAssigns&) override
    {
        // Only the first stream's stride is recorded, so a second stream would go unseen without
        // this check. Ranges are flattened into one list, while strides gets one entry per call.
        EXPECT_EQ(1, streamCount);
        for (int i = 0; i < rangeCount; ++i)
            draws.emplace_back(int(ranges[i].firstVertex), int(ranges[i].vertexCount));
        strides.push_back(int(streams[0].stride));
    }

    VertexBuffer* CreateVertexBuffer() override
    {
        // The recorder owns the buffers until it is destroyed, and deletion only counts. The size
        // of this list is therefore the number of buffers ever created, and the pointers handed
        // out stay valid as it grows.
        buffers.push_back(std::make_unique<VertexBuffer>());
        return buffers.back().get();
    }
    void DeleteVertexBuffer(VertexBuffer*) override { ++deleted; }
    void UpdateVertexBuffer(VertexBuffer*, int, int, int size, const void* data) override
    {
        // The bytes are copied, so the tests can read them after the caller's data is gone.
        const auto* bytes = static_cast<const uint8_t*>(data);
        uploads.emplace_back(bytes, bytes + size);
    }

    std::vector<std::pair<int, int>> draws;
    std::vector<int> strides;
    std::vector<std::unique_ptr<VertexBuffer>> buffers;
    std::vector<std::vector<uint8_t>> uploads;
    int deleted = 0;
};

class SkyboxDrawingTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        ASSERT_NE(nullptr, LoadErrorShader());
        SetGfxDevice(&recorder);
        // Grab passes need render textures; they stay in the shader and the sky steps over them.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().maxColorAttachments = 1;
    }

    void TearDown() override
    {
        // Must come first, while the recorder is still the current device: the cached meshes refer
        // to buffers the recorder owns, and those die with the fixture.
        ReleaseSkyboxMeshes();
        GetGraphicsCaps() = savedCaps;
        ShaderAssetTest::TearDown();
        SetGfxDevice(&scopedDevice.device);
    }

    Material* MaterialWith(const std::string& subShader)
    {
        Shader* shader = MakeShader(ShaderText("Test/Sky", {subShader}));
        Material* material = Material::CreateMaterialFromShader(shader, 0);
        objects.insert(objects.begin(), material);
        return material;
    }

    SkyRecordingDevice recorder;
    GraphicsCaps savedCaps;
};
} // namespace

TEST_F(SkyboxDrawingTest, SixPassMaterialsDrawOneFacePerPassSkippingGrabPasses)
{
    std::string passes;
    for (int i = 0; i < 6; ++i)
        passes += i == 2 ? "GrabPass { }\n" : ProgramPass();
    DrawSkyboxMaterial(*MaterialWith(passes), recorder);
    // The face follows the pass index, not the number of passes drawn: pass 2 is the grab pass, so
    // the range starting at 2 * 6 = 12 is missing and pass 3 still draws from 18.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 6}, {6, 6}, {18, 6}, {24, 6}, {30, 6}}), recorder.draws);
    // 24 bytes are a 12-byte position, a 4-byte colour and two floats of texture coordinate.
    EXPECT_EQ(24, recorder.strides.front());

    // Face k's two triangles (a, b, c) and (a, c, d) at vertices 6k..6k+5, with white vertices.
    ASSERT_EQ(1u, recorder.uploads.size());
    // All six faces are uploaded together, the skipped one included: 6 faces of 6 vertices.
    ASSERT_EQ(36u * 24u, recorder.uploads[0].size());
    struct Corner
    {
        // Vertices 0, 1, 2 and 5 are corners a, b, c and d of face 0. The others sample later
        // faces: 23 = 3 * 6 + 5 is corner d of face 3, and 34 = 5 * 6 + 4 is corner c of face 5.
        int vertex;
        Vector3f position;
        float u, v;
    } corners[] = {{0, {-1, 1, 1}, 0, 1}, {1, {1, 1, 1}, 1, 1}, {2, {1, -1, 1}, 1, 0}, {5, {-1, -1, 1}, 0, 0}, {12, {1, 1, 1}, 0, 1}, {23, {-1, -1, -1}, 0, 0}, {25, {1, 1, -1}, 1, 1}, {34, {1, -1, -1}, 1, 0}};
    for (const Corner& corner : corners)
    {
        const uint8_t* vertex = &recorder.uploads[0][size_t(corner.vertex) * 24];
        Vector3f position;
        uint32_t color = 0;
        float uv[2];
        std::memcpy(&position, vertex, 12);
        std::memcpy(&color, vertex + 12, 4);
        std::memcpy(uv, vertex + 16, 8);
        EXPECT_EQ(corner.position, position) << "vertex " << corner.vertex;
        EXPECT_EQ(0xFFFFFFFFu, color) << "vertex " << corner.vertex;
        EXPECT_EQ(corner.u, uv[0]) << "vertex " << corner.vertex;
        EXPECT_EQ(corner.v, uv[1]) << "vertex " << corner.vertex;
    }
}

TEST_F(SkyboxDrawingTest, OtherMaterialsDrawTheSphereOncePerEligiblePass)
{
    // Five passes do not make a six-sided sky, so the sphere is used. Three draws are expected,
    // with the grab pass and the ForwardAdd pass stepped over.
    const std::string passes = ProgramPass() + ProgramPass("Tags { \"LightMode\" = \"ForwardAdd\" }") +
                               ProgramPass("Tags { \"LightMode\" = \"ForwardBase\" }") + "GrabPass { }\n" +
                               ProgramPass("Tags { \"LightMode\" = \"Vertex\" }");
    DrawSkyboxMaterial(*MaterialWith(passes), recorder);
    std::vector<Vector3f> sphere;
    BuildSkySphere(sphere);
    const std::pair<int, int> whole(0, int(sphere.size()));
    EXPECT_EQ((std::vector<std::pair<int, int>>{whole, whole, whole}), recorder.draws);
    // Four bytes more than a cube vertex, because the texture coordinate has three components
    // here.
    EXPECT_EQ(28, recorder.strides.front());
}

TEST_F(SkyboxDrawingTest, TheSphereIsUnitDirectionsWithTheirOwnTexCoordsDenserNearTheHorizon)
{
    DrawSkyboxMaterial(*MaterialWith(ProgramPass()), recorder);
    ASSERT_EQ(1u, recorder.uploads.size());
    const std::vector<uint8_t>& bytes = recorder.uploads[0];
    // Position, colour, a three-component texture coordinate.
    const size_t stride = 28;
    // The data must be whole triangles of 84 bytes, or the loops below would read past its end.
    ASSERT_EQ(0u, bytes.size() % (3 * stride));
    ASSERT_EQ(1u, recorder.draws.size());
    EXPECT_EQ(bytes.size() / stride, size_t(recorder.draws[0].second));
    int nearHorizon = 0, nearPoles = 0;
    for (size_t t = 0; t < bytes.size(); t += 3 * stride)
    {
        // The largest |y| of the three corners: at 0.5 or less the whole triangle lies in the
        // horizon band.
        float highest = 0.0f;
        for (size_t v = t; v < t + 3 * stride; v += stride)
        {
            Vector3f position, texCoord;
            uint32_t color = 0;
            std::memcpy(&position, &bytes[v], 12);
            std::memcpy(&color, &bytes[v + 12], 4);
            std::memcpy(&texCoord, &bytes[v + 16], 12);
            EXPECT_NEAR(1.0f, Magnitude(position), 1e-5f);
            EXPECT_EQ(position, texCoord);
            EXPECT_EQ(0xFFFFFFFFu, color);
            highest = std::max(highest, std::fabs(position.y));
        }
        (highest <= 0.5f ? nearHorizon : nearPoles) += 1;
    }
    // 128 triangles from the subdivided octahedron, more once the horizon band is refined.
    EXPECT_GT(bytes.size() / (3 * stride), 128u);
    // The band |y| <= 0.5 covers exactly half of a sphere's area, so holding more than half of the
    // triangles means it is the denser part.
    EXPECT_GT(nearHorizon, nearPoles);
}

TEST_F(SkyboxDrawingTest, MeshesAreMadeOnceAndReleasedOnce)
{
    Material* sky = MaterialWith(ProgramPass());
    DrawSkyboxMaterial(*sky, recorder);
    DrawSkyboxMaterial(*sky, recorder);
    EXPECT_EQ(1u, recorder.buffers.size());
    ReleaseSkyboxMeshes();
    // The second release finds nothing left, so the count below stays at one.
    ReleaseSkyboxMeshes();
    EXPECT_EQ(1, recorder.deleted);

    // Without a device there is nothing to release; the next draw makes its mesh again.
    DrawSkyboxMaterial(*sky, recorder);
    SetGfxDevice(nullptr);
    ReleaseSkyboxMeshes();
    SetGfxDevice(&recorder);
    // Two buffers have been made by now but still only one deleted, since a release without a
    // device cannot reach DeleteVertexBuffer.
    EXPECT_EQ(1, recorder.deleted);
    EXPECT_EQ(2u, recorder.buffers.size());
}

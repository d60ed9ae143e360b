/*
 * Checks the geometry drawn for deferred lights by recording the immediate-mode calls instead of
 * rasterizing them. A light quad sends viewport corners as vertices and the matching camera-space
 * points as normals, so the tests compare the two lists index by index. The lists grow with each
 * call and are not cleared, which is why the tests first assert that exactly one quad with four
 * vertices was drawn.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/RenderLoops/DeferredLightGeometry.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"

namespace
{
// Records the immediate-mode quad's vertices and normals.
class LightQuadRecordingDevice : public LoopTestDevice
{
public:
    // Quads are counted here, at the start of a primitive; ImmediateEnd has nothing left to do.
    void ImmediateBegin(GfxPrimitiveType, const ChannelAssigns*) override { ++quads; }
    void ImmediateNormal(float x, float y, float z) override { normals.emplace_back(x, y, z); }
    void ImmediateVertex(float x, float y, float z) override { vertices.emplace_back(x, y, z); }
    void ImmediateEnd() override {}

    int quads = 0;
    std::vector<Vector3f> normals, vertices;
};

class DeferredLightGeometryTest : public RenderLoopTest
{
protected:
    LightQuadRecordingDevice recording;
};
} // namespace

// The corners run left-bottom, left-top, right-top, right-bottom, so entries 0 and 3 share a
// height and differ in x alone. The last argument, 4, shows up as the depth of the points in the
// normals, while the vertices keep z at 0.
TEST_F(DeferredLightGeometryTest, TheQuadCarriesTheCameraSpaceCornersAndLeavesTheMatricesAsTheyWere)
{
    GfxDevice& device = GetGfxDevice();
    // A view matrix other than the identity is set first, so that a draw that failed to restore it
    // would show up in the comparison at the end.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetViewMatrix(view);
    const Matrix4x4f projection = device.GetProjectionMatrix();
    ChannelAssigns channels;

    DrawLightQuad(*camera, channels, 0.25f, 0.75f, 0.0f, 1.0f, 4.0f);
    ASSERT_EQ(1, recording.quads);
    ASSERT_EQ(4u, recording.vertices.size());
    ASSERT_EQ(4u, recording.normals.size());
    const float expectedCorners[4][2] = {{0.25f, 0.0f}, {0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Vector3f(expectedCorners[i][0], expectedCorners[i][1], 0.0f), recording.vertices[size_t(i)]) << i;
        const Vector3f expected = camera->ViewportToCameraPoint(Vector3f(expectedCorners[i][0], expectedCorners[i][1], 4.0f));
        EXPECT_EQ(expected, recording.normals[size_t(i)]) << i;
    }
    EXPECT_LT(recording.normals[0].x, recording.normals[3].x) << "left corner left of the right one";
    EXPECT_TRUE(device.GetViewMatrix().Equals(view, 0.0f));
    EXPECT_TRUE(device.GetProjectionMatrix().Equals(projection, 0.0f));
}

TEST_F(DeferredLightGeometryTest, ALightWhoseMeshIsMissingIsDrawnAsItsScreenQuadBeyondTheNearPlane)
{
    {
        // The capture lives for this block alone and takes in what loading the meshes logs.
        LogCapture quiet;
        LoadDeferredLightMeshes();
    }
    DeferredLightShape light;
    light.type = kDeferredPointLight;
    // The light itself asks for a mesh, so the quad recorded below comes from the fallback.
    light.drawnAsQuad = false;
    light.screenRect = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
    light.localToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    light.range = 2.0f;
    light.cotanHalfSpotAngle = 1.0f;
    ChannelAssigns channels;
    DrawLightGeometry(*camera, light, channels);
    ASSERT_EQ(1, recording.quads);
    ASSERT_EQ(4u, recording.vertices.size());
    EXPECT_FLOAT_EQ(0.1f, recording.vertices[0].x);
    EXPECT_FLOAT_EQ(0.2f, recording.vertices[0].y);
    // The rectangle is given as x, y, width and height, so the corner opposite the first is (0.1 +
    // 0.3, 0.2 + 0.4) = (0.4, 0.6).
    EXPECT_FLOAT_EQ(0.4f, recording.vertices[2].x);
    EXPECT_FLOAT_EQ(0.6f, recording.vertices[2].y);
    // The quad lies slightly past the near plane, at 1.001 times its distance.
    const Vector3f nearCorner =
        camera->ViewportToCameraPoint(Vector3f(0.1f, 0.2f, camera->GetProjectionNear() * 1.001f));
    EXPECT_EQ(nearCorner, recording.normals[0]);
}

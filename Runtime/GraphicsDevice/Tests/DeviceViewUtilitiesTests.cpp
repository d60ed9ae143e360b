/*
 * Checks the helpers that round rectangles to pixels, build and load orthographic matrices,
 * extract clip planes, and save and restore the matrices of a device. Expected numbers are worked
 * out by hand or, for clip planes, recomputed from projection and view and compared with the
 * built-in vectors the device holds. A device subclass notes one letter per matrix load, so the
 * order of a restore can be checked as well as its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

namespace
{
// Records the order of matrix loads and can ask for half-texel offsets.
class MatrixOrderDevice : public TestGfxDevice
{
public:
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        // The call is still passed on, so the getters return real matrices that can be compared
        // after a restore.
        order += 'W';
        TestGfxDevice::SetWorldMatrix(matrix);
    }
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        order += 'V';
        TestGfxDevice::SetViewMatrix(matrix);
    }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        order += 'P';
        TestGfxDevice::SetProjectionMatrix(matrix);
    }
    // Raises a flag of the base class. Nothing here lowers it again, so a test checks the plain
    // behaviour first.
    void UseHalfTexelOffset() { m_UsesHalfTexelOffset = true; }

    // One letter per load, in call order. The restore tests clear it just before their scope ends,
    // which leaves only the loads made by the destructor.
    std::string order;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, y, z));
    return matrix;
}

// Recomputes the six planes and compares them with the vectors stored at consecutive indices from
// kShaderVecCameraWorldClipPlanes0. The world matrix plays no part, because the planes are in
// world space.
void ExpectClipPlanesOf(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    // Gives projection * view, which takes world points to clip space. The order matters: swapped
    // factors would yield other planes.
    Matrix4x4f viewProjection = projection;
    viewProjection *= view;
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    for (int i = 0; i < 6; ++i)
    {
        // The normal is stored in x, y and z, the distance in w.
        const Vector4f& stored = device.GetBuiltinParamValues().GetVector(kShaderVecCameraWorldClipPlanes0 + i);
        EXPECT_FLOAT_EQ(stored.x, planes[i].normal.x) << "plane " << i;
        EXPECT_FLOAT_EQ(stored.y, planes[i].normal.y) << "plane " << i;
        EXPECT_FLOAT_EQ(stored.z, planes[i].normal.z) << "plane " << i;
        EXPECT_FLOAT_EQ(stored.w, planes[i].distance) << "plane " << i;
    }
}
} // namespace

TEST(DeviceViewUtilities, RoundRectToPixelsTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int maxInt = std::numeric_limits<int>::max();
    const int minInt = std::numeric_limits<int>::min();
    // Position and far edge are rounded separately, and the size is their difference. In the first
    // row x = 0.4 gives 0 and the right edge 0.4 + 10.2 = 10.6 gives 11, so the width is 11,
    // although 10.2 alone would round to 10.
    struct Row
    {
        Rectf rect;
        // Halves of a position round up, below zero too: -2.5 becomes -2. In that row the right
        // edge, -1.5, ends at 0, so the width is 0 - (-2) = 2. For x at minus infinity the
        // position is the smallest int, and 0 minus that does not fit an int, so the width is held
        // at the largest one.
        RectInt expected;
    } rows[] = {
        {{0.4f, 0.6f, 10.2f, 9.9f}, {0, 1, 11, 10}},
        // Right edge 1.8 truncates to 1, top edge 1.0 to 1.
        {{-0.7f, -1.5f, 2.0f, 2.0f}, {-1, -1, 2, 2}},
        {{0.5f, 1.49f, 3.0f, 0.0f}, {1, 1, 3, 0}},
        {{-2.5f, -0.5f, 1.0f, 1.0f}, {-2, 0, 2, 1}},
        // An edge left of 0 ends at pixel 0.
        {{-5.0f, -5.0f, 2.0f, 2.0f}, {-5, -5, 5, 5}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
        // Conversions outside the int range or of non-finite values are settled, not undefined.
        {{nan, nan, nan, nan}, {0, 0, 0, 0}},
        {{inf, 0.0f, 1.0f, 1.0f}, {maxInt, 0, 0, 1}},
        {{-inf, 0.0f, 1.0f, 1.0f}, {minInt, 0, maxInt, 1}},
        {{0.0f, 1e20f, 1.0f, 1e20f}, {0, maxInt, 1, 0}},
    };
    for (const Row& row : rows)
    {
        const RectInt result = RoundRectToPixels(row.rect);
        EXPECT_TRUE(result == row.expected)
            << "rect (" << row.rect.x << ", " << row.rect.y << ", " << row.rect.width << ", " << row.rect.height
            << ") gave (" << result.x << ", " << result.y << ", " << result.width << ", " << result.height << ")";
    }
}

TEST(DeviceViewUtilities, PixelOrthoMatrixMapsTheRectOntoClipSpace)
{
    // The rect is given as position and size, so its far corner is (10 + 200, 20 + 100) = (210,
    // 120).
    const Matrix4x4f matrix = MakePixelOrthoMatrix(Rectf(10.0f, 20.0f, 200.0f, 100.0f));
    // The two points also pin the depth range: z = 1 maps to -1 and z = -100 to 1, as the view
    // looks down -z.
    const Vector3f lowerLeft = matrix.MultiplyPoint3(Vector3f(10.0f, 20.0f, 1.0f));
    const Vector3f upperRight = matrix.MultiplyPoint3(Vector3f(210.0f, 120.0f, -100.0f));
    EXPECT_FLOAT_EQ(lowerLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(lowerLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(lowerLeft.z, -1.0f);
    EXPECT_FLOAT_EQ(upperRight.x, 1.0f);
    EXPECT_FLOAT_EQ(upperRight.y, 1.0f);
    EXPECT_FLOAT_EQ(upperRight.z, 1.0f);
}

TEST(DeviceViewUtilities, OrthographicMatrixGivesSixAxisAlignedPlanesAtDistanceOne)
{
    Matrix4x4f ortho;
    // Near -1 and far 1 place the near plane at z = 1 and the far plane at z = -1. The origin is
    // then one unit inside all six planes.
    ortho.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    Plane planes[6];
    ExtractProjectionPlanes(ortho, planes);
    // Left, right, bottom, top, near, far; the view space looks down -z, so near faces -z.
    const Vector3f normals[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                 Vector3f(0, -1, 0), Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(planes[i].normal.x, normals[i].x) << "plane " << i;
        EXPECT_FLOAT_EQ(planes[i].normal.y, normals[i].y) << "plane " << i;
        EXPECT_FLOAT_EQ(planes[i].normal.z, normals[i].z) << "plane " << i;
        EXPECT_FLOAT_EQ(planes[i].distance, 1.0f) << "plane " << i;
    }
}

TEST(DeviceViewUtilities, PerspectivePlanesAreNormalisedAndContainTheViewVolume)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    Plane planes[6];
    ExtractProjectionPlanes(perspective, planes);
    for (int i = 0; i < 6; ++i)
    {
        // Distances to points are true lengths only if the normal has length 1, which a
        // perspective matrix does not give without normalising.
        EXPECT_NEAR(Magnitude(planes[i].normal), 1.0f, 1e-5f) << "plane " << i;
        // This point is on the view axis between near and far. Positive distances to all six
        // planes mean that the normals point inwards.
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -10.0f)), 0.0f) << "plane " << i;
    }
    // Planes 4 and 5 are near and far, so the axis points at depth 0.3 and 100 lie on them. The
    // far check has the wider tolerance because its numbers are larger.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -0.3f)), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -100.0f)), 0.0f, 1e-2f);
}

TEST(DeviceViewUtilities, ClipPlaneParametersAreTheNamedBuiltins)
{
    for (int i = 0; i < 6; ++i)
    {
        int index = -1;
        // The indices have to be consecutive, because ExpectClipPlanesOf reaches plane i by adding
        // i to the first one.
        ASSERT_TRUE(FindBuiltinVectorParam(("zolva_CameraWorldClipPlanes" + std::to_string(i)).c_str(), index));
        EXPECT_EQ(index, kShaderVecCameraWorldClipPlanes0 + i);
    }
}

TEST(DeviceViewUtilities, MatrixStateRestoresProjectionViewWorldInOrderWithClipPlanes)
{
    MatrixOrderDevice device;
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, 1.0f, 1.0f, 50.0f);
    const Matrix4x4f view = Translation(0.0f, 0.0f, -5.0f);
    const Matrix4x4f world = Translation(3.0f, 0.0f, 0.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    {
        // Takes the three matrices set above. Its destructor puts them back at the end of the
        // block, after all three have been replaced.
        DeviceMatrixState saved(device);
        LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
        device.SetWorldMatrix(Translation(9.0f, 9.0f, 9.0f));
        device.order.clear();
    }
    EXPECT_EQ(device.order, "PVW");
    // Tolerance 0 asks for exactly the saved values, so a restore that recomputes them with
    // rounding would fail.
    EXPECT_TRUE(device.GetProjectionMatrix().Equals(projection, 0.0f));
    EXPECT_TRUE(device.GetViewMatrix().Equals(view, 0.0f));
    EXPECT_TRUE(device.GetWorldMatrix().Equals(world, 0.0f));
    // The matrices could be right while the planes still belong to the replaced ones, so the
    // planes are checked separately.
    ExpectClipPlanesOf(device, projection, view);
}

TEST(DeviceViewUtilities, ViewProjectionStateRestoresProjectionThenViewAndKeepsTheWorld)
{
    MatrixOrderDevice device;
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -2.0f, 2.0f, 0.1f, 10.0f);
    const Matrix4x4f view = Translation(1.0f, 2.0f, -3.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    const Matrix4x4f world = Translation(0.0f, 7.0f, 0.0f);
    {
        DeviceViewProjectionState saved(device);
        // The first flag also resets the view, so both saved matrices are really replaced before
        // the restore.
        LoadPixelMatrix(Rectf(0.0f, 0.0f, 64.0f, 32.0f), device, true, false);
        // Set inside the scope and expected to survive it, since this state object leaves the
        // world matrix alone.
        device.SetWorldMatrix(world);
        device.order.clear();
    }
    EXPECT_EQ(device.order, "PV");
    EXPECT_TRUE(device.GetProjectionMatrix().Equals(projection, 0.0f));
    EXPECT_TRUE(device.GetViewMatrix().Equals(view, 0.0f));
    EXPECT_TRUE(device.GetWorldMatrix().Equals(world, 0.0f));
    ExpectClipPlanesOf(device, projection, view);
}

TEST(DeviceViewUtilities, PixelMatrixTakesAHalfTexelOffsetOnlyWhereTheDeviceNeedsOne)
{
    const Rectf rect(0.0f, 0.0f, 100.0f, 50.0f);
    const Matrix4x4f plain = MakePixelOrthoMatrix(rect);

    MatrixOrderDevice device;
    device.SetViewMatrix(Translation(1.0f, 1.0f, 1.0f));
    // With false as the third argument the view keeps its translation, with true it becomes the
    // identity.
    LoadPixelMatrix(rect, device, false, false);
    EXPECT_TRUE(device.GetProjectionMatrix().Equals(plain, 0.0f));
    EXPECT_FALSE(device.GetViewMatrix().IsIdentity(0.0f));
    LoadPixelMatrix(rect, device, true, false);
    EXPECT_TRUE(device.GetViewMatrix().IsIdentity(0.0f));

    // The back buffer: dx 0.5, dy -0.5; the flip negates dy.
    device.UseHalfTexelOffset();
    LoadPixelMatrix(rect, device, false, false);
    // The offset is in pixels and element (0, 0) scales it to clip space: 2 / 100 = 0.02 per
    // pixel, so the translation goes from -1 to -1.01. In y it is 2 / 50 = 0.04 per pixel, giving
    // -0.98, or -1.02 with the flip.
    EXPECT_FLOAT_EQ(device.GetProjectionMatrix().Get(0, 3), plain.Get(0, 3) - 0.5f * plain.Get(0, 0));
    EXPECT_FLOAT_EQ(device.GetProjectionMatrix().Get(1, 3), plain.Get(1, 3) + 0.5f * plain.Get(1, 1));
    LoadPixelMatrix(rect, device, false, true);
    EXPECT_FLOAT_EQ(device.GetProjectionMatrix().Get(1, 3), plain.Get(1, 3) - 0.5f * plain.Get(1, 1));
}

TEST(DeviceViewUtilities, FullScreenOrthoLoadsIdentityViewAndWorld)
{
    MatrixOrderDevice device;
    device.SetViewMatrix(Translation(1.0f, 2.0f, 3.0f));
    device.SetWorldMatrix(Translation(4.0f, 5.0f, 6.0f));
    LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
    Matrix4x4f expected;
    // x and y run from 0 to 1 whatever the target measures in pixels, and the depth range is the
    // one passed in.
    expected.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    EXPECT_TRUE(device.GetProjectionMatrix().Equals(expected, 0.0f));
    EXPECT_TRUE(device.GetViewMatrix().IsIdentity(0.0f));
    EXPECT_TRUE(device.GetWorldMatrix().IsIdentity(0.0f));
    ExpectClipPlanesOf(device, expected, device.GetViewMatrix());

    const Rectf rect(0.0f, 0.0f, 64.0f, 32.0f);
    // A second load has to refresh the planes, as those left from the unit square would not match
    // this rect.
    LoadPixelMatrix(rect, device, true, false);
    ExpectClipPlanesOf(device, MakePixelOrthoMatrix(rect), device.GetViewMatrix());
}

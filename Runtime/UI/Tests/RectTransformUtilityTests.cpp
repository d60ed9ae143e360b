#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
class RectTransformUtilityTest : public CanvasScreenTest
{
protected:
    // A rect transform of the given size whose pivot (x, y) sits at the anchored position, at scale
    // 1 in its parent (parenting keeps the world scale).
    RectTransform& MakeRect(const char* name, GameObject* parent, const Vector2f& anchor, const Vector2f& position,
                            const Vector2f& size, const Vector2f& pivot)
    {
        GameObject& gameObject = MakeGameObject(name, parent);
        RectTransform& rect = Add<RectTransform>(gameObject, kRectTransformClassID);
        rect.SetLocalScale(Vector3f(1, 1, 1));
        rect.SetAnchorMin(anchor);
        rect.SetAnchorMax(anchor);
        rect.SetPivot(pivot);
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return rect;
    }
};

void ExpectRectNear(const Rectf& actual, const Rectf& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-4f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-4f) << what;
}
} // namespace

// Without a camera the rectangle is compared with the point in screen pixels; its edges count.
TEST_F(RectTransformUtilityTest, OverlayRectanglesContainPointsInsideAndOnTheirEdges)
{
    // 100 x 50 at screen (10, 10), placed by its lower-left corner.
    RectTransform& rect = MakeRect("rect", nullptr, Vector2f(0, 0), Vector2f(10, 10), Vector2f(100, 50), Vector2f(0, 0));
    const struct
    {
        const char* what;
        Vector2f point;
        bool inside;
    } cases[] = {
        {"centre", Vector2f(60, 35), true},
        {"above", Vector2f(60, 70), false},
        {"left edge", Vector2f(10, 35), true},
        {"bottom edge", Vector2f(60, 10), true},
        {"top-right corner", Vector2f(110, 60), true},
        {"just left", Vector2f(9.9f, 35), false},
        {"just below", Vector2f(60, 9.9f), false},
        {"below and right", Vector2f(111, 9), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(&rect, c.point, nullptr), c.inside) << c.what;
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(-1000, -1000), nullptr));
}

TEST_F(RectTransformUtilityTest, PointInQuadDistanceMeasuresToTheNearestEdgeOutside)
{
    const Vector3f square[4] = {Vector3f(0, 0, 5), Vector3f(0, 10, 5), Vector3f(10, 10, 5), Vector3f(10, 0, 5)};
    EXPECT_EQ(RectTransformUtility::PointInQuadDistance(square, 5, 5), 0.0f);
    EXPECT_FLOAT_EQ(RectTransformUtility::PointInQuadDistance(square, 13, 5), 3.0f);
    EXPECT_FLOAT_EQ(RectTransformUtility::PointInQuadDistance(square, 13, 14), 5.0f) << "to the corner, at z = 0";
    EXPECT_FLOAT_EQ(RectTransformUtility::DistanceToSegment(Vector3f(1, 1, 0), Vector3f(2, 2, 0), Vector3f(2, 2, 0)),
                    std::sqrt(2.0f))
        << "a segment of no length is its point";
}

// With a camera the ray through the point must hit one of the quad's two triangles.
TEST_F(RectTransformUtilityTest, ACameraRayHitsEitherTriangleOfTheQuad)
{
    Camera& camera = Add<Camera>(MakeGameObject("camera"), Camera::kClassID);
    // 2 x 2 around the camera's axis, 10 in front of it: corners (-1, -1), (-1, 1), (1, 1), (1, -1).
    RectTransform& rect = MakeRect("rect", nullptr, Vector2f(0, 0), Vector2f(0, 0), Vector2f(2, 2), Vector2f(0.5f, 0.5f));
    rect.SetLocalPosition(Vector3f(0, 0, 10));
    const struct
    {
        const char* what;
        Vector3f world;
        bool hit;
    } cases[] = {
        {"upper-left triangle", Vector3f(-0.5f, 0.5f, 10), true},
        {"lower-right triangle", Vector3f(0.5f, -0.5f, 10), true},
        {"beside the quad", Vector3f(1.5f, 0, 10), false},
        {"above the quad", Vector3f(0, 1.2f, 10), false},
    };
    for (const auto& c : cases)
    {
        const Vector3f screen = camera.WorldToScreenPoint(c.world);
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(&rect, Vector2f(screen.x, screen.y), &camera), c.hit)
            << c.what;
    }
}

// The grid lies on whole screen pixels: on a 641-pixel-wide overlay the canvas's origin is at
// -320.5, so points snap to the halves between its own units.
TEST_F(RectTransformUtilityTest, PointsSnapToTheScreenPixelsOfTheCanvas)
{
    const struct
    {
        int width;
        int height;
        float scale;
        float x;
        float y;
        float expectedX;
        float expectedY;
    } cases[] = {
        {640, 1136, 1.0f, 10.3f, 20.6f, 10.0f, 21.0f},
        {640, 1136, 1.0f, 10.6f, -3.4f, 11.0f, -3.0f},
        {641, 1137, 1.0f, 10.3f, 20.6f, 10.5f, 20.5f},
        {641, 1137, 1.0f, 11.1f, 20.9f, 11.5f, 20.5f},
        {640, 1136, 2.0f, 10.3f, 20.6f, 10.5f, 20.5f},
    };
    for (const auto& c : cases)
    {
        SetScreen(c.width, c.height);
        Canvas& canvas = MakeCanvas("canvas");
        canvas.SetScaleFactor(c.scale);
        // As every frame places overlay canvases before anything draws.
        canvas.UpdateCanvasRectTransform(false);
        // The element sits at the canvas's centre, unrotated: element and canvas space agree.
        RectTransform& element = MakeRect("element", &canvas.GetGameObject(), Vector2f(0.5f, 0.5f), Vector2f(0, 0),
                                          Vector2f(10, 10), Vector2f(0.5f, 0.5f));
        const Vector2f snapped = RectTransformUtility::PixelAdjustPoint(Vector2f(c.x, c.y), &element, &canvas);
        EXPECT_NEAR(snapped.x, c.expectedX, 1e-4f) << c.width << " wide at scale " << c.scale << ", x " << c.x;
        EXPECT_NEAR(snapped.y, c.expectedY, 1e-4f) << c.width << " wide at scale " << c.scale << ", y " << c.y;
        canvas.SetEnabled(false);
    }
}

TEST_F(RectTransformUtilityTest, RectEdgesSnapInTheElementsOwnSpace)
{
    Canvas& canvas = MakeCanvas("canvas");
    canvas.UpdateCanvasRectTransform(false);
    // Lower-left corner at canvas (10.3, 20.6), 50.2 x 30.3.
    RectTransform& element = MakeRect("element", &canvas.GetGameObject(), Vector2f(0.5f, 0.5f), Vector2f(10.3f, 20.6f),
                                      Vector2f(50.2f, 30.3f), Vector2f(0, 0));
    // Edges at canvas x 10 and 61, y 21 and 51.
    ExpectRectNear(RectTransformUtility::PixelAdjustRect(&element, &canvas), Rectf(-0.3f, 0.4f, 51.0f, 30.0f), "overlay");

    // An ancestor off the grid moves the element with it: the error of its position is kept out.
    RectTransform& parent = MakeRect("parent", &canvas.GetGameObject(), Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0),
                                     Vector2f(0, 0), Vector2f(0, 0));
    RectTransform& child = MakeRect("child", &parent.GetGameObject(), Vector2f(0, 0), Vector2f(10, 0), Vector2f(10, 10),
                                    Vector2f(0, 0));
    const Vector3f offset = RectTransformUtility::PixelAdjustOffset(child, canvas.GetRectTransform(), 1.0f);
    EXPECT_NEAR(offset.x, -0.25f, 1e-6f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(offset.z, 0.0f);
    ExpectRectNear(RectTransformUtility::PixelAdjustRect(&child, &canvas), Rectf(-0.25f, 0.0f, 10.0f, 10.0f), "off-grid parent");
}

// Where there is no pixel grid the values pass through unchanged.
TEST_F(RectTransformUtilityTest, WorldCanvasesAndAZeroScaleLeaveValuesUnchanged)
{
    Canvas& world = MakeCanvas("world", nullptr, Canvas::kRenderModeWorld);
    RectTransform& element = MakeRect("element", &world.GetGameObject(), Vector2f(0.5f, 0.5f), Vector2f(10.3f, 20.6f),
                                      Vector2f(50.2f, 30.3f), Vector2f(0, 0));
    const Rectf unchanged = element.GetRect();
    const Vector2f point(10.3f, 20.6f);
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(&element, &world), unchanged);
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(point, &element, &world), point);

    Canvas& overlay = MakeCanvas("overlay");
    RectTransform* overlayRect = overlay.GetRectTransform();
    ASSERT_NE(overlayRect, nullptr);
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(&element, overlayRect, 0.0f), unchanged) << "root scale factor 0";
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(point, &element, overlayRect, 0.0f), point) << "root scale factor 0";

    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(point, nullptr, &overlay), point);
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(point, &element, nullptr), point);
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(&element, nullptr), unchanged);
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(nullptr, &overlay), Rectf(0, 0, 0, 0));
}

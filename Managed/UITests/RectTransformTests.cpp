/*
 * Checks the managed RectTransform methods and the layout helpers built on them: corners, insets,
 * sizes, flips and screen points. Tests lay out native rects through MakeRect and SetLayout, call
 * a managed RectTransformScenarios method on the wrapped rect, and compare either the text it
 * returns or the native rect it changed. The last test goes the other way, from a native call to
 * managed subscribers.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/RectTransform.h"

using namespace UITest;

namespace
{
class RectTransformTest : public testing::Test
{
protected:
    // The parent is set before any layout values, so a test's later SetLayout works against the
    // final parent. Without a parent the rect stays at the root.
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr)
    {
        auto* rect = static_cast<RectTransform*>(m_Scene.Make(name, "RectTransform")->GetTransform());
        if (parent != nullptr)
            rect->SetParent(parent, kLocalPositionStays);
        return rect;
    }

    // The pivot comes last here but first in the flip test's tables, so the arguments can't be
    // passed on in table order.
    static void SetLayout(RectTransform& rect, Vector2f anchorMin, Vector2f anchorMax, Vector2f position, Vector2f size, Vector2f pivot)
    {
        rect.SetAnchorMin(anchorMin);
        rect.SetAnchorMax(anchorMax);
        rect.SetAnchoredPosition(position);
        rect.SetSizeDelta(size);
        rect.SetPivot(pivot);
    }

    SceneFixture m_Scene;
};

// The tolerance absorbs float rounding in results such as 1 - 0.1; the label tells apart the many
// checks made in one loop.
void ExpectNear(const Vector2f& actual, const Vector2f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
}
} // namespace

TEST_F(RectTransformTest, LocalAndWorldCornersRunClockwiseFromTheBottomLeft)
{
    RectTransform* rect = MakeRect("Panel");
    rect->SetSizeDelta(Vector2f(100.0f, 50.0f));
    EXPECT_EQ(CallText("RectTransformScenarios", "LocalCorners", {Wrap(rect)}), "(-50,-25,0) (-50,25,0) (50,25,0) (50,-25,0)");

    rect->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    // At scale 2 the half size is 100 x 50, so x runs from 10 - 100 = -90 to 10 + 100 = 110 and y
    // from 20 - 50 = -30 to 20 + 50 = 70.
    rect->SetPosition(Vector3f(10.0f, 20.0f, 3.0f));
    // The fifth element is beyond the four corners and stays.
    EXPECT_EQ(CallText("RectTransformScenarios", "WorldCorners", {Wrap(rect)}),
              "(-90,-30,3) (-90,70,3) (110,70,3) (110,-30,3) (0,0,0)");
}

TEST_F(RectTransformTest, CornerArraysThatAreMissingOrShortAreRefusedWithAnError)
{
    RectTransform* rect = MakeRect("Panel");
    LogRecorder recorder;
    // The elements keep their (1,1,1), so a refused array is not even partly filled.
    EXPECT_EQ(CallText("RectTransformScenarios", "CornerArrayErrors", {Wrap(rect)}), "(1,1,1) (1,1,1) (1,1,1)");
    ASSERT_EQ(recorder.entries.size(), 4u);
    const char* expected[] = {
        "Calling GetLocalCorners with an array that is null or has less than 4 elements.",
        "Calling GetLocalCorners with an array that is null or has less than 4 elements.",
        "Calling GetWorldCorners with an array that is null or has less than 4 elements.",
        "Calling GetWorldCorners with an array that is null or has less than 4 elements.",
    };
    // Entries are compared by position: the two errors for local corners come before the two for
    // world corners.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(recorder.entries[i].text.substr(0, recorder.entries[i].text.find('\n')), expected[i]) << i;
}

// Printed as anchorMin anchorMax sizeDelta anchoredPosition.
TEST_F(RectTransformTest, InsetAndSizeFromEachParentEdge)
{
    // Edges 0 to 3 are left, right, top and bottom. Both anchors move to the edge, and the
    // position is the inset plus the part of the size between edge and pivot, negative from the
    // right and top. With inset 10 and size 30, the left gives 10 + 0.25 x 30 = 17.5 and the right
    // -(10 + 0.75 x 30) = -32.5. The other axis keeps its anchors, size and position.
    const struct
    {
        int edge;
        Vector2f pivot;
        const char* expected;
    } cases[] = {
        {0, Vector2f(0.25f, 0.75f), "(0,0.5) (0,0.5) (30,100) (17.5,0)"},
        {1, Vector2f(0.25f, 0.75f), "(1,0.5) (1,0.5) (30,100) (-32.5,0)"},
        {2, Vector2f(0.25f, 0.75f), "(0.5,1) (0.5,1) (100,30) (0,-17.5)"},
        {3, Vector2f(0.25f, 0.75f), "(0.5,0) (0.5,0) (100,30) (0,32.5)"},
        {2, Vector2f(0.5f, 0.5f), "(0.5,1) (0.5,1) (100,30) (0,-25)"},
    };
    for (const auto& c : cases)
    {
        RectTransform* rect = MakeRect("Panel");
        SetLayout(*rect, Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(0.0f, 0.0f), Vector2f(100.0f, 100.0f), c.pivot);
        int edge = c.edge;
        float inset = 10.0f, size = 30.0f;
        EXPECT_EQ(CallText("RectTransformScenarios", "InsetFromEdge", {Wrap(rect), &edge, &inset, &size}), c.expected) << c.edge;
    }
}

TEST_F(RectTransformTest, SizeWithCurrentAnchorsTakesOffTheParentsAnchoredShare)
{
    RectTransform* parent = MakeRect("Parent");
    parent->SetSizeDelta(Vector2f(300.0f, 200.0f));
    RectTransform* child = MakeRect("Child", parent);
    // The anchors span the parent's full width but none of its height. A width of 100 thus needs a
    // size delta of 100 - 300 = -200, while a height of 100 is stored as 100.
    SetLayout(*child, Vector2f(0.0f, 0.5f), Vector2f(1.0f, 0.5f), Vector2f(0.0f, 0.0f), Vector2f(7.0f, 9.0f), Vector2f(0.5f, 0.5f));
    int horizontal = 0, vertical = 1;
    float size = 100.0f;
    EXPECT_EQ(CallText("RectTransformScenarios", "SizeWithCurrentAnchors", {Wrap(child), &horizontal, &size}), "(-200,9)");
    // The x value is still -200 from the call before, as each call changes one axis.
    EXPECT_EQ(CallText("RectTransformScenarios", "SizeWithCurrentAnchors", {Wrap(child), &vertical, &size}), "(-200,100)");

    // Under a plain transform the parent's size is zero.
    Transform* plain = m_Scene.Make("Plain")->GetTransform();
    RectTransform* orphan = MakeRect("Orphan", plain);
    SetLayout(*orphan, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), Vector2f(7.0f, 9.0f), Vector2f(0.5f, 0.5f));
    // The anchors are stretched here too, but there is no parent size to take off: 100 - 0 x 1 =
    // 100.
    EXPECT_EQ(CallText("RectTransformScenarios", "SizeWithCurrentAnchors", {Wrap(orphan), &horizontal, &size}), "(100,9)");
}

TEST_F(RectTransformTest, FlipsMirrorOrTransposeChildrenFirst)
{
    // With keep, the parent's position and anchors stay and its pivot alone is mirrored or
    // transposed, plus its size for a transpose. Keep does not extend to children: a recursive
    // flip changes theirs in full.
    struct Case
    {
        const char* name;
        bool axes;
        bool keep;
        bool recursive;
        // pivot, anchoredPosition, anchorMin, anchorMax of the parent, then of the child
        Vector2f parent[4];
        Vector2f child[4];
    };
    const Vector2f parentStart[4] = {{0.2f, 0.3f}, {5.0f, 7.0f}, {0.2f, 0.1f}, {0.6f, 0.9f}};
    const Vector2f childStart[4] = {{0.1f, 0.4f}, {-3.0f, 2.0f}, {0.0f, 0.3f}, {0.5f, 0.7f}};
    // Mirroring negates x in the position and swaps the anchors' roles: the new minimum is 1 - 0.5
    // = 0.5 and the new maximum 1 - 0 = 1. The pivot's x becomes 1 - 0.1 = 0.9.
    const Vector2f childMirroredX[4] = {{0.9f, 0.4f}, {3.0f, 2.0f}, {0.5f, 0.3f}, {1.0f, 0.7f}};
    // Transposing swaps x and y in each pair, with no change of sign.
    const Vector2f childTransposed[4] = {{0.4f, 0.1f}, {2.0f, -3.0f}, {0.3f, 0.0f}, {0.7f, 0.5f}};
    const Case cases[] = {
        {"axis 0, keep, recursive", false, true, true, {{0.8f, 0.3f}, parentStart[1], parentStart[2], parentStart[3]}, {childMirroredX[0], childMirroredX[1], childMirroredX[2], childMirroredX[3]}},
        {"axis 0, not kept, alone", false, false, false, {{0.8f, 0.3f}, {-5.0f, 7.0f}, {0.4f, 0.1f}, {0.8f, 0.9f}}, {childStart[0], childStart[1], childStart[2], childStart[3]}},
        {"axes, keep, recursive", true, true, true, {{0.3f, 0.2f}, parentStart[1], parentStart[2], parentStart[3]}, {childTransposed[0], childTransposed[1], childTransposed[2], childTransposed[3]}},
        {"axes, not kept, alone", true, false, false, {{0.3f, 0.2f}, {7.0f, 5.0f}, {0.1f, 0.2f}, {0.9f, 0.6f}}, {childStart[0], childStart[1], childStart[2], childStart[3]}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform* parent = MakeRect("Parent");
        RectTransform* child = MakeRect("Child", parent);
        SetLayout(*parent, parentStart[2], parentStart[3], parentStart[1], Vector2f(10.0f, 20.0f), parentStart[0]);
        SetLayout(*child, childStart[2], childStart[3], childStart[1], Vector2f(4.0f, 6.0f), childStart[0]);
        m_Scene.AddScript(*parent->GetGameObjectPtr(), "ChildPivotLog");
        // The layout calls above already changed the parent, so the log is emptied to make its
        // first entry come from the flip.
        CallOk("ChildPivotLog", "Clear");

        int axis = 0;
        bool keep = c.keep, recursive = c.recursive;
        if (c.axes)
            CallOk("RectTransformScenarios", "FlipAxes", {Wrap(parent), &keep, &recursive});
        else
            CallOk("RectTransformScenarios", "FlipOnAxis", {Wrap(parent), &axis, &keep, &recursive});

        const RectTransform* rects[] = {parent, child};
        const Vector2f* expected[] = {c.parent, c.child};
        for (int r = 0; r < 2; ++r)
        {
            ExpectNear(rects[r]->GetPivot(), expected[r][0], r == 0 ? "parent pivot" : "child pivot");
            ExpectNear(rects[r]->GetAnchoredPosition(), expected[r][1], r == 0 ? "parent position" : "child position");
            ExpectNear(rects[r]->GetAnchorMin(), expected[r][2], r == 0 ? "parent anchorMin" : "child anchorMin");
            ExpectNear(rects[r]->GetAnchorMax(), expected[r][3], r == 0 ? "parent anchorMax" : "child anchorMax");
        }
        if (c.axes)
        {
            // The size is transposed whether or not the positioning is kept, from 10 x 20 to 20 x
            // 10.
            ExpectNear(parent->GetSizeDelta(), Vector2f(20.0f, 10.0f), "parent size");
            ExpectNear(child->GetSizeDelta(), c.recursive ? Vector2f(6.0f, 4.0f) : Vector2f(4.0f, 6.0f), "child size");
        }

        // When the parent's own rect first changes, the child is already in its final state.
        std::ostringstream childPivot;
        childPivot << c.child[0].x << "," << c.child[0].y;
        EXPECT_EQ(CallText("ChildPivotLog", "First"), childPivot.str());
    }
}

// Without a camera the screen point's ray starts at z = -100 and runs into the screen.
TEST_F(RectTransformTest, AScreenPointBecomesALocalPointWithoutACamera)
{
    // The rect's plane is hit straight ahead of the screen point, so the world x and y equal the
    // screen's. The local point takes off the position and divides by the scale: (100 - 30) / 2 =
    // 35 and (50 - 40) / 2 = 5. A plane at z = -200 lies behind the start at -100, which gives a
    // miss and zero points.
    const struct
    {
        const char* name;
        float z;
        float scale;
        const char* world;
        const char* local;
    } cases[] = {
        {"facing the screen", 0.0f, 1.0f, "hit (100,50,0)", "hit (70,10)"},
        {"further in, scaled", 5.0f, 2.0f, "hit (100,50,5)", "hit (35,5)"},
        {"behind the ray's start", -200.0f, 1.0f, "miss (0,0,0)", "miss (0,0)"},
    };
    for (const auto& c : cases)
    {
        RectTransform* rect = MakeRect("Panel");
        rect->SetLocalScale(Vector3f(c.scale, c.scale, 1.0f));
        rect->SetAnchoredPosition(Vector2f(30.0f, 40.0f));
        rect->SetPosition(Vector3f(30.0f, 40.0f, c.z));
        float x = 100.0f, y = 50.0f;
        EXPECT_EQ(CallText("RectTransformScenarios", "ScreenToWorld", {Wrap(rect), &x, &y}), c.world) << c.name;
        EXPECT_EQ(CallText("RectTransformScenarios", "ScreenToLocal", {Wrap(rect), &x, &y}), c.local) << c.name;
    }
}

TEST_F(RectTransformTest, AnEngineReapplyReachesTheManagedSubscribers)
{
    RectTransform* rect = MakeRect("Driven");
    CallOk("RectTransformScenarios", "SubscribeReapply");
    rect->SendReapplyDrivenProperties();
    // The subscriber's text names the rect the native call was made on, which shows that the right
    // object reached the managed side.
    EXPECT_EQ(CallText("RectTransformScenarios", "UnsubscribeReapply"), "Driven");

    // Without subscribers the engine's call does nothing and logs nothing.
    LogRecorder recorder;
    rect->SendReapplyDrivenProperties();
    EXPECT_TRUE(recorder.entries.empty());
}

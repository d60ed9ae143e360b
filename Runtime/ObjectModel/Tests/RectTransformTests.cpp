/*
 * Checks how a rect transform turns anchors, pivot, anchored position and size delta into a
 * rectangle and a local position, and how it reacts when its position, parent or size changes. The
 * fixture builds small hierarchies on top of the shared transform test support, whose recorder
 * logs messages as strings that the tests compare in order. Canvases are parentless rects, so
 * their size delta is their whole size. The sprite query and the reapply callback are static hooks
 * on the class, which makes them shared by the tests and cleared after each one.
 */
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Tests/TransformTestSupport.h"

namespace
{
using Events = std::vector<std::string>;

class RectTransformTest : public TransformHierarchyTest
{
protected:
    // Both hooks are static, so one left installed would still be active in the next test. They go
    // before the base class tears down its own state.
    void TearDown() override
    {
        RectTransform::SetSpriteQuery(nullptr);
        RectTransform::SetReapplyCallback(nullptr);
        TransformHierarchyTest::TearDown();
    }

    // The explicit class ID makes the shared factory build a rect transform; the tests use Make
    // without one for a plain transform.
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr)
    {
        return Make<RectTransform>(name, parent, kRectTransformClassID);
    }

    // A root rect transform whose rectangle is (-w/2, -h/2, w, h) around its pivot at the origin.
    RectTransform* MakeCanvas(const char* name, float width, float height)
    {
        RectTransform* canvas = MakeRect(name);
        canvas->SetSizeDelta(Vector2f(width, height));
        // Drops what building the canvas has logged, so a test starts from an empty event list.
        RecordedEvents().clear();
        return canvas;
    }
};

// Compares each component within 1e-4, because the expected values come from float products of
// anchors and sizes. The label tells table rows apart in a failure.
void ExpectRect(const Rectf& actual, const Rectf& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-4f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-4f) << what;
}

// Keeps events whose text contains the name, in their logged order, so order can be compared while
// unrelated events are ignored. It returns a copy and leaves the log as it was, so a later call
// sees earlier matches again unless the log is cleared.
Events OnlyMessage(const char* name)
{
    Events filtered;
    for (const std::string& event : RecordedEvents())
    {
        if (event.find(name) != std::string::npos)
            filtered.push_back(event);
    }
    return filtered;
}

// With no parent rectangle to anchor to, the default 100 by 100 size and centred pivot give (-50,
// -50, 100, 100). Reading the rectangle must not flatten z: the 7 has to survive exactly, hence
// the zero tolerance.
TEST_F(RectTransformTest, NewRectUnderAPlainTransform)
{
    Transform* plain = Make("plain");
    plain->SetLocalPosition(Vector3f(5, 5, 5));
    RectTransform* rect = MakeRect("rect", plain);
    rect->SetLocalPosition(Vector3f(0, 0, 7));
    ExpectRect(rect->GetRect(), Rectf(-50, -50, 100, 100), "rect");
    ExpectNear(rect->GetLocalPosition(), Vector3f(0, 0, 7), 0.0f, "local position keeps z");
}

// Per axis, size = (anchorMax - anchorMin) * parent size + sizeDelta, the rectangle starts at
// -pivot * size, and the local position is the parent's minimum + parent size * the anchor point
// at the pivot + anchoredPosition. Last row in x: 0.5 * 400 + 10 = 210, start -0.5 * 210 = -105,
// position -200 + 400 * 0.5 + 30 = 30. In y: 200 - 40 = 160, start 0, position -100 + 0 - 10 =
// -110.
TEST_F(RectTransformTest, PlacementByAnchorsPivotAndSize)
{
    struct Case
    {
        Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
        Rectf rect;
        Vector2f localPosition;
    };
    // The rows cover full stretch, a centred point, two corners, stretch along one axis, an
    // off-centre pivot, and partial stretch with every input in play.
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {-200, -100, 400, 200}, {0, 0}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.5f, 0.5f}, {-50, -50, 100, 100}, {0, 0}},
        {{0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}, {0, 0, 100, 50}, {-190, -80}},
        {{1, 1}, {1, 1}, {-5, -5}, {40, 60}, {1, 1}, {-40, -60, 40, 60}, {195, 95}},
        {{0, 0.5f}, {1, 0.5f}, {0, 0}, {-20, 30}, {0.5f, 0.5f}, {-190, -15, 380, 30}, {0, 0}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.25f, 0.75f}, {-25, -75, 100, 100}, {0, 0}},
        {{0.25f, 0}, {0.75f, 1}, {30, -10}, {10, -40}, {0.5f, 0}, {-105, 0, 210, 160}, {30, -110}},
    };
    RectTransform* parent = MakeCanvas("parent", 400, 200);
    ExpectRect(parent->GetRect(), Rectf(-200, -100, 400, 200), "parent");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        RectTransform* rect = MakeRect("rect", parent);
        rect->SetAnchorMin(c.anchorMin);
        rect->SetAnchorMax(c.anchorMax);
        rect->SetPivot(c.pivot);
        rect->SetSizeDelta(c.sizeDelta);
        // Set last, so the exact comparison below shows that computing the rectangle and the local
        // position leaves the stored value untouched.
        rect->SetAnchoredPosition(c.anchoredPosition);
        const std::string label = "case " + std::to_string(i);
        ExpectRect(rect->GetRect(), c.rect, label);
        ExpectNear(rect->GetLocalPosition(), Vector3f(c.localPosition.x, c.localPosition.y, 0), 1e-4f, label);
        EXPECT_EQ(rect->GetAnchoredPosition(), c.anchoredPosition) << label;
    }
}

// Default anchors sit at the parent's centre, which is its pivot at the origin, so anchored and
// local x and y agree here. A local move of 10 in x therefore turns (3, 4) into (13, 4) without
// changing the size.
TEST_F(RectTransformTest, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    RectTransform* parent = MakeCanvas("parent", 400, 200);
    RectTransform* rect = MakeRect("rect", parent);
    rect->SetAnchoredPosition(Vector2f(3, 4));
    rect->SetLocalPosition(rect->GetLocalPosition() + Vector3f(10, 0, 0));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(13, 4));
    ExpectRect(rect->GetRect(), Rectf(-50, -50, 100, 100), "size unchanged");

    // The canvas sits at the world origin, so world zero is also anchored zero.
    rect->SetPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(0, 0));
}

// The rows show the rule: bit 0x01 must be set for the anchored position to follow, 0x02 and 0x08
// neither trigger nor block it, and 0x40 or 0x80 beside 0x01 suppresses it. The follows column is
// read only for masks without kParentChanged.
TEST_F(RectTransformTest, HandlerReactsOnlyToPlainPositionAndParentChanges)
{
    struct Case
    {
        int mask;
        bool follows;
    };
    const Case cases[] = {
        {0x01, true},
        {0x03, true},
        {0x0B, true},
        {0x41, false},
        {0x81, false},
        {0x02, false},
        {0x08, false},
        {0x21, true},
    };
    RectTransform* parent = MakeCanvas("parent", 400, 200);
    for (const Case& c : cases)
    {
        // A new rect for every mask, because a handler call that follows the position changes the
        // stored anchored position and would spoil the next row.
        RectTransform* rect = MakeRect("rect", parent);
        // Stored without an announcement, so only the handler call under test can react.
        rect->SetLocalPositionDeferred(Vector3f(7, 0, 0));
        rect->OnTransformChanged(c.mask);
        if (c.mask & kParentChanged)
        {
            // A parent change re-places the rect from its anchors instead.
            EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(0, 0)) << "mask " << c.mask;
            ExpectNear(rect->GetLocalPosition(), Vector3f(0, 0, 0), 0.0f, "parent change");
            continue;
        }
        EXPECT_EQ(rect->GetAnchoredPosition(), c.follows ? Vector2f(7, 0) : Vector2f(0, 0)) << "mask " << c.mask;
    }

    // The rect's own recalculation, announced with its pending position bit, is ignored too.
    RectTransform* rect = MakeRect("rect", parent);
    rect->SetLocalPositionDeferred(Vector3f(7, 0, 0));
    rect->SendTransformChanged(kPositionChanged | kRecalculated);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(0, 0));
}

// The rect measures 400 - 100 by 200 - 50, that is 300 by 150, and its pivot is at (10, 5) in the
// world. Both must survive the move. The size compared is the one in the rect's own units, so it
// stays 300 by 150 even under the parent scaled by 2.
TEST_F(RectTransformTest, ReparentingKeepsSizeAndWorldPosition)
{
    struct Case
    {
        Vector2f newParentPosition;
        Vector3f newParentScale;
        float newParentAngle;
    };
    const Case cases[] = {
        {{30, 40}, {1, 1, 1}, 0},
        {{-100, 25}, {2, 2, 2}, 0},
        {{0, 0}, {0.5f, 0.5f, 1}, 90},
    };
    for (const Case& c : cases)
    {
        RectTransform* oldParent = MakeCanvas("old", 400, 200);
        RectTransform* newParent = MakeCanvas("new", 300, 300);
        newParent->SetAnchoredPosition(c.newParentPosition);
        newParent->SetLocalScale(c.newParentScale);
        // The factor is pi / 180, so the table's 90 is passed on as about 1.5708.
        newParent->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, c.newParentAngle * 0.017453294f)));
        RectTransform* rect = MakeRect("rect", oldParent);
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(1, 1));
        rect->SetSizeDelta(Vector2f(-100, -50));
        rect->SetAnchoredPosition(Vector2f(10, 5));
        // Both values are taken before the move, since reparenting recomputes the placement
        // against a 300 by 300 parent.
        const Rectf before = rect->GetRect();
        const Vector3f worldPosition = rect->GetPosition();

        ASSERT_TRUE(rect->SetParent(newParent, kWorldPositionStays));
        const std::string label = "parent at " + std::to_string(c.newParentPosition.x);
        const Rectf after = rect->GetRect();
        EXPECT_NEAR(after.width, before.width, 1e-3f) << label;
        EXPECT_NEAR(after.height, before.height, 1e-3f) << label;
        ExpectNear(rect->GetPosition(), worldPosition, 1e-3f, label + " world position");
        // The local position stays on the pivot point of the new placement.
        ExpectNear(rect->GetLocalPosition(), rect->CalculatePivotPosition(), 1e-3f, label + " pivot");
    }
}

// Widening the canvas from 400 to 600 makes stretched 600 wide and inner, anchored to its left
// half, 300 wide. Messages arrive children first. The fixed child gets none because its anchors
// coincide and its size stays 100 by 100, and the rect below the plain transform is not reached
// either.
TEST_F(RectTransformTest, SizeChangesReachRectChildrenOnly)
{
    RectTransform* parent = MakeCanvas("parent", 400, 200);
    RectTransform* stretched = MakeRect("stretched", parent);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    stretched->SetSizeDelta(Vector2f(0, 0));
    RectTransform* inner = MakeRect("inner", stretched);
    inner->SetAnchorMin(Vector2f(0, 0));
    inner->SetAnchorMax(Vector2f(0.5f, 1));
    inner->SetSizeDelta(Vector2f(0, 0));
    Transform* plain = Make("plain", stretched);
    RectTransform* underPlain = MakeRect("underPlain", plain);
    RectTransform* fixed = MakeRect("fixed", parent);
    // Building the hierarchy changes sizes too, so those messages must be gone before the change
    // under test.
    RecordedEvents().clear();

    parent->SetSizeDelta(Vector2f(600, 200));
    EXPECT_EQ(OnlyMessage("OnRectTransformDimensionsChange"),
              (Events{"message:OnRectTransformDimensionsChange:inner", "message:OnRectTransformDimensionsChange:stretched",
                      "message:OnRectTransformDimensionsChange:parent"}));
    ExpectRect(inner->GetRect(), Rectf(-150, -100, 300, 200), "inner");
    ExpectRect(fixed->GetRect(), Rectf(-50, -50, 100, 100), "fixed");
    ExpectRect(underPlain->GetRect(), Rectf(-50, -50, 100, 100), "under a plain transform");

    RecordedEvents().clear();
    // Setting the same size again changes no dimensions and must send nothing.
    parent->SetSizeDelta(Vector2f(600, 200));
    EXPECT_EQ(OnlyMessage("OnRectTransformDimensionsChange"), Events{});
}

// An all-zero rectangle counts as not yet computed, so reading it runs the placement again. The
// disturbed position makes this visible: each read puts (9, 9) back to (0, 0), and the second pass
// shows that the first result was not kept.
TEST_F(RectTransformTest, AllZeroRectIsRecomputedOnEveryCall)
{
    RectTransform* rect = MakeRect("point");
    rect->SetSizeDelta(Vector2f(0, 0));
    for (int call = 0; call < 2; ++call)
    {
        rect->SetLocalPositionDeferred(Vector3f(9, 9, 0));
        ExpectRect(rect->GetRect(), Rectf(0, 0, 0, 0), "rect");
        ExpectNear(rect->GetLocalPosition(), Vector3f(0, 0, 0), 0.0f, "pivot restored by the recomputation");
    }
}

// The query hook is a plain function without captures, so each row hands it its answer through
// these two globals.
RectTransformSpriteInfo g_Sprite;
bool g_HasSprite = false;

bool QuerySprite(Component&, RectTransformSpriteInfo& info)
{
    info = g_Sprite;
    return g_HasSprite;
}

// Size is the first pair divided by the middle number, and pivot is the negated last pair divided
// by that size: 200 / 100 = 2 wide, 0.5 / 2 = 0.25. A zero width cannot be divided by, so that
// axis gets 0.5. A renderer without a sprite gives 1 by 1, and no renderer gives the default 100
// by 100.
TEST_F(RectTransformTest, ResetFitsTheSprite)
{
    struct Case
    {
        const char* name;
        bool hasRenderer;
        bool hasSprite;
        RectTransformSpriteInfo sprite;
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    const Case cases[] = {
        {"no renderer", false, false, {}, {100, 100}, {0.5f, 0.5f}},
        {"no sprite", true, false, {}, {1, 1}, {0.5f, 0.5f}},
        {"sprite", true, true, {{200, 100}, 100, {-0.5f, -0.25f}}, {2, 1}, {0.25f, 0.25f}},
        {"empty sprite", true, true, {{0, 100}, 100, {0, -0.5f}}, {0, 1}, {0.5f, 0.5f}},
    };
    RectTransform::SetSpriteQuery(&QuerySprite);
    for (const Case& c : cases)
    {
        RectTransform* rect = MakeRect("sprite");
        if (c.hasRenderer)
        {
            // The sprite renderer's class only matters through the component list's class entry.
            AddRecorder(rect->GetGameObject(), "renderer");
            rect->GetGameObject().GetComponentContainerInternal().back().classID = 212;
        }
        // Must be in place before Reset, which asks the query for the sprite.
        g_HasSprite = c.hasSprite;
        g_Sprite = c.sprite;
        rect->Reset();
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta) << c.name;
        EXPECT_EQ(rect->GetPivot(), c.pivot) << c.name;
    }
}

// The first deactivation neither sends the message nor reapplies. Before the second, the argument
// becomes 1 and a manager is put in slot 5; then the message reaches the rect and its plain child,
// parent first, and the callback runs once. Awaking after load runs it once more.
TEST_F(RectTransformTest, RemovalIsBroadcastAndDrivenPropertiesReapplied)
{
    RectTransform* rect = MakeRect("removed");
    Make("child", rect);
    int reapplied = 0;
    // A lambda without captures can become a function pointer and may still use a static local, so
    // the counter is reached through this pointer. It has to be set before the callback can run.
    static int* s_Count = nullptr;
    s_Count = &reapplied;
    RectTransform::SetReapplyCallback([](RectTransform&) { ++*s_Count; });

    rect->Deactivate(0);
    EXPECT_EQ(OnlyMessage("OnRectTransformRemoved"), Events{});
    EXPECT_EQ(reapplied, 0) << "no scripting manager";

    Object* scriptingManager = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(5, scriptingManager);
    rect->Deactivate(1);
    EXPECT_EQ(OnlyMessage("OnRectTransformRemoved"),
              (Events{"message:OnRectTransformRemoved:removed", "message:OnRectTransformRemoved:child"}));
    EXPECT_EQ(reapplied, 1);
    rect->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(reapplied, 2);
    // The slot is emptied before the object is destroyed, so it does not point at a dead manager.
    SetGameManagerAt(5, nullptr);
    DestroySingleObject(scriptingManager);
}
} // namespace

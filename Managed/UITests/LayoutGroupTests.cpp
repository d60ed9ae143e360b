/*
 * Drives horizontal and vertical stack groups through managed scenario calls and compares the
 * resulting places and totals as text. A test puts a stack on a root rect, adds children of fixed
 * sizes and steps a frame; layout runs inside that frame, so places and totals are read after it.
 * The last two tests put a recording element below the group instead and use the event log that
 * Frame() returns as proof that a rebuild did or did not run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/UITests/LayoutTestFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"

using namespace UITest;

namespace
{
// The values number a grid of three columns row by row: value / 3 is the row and value % 3 the
// column, so kMiddleCenter (4) is row 1, column 1. They reach the managed side as a plain int.
enum Alignment
{
    kUpperLeft = 0,
    kUpperCenter = 1,
    kMiddleLeft = 3,
    kMiddleCenter = 4,
    kLowerLeft = 6
};

// Minimum, preferred and flexible width, then height, as an image or text on the child reports them.
struct ChildSizes
{
    // A negative size counts as not set and adds nothing to the totals: three kPreferred50Wide
    // children have a minimum total of 40, which is 20 of padding plus two gaps of 10.
    float minW, preferredW, flexibleW, minH, preferredH, flexibleH;
};

struct Padding
{
    int left, right, top, bottom;
};

class LayoutGroupTest : public LayoutTest
{
protected:
    RectTransform* MakeSizedRect(const char* name, float width, float height, RectTransform* parent = nullptr)
    {
        RectTransform* rect = MakeRect(name, parent);
        rect->SetSizeDelta(Vector2f(width, height));
        return rect;
    }

    // Objects are passed as they are and plain values by address. The result is the group
    // component, which ConfigureStack and Totals take, while Placement takes the rect.
    static ScriptingObject* AddStack(RectTransform* rect, bool vertical)
    {
        return CallOk("LayoutGroupScenarios", "AddStack", {Wrap(&rect->GetGameObject()), &vertical});
    }

    // The settings are taken by value so that each has an address to pass, even when the caller
    // hands in a literal.
    static void ConfigureStack(ScriptingObject* group, Padding padding, float spacing, int alignment, bool forceWidth, bool forceHeight)
    {
        CallOk("LayoutGroupScenarios", "ConfigureStack",
               {group, &padding.left, &padding.right, &padding.top, &padding.bottom, &spacing, &alignment, &forceWidth, &forceHeight});
    }

    RectTransform* AddChild(RectTransform* group, const char* name, const ChildSizes& sizes)
    {
        RectTransform* child = MakeRect(name, group);
        ScriptingObject* element = m_Scene.AddScript(child->GetGameObject(), "FixedLayoutElement")->GetInstance();
        // The call takes addresses of non-const floats, so the const sizes are copied first.
        ChildSizes s = sizes;
        CallOk("LayoutGroupScenarios", "SetSizes", {element, &s.minW, &s.preferredW, &s.flexibleW, &s.minH, &s.preferredH, &s.flexibleH});
        return child;
    }

    // Placement lists the children in order as "x,y WxH" separated by blanks, and is empty for a
    // group without children; Place gives the same text for one child.
    static std::string Placement(RectTransform* group) { return CallText("LayoutGroupScenarios", "Placement", {Wrap(group)}); }
    static std::string Place(RectTransform* child) { return CallText("LayoutGroupScenarios", "Place", {Wrap(child)}); }
    static std::string Totals(ScriptingObject* group) { return CallText("LayoutGroupScenarios", "Totals", {group}); }
};

const ChildSizes kPreferred50Wide{-1, 50, 0, -1, 20, 0};
const ChildSizes kMin20Preferred100Wide{20, 100, 0, -1, 20, 0};
const ChildSizes kPreferred50High{-1, 40, 0, -1, 50, 0};
const ChildSizes kMin20Preferred100High{-1, 40, 0, 20, 100, 0};
} // namespace

// Positions are "x,y" from the group's top-left corner, y downwards; totals are the group's
// "min,preferred,flexible" width x height.
TEST_F(LayoutGroupTest, StacksPlaceTheirChildrenAlongAndAcrossTheAxis)
{
    const struct
    {
        const char* name;
        bool vertical;
        Padding padding;
        // Spacing counts only between children: three children have two gaps, and a group with no
        // children has none, so its preferred width stays at 10 + 20 = 30 in spite of a spacing of
        // 7.
        float spacing;
        // Alignment moves the block by its share of the unused room: 300 - 190 leaves 110, half of
        // it is 55, and with the left padding of 10 the centred row starts at 65.
        int alignment;
        // Forcing makes a child with flexible size 0 count as 1. The 110 left over is then split
        // in three, giving 50 + 36.67 = 86.67 each, and the second child starts at 10 + 86.67 + 10
        // = 106.67. No room remains, so the alignment no longer shows.
        bool forceWidth, forceHeight;
        float width, height;
        std::vector<ChildSizes> children;
        const char* placement;
        const char* totals;
    } cases[] = {
        {"a block that takes no extra room, upper left", false, {10, 10, 0, 0}, 10, kUpperLeft, false, false, 300, 100, {kPreferred50Wide, kPreferred50Wide, kPreferred50Wide}, "10,0 50x20 70,0 50x20 130,0 50x20", "40,190,0 x 0,20,0"},
        {"the same block centred", false, {10, 10, 0, 0}, 10, kUpperCenter, false, false, 300, 100, {kPreferred50Wide, kPreferred50Wide, kPreferred50Wide}, "65,0 50x20 125,0 50x20 185,0 50x20", "40,190,0 x 0,20,0"},
        {"force expand shares the surplus", false, {10, 10, 0, 0}, 10, kUpperCenter, true, false, 300, 100, {kPreferred50Wide, kPreferred50Wide, kPreferred50Wide}, "10,0 86.67x20 106.67,0 86.67x20 203.33,0 86.67x20", "40,190,3 x 0,20,0"},
        {"between the minimum and preferred totals", false, {0, 0, 0, 0}, 0, kUpperLeft, false, false, 150, 100, {kMin20Preferred100Wide, kMin20Preferred100Wide}, "0,0 75x20 75,0 75x20", "40,200,0 x 0,20,0"},
        {"across without flexible size", false, {0, 0, 0, 0}, 0, kMiddleLeft, false, false, 100, 100, {{-1, 50, 0, -1, 30, 0}}, "0,35 50x30", "0,50,0 x 0,30,0"},
        {"across with flexible size", false, {0, 0, 5, 5}, 0, kLowerLeft, false, false, 100, 100, {{-1, 50, 0, -1, 30, 1}}, "0,5 50x90", "0,50,0 x 10,40,1"},
        {"across with force expand", false, {0, 0, 5, 5}, 0, kLowerLeft, false, true, 100, 100, {{-1, 50, 0, -1, 30, 0}}, "0,5 50x90", "0,50,0 x 10,40,1"},
        {"a vertical block centred both ways", true, {0, 0, 10, 10}, 10, kMiddleCenter, false, false, 100, 300, {kPreferred50High, kPreferred50High, kPreferred50High}, "30,65 40x50 30,125 40x50 30,185 40x50", "0,40,0 x 40,190,0"},
        {"vertical force expand", true, {0, 0, 10, 10}, 10, kUpperLeft, false, true, 100, 300, {kPreferred50High, kPreferred50High, kPreferred50High}, "0,10 40x86.67 0,106.67 40x86.67 0,203.33 40x86.67", "0,40,0 x 40,190,3"},
        {"vertical between the totals", true, {0, 0, 0, 0}, 0, kUpperLeft, false, false, 100, 150, {kMin20Preferred100High, kMin20Preferred100High}, "0,0 40x75 0,75 40x75", "0,40,0 x 40,200,0"},
        {"no children: only the padding", false, {10, 20, 30, 40}, 7, kUpperLeft, true, true, 300, 100, {}, "", "30,30,0 x 70,70,0"},
        {"no children, vertical", true, {10, 20, 30, 40}, 7, kUpperLeft, true, true, 300, 100, {}, "", "30,30,0 x 70,70,0"},
    };
    for (const auto& c : cases)
    {
        // Each row gets a root rect of its own; groups of earlier rows stay in the scene but are
        // not its parents.
        RectTransform* rect = MakeSizedRect("group", c.width, c.height);
        ScriptingObject* group = AddStack(rect, c.vertical);
        ConfigureStack(group, c.padding, c.spacing, c.alignment, c.forceWidth, c.forceHeight);
        for (const ChildSizes& child : c.children)
            AddChild(rect, "child", child);
        Frame();
        EXPECT_EQ(Placement(rect), c.placement) << c.name;
        EXPECT_EQ(Totals(group), c.totals) << c.name;
    }
}

TEST_F(LayoutGroupTest, IgnoredAndInactiveChildrenAreLeftOut)
{
    RectTransform* rect = MakeSizedRect("row", 300, 100);
    ScriptingObject* group = AddStack(rect, false);
    ConfigureStack(group, {0, 0, 0, 0}, 10, kUpperLeft, false, false);
    RectTransform* first = AddChild(rect, "first", kPreferred50Wide);
    RectTransform* ignored = AddChild(rect, "ignored", kPreferred50Wide);
    CallOk("LayoutGroupScenarios", "IgnoreLayout", {Wrap(&ignored->GetGameObject())});
    RectTransform* inactive = AddChild(rect, "inactive", kPreferred50Wide);
    inactive->GetGameObject().SetActive(false);
    RectTransform* last = AddChild(rect, "last", kPreferred50Wide);
    // Read once all children exist but before any layout, so a difference after the frame could
    // only come from the group placing it.
    const std::string ignoredBefore = Place(ignored);
    Frame();
    EXPECT_EQ(Place(first), "0,0 50x20");
    // One child and one gap precede it: 50 + 10 = 60. Either left-out child would push it further
    // and raise the preferred total above 110.
    EXPECT_EQ(Place(last), "60,0 50x20");
    EXPECT_EQ(Place(ignored), ignoredBefore);
    EXPECT_EQ(Totals(group), "10,110,0 x 0,20,0");
}

// The child's layout calls show whether the group was rebuilt.
TEST_F(LayoutGroupTest, OnlyAChangedSettingOrAnotherPaddingObjectRebuilds)
{
    RectTransform* rect = MakeSizedRect("row", 300, 100);
    ScriptingObject* group = AddStack(rect, false);
    MakeRect("item", rect, {"RecordingLayoutElement"});
    // Uses up the rebuild caused by building the group, so that the checks below see only their
    // own changes.
    Frame();

    int alignment = kUpperLeft;
    CallOk("LayoutGroupScenarios", "SetAlignment", {group, &alignment});
    EXPECT_EQ(Frame(), "-");
    CallOk("LayoutGroupScenarios", "SetSamePadding", {group});
    EXPECT_EQ(Frame(), "-");

    alignment = kMiddleCenter;
    CallOk("LayoutGroupScenarios", "SetAlignment", {group, &alignment});
    EXPECT_EQ(Frame(), "item.CalcH item.CalcV");
    int zero = 0;
    // One variable serves all four sides, since each argument is just an address to read from.
    CallOk("LayoutGroupScenarios", "SetPadding", {group, &zero, &zero, &zero, &zero});
    EXPECT_EQ(Frame(), "item.CalcH item.CalcV");
}

// An inner group is resized by its parent in the parent's rebuild, so its own resize asks for none.
TEST_F(LayoutGroupTest, OnlyARootGroupDirtiesItselfOnResize)
{
    RectTransform* outer = MakeSizedRect("outer", 200, 400);
    AddStack(outer, true);
    RectTransform* inner = MakeRect("inner", outer);
    AddStack(inner, false);
    MakeRect("item", inner, {"RecordingLayoutElement"});
    Frame();

    // The item sits below the inner group, so it would log calls if this resize queued a rebuild
    // of either group.
    inner->SetSizeDelta(Vector2f(150.0f, 150.0f));
    EXPECT_EQ(Frame(), "-");
    outer->SetSizeDelta(Vector2f(300.0f, 400.0f));
    EXPECT_EQ(Frame(), "item.CalcH item.CalcV");
    // The rebuild itself may resize the inner group; an empty next frame shows that this queues no
    // further one.
    EXPECT_EQ(Frame(), "-");
}

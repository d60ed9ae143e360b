/*
 * Checks which layout root a request climbs to, in what order the rebuild calls the components,
 * and how the sizes of several elements on one object combine. A request only queues work; the
 * next Frame() runs it and returns the calls as "name.Call" text, or "-" for none, leaving the log
 * empty. One rebuild makes four passes: widths are calculated from the children up and set from
 * the root down, then heights the same way. The size query tests need no frame, because they read
 * the elements directly.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/LayoutTestFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"

using namespace UITest;

namespace
{
class LayoutRebuilderTest : public LayoutTest
{
protected:
    // Layout does not run within this call, so a test must step a frame to see its effect.
    static void Request(RectTransform* rect) { CallOk("LayoutScenarios", "Request", {Wrap(rect)}); }
};
} // namespace

TEST_F(LayoutRebuilderTest, NothingIsQueuedForARectWithoutAControllerOrAGroupAbove)
{
    RectTransform* plain = MakeRect("plain", nullptr);
    RectTransform* lone = MakeRect("lone", plain, {"RecordingLayoutElement"});
    Request(lone);
    EXPECT_EQ(Frame(), "-");

    // With a controller of its own it is its own layout root; its self controller comes first.
    m_Scene.AddScript(lone->GetGameObject(), "RecordingController");
    // Added after the plain controller and still expected before it, so the order does not follow
    // the order of the components on the object.
    m_Scene.AddScript(lone->GetGameObject(), "RecordingSelfController");
    Request(lone);
    EXPECT_EQ(Frame(), "lone.CalcH lone.SelfSetH lone.SetH lone.CalcV lone.SelfSetV lone.SetV");
}

// Whatever requests it, one rebuilder lays out the whole tree from the outermost group, every
// width before any height.
TEST_F(LayoutRebuilderTest, OneRebuilderForTheOutermostOfThreeNestedGroups)
{
    RectTransform* outer = MakeRect("outer", nullptr, {"RecordingGroup"});
    RectTransform* middle = MakeRect("middle", outer, {"RecordingGroup"});
    RectTransform* inner = MakeRect("inner", middle, {"RecordingGroup"});
    RectTransform* leaf = MakeRect("leaf", inner, {"RecordingLayoutElement"});
    // Clears the calls left from building the tree, so the next log holds only what the requests
    // cause.
    Frame();
    // Five requests from four different rects, with the leaf asked twice, must still end in a
    // single rebuild.
    for (RectTransform* rect : {leaf, inner, middle, outer, leaf})
        Request(rect);
    // A group needs its children's sizes for its own, so calculation runs upward; a child's size
    // depends on the room its parent has, so setting runs downward. The leaf controls nothing and
    // has no Set calls.
    EXPECT_EQ(Frame(), "leaf.CalcH inner.CalcH middle.CalcH outer.CalcH outer.SetH middle.SetH inner.SetH "
                       "leaf.CalcV inner.CalcV middle.CalcV outer.CalcV outer.SetV middle.SetV inner.SetV");
    EXPECT_EQ(Frame(), "-");
}

TEST_F(LayoutRebuilderTest, ADisabledGroupStopsTheClimb)
{
    RectTransform* outer = MakeRect("outer", nullptr);
    // Added by hand because the component is needed below to disable it; MakeRect returns only the
    // rect.
    MonoBehaviour* outerGroup = m_Scene.AddScript(outer->GetGameObject(), "RecordingGroup");
    RectTransform* middle = MakeRect("middle", outer, {"RecordingGroup"});
    RectTransform* leaf = MakeRect("leaf", middle, {"RecordingLayoutElement"});
    outerGroup->SetEnabled(false);
    Request(leaf);
    // The climb from the leaf ends at the middle group, which becomes the root, and the outer rect
    // gets no call at all.
    EXPECT_EQ(Frame(), "leaf.CalcH middle.CalcH middle.SetH leaf.CalcV middle.CalcV middle.SetV");
}

TEST_F(LayoutRebuilderTest, AChildBelowARectWithoutLayoutElementsIsNeverAsked)
{
    RectTransform* root = MakeRect("root", nullptr, {"RecordingGroup"});
    RectTransform* bare = MakeRect("bare", root);
    // This group would log calls if the walk went on through the bare rect; its silence shows that
    // the whole branch is cut off there.
    MakeRect("deep", bare, {"RecordingGroup"});
    Request(root);
    EXPECT_EQ(Frame(), "root.CalcH root.SetH root.CalcV root.SetV");
}

// The group gives its child its width, then the height the child prefers at that width.
TEST_F(LayoutRebuilderTest, WidthsAreSettledBeforeAnyHeightIsAsked)
{
    RectTransform* group = MakeRect("group", nullptr, {"RecordingGroup"});
    group->SetSizeDelta(Vector2f(200.0f, 300.0f));
    RectTransform* text = MakeRect("text", group, {"WrappingElement"});
    Request(text);
    // The number in CalcV is the width the text has when its height is asked. It equals the
    // group's width only because SetH has already run.
    EXPECT_EQ(Frame(), "text.CalcH group.CalcH group.SetH text.CalcV(200) group.CalcV group.SetV");
    EXPECT_EQ(Size(text), "200x100");

    group->SetSizeDelta(Vector2f(400.0f, 300.0f));
    Request(group);
    EXPECT_EQ(Frame(), "text.CalcH group.CalcH group.SetH text.CalcV(400) group.CalcV group.SetV");
    // The text keeps its area: 200 * 100 and 400 * 50 are both 20000, so doubling the width halves
    // the height. A height worked out from the old width would still be 100.
    EXPECT_EQ(Size(text), "400x50");
}

// The engine asks for driven properties again (here: a rect transform woken after load); the
// rebuilder's subscription turns that into a layout request.
TEST_F(LayoutRebuilderTest, AnEngineReapplyRequestsALayoutRebuild)
{
    RectTransform* group = MakeRect("group", nullptr, {"RecordingGroup"});
    RectTransform* child = MakeRect("child", group, {"RecordingLayoutElement"});
    Request(group);
    // Empties the log, so that the calls below can only come from the reapply.
    Frame();
    // Sent to the child, yet the whole group is laid out, because the resulting request climbs
    // like any other.
    child->SendReapplyDrivenProperties();
    EXPECT_EQ(Frame(), "child.CalcH group.CalcH group.SetH child.CalcV group.CalcV group.SetV");
}

// Rows name the elements on one game object: priority, then min, preferred and flexible size
// (the same for both axes); "off" elements are disabled.
TEST_F(LayoutRebuilderTest, SizeQueriesCombineTheElementsOfOneGameObject)
{
    struct Element
    {
        int priority;
        // A negative value means not set, and the query goes on to the other elements.
        float min, preferred, flexible;
        bool enabled;
    };
    const struct
    {
        const char* what;
        std::vector<Element> elements;
        // The digit at the end of a name is the axis: 0 for width, 1 for height.
        const char* query;
        // Each size is resolved by itself: the highest priority that sets it wins, and the larger
        // value within one priority. Preferred is then raised to the minimum, so a preferred of 90
        // from priority 0 and a minimum of 50 from priority 2 give max(50, 90) = 90.
        float expected;
    } cases[] = {
        {"priority beats size", {{1, -1, 50, -1, true}, {0, -1, 100, -1, true}}, "preferredWidth", 50},
        {"priority beats size, either order", {{0, -1, 100, -1, true}, {1, -1, 50, -1, true}}, "preferredHeight", 50},
        {"larger wins within a priority", {{0, -1, 50, -1, true}, {0, -1, 100, -1, true}}, "preferredWidth", 100},
        {"larger minimum wins", {{0, 30, -1, -1, true}, {0, 20, -1, -1, true}}, "minSize0", 30},
        {"negative is skipped", {{1, -1, -1, -1, true}, {0, -1, 100, -1, true}}, "preferredWidth", 100},
        {"disabled is skipped", {{1, -1, 50, -1, false}, {0, -1, 100, -1, true}}, "preferredWidth", 100},
        {"preferred never below minimum", {{0, 80, 30, -1, true}}, "preferredWidth", 80},
        {"preferred never below minimum of another", {{1, 80, -1, -1, true}, {0, -1, 30, -1, true}}, "preferredSize1", 80},
        {"flexible defaults to 0", {{0, -1, -1, -1, true}, {1, -1, -1, -1, true}}, "flexibleWidth", 0},
        {"flexible set", {{0, -1, -1, 2, true}}, "flexibleSize1", 2},
        {"no elements", {}, "minHeight", 0},
        {"each size keeps its own priority", {{1, 40, -1, -1, true}, {0, 10, 60, 3, true}}, "flexibleWidth", 3},
        {"a lower priority's preferred above a higher one's minimum", {{0, -1, 90, -1, true}, {2, 50, -1, -1, true}}, "preferredHeight", 90},
    };
    for (const auto& c : cases)
    {
        RectTransform* rect = MakeRect("holder", nullptr);
        for (const Element& e : c.elements)
        {
            MonoBehaviour* element = m_Scene.AddScript(rect->GetGameObject(), "FixedLayoutElement");
            // The row is const, so its values are copied into locals whose addresses can be
            // passed.
            int priority = e.priority;
            float min = e.min, preferred = e.preferred, flexible = e.flexible;
            CallOk("LayoutScenarios", "SetFixed", {element->GetInstance(), &priority, &min, &preferred, &flexible});
            element->SetEnabled(e.enabled);
        }
        EXPECT_EQ(Query(rect, c.query), c.expected) << c.what;
        // Both forms must give the same text for the same rect, so the single pass cannot drift
        // from the separate queries.
        bool combined = true, separate = false;
        EXPECT_EQ(CallText("LayoutScenarios", "Sizes", {Wrap(rect), &combined}), CallText("LayoutScenarios", "Sizes", {Wrap(rect), &separate}))
            << c.what << ": the groups' single-pass query";
    }
}

TEST_F(LayoutRebuilderTest, TheDefaultStandsOnlyWhenNoElementSetsTheValueAndADestroyedRectGivesZero)
{
    RectTransform* rect = MakeRect("holder", nullptr);
    // The text is the value followed by the name of the object whose element supplied it; with no
    // element the default of 7 comes back.
    EXPECT_EQ(CallText("LayoutScenarios", "PreferredWidthSource", {Wrap(rect)}), "7 from none");
    MonoBehaviour* element = m_Scene.AddScript(rect->GetGameObject(), "FixedLayoutElement");
    int priority = 0;
    float min = -1, preferred = 3, flexible = -1;
    CallOk("LayoutScenarios", "SetFixed", {element->GetInstance(), &priority, &min, &preferred, &flexible});
    // A set value replaces the default even when it is smaller, so 7 is not a lower bound.
    EXPECT_EQ(CallText("LayoutScenarios", "PreferredWidthSource", {Wrap(rect)}), "3 from holder");
    EXPECT_EQ(CallText("LayoutScenarios", "QueryDestroyed", {Wrap(rect)}), "0 from none");
}

/*
 * Drives selectable controls through scripted calls and compares the state names and tint looks
 * they report with fixed text. Pointer steps, selection, canvas groups, navigation and transitions
 * each feed the same evaluation, so most tests change one input and then read the state, the look
 * or the selected object. Fades are set to zero wherever a look is read straight after a change;
 * the one test of the fade itself counts frames instead. Controls made earlier in a test stay live
 * and can take part in later steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/ControlTestFixture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/UI/CanvasGroup.h"

using namespace UITest;

namespace
{
// Which object holds the pointer press in the evaluation table: nobody, the control under test, or
// the separate "other" object passed along with it.
enum Press
{
    kNoPress = 0,
    kThisPress = 1,
    kOtherPress = 2
};

enum NavigationMode
{
    kNavigationNone = 0,
    kNavigationAutomatic = 3
};

class SelectableTest : public ControlTest
{
protected:
    CanvasGroup* AddGroup(RectTransform* rect)
    {
        std::string error;
        auto* group = static_cast<CanvasGroup*>(AddComponent(rect->GetGameObject(), CanvasGroup::kClassID, nullptr, &error));
        EXPECT_NE(group, nullptr) << error;
        return group;
    }

    // Runs space-separated pointer steps and returns the state after each one. "new" adds no word
    // to the result, so "new enter" gives just "Highlighted". Steps without "new" continue from
    // the pointer state the previous call left.
    std::string Drive(const MadeControl& control, const char* steps) { return Text("Drive", {control.control, Str(steps)}); }

    static void Place(const MadeControl& control, float x, float y) { Do("Place", {Wrap(control.image.rect), &x, &y}); }
};
} // namespace

TEST_F(SelectableTest, EachCombinationOfPointerAndSelectionGivesItsLook)
{
    MadeControl control = Control("control");
    GameObject* other = m_Scene.Make("other");
    SetFade(control, 0.0f);
    // Selection alone highlights, whoever holds the press. Down and inside together give Pressed
    // without regard to the holder, which matters only when exactly one of the two is true: down
    // but outside counts for the control's own press, and then only with pointer data.
    const struct
    {
        bool inside, down, selected;
        int press;
        bool pointerData;
        const char* expected;
    } cases[] = {
        {false, false, false, kNoPress, true, "Normal"},
        {true, false, false, kNoPress, true, "Highlighted"},
        {true, false, false, kThisPress, true, "Highlighted"},
        {true, false, false, kOtherPress, true, "Normal"}, // another object holds the press
        {false, true, false, kThisPress, true, "Highlighted"}, // its own press dragged outside
        {false, true, false, kOtherPress, true, "Normal"},
        {false, true, false, kNoPress, true, "Normal"},
        {true, true, false, kThisPress, true, "Pressed"},
        {true, true, false, kOtherPress, true, "Pressed"},
        {false, false, true, kNoPress, true, "Highlighted"},
        {false, false, true, kOtherPress, true, "Highlighted"},
        {true, true, true, kThisPress, true, "Pressed"},
        {true, false, false, kOtherPress, false, "Highlighted"}, // without pointer data inside is enough
        {false, true, false, kThisPress, false, "Normal"},
        {false, false, true, kNoPress, false, "Highlighted"},
    };
    for (const auto& c : cases)
    {
        const std::string look = std::string(c.expected) == "Normal" ? kNormal : std::string(c.expected) == "Pressed" ? kPressed
                                                                                                                      : kHighlighted;
        // The call takes the addresses of its arguments, so the const row is copied into locals
        // first.
        bool inside = c.inside, down = c.down, selected = c.selected, pointerData = c.pointerData;
        int press = c.press;
        EXPECT_EQ(Text("Evaluate", {control.control, &inside, &down, &selected, &press, Wrap(other), &pointerData}),
                  std::string(c.expected) + " " + look)
            << "inside " << c.inside << " down " << c.down << " selected " << c.selected << " press " << c.press << " pointer data "
            << c.pointerData;
    }
}

TEST_F(SelectableTest, AControlMadeNonInteractableFadesToTheDisabledLookAndBack)
{
    MadeControl control = Control("control");
    EXPECT_EQ(Drive(control, "new enter"), "Highlighted");
    Frames(8);
    EXPECT_EQ(Look(control), kHighlighted);

    // The first fade has finished by here, so the midway look can be compared with two known ends:
    // after 2 frames it is neither, after 8 in total it has arrived.
    SetInteractable(control, false);
    Frames(2);
    const std::string midway = Look(control);
    EXPECT_NE(midway, kHighlighted) << "the fade starts at once";
    EXPECT_NE(midway, kDisabled) << "and takes its time";
    Frames(6);
    EXPECT_EQ(Look(control), kDisabled) << "the disabled colour with its alpha, times the multiplier 1";

    // No pointer step happens while the control is disabled; Highlighted was kept underneath and
    // shows again.
    SetInteractable(control, true);
    Frames(8);
    EXPECT_EQ(Look(control), kHighlighted) << "the stored state's look comes back";
}

TEST_F(SelectableTest, ACanvasGroupTwoLevelsUpDisablesItUnlessAGroupBetweenIgnoresItsParents)
{
    for (bool ignoringBetween : {false, true})
    {
        RectTransform* top = MakeRect("top", CanvasTransform());
        RectTransform* middle = MakeRect("middle", top);
        MadeControl control = Control("control", "TestSelectable", middle);
        SetFade(control, 0.0f);
        CanvasGroup* outer = AddGroup(top);
        if (ignoringBetween)
            AddGroup(middle)->SetIgnoreParentGroups(true);
        Frames(1);
        EXPECT_EQ(Look(control), kNormal);

        // No frame runs between the group's change and the reading, so the change must reach the
        // control two levels down within the call.
        outer->SetInteractable(false);
        EXPECT_EQ(Look(control), ignoringBetween ? kNormal : kDisabled) << "ignoring between " << ignoringBetween;
        outer->SetInteractable(true);
        EXPECT_EQ(Look(control), kNormal) << "ignoring between " << ignoringBetween;
    }
}

TEST_F(SelectableTest, APressDraggedOutStaysHighlightedAndTheReleaseOutsideKeepsOnlyASelection)
{
    MadeControl automatic = Control("automatic");
    MadeControl unnavigable = Control("unnavigable");
    int none = kNavigationNone;
    Do("SetNavigation", {unnavigable.control, &none});

    // Both controls get the same steps and differ only after "up": the first was selected by its
    // press and stays Highlighted, the second has no selection to hold it and falls to Normal.
    EXPECT_EQ(Drive(automatic, "new enter down exit up"), "Highlighted Pressed Highlighted Highlighted");
    EXPECT_EQ(Text("Selected", {}), "automatic") << "the press selected it";

    EXPECT_EQ(Drive(unnavigable, "new enter down exit up"), "Highlighted Pressed Highlighted Normal");
    EXPECT_EQ(Text("Selected", {}), "automatic") << "a control without navigation never takes the selection";
}

// The scores are the offset along x over the squared distance: 100 / 10000 and 50 / 5000 tie at
// 0.01, 200 / 40001 is lower. Swapping the creation order of the tied pair must swap the winner,
// which shows that a later equal score does not replace an earlier one.
TEST_F(SelectableTest, NavigationKeepsTheFirstOfEqualScoresAndNeverTakesACandidateBeside)
{
    // Candidates straight ahead at 100 and at (50, 50) both score 0.01; one at (200, 1) about 0.005.
    // The list of selectables holds them in the order they were enabled.
    for (bool straightFirst : {true, false})
    {
        MadeControl from = Control("from");
        MadeControl first = Control(straightFirst ? "straight" : "diagonal");
        MadeControl second = Control(straightFirst ? "diagonal" : "straight");
        MadeControl far = Control("far");
        Place(from, 0, 0);
        Place(straightFirst ? first : second, 100, 0);
        Place(straightFirst ? second : first, 50, 50);
        Place(far, 200, 1);
        EXPECT_EQ(Text("FindRight", {from.control}), straightFirst ? "straight" : "diagonal");
        // Deactivated controls leave the list of selectables; otherwise this round's candidates
        // would compete in the next round and in the check below.
        for (const MadeControl* made : {&from, &first, &second, &far})
            made->image.gameObject->SetActive(false);
    }

    MadeControl from = Control("from");
    MadeControl above = Control("above");
    Place(from, 0, 0);
    Place(above, 0, 100);
    EXPECT_EQ(Text("FindRight", {from.control}), "null") << "a dot product of 0 is not ahead";
}

TEST_F(SelectableTest, ExplicitNavigationWithoutATargetSelectsNothing)
{
    MadeControl from = Control("from");
    MadeControl right = Control("right");
    Do("SetExplicitRight", {from.control, right.control});
    // Only the right link is set. A move to the left neither falls back to another control nor
    // selects the mover itself.
    int left = kMoveLeft;
    Do("Move", {from.control, &left});
    EXPECT_EQ(Text("Selected", {}), "null");
    EXPECT_EQ(Text("FindRight", {from.control}), "right");
}

TEST_F(SelectableTest, AnAnimationTransitionWithoutAnAnimatorOrTriggerNameChangesNothing)
{
    MadeControl control = Control("control");
    int animation = 3;
    Do("SetTransition", {control.control, &animation});
    SetFade(control, 0.0f);
    // Recording starts after the setup, so the final check covers only the driven steps and the
    // trigger change.
    LogRecorder log;
    // The last state is Highlighted although the pointer has left, because the press selected the
    // control.
    EXPECT_EQ(Drive(control, "new enter down up exit"), "Highlighted Pressed Highlighted Highlighted");
    Do("SetTriggers", {control.control, Str("")});
    EXPECT_EQ(Drive(control, "enter"), "Highlighted");
    EXPECT_EQ(Look(control), kNormal) << "no tint under an animation transition";
    // The message is evaluated only when the check fails, and then a first entry exists.
    EXPECT_TRUE(log.entries.empty()) << log.entries.front().text;
}

TEST_F(SelectableTest, TheImageSetterLeavesTheLookUntilTheNextEvaluation)
{
    MadeControl control = Control("control");
    MadeGraphic second = MakeGraphic("second", CanvasTransform(), "TargetImage");
    SetFade(control, 0.0f);
    EXPECT_EQ(Drive(control, "new enter"), "Highlighted");
    EXPECT_EQ(Look(control), kHighlighted);

    Do("SetImage", {control.control, second.graphic});
    EXPECT_EQ(Text("TargetName", {control.control}), "second");
    EXPECT_EQ(Text("Look", {second.graphic}), kNormal) << "the new target keeps its look";
    EXPECT_EQ(Look(control), kHighlighted) << "and so does the old one";

    // Nothing was pressed, so no selection keeps the highlight and leaving gives Normal. The
    // following "enter" is what proves that tinting now goes to the new target.
    EXPECT_EQ(Drive(control, "exit"), "Normal");
    EXPECT_EQ(Text("Look", {second.graphic}), kNormal);
    EXPECT_EQ(Drive(control, "enter"), "Highlighted");
    EXPECT_EQ(Text("Look", {second.graphic}), kHighlighted) << "the next evaluation tints the new target";
}

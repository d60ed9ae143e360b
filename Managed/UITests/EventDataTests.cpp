/*
 * Runs managed scenarios about event data and compares the single text each one returns with an
 * exact expected string. A scenario may report several steps in that text, split by " | ", so the
 * order of the parts matters as much as their values. Tests that need objects make them in a scene
 * local to the test and pass them as managed wrappers.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"

using namespace UITest;

TEST(PointerEventData, ThePressSetterMovesOnlyAChangedPressIntoTheLastPressAlsoForNull)
{
    SceneFixture scene;
    GameObject* a = scene.Make("A");
    GameObject* b = scene.Make("B");
    // Steps two and five set the press it already has, so last stays as it was. Null counts as a
    // change like any other: after B it moves B into last, and A after null leaves last=null.
    EXPECT_EQ(CallText("EventDataScenarios", "PressSetter", {Wrap(a), Wrap(b)}),
              "press=A last=null | press=A last=null | press=B last=A | press=null last=B | press=null last=B | press=A last=null");
}

TEST(PointerEventData, ANewPointerHasTheDefaultsAndNoEventCameras)
{
    EXPECT_EQ(CallText("EventDataScenarios", "PointerDefaults"),
              "id=-1 button=Left threshold=True eligible=False hovered=0 clicks=0 moving=False scrolling=False enterCamera=True pressCamera=True");
    EXPECT_EQ(CallText("EventDataScenarios", "MovingAndScrolling"), "moving=True scrolling=True");
}

TEST(RaycastResult, AClearedResultIsInvalidWithAnUpNormalAndAnEmptyText)
{
    SceneFixture scene;
    GameObject* hit = scene.Make("Hit");
    EXPECT_EQ(CallText("EventDataScenarios", "ClearedRaycastResult", {Wrap(hit)}),
              "withoutModule valid=False text='' | cleared valid=False object=null module=True keys=0,0,0,0,0 "
              "position=(0.0, 0.0, 0.0) normal=(0.0, 1.0, 0.0) text=''");
}

TEST(BaseEventData, UseAndResetAndTheSelectionThroughTheEventData)
{
    SceneFixture scene;
    GameObject* holder = scene.Make("EventSystem");
    GameObject* selected = scene.Make("Selected");
    CallOk("EventSystemScenarios", "AddEventSystem", {Wrap(holder)});
    EXPECT_EQ(CallText("EventDataScenarios", "BaseAndAxisData", {Wrap(holder), Wrap(selected)}),
              "used=False,True,False selected=Selected,Selected axis=(0.0, 0.0) None");
}

/*
 * Checks which sizes layout elements report and how a content size fitter and an aspect ratio
 * fitter size a rect. Add puts a component on the rect's game object and returns the object that
 * SetFit, SetAspect and SetPreferredWidth then act on. Content fitting is deferred, so its tests
 * run Frame before reading Size, while the aspect fitter's result is read straight after the call.
 * Frame also returns the log of layout calls, "-" when there were none.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/LayoutTestFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"

using namespace UITest;

namespace
{
// Passed on as plain ints, so the values have to match the numbering the managed scenarios use;
// the same goes for AspectMode.
enum FitMode
{
    kFitNone = 0,
    kFitMin = 1,
    kFitPreferred = 2
};

enum AspectMode
{
    kAspectNoControl = 0,
    kAspectHeightFromWidth = 1,
    kAspectWidthFromHeight = 2,
    kAspectFitInside = 3,
    kAspectCover = 4
};

class LayoutFitterTest : public LayoutTest
{
protected:
    // An element reporting these widths and heights, as an image or a text would.
    MonoBehaviour* AddFixed(RectTransform* rect, float minW, float preferredW, float minH, float preferredH)
    {
        MonoBehaviour* element = m_Scene.AddScript(rect->GetGameObject(), "FixedLayoutElement");
        CallOk("LayoutFitterScenarios", "SetFixedSizes", {element->GetInstance(), &minW, &preferredW, &minH, &preferredH});
        return element;
    }

    static ScriptingObject* Add(const char* scenario, RectTransform* rect)
    {
        return CallOk("LayoutFitterScenarios", scenario, {Wrap(&rect->GetGameObject())});
    }

    static std::string SizeDelta(RectTransform* rect) { return CallText("LayoutFitterScenarios", "SizeDelta", {Wrap(rect)}); }

    static void SetFit(ScriptingObject* fitter, int horizontal, int vertical)
    {
        CallOk("LayoutFitterScenarios", "SetFit", {fitter, &horizontal, &vertical});
    }

    static void SetAspect(ScriptingObject* fitter, int mode, float ratio)
    {
        CallOk("LayoutFitterScenarios", "SetAspect", {fitter, &mode, &ratio});
    }

    static void SetPreferredWidth(ScriptingObject* element, float width)
    {
        CallOk("LayoutFitterScenarios", "SetPreferredWidth", {element, &width});
    }
};
} // namespace

TEST_F(LayoutFitterTest, ALayoutElementOverridesLowerPrioritiesStepsAsideAtMinusOneAndStopsCountingWhenDisabled)
{
    RectTransform* rect = MakeRect("label");
    AddFixed(rect, -1, 120, -1, -1);
    ScriptingObject* element = Add("AddLayoutElement", rect);
    // The new layout element has no width set yet, so the fixed element's 120 comes through.
    EXPECT_EQ(Query(rect, "preferredWidth"), 120);

    // 80 is below 120 and still wins: priority decides, not the larger value.
    SetPreferredWidth(element, 80);
    EXPECT_EQ(Query(rect, "preferredWidth"), 80);
    SetPreferredWidth(element, -1);
    EXPECT_EQ(Query(rect, "preferredWidth"), 120);

    SetPreferredWidth(element, 80);
    // Index 2 depends on the order of adding: the transform is 0, the fixed element 1 and the
    // layout element 2. Another component added earlier would be disabled in its place.
    static_cast<MonoBehaviour&>(rect->GetGameObject().GetComponentAtIndex(2)).SetEnabled(false);
    EXPECT_EQ(Query(rect, "preferredWidth"), 120);
}

// A fitter that had fitted the element's width fits again once the element is disabled.
TEST_F(LayoutFitterTest, DisablingALayoutElementRequestsALayoutRebuild)
{
    RectTransform* rect = MakeRect("label");
    AddFixed(rect, -1, 120, -1, -1);
    ScriptingObject* element = Add("AddLayoutElement", rect);
    SetPreferredWidth(element, 80);
    SetFit(Add("AddContentSizeFitter", rect), kFitPreferred, kFitNone);
    Frame();
    EXPECT_EQ(Size(rect), "80x100");

    // Nothing else happens between the two frames, so the new width shows that disabling alone
    // requested the rebuild. The fitter was added last, which keeps the layout element at index 2.
    static_cast<MonoBehaviour&>(rect->GetGameObject().GetComponentAtIndex(2)).SetEnabled(false);
    Frame();
    EXPECT_EQ(Size(rect), "120x100");
}

TEST_F(LayoutFitterTest, AContentSizeFitterFitsEachAxisToThePreferredOrMinimumSizeAndLeavesTheOtherAlone)
{
    RectTransform* rect = MakeRect("content");
    AddFixed(rect, 40, 120, 30, 90);
    ScriptingObject* fitter = Add("AddContentSizeFitter", rect);
    Frame();
    EXPECT_EQ(Size(rect), "100x100");

    SetFit(fitter, kFitPreferred, kFitNone);
    Frame();
    EXPECT_EQ(Size(rect), "120x100");
    SetFit(fitter, kFitMin, kFitNone);
    Frame();
    EXPECT_EQ(Size(rect), "40x100");
    // Horizontal fitting is released here, yet the width stays at the fitted 40 and does not
    // return to 100.
    SetFit(fitter, kFitNone, kFitPreferred);
    Frame();
    EXPECT_EQ(Size(rect), "40x90");
    SetFit(fitter, kFitNone, kFitMin);
    Frame();
    EXPECT_EQ(Size(rect), "40x30");
}

// Against a parent of 400 x 200, wider than every ratio below; the fitter acts at once, with no frame.
TEST_F(LayoutFitterTest, EveryAspectModeSizesTheRectAtOnce)
{
    // The ratio is width over height. Fitting inside at 1 is bound by the parent's height, so the
    // width is 200 x 1 = 200; covering at 0.5 takes the full width, so the height is 400 / 0.5 =
    // 800. In these two modes the size delta is the size minus the parent's, here (400 - 400, 800
    // - 200) = (0,600).
    const struct
    {
        int mode;
        float ratio;
        const char* size;
        const char* sizeDelta;
    } cases[] = {
        {kAspectNoControl, 2, "300x100", "(300,100)"},
        {kAspectHeightFromWidth, 2, "300x150", "(300,150)"},
        {kAspectWidthFromHeight, 2, "200x100", "(200,100)"},
        {kAspectFitInside, 1, "200x200", "(-200,0)"},
        {kAspectCover, 1, "400x400", "(0,200)"},
        {kAspectFitInside, 0.5f, "100x200", "(-300,0)"},
        {kAspectCover, 0.5f, "400x800", "(0,600)"},
    };
    for (const auto& c : cases)
    {
        // A new pair for each case, so that nothing one mode did to a rect carries over to the
        // next.
        RectTransform* parent = MakeRect("parent");
        parent->SetSizeDelta(Vector2f(400.0f, 200.0f));
        RectTransform* rect = MakeRect("picture", parent);
        rect->SetSizeDelta(Vector2f(300.0f, 100.0f));
        SetAspect(Add("AddAspectRatioFitter", rect), c.mode, c.ratio);
        EXPECT_EQ(Size(rect), c.size) << c.mode << " " << c.ratio;
        EXPECT_EQ(SizeDelta(rect), c.sizeDelta) << c.mode << " " << c.ratio;
    }
}

// The fitter's own resize comes back to it through the dimensions message and settles there.
TEST_F(LayoutFitterTest, AnAspectFitterFollowsLaterSizeChanges)
{
    RectTransform* parent = MakeRect("parent");
    parent->SetSizeDelta(Vector2f(400.0f, 200.0f));
    RectTransform* rect = MakeRect("picture", parent);
    rect->SetSizeDelta(Vector2f(300.0f, 100.0f));
    ScriptingObject* fitter = Add("AddAspectRatioFitter", rect);
    SetAspect(fitter, kAspectHeightFromWidth, 2);
    // The width of 500 is kept and the height of 10 is overwritten with 500 / 2 = 250.
    rect->SetSizeDelta(Vector2f(500.0f, 10.0f));
    EXPECT_EQ(Size(rect), "500x250");

    SetAspect(fitter, kAspectCover, 1);
    // Resizing the parent alone is enough: to cover 100 x 300 at ratio 1, the side has to be the
    // larger one, 300.
    parent->SetSizeDelta(Vector2f(100.0f, 300.0f));
    EXPECT_EQ(Size(rect), "300x300");
}

TEST_F(LayoutFitterTest, SettingAValueItAlreadyHoldsRequestsNothing)
{
    RectTransform* group = MakeRect("group");
    m_Scene.AddScript(group->GetGameObject(), "RecordingGroup");
    RectTransform* child = MakeRect("child", group);
    ScriptingObject* element = Add("AddLayoutElement", child);
    SetPreferredWidth(element, 80);
    // Runs the rebuild that the setup asked for, so that the next Frame shows only what SetSame
    // causes.
    Frame();
    CallOk("LayoutFitterScenarios", "SetSame", {element});
    EXPECT_EQ(Frame(), "-");
    SetPreferredWidth(element, 90);
    // The width changed on the child, but the rebuild is logged by the group above it.
    EXPECT_EQ(Frame(), "group.CalcH group.SetH group.CalcV group.SetV");

    RectTransform* content = MakeRect("content");
    m_Scene.AddScript(content->GetGameObject(), "RecordingLayoutElement");
    ScriptingObject* sizeFitter = Add("AddContentSizeFitter", content);
    SetFit(sizeFitter, kFitPreferred, kFitNone);
    Frame();
    SetFit(sizeFitter, kFitPreferred, kFitNone);
    EXPECT_EQ(Frame(), "-");
    // Only the vertical mode differs from the last call, and that is enough to calculate both axes
    // again.
    SetFit(sizeFitter, kFitPreferred, kFitPreferred);
    EXPECT_EQ(Frame(), "content.CalcH content.CalcV");

    // The aspect fitter would put the anchored position back at the origin if it updated.
    RectTransform* parent = MakeRect("parent");
    parent->SetSizeDelta(Vector2f(400.0f, 200.0f));
    RectTransform* picture = MakeRect("picture", parent);
    ScriptingObject* aspectFitter = Add("AddAspectRatioFitter", picture);
    SetAspect(aspectFitter, kAspectFitInside, 1);
    picture->SetAnchoredPosition(Vector2f(10.0f, 10.0f));
    SetAspect(aspectFitter, kAspectFitInside, 1);
    EXPECT_EQ(CallText("LayoutFitterScenarios", "AnchoredPosition", {Wrap(picture)}), "(10,10)");
    // The ratio now equals the parent's 400 / 200, so the rect fills the parent exactly, and the
    // update moves it back to the origin.
    SetAspect(aspectFitter, kAspectFitInside, 2);
    EXPECT_EQ(CallText("LayoutFitterScenarios", "AnchoredPosition", {Wrap(picture)}), "(0,0)");
    EXPECT_EQ(Size(picture), "400x200");
}

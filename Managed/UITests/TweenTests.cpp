#include <gtest/gtest.h>

#include "Managed/UITests/GraphicTestFixture.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

namespace
{
const double kQuarter = 0.25;

std::string ColorStep(int mode, float progress, const float (&from)[4], const float (&to)[4])
{
    float f[4] = {from[0], from[1], from[2], from[3]};
    float t[4] = {to[0], to[1], to[2], to[3]};
    return CallText("TweenScenarios", "ColorStep", {&mode, &progress, &f[0], &f[1], &f[2], &f[3], &t[0], &t[1], &t[2], &t[3]});
}

// Tweens of labelled steps on hosts of their own, in frames of a quarter second.
class TweenRunnerTest : public testing::Test
{
protected:
    // Three frames: when these run first in the process, the time manager's first frame does not
    // advance and its second takes the nominal step; the tweens read the last frame's delta, which
    // must be a quarter second.
    void SetUp() override
    {
        StepFrames(3, kQuarter);
        Take();
    }

    void TearDown() override { GetTimeManager()->SetTimeScale(1.0f); }

    ScriptingObject* Host(const char* name) { return m_Scene.AddScript(*m_Scene.Make(name), "TweenHost")->GetInstance(); }

    static void Start(ScriptingObject* host, const char* label, float seconds, bool unscaled = false, bool hasTarget = true)
    {
        CallOk("TweenScenarios", "Start", {host, Str(label), &seconds, &unscaled, &hasTarget});
    }

    static std::string Take() { return CallText("EventLog", "Take"); }

    static std::string Frames(int count)
    {
        StepFrames(count, kQuarter);
        return Take();
    }

    SceneFixture m_Scene;
};
} // namespace

TEST(ColorTween, AStepMovesTheChannelsOfItsModeAndHoldsTheOthersAtTheStart)
{
    const struct
    {
        int mode;
        float progress;
        float from[4];
        float to[4];
        const char* expected;
    } cases[] = {
        {0, 0.5f, {0, 0, 0, 0}, {1, 1, 1, 1}, "RGBA(0.500, 0.500, 0.500, 0.500)"},
        {0, 1.5f, {0, 0, 0, 0}, {1, 1, 1, 1}, "RGBA(1.000, 1.000, 1.000, 1.000)"},
        {1, 0.5f, {1, 1, 1, 1}, {0, 0, 0, 0}, "RGBA(0.500, 0.500, 0.500, 1.000)"},
        {2, 0.5f, {1, 0, 0, 1}, {0, 1, 0, 0}, "RGBA(1.000, 0.000, 0.000, 0.500)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorStep(c.mode, c.progress, c.from, c.to), c.expected) << "mode " << c.mode << " at " << c.progress;
    EXPECT_EQ(CallText("TweenScenarios", "StepWithoutTarget"), "False 0 False");
}

TEST_F(TweenRunnerTest, ATweenStepsEveryFrameAndAppliesItsEndOnceOnTheStepAfterItsDuration)
{
    ScriptingObject* host = Host("host");
    Start(host, "a", 1.0f);
    EXPECT_EQ(Take(), "a 0.25") << "the first step runs at once and already advances one frame";
    EXPECT_EQ(Frames(4), "a 0.5 a 0.75 a 1 a 1");
    EXPECT_EQ(Frames(2), "-");
}

TEST_F(TweenRunnerTest, AZeroDurationAppliesTheEndInOneStep)
{
    ScriptingObject* host = Host("host");
    Start(host, "z", 0.0f);
    EXPECT_EQ(Take(), "z 1");
    EXPECT_EQ(Frames(2), "-");
}

TEST_F(TweenRunnerTest, ASecondTweenStopsTheFirstShortOfItsTarget)
{
    ScriptingObject* host = Host("host");
    Start(host, "a", 1.0f);
    EXPECT_EQ(Frames(1), "a 0.25 a 0.5");
    Start(host, "b", 0.5f);
    EXPECT_EQ(Take(), "b 0.5");
    EXPECT_EQ(Frames(3), "b 1 b 1");
}

TEST_F(TweenRunnerTest, ATweenWithoutATargetRunsNoStep)
{
    ScriptingObject* host = Host("host");
    Start(host, "n", 0.5f, false, false);
    EXPECT_EQ(Frames(4), "-");
}

TEST_F(TweenRunnerTest, AtTimeScaleZeroOnlyATweenOnUnscaledTimeCompletes)
{
    ScriptingObject* unscaled = Host("unscaled");
    ScriptingObject* scaled = Host("scaled");
    GetTimeManager()->SetTimeScale(0.0f);
    StepFrames(1, kQuarter);
    Take();
    Start(unscaled, "u", 0.5f, true);
    Start(scaled, "s", 0.5f, false);
    EXPECT_EQ(Take(), "u 0.5 s 0");
    EXPECT_EQ(Frames(2), "u 1 s 0 u 1 s 0");
}

TEST_F(TweenRunnerTest, AnInactiveHostAppliesTheEndAtOnceAndNoHostOnlyWarns)
{
    GameObject* holder = m_Scene.Make("inactive");
    ScriptingObject* host = m_Scene.AddScript(*holder, "TweenHost")->GetInstance();
    holder->SetActive(false);
    Start(host, "i", 1.0f);
    EXPECT_EQ(Take(), "i 1");
    EXPECT_EQ(Frames(2), "-");

    LogRecorder recorder;
    float seconds = 1.0f;
    CallOk("TweenScenarios", "StartWithoutHost", {&seconds});
    EXPECT_EQ(Frames(1), "-");
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].mode & 0x200, 0x200) << "a warning: " << recorder.entries[0].text;
}

namespace
{
const char* const kWhite = "RGBA(1.000, 1.000, 1.000, 1.000)";
const char* const kRed = "RGBA(1.000, 0.000, 0.000, 1.000)";

class CrossFadeTest : public GraphicTest
{
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        Canvas* canvas = MakeCanvas("canvas");
        m_Graphic = MakeGraphic("g", canvas->GetGameObject().GetTransform());
        StepFrames(1, kQuarter);
        Take();
    }

    void CrossFade(float r, float g, float b, float a, float duration, bool useAlpha = true, bool useRGB = true)
    {
        bool ignoreTimeScale = false;
        Do("CrossFadeColor", {m_Graphic.graphic, &r, &g, &b, &a, &duration, &ignoreTimeScale, &useAlpha, &useRGB});
    }

    std::string RendererColor() { return Text("RendererColor", {m_Graphic.graphic}); }

    MadeGraphic m_Graphic{};
};
} // namespace

TEST_F(CrossFadeTest, AFadeChangesOnlyTheRenderersColourNeverTheGraphicsColourOrVertices)
{
    CrossFade(1, 0, 0, 1, 0.0f);
    EXPECT_EQ(RendererColor(), kRed) << "a zero duration applies at once";
    EXPECT_EQ(Text("GraphicColor", {m_Graphic.graphic}), kWhite);
    EXPECT_EQ(Frame(), "-") << "nothing was dirtied";

    float alpha = 0.0f, duration = 0.0f;
    bool ignoreTimeScale = false;
    Do("CrossFadeAlpha", {m_Graphic.graphic, &alpha, &duration, &ignoreTimeScale});
    EXPECT_EQ(RendererColor(), "RGBA(1.000, 0.000, 0.000, 0.000)") << "the alpha fade keeps the colour";
}

TEST_F(CrossFadeTest, WithNeitherChannelFlagOrOnAnAlreadyReachedTargetNothingStartsOrStops)
{
    CrossFade(1, 0, 0, 1, 0.0f, false, false);
    EXPECT_EQ(RendererColor(), kWhite);

    CrossFade(1, 0, 0, 1, 1.0f);
    EXPECT_EQ(RendererColor(), "RGBA(1.000, 0.750, 0.750, 1.000)");
    float duration = 0.0f;
    Do("CrossFadeToCurrent", {m_Graphic.graphic, &duration});
    StepFrames(4, kQuarter);
    EXPECT_EQ(RendererColor(), kRed) << "the running fade went on to its target";
}

TEST_F(CrossFadeTest, AnInactiveGraphicTakesTheTargetColourAtOnce)
{
    m_Graphic.gameObject->SetActive(false);
    CrossFade(1, 0, 0, 1, 1.0f);
    EXPECT_EQ(RendererColor(), kRed);
}

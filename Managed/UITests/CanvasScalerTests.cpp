/*
 * Checks how a scaler component turns its settings, the screen size and the screen density into
 * the scale factor and reference pixels per unit of the canvas on the same game object. A test
 * makes a canvas, adds and configures a scaler through managed scenario methods, steps frames so
 * that the scaler runs, and then reads the native canvas. Screen size and density are shared by
 * the whole process, so they must be set before the frame that reads them, and the fixture puts
 * them back after each test.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/UI/Canvas.h"

using namespace UITest;

namespace
{
// These values reach managed code as raw ints through Configure, so their numbers matter there,
// not their names.
enum ScaleMode
{
    kConstantFactor = 0,
    kMatchScreenSize = 1,
    kMatchPhysicalSize = 2
};

enum ScreenMatchMode
{
    // Blends the width and height ratios by widthHeightBlend: 0 follows the width, 1 the height,
    // and values beyond 1 count as 1.
    kBlend = 0,
    kSmallerRatio = 1,
    kLargerRatio = 2
};

// The expected factor is the density divided by the units in an inch (2.54, 25.4, 1, 72, 6), and
// the expected reference value is the configured one times those units over 96. Points at 326 dpi
// give 326 / 72, and 100 * 72 / 96 = 75.
enum Unit
{
    kCentimeters = 0,
    kMillimeters = 1,
    kInches = 2,
    kPoints = 3,
    kPicas = 4
};

// The screen's dots per inch as the scripts read it. This platform's device table knows no
// density, so the tests set one.
float s_ScreenDpi = 0.0f;

// Reads the variable on every call, so a test changes the density by assignment alone, without
// binding the call again.
float TestScreenDpi()
{
    return s_ScreenDpi;
}

// The case table fills this by position, so the order of the fields matters. A row that stops
// early takes the defaults below: {kConstantFactor, 2.5f, 50} still means points and a dynamic
// value of 1.
struct ScalerSettings
{
    int scaleMode = kConstantFactor;
    float scaleFactor = 1;
    float referencePixelsPerUnit = 100;
    int screenMatchMode = kBlend;
    float widthHeightBlend = 0;
    int physicalUnit = kPoints;
    float dynamicPixelsPerUnit = 1;
};

class CanvasScalerTest : public testing::Test
{
protected:
    // Bound before any scaler reads the density, and kept.
    static void SetUpTestSuite() { ScriptingReplaceInternalCall("ZolvaEngine.Screen::get_dpi", ScriptingInternalCallEntry<&TestScreenDpi>()); }

    void SetUp() override { StepFrames(1); }

    void TearDown() override
    {
        // The screen manager outlives the fixture, so a size left here would reach the next test.
        GetScreenManager().SetCurrentSize(kScreenWidth, kScreenHeight);
        s_ScreenDpi = 0.0f;
    }

    // Without a parent the canvas is a root; a parent transform under another canvas makes it a
    // nested one.
    Canvas* MakeCanvas(const char* name, int renderMode = Canvas::kRenderModeOverlay, Transform* parent = nullptr)
    {
        RectTransform* rect = m_Scene.MakeRect(name, parent);
        std::string error;
        auto* canvas = static_cast<Canvas*>(AddComponent(rect->GetGameObject(), Canvas::kClassID, nullptr, &error));
        EXPECT_NE(canvas, nullptr) << error;
        canvas->SetRenderMode(renderMode);
        return canvas;
    }

    // No frame is stepped between adding and configuring, so the scaler's first frame already
    // works with these settings.
    static ScriptingObject* AddScaler(Canvas* canvas, const ScalerSettings& settings)
    {
        ScriptingObject* scaler = CallOk("CanvasScalerScenarios", "Add", {Wrap(&canvas->GetGameObject())});
        Configure(scaler, settings);
        return scaler;
    }

    // Takes a copy because the argument list needs non-const addresses. The object is passed as
    // itself and each value by its address, in the order the managed method declares them.
    static void Configure(ScriptingObject* scaler, ScalerSettings s)
    {
        CallOk("CanvasScalerScenarios", "Configure",
               {scaler, &s.scaleMode, &s.scaleFactor, &s.referencePixelsPerUnit, &s.screenMatchMode, &s.widthHeightBlend, &s.physicalUnit,
                &s.dynamicPixelsPerUnit});
    }

    // Takes the last component on the game object, so it finds the scaler only while nothing has
    // been added after it. The cast is unchecked.
    static MonoBehaviour& Behaviour(Canvas* canvas)
    {
        GameObject& holder = canvas->GetGameObject();
        return static_cast<MonoBehaviour&>(holder.GetComponentAtIndex(holder.GetComponentCount() - 1));
    }

    SceneFixture m_Scene;
};
} // namespace

// The reference resolution is 800 x 600; each row's canvas is fresh (factor 1, 100 reference
// pixels per unit) and is scaled by the scaler's first frame.
TEST_F(CanvasScalerTest, EachModeGivesTheCanvasItsFactorAndReferencePixels)
{
    // At 1600 x 600 the ratios to the reference are 2 for the width and 1 for the height. Half way
    // between their logarithms is the square root of 2, not the plain mean of 1.5.
    const struct
    {
        const char* name;
        int screenWidth, screenHeight;
        float dpi;
        ScalerSettings settings;
        float factor;
        float referencePixelsPerUnit;
    } cases[] = {
        {"constant factor", 320, 480, 0, {kConstantFactor, 2.5f, 50}, 2.5f, 50},
        {"blend following the width", 1600, 1200, 0, {kMatchScreenSize, 1, 100, kBlend, 0}, 2, 100},
        {"blend half way between the logarithms", 1600, 600, 0, {kMatchScreenSize, 1, 100, kBlend, 0.5f}, 1.4142135f, 100},
        {"smaller ratio", 1600, 900, 0, {kMatchScreenSize, 1, 100, kSmallerRatio}, 1.5f, 100},
        {"larger ratio", 1600, 600, 0, {kMatchScreenSize, 1, 100, kLargerRatio}, 2, 100},
        {"blend following the height", 1600, 900, 0, {kMatchScreenSize, 1, 100, kBlend, 1}, 1.5f, 100},
        {"blend beyond 1 clamped", 1600, 900, 0, {kMatchScreenSize, 1, 100, kBlend, 1.5f}, 1.5f, 100},
        {"centimetres", 320, 480, 326, {kMatchPhysicalSize, 1, 100, kBlend, 0, kCentimeters}, 326 / 2.54f, 100 * 2.54f / 96},
        {"millimetres", 320, 480, 326, {kMatchPhysicalSize, 1, 100, kBlend, 0, kMillimeters}, 326 / 25.4f, 100 * 25.4f / 96},
        {"inches", 320, 480, 326, {kMatchPhysicalSize, 1, 100, kBlend, 0, kInches}, 326, 100.0f / 96},
        {"points", 320, 480, 326, {kMatchPhysicalSize, 1, 100, kBlend, 0, kPoints}, 326 / 72.0f, 75},
        {"picas", 320, 480, 326, {kMatchPhysicalSize, 1, 100, kBlend, 0, kPicas}, 326 / 6.0f, 100 * 6.0f / 96},
        {"an unknown unit counts one per inch", 320, 480, 326, {kMatchPhysicalSize, 1, 100, kBlend, 0, 9}, 326, 100.0f / 96},
        {"a screen reporting 0 dpi uses the fallback", 320, 480, 0, {kMatchPhysicalSize, 1, 100, kBlend, 0, kPoints}, 96 / 72.0f, 75},
        {"a screen of unknown density (-1 dpi) uses the fallback", 320, 480, -1, {kMatchPhysicalSize, 1, 100, kBlend, 0, kPoints}, 96 / 72.0f, 75},
    };
    for (const auto& c : cases)
    {
        GetScreenManager().SetCurrentSize(c.screenWidth, c.screenHeight);
        s_ScreenDpi = c.dpi;
        Canvas* canvas = MakeCanvas("canvas");
        AddScaler(canvas, c.settings);
        StepFrames(1);
        // For the large factors this tolerance amounts to equality: near 326 / 2.54 = 128.35
        // neighbouring floats are about 1.5e-5 apart.
        EXPECT_NEAR(canvas->GetScaleFactor(), c.factor, 1e-5f) << c.name;
        EXPECT_NEAR(canvas->GetReferencePixelsPerUnit(), c.referencePixelsPerUnit, 1e-5f) << c.name;
    }
}

// The screen is twice the reference size, so matching it would give 2. The expected 3 can
// therefore come only from dynamicPixelsPerUnit, while the reference pixels are still taken from
// the settings.
TEST_F(CanvasScalerTest, AWorldCanvasUsesItsOwnFactorWhateverTheMode)
{
    GetScreenManager().SetCurrentSize(1600, 1200);
    Canvas* canvas = MakeCanvas("world", Canvas::kRenderModeWorld);
    ScalerSettings settings;
    settings.scaleMode = kMatchScreenSize;
    settings.referencePixelsPerUnit = 50;
    settings.dynamicPixelsPerUnit = 3;
    AddScaler(canvas, settings);
    StepFrames(1);
    EXPECT_EQ(canvas->GetScaleFactor(), 3.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 50.0f);
}

// A nested canvas reports, and would set, its root's values.
TEST_F(CanvasScalerTest, ANestedCanvasIsLeftAlone)
{
    Canvas* root = MakeCanvas("root");
    Canvas* nested = MakeCanvas("nested", Canvas::kRenderModeOverlay, root->GetGameObject().GetTransform());
    ScalerSettings settings;
    // Both values differ from a fresh canvas's 1 and 100, so a write passed on to the root would
    // show.
    settings.scaleFactor = 3;
    settings.referencePixelsPerUnit = 50;
    AddScaler(nested, settings);
    StepFrames(2);
    EXPECT_EQ(root->GetScaleFactor(), 1.0f);
    EXPECT_EQ(root->GetReferencePixelsPerUnit(), 100.0f);
}

// The canvas is changed here behind the scaler's back: only a factor the scaler has not yet given
// reaches it again.
TEST_F(CanvasScalerTest, AnUnchangedFactorTouchesTheCanvasOnce)
{
    Canvas* canvas = MakeCanvas("canvas");
    canvas->SetScaleFactor(5);
    ScriptingObject* scaler = AddScaler(canvas, ScalerSettings());
    StepFrames(1);
    EXPECT_EQ(canvas->GetScaleFactor(), 5.0f) << "a fresh scaler's factor of 1 is what a fresh canvas holds";

    ScalerSettings settings;
    settings.scaleFactor = 2;
    Configure(scaler, settings);
    StepFrames(1);
    EXPECT_EQ(canvas->GetScaleFactor(), 2.0f);
    // The scaler has already given 2 and its settings stay the same, so this foreign 5 must
    // survive the following frames.
    canvas->SetScaleFactor(5);
    StepFrames(2);
    EXPECT_EQ(canvas->GetScaleFactor(), 5.0f);
}

TEST_F(CanvasScalerTest, DisablingResetsTheCanvas)
{
    Canvas* canvas = MakeCanvas("canvas");
    ScalerSettings settings;
    settings.scaleFactor = 2;
    settings.referencePixelsPerUnit = 50;
    AddScaler(canvas, settings);
    StepFrames(1);
    // Makes sure the scaler has changed both values; otherwise the defaults expected below would
    // prove nothing.
    ASSERT_EQ(canvas->GetScaleFactor(), 2.0f);
    ASSERT_EQ(canvas->GetReferencePixelsPerUnit(), 50.0f);

    // No frame follows, so the reset has to happen within this call.
    Behaviour(canvas).SetEnabled(false);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
}

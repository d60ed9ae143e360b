#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/TextTestFixture.h"

using namespace UITest;

TEST_F(TextTest, ANullTextIsStoredEmptyAndMarksOnlyTheVertices)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic t = MakeText("t", TransformOf(canvas), BuiltinFont(), "abc");
    Frame();
    CallOk("TextScenarios", "LogDirtyCallbacks", {t.graphic});
    CallOk("TextScenarios", "SetText", {t.graphic, nullptr});
    EXPECT_EQ(Take(), "t.vertices");
    EXPECT_EQ(Call("StoredText", {t.graphic}), "[]");
    CallOk("TextScenarios", "SetText", {t.graphic, nullptr});
    CallOk("TextScenarios", "SetText", {t.graphic, Str("")});
    EXPECT_EQ(Take(), "-");
    CallOk("TextScenarios", "SetText", {t.graphic, Str("abd")});
    EXPECT_EQ(Take(), "t.vertices t.layout");
}

TEST_F(TextTest, AnUnchangedPropertyMarksNothing)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic t = MakeText("t", TransformOf(canvas), BuiltinFont(), "abc");
    Frame();
    CallOk("TextScenarios", "LogDirtyCallbacks", {t.graphic});
    std::string changed;
    for (int i = 0; i < 10; ++i)
        changed += std::string(i > 0 ? " " : "") + "t.vertices t.layout";
    EXPECT_EQ(Call("AssignEveryProperty", {t.graphic}), "same: - | changed: " + changed);
    // A new font redraws everything.
    CallOk("TextScenarios", "SetFont", {t.graphic, Wrap(BuiltinFont())});
    EXPECT_EQ(Take(), "t.layout t.vertices t.material");
}

// A rect whose corners lie between pixels on a pixel-perfect canvas: the alignment's corner is the
// one moved onto the pixel grid, and every vertex moves with it.
TEST_F(TextTest, TheAlignmentPicksTheCornerPutOnWholePixels)
{
    Canvas* canvas = MakeCanvas("canvas");
    canvas->SetPixelPerfect(true);
    MadeGraphic t = MakeText("t", TransformOf(canvas), BuiltinFont(), "abc", 100.5f, 50.25f);
    Frame();
    const char* expected[] = {
        "0.25,-0.125", "0.25,-0.125", "-0.25,-0.125", // upper: the top edge
        "0.25,-0.125", "0.25,-0.125", "-0.25,-0.125", // middle: the top edge too
        "0.25,0.125", "0.25,0.125", "-0.25,0.125", // lower: the bottom edge
    };
    for (int alignment = 0; alignment < 9; ++alignment)
    {
        CallOk("TextScenarios", "SetAlignment", {t.graphic, &alignment});
        EXPECT_EQ(Call("BuildOffset", {t.graphic}), expected[alignment]) << "alignment " << alignment;
    }
    canvas->SetPixelPerfect(false);
    int upperRight = 2;
    CallOk("TextScenarios", "SetAlignment", {t.graphic, &upperRight});
    EXPECT_EQ(Call("BuildOffset", {t.graphic}), "0,0");
}

TEST_F(TextTest, PixelsPerUnitFollowTheCanvasForDynamicFontsAndTheSizesForStaticOnes)
{
    Canvas* canvas = MakeCanvas("canvas");
    canvas->SetScaleFactor(2.0f);
    MadeGraphic dynamic = MakeText("dynamic", TransformOf(canvas), BuiltinFont(), "Wide text", 400.0f, 100.0f);
    Frame();
    // Laid out at twice the size in pixels, drawn at half that in units.
    const std::string scaled = Call("Scale", {dynamic.graphic});
    const size_t bar = scaled.find(" | ", 4);
    ASSERT_NE(bar, std::string::npos) << scaled;
    const float generated = std::stof(scaled.substr(4, bar - 4));
    const float built = std::stof(scaled.substr(bar + 3));
    EXPECT_EQ(scaled.substr(0, 4), "2 | ");
    EXPECT_GT(generated, 100.0f);
    EXPECT_NEAR(built, generated / 2.0f, 0.001f);

    MadeGraphic fixed = MakeText("fixed", TransformOf(canvas), StaticFont(32.0f), "abc");
    const struct
    {
        int fontSize;
        float pixelsPerUnit;
    } rows[] = {{16, 2.0f}, {64, 0.5f}, {0, 1.0f}, {-4, 1.0f}};
    for (const auto& row : rows)
    {
        int size = row.fontSize;
        EXPECT_FLOAT_EQ(Unbox<float>(CallOk("TextScenarios", "PixelsPerUnit", {fixed.graphic, &size})), row.pixelsPerUnit) << row.fontSize;
    }
    // Outside every canvas a text draws at one pixel a unit.
    MadeGraphic loose = MakeText("loose", nullptr, BuiltinFont(), "abc");
    int size = 14;
    EXPECT_FLOAT_EQ(Unbox<float>(CallOk("TextScenarios", "PixelsPerUnit", {loose.graphic, &size})), 1.0f);
}

TEST_F(TextTest, AFontRebuildRedrawsOnlyTheEnabledTextsOfThatFont)
{
    Canvas* canvas = MakeCanvas("canvas");
    TextRendering::Font* font = BuiltinFont();
    MakeText("shown", TransformOf(canvas), font, "abc");
    MadeGraphic hidden = MakeText("hidden", TransformOf(canvas), font, "abc");
    MakeText("other", TransformOf(canvas), BuiltinFont(), "abc");
    bool off = false;
    CallOk("TextScenarios", "SetEnabled", {hidden.graphic, &off});
    // The texts' own layouts fill the atlases; let those rebuilds settle.
    for (int i = 0; i < 3; ++i)
        Frame();
    font->InvokeTextureRebuilt();
    EXPECT_EQ(Frame(), "shown.geometry");
    EXPECT_EQ(Frame(), "-");
}

TEST_F(TextTest, StoredSizesAreClampedOnLoad)
{
    MadeGraphic t = MakeText("t", nullptr, BuiltinFont(), "abc");
    const struct
    {
        int fontSize, minSize, maxSize;
        const char* expected;
    } rows[] = {{500, -3, 40, "300 0 40"}, {14, 10, 301, "14 10 300"}, {0, 300, 0, "0 300 0"}};
    for (const auto& row : rows)
    {
        int fontSize = row.fontSize, minSize = row.minSize, maxSize = row.maxSize;
        EXPECT_EQ(Call("ClonedSizes", {t.graphic, &fontSize, &minSize, &maxSize}), row.expected) << row.fontSize;
    }
}

TEST_F(TextTest, PreferredSizesComeFromTheLayoutGeneratorAndFitAContentSizeFitter)
{
    Canvas* canvas = MakeCanvas("canvas");
    MadeGraphic t = MakeText("t", TransformOf(canvas), BuiltinFont(), "A label that wraps", 60.0f, 20.0f);
    Frame();
    const std::string sizes = Call("PreferredSizes", {t.graphic});
    const size_t first = sizes.find(" | ");
    const size_t second = sizes.find(" | ", first + 3);
    ASSERT_NE(second, std::string::npos) << sizes;
    // The properties answer what the layout generator does, and the drawn layout stays.
    EXPECT_EQ(sizes.substr(0, first), sizes.substr(first + 3, second - first - 3)) << sizes;
    EXPECT_EQ(sizes.substr(second + 3, 5), "True ") << sizes;

    CallOk("TextScenarios", "FitWidth", {Wrap(t.gameObject)});
    Frame();
    const std::string fitted = Call("WidthAndPreferred", {t.graphic});
    const size_t space = fitted.find(' ');
    EXPECT_EQ(fitted.substr(0, space), fitted.substr(space + 1));
    EXPECT_GT(std::stof(fitted.substr(0, space)), 60.0f) << fitted;
}

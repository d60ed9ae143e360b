/*
 * Checks the managed text generator by calling static helpers in the test assembly and comparing
 * the summaries they return, or the messages they log, with expected text. Most tests lay out the
 * fixture's static font, whose characters advance 5 pixels on lines of 12, so the expected numbers
 * can be worked out by hand. A glyph takes four vertices, and a finished layout ends with one more
 * quad that stands for no character.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Text/ScriptBindings/Tests/TextGeneratorTestFixture.h"

using namespace TextBindingsTest;

// The managed generator's cache, validation and derived values, over the engine's layout.
namespace
{
using ManagedTextGeneratorTest = TextGeneratorTest;

// One generator serves the whole table, so the rows depend on their order. The third word tells
// whether the request was laid out again: the first four changes must not cause that, the last
// three must.
TEST_F(ManagedTextGeneratorTest, AnEqualRequestIsServedFromTheCache)
{
    Font* font = FixtureFont();
    ScriptingObject* generator = NewGenerator();
    const struct
    {
        const char* change;
        const char* expected; // first second regenerated vertex-count
    } rows[] = {
        {"none", "True True False 16"},
        {"red below a step", "True True False 16"},
        {"out of bounds", "True True False 16"},
        {"pivot within tolerance", "True True False 16"},
        {"red one step", "True True True 16"},
        {"line spacing", "True True True 16"},
        {"text", "True True True 16"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Text("Repopulate", {generator, GetOrCreateScriptingWrapper(font), ScriptingStringNew(row.change)}), row.expected)
            << row.change;
}

// Three characters and the closing quad make 4 x 4 = 16 vertices with 3 visible. An empty text
// still has its closing quad, hence 4 and 0, while a missing font produces no vertices at all.
TEST_F(ManagedTextGeneratorTest, VisibleCharactersLeaveOutTheClosingQuad)
{
    ScriptingObject* font = GetOrCreateScriptingWrapper(FixtureFont());
    const struct
    {
        const char* text;
        float width;
        float height;
        bool withFont;
        const char* expected; // vertex count, visible characters
    } rows[] = {
        {"abc", 100.0f, 100.0f, true, "16 3"},
        // The broken word's rest wraps onto a line below the box and is cut.
        {"abc", 12.0f, 12.0f, true, "8 1"},
        {"abc", 100.0f, 100.0f, false, "0 0"},
        {"", 100.0f, 100.0f, true, "4 0"},
    };
    for (const auto& row : rows)
    {
        // A new generator for each row keeps an earlier layout from answering the request.
        ScriptingObject* generator = NewGenerator();
        // The call takes value arguments by address through void pointers, which the const row
        // cannot supply, so they are copied first.
        float width = row.width, height = row.height;
        EXPECT_EQ(Text("Visible", {generator, row.withFont ? font : nullptr, ScriptingStringNew(row.text), &width, &height}), row.expected)
            << row.text << " " << row.width;
    }
}

TEST_F(ManagedTextGeneratorTest, PreferredSizesWorkOnACopyOfTheSettings)
{
    ScriptingObject* generator = NewGenerator();
    // In the fixture font's measures, 35 is seven advances of 5 and 24 is two lines of 12. The
    // middle part shows the caller's settings after the queries.
    EXPECT_EQ(Text("PreferredSizes", {generator, GetOrCreateScriptingWrapper(FixtureFont())}), "35 24 | Wrap Bounded False | 2");
}

TEST_F(ManagedTextGeneratorTest, AStaticFontWarnsOfItsOverridesOncePerRegeneration)
{
    ScriptingObject* font = GetOrCreateScriptingWrapper(FixtureFont());
    ScriptingObject* generator = NewGenerator();
    LoggedMessages log;
    // The engine lays the text out at the font's own size: three advances of 5 pixels.
    EXPECT_FLOAT_EQ(Unbox<float>(Invoke("PopulateWithOverrides", {generator, font})), 15.0f);
    EXPECT_EQ(log.All().size(), 2u);
    // The lines below index both messages, so a wrong count has to end the test here.
    ASSERT_EQ(log.All().size(), 2u);
    // Each line carries the script's stack after its text.
    EXPECT_EQ(log.All()[0].text.rfind("Font size and style overrides are only supported for dynamic fonts.\n", 0), 0u);
    EXPECT_EQ(log.All()[1].text.rfind("Best fit is only supported for dynamic fonts.\n", 0), 0u);
    // The mode may carry other bits as well; the comparison requires the full warning mask, not
    // just part of it.
    for (const auto& message : log.All())
        EXPECT_EQ(message.mode & kLogModeScriptingWarning, kLogModeScriptingWarning) << message.text;

    // The same request again is answered from the cache and logs nothing. Invalidate drops that
    // result, so the next request lays the text out anew and both warnings return.
    log.Clear();
    Invoke("PopulateWithOverrides", {generator, font});
    EXPECT_TRUE(log.All().empty());
    Invoke("Invalidate", {generator});
    Invoke("PopulateWithOverrides", {generator, font});
    EXPECT_EQ(log.All().size(), 2u);
}

// The two corner lists hold the same four points, with the second and fourth exchanged.
TEST_F(ManagedTextGeneratorTest, GlyphRecordsDeriveTheirSizesAndCorners)
{
    EXPECT_EQ(Text("CharacterFacts", {}),
              "7 10 12 2 2 12 2 14 | 0.25,0.5 0.375,0.5 0.375,0.75 0.25,0.75 | 0.25,0.5 0.25,0.75 0.375,0.75 0.375,0.5");
}

TEST_F(ManagedTextGeneratorTest, DisposeTwiceAndAFinaliserAfterwardsDoNothingMore)
{
    ScriptingObject* disposed = NewGenerator();
    Invoke("Dispose", {disposed});
    Invoke("Dispose", {disposed});
    Invoke("RunFinalizer", {disposed});
    // The helper reports the exception as text, so this checks both its type and that it came from
    // GetRef.
    EXPECT_EQ(Text("DisposedError", {disposed}), "System.NullReferenceException: GetRef");

    // A finaliser on a live generator frees it, and later calls raise instead of reaching it.
    ScriptingObject* live = NewGenerator();
    Invoke("RunFinalizer", {live});
    EXPECT_EQ(Text("DisposedError", {live}), "System.NullReferenceException: GetRef");
}
} // namespace

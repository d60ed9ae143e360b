#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/UTF16String.h"

using TextRendering::TextLayout;
using TextRendering::TextLayoutSettings;

namespace
{
// Lays texts out with the fixed-glyph font.
class TextLayoutTest : public FontTest
{
protected:
    Font* FixtureFont(Font::KerningValues kerning = {})
    {
        StoredFont source = FixedGlyphFontSource(std::move(kerning));
        return LoadFont(source);
    }

    // Lays text out with vertex room for all of it.
    struct Result
    {
        dynamic_array<UIVertex> vertices;
        bool prepared = false;
        bool fits = false;
    };
    std::unique_ptr<TextLayout> Run(Font& font, const char* text, TextLayoutSettings settings, Result& result,
                                    size_t vertexCount = 0)
    {
        m_Text = UTF16String(text);
        result.vertices.resize(vertexCount != 0 ? vertexCount : size_t(m_Text.length) * 4 + 4);
        auto layout = std::make_unique<TextLayout>(m_Text, font, settings, result.vertices);
        result.prepared = layout->Prepare();
        result.fits = result.prepared && layout->Layout();
        return layout;
    }

    static TextLayoutSettings Settings(float width = 0.0f, float height = 1000.0f)
    {
        TextLayoutSettings settings;
        settings.extents = Vector2f(width, height);
        settings.pixelCorrect = true;
        return settings;
    }

    // The top-left corner of a character's quad.
    static Vector2f QuadOrigin(const Result& result, int index)
    {
        const UIVertex& v = result.vertices[size_t(index) * 4];
        return Vector2f(v.position.x, v.position.y);
    }

    static std::vector<int32_t> LineStarts(const TextLayout& layout)
    {
        return std::vector<int32_t>(layout.GetLineStarts().begin(), layout.GetLineStarts().end());
    }

    static std::vector<uint16_t> Indices(const TextLayout& layout, int32_t material)
    {
        const auto& indices = layout.GetSubMeshIndices(material);
        return std::vector<uint16_t>(indices.begin(), indices.end());
    }

    template<class T>
    static bool SameBytes(const dynamic_array<T>& a, const dynamic_array<T>& b)
    {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
    }

    UTF16String m_Text;
};

TEST_F(TextLayoutTest, EmptyTextIsOneLineWithoutTriangles)
{
    Font* font = FixtureFont();
    Result result;
    auto layout = Run(*font, "", Settings(), result);
    EXPECT_TRUE(result.fits);
    EXPECT_EQ(layout->GetCharacterCount(), 0);
    EXPECT_EQ(layout->GetLineStarts().size(), 1u);
    EXPECT_TRUE(Indices(*layout, 0).empty());
    EXPECT_EQ(layout->GetMaterialCount(), 1);
    EXPECT_FLOAT_EQ(layout->GetTextRect().height, layout->GetDefaultLineHeight());
    EXPECT_FLOAT_EQ(layout->GetDefaultLineHeight(), 12.0f);
}

TEST_F(TextLayoutTest, GlyphQuadsFollowThePenWithTheirTextureRectangles)
{
    Font* font = FixtureFont();
    Result result;
    TextLayoutSettings settings = Settings();
    settings.color = ColorRGBA32(10, 20, 30, 40);
    auto layout = Run(*font, "ab", settings, result);
    ASSERT_TRUE(result.fits);
    ASSERT_EQ(layout->GetVertexCount(), 12);
    const UIVertex* b = &result.vertices[4];
    EXPECT_EQ(b[0].position, Vector3f(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(b[1].position, Vector3f(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(b[2].position, Vector3f(10.0f, 8.0f, 0.0f));
    EXPECT_EQ(b[3].position, Vector3f(6.0f, 8.0f, 0.0f));
    const float u = float('b') / 256.0f;
    EXPECT_EQ(b[0].uv0, Vector2f(u, 0.25f));
    EXPECT_EQ(b[2].uv0, Vector2f(u + 0.25f, 0.5f));
    EXPECT_EQ(b[0].color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(Indices(*layout, 0), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    EXPECT_EQ(layout->GetAdvances()[1], 5.0f);
    EXPECT_EQ(layout->GetCarets()[2], Vector2f(10.0f, 0.0f));
    // The virtual newline's quad closes the vertex list; untouched fields keep the defaults.
    EXPECT_EQ(result.vertices[8].normal, Vector3f(0.0f, 0.0f, -1.0f));
}

TEST_F(TextLayoutTest, AWrappedWordMovesToTheNextLineAndTheFirstLineEndsBeforeItsSpace)
{
    Font* font = FixtureFont();
    Result result;
    TextLayoutSettings settings = Settings(12.0f);
    settings.alignment = 2;
    auto layout = Run(*font, "a b", settings, result);
    ASSERT_TRUE(result.fits);
    EXPECT_EQ(LineStarts(*layout), (std::vector<int32_t>{0, 2}));
    // Right aligned: "a" moves by the first line's width up to its space, 5.
    EXPECT_EQ(QuadOrigin(result, 0), Vector2f(-4.0f, 0.0f));
    // "b" starts the second line at x 0 (then right aligned by the line's width).
    EXPECT_FLOAT_EQ(layout->GetCarets()[2].y, 12.0f);
    EXPECT_FLOAT_EQ(QuadOrigin(result, 2).y, 12.0f);
}

TEST_F(TextLayoutTest, AWordWiderThanTheLineBreaksBeforeEachCharacterThatDoesNotFit)
{
    Font* font = FixtureFont();
    Result result;
    auto layout = Run(*font, "abcdef", Settings(12.0f), result);
    ASSERT_TRUE(result.fits);
    EXPECT_EQ(LineStarts(*layout), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(QuadOrigin(result, 2), Vector2f(1.0f, 12.0f));
    EXPECT_EQ(QuadOrigin(result, 5), Vector2f(6.0f, 24.0f));
    EXPECT_FLOAT_EQ(layout->GetTextRect().height, 36.0f);
}

TEST_F(TextLayoutTest, TabsGoToTheNextStop)
{
    const struct
    {
        const char* text;
        int32_t tabSize;
        float expectedX;
    } cases[] = {
        {"aa\tb", 4, 20.0f}, // from x 10 to the stop at 20
        {"aaaa\tb", 4, 40.0f}, // exactly at a stop: the next one
        {"\tb", 1, 5.0f},
        // A tab width of 0 has no stops: the tab leaves the pen where it is.
        {"aa\tb", 0, 10.0f},
    };
    Font* font = FixtureFont();
    for (const auto& row : cases)
    {
        Result result;
        TextLayoutSettings settings = Settings();
        settings.tabSize = row.tabSize;
        auto layout = Run(*font, row.text, settings, result);
        const int b = int(std::string(row.text).size()) - 1;
        EXPECT_TRUE(result.fits) << row.text;
        EXPECT_FLOAT_EQ(layout->GetCarets()[size_t(b)].x, row.expectedX) << row.text << " tab " << row.tabSize;
    }
}

// A damaged font whose space advance is not a number, or too large for a pixel count, gives tabs
// no stops: the tab leaves the pen where it is.
TEST_F(TextLayoutTest, TabsHaveNoStopsWhenTheSpaceAdvanceIsNoPixelCount)
{
    for (const float advance : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f})
    {
        StoredFont source = FixedGlyphFontSource();
        for (auto& glyph : source.characterRects)
        {
            if (glyph.index == ' ')
                glyph.width = advance;
        }
        Result result;
        auto layout = Run(*LoadFont(source), "a\tb", Settings(), result);
        EXPECT_TRUE(result.fits) << advance;
        EXPECT_FLOAT_EQ(layout->GetCarets()[2].x, 5.0f) << advance;
    }
}

TEST_F(TextLayoutTest, ATabPastTheWrapWidthEndsTheLine)
{
    Font* font = FixtureFont();
    Result result;
    auto layout = Run(*font, "aaaa\tb", Settings(30.0f), result);
    ASSERT_TRUE(result.fits);
    EXPECT_EQ(LineStarts(*layout), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(layout->GetCarets()[5], Vector2f(0.0f, 12.0f));
}

TEST_F(TextLayoutTest, TheLastLineMayEndExactlyAtTheHeight)
{
    Font* font = FixtureFont();
    const struct
    {
        const char* text;
        float height;
        bool fits;
    } cases[] = {
        {"ab", 12.0f, true},
        {"a\nb", 24.0f, true},
        {"a\nb", 23.0f, false},
        {"ab", 11.0f, false},
    };
    for (const auto& row : cases)
    {
        Result result;
        Run(*font, row.text, Settings(0.0f, row.height), result);
        EXPECT_EQ(result.fits, row.fits) << row.text << " in " << row.height;
    }
}

TEST_F(TextLayoutTest, AWrapPastTheHeightDropsTheRestOfTheText)
{
    Font* font = FixtureFont();
    Result result;
    auto layout = Run(*font, "abcdef", Settings(12.0f, 24.0f), result);
    EXPECT_FALSE(result.fits);
    // "ab" and "cd" are laid out; "e", which wrapped, is taken back.
    EXPECT_EQ(layout->GetVertexCount(), 16);
    EXPECT_EQ(LineStarts(*layout), (std::vector<int32_t>{0, 2}));

    TextLayoutSettings settings = Settings(12.0f, 24.0f);
    settings.continueOutOfBounds = true;
    Result all;
    auto continued = Run(*font, "abcdef", settings, all);
    EXPECT_FALSE(all.fits);
    EXPECT_EQ(continued->GetVertexCount(), 28);
    EXPECT_EQ(QuadOrigin(all, 5), Vector2f(6.0f, 24.0f));
}

TEST_F(TextLayoutTest, KerningMovesTheSecondCharacterOfAPair)
{
    Font::KerningValues kerning;
    kerning.push_back({{'A', 'V'}, -2.0f});
    kerning.push_back({{'V', 'A'}, -1.0f});
    Font* font = FixtureFont(kerning);
    Result result;
    auto layout = Run(*font, "AVAx", Settings(), result);
    ASSERT_TRUE(result.fits);
    EXPECT_FLOAT_EQ(QuadOrigin(result, 1).x, 1.0f + 5.0f - 2.0f);
    EXPECT_FLOAT_EQ(QuadOrigin(result, 2).x, 1.0f + 10.0f - 3.0f);
    EXPECT_FLOAT_EQ(QuadOrigin(result, 3).x, 1.0f + 15.0f - 3.0f);
    EXPECT_FLOAT_EQ(layout->GetTextRect().width, 17.0f);
}

// Glyphs between spaces, tabs and newlines are placed a run at a time, except in a font with
// kerning pairs, where each character looks its pair up on its own. A pair that no text uses
// changes nothing else, so both fonts lay every text out alike, bit for bit: the runs keep the
// pen, the pending spaces and the word start exactly as the characters one by one do.
TEST_F(TextLayoutTest, GlyphRunsLayTextsOutAsCharactersPlacedOneByOneDo)
{
    const struct
    {
        const char* text;
        float width;
        float height;
        int32_t alignment;
        bool pixelCorrect;
        bool continueOutOfBounds;
        bool richText;
    } cases[] = {
        {"Score 042 of player 1234", 0.0f, 1000.0f, 1, true, false, false},
        // Wraps after two pending spaces, and again inside a word.
        {"ab  cd WWWW", 14.0f, 1000.0f, 2, true, false, false},
        // Stops after pending spaces: the line is aligned without them.
        {"ab  cd  ef", 14.0f, 16.0f, 2, true, false, false},
        {"ab  cd  ef", 14.0f, 16.0f, 1, true, true, false},
        // Spaces at line starts, tabs, a newline; advances of 6.5 left unrounded.
        {"  a\t b \n  W W", 25.0f, 1000.0f, 1, false, false, false},
        {"WWW WW   W", 23.0f, 40.0f, 0, false, false, false},
        // Runs start after the last tag.
        {"a<color=#ff0000>bc d</color> e f", 0.0f, 1000.0f, 2, true, false, true},
    };
    StoredFont plain = FixedGlyphFontSource();
    plain.kerning = 1.3f;
    Font::KerningValues unusedPair;
    unusedPair.push_back({{'Q', 'Z'}, -3.0f});
    StoredFont paired = FixedGlyphFontSource(unusedPair);
    paired.kerning = 1.3f;
    Font* runs = LoadFont(plain);
    Font* oneByOne = LoadFont(paired);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        TextLayoutSettings settings = Settings(row.width, row.height);
        settings.alignment = row.alignment;
        settings.pixelCorrect = row.pixelCorrect;
        settings.continueOutOfBounds = row.continueOutOfBounds;
        settings.richText = row.richText;
        Result a;
        Result b;
        auto run = Run(*runs, row.text, settings, a);
        auto single = Run(*oneByOne, row.text, settings, b);
        EXPECT_EQ(a.fits, b.fits);
        ASSERT_EQ(run->GetVertexCount(), single->GetVertexCount());
        EXPECT_TRUE(SameBytes(a.vertices, b.vertices));
        EXPECT_TRUE(SameBytes(run->GetCarets(), single->GetCarets()));
        EXPECT_TRUE(SameBytes(run->GetAdvances(), single->GetAdvances()));
        EXPECT_TRUE(SameBytes(run->GetLineStarts(), single->GetLineStarts()));
        EXPECT_TRUE(SameBytes(run->GetLineHeights(), single->GetLineHeights()));
        for (int32_t material = 0; material < TextLayout::kMaxMaterials; ++material)
            EXPECT_TRUE(SameBytes(run->GetSubMeshIndices(material), single->GetSubMeshIndices(material))) << material;
        EXPECT_EQ(run->GetTextRect(), single->GetTextRect());
        EXPECT_EQ(run->GetLineHeight(), single->GetLineHeight());
    }
}

// A caller that moves every vertex anyway may take the last aligned line's shift on itself: the
// layout then leaves it out, and adding it gives what the layout gives when it shifts the line.
TEST_F(TextLayoutTest, TheLastLineShiftLeftToTheCallerIsTheOneTheLayoutApplies)
{
    const struct
    {
        const char* text;
        float width;
        float height;
        int32_t alignment;
        bool continueOutOfBounds;
    } cases[] = {
        {"abc", 0.0f, 1000.0f, 1, false},
        {"ab cd\nW", 0.0f, 1000.0f, 2, false},
        {"ab  cd  ef", 14.0f, 1000.0f, 1, false},
        // Stops inside the text, after pending spaces.
        {"ab  cd  ef", 14.0f, 16.0f, 2, false},
        {"ab\ncd\nef", 0.0f, 20.0f, 1, true},
        // Left alignment shifts nothing.
        {"ab cd", 0.0f, 1000.0f, 0, false},
    };
    Font* font = FixtureFont();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        TextLayoutSettings settings = Settings(row.width, row.height);
        settings.alignment = row.alignment;
        settings.continueOutOfBounds = row.continueOutOfBounds;
        Result applied;
        auto whole = Run(*font, row.text, settings, applied);
        EXPECT_EQ(whole->GetPendingShift().begin, whole->GetPendingShift().end);

        settings.leaveLastShift = true;
        Result left;
        auto layout = Run(*font, row.text, settings, left);
        EXPECT_EQ(left.fits, applied.fits);
        const TextLayout::LineShift shift = layout->GetPendingShift();
        EXPECT_EQ(shift.begin < shift.end, row.alignment != 0);
        dynamic_array<Vector2f> carets;
        carets.assign(layout->GetCarets().begin(), layout->GetCarets().end());
        for (int32_t i = shift.begin; i < shift.end; ++i)
        {
            for (size_t v = 4 * size_t(i); v < 4 * size_t(i) + 4 && v < size_t(layout->GetVertexCount()); ++v)
                left.vertices[v].position.x += shift.dx;
            carets[size_t(i)].x += shift.dx;
        }
        EXPECT_TRUE(SameBytes(left.vertices, applied.vertices));
        EXPECT_TRUE(SameBytes(carets, whole->GetCarets()));
        EXPECT_EQ(layout->GetTextRect(), whole->GetTextRect());
    }
}

TEST_F(TextLayoutTest, AlignmentMovesLinesAndTheTextRectangle)
{
    Font* font = FixtureFont();
    const struct
    {
        int32_t alignment;
        float firstX;
        Rectf rect;
    } cases[] = {
        {0, 1.0f, Rectf(0.0f, 0.0f, 15.0f, 24.0f)},
        {1, 1.0f - 7.0f, Rectf(-8.0f, 0.0f, 15.0f, 24.0f)},
        {2, 1.0f - 15.0f, Rectf(-15.0f, 0.0f, 15.0f, 24.0f)},
    };
    for (const auto& row : cases)
    {
        Result result;
        TextLayoutSettings settings = Settings();
        settings.alignment = row.alignment;
        auto layout = Run(*font, "abc\nd", settings, result);
        ASSERT_TRUE(result.fits);
        EXPECT_FLOAT_EQ(QuadOrigin(result, 0).x, row.firstX) << row.alignment;
        EXPECT_EQ(layout->GetTextRect(), row.rect) << row.alignment;
    }
}

TEST_F(TextLayoutTest, TagsSetColourSizeAndMaterialInSubMeshes)
{
    Font* font = FixtureFont();
    Result result;
    TextLayoutSettings settings = Settings();
    settings.richText = true;
    const char* text = "a<color=#ff0000>b</color><material=2>c</material>";
    auto layout = Run(*font, text, settings, result);
    ASSERT_TRUE(result.fits);
    EXPECT_EQ(layout->GetMaterialCount(), 3);
    const int b = 16;
    const int c = 37;
    EXPECT_EQ(result.vertices[size_t(b) * 4].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(result.vertices[0].color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(Indices(*layout, 0), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 65, 66, 64, 66, 67, 64}));
    EXPECT_TRUE(Indices(*layout, 1).empty());
    EXPECT_EQ(Indices(*layout, 2), (std::vector<uint16_t>{4 * c + 1, 4 * c + 2, 4 * c, 4 * c + 2, 4 * c + 3, 4 * c}));
    // "c" follows "b" directly: the tags take no room.
    EXPECT_FLOAT_EQ(QuadOrigin(result, c).x, 11.0f);
}

TEST_F(TextLayoutTest, ASizeTagRaisesItsLineAndTheScaleMultipliesIt)
{
    Font* font = FixtureFont();
    const struct
    {
        float sizeScale;
        float expectedHeight;
    } cases[] = {{1.0f, 24.0f}, {2.0f, 48.0f}};
    for (const auto& row : cases)
    {
        LoggedMessages quiet;
        Result result;
        TextLayoutSettings settings = Settings();
        settings.richText = true;
        settings.sizeScale = row.sizeScale;
        auto layout = Run(*font, "a<size=20>b</size>\nc", settings, result);
        ASSERT_TRUE(result.fits);
        ASSERT_EQ(layout->GetLineHeights().size(), 2u);
        EXPECT_FLOAT_EQ(layout->GetLineHeights()[0], row.expectedHeight) << row.sizeScale;
        EXPECT_FLOAT_EQ(layout->GetLineHeights()[1], 12.0f) << row.sizeScale;
    }
}

TEST_F(TextLayoutTest, TagCharactersGetDegenerateQuadsAtThePen)
{
    Font* font = FixtureFont();
    Result result;
    TextLayoutSettings settings = Settings();
    settings.richText = true;
    auto layout = Run(*font, "a<b>b</b>", settings, result);
    ASSERT_TRUE(result.fits);
    ASSERT_EQ(layout->GetVertexCount(), 4 * 10);
    for (int v = 4; v < 16; ++v)
        EXPECT_EQ(result.vertices[size_t(v)].position, Vector3f(5.0f, 0.0f, 0.0f)) << v;
    EXPECT_EQ(QuadOrigin(result, 4), Vector2f(6.0f, 0.0f));
    for (int v = 20; v < 36; ++v)
        EXPECT_EQ(result.vertices[size_t(v)].position, Vector3f(10.0f, 0.0f, 0.0f)) << v;
}

TEST_F(TextLayoutTest, AQuadDrawsTheImageAndAnOutOfRangeMaterialFallsBackToTheFirst)
{
    Font* font = FixtureFont();
    LoggedMessages messages;
    Result result;
    TextLayoutSettings settings = Settings();
    settings.richText = true;
    const char* text = "a<quad material=9 x=0.5 y=0 width=0.5 height=0.25>";
    auto layout = Run(*font, text, settings, result);
    ASSERT_TRUE(result.fits);
    // Once for the quad and once for the closing record that comes with it.
    EXPECT_EQ(messages.Count("Only 8 materials are allowed per TextMesh."), 2);
    EXPECT_EQ(layout->GetMaterialCount(), 1);
    const int last = int(std::string(text).size()) - 1;
    // Height = the ascent (8) at the font's size, width = height x 0.5 / 0.25. The line's height
    // becomes the quad's width, 16, which moves the line down by 16 - 12.
    const UIVertex* quad = &result.vertices[size_t(last) * 4];
    EXPECT_EQ(quad[0].position, Vector3f(5.0f, 4.0f, 0.0f));
    EXPECT_EQ(quad[2].position, Vector3f(21.0f, 12.0f, 0.0f));
    EXPECT_EQ(QuadOrigin(result, 0), Vector2f(1.0f, 4.0f));
    EXPECT_EQ(quad[0].uv0, Vector2f(0.5f, 0.25f));
    EXPECT_EQ(quad[2].uv0, Vector2f(1.0f, 0.0f));
    const std::vector<uint16_t> indices = Indices(*layout, 0);
    ASSERT_EQ(indices.size(), 12u);
    EXPECT_EQ(indices[6], 4 * last + 1);
    EXPECT_FLOAT_EQ(layout->GetTextRect().width, 21.0f);
}

// A tag that runs past the characters laid out ends the text there; the closing newline still
// reads a line height of its own.
TEST_F(TextLayoutTest, ATagCutOffByTheEndOfTheTextEndsTheLayout)
{
    Font* font = FixtureFont();
    TextLayoutSettings settings = Settings();
    settings.richText = true;
    Result unterminated;
    auto layout = Run(*font, "ab<quad x=1", settings, unterminated);
    EXPECT_TRUE(unterminated.fits);
    EXPECT_EQ(layout->GetLineStarts().size(), 1u);
    EXPECT_EQ(Indices(*layout, 0).size(), 12u);

    // Room for three characters cuts "ab<b>c</b>" inside its first tag.
    Result cut;
    auto cutLayout = Run(*font, "ab<b>c</b>", settings, cut, 16);
    EXPECT_TRUE(cut.fits);
    EXPECT_EQ(cutLayout->GetCharacterCount(), 3);
    EXPECT_EQ(Indices(*cutLayout, 0).size(), 12u);
}

// Without room for the closing quad the array gets it, and no character is laid out.
TEST_F(TextLayoutTest, AVertexArrayTooSmallForTheClosingQuadGrowsToHoldIt)
{
    Font* font = FixtureFont();
    m_Text = UTF16String("ab");
    dynamic_array<UIVertex> vertices;
    TextLayout layout(m_Text, *font, Settings(), vertices);
    ASSERT_TRUE(layout.Prepare());
    EXPECT_TRUE(layout.Layout());
    EXPECT_EQ(layout.GetCharacterCount(), 0);
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(layout.GetVertexCount(), 4);
}

TEST_F(TextLayoutTest, AVeryLongTextIsCutWithAnError)
{
    Font* font = FixtureFont();
    LoggedMessages messages;
    const std::string text(16400, 'a');
    Result result;
    auto layout = Run(*font, text.c_str(), Settings(), result);
    EXPECT_TRUE(result.fits);
    EXPECT_EQ(messages.Count("String too long for TextMeshGenerator. Cutting off characters."), 1);
    EXPECT_EQ(layout->GetCharacterCount(), 16382);
    EXPECT_EQ(layout->GetVertexCount(), 4 * 16382 + 4);
    EXPECT_EQ(Indices(*layout, 0).back(), 4 * 16381);
}

TEST_F(TextLayoutTest, UTF16StringConvertsCopiesAndOwnsNothingWhenEmpty)
{
    const UTF16String empty("");
    EXPECT_EQ(empty.text, nullptr);
    EXPECT_FALSE(empty.owns);
    const UTF16String text("a\xc3\xa9\xf0\x9f\x98\x80");
    ASSERT_EQ(text.length, 4);
    EXPECT_EQ(text.text[1], 0xe9);
    EXPECT_EQ(text.text[2], 0xd83d);
    UTF16String copy;
    copy = text;
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(copy.text, text.text);
    EXPECT_EQ(copy.text[3], 0xde00);
}
} // namespace

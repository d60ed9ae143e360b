#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Text/ScriptBindings/Tests/TextGeneratorTestFixture.h"

using namespace TextBindingsTest;
using TextRendering::UICharInfo;
using TextRendering::UILineInfo;

namespace
{
TEST_F(TextGeneratorTest, BestFitSearchesDownFromTheMaximum)
{
    const struct
    {
        int32_t largestFitting;
        std::vector<int32_t> tried;
        int32_t used;
    } cases[] = {
        // Nothing above the minimum fits: the minimum is never tried and the start size is used.
        {10, {40, 25, 17, 13, 11}, 40},
        {20, {40, 25, 17, 21, 19, 20}, 20},
    };
    for (const auto& row : cases)
    {
        Font* font = AtlasFont();
        ASSERT_LT(LineHeight(*font, row.largestFitting), LineHeight(*font, row.largestFitting + 1));
        ScriptingObject* generator = NewGenerator();
        PopulateCall call;
        call.font = font;
        call.arguments.fontSize = 40;
        call.arguments.bestFit = true;
        call.arguments.bestFitMinSize = 10;
        call.arguments.bestFitMaxSize = 40;
        call.arguments.horizontalOverflow = 1;
        call.arguments.extents.y = LineHeight(*font, row.largestFitting);
        EXPECT_TRUE(Populate(generator, call));
        EXPECT_EQ(RenderedSizes(*font, 'a'), row.tried) << row.largestFitting;
        EXPECT_EQ(Count("FontSizeUsedForBestFit", generator), row.used) << row.largestFitting;
    }
}

TEST_F(TextGeneratorTest, BestFitStartsWithinItsLimits)
{
    const struct
    {
        int32_t fontSize;
        int32_t first;
    } cases[] = {{60, 40}, {5, 10}, {20, 20}};
    for (const auto& row : cases)
    {
        Font* font = AtlasFont();
        ScriptingObject* generator = NewGenerator();
        PopulateCall call;
        call.font = font;
        call.arguments.fontSize = row.fontSize;
        call.arguments.bestFit = true;
        call.arguments.bestFitMinSize = 10;
        call.arguments.bestFitMaxSize = 40;
        call.arguments.extents.x = call.arguments.extents.y = 1000.0f;
        EXPECT_TRUE(Populate(generator, call));
        const std::vector<int32_t> tried = RenderedSizes(*font, 'a');
        ASSERT_FALSE(tried.empty());
        EXPECT_EQ(tried.front(), row.first) << row.fontSize;
        // Everything fits: the search ends at the maximum.
        EXPECT_EQ(Count("FontSizeUsedForBestFit", generator), 40) << row.fontSize;
    }
}

TEST_F(TextGeneratorTest, OverflowModesAndMeasuredBounds)
{
    Font* font = FixtureFont();
    const struct
    {
        int32_t horizontalOverflow;
        int32_t verticalOverflow;
        bool updateBounds;
        int32_t vertexCount;
        int32_t lineCount;
        Vector2f extents;
    } cases[] = {
        // "abcd ef\ng" in 22 x 24: "abcd" and "ef" fill the box, "g" is cut.
        {0, 0, false, 4 * 8, 2, Vector2f(22.0f, 24.0f)},
        {0, 0, true, 4 * 8, 2, Vector2f(22.0f, 24.0f)},
        // No wrapping: "abcd ef" and "g".
        {1, 0, false, 4 * 10, 2, Vector2f(22.0f, 24.0f)},
        {1, 0, true, 4 * 10, 2, Vector2f(35.0f, 24.0f)},
        // No cut: three lines.
        {0, 1, false, 4 * 10, 3, Vector2f(22.0f, 24.0f)},
        {0, 1, true, 4 * 10, 3, Vector2f(22.0f, 36.0f)},
    };
    for (const auto& row : cases)
    {
        ScriptingObject* generator = NewGenerator();
        PopulateCall call;
        call.font = font;
        call.text = "abcd ef\ng";
        call.arguments.extents.x = 22.0f;
        call.arguments.extents.y = 24.0f;
        call.arguments.horizontalOverflow = row.horizontalOverflow;
        call.arguments.verticalOverflow = row.verticalOverflow;
        call.arguments.updateBounds = row.updateBounds;
        EXPECT_TRUE(Populate(generator, call));
        const std::string name = std::to_string(row.horizontalOverflow) + std::to_string(row.verticalOverflow) +
                                 (row.updateBounds ? " measured" : "");
        EXPECT_EQ(Count("VertexCount", generator), row.vertexCount) << name;
        EXPECT_EQ(Count("LineCount", generator), row.lineCount) << name;
        const Rectf extents = RectExtents(generator);
        EXPECT_NEAR(extents.width, row.extents.x, 0.001f) << name;
        EXPECT_NEAR(extents.height, row.extents.y, 0.001f) << name;
        EXPECT_EQ(extents.x, 0.0f);
    }
}

TEST_F(TextGeneratorTest, PivotAndAnchorPlaceTheText)
{
    Font* font = FixtureFont();
    const struct
    {
        int32_t anchor;
        Vector2f pivot;
        // Where the first vertex of "ab" (layout position (1, 0)) ends.
        Vector2f first;
    } cases[] = {
        {0, Vector2f(0.5f, 0.5f), Vector2f(1.0f - 50.0f, 25.0f)},
        {0, Vector2f(0.0f, 1.0f), Vector2f(1.0f, 0.0f)},
        // Centred: the line moves left by half its width, the box's centre is at 50 and 19 down.
        {4, Vector2f(0.0f, 1.0f), Vector2f(1.0f - 5.0f + 50.0f, -19.0f)},
        // Lower right: the line ends at the box's right edge, 38 down.
        {8, Vector2f(0.0f, 1.0f), Vector2f(1.0f - 10.0f + 100.0f, -38.0f)},
        {8, Vector2f(1.0f, 0.0f), Vector2f(1.0f - 10.0f, 12.0f)},
    };
    for (const auto& row : cases)
    {
        ScriptingObject* generator = NewGenerator();
        PopulateCall call;
        call.font = font;
        call.text = "ab";
        call.arguments.extents.x = 100.0f;
        call.arguments.extents.y = 50.0f;
        call.arguments.anchor = row.anchor;
        call.arguments.pivot.x = row.pivot.x;
        call.arguments.pivot.y = row.pivot.y;
        EXPECT_TRUE(Populate(generator, call));
        const std::vector<UIVertex> vertices = Records<UIVertex>("Vertices", generator);
        ASSERT_EQ(vertices.size(), 12u);
        EXPECT_NEAR(vertices[0].position.x, row.first.x, 0.001f) << row.anchor;
        EXPECT_NEAR(vertices[0].position.y, row.first.y, 0.001f) << row.anchor;
        // y is flipped: the quad's bottom edge is 8 below its top.
        EXPECT_NEAR(vertices[2].position.y, row.first.y - 8.0f, 0.001f) << row.anchor;
        const std::vector<UICharInfo> characters = Records<UICharInfo>("Characters", generator);
        ASSERT_EQ(characters.size(), 3u);
        EXPECT_NEAR(characters[1].cursorPos.x, row.first.x + 4.0f, 0.001f) << row.anchor;
        EXPECT_EQ(characters[1].charWidth, 5.0f);
        const std::vector<UILineInfo> lines = Records<UILineInfo>("Lines", generator);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].startCharIdx, 0);
        EXPECT_EQ(lines[0].height, 12);
    }
}

// A box lower than one line: the text stays in the upper row of the anchor's column.
TEST_F(TextGeneratorTest, ALineTallerThanTheBoxMovesTheAnchorUp)
{
    Font* font = FixtureFont();
    ScriptingObject* generator = NewGenerator();
    PopulateCall call;
    call.font = font;
    call.text = "ab";
    call.arguments.extents.x = 100.0f;
    call.arguments.extents.y = 10.0f;
    call.arguments.anchor = 8;
    EXPECT_TRUE(Populate(generator, call));
    const std::vector<UICharInfo> characters = Records<UICharInfo>("Characters", generator);
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_NEAR(characters[0].cursorPos.x, 100.0f, 0.001f);
    EXPECT_NEAR(characters[0].cursorPos.y, 0.0f, 0.001f);
}

TEST_F(TextGeneratorTest, TheScaleFactorScalesSizesTagsAndExtents)
{
    Font* font = FixtureFont();
    ScriptingObject* generator = NewGenerator();
    PopulateCall call;
    call.font = font;
    // Size 5 at scale 2 is the font's own size; the tag's 6 becomes 12, a 14-pixel line.
    call.text = "ab<size=6>c</size>defgh";
    call.arguments.richText = true;
    call.arguments.fontSize = 5;
    call.arguments.scaleFactor = 2.0f;
    call.arguments.extents.x = 10.0f;
    call.arguments.extents.y = 50.0f;
    LoggedMessages quiet;
    EXPECT_TRUE(Populate(generator, call));
    const std::vector<UILineInfo> lines = Records<UILineInfo>("Lines", generator);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].height, 14);
    // Twenty pixels hold four characters: "ab", "c" behind its tag and "d"; "efgh" follows.
    EXPECT_EQ(lines[1].startCharIdx, 19);
    const Rectf extents = RectExtents(generator);
    EXPECT_NEAR(extents.width, 20.0f, 0.001f);
    EXPECT_NEAR(extents.height, 100.0f, 0.001f);
}

TEST_F(TextGeneratorTest, WithoutAFontNothingIsGeneratedAndEarlierResultsStay)
{
    Font* font = FixtureFont();
    ScriptingObject* generator = NewGenerator();
    PopulateCall call;
    call.font = font;
    call.text = "ab";
    ASSERT_TRUE(Populate(generator, call));
    EXPECT_EQ(Count("VertexCount", generator), 12);

    call.font = nullptr;
    call.text = "abcdef";
    EXPECT_FALSE(Populate(generator, call));
    EXPECT_EQ(Count("VertexCount", generator), 0);
    EXPECT_EQ(Count("CharacterCount", generator), 0);
    EXPECT_EQ(Count("LineCount", generator), 0);
    EXPECT_TRUE(Records<UIVertex>("Vertices", generator).empty());
    // The list fillers copy what is there: 12 vertices, 3 characters, 1 line.
    EXPECT_EQ(Count("ListCounts", generator), 120301);
}

TEST_F(TextGeneratorTest, ListsGrowAndAdvanceTheirVersion)
{
    Font* font = FixtureFont();
    ScriptingObject* generator = NewGenerator();
    PopulateCall call;
    call.font = font;
    call.text = "ab";
    ASSERT_TRUE(Populate(generator, call));
    // The last vertex closes the text at the pen after "b".
    EXPECT_EQ(Text("FillShortList", {generator}), "12 True True 10");
    EXPECT_EQ(Text("NullListError", {generator}), "System.ArgumentException: The results list cannot be null");
}

TEST_F(TextGeneratorTest, ADisposedGeneratorRaisesGetRef)
{
    ScriptingObject* generator = NewGenerator();
    Invoke("Dispose", {generator});
    Invoke("Dispose", {generator});
    EXPECT_EQ(Text("DisposedError", {generator}), "System.NullReferenceException: GetRef");
}

TEST_F(TextGeneratorTest, FontPropertiesReachTheScripts)
{
    EXPECT_EQ(Text("FontFacts", {GetOrCreateScriptingWrapper(FixtureFont())}), "False 10 True False no material");

    auto* material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(material->GetInstanceID());
    material->SetName("Glyphs");
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(texture->GetInstanceID());
    StoredFont source = LiberationAtlasSource(16.0f, texture->GetInstanceID());
    source.defaultMaterial = PPtr<Object>(material->GetInstanceID());
    EXPECT_EQ(Text("FontFacts", {GetOrCreateScriptingWrapper(LoadFont(source))}), "True 16 True True Glyphs");

    // A destroyed font raises the empty null-reference error.
    Font* gone = FixtureFont();
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(gone);
    DestroySingleObject(gone);
    ScriptingException* exception = nullptr;
    Call("FontFacts", {wrapper}, &exception);
    EXPECT_NE(exception, nullptr);
}

TEST_F(TextGeneratorTest, ScriptsHearOfARebuildOncePerOutermostRebuild)
{
    Font* font = AtlasFont(100.0f);
    static Font* s_Font;
    static int s_Refreshes;
    s_Font = font;
    s_Refreshes = 0;
    // The first refresh caches more text in the same frame, which rebuilds again inside it.
    SetFontHook(&TextRendering::FontHooks::refreshTextMeshes, [] {
        if (++s_Refreshes == 1)
        {
            const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
            std::vector<TextRendering::TextFormatChange> none;
            s_Font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 150, 0, none);
        }
    });
    Invoke("ListenForRebuilds");
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<TextRendering::TextFormatChange> none;
    EXPECT_TRUE(font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 0, 0, none));
    Invoke("StopListening");
    EXPECT_GE(s_Refreshes, 2);
    EXPECT_EQ(Unbox<int32_t>(Invoke("Rebuilt")), 1);
}
TEST_F(TextGeneratorTest, APopulateNestedInARebuildLeavesTheOuterTextWhole)
{
    // A listener regenerates through the same generator while the outer generation is still
    // caching its glyphs: with a text as long as the outer one, and with a shorter one.
    for (const char* nested : {"AAAAAAAAAAAAAAAAAAAAAAAAAA", "AB"})
    {
        // 100-pixel glyphs: the alphabet rebuilds the atlas while it is cached.
        Font* font = AtlasFont(100.0f);
        static TextRendering::TextGenerator* s_Generator;
        static Font* s_Font;
        static const char* s_Text;
        static int s_Nested;
        static size_t s_NestedVertexCount;
        TextRendering::TextGenerator generator;
        s_Generator = &generator;
        s_Font = font;
        s_Text = nested;
        s_Nested = 0;
        TextRendering::TextGenerationArguments arguments;
        arguments.extents = Vector2f(4000.0f, 400.0f);
        static TextRendering::TextGenerationArguments s_Arguments;
        s_Arguments = arguments;
        SetFontHook(&TextRendering::FontHooks::textureRebuilt, [](Font&) {
            ++s_Nested;
            s_Generator->Populate(s_Text, s_Font, s_Arguments);
            // What the listener reads is its own text's.
            s_NestedVertexCount = s_Generator->GetVertices().size();
        });
        const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        ASSERT_TRUE(generator.Populate(text, font, arguments)) << nested;
        ASSERT_EQ(1, s_Nested) << nested;
        EXPECT_EQ(4 * std::string(nested).size() + 4, s_NestedVertexCount) << nested;
        SetFontHook(&TextRendering::FontHooks::textureRebuilt, nullptr);

        TextRendering::TextGenerator fresh;
        ASSERT_TRUE(fresh.Populate(text, font, arguments));
        ASSERT_EQ(fresh.GetVertexCount(), generator.GetVertexCount()) << nested;
        ASSERT_EQ(fresh.GetVertices().size(), generator.GetVertices().size()) << nested;
        for (size_t i = 0; i < fresh.GetVertices().size(); ++i)
        {
            EXPECT_EQ(fresh.GetVertices()[i].position, generator.GetVertices()[i].position) << nested << " " << i;
            EXPECT_EQ(fresh.GetVertices()[i].uv0, generator.GetVertices()[i].uv0) << nested << " " << i;
        }
        ASSERT_EQ(fresh.GetCharacters().size(), generator.GetCharacters().size()) << nested;
        for (size_t i = 0; i < fresh.GetCharacters().size(); ++i)
            EXPECT_EQ(fresh.GetCharacters()[i].cursorPos, generator.GetCharacters()[i].cursorPos) << nested << " " << i;
        ASSERT_EQ(fresh.GetLines().size(), generator.GetLines().size()) << nested;
    }
}

// Typed text reaches the generator with rich text on: a size tag is rasterised no larger than a
// font size may be, whatever it asks for.
TEST_F(TextGeneratorTest, ASizeTagIsRasterisedNoLargerThanTheLargestFontSize)
{
    Font* font = AtlasFont();
    ScriptingObject* generator = NewGenerator();
    PopulateCall call;
    call.font = font;
    call.text = "<size=3000>W</size>";
    call.arguments.richText = true;
    call.arguments.fontSize = 16;
    call.arguments.horizontalOverflow = 1;
    call.arguments.verticalOverflow = 1;
    ASSERT_TRUE(Populate(generator, call));
    int32_t largest = 0;
    for (const CharacterInfo& info : font->GetCharacterRects())
        largest = std::max(largest, info.size);
    EXPECT_EQ(largest, TextRendering::kMaxFontSize);
}

// Caches "W" behind a size tag in font.
bool CacheTaggedW(Font& font, const char16_t* tagged)
{
    const std::u16string text = tagged;
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    std::vector<TextRendering::TextFormatChange> changes;
    TextRendering::TextFormatting::GetFormatChanges(units, int32_t(text.size()), changes);
    return font.CacheFontForText(units, int32_t(text.size()), 0, 0, changes);
}

// A glyph that fits no atlas the device allows fails the rebuild, which has already cleared the
// atlas: the scripts still hear of it, so that the other texts ask for their glyphs again. The
// refresh that lays the same text out again fails without refreshing once more.
TEST_F(TextGeneratorTest, AFailedRebuildStillTellsTheScriptsOnce)
{
    Font* font = AtlasFont();
    GetGraphicsCaps().maxTextureSize = 256;
    static Font* s_Font;
    static int s_Refreshes;
    s_Font = font;
    s_Refreshes = 0;
    SetFontHook(&TextRendering::FontHooks::refreshTextMeshes, [] {
        ++s_Refreshes;
        EXPECT_FALSE(CacheTaggedW(*s_Font, u"<size=300>W</size>"));
    });
    Invoke("ListenForRebuilds");
    LoggedMessages log;
    EXPECT_FALSE(CacheTaggedW(*font, u"<size=300>W</size>"));
    Invoke("StopListening");
    EXPECT_EQ(1, s_Refreshes);
    EXPECT_EQ(Unbox<int32_t>(Invoke("Rebuilt")), 1);
    EXPECT_GE(log.Count("Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
                        "texture. Try using less text or a smaller font size."),
              1);
}
} // namespace

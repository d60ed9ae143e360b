/*
 * Requests text meshes from the cache behind TextMeshGenerator::Get and checks which requests
 * share a record, when records go away, and how carets map to points in a rectangle. Sharing is
 * tested by comparing the returned pointers and the cache's size. The cache is reached through
 * static functions and so outlives a test, which is why the fixture flushes it at the end. Time
 * passes only when a test asks for it: a frame is one time update followed by one collection.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/UTF16String.h"

using TextRendering::TextMeshGenerator;

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Asks the cache for texts in the fixed-glyph font, on a device that draws nothing, with a time
// manager whose frames the test advances.
class TextMeshGeneratorTest : public FontTest
{
public:
    void SetUp() override
    {
        // The atlas environment runs before the font is loaded and stops last in TearDown, after
        // the records and the base fixture are done with the font.
        m_Atlas.Start(m_Device);
        StoredFont source = FixedGlyphFontSource();
        m_Font = LoadFont(source);
    }
    void TearDown() override
    {
        // Records left here would still be counted by CacheSize in the next test.
        TextMeshGenerator::Flush();
        FontTest::TearDown();
        m_Atlas.Stop();
    }

    // Requests differ only in these parameters; the literals passed on stay fixed, so they cannot
    // split records. A null font means the fixture's font, so a request without a font has to call
    // TextMeshGenerator::Get directly.
    TextMeshGenerator* Get(const char* text, int anchor = 0, int alignment = 0, ColorRGBA32 color = kWhite,
                           int fontSize = 0, int fontStyle = 0, Font* font = nullptr)
    {
        return TextMeshGenerator::Get(UTF16String(text), font != nullptr ? font : m_Font, anchor, alignment, false, true,
                                      color, fontSize, 0.0f, 4.0f, 1.0f, fontStyle);
    }

    void NextFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The frame advances before the collection, so a record requested in frame 0 is first
            // examined in frame 1.
            m_Atlas.time->Update();
            TextMeshGenerator::GarbageCollect();
        }
    }

    static size_t CacheSize() { return TextMeshGenerator::GetCachedGenerators().size(); }

    // Declared before m_Atlas, which is started on it, and therefore destroyed after it.
    TestGfxDevice m_Device;
    FontAtlasEnvironment m_Atlas;
    Font* m_Font = nullptr;
};

TEST_F(TextMeshGeneratorTest, ARequestGeneratesTheGlyphMeshOnceAndThenFindsIt)
{
    TextMeshGenerator* first = Get("ab");
    ASSERT_NE(first->mesh, nullptr);
    EXPECT_EQ(first->mesh->GetHideFlags(), Object::kHideAndDontSave);
    EXPECT_EQ(first->mesh->GetChannelMask(),
              (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    // Two glyph quads and the closing one; six indices per visible glyph.
    EXPECT_EQ(first->mesh->GetVertexCount(), 12u);
    EXPECT_EQ(first->mesh->GetIndexCount(), 12u);
    EXPECT_FLOAT_EQ(first->rect.width, 10.0f);
    EXPECT_FLOAT_EQ(first->rect.height, 12.0f);
    // The bounds follow the text rectangle (10 by 12, so centre 5 and half height 6), not the
    // drawn glyphs, which start at x 1 and are 8 high.
    EXPECT_FLOAT_EQ(first->mesh->GetBounds().m_Center.x, 5.0f);
    EXPECT_FLOAT_EQ(first->mesh->GetBounds().m_Extent.y, 6.0f);
    // The quads keep the layout's texture coordinates and colours.
    std::vector<float> uvs(size_t(first->mesh->GetVertexCount()) * 2);
    first->mesh->GetUVs(0, uvs.data(), 2);
    std::vector<ColorRGBA32> colors(first->mesh->GetVertexCount());
    first->mesh->GetColors32(colors.data());
    // The extremes start at the opposite ends of the range, so the check holds whatever order the
    // quad's corners come in.
    float uMin = 1.0f, uMax = 0.0f;
    for (int v = 0; v < 4; ++v)
    {
        uMin = std::min(uMin, uvs[size_t(v) * 2]);
        uMax = std::max(uMax, uvs[size_t(v) * 2]);
        EXPECT_EQ(colors[size_t(v)], kWhite);
    }
    EXPECT_FLOAT_EQ(uMin, float('a') / 256.0f);
    EXPECT_FLOAT_EQ(uMax, float('a') / 256.0f + 0.25f);
    EXPECT_EQ(Get("ab"), first);
    EXPECT_EQ(CacheSize(), 1u);
}

TEST_F(TextMeshGeneratorTest, RecordsMatchOnEverySettingAndAnchorNineOnAnyAnchor)
{
    TextMeshGenerator* centred = Get("ab", 4, 1);
    const struct
    {
        const char* name;
        // The fixture is passed in because a captureless lambda is needed for a plain function
        // pointer; its Get is public so that the lambda may call it.
        TextMeshGenerator* (*request)(TextMeshGeneratorTest&);
        bool same;
    } rows[] = {
        {"same settings", [](TextMeshGeneratorTest& t) { return t.Get("ab", 4, 1); }, true},
        {"any anchor", [](TextMeshGeneratorTest& t) { return t.Get("ab", TextMeshGenerator::kAnyAnchor, 2); }, true},
        {"alignment from the anchor", [](TextMeshGeneratorTest& t) { return t.Get("ab", 4, TextMeshGenerator::kAlignmentFromAnchor); }, true},
        {"other anchor", [](TextMeshGeneratorTest& t) { return t.Get("ab", 3, 1); }, false},
        {"other text", [](TextMeshGeneratorTest& t) { return t.Get("ac", 4, 1); }, false},
        {"other colour", [](TextMeshGeneratorTest& t) { return t.Get("ab", 4, 1, ColorRGBA32(255, 255, 255, 254)); }, false},
    };
    // Row order matters: the rows expected to differ add records, and a second "ab" with another
    // anchor would give the any-anchor request two candidates. That request also matches although
    // it asks for alignment 2 and the record has 1.
    for (const auto& row : rows)
        EXPECT_EQ(row.request(*this) == centred, row.same) << row.name;
}

TEST_F(TextMeshGeneratorTest, AColourChangeMakesASecondRecord)
{
    TextMeshGenerator* white = Get("ab");
    TextMeshGenerator* red = Get("ab", 0, 0, ColorRGBA32(255, 0, 0, 255));
    EXPECT_NE(white, red);
    EXPECT_EQ(CacheSize(), 2u);
}

TEST_F(TextMeshGeneratorTest, ARecordIsCollectedInTheSixthFrameWithoutARequest)
{
    Get("kept");
    Get("dropped");
    // Both records are now five frames old, the greatest age that survives; the next frame makes
    // "dropped" six.
    NextFrames(5);
    EXPECT_EQ(CacheSize(), 2u);
    // Requested again in frame 5, it lives through frame 10.
    Get("kept");
    NextFrames(1);
    ASSERT_EQ(CacheSize(), 1u);
    // Length 4 identifies "kept"; "dropped" has 7 characters.
    EXPECT_EQ(TextMeshGenerator::GetCachedGenerators()[0]->text.length, 4);
    NextFrames(4);
    EXPECT_EQ(CacheSize(), 1u);
    NextFrames(1);
    EXPECT_EQ(CacheSize(), 0u);
}

TEST_F(TextMeshGeneratorTest, OverridesOfAStaticFontAreDroppedWithAWarningPerNewRecord)
{
    LoggedMessages messages;
    const char* warning = "Font size and style overrides are only supported for dynamic fonts.";
    TextMeshGenerator* first = Get("ab", 0, 0, kWhite, 20, 1);
    EXPECT_EQ(first->fontSize, 0);
    EXPECT_EQ(first->fontStyle, 0);
    // The repeated request finds the existing record, so the warning count stays at 1.
    EXPECT_EQ(Get("ab", 0, 0, kWhite, 20, 1), first);
    EXPECT_EQ(messages.Count(warning), 1);
    // The override is dropped before the lookup: the plain request finds the same record.
    EXPECT_EQ(Get("ab"), first);
    // A style override alone is enough to warn, while "ef", also a new record but without
    // overrides, adds no warning.
    Get("cd", 0, 0, kWhite, 0, 2);
    EXPECT_EQ(messages.Count(warning), 2);
    Get("ef");
    EXPECT_EQ(messages.Count(warning), 2);
}

TEST_F(TextMeshGeneratorTest, CaretPositionsStandBeforeEachCharacterInTheRect)
{
    TextMeshGenerator* generator = Get("ab\ncd");
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    const struct
    {
        int index;
        Vector2f expected;
    } rows[] = {
        {-3, Vector2f(100.0f, 50.0f)},
        {0, Vector2f(100.0f, 50.0f)},
        {1, Vector2f(105.0f, 50.0f)},
        {3, Vector2f(100.0f, 62.0f)},
        {5, Vector2f(110.0f, 62.0f)},
        {99, Vector2f(110.0f, 62.0f)},
    };
    // Indices are clamped to the text: -3 acts as 0 and 99 as 5, the caret after 'd'. Index 3 is
    // the first character after the newline, so it returns to x 100 one line down, at 50 + 12.
    for (const auto& row : rows)
    {
        const Vector2f caret = TextMeshGenerator::GetCursorPosition(*generator, rect, row.index);
        EXPECT_FLOAT_EQ(caret.x, row.expected.x) << row.index;
        EXPECT_FLOAT_EQ(caret.y, row.expected.y) << row.index;
    }
    // A lower-right anchor moves every caret with the text's box.
    TextMeshGenerator* lowerRight = Get("ab\ncd", 8, 0);
    const Vector2f caret = TextMeshGenerator::GetCursorPosition(*lowerRight, rect, 0);
    // The x is the rectangle's right edge, 100 + 200, with no text width taken off; the y is the
    // bottom edge less two lines of 12.
    EXPECT_FLOAT_EQ(caret.x, 300.0f);
    EXPECT_FLOAT_EQ(caret.y, 150.0f - 24.0f);
}

TEST_F(TextMeshGeneratorTest, TheCharacterUnderAPointIsFoundByLineThenByCaretMidpoints)
{
    TextMeshGenerator* generator = Get("ab\ncd");
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    const struct
    {
        Vector2f point;
        int expected;
    } rows[] = {
        {Vector2f(101.0f, 55.0f), 0}, // left half of 'a'
        {Vector2f(103.0f, 55.0f), 1}, // right half of 'a'
        {Vector2f(108.0f, 55.0f), 2}, // right half of 'b': before the newline
        {Vector2f(180.0f, 55.0f), 2}, // beyond the first line's end
        {Vector2f(101.0f, 67.0f), 3}, // the second line
        {Vector2f(109.0f, 67.0f), 5}, // after 'd'
        {Vector2f(101.0f, 10.0f), 0}, // above the text
        {Vector2f(101.0f, 140.0f), 5}, // below it: the last caret
    };
    // Lines span y 50 to 62 and 62 to 74. Carets at x 100, 105 and 110 put the midpoints at 102.5
    // and 107.5, so 103 gives 1 and 108 gives 2. A point past the first line's end stays at 2,
    // since 3 already belongs to the next line. Below the text x is ignored: 101 would otherwise
    // give 3.
    for (const auto& row : rows)
        EXPECT_EQ(TextMeshGenerator::GetCursorIndexAtPosition(*generator, rect, row.point), row.expected)
            << row.point.x << "," << row.point.y;
}

TEST_F(TextMeshGeneratorTest, FlushDeletesEveryRecordAndItsMesh)
{
    // The mesh is remembered by its ID, since the record and mesh pointers must not be followed
    // after the flush; looking the ID up shows that the object is gone.
    const InstanceID mesh = Get("ab")->mesh->GetInstanceID();
    Get("cd");
    TextMeshGenerator::Flush();
    EXPECT_EQ(CacheSize(), 0u);
    EXPECT_EQ(FindLiveObject(mesh), nullptr);
}

TEST_F(TextMeshGeneratorTest, WithoutAFontOrTheBuiltInOneTheRecordHasNoMesh)
{
    TextMeshGenerator* generator =
        TextMeshGenerator::Get(UTF16String("ab"), nullptr, 0, 0, false, true, kWhite, 0, 0.0f, 4.0f, 1.0f, 0);
    EXPECT_EQ(generator->font, 0);
    EXPECT_EQ(generator->mesh, nullptr);
    // Without a font the caret for index 1 stays at the rectangle's left edge instead of advancing
    // past 'a'.
    EXPECT_EQ(TextMeshGenerator::GetCursorPosition(*generator, Rectf(3.0f, 4.0f, 10.0f, 10.0f), 1).x, 3.0f);
}
} // namespace

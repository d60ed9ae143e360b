/*
 * Checks how a Font is stored, read back, repaired and queried, for static fonts, grid fonts and
 * dynamic fonts. A test typically fills a StoredFont, turns it into bytes and reads those into a
 * live Font, either through the streamed read (NativeReadInto) or the checked one
 * (CheckedReadInto), which can fail. Neither read awakes the font, so tests that look at the state
 * between reading and awaking use them directly, while LoadFont hands back a font that is already
 * awake. Log output is captured by a LoggedMessages object, which has to exist before the call
 * whose messages are counted.
 */
#include <cmath>
#include <limits>

#include "Runtime/Text/FontFaceCache.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const char kOverrideError[] = "Font size and style overrides are only supported for dynamic fonts.";

// A static font of size 16 with glyphs for 'A' (advance 10) and 'B' (advance 0, never placed),
// and 'a' at size 24 in the cache.
StoredFont StaticSource()
{
    StoredFont source;
    source.fontSize = 16.0f;
    source.kerning = 2.0f;
    source.characterRects = {Glyph('A', 10.0f, Rectf(1.0f, -2.0f, 8.0f, -12.0f)), Glyph('B', 0.0f)};
    return source;
}

// Compares record by record and in order, so a reordered list fails too. The size check comes
// first and leaves the helper on a mismatch, which keeps the loop from indexing past the shorter
// list; the calling test itself goes on.
void ExpectSameGlyphs(const std::vector<CharacterInfo>& expected, const std::vector<CharacterInfo>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].index, actual[i].index) << i;
        EXPECT_EQ(expected[i].uv, actual[i].uv) << i;
        EXPECT_EQ(expected[i].vert, actual[i].vert) << i;
        EXPECT_EQ(expected[i].width, actual[i].width) << i;
        EXPECT_EQ(expected[i].flipped, actual[i].flipped) << i;
    }
}

// Leaves the glyph records out, because a dynamic font does not store them: callers compare those
// with ExpectSameGlyphs or expect an empty list. Object references are compared by instance ID, so
// the objects behind them need not exist.
void ExpectSameFields(const Font& expected, const Font& actual)
{
    EXPECT_STREQ(expected.GetName(), actual.GetName());
    EXPECT_EQ(expected.GetAsciiStartOffset(), actual.GetAsciiStartOffset());
    EXPECT_EQ(expected.GetKerning(), actual.GetKerning());
    EXPECT_EQ(expected.GetLineSpacing(), actual.GetLineSpacing());
    EXPECT_EQ(expected.GetCharacterSpacing(), actual.GetCharacterSpacing());
    EXPECT_EQ(expected.GetCharacterPadding(), actual.GetCharacterPadding());
    EXPECT_EQ(expected.GetConvertCase(), actual.GetConvertCase());
    EXPECT_EQ(expected.GetDefaultMaterial().GetInstanceID(), actual.GetDefaultMaterial().GetInstanceID());
    EXPECT_EQ(expected.GetTexture().GetInstanceID(), actual.GetTexture().GetInstanceID());
    EXPECT_EQ(expected.GetKerningValues(), actual.GetKerningValues());
    EXPECT_EQ(expected.GetPixelScale(), actual.GetPixelScale());
    // The four-iterator form also fails when the lengths differ, so neither range is read past its
    // end.
    EXPECT_TRUE(std::equal(expected.GetFontData().begin(), expected.GetFontData().end(), actual.GetFontData().begin(),
                           actual.GetFontData().end()));
    EXPECT_EQ(expected.GetFontSize(), actual.GetFontSize());
    EXPECT_EQ(expected.GetAscent(), actual.GetAscent());
    EXPECT_EQ(expected.GetDefaultStyle(), actual.GetDefaultStyle());
    EXPECT_EQ(expected.GetFontNames(), actual.GetFontNames());
    // Stops here on a mismatch, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(expected.GetFallbackFonts().size(), actual.GetFallbackFonts().size());
    for (size_t i = 0; i < expected.GetFallbackFonts().size(); ++i)
        EXPECT_EQ(expected.GetFallbackFonts()[i].GetInstanceID(), actual.GetFallbackFonts()[i].GetInstanceID());
    EXPECT_EQ(expected.GetFontRenderingMode(), actual.GetFontRenderingMode());
}
} // namespace

// Every field survives the write pass and both read passes; the kerning pairs keep their stored
// order, even where it is not ascending.
TEST_F(FontTest, AStaticFontRoundTripsThroughTheStreamAndTheCheckedRead)
{
    Font* fallback = NewFont();
    StoredFont source = StaticSource();
    source.name = "Static";
    source.asciiStartOffset = 3;
    source.lineSpacing = 18.5f;
    source.characterSpacing = 2;
    source.characterPadding = 1;
    source.convertCase = 1;
    source.defaultMaterial = PPtr<Object>(1234);
    source.texture = PPtr<Object>(5678);
    // 'V','A' goes in before 'A','V', which is not ascending, so a container that sorted its pairs
    // would be caught by the check on the first pair at the end.
    source.kerningValues.push_back({{'V', 'A'}, -1.5f});
    source.kerningValues.push_back({{'A', 'V'}, -1.0f});
    source.pixelScale = 0.25f;
    source.fontData = {'x', 'y', 'z'};
    source.ascent = 12.0f;
    source.defaultStyle = 2;
    source.fontNames = {"One", "Two"};
    source.fallbackFonts = {PPtr<Object>(fallback->GetInstanceID())};
    source.fontRenderingMode = 2;
    Font* font = LoadFont(source);
    ExpectSameGlyphs(source.characterRects, font->GetCharacterRects());

    // Both reads below start from the same bytes, so a difference between the two fonts can only
    // come from the read pass.
    const StoredBytes stored = StoreFont(*font);
    Font* streamed = NewFont();
    NativeReadInto(stored, *streamed);
    ExpectSameFields(*font, *streamed);
    ExpectSameGlyphs(font->GetCharacterRects(), streamed->GetCharacterRects());
    Font* checked = NewFont();
    ASSERT_TRUE(CheckedReadInto(stored, *checked));
    ExpectSameFields(*font, *checked);
    ExpectSameGlyphs(font->GetCharacterRects(), checked->GetCharacterRects());
    EXPECT_EQ(checked->GetKerningValues()[0].first, std::make_pair(uint16_t('V'), uint16_t('A')));
}

// A dynamic font's glyphs belong to its texture: a stored list is dropped and an empty one written.
TEST_F(FontTest, ADynamicFontRoundTripsWithoutItsGlyphs)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans", "Extra"});
    font->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, 0, 5, -5), 'Q', false, 0, 0, 6.0f);
    // Shows that the font does hold a glyph when it is stored; otherwise the empty lists below
    // would prove nothing.
    ASSERT_EQ(font->GetCharacterRects().size(), 1u);

    const StoredBytes stored = StoreFont(*font);
    Font* checked = NewFont();
    ASSERT_TRUE(CheckedReadInto(stored, *checked));
    ExpectSameFields(*font, *checked);
    EXPECT_TRUE(checked->IsDynamic());
    EXPECT_TRUE(checked->GetCharacterRects().empty());
    Font* streamed = NewFont();
    NativeReadInto(stored, *streamed);
    ExpectSameFields(*font, *streamed);
    EXPECT_TRUE(streamed->GetCharacterRects().empty());

    // The other direction: here the bytes themselves carry a glyph record for a dynamic font, and
    // it is the read that has to drop it.
    StoredFont withGlyphs;
    withGlyphs.convertCase = Font::kDynamicFont;
    withGlyphs.fontNames = {"Liberation Sans"};
    withGlyphs.characterRects = {Glyph('A', 10.0f)};
    Font* dropped = NewFont();
    ASSERT_TRUE(CheckedReadInto(StoreSource(withGlyphs), *dropped));
    EXPECT_TRUE(dropped->GetCharacterRects().empty());
}

TEST_F(FontTest, VersionOneDataGainsOneInTheLineSpacing)
{
    StoredFont source;
    // Version 1 turns 14 into 15. Version 2, with the same stored value, keeps 14, which pins the
    // change to the older version alone.
    source.version = 1;
    source.lineSpacing = 14.0f;
    EXPECT_EQ(LoadFont(source)->GetLineSpacing(), 15.0f);
    source.version = 2;
    EXPECT_EQ(LoadFont(source)->GetLineSpacing(), 14.0f);
}

// A grid of 16 x 8 unit cells, the last kerning pair of a character giving its advance; awaking
// rescales the cells to the texture's pixels.
TEST_F(FontTest, AVersionThreeGridFontGetsOneRecordPerCell)
{
    StoredFont source;
    source.version = 3;
    source.asciiStartOffset = 32;
    source.lineSpacing = 2.0f;
    source.gridFont = true;
    source.fontCountX = 16;
    source.fontCountY = 8;
    // Codes are stored with the ASCII start offset included: 49 is cell 17 and 34 is cell 2. Cell
    // 17 has two entries, and the later one, 0.75, wins over 0.5.
    source.perCharacterKerning = {{32 + 17, 0.5f}, {32 + 17, 0.75f}, {32 + 2, 0.25f}};
    Font* font = NewFont();
    // Read without awaking, so the cells can be checked in their unit size before the rescale.
    ASSERT_TRUE(CheckedReadInto(StoreSource(source), *font));
    ASSERT_EQ(font->GetCharacterRects().size(), 128u);
    // The scale is negative after the read and becomes positive on awaking, as the second half of
    // the test shows.
    EXPECT_EQ(font->GetPixelScale(), -16.0f);
    const CharacterInfo& cell = font->GetCharacterRects()[17];
    EXPECT_EQ(cell.index, 17u);
    // With 16 columns, cell 17 is column 1 of row 1, so its left edge is 1/16. Rows count from the
    // top while v runs upwards, so the lower edge of row 1 is 1 - 2/8 = 0.75.
    EXPECT_FLOAT_EQ(cell.uv.x, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(cell.uv.y, 1.0f - 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(cell.uv.width, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(cell.uv.height, 1.0f / 8.0f);
    EXPECT_EQ(cell.vert, Rectf(0.0f, 0.0f, 1.0f, -1.0f));
    EXPECT_EQ(cell.width, 0.75f);
    EXPECT_EQ(font->GetCharacterRects()[2].width, 0.25f);
    // Cell 3 has no kerning entry and keeps the full cell width of 1.
    EXPECT_EQ(font->GetCharacterRects()[3].width, 1.0f);

    // Without a texture the cells stay one pixel.
    font->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(font->GetPixelScale(), 1.0f);
    EXPECT_EQ(font->GetCharacterRects()[17].vert, Rectf(0.0f, 0.0f, 1.0f, -1.0f));
    // The query takes the character code, not the cell: 49 less the offset of 32 is cell 17, whose
    // advance is still 0.75.
    EXPECT_EQ(font->GetCharacterAdvance(32 + 17, 0, 0), 0.75f);
}

// The texture is 128 x 64 and the grid 16 x 8, so a cell is 8 x 8 pixels. Awaking multiplies the
// unit measures by 8: the advance 0.5 becomes 4 and the line spacing 2 becomes 16. The pixel scale
// is the inverse, 1/8.
TEST_F(FontTest, AGridFontOverATextureIsRescaledToItsPixels)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(texture->GetInstanceID());
    ASSERT_TRUE(texture->InitTexture(128, 64, kTexFormatAlpha8, 0, 1));
    StoredFont source;
    source.version = 3;
    source.lineSpacing = 2.0f;
    source.texture = PPtr<Object>(texture->GetInstanceID());
    source.gridFont = true;
    source.fontCountX = 16;
    source.fontCountY = 8;
    // No ASCII start offset is set here, so code 5 is cell 5.
    source.perCharacterKerning = {{5, 0.5f}};
    Font* font = LoadFont(source);
    // 16 cells over 128 pixels: 8 pixels a cell.
    EXPECT_EQ(font->GetPixelScale(), 0.125f);
    EXPECT_EQ(font->GetCharacterRects()[5].vert, Rectf(0.0f, 0.0f, 8.0f, -8.0f));
    EXPECT_EQ(font->GetCharacterRects()[5].width, 4.0f);
    EXPECT_EQ(font->GetLineSpacing(), 16.0f);
    EXPECT_EQ(font->GetCharacterAdvance(5, 0, 0), 4.0f);
}

// Counts that are not positive, or a grid of more cells than there are UTF-16 codes, fail the read
// as an over-long array does, before any record is made.
TEST_F(FontTest, AGridWithImpossibleCountsFailsTheRead)
{
    // Zero and negative counts are tried on either axis. 65537 x 1 is one cell over the 65536
    // UTF-16 codes. 46341 x 46341 is 2147488281, just past the largest 32-bit int: a product taken
    // in 32 bits would wrap to a negative number and pass a test for "too many".
    const std::pair<int32_t, int32_t> cases[] = {{0, 8}, {16, 0}, {-1, 8}, {16, -8}, {65537, 1}, {46341, 46341}};
    for (const std::pair<int32_t, int32_t>& counts : cases)
    {
        StoredFont source;
        source.version = 3;
        source.gridFont = true;
        source.fontCountX = counts.first;
        source.fontCountY = counts.second;
        Font* font = NewFont();
        LoggedMessages log;
        EXPECT_FALSE(CheckedReadInto(StoreSource(source), *font)) << counts.first << " x " << counts.second;
        // A failed read must leave no records behind, not even some of them.
        EXPECT_TRUE(font->GetCharacterRects().empty()) << counts.first << " x " << counts.second;
    }
    // The limit itself is allowed: 256 x 256 is exactly 65536 cells.
    StoredFont largest;
    largest.version = 3;
    largest.gridFont = true;
    largest.fontCountX = 256;
    largest.fontCountY = 256;
    Font* font = NewFont();
    EXPECT_TRUE(CheckedReadInto(StoreSource(largest), *font));
    EXPECT_EQ(font->GetCharacterRects().size(), 65536u);
}

// Converting a float outside the int range is undefined in C++, so such sizes must be caught
// before the cast. 2147483520 is the largest float below 2^31 and still converts; the next float,
// 2147483648, reads as 0. At the lower end -2^31 fits exactly, and it is written as -2147483647 -
// 1 because 2147483648 is not an int literal. NaN fails every ordered comparison, so it needs to
// end up on the zero side as well.
TEST_F(FontTest, TheStoredSizeTruncatesAndReadsAsZeroOutsideTheIntRange)
{
    const std::pair<float, int32_t> cases[] = {{16.9f, 16},
                                               {-2.5f, -2},
                                               {2147483520.0f, 2147483520},
                                               {-2147483648.0f, -2147483647 - 1},
                                               {2147483648.0f, 0},
                                               {-3.0e9f, 0},
                                               {std::numeric_limits<float>::infinity(), 0},
                                               {-std::numeric_limits<float>::infinity(), 0},
                                               {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const std::pair<float, int32_t>& c : cases)
    {
        StoredFont source;
        source.fontSize = c.first;
        Font* font = NewFont();
        ASSERT_TRUE(CheckedReadInto(StoreSource(source), *font));
        EXPECT_EQ(font->GetFontSize(), c.second) << c.first;
        // The same bytes go through the streamed read, so both passes have to agree on the
        // conversion.
        Font* streamed = NewFont();
        NativeReadInto(StoreSource(source), *streamed);
        EXPECT_EQ(streamed->GetFontSize(), c.second) << c.first;
    }
}

// The font's own size is the default size and logs nothing; other sizes and styles on a static
// font log on every query and answer the default glyph.
TEST_F(FontTest, AStaticFontAnswersItsOwnSizeAndLogsEachOverride)
{
    StoredFont source = StaticSource();
    Font* font = LoadFont(source);
    LoggedMessages log;
    // The kerning factor of 2 multiplies the stored advance of 10, which gives 20.
    EXPECT_EQ(font->GetCharacterAdvance('A', 0, 0), 20.0f);
    // Asking for size 16 by number is the same as asking for 0, since 16 is the font's own size;
    // neither counts as an override.
    EXPECT_EQ(font->GetCharacterAdvance('A', 16, 0), 20.0f);
    EXPECT_TRUE(log.All().empty());

    struct Query
    {
        int32_t size;
        int32_t style;
    };
    // Overrides the style alone, the size alone, then both.
    for (const Query query : {Query{0, 1}, Query{24, 0}, Query{24, 2}})
    {
        // Starts each round from an empty log, so the count below covers this round's queries
        // only.
        log.Clear();
        Rectf vert, uv;
        // Starts as true so that the false expected below must have been written by the call.
        bool flipped = true;
        font->GetCharacterRenderInfo('A', query.size, query.style, vert, uv, flipped);
        EXPECT_EQ(vert, Rectf(1.0f, -2.0f, 8.0f, -12.0f));
        EXPECT_EQ(uv, source.characterRects[0].uv);
        EXPECT_FALSE(flipped);
        EXPECT_EQ(font->GetCharacterAdvance('A', query.size, query.style), 20.0f);
        EXPECT_TRUE(font->IsCharacterInTexture('A', query.size, query.style));
        // One message for each of the three queries: the render info, the advance and the presence
        // check.
        ASSERT_EQ(log.All().size(), 3u) << query.size << " " << query.style;
        for (const LoggedMessages::Message& message : log.All())
        {
            EXPECT_EQ(message.text, kOverrideError);
            EXPECT_EQ(message.file, "");
            EXPECT_EQ(message.mode, kLogModeError);
        }
    }
}

TEST_F(FontTest, AbsentGlyphsHaveNoRectanglesNoAdvanceAndNoPresence)
{
    StoredFont source = StaticSource();
    Font* font = LoadFont(source);
    // Filled with non-zero values first, so the zero rectangles below show that the call clears
    // its outputs when there is no glyph, instead of leaving them alone.
    Rectf vert(1, 1, 1, 1), uv(1, 1, 1, 1);
    bool flipped = true;
    font->GetCharacterRenderInfo(0x4E2D, 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf(0, 0, 0, 0));
    EXPECT_EQ(uv, Rectf(0, 0, 0, 0));
    EXPECT_FALSE(flipped);
    EXPECT_EQ(font->GetCharacterAdvance(0x4E2D, 0, 0), 0.0f);
    EXPECT_FALSE(font->IsCharacterInTexture(0x4E2D, 0, 0));
    // 'B' has a table record of width 0: never placed.
    EXPECT_FALSE(font->IsCharacterInTexture('B', 0, 0));
    EXPECT_EQ(font->GetCharacterAdvance('B', 0, 0), 0.0f);
}

// Case conversion maps the low byte; a byte of 128 or more turns negative and has no glyph, as
// does any code below the ASCII start offset.
TEST_F(FontTest, CaseConversionAndTheAsciiOffsetChooseTheGlyphIndex)
{
    struct Case
    {
        int32_t convertCase;
        int32_t offset;
        uint32_t character;
        int32_t index;
    };
    // Mode 1 goes to upper case and mode 2 to lower case, and the offset is taken off afterwards:
    // 'a' with mode 1 and offset 32 gives 65 - 32 = 33, where the other order would give 65.
    // Conversion looks at the low byte only, so 0x141 is treated as 0x41, 'A'. A low byte of 128
    // or more is read as signed: 0xC1 is 193 - 256 = -63 and 0xE9 is 233 - 256 = -23. Without
    // conversion the whole code is kept, as 0x4E2D shows.
    const Case cases[] = {
        {1, 0, 'a', 'A'},
        {1, 0, 'A', 'A'},
        {1, 0, 'z', 'Z'},
        {2, 0, 'A', 'a'},
        {2, 0, 'Z', 'z'},
        {2, 0, 'a', 'a'},
        {0, 0, 'a', 'a'},
        {0, 32, ' ', 0},
        {0, 32, 'A', 'A' - 32},
        {1, 32, 'a', 'A' - 32},
        {1, 0, 0x141, 'A'},
        {1, 0, 0xC1, -63},
        {2, 0, 0xE9, -23},
        {0, 32, 10, -22},
        {0, 0, 0x4E2D, 0x4E2D},
    };
    for (const Case& c : cases)
    {
        StoredFont source;
        source.convertCase = c.convertCase;
        source.asciiStartOffset = c.offset;
        Font* font = LoadFont(source);
        EXPECT_EQ(font->CharacterToIndex(c.character), c.index) << c.convertCase << " " << c.offset << " " << c.character;
    }

    // The same rules seen through the glyph queries: 'a' finds the record stored for 'A', and 0xC1
    // maps to a negative index, which is answered as absent and must not be used to index a table.
    StoredFont upper;
    upper.convertCase = 1;
    upper.characterRects = {Glyph('A', 7.0f)};
    Font* font = LoadFont(upper);
    EXPECT_EQ(font->GetCharacterAdvance('a', 0, 0), 7.0f);
    EXPECT_TRUE(font->HasCharacter('a'));
    EXPECT_FALSE(font->HasCharacter(0xC1));
    EXPECT_EQ(font->GetCharacterAdvance(0xC1, 0, 0), 0.0f);

    StoredFont offset;
    offset.asciiStartOffset = 32;
    // The record has index 0, which is the space once 32 is taken off. Code 10 becomes -22 and has
    // no glyph.
    offset.characterRects = {Glyph(0, 4.0f)};
    font = LoadFont(offset);
    EXPECT_EQ(font->GetCharacterAdvance(' ', 0, 0), 4.0f);
    EXPECT_FALSE(font->IsCharacterInTexture(10, 0, 0));
    EXPECT_EQ(font->GetCharacterAdvance(10, 0, 0), 0.0f);
}

// Records of another size or style, or an index of 256 or more, live in the sorted cache; the
// first record of an (index, size, style) stays.
TEST_F(FontTest, AddedGlyphsGoToTheTableOrTheCache)
{
    // The font's own size is 16, which decides below whether a record counts as default-sized.
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    font->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, 0, 5, -5), 'Q', false, 24, 1, 9.0f);
    // Same index, size and style as the record before, so the lookup for size 24, style 1 must go
    // on answering 9 and not 99.
    font->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, 0, 5, -5), 'Q', false, 24, 1, 99.0f);
    // Added under the explicit size 16, yet found through size 0 as well, because both mean the
    // font's own size.
    font->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, 0, 5, -5), 'Q', true, 16, 0, 8.0f);
    font->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, 0, 5, -5), 0x4E2D, false, 0, 0, 15.0f);
    EXPECT_EQ(font->GetCharacterAdvance('Q', 24, 1), 9.0f);
    EXPECT_EQ(font->GetCharacterAdvance('Q', 0, 0), 8.0f);
    EXPECT_EQ(font->GetCharacterAdvance('Q', 16, 0), 8.0f);
    // Size and style must both match: 'Q' exists at size 24 only in style 1, and there is no
    // falling back to another record.
    EXPECT_EQ(font->GetCharacterAdvance('Q', 24, 0), 0.0f);
    EXPECT_EQ(font->GetCharacterAdvance(0x4E2D, 0, 0), 15.0f);
    EXPECT_TRUE(font->IsCharacterInTexture('Q', 24, 1));
    EXPECT_FALSE(font->IsCharacterInTexture('Q', 24, 2));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('Q', 0, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    // Four calls, four records: the duplicate stays in the list even though lookups do not answer
    // it.
    EXPECT_EQ(font->GetCharacterRects().size(), 4u);
}

TEST_F(FontTest, HasCharacterIsEveryPrintableCodeOnADynamicFontAndTheAtlasOnAStaticOne)
{
    StoredFont dynamicSource;
    dynamicSource.convertCase = Font::kDynamicFont;
    // A made-up family name and no font bytes: the dynamic font's answers below depend on the
    // character code alone, with 32 the first code accepted.
    dynamicSource.fontNames = {"Zolva No Such Family"};
    Font* dynamicFont = LoadFont(dynamicSource);
    EXPECT_TRUE(dynamicFont->HasCharacter(32));
    EXPECT_TRUE(dynamicFont->HasCharacter(0xFFFD));
    EXPECT_FALSE(dynamicFont->HasCharacter(31));
    EXPECT_FALSE(dynamicFont->HasCharacter(0));

    StoredFont staticSource = StaticSource();
    Font* staticFont = LoadFont(staticSource);
    EXPECT_TRUE(staticFont->HasCharacter('A'));
    // 'B' has a record but a width of 0, so it counts as missing just like 'C', which has no
    // record.
    EXPECT_FALSE(staticFont->HasCharacter('B'));
    EXPECT_FALSE(staticFont->HasCharacter('C'));
}

TEST_F(FontTest, CharacterIndexAtWidthAnswersTheFirstCharacterPastTheWidth)
{
    StoredFont source;
    source.characterRects = {Glyph('a', 5.0f), Glyph('b', 3.0f), Glyph('z', 0.0f)};
    Font* font = LoadFont(source);
    struct Case
    {
        std::u16string text;
        float width;
        int32_t index;
    };
    // 'a' is 5 wide and 'b' 3. In "abab" the first two reach 8, which is past 7.9, so the answer
    // there is 1; at exactly 8.0 nothing is past yet and the third character answers 2. If the
    // whole text fits, the answer is its length. A character without an advance, such as 'z',
    // gives -1, but only when it is reached: in "az" at width 1 the 'a' is already past the width
    // and 0 is returned.
    const Case cases[] = {
        {u"ab", 0.0f, 0},
        {u"abab", 7.9f, 1},
        {u"abab", 8.0f, 2},
        {u"abab", 100.0f, 4},
        {u"", 0.0f, 0},
        {u"za", 100.0f, -1},
        {u"az", 100.0f, -1},
        {u"az", 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        // The text is passed with an explicit length, so the empty case reads no character.
        const int32_t index = font->GetCharacterIndexAtWidth(reinterpret_cast<const uint16_t*>(c.text.data()), int32_t(c.text.size()),
                                                             0, 0, c.width);
        EXPECT_EQ(index, c.index) << c.width;
    }
}

TEST_F(FontTest, FontSizeForLineHeightScalesTheFontSizeByTheLineSpacing)
{
    StoredFont source;
    source.fontSize = 16.0f;
    source.lineSpacing = 20.0f;
    // 16 * 30 / 20 = 24.
    EXPECT_FLOAT_EQ(LoadFont(source)->FontSizeForLineHeight(30.0f), 24.0f);
}

// A font's faces are closed when it leaves the object registry, on the deleting thread; a batch
// deletion then runs the destructor on its own thread, which must not touch FreeType.
TEST_F(FontTest, LeavingTheRegistryClosesEveryFace)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"});
    // Makes sure a face is open to begin with, so that the empty cache below is the result of
    // unregistering.
    ASSERT_FALSE(font->GetFaceCache().IsEmpty());
    Object::CleanupAndUnregister(font);
    // Unregistering does not free the object, so the font can still be inspected here.
    // DestroyAndFree comes last, and the pointer is dead after it.
    EXPECT_TRUE(font->GetFaceCache().IsEmpty());
    EXPECT_FALSE(font->GetFaceCache().HasMemoryFaces());
    Object::DestroyAndFree(font);
}

// Reading new bytes into a font closes the faces over the old bytes first; awaking opens the
// faces of the new ones.
TEST_F(FontTest, ANewReadClosesTheFacesOverTheReplacedBytes)
{
    // The regular face is opened from bytes in memory. FreeType does not copy such bytes, so a
    // face left open while they are replaced would read freed memory.
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"});
    ASSERT_TRUE(font->GetFaceCache().HasMemoryFaces());
    StoredFont bold;
    bold.convertCase = Font::kDynamicFont;
    bold.fontData = ReadFileBytes(LiberationFontPath("Bold"));
    bold.fontNames = {"Liberation Sans"};
    bold.fontSize = 16.0f;
    // Read without awaking, to catch the state in between: the old faces are gone and the new ones
    // are not open yet.
    NativeReadInto(StoreSource(bold), *font);
    EXPECT_FALSE(font->GetFaceCache().HasMemoryFaces());
    // Starts as true so that the false below has to come from Find.
    bool found = true;
    font->GetFaceCache().Find(TextRendering::FontRef("Liberation Sans", 0), found);
    EXPECT_FALSE(found);

    font->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(font->GetFaceCache().HasMemoryFaces());
    // The lookup goes by the bold style this time, which only the newly read bytes provide.
    font->GetFaceCache().Find(TextRendering::FontRef("Liberation Sans", TextRendering::kStyleBold), found);
    EXPECT_TRUE(found);
    TextRendering::GlyphBitmap glyph;
    // Drawing a glyph shows that the reopened face works on the new bytes, not just that the cache
    // lists it.
    EXPECT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
    EXPECT_GT(glyph.width, 0);
}

TEST_F(FontTest, ADynamicFontWithoutNamesIsRepairedWithArial)
{
    StoredFont source;
    source.convertCase = Font::kDynamicFont;
    source.fontData = ReadFileBytes(LiberationFontPath("Regular"));
    // Set up before LoadFont, because the repair and its message happen while the font loads.
    LoggedMessages log;
    Font* font = LoadFont(source);
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1);
    // The source names no family, so "Liberation Sans" comes from the font bytes; "Arial" is put
    // after it, which keeps the font's own family first.
    EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Liberation Sans", "Arial"}));
}

/*
 * Renders characters through a dynamic font and compares bitmap, placement and advance with what
 * FreeType makes of the same file when called directly. Other tests follow the search for a face:
 * the font's own names, then faces lent by fallback fonts, system families, and a fixed list of
 * last names. They compare face pointers to tell which cache supplied the result, and check that
 * failed searches are remembered until a system font is registered. The rest covers metrics, font
 * data that cannot be read, logged errors and the allocator handed to FreeType.
 */
#include <cmath>
#include <cstdio>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Text/FontFaceCache.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

using TextRendering::FontRef;
using TextRendering::GlyphBitmap;
using TextRendering::kStyleBold;
using TextRendering::kStyleItalic;

namespace
{
// With just a Liberation Sans face in reach, drawing this fails; registering a DejaVu file under a
// fallback name makes it succeed.
const uint32_t kSnowman = 0x2603; // in DejaVu Sans and DejaVu Sans Mono, not in Liberation Sans
const uint32_t kInNoFont = 0x10FFFD; // a private-use code no installed font has

// What FreeType itself makes of a character, rendered as the font renders it.
struct Reference
{
    // Both metrics are in pixels at the requested size and are not rounded.
    float ascent = 0.0f;
    float lineSpacing = 0.0f;
    // Pixel offsets from the glyph origin: left runs to the right, top runs upwards from the
    // baseline to the first row.
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    // In 1/64 pixel. The tests round it to a whole pixel with floor(x / 64 + 0.5), so 683 is 10.67
    // and becomes 11.
    long horiAdvance = 0;
    std::vector<uint8_t> bytes;
};

// Opens a FreeType library and face of its own, so the result shares no state with the font under
// test. If the file cannot be opened, the test is marked failed and a zeroed reference comes back.
// The matrix terms are 16.16 fixed point, with 0x10000 as 1.0: xx scales the width and xy slants.
Reference RenderReference(const std::string& path, uint32_t character, int size, FT_Int32 loadFlags, FT_Fixed xx, FT_Fixed xy)
{
    Reference reference;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path.c_str(), 0, &face) != 0)
    {
        ADD_FAILURE() << "FreeType cannot open " << path;
        return reference;
    }
    FT_Set_Pixel_Sizes(face, FT_UInt(size), 0);
    const float ppem = float(face->size->metrics.y_ppem);
    // Design units become pixels: an ascender of 1536 in an em of 2048 units at 16 pixels gives
    // 12.
    reference.ascent = float(face->ascender) * ppem / float(face->units_per_EM);
    reference.lineSpacing = float(face->height) * ppem / float(face->units_per_EM);
    FT_Matrix matrix = {xx, xy, 0, 0x10000};
    // FreeType applies the transform while loading a glyph, so it has to be set before
    // FT_Load_Glyph.
    FT_Set_Transform(face, &matrix, nullptr);
    // The size is in 1/64 point, and at 72 dpi one point is one pixel, so this asks for the same
    // pixel size as above.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, character), loadFlags), 0);
    EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    reference.left = face->glyph->bitmap_left;
    reference.top = face->glyph->bitmap_top;
    reference.width = int(bitmap.width);
    reference.rows = int(bitmap.rows);
    reference.pitch = bitmap.pitch;
    reference.horiAdvance = face->glyph->metrics.horiAdvance;
    // The bitmap belongs to the face's glyph slot, so it must be copied before FT_Done_Face. Row
    // padding is copied too.
    reference.bytes.assign(bitmap.buffer, bitmap.buffer + size_t(bitmap.rows) * size_t(bitmap.pitch));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return reference;
}

// The font's bytes with the table of names hidden: FreeType then finds no family name.
std::vector<char> WithoutNameTable(std::vector<char> bytes)
{
    // An sfnt file stores its table count big-endian at byte 4. The casts keep a byte above 127
    // from turning negative before the shift.
    const int tables = (uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]);
    for (int i = 0; i < tables; ++i)
    {
        // Table records follow the 12-byte header, 16 bytes each with the tag first, so record 2
        // begins at byte 44. Changing just the tag leaves the offsets and lengths of the other
        // tables as they were.
        char* tag = bytes.data() + 12 + 16 * i;
        if (memcmp(tag, "name", 4) == 0)
            memcpy(tag, "zame", 4);
    }
    return bytes;
}

// A null face and a face without a family name both give an empty string, so a failed lookup shows
// up as a mismatch instead of a null dereference.
const char* FamilyOf(FT_Face face)
{
    return face != nullptr && face->family_name != nullptr ? face->family_name : "";
}
} // namespace

TEST_F(FontTest, ARenderedGlyphIsPlacedByItsBitmapAndTheAscent)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    const Reference reference = RenderReference(LiberationFontPath("Regular"), 'A', 16, FT_LOAD_NO_HINTING, 0x10000, 0);
    EXPECT_EQ(font->GetAscent(), reference.ascent);
    EXPECT_EQ(font->GetLineSpacing(), reference.lineSpacing);
    EXPECT_GT(font->GetAscent(), 0.0f);

    GlyphBitmap glyph;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
    EXPECT_EQ(glyph.width, reference.width);
    EXPECT_EQ(glyph.height, reference.rows);
    EXPECT_EQ(glyph.pitch, reference.pitch);
    // Vertical positions are measured from the ascent line, not the baseline: a top of 12 with an
    // ascent of 14.5 gives -2.5. The height is negative because the glyph extends downwards.
    EXPECT_EQ(glyph.vert, Rectf(float(reference.left), float(reference.top) - reference.ascent, float(reference.width),
                                -float(reference.rows)));
    EXPECT_EQ(glyph.advance, std::floor(double(reference.horiAdvance) / 64.0 + 0.5));
    ASSERT_NE(glyph.bytes, nullptr);
    // Compares whole rows with their padding, which works because the pitch has been checked
    // against the reference.
    EXPECT_TRUE(std::equal(reference.bytes.begin(), reference.bytes.end(), glyph.bytes));

    // Another size is rendered at that size.
    const Reference large = RenderReference(LiberationFontPath("Regular"), 'A', 40, FT_LOAD_NO_HINTING, 0x10000, 0);
    // The explicit 40 overrides the font's own size of 16, which the 0 in the earlier call
    // selected.
    ASSERT_TRUE(font->RenderGlyph('A', 40, 0, glyph));
    EXPECT_EQ(glyph.height, large.rows);
    EXPECT_EQ(glyph.advance, std::floor(double(large.horiAdvance) / 64.0 + 0.5));
}

TEST_F(FontTest, ASpaceHasAnAdvanceButNoBytes)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    GlyphBitmap glyph;
    // A leftover pointer, so the test notices if a glyph without a bitmap leaves the field
    // unwritten.
    glyph.bytes = reinterpret_cast<const uint8_t*>("stale");
    ASSERT_TRUE(font->RenderGlyph(' ', 0, 0, glyph));
    EXPECT_EQ(glyph.bytes, nullptr);
    EXPECT_EQ(glyph.width * glyph.height, 0);
    EXPECT_GT(glyph.advance, 0.0f);
    // There is no bitmap and so no top, which leaves 0 minus the ascent.
    EXPECT_EQ(glyph.vert.y, float(0) - font->GetAscent());
}

// Bold widens the outline by 1.25 and italic slants it by 0.25, only where the face lacks the style.
TEST_F(FontTest, BoldAndItalicAreMadeUpOnlyOnFacesWithoutThem)
{
    struct Case
    {
        const char* file;
        int32_t style;
        FT_Fixed xx;
        FT_Fixed xy;
    };
    // 0x14000 is 1.25 and 0x4000 is 0.25 in 16.16 fixed point, and style 3 is bold and italic
    // together. A missing style is made up by itself: the bold face asked for italic is slanted
    // but not widened. The bold face asked for style 0 is drawn as it is.
    const Case cases[] = {
        {"Regular", 0, 0x10000, 0},
        {"Regular", kStyleBold, 0x14000, 0},
        {"Regular", kStyleItalic, 0x10000, 0x4000},
        {"Regular", 3, 0x14000, 0x4000},
        {"Bold", kStyleBold, 0x10000, 0},
        {"Bold", 0, 0x10000, 0},
        {"Italic", kStyleItalic, 0x10000, 0},
        {"Bold", kStyleItalic, 0x10000, 0x4000},
        {"BoldItalic", 3, 0x10000, 0},
    };
    for (const Case& c : cases)
    {
        Font* font = LoadDynamicFont(LiberationFontPath(c.file), {"Liberation Sans"}, 16.0f);
        const Reference reference = RenderReference(LiberationFontPath(c.file), 'H', 16, FT_LOAD_NO_HINTING, c.xx, c.xy);
        GlyphBitmap glyph;
        ASSERT_TRUE(font->RenderGlyph('H', 0, c.style, glyph)) << c.file << " " << c.style;
        EXPECT_EQ(glyph.width, reference.width) << c.file << " " << c.style;
        EXPECT_EQ(glyph.vert.x, float(reference.left)) << c.file << " " << c.style;
        EXPECT_EQ(glyph.advance, std::floor(double(reference.horiAdvance) / 64.0 + 0.5)) << c.file << " " << c.style;
    }
}

TEST_F(FontTest, HintedRasterGlyphsHoldOnlyNoneAndFullCoverage)
{
    StoredFont source = DynamicSource(LiberationFontPath("Regular"), {"Liberation Sans"});
    source.fontRenderingMode = TextRendering::kFontRenderingModeHintedRaster;
    Font* font = LoadFont(source);
    for (uint32_t character : {uint32_t('A'), uint32_t('g'), uint32_t('@')})
    {
        GlyphBitmap glyph;
        ASSERT_TRUE(font->RenderGlyph(character, 0, 0, glyph));
        ASSERT_NE(glyph.bytes, nullptr);
        EXPECT_GE(glyph.pitch, glyph.width);
        // Takes in the padding bytes as well. The exact set means that both values occur and no
        // intermediate coverage does.
        std::set<int> values(glyph.bytes, glyph.bytes + size_t(glyph.height) * size_t(glyph.pitch));
        EXPECT_EQ(values, (std::set<int>{0, 255})) << character;
    }
}

TEST_F(FontTest, TheFontsOwnNamesComeFirst)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    bool found = false;
    // Find reports a face this cache already holds. Comparing pointers then proves that the search
    // returned that very face and not another one of the same family.
    FT_Face own = font->GetFaceCache().Find(FontRef("Liberation Sans", 0), found);
    ASSERT_TRUE(found);
    EXPECT_EQ(font->GetFaceCache().GetFaceForCharacter(font->GetFontNames(), {}, 0, 'A'), own);
}

// A name ending in " Bold" or " Italic" that names no family resolves through the family with
// those styles.
TEST_F(FontTest, StyleWordsOfANameMoveIntoTheStyle)
{
    struct Case
    {
        const char* file;
        const char* name;
        int32_t style;
    };
    const Case cases[] = {{"Bold", "Liberation Sans Bold", kStyleBold},
                          {"Italic", "Liberation Sans Italic", kStyleItalic},
                          {"BoldItalic", "Liberation Sans Bold Italic", 3}};
    for (const Case& c : cases)
    {
        Font* font = LoadDynamicFont(LiberationFontPath(c.file), {"Liberation Sans"}, 16.0f);
        bool found = false;
        FT_Face own = font->GetFaceCache().Find(FontRef("Liberation Sans", c.style), found);
        ASSERT_TRUE(found) << c.name;
        // The requested style is 0, so the style comes from the name alone. "Liberation Sans Bold
        // Italic" loses both words and is looked up as "Liberation Sans" with style 3.
        EXPECT_EQ(font->GetFaceCache().GetFaceForCharacter({c.name}, {}, 0, 'A'), own) << c.name;
    }
}

// Fallback fonts lend the faces they already opened; a family they never opened comes from the
// system into the asking font's own cache.
TEST_F(FontTest, FallbackFontsLendTheFacesTheyOpened)
{
    Font* lender = LoadDynamicFont(LiberationFontPath("Bold"), {"Liberation Sans"}, 16.0f);
    // No font data is given, so this font has no face of its own and must find one through its
    // fallback or the system.
    StoredFont source;
    source.convertCase = Font::kDynamicFont;
    source.fontNames = {"Liberation Sans"};
    source.fontSize = 16.0f;
    source.fallbackFonts = {PPtr<Object>(lender->GetInstanceID())};
    Font* font = LoadFont(source);

    bool found = false;
    FT_Face lent = lender->GetFaceCache().Find(FontRef("Liberation Sans", kStyleBold), found);
    ASSERT_TRUE(found);
    EXPECT_EQ(font->GetFaceCache().GetFaceForCharacter(font->GetFontNames(), font->GetFallbackFonts(), kStyleBold, 'A'), lent);
    // The borrowed face is not entered in the borrower's cache; the lender keeps it.
    font->GetFaceCache().Find(FontRef("Liberation Sans", kStyleBold), found);
    EXPECT_FALSE(found);
    // Metrics came from the lent regular face.
    EXPECT_GT(font->GetAscent(), 0.0f);

    FT_Face system = font->GetFaceCache().GetFaceForCharacter({"DejaVu Sans"}, font->GetFallbackFonts(), 0, 'A');
    EXPECT_STREQ(FamilyOf(system), "DejaVu Sans");
    EXPECT_EQ(font->GetFaceCache().Find(FontRef("DejaVu Sans", 0), found), system);
    // The lender is not asked to open a family for someone else, so its cache still lacks this
    // one.
    lender->GetFaceCache().Find(FontRef("DejaVu Sans", 0), found);
    EXPECT_FALSE(found);
}

TEST_F(FontTest, TheSystemFallbackNamesAreTriedInTheirOrder)
{
    std::vector<std::string> expected = {"Arial", "Arial Unicode MS", "Segoe UI", "Microsoft YaHei", "Gulim", "MS Gothic"};
    // The platform's list ends with a null pointer and sits between the fixed names and
    // "LastResort".
    for (const char* const* name = GetSystemFontNames(); *name != nullptr; ++name)
        expected.push_back(*name);
    expected.push_back("LastResort");
    EXPECT_EQ(TextRendering::GetSystemFallbackFontNames(), expected);

    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    GlyphBitmap glyph;
    // Nothing is registered under a fallback name yet that has this character, so the search runs
    // to the end and fails.
    EXPECT_FALSE(font->RenderGlyph(kSnowman, 0, 0, glyph));

    TextRendering::SystemFontEntry sansMono{DejaVuFontPath("DejaVuSansMono.ttf"), 0};
    // The key is the name under which the file will be searched for and need not match the family
    // stored in it, so the face found still calls itself DejaVu Sans Mono.
    TextRendering::RegisterSystemFontFace(FontRef("LastResort", 0), sansMono, "Book");
    EXPECT_STREQ(FamilyOf(font->GetFaceCache().GetFaceForCharacter(font->GetFontNames(), {}, 0, kSnowman)), "DejaVu Sans Mono");

    // An earlier name wins, and the glyph renders from it.
    TextRendering::SystemFontEntry sans{DejaVuFontPath("DejaVuSans.ttf"), 0};
    // Both names now have a face with the snowman. "Gulim" comes before "MS Gothic" in the list,
    // so its face wins, although it is registered later.
    TextRendering::RegisterSystemFontFace(FontRef("MS Gothic", 0), sansMono, "Book");
    TextRendering::RegisterSystemFontFace(FontRef("Gulim", 0), sans, "Book");
    EXPECT_STREQ(FamilyOf(font->GetFaceCache().GetFaceForCharacter(font->GetFontNames(), {}, 0, kSnowman)), "DejaVu Sans");
    EXPECT_TRUE(font->RenderGlyph(kSnowman, 0, 0, glyph));
    EXPECT_NE(glyph.bytes, nullptr);

    // A character no font has, and no built-in font to ask.
    EXPECT_EQ(font->GetFaceCache().GetFaceForCharacter(font->GetFontNames(), {}, 0, kInNoFont), nullptr);
    EXPECT_FALSE(font->RenderGlyph(kInNoFont, 0, 0, glyph));
}

// A character no face has is searched for once per style, whatever size asks: each search asks
// the font configuration for every fallback family the system lacks. A system font that appears
// is searched again.
TEST_F(FontTest, ACharacterNoFaceHasIsSearchedForOncePerStyle)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    // A reference to the live cache, so each check sees the effect of the render before it.
    const TextRendering::FontFaceCache& cache = font->GetFaceCache();
    GlyphBitmap glyph;
    EXPECT_FALSE(cache.KnowsMissing(0, kInNoFont));
    EXPECT_FALSE(font->RenderGlyph(kInNoFont, 12, 0, glyph));
    EXPECT_TRUE(cache.KnowsMissing(0, kInNoFont));
    // The size is not part of what is remembered: the failure at 12 also answers for 40. The style
    // is, so bold is still unknown below.
    EXPECT_FALSE(font->RenderGlyph(kInNoFont, 40, 0, glyph));
    EXPECT_TRUE(cache.KnowsMissing(0, kInNoFont));
    EXPECT_FALSE(cache.KnowsMissing(kStyleBold, kInNoFont));
    EXPECT_TRUE(font->RenderGlyph('A', 12, 0, glyph));
    // A character that was found leaves no entry.
    EXPECT_FALSE(cache.KnowsMissing(0, 'A'));

    EXPECT_FALSE(font->RenderGlyph(kSnowman, 12, 0, glyph));
    EXPECT_TRUE(cache.KnowsMissing(0, kSnowman));
    TextRendering::RegisterSystemFontFace(FontRef("LastResort", 0), {DejaVuFontPath("DejaVuSans.ttf"), 0}, "Book");
    // Registering a face must forget the recorded failures, or the snowman would stay missing
    // although a face now has it.
    EXPECT_FALSE(cache.KnowsMissing(0, kSnowman));
    EXPECT_TRUE(font->RenderGlyph(kSnowman, 12, 0, glyph));
}

// The first face of a family and style stays registered unless a later one carries the style's
// canonical name; the same face again changes nothing.
TEST_F(FontTest, ASystemFaceIsReplacedOnlyByOneWithTheCanonicalStyleName)
{
    struct Step
    {
        int32_t style;
        const char* path;
        const char* styleName;
        // The path expected to be registered once this step has run.
        const char* registered;
    };
    // The steps build on each other within a style, so their order matters. "Light" cannot
    // displace "Book", but "Regular" can, and "Bold" is not the canonical name for style 0. "Bold
    // Oblique" gives way to "Bold Italic". The lower-case "italic" replaces nothing, so the
    // comparison is case-sensitive.
    const Step steps[] = {
        {0, "/fonts/a.ttf", "Book", "/fonts/a.ttf"},
        {0, "/fonts/b.ttf", "Light", "/fonts/a.ttf"},
        {0, "/fonts/c.ttf", "Regular", "/fonts/c.ttf"},
        {0, "/fonts/d.ttf", "Bold", "/fonts/c.ttf"},
        {kStyleBold, "/fonts/e.ttf", "Heavy", "/fonts/e.ttf"},
        {kStyleBold, "/fonts/f.ttf", "Bold", "/fonts/f.ttf"},
        {3, "/fonts/g.ttf", "Bold Oblique", "/fonts/g.ttf"},
        {3, "/fonts/h.ttf", "Bold Italic", "/fonts/h.ttf"},
        {kStyleItalic, "/fonts/i.ttf", "Oblique", "/fonts/i.ttf"},
        {kStyleItalic, "/fonts/j.ttf", "italic", "/fonts/i.ttf"},
    };
    for (const Step& step : steps)
    {
        const FontRef key("Zolva Test Family", step.style);
        TextRendering::RegisterSystemFontFace(key, TextRendering::SystemFontEntry{step.path, 0}, step.styleName);
        TextRendering::SystemFontEntry entry;
        ASSERT_TRUE(TextRendering::FindSystemFont(key, entry)) << step.path;
        EXPECT_EQ(entry.path, step.registered) << step.path;
    }

    // A real file registers its faces under their own family and style.
    TextRendering::RegisterFontFile(LiberationFontPath("BoldItalic"));
    TextRendering::SystemFontEntry entry;
    ASSERT_TRUE(TextRendering::FindSystemFont(FontRef("Liberation Sans", 3), entry));
    EXPECT_EQ(entry.path, LiberationFontPath("BoldItalic"));
    EXPECT_EQ(entry.faceIndex, 0);
    // The style must match exactly: a registered bold italic does not answer for the regular face.
    EXPECT_FALSE(TextRendering::FindSystemFont(FontRef("Liberation Sans", 0), entry));
}

TEST_F(FontTest, StoredMetricsAreKept)
{
    StoredFont source = DynamicSource(LiberationFontPath("Regular"), {"Liberation Sans"});
    source.ascent = 7.0f;
    source.lineSpacing = 3.0f;
    Font* font = LoadFont(source);
    EXPECT_EQ(font->GetAscent(), 7.0f);
    EXPECT_EQ(font->GetLineSpacing(), 3.0f);
    GlyphBitmap glyph;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
    const Reference reference = RenderReference(LiberationFontPath("Regular"), 'A', 16, FT_LOAD_NO_HINTING, 0x10000, 0);
    // Glyphs are placed by the stored ascent and not by the face's own, so a top of 12 gives 12 -
    // 7 = 5.
    EXPECT_EQ(glyph.vert.y, float(reference.top) - 7.0f);
}

// A face of bitmaps only has no design units: its metrics are 0, not NaN.
TEST_F(FontTest, AFontOfBitmapsOnlyHasNoMetrics)
{
    const std::string bdf = "STARTFONT 2.1\nFONT -Zolva-Bitmap-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\nSIZE 8 75 75\n"
                            "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nFAMILY_NAME \"Zolva Bitmap\"\nFONT_ASCENT 8\n"
                            "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
                            "BBX 8 8 0 0\nBITMAP\n18\n24\n42\n42\n7E\n42\n42\n42\nENDCHAR\nENDFONT\n";
    StoredFont source;
    source.convertCase = Font::kDynamicFont;
    source.fontData.assign(bdf.begin(), bdf.end());
    source.fontNames = {"Zolva Bitmap"};
    source.fontSize = 8.0f;
    // No ascent is stored alongside, and the value does not survive: the line spacing ends up as
    // the face's own metric, 0.
    source.lineSpacing = 5.0f;
    Font* font = LoadFont(source);
    // Shows that FreeType did read the data, so the zero metrics below do not come from a failed
    // load. A NaN would fail those checks, since it equals nothing.
    ASSERT_TRUE(font->GetFaceCache().HasMemoryFaces());
    EXPECT_EQ(font->GetAscent(), 0.0f);
    EXPECT_EQ(font->GetLineSpacing(), 0.0f);
}

TEST_F(FontTest, FontDataFreeTypeCannotReadLeavesTheSystemFonts)
{
    StoredFont source;
    source.convertCase = Font::kDynamicFont;
    source.fontData = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    source.fontNames = {"Liberation Sans"};
    source.fontSize = 16.0f;
    // Must exist before the font is loaded, because the error is logged during loading.
    LoggedMessages log;
    Font* font = LoadFont(source);
    ASSERT_EQ(log.Count("Failed to load font from memory"), 1);
    EXPECT_EQ(log.All()[0].file, "");
    EXPECT_EQ(log.All()[0].mode, kLogModeError);
    EXPECT_FALSE(font->GetFaceCache().HasMemoryFaces());
    // The stored names are left as they were; no name is added for data that gave no face.
    EXPECT_EQ(font->GetFontNames(), std::vector<std::string>{"Liberation Sans"});
    // The system's family of that name stands in.
    GlyphBitmap glyph;
    EXPECT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
    EXPECT_GT(font->GetAscent(), 0.0f);
}

TEST_F(FontTest, AFaceWithoutAFamilyNameIsNamedUnreadable)
{
    StoredFont source;
    source.convertCase = Font::kDynamicFont;
    source.fontData = WithoutNameTable(ReadFileBytes(LiberationFontPath("Regular")));
    // This name should lead to no face, so the glyph drawn at the end does not depend on it.
    source.fontNames = {"Zolva No Such Family"};
    source.fontSize = 16.0f;
    Font* font = LoadFont(source);
    // The placeholder goes in front of the stored name, in the place a readable family name would
    // take. Its spelling is compared exactly.
    EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Unreadeable font name.", "Zolva No Such Family"}));
    GlyphBitmap glyph;
    EXPECT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
}

TEST_F(FontTest, AnUnknownRenderingModeIsReportedOnEveryGlyphAndRendersSmooth)
{
    StoredFont source = DynamicSource(LiberationFontPath("Regular"), {"Liberation Sans"});
    source.fontRenderingMode = 9;
    Font* font = LoadFont(source);
    const Reference reference = RenderReference(LiberationFontPath("Regular"), 'A', 16, FT_LOAD_NO_HINTING, 0x10000, 0);
    // Created after the font and the reference, so it counts just the messages of the two renders
    // below.
    LoggedMessages log;
    GlyphBitmap glyph;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, glyph));
    // One message per render: the error is not held back after the first time.
    EXPECT_EQ(log.Count("Unknown font rendering mode."), 2);
    for (const LoggedMessages::Message& message : log.All())
    {
        EXPECT_EQ(message.file, "");
        EXPECT_EQ(message.mode, kLogModeError);
    }
    EXPECT_TRUE(std::equal(reference.bytes.begin(), reference.bytes.end(), glyph.bytes));
}

// FreeType allocates through the engine under the label "Font": a request that cannot be met is
// reported under that label.
TEST_F(FontTest, FreeTypeMemoryIsLabelledFont)
{
    Font* font = LoadDynamicFont(LiberationFontPath("Regular"), {"Liberation Sans"}, 16.0f);
    bool found = false;
    FT_Face face = font->GetFaceCache().Find(FontRef("Liberation Sans", 0), found);
    ASSERT_NE(face, nullptr);
    // The allocator FreeType was given is reachable through the face. Calling its functions
    // directly tests them without having to steer FreeType into a particular request.
    FT_Memory memory = face->memory;
    void* block = memory->alloc(memory, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // FreeType's realloc takes the old size and then the new one. The old pointer must not be used
    // afterwards, so the result replaces it.
    block = memory->realloc(memory, 100, 5000, block);
    ASSERT_NE(block, nullptr);
    memory->free(memory, block);

    LoggedMessages log;
    // The captured output is discarded; the check reads the logged message instead.
    testing::internal::CaptureStdout();
    // 2^62 bytes cannot be supplied. The allocator must return null, which FreeType turns into an
    // error code.
    EXPECT_EQ(memory->alloc(memory, long(1) << 62), nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(log.All().empty());
    EXPECT_NE(log.All()[0].text.find("MemoryLabel: Font\n"), std::string::npos) << log.All()[0].text;
}

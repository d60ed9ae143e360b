/*
 * Dynamic fonts here draw their glyphs into a 256 x 256 Alpha8 texture while a recording device
 * keeps the sub-image uploads, so tests can compare texels, packing positions and UVs with a glyph
 * rendered on its own. The fixture starts the atlas environment, builds a texture and a font bound
 * to it, and caches UTF-16 text through the same format-change step that rich text needs. Rebuild
 * tests depend on frame order: text cached before a time update may be dropped, text cached after
 * it must survive. Hooks count the refreshes a rebuild makes and can cache more text from inside
 * one.
 */
#include <algorithm>
#include <set>

#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

using TextRendering::GlyphBitmap;
using TextRendering::TextFormatChange;

namespace TextRendering
{
// Places rectangles on a page of a font's packer.
struct FontPackingProbe
{
    struct Placed
    {
        int32_t x, y;
        bool operator==(const Placed& other) const { return x == other.x && y == other.y; }
    };
    // Replaces the page size the font derived from its point size, so a test can use a page small
    // enough to trace by hand. The size and index are set before the reset, so the reset starts
    // from them.
    static void StartPage(Font& font, uint32_t pageSize)
    {
        font.m_PageSize = pageSize;
        font.m_PageIndex = 0;
        font.ResetPackingPage();
    }
    // The rectangle starts at -1, -1, so a call that reports success without writing a position
    // cannot pass for a placement at the corner. A refusal is a non-fatal failure and the position
    // is still returned. Positions are relative to the current page, not to the texture.
    static Placed Place(Font& font, int32_t width, int32_t height)
    {
        Font::PackingRect rect{-1, -1, 0, 0};
        EXPECT_TRUE(font.PlaceRect(width, height, rect)) << width << "x" << height;
        return Placed{rect.x, rect.y};
    }
};
} // namespace TextRendering

using TextRendering::FontPackingProbe;

namespace
{
// Records the sub-image uploads the atlas makes.
class RecordingAtlasDevice : public TestGfxDevice
{
public:
    struct SubUpload
    {
        TextureID texture;
        // An owned copy, so a test can compare the texels after the upload call has returned.
        std::vector<uint8_t> data;
        int mip, x, y, width, height, format, colorSpace;
    };
    // Only records the call and does not forward it to the base device. Entries stay in call
    // order, so the last element is the latest upload.
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x, int y, int width, int height,
                                int format, int colorSpace) override
    {
        subUploads.push_back({texture, std::vector<uint8_t>(data, data + dataSize), mip, x, y, width, height, format, colorSpace});
    }
    // Creating an atlas font already uploads the blank texture, so tests clear this list just
    // before the step they measure. A reference to an element does not survive a later upload,
    // which may reallocate the vector.
    std::vector<SubUpload> subUploads;
};

// The set folds records of one character at several sizes or styles into one entry, so a
// comparison tells which characters are present but not how many records there are.
std::set<uint32_t> PlacedIndices(const Font& font)
{
    std::set<uint32_t> indices;
    for (const CharacterInfo& info : font.GetCharacterRects())
        indices.insert(info.index);
    return indices;
}

class FontAtlasTest : public FontTest
{
protected:
    // The recording device is installed before a test creates its font, which is how the first
    // clearing upload gets captured. The time manager is read from the environment after it has
    // started.
    void SetUp() override
    {
        m_Atlas.Start(m_Device);
        m_Time = m_Atlas.time;
    }
    // The hooks go first, because they hold static pointers to a font or a counter of the test
    // that has just ended. The environment stops last, so it is still running while the base class
    // tears down.
    void TearDown() override
    {
        TextRendering::SetFontHooks(TextRendering::FontHooks());
        FontTest::TearDown();
        m_Atlas.Stop();
    }

    // A dynamic Liberation Sans font drawing into a fresh Texture2D.
    Font* AtlasFont(float size, int32_t padding = 0, int32_t spacing = 1)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The font refers to the texture by instance ID, so the texture must exist before the font
        // is loaded. m_Texture follows the latest call: a test that makes several fonts sees the
        // texture of the last one.
        m_Objects.push_back(texture->GetInstanceID());
        m_Texture = texture;
        StoredFont source = LiberationAtlasSource(size, texture->GetInstanceID());
        source.characterPadding = padding;
        source.characterSpacing = spacing;
        return LoadFont(source);
    }

    // Tags in the text are turned into format changes first, so a run inside a size tag is cached
    // at the tag's size rather than at the size passed in. A size of 0 stands for the font's own
    // size.
    bool Cache(Font& font, const std::u16string& text, int32_t size = 0, int32_t style = 0)
    {
        std::vector<TextFormatChange> changes;
        TextRendering::TextFormatting::GetFormatChanges(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()),
                                                        changes);
        return font.CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), size, style, changes);
    }

    // Counts into refreshes the text-mesh refreshes that every rebuild makes, until the hooks are
    // reset at tear-down.
    static void CountRefreshes(int& refreshes)
    {
        // The lambda captures nothing, so the counter's address goes through a static. It points
        // at a local of the test, which is why the hook must be reset before another rebuild can
        // run.
        static int* s_Refreshes;
        s_Refreshes = &refreshes;
        SetFontHook(&TextRendering::FontHooks::refreshTextMeshes, [] { ++*s_Refreshes; });
    }

    // Copies pitch times height bytes, row padding included, so callers must step through rows by
    // the pitch and not by the width. The copy lets a test compare texels after the font has drawn
    // other glyphs.
    GlyphBitmap Render(Font& font, uint32_t character, std::vector<uint8_t>& bytes)
    {
        GlyphBitmap glyph;
        EXPECT_TRUE(font.RenderGlyph(character, 0, 0, glyph));
        bytes.assign(glyph.bytes, glyph.bytes + size_t(glyph.pitch) * size_t(glyph.height));
        return glyph;
    }

    // Declared before m_Atlas, so it is destroyed after the environment that was started with it.
    RecordingAtlasDevice m_Device;
    Texture2D* m_Texture = nullptr;
    FontAtlasEnvironment m_Atlas;
    // Borrowed from m_Atlas. Calling Update on it begins a new frame, which turns the glyphs
    // cached so far into ones a rebuild may drop.
    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(FontAtlasTest, TheTextureStartsClearedWithPagesFromTheFontSize)
{
    struct Row
    {
        float fontSize;
        uint32_t pageSize;
    };
    // Page sizes step in powers of two: 8 gives 64 while 9 already gives 128. At 40 the page is
    // 256, as wide as the texture, and a size of 0 still gives a page of 1 rather than 0.
    const Row rows[] = {{16.0f, 128}, {8.0f, 64}, {9.0f, 128}, {40.0f, 256}, {0.0f, 1}};
    for (const Row& row : rows)
    {
        m_Device.subUploads.clear();
        Font* font = AtlasFont(row.fontSize);
        EXPECT_EQ(256u, font->GetTexWidth()) << row.fontSize;
        EXPECT_EQ(256u, font->GetTexHeight()) << row.fontSize;
        EXPECT_EQ(row.pageSize, font->GetPackingPageSize()) << row.fontSize;
        EXPECT_EQ(0, font->GetPackingPageIndex());
        EXPECT_EQ(256, m_Texture->GetDataWidth());
        EXPECT_EQ(kTexFormatAlpha8, m_Texture->GetTextureFormat());
        EXPECT_TRUE(m_Texture->IsKeptOnDevice());
        // Exactly one upload per font, and an ASSERT because the next line indexes the list.
        ASSERT_EQ(1u, m_Device.subUploads.size()) << row.fontSize;
        const RecordingAtlasDevice::SubUpload& clear = m_Device.subUploads[0];
        EXPECT_EQ(m_Texture->GetTextureID(), clear.texture);
        // Alpha8 has one byte per texel, so the clear covers 256 x 256 = 65536 zero bytes.
        EXPECT_EQ(std::vector<uint8_t>(256 * 256, 0), clear.data);
        EXPECT_EQ(0, clear.x);
        EXPECT_EQ(256, clear.width);
        EXPECT_EQ(256, clear.height);
        EXPECT_EQ(kTexFormatAlpha8, clear.format);
    }
}

TEST_F(FontAtlasTest, RectanglesTakeTheNearestPointAndSlideNeverToTheEdge)
{
    Font* font = AtlasFont(16.0f);
    FontPackingProbe::StartPage(*font, 16);
    using P = FontPackingProbe::Placed;
    EXPECT_EQ((P{0, 0}), FontPackingProbe::Place(*font, 2, 7));
    // The first rectangle covers x 0 to 1 and y 0 to 6, which leaves corners at (2, 0) and (0, 7).
    // This one takes the first of them and covers x 2, y 0 to 9.
    EXPECT_EQ((P{2, 0}), FontPackingProbe::Place(*font, 1, 10));
    // (3, 0) is free as well and would hold a 1 x 1 rectangle, but the search goes on from where
    // it stood instead of starting again at the first point.
    EXPECT_EQ((P{0, 7}), FontPackingProbe::Place(*font, 1, 1));
    // Tried from the cursor at (2, 10): slides left to x 1 though x 0 is free, then down onto the
    // first rectangle.
    EXPECT_EQ((P{1, 7}), FontPackingProbe::Place(*font, 1, 1));
    // The walk wraps to the first point, (3, 0).
    EXPECT_EQ((P{3, 0}), FontPackingProbe::Place(*font, 13, 16));
    // The page is full for this one: the next page (its origin at x 16) starts at (0, 0).
    EXPECT_EQ((P{0, 0}), FontPackingProbe::Place(*font, 16, 16));
    EXPECT_EQ(1, font->GetPackingPageIndex());
}

TEST_F(FontAtlasTest, TheFirstGlyphLandsAtTheCornerAndPaddingWidensItsRectangle)
{
    Font* font = AtlasFont(16.0f, 1, 1);
    std::vector<uint8_t> bytes;
    const GlyphBitmap glyph = Render(*font, 'l', bytes);
    // A glyph wider than it is tall would be stored turned, and the unturned size and row checks
    // below would not apply to it.
    ASSERT_LE(glyph.width, glyph.height);
    m_Device.subUploads.clear();
    ASSERT_TRUE(font->AddCharacterToTexture('l', 0, 0));
    ASSERT_EQ(1u, m_Device.subUploads.size());
    const RecordingAtlasDevice::SubUpload& upload = m_Device.subUploads[0];
    // The packed rectangle starts at (0, 0); the padding of 1 moves the bitmap itself to (1, 1).
    EXPECT_EQ(1, upload.x);
    EXPECT_EQ(1, upload.y);
    EXPECT_EQ(glyph.width, upload.width);
    EXPECT_EQ(glyph.height, upload.height);
    // Rows are packed tight (the glyph's pitch may be wider).
    for (int r = 0; r < glyph.height; ++r)
        for (int c = 0; c < glyph.width; ++c)
            ASSERT_EQ(bytes[size_t(r * glyph.pitch + c)], upload.data[size_t(r * glyph.width + c)]);
    Rectf vert, uv;
    // Starts with the opposite of the expected value, so the check fails if the call leaves it
    // unwritten.
    bool flipped = true;
    font->GetCharacterRenderInfo('l', 0, 0, vert, uv, flipped);
    EXPECT_FALSE(flipped);
    // The UV rectangle includes the padding and runs backwards in v. For a bitmap 12 rows tall, y
    // is 14 / 256 and the height is -14 / 256, which ends at v 0.
    EXPECT_EQ(0.0f, uv.x);
    EXPECT_FLOAT_EQ(float(glyph.height + 2) / 256.0f, uv.y);
    EXPECT_FLOAT_EQ(float(glyph.width + 2) / 256.0f, uv.width);
    EXPECT_FLOAT_EQ(-float(glyph.height + 2) / 256.0f, uv.height);
    // The quad grows by the same border. Its height is negative, so one more unit on each side
    // means y goes up by 1 and the height down by 2.
    EXPECT_EQ(glyph.vert.x - 1.0f, vert.x);
    EXPECT_EQ(glyph.vert.y + 1.0f, vert.y);
    EXPECT_EQ(glyph.vert.width + 2.0f, vert.width);
    EXPECT_EQ(glyph.vert.height - 2.0f, vert.height);

    // The next one goes right of the padded and spaced rectangle: width + 2 padding + 1 spacing.
    ASSERT_TRUE(font->AddCharacterToTexture('l', 0, TextRendering::kStyleBold));
    // The second rectangle begins at width + 3, and its own left padding adds the last 1.
    EXPECT_EQ(glyph.width + 3 + 1, m_Device.subUploads.back().x);
}

TEST_F(FontAtlasTest, AWideGlyphIsStoredStanding)
{
    Font* font = AtlasFont(16.0f);
    std::vector<uint8_t> bytes;
    const GlyphBitmap glyph = Render(*font, '-', bytes);
    const int w = glyph.width;
    const int h = glyph.height;
    ASSERT_GT(w, h);
    m_Device.subUploads.clear();
    ASSERT_TRUE(font->AddCharacterToTexture('-', 0, 0));
    ASSERT_EQ(1u, m_Device.subUploads.size());
    const RecordingAtlasDevice::SubUpload& upload = m_Device.subUploads[0];
    EXPECT_EQ(h, upload.width);
    EXPECT_EQ(w, upload.height);
    // The stored image is the glyph turned, with h texels in each row. For w = 5 and h = 2, stored
    // row 0, column 0 comes from source row 1, column 4, and stored row 4, column 1 comes from
    // source row 0, column 0.
    for (int r = 0; r < w; ++r)
        for (int c = 0; c < h; ++c)
            ASSERT_EQ(bytes[size_t((h - 1 - c) * glyph.pitch + (w - 1 - r))], upload.data[size_t(r * h + c)]) << r << "," << c;
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('-', 0, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    // With no padding the UV size is that of the stored image, so the width comes from the glyph's
    // height and the height from its width.
    EXPECT_FLOAT_EQ(float(h) / 256.0f, uv.width);
    EXPECT_FLOAT_EQ(-float(w) / 256.0f, uv.height);
}

TEST_F(FontAtlasTest, ControlCharactersNeverEnterAndUnrenderableGlyphsArePlacedEmpty)
{
    Font* font = AtlasFont(16.0f);
    m_Device.subUploads.clear();
    // Caching succeeds although three of the five characters are skipped. The space does get a
    // record.
    ASSERT_TRUE(Cache(*font, u"\t\n\r A"));
    EXPECT_EQ((std::set<uint32_t>{' ', 'A'}), PlacedIndices(*font));

    // Above 0xFFFF, so it goes in directly as a code point and not through Cache, which passes
    // 16-bit units.
    const uint32_t inNoFont = 0x10FFFD;
    const size_t uploads = m_Device.subUploads.size();
    ASSERT_TRUE(font->AddCharacterToTexture(inNoFont, 0, 0));
    // The call succeeds and appends a record, but there are no texels to send. The empty record
    // marks the character as handled, so later lookups find it.
    EXPECT_EQ(uploads, m_Device.subUploads.size());
    const CharacterInfo& empty = font->GetCharacterRects().back();
    EXPECT_EQ(inNoFont, empty.index);
    EXPECT_EQ(0.0f, empty.width);
    EXPECT_EQ(0.0f, empty.vert.width);
    EXPECT_EQ(0.0f, empty.vert.height);
}

TEST_F(FontAtlasTest, AGlyphPlacedWithoutAnAdvanceIsPlacedOnceAndKeptByARebuild)
{
    // C1 control codes: below 256, at the font's size, and drawn by no face. 100-pixel glyphs: a
    // handful of letters fill the one 256-pixel page.
    Font* font = AtlasFont(100.0f);
    int refreshes = 0;
    CountRefreshes(refreshes);
    ASSERT_TRUE(Cache(*font, u"AB"));
    // A and B now belong to an earlier frame, while the two control codes are cached in the
    // current one.
    m_Time->Update();
    const std::u16string empty = u"\u0085\u0090";
    ASSERT_TRUE(Cache(*font, empty));
    const size_t placed = font->GetCharacterRects().size();
    // An advance of 0 must not be read as "not placed yet"; otherwise the repeated calls below
    // would add the same characters again.
    ASSERT_EQ(0.0f, font->GetCharacterAdvance(0x85, 0, 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Cache(*font, empty));
    EXPECT_EQ(placed, font->GetCharacterRects().size());
    EXPECT_TRUE(font->IsCharacterInTexture(0x85, 0, 0));

    const std::u16string more = u"CDEFGHIJKLMNOPQRSTUVWXYZ";
    size_t used = 0;
    // Letters go in one at a time until the first rebuild. The post-increment counts the letter
    // that triggers it, so the first `used` letters are exactly those asked for in this frame.
    while (refreshes == 0 && used < more.size())
        ASSERT_TRUE(Cache(*font, more.substr(used++, 1)));
    ASSERT_EQ(1, refreshes);
    // A and B are absent because they were last used a frame earlier; the two empty glyphs stay
    // although they have no texels.
    std::set<uint32_t> expected{0x85, 0x90};
    for (char16_t c : more.substr(0, used))
        expected.insert(c);
    EXPECT_EQ(expected, PlacedIndices(*font));
}

TEST_F(FontAtlasTest, TheTextureGrowsOneSideAtATimeUpToTheDeviceLimit)
{
    GetGraphicsCaps().maxTextureSize = 1024;
    Font* font = AtlasFont(16.0f);
    // The height doubles first and the width catches up: 256 x 256 becomes 256 x 512, then 512 x
    // 512, until both sides reach the limit of 1024.
    const std::pair<uint32_t, uint32_t> sequence[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& sides : sequence)
    {
        font->GrowTexture(16);
        EXPECT_EQ(sides.first, font->GetTexWidth());
        EXPECT_EQ(sides.second, font->GetTexHeight());
        // Growing changes the sizes the font reports; the texture's own sides are compared after
        // it has been generated again.
        ASSERT_TRUE(font->GenerateDynamicTexture());
        EXPECT_EQ(int(sides.first), m_Texture->GetDataWidth());
        EXPECT_EQ(int(sides.second), m_Texture->GetDataHeight());
    }
    // Pages follow the largest size: P(4 x 100) = 512.
    EXPECT_EQ(128u, font->GetPackingPageSize());
    font->GrowTexture(100);
    EXPECT_EQ(512u, font->GetPackingPageSize());

    // Gives the font a record to lose: the failing call below leaves the sides at 1024 but empties
    // the records, so a record found earlier is no longer valid.
    ASSERT_TRUE(Cache(*font, u"A"));
    LoggedMessages log;
    EXPECT_FALSE(font->GenerateDynamicTexture());
    EXPECT_EQ(1, log.Count("Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
                           "texture. Try using less text or a smaller font size."));
    EXPECT_EQ(1024u, font->GetTexWidth());
    EXPECT_EQ(1024u, font->GetTexHeight());
    EXPECT_TRUE(font->GetCharacterRects().empty());
}

TEST_F(FontAtlasTest, ARebuildKeepsOnlyTheGlyphsOfThisFrameAndTheNewText)
{
    // 100-pixel glyphs: a handful fill the one 256-pixel page.
    Font* font = AtlasFont(100.0f);
    int refreshes = 0;
    CountRefreshes(refreshes);
    ASSERT_TRUE(Cache(*font, u"ABC"));
    EXPECT_EQ(0, refreshes);
    // Starts a new frame, so A, B and C may be dropped while D and E, cached next, must stay.
    m_Time->Update();
    ASSERT_TRUE(Cache(*font, u"DE"));
    const std::u16string more = u"FGHIJKLMNOPQRSTUVWXYZ";
    size_t used = 0;
    size_t present = 0;
    while (refreshes == 0 && used < more.size())
    {
        // Taken before each call, so after the loop it holds the number of records just before the
        // rebuild, with A, B and C still among them.
        present = font->GetCharacterRects().size();
        ASSERT_TRUE(Cache(*font, more.substr(used++, 1)));
    }
    ASSERT_EQ(1, refreshes);
    std::set<uint32_t> expected;
    for (char16_t c : u"DE" + more.substr(0, used))
        expected.insert(c);
    EXPECT_EQ(expected, PlacedIndices(*font));
    // The texture grows only when the glyphs to keep are over 80 % of those that were present.
    const bool grown = double(expected.size()) > 0.8 * double(present);
    // With 10 glyphs present, keeping 9 exceeds 8.0 and doubles the height to 512, while keeping 8
    // leaves it at 256. The width is unchanged in both cases.
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(grown ? 512u : 256u, font->GetTexHeight()) << expected.size() << " of " << present;
}

TEST_F(FontAtlasTest, ScriptsAreToldOncePerOutermostRebuild)
{
    Font* font = AtlasFont(100.0f);
    static Font* s_Font;
    static int s_Refreshes;
    static int s_Rebuilt;
    s_Font = font;
    // Statics outlive a run of the test, so the counters are set to 0 here and not just at their
    // definition.
    s_Refreshes = 0;
    s_Rebuilt = 0;
    // The first refresh lays out more text in the same frame, which rebuilds again inside it.
    SetFontHook(&TextRendering::FontHooks::refreshTextMeshes, [] {
        // Only the first refresh adds text. Caching on each one could start another rebuild from
        // within every rebuild.
        if (++s_Refreshes == 1)
        {
            const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
            std::vector<TextFormatChange> none;
            s_Font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 150, 0, none);
        }
    });
    SetFontHook(&TextRendering::FontHooks::textureRebuilt, [](Font& rebuilt) {
        EXPECT_EQ(s_Font, &rebuilt);
        ++s_Rebuilt;
    });
    ASSERT_TRUE(Cache(*font, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // The nested rebuild refreshes the meshes again, yet the rebuilt hook runs once, for the outer
    // one.
    EXPECT_GE(s_Refreshes, 2);
    EXPECT_EQ(1, s_Rebuilt);
}

TEST_F(FontAtlasTest, CachingHandsBackTheRecordEachCharacterDrawsWith)
{
    // 100-pixel glyphs: a few texts fill the page and rebuild it.
    Font* font = AtlasFont(100.0f);
    static Font* s_Font;
    s_Font = font;
    // The rebuild's refresh caches more glyphs, which moves every record found before it.
    SetFontHook(&TextRendering::FontHooks::refreshTextMeshes, [] {
        const std::u16string text = u"abcdefgh";
        std::vector<TextFormatChange> none;
        s_Font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 60, 0, none);
    });
    struct Row
    {
        std::u16string text;
        // The size each unit draws at; -1 inside a tag.
        std::vector<int32_t> sizes;
    };
    // `<size=40>` is 9 units long and `</size>` is 7, so the tagged row has 1 + 9 + 1 + 7 + 1 = 19
    // entries, one per unit of its text.
    const std::vector<int32_t> tag(9, -1);
    const std::vector<int32_t> closing(7, -1);
    std::vector<int32_t> tagged = {0};
    tagged.insert(tagged.end(), tag.begin(), tag.end());
    tagged.push_back(40);
    tagged.insert(tagged.end(), closing.begin(), closing.end());
    tagged.push_back(0);
    const Row rows[] = {
        {u"AB", {0, 0}}, // glyphs added
        {u"AB", {0, 0}}, // all present
        {u"A<size=40>B</size>\x01", tagged}, // a size tag, a control character
        {u"QRSTUVWXYZ", std::vector<int32_t>(10, 0)}, // a rebuild
    };
    for (const Row& row : rows)
    {
        const uint16_t* text = reinterpret_cast<const uint16_t*>(row.text.data());
        const int32_t count = int32_t(row.text.size());
        std::vector<TextFormatChange> changes;
        TextRendering::TextFormatting::GetFormatChanges(text, count, changes);
        // One slot per UTF-16 unit, starting at null. Units inside a tag must stay null; a control
        // character must still receive a record.
        std::vector<const CharacterInfo*> glyphs(row.text.size(), nullptr);
        ASSERT_TRUE(font->CacheFontForText(text, count, 0, 0, changes, glyphs.data()));
        for (int32_t c = 0; c < count; ++c)
        {
            const int32_t size = row.sizes[size_t(c)];
            if (size == -1)
                EXPECT_EQ(nullptr, glyphs[size_t(c)]) << "inside a tag at " << c;
            else
            {
                EXPECT_NE(nullptr, glyphs[size_t(c)]) << c;
                // Compares addresses, not contents. The lookup runs after caching has finished, so
                // a pointer taken before the records moved would differ from it.
                EXPECT_EQ(font->GetCharacterInfo(text[c], size, 0), glyphs[size_t(c)]) << "unit " << c << " of row " << count;
            }
        }
    }
}

// The character under a width is found from glyphs of the size and style asked for, which are
// cached first: a dynamic font holds none of them before.
TEST_F(FontAtlasTest, TheCharacterAtAWidthCachesItsGlyphsFirst)
{
    Font* font = AtlasFont(16.0f);
    const std::u16string text = u"WWW";
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    // This call also caches the bold W at size 40, so the advance read next has a glyph to come
    // from.
    EXPECT_EQ(font->GetCharacterIndexAtWidth(units, int32_t(text.size()), 40, TextRendering::kStyleBold, 1.0f), 0);
    const float advance = font->GetCharacterAdvance('W', 40, TextRendering::kStyleBold);
    EXPECT_GT(advance, 16.0f);
    // The three glyphs span 0 to 1, 1 to 2 and 2 to 3 advances, so 2.5 falls in index 2. A width
    // past the end gives the text length, 3.
    EXPECT_EQ(font->GetCharacterIndexAtWidth(units, int32_t(text.size()), 40, TextRendering::kStyleBold, 2.5f * advance), 2);
    EXPECT_EQ(font->GetCharacterIndexAtWidth(units, int32_t(text.size()), 40, TextRendering::kStyleBold, 10.0f * advance), 3);
}

#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/StoredOrderMap.h"
#include "Runtime/Text/CharacterInfo.h"

class Material;
class Texture;
class Texture2D;

namespace TextRendering
{
class Font;
class FontFaceCache;
struct TextFormatChange;

// What the libraries above the fonts do when a dynamic font's atlas is rebuilt; filled when they
// register; an entry left empty does nothing.
struct FontHooks
{
    // Empties the text-mesh cache and regenerates every text mesh (which may cache glyphs again).
    void (*refreshTextMeshes)() = nullptr;
    // Native listeners of a rebuilt atlas, told after the scripts.
    void (*textureRebuilt)(Font& font) = nullptr;
};
// The table is copied.
void SetFontHooks(const FontHooks& hooks);
const FontHooks& GetFontHooks();

// One glyph rasterised to 8-bit coverage. bytes stay valid until the next rendering.
struct GlyphBitmap
{
    // Null when the glyph has no pixels (a space); the other fields are still set.
    const uint8_t* bytes = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    // The quad in pixels: (bitmap left, bitmap top minus the font's ascent, width, -height).
    Rectf vert = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // Rounded to whole pixels.
    float advance = 0.0f;
};

// How a dynamic font's glyphs are rasterised (the stored m_FontRenderingMode).
enum FontRenderingMode : int32_t
{
    kFontRenderingModeSmooth = 0,
    kFontRenderingModeHintedSmooth = 1,
    kFontRenderingModeHintedRaster = 2,
    kFontRenderingModeOSDefault = 3
};

// The asset every text renderer reads glyphs from. A static font carries a prebuilt atlas
// texture and its glyph records; a dynamic font (m_ConvertCase -2) carries a TrueType/OpenType
// file and family names, and rasterises glyphs through FreeType faces it opens from its own bytes,
// from its fallback fonts' faces and from system font files.
//
// Created by the class factory; destroyed through the engine's destroy path, which closes every
// face the font opened. Main thread only: the glyph tables and faces are unguarded.
class Font : public NamedObject
{
public:
    enum
    {
        kClassID = 128
    };
    // m_ConvertCase values that change behaviour.
    enum
    {
        kDynamicFont = -2,
        kUpperCase = 1,
        kLowerCase = 2
    };
    enum
    {
        kAsciiTableSize = 256
    };
    // {left, right} character pairs and the pixels added between them; kept in stored order.
    using KerningValues = StoredOrderMap<std::pair<uint16_t, uint16_t>, float>;

    explicit Font(MemLabelId label);
    ~Font() override;
    // Closes the font's faces: FreeType is used from the main thread only, and a batch deletion
    // runs the destructor on a thread of its own.
    void CleanupBeforeDestroy() override;

    // Rescales a legacy grid font, rebuilds the glyph tables and, for a dynamic font, opens its
    // faces and its metrics.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Font"; }
    // Version 4. A dynamic font stores no glyph records: its list is read and dropped, and
    // written empty. A read that replaces the font bytes closes the faces that read them first.
    // The checked read also converts the older layouts: version 1 gains 1 in the line spacing,
    // and a version 3 (or older) grid font gets one unit record per grid cell.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Glyph queries take a UTF-16 unit, a pixel size (0, or the font's own size, for the font's
    // size) and FontStyle bits. A static font answers only its own size and style: any other is
    // logged as an error on each query, which then goes on with those.
    //
    // The glyph index of a character after case mapping, minus m_AsciiStartOffset; negative
    // when the character maps below the offset (such a character has no glyph).
    int32_t CharacterToIndex(uint32_t character) const;
    // The glyph's record as layout reads it (quad, texture rectangle, advance before m_Kerning),
    // or null for an absent glyph: one lookup where layout needs several of its values.
    const CharacterInfo* GetCharacterInfo(uint32_t character, int32_t size, int32_t style) const;
    // The glyph's quad and texture rectangles; all zero, not flipped, for an absent glyph.
    void GetCharacterRenderInfo(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped) const;
    // The advance times m_Kerning; 0 for an absent glyph.
    float GetCharacterAdvance(uint32_t character, int32_t size, int32_t style) const;
    // Whether the glyph is placed (a table record of width 0 that the atlas did not place counts
    // as absent); a found glyph is marked used in the current frame.
    bool IsCharacterInTexture(uint32_t character, int32_t size, int32_t style);
    // The same with the frame to mark given, for callers that check a whole text in one frame.
    bool IsCharacterInTexture(uint32_t character, int32_t size, int32_t style, int32_t frame);
    // A dynamic font has every code from 32 up; a static font the glyphs of its atlas.
    bool HasCharacter(uint32_t character);
    // The size at which a line of this font is value pixels high.
    float FontSizeForLineHeight(float value) const;
    // The index of the first character whose advance takes the summed advances of text past
    // width; -1 at once for a character without an advance; count when the text fits. A dynamic
    // font first caches the text's glyphs at the size and style the advances are read at.
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int32_t count, int32_t size, int32_t style, float width);

    // Rebuilds the ASCII table and the character cache from m_CharacterRects; a record whose
    // index is 0xFFFFFFFF takes its position in the list.
    void ResetCachedCharacters();
    // Glyphs below 256 at the font's size and style go to the ASCII table (replacing what is
    // there); others into the sorted cache unless an equal (index, size, style) is there already.
    void CacheCharacterInfo(const CharacterInfo& info);
    // Appends a rendered glyph's record (index from the character, marked used this frame) and
    // caches it.
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int32_t size, int32_t style,
                          float advance);

    // Dynamic atlas. Makes sure every glyph of the text (size 0: the font's; changes: its rich-text
    // records, possibly empty) is in the texture, rebuilding and growing the texture when it is
    // full. True at once for a static font; false only when the texture cannot be (re)created.
    // When a dynamic font returns true, glyphs (if given, count entries) holds for each character
    // outside the tags what GetCharacterInfo answers at the size and style its tags give it, found
    // on the way; the records stay valid until the font's glyphs next change. Entries inside tags,
    // and all of them otherwise, are left as they were.
    bool CacheFontForText(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                          const std::vector<TextFormatChange>& changes, const CharacterInfo** glyphs = nullptr);
    // Empties the glyphs, then (re)creates and clears the texture at the current size. False, after
    // logging, when that size exceeds the device, and when m_Texture is no Texture2D.
    bool GenerateDynamicTexture();
    // Rasterises and places one glyph; false when no page has room.
    bool AddCharacterToTexture(uint32_t character, int32_t size, int32_t style);
    // Doubles the shorter side (the height when square) for glyphs up to largestSize pixels.
    void GrowTexture(int32_t largestSize);
    uint32_t GetTexWidth() const { return m_TexWidth; }
    uint32_t GetTexHeight() const { return m_TexHeight; }
    uint32_t GetPackingPageSize() const { return m_PageSize; }
    int32_t GetPackingPageIndex() const { return m_PageIndex; }
    // Tells the scripts (and then the native listeners) that the atlas was rebuilt.
    void InvokeTextureRebuilt();
    // Regenerates every text mesh through the hook.
    static void RefreshTextMeshes();
    // Recreates the atlas of every live dynamic font, then regenerates the text meshes once: what
    // a lost device's textures would need.
    static void RebuildAllDynamicFontTextures();

    // Opens the faces of the font's own bytes (when it has none open yet) and, while m_Ascent is
    // 0, computes its ascent and line spacing from the first of its names (or the system
    // fallback names) that has a face.
    void SetupDynamicFont();
    // Rasterises one character at size (0: the font's) with style, which already includes
    // m_DefaultStyle. Searches the font's names, fallback fonts and system fonts, then the
    // built-in "Arial.ttf". False when no face has the character or FreeType fails; glyph is
    // then left as it was.
    bool RenderGlyph(uint32_t character, int32_t size, int32_t style, GlyphBitmap& glyph);

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    int32_t GetFontSize() const { return m_FontSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetAscent() const { return m_Ascent; }
    float GetKerning() const { return m_Kerning; }
    float GetPixelScale() const { return m_PixelScale; }
    int32_t GetCharacterSpacing() const { return m_CharacterSpacing; }
    int32_t GetCharacterPadding() const { return m_CharacterPadding; }
    int32_t GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    int32_t GetConvertCase() const { return m_ConvertCase; }
    uint32_t GetDefaultStyle() const { return m_DefaultStyle; }
    int32_t GetFontRenderingMode() const { return m_FontRenderingMode; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    PPtr<Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    const dynamic_array<char>& GetFontData() const { return m_FontData; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    const std::vector<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    FontFaceCache& GetFaceCache() const { return *m_FaceCache; }

    static void RegisterClass();
    static void InstallClassCallbacks();
    // Starts FreeType; "Could not initialize FreeType" when it cannot start, after which no face
    // opens and every glyph renders empty.
    static void InitializeClass();
    // Stops FreeType (releasing every face still open) and frees the system font map.
    static void CleanupClass();

private:
    // Tests reach the packer of a page directly.
    friend struct FontPackingProbe;

    // Size and style as queries use them: the font's own size is 0, and a static font answers
    // only 0 (after logging the override).
    void NormalizeQuery(int32_t& size, int32_t& style) const;
    // A static font's answer to a size or style override: logged, then size and style 0.
    void RejectOverride(int32_t& size, int32_t& style) const;
    // The record of the glyph, or null: the ASCII table for indices below 256 at size and style
    // 0 (always a record there), the character cache otherwise.
    const CharacterInfo* FindCharacter(int32_t index, int32_t size, int32_t style, bool& inAsciiTable) const;
    // Whether the ASCII table's record at index holds a glyph.
    bool IsAsciiGlyph(int32_t index) const { return m_AsciiPresent[index]; }
    const CharacterInfo* FindInCache(uint32_t index, int32_t size, int32_t style) const;
    // IsCharacterInTexture's search: the placed glyph's record (marked used in frame), or null.
    const CharacterInfo* FindCharacterInTexture(uint32_t character, int32_t size, int32_t style, int32_t frame);
    // The same for a glyph index and a normalised query.
    const CharacterInfo* FindPlacedCharacter(int32_t index, int32_t size, int32_t style, int32_t frame);
    // CacheFontForText's first look: the records of the text's glyphs when the texture holds them
    // all (each marked used in frame); false at the first it lacks.
    bool FindGlyphsInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                             const std::vector<TextFormatChange>& changes, int32_t frame, const CharacterInfo** glyphs);
    struct PackingPoint
    {
        int32_t x;
        int32_t y;
    };
    // By x + y, then x: the search tries the points nearest the page's corner first.
    struct PackingPointOrder
    {
        bool operator()(const PackingPoint& a, const PackingPoint& b) const
        {
            return a.x + a.y != b.x + b.y ? a.x + a.y < b.x + b.y : a.x < b.x;
        }
    };
    struct PackingRect
    {
        int32_t x, y, width, height;
    };
    using PackingPoints = std::set<PackingPoint, PackingPointOrder>;

    void ResetPackingPage();
    bool IsFreeRect(const PackingRect& rect) const;
    // Finds a free spot for a width x height rectangle, moving to later pages as they fill; false
    // when the last page is full. The rectangle is in the current page's coordinates.
    bool PlaceRect(int32_t width, int32_t height, PackingRect& placed);
    // The given characters (size and style -1), then every glyph used in this frame.
    void CollectCharactersUsedThisFrame(std::vector<uint16_t>& characters, std::vector<int32_t>& sizes,
                                        std::vector<int32_t>& styles) const;
    Texture2D* ResolveDynamicTexture() const;

    // A legacy grid font's cells, from the layout of version 3 and older.
    void ReadLegacyGrid(CheckedReader& transfer);

    float m_LineSpacing;
    int32_t m_FontSize;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_Kerning;
    int32_t m_CharacterSpacing;
    int32_t m_CharacterPadding;
    int32_t m_AsciiStartOffset;
    int32_t m_ConvertCase;
    float m_PixelScale;
    std::vector<CharacterInfo> m_CharacterRects;
    // Sorted by (index, size, style); every glyph not in the ASCII table.
    std::vector<CharacterInfo> m_CharacterCache;
    // Glyphs with index below 256 at size 0 and style 0.
    CharacterInfo m_AsciiTable[kAsciiTableSize];
    // The table's record holds a glyph: it has an advance, or the atlas placed it (a glyph no face
    // draws is placed empty, without an advance, and must not be placed again on every request).
    // Kept apart from the records so that checking a text reads 256 bytes, not the records.
    bool m_AsciiPresent[kAsciiTableSize];
    dynamic_array<char> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    uint32_t m_DefaultStyle;
    float m_Ascent;
    int32_t m_FontRenderingMode;
    FontFaceCache* m_FaceCache;
    // Packing state of the dynamic atlas: the texture is a grid of page-sized squares filled row
    // by row, one page at a time.
    uint32_t m_TexWidth;
    uint32_t m_TexHeight;
    uint32_t m_PageSize;
    int32_t m_PageIndex;
    std::vector<PackingRect> m_PlacedRects;
    PackingPoints m_PackingPoints;
    // Where the next search starts, so points that just failed are not tried again at once.
    PackingPoints::iterator m_PackingCursor;
};

// The lookups below run for every character of every generated text.
inline int32_t Font::CharacterToIndex(uint32_t character) const
{
    if (m_ConvertCase == kLowerCase || m_ConvertCase == kUpperCase)
    {
        int32_t code = int8_t(uint8_t(character));
        if (m_ConvertCase == kLowerCase && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        else if (m_ConvertCase == kUpperCase && code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        return code - m_AsciiStartOffset;
    }
    return int32_t(character) - m_AsciiStartOffset;
}

inline void Font::NormalizeQuery(int32_t& size, int32_t& style) const
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != kStyleDefault))
        RejectOverride(size, style);
}

inline const CharacterInfo* Font::FindCharacter(int32_t index, int32_t size, int32_t style, bool& inAsciiTable) const
{
    inAsciiTable = false;
    // A character that maps below the offset has no glyph; it never indexes the table.
    if (index < 0)
        return nullptr;
    if (index < kAsciiTableSize && size == 0 && style == kStyleDefault)
    {
        inAsciiTable = true;
        return &m_AsciiTable[index];
    }
    return FindInCache(uint32_t(index), size, style);
}

// The font's ascent and line spacing at pixelSize from the first name that has a regular face
// (searched as FontFaceCache::FindFace does); false, leaving both as they were, when none has.
bool ComputeFontMetrics(FontFaceCache& cache, const std::vector<std::string>& names, int32_t pixelSize,
                        const std::vector<PPtr<Font>>& fallbackFonts, float& ascent, float& lineSpacing);

// The font a reference names, or null when it does not resolve to a font.
Font* ResolveFont(const PPtr<Font>& reference);

// The instance ID of the texture the font draws with: m_Texture when it resolves, else the
// "_MainTex" texture of its default material; 0 for none.
InstanceID GetMaterialMainTextureID(const Font& font);
} // namespace TextRendering

/*
 * Holds a font's glyph records and metrics and finds them by character, size and style. Reading
 * fills m_CharacterRects, turning older grid fonts into ordinary records; AwakeAfterLoad then
 * brings those to pixel units and builds the lookup caches: a direct table for low codes in the
 * default size and style, and a sorted vector for the rest. Glyphs added at run time enter both
 * the list and the caches, so the caches can be rebuilt from the list. A dynamic font also sets up
 * its faces and texture on awake.
 */
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/FontFaceCache.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
namespace
{
// A grid has no more cells than there are UTF-16 codes to reach them.
const int64_t kMaxLegacyGridCells = 65536;

// Without a time manager the frame reads as 0, so glyphs can be used before the managers exist.
int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// A strict order by index, then size, then style. The cache is inserted into and searched with
// this same order; a change here must suit both.
bool CacheOrder(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

// The stored size is a float; one that is no finite number in int range reads as 0.
int32_t FontSizeFromStored(float stored)
{
    // The upper bound is exclusive because 2147483647 has no exact float; the nearest, 2147483648,
    // would overflow the conversion.
    if (!std::isfinite(stored) || stored < -2147483648.0f || stored >= 2147483648.0f)
        return 0;
    return int32_t(stored);
}
} // namespace

Font::Font(MemLabelId label)
    : NamedObject(label),
      m_LineSpacing(0.1f),
      m_FontSize(0),
      m_Kerning(1.0f),
      m_CharacterSpacing(1),
      m_CharacterPadding(0),
      m_AsciiStartOffset(0),
      m_ConvertCase(0),
      m_PixelScale(0.1f),
      m_AsciiPresent{},
      m_FontData(kMemFont),
      m_DefaultStyle(0),
      m_Ascent(0.0f),
      m_FontRenderingMode(kFontRenderingModeSmooth),
      m_FaceCache(ZOLVA_NEW(FontFaceCache, kMemFont)()),
      m_TexWidth(256),
      m_TexHeight(256),
      m_PageSize(1),
      m_PageIndex(0)
{
    ResetPackingPage();
}

Font::~Font()
{
    ZOLVA_DELETE(m_FaceCache, kMemFont);
}

void Font::CleanupBeforeDestroy()
{
    // The faces close while the font's data, which memory faces read in place, is still alive.
    m_FaceCache->CloseAll();
    NamedObject::CleanupBeforeDestroy();
}

void Font::SetDefaults()
{
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's glyphs belong to its texture of this run, not to the file.
    if (IsDynamic())
    {
        // An empty array still goes through the transfer, so the fields after it keep their
        // places. On reading, any stored glyphs land in this local and are dropped.
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture");
    // The pairs hold no references, and the remap pass keeps no container in stored order.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
        transfer.Transfer(m_KerningValues, "m_KerningValues");
    transfer.Transfer(m_PixelScale, "m_PixelScale");
    transfer.Align();
    // Memory faces read the bytes in place: they must close before the bytes are replaced.
    if (transfer.IsReading())
        m_FaceCache->CloseMemoryFaces();
    transfer.Transfer(m_FontData, "m_FontData");
    transfer.Align();
    // The size is an int in memory but a float in the file, so it passes through a local and is
    // converted back only on reading.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    if (transfer.IsReading())
        m_FontSize = FontSizeFromStored(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames");
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");

    // Only the checked read meets the older layouts.
    if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
    {
        // Runs after the current fields, since the grid needs the start offset and appends to the
        // glyph list already read.
        if (transfer.IsVersionSmallerOrEqual(3))
            ReadLegacyGrid(transfer);
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
    }
}

ZOLVA_DEFINE_TRANSFER_SLOTS(Font)

void Font::ReadLegacyGrid(CheckedReader& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0;
    int32_t countY = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    // Multiplied in 64 bits, so two large counts cannot overflow and slip under the limit.
    const int64_t cells = int64_t(countX) * int64_t(countY);
    if (countX <= 0 || countY <= 0 || cells > kMaxLegacyGridCells)
    {
        // Refused as the reader refuses an array longer than its data: the read fails.
        transfer.GetCacheReader().CheckAvailable(std::numeric_limits<uint64_t>::max());
        return;
    }
    // A negative pixel scale marks an unconverted grid font and carries its column count until
    // AwakeAfterLoad, when the texture width can be looked up.
    m_PixelScale = -float(countX);
    m_CharacterRects.reserve(m_CharacterRects.size() + size_t(cells));
    for (int32_t i = 0; i < int32_t(cells); ++i)
    {
        // Cells run left to right from the top row, while v grows upwards. In a 16 x 16 grid, cell
        // 17 is row 1, column 1: u = 0.0625, v = 1 - 0.0625 - 0.0625 = 0.875.
        const int16_t row = int16_t(i / countX);
        const int16_t column = int16_t(i - row * countX);
        CharacterInfo info;
        info.index = uint32_t(i);
        info.uv = Rectf(float(column) / float(countX), 1.0f - float(row) / float(countY) - 1.0f / float(countY),
                        1.0f / float(countX), 1.0f / float(countY));
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.width = 1.0f;
        for (const std::pair<int32_t, float>& kerning : perCharacterKerning)
        {
            // Keys are character codes, so the start offset is taken off to get the cell. If
            // several entries name the same cell, the last one wins.
            if (kerning.first - m_AsciiStartOffset == i)
                info.width = kerning.second;
        }
        m_CharacterRects.push_back(info);
    }
}

void Font::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    if (m_PixelScale < 0.0f)
    {
        // A legacy grid font's unit cells become pixels of its texture.
        float scale = 1.0f;
        // 16 columns on a texture 256 pixels wide give 16 / 256 = 0.0625, so a unit cell becomes 1
        // / 0.0625 = 16 pixels. With no texture the scale stays 1 and the cells keep their unit
        // size.
        if (Texture* texture = PPtr<Texture>(GetMaterialMainTextureID(*this)).Resolve())
            scale = -m_PixelScale / float(texture->GetDataWidth());
        // The scale is now positive, so a second awake does not convert the glyphs again.
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
            info.width = info.width / scale;
        }
        m_LineSpacing = m_LineSpacing / scale;
    }
    // The caches hold copies of the records, so they are filled only after the conversion above.
    ResetCachedCharacters();
    if (IsDynamic())
    {
        // A dynamic font needs a name to be set up with, so an empty list is logged and gets one.
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        SetupDynamicFont();
        GenerateDynamicTexture();
    }
}

// Resets the caller's variables, so after the error the query goes on with the font's own size and
// style.
void Font::RejectOverride(int32_t& size, int32_t& style) const
{
    ErrorString("Font size and style overrides are only supported for dynamic fonts.");
    size = 0;
    style = kStyleDefault;
}

const CharacterInfo* Font::FindInCache(uint32_t index, int32_t size, int32_t style) const
{
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    std::vector<CharacterInfo>::const_iterator found =
        std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), key, &CacheOrder);
    // lower_bound stops at the first entry not below the key; if the key sorts before it, the
    // glyph is absent. The pointer returned goes stale once the cache is inserted into or cleared.
    if (found == m_CharacterCache.end() || CacheOrder(key, *found))
        return nullptr;
    return &*found;
}

const CharacterInfo* Font::GetCharacterInfo(uint32_t character, int32_t size, int32_t style) const
{
    NormalizeQuery(size, style);
    bool inAsciiTable = false;
    return FindCharacter(CharacterToIndex(character), size, style, inAsciiTable);
}

void Font::GetCharacterRenderInfo(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    const CharacterInfo* info = GetCharacterInfo(character, size, style);
    // A missing glyph gives empty rectangles and no flip, so callers need not test for it.
    vert = info != nullptr ? info->vert : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    uv = info != nullptr ? info->uv : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    flipped = info != nullptr && info->flipped;
}

float Font::GetCharacterAdvance(uint32_t character, int32_t size, int32_t style) const
{
    const CharacterInfo* info = GetCharacterInfo(character, size, style);
    // The kerning factor scales each glyph's own width. A missing glyph gives 0, which
    // GetCharacterIndexAtWidth takes as a failure.
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

bool Font::IsCharacterInTexture(uint32_t character, int32_t size, int32_t style)
{
    return IsCharacterInTexture(character, size, style, CurrentFrame());
}

bool Font::IsCharacterInTexture(uint32_t character, int32_t size, int32_t style, int32_t frame)
{
    return FindCharacterInTexture(character, size, style, frame) != nullptr;
}

bool Font::HasCharacter(uint32_t character)
{
    // A dynamic font accepts every code from 32 up without a lookup, so true does not promise that
    // the glyph is in the texture yet.
    if (IsDynamic())
        return character >= 32;
    return IsCharacterInTexture(character, 0, kStyleDefault);
}

float Font::FontSizeForLineHeight(float value) const
{
    // Scales the size in proportion to the line height: size 16 with line spacing 20 needs size 32
    // for a height of 40.
    return float(m_FontSize) * value / m_LineSpacing;
}

// Finds the first character that no longer fits. With advances of 5 and a width of 12 the sums are
// 5, 10 and 15, so the answer is 2; a sum equal to the width still fits. Text that fits whole
// returns count, and a character with no advance returns -1.
int32_t Font::GetCharacterIndexAtWidth(const uint16_t* text, int32_t count, int32_t size, int32_t style, float width)
{
    // Cached at the size and style asked for: glyphs of any other size have no advance there.
    static const std::vector<TextFormatChange> kNoChanges;
    CacheFontForText(text, count, size, style, kNoChanges);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return count;
}

void Font::ResetCachedCharacters()
{
    // Both caches are emptied first, as glyphs no longer in the list would otherwise still be
    // found.
    std::fill(std::begin(m_AsciiTable), std::end(m_AsciiTable), CharacterInfo());
    std::fill(std::begin(m_AsciiPresent), std::end(m_AsciiPresent), false);
    m_CharacterCache.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // A record with this index takes its position in the list as its index. The change is made
        // in the list itself, so later rebuilds see the same value.
        if (info.index == 0xFFFFFFFFu)
            info.index = uint32_t(i);
        CacheCharacterInfo(info);
    }
}

void Font::CacheCharacterInfo(const CharacterInfo& info)
{
    // Size 0 stands for the font's own size. On a duplicate the table takes the newer record,
    // while the sorted cache below keeps the older one.
    if (info.index < uint32_t(kAsciiTableSize) && info.size == 0 && info.style == kStyleDefault)
    {
        m_AsciiTable[info.index] = info;
        // A zero width leaves the entry marked absent here; AddCharacterInfo sets the mark again
        // for glyphs it adds.
        m_AsciiPresent[info.index] = info.width != 0.0f;
        return;
    }
    std::vector<CharacterInfo>::iterator at = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), info, &CacheOrder);
    if (at != m_CharacterCache.end() && !CacheOrder(info, *at))
        return;
    m_CharacterCache.insert(at, info);
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int32_t size, int32_t style,
                            float advance)
{
    CharacterInfo info;
    // Unsigned subtraction: a code below the start offset wraps to a huge index, as 10 - 32
    // becomes 4294967274, and so goes to the sorted cache instead of outside the table.
    info.index = character - uint32_t(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // The font's own size is stored as 0, so that such a glyph qualifies for the direct table.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    CacheCharacterInfo(info);
    // A glyph just added counts as present even with no advance, which CacheCharacterInfo alone
    // would have marked absent.
    if (info.index < uint32_t(kAsciiTableSize) && info.size == 0 && info.style == kStyleDefault)
        m_AsciiPresent[info.index] = true;
}

void Font::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "Font", sizeof(Font), &Object::ProduceHelper<Font>, false);
}

void Font::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr, &Font::CleanupClass);
}

void Font::InitializeClass()
{
    if (InitializeFreeTypeLibrary() != 0)
        ErrorString("Could not initialize FreeType");
}

void Font::CleanupClass()
{
    // The conversion bitmap is released while the FreeType library is still up.
    ReleaseGlyphConversionBitmap();
    ShutdownFreeTypeLibrary();
    ReleaseSystemFonts();
}

Font* ResolveFont(const PPtr<Font>& reference)
{
    // Resolved as a plain Object and checked by class before the cast, so a reference to some
    // other kind of object gives null. The match is exact; a derived class is refused.
    Object* object = PPtr<Object>(reference.GetInstanceID()).Resolve();
    return object != nullptr && object->GetClassID() == Font::kClassID ? static_cast<Font*>(object) : nullptr;
}

InstanceID GetMaterialMainTextureID(const Font& font)
{
    Object* texture = PPtr<Object>(font.GetTexture().GetInstanceID()).Resolve();
    // The font's own texture takes precedence over its material's main texture. Each step checks
    // the class before use, and 0 means neither gave a texture.
    if (texture != nullptr && texture->IsDerivedFrom(kTextureClassID))
        return texture->GetInstanceID();
    Object* material = PPtr<Object>(font.GetDefaultMaterial().GetInstanceID()).Resolve();
    if (material == nullptr || material->GetClassID() != Material::kClassID)
        return 0;
    const Texture* mainTexture = static_cast<Material*>(material)->GetTexture(FastPropertyName("_MainTex"));
    return mainTexture != nullptr ? mainTexture->GetInstanceID() : 0;
}
} // namespace TextRendering

// The dynamic font's glyph atlas: packing, uploads, growth and rebuilds.
#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace TextRendering
{
namespace
{
constinit HookTable<FontHooks> s_FontHooks;

const uint32_t kMaxAtlasSide = 4096;

// Rebuilds in progress: a refresh of the text meshes may rebuild again, and only the outermost
// rebuild tells the scripts.
int s_RebuildNesting = 0;

uint32_t MaxAtlasSide()
{
    return std::min<uint32_t>(kMaxAtlasSide, uint32_t(std::max(GetGraphicsCaps().maxTextureSize, 0)));
}

// The smallest power of two not below n; 0 for 0.
uint32_t NextPowerOfTwo(uint32_t n)
{
    n -= 1;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return n + 1;
}

int ColorSpaceForUpload(const Texture2D& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

int32_t CurrentFrameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Calls visit(begin, end, size, style) for each run [begin, end) of the text's characters outside
// its tags that shares one format, with the size and style the tags give it. The walk ends early
// when visit returns false; the result is whether it went through.
template<class Visit>
bool VisitFormattedRuns(int32_t count, int32_t size, int32_t style, const std::vector<TextFormatChange>& changes,
                        const Visit& visit)
{
    // Only tags need the stack: without them the size and style hold for the whole text.
    TextFormatStack stack;
    if (!changes.empty())
        stack.Init(ColorRGBA32(255, 255, 255, 255), size, style);
    int32_t formatSize = size;
    int32_t formatStyle = style;
    size_t next = 0;
    int32_t c = 0;
    for (;;)
    {
        while (next < changes.size() && changes[next].start <= c)
        {
            stack.ApplyFormatChange(changes[next]);
            formatSize = stack.Top().size;
            formatStyle = stack.Top().style;
            c += changes[next].length;
            ++next;
        }
        if (c >= count)
            return true;
        const int32_t end = next < changes.size() ? std::min(count, changes[next].start) : count;
        if (!visit(c, end, formatSize, formatStyle))
            return false;
        c = end;
    }
}
// The glyphs of text[begin, end) from begin on while the ASCII table holds each (a text at the
// font's own size and style, whose characters map straight to table indices): each is marked used
// in frame and its record handed back through glyphs, when given. Returns the first character
// the table does not settle. Kept out of line from the searches, so that its loop keeps
// everything in registers.
__attribute__((noinline)) int32_t TakeTableGlyphs(const uint16_t* text, int32_t begin, int32_t end, int32_t indexOffset,
                                                  CharacterInfo* table, const bool* present, int32_t frame,
                                                  const CharacterInfo** glyphs)
{
    int32_t c = begin;
    for (; c < end; ++c)
    {
        const uint16_t character = text[c];
        const uint32_t tableIndex = uint32_t(int32_t(character) - indexOffset);
        if (character < 32 || tableIndex >= uint32_t(Font::kAsciiTableSize) || !present[tableIndex])
            break;
        table[tableIndex].lastUsedFrame = frame;
        if (glyphs != nullptr)
            glyphs[c] = &table[tableIndex];
    }
    return c;
}
} // namespace

void SetFontHooks(const FontHooks& hooks)
{
    s_FontHooks.Set(hooks);
}

const FontHooks& GetFontHooks()
{
    return s_FontHooks.Get();
}

Texture2D* Font::ResolveDynamicTexture() const
{
    Object* object = PPtr<Object>(m_Texture.GetInstanceID()).Resolve();
    return object != nullptr && object->IsDerivedFrom(kTexture2DClassID) ? static_cast<Texture2D*>(object) : nullptr;
}

bool Font::GenerateDynamicTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    ResetCachedCharacters();
    const uint32_t maxSide = MaxAtlasSide();
    if (m_TexWidth > maxSide || m_TexHeight > maxSide)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
                    "texture. Try using less text or a smaller font size.");
        m_TexWidth = maxSide;
        m_TexHeight = maxSide;
        return false;
    }
    // A tool that loads fonts without a graphics device (the bundle builder) has nowhere to put
    // glyphs, and loading the texture would upload it; the atlas is made once a device exists.
    if (!IsGfxDevice())
        return false;
    Texture2D* texture = ResolveDynamicTexture();
    if (texture == nullptr)
        return false;
    // The atlas lives only on the device: reloading all textures would lose its glyphs. A texture
    // the loading thread read waits in the upload queue with its stored pixels; uploaded after
    // the glyphs, they would cover the atlas, so the queue goes first.
    texture->SetKeptOnDevice(true);
    Texture2D::ProcessQueuedUploads();
    const int width = int(m_TexWidth);
    const int height = int(m_TexHeight);
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height || !texture->IsUploaded())
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1))
            return false;
        texture->UpdateImageData();
    }
    const std::vector<uint8_t> clear(size_t(width) * size_t(height), 0);
    GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), clear.data(), int(clear.size()), 0, 0, 0, width, height,
                                          kTexFormatAlpha8, ColorSpaceForUpload(*texture));
    ResetPackingPage();
    m_PageIndex = 0;
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, NextPowerOfTwo(uint32_t(std::max(m_FontSize, 0)) * 8u)));
    return true;
}

void Font::ResetPackingPage()
{
    m_PackingPoints.clear();
    m_PlacedRects.clear();
    m_PackingPoints.insert(PackingPoint{0, 0});
    m_PackingCursor = m_PackingPoints.begin();
}

bool Font::IsFreeRect(const PackingRect& r) const
{
    const int64_t page = int64_t(m_PageSize);
    if (r.x < 0 || r.y < 0 || int64_t(r.x) + r.width > page || int64_t(r.y) + r.height > page)
        return false;
    for (const PackingRect& q : m_PlacedRects)
    {
        if (r.x < q.x + q.width && r.y < q.y + q.height && q.x < r.x + r.width && q.y < r.y + r.height)
            return false;
    }
    return true;
}

bool Font::PlaceRect(int32_t width, int32_t height, PackingRect& placed)
{
    for (;;)
    {
        const bool fromFirst = m_PackingCursor == m_PackingPoints.begin();
        for (PackingPoints::iterator point = m_PackingCursor; point != m_PackingPoints.end(); ++point)
        {
            PackingRect rect{point->x, point->y, width, height};
            if (!IsFreeRect(rect))
                continue;
            // Slides stop at 1: the page's first row and column stay with the points that reach them.
            for (PackingRect left = rect; left.x - 1 >= 1 && (left.x -= 1, IsFreeRect(left));)
                rect = left;
            for (PackingRect down = rect; down.y - 1 >= 1 && (down.y -= 1, IsFreeRect(down));)
                rect = down;
            m_PlacedRects.push_back(rect);
            m_PackingCursor = m_PackingPoints.erase(point);
            m_PackingPoints.insert(PackingPoint{rect.x + rect.width, rect.y});
            m_PackingPoints.insert(PackingPoint{rect.x, rect.y + rect.height});
            placed = rect;
            return true;
        }
        if (fromFirst)
        {
            const uint32_t pages = (m_TexHeight / m_PageSize) * (m_TexWidth / m_PageSize);
            if (uint32_t(m_PageIndex) + 1 >= pages)
                return false;
            m_PageIndex += 1;
            ResetPackingPage();
        }
        else
            m_PackingCursor = m_PackingPoints.begin();
    }
}

bool Font::AddCharacterToTexture(uint32_t character, int32_t size, int32_t style)
{
    GlyphBitmap glyph;
    // A glyph no face renders is still placed, empty, so it is not asked for again at this size.
    if (!RenderGlyph(character, size, style | int32_t(m_DefaultStyle), glyph))
        glyph = GlyphBitmap();

    static std::vector<uint8_t> scratch;
    const uint8_t* bytes = glyph.bytes;
    int32_t w = glyph.width;
    int32_t h = glyph.height;
    bool flipped = false;
    if (w > h)
    {
        // Wide glyphs are stored standing, which keeps the pages' rows short.
        scratch.resize(size_t(w) * size_t(h));
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < h; ++c)
                scratch[size_t(r) * size_t(h) + size_t(c)] =
                    bytes != nullptr ? bytes[size_t(h - 1 - c) * size_t(glyph.pitch) + size_t(w - 1 - r)] : 0;
        std::swap(w, h);
        flipped = true;
        bytes = bytes != nullptr ? scratch.data() : nullptr;
    }
    else if (bytes != nullptr && w < glyph.pitch)
    {
        scratch.resize(size_t(w) * size_t(h));
        for (int32_t r = 0; r < h; ++r)
            std::copy_n(bytes + size_t(r) * size_t(glyph.pitch), size_t(w), scratch.data() + size_t(r) * size_t(w));
        bytes = scratch.data();
    }

    const int32_t e = m_CharacterPadding;
    const int32_t g = m_CharacterSpacing;
    Rectf vert = glyph.vert;
    vert.x -= float(e);
    vert.y += float(e);
    vert.width += float(2 * e);
    vert.height -= float(2 * e);

    PackingRect rect;
    if (!PlaceRect(w + g + 2 * e, h + g + 2 * e, rect))
        return false;
    const uint32_t pageStart = uint32_t(m_PageIndex) * m_PageSize;
    const int32_t x = rect.x + int32_t(pageStart % m_TexWidth);
    const int32_t y = rect.y + int32_t(m_PageSize * (pageStart / m_TexWidth));

    if (bytes != nullptr && w > 0 && h > 0)
    {
        if (Texture2D* texture = ResolveDynamicTexture())
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), bytes, w * h, 0, x + e, y + e, w, h, kTexFormatAlpha8,
                                                  ColorSpaceForUpload(*texture));
    }
    const float texWidth = float(m_TexWidth);
    const float texHeight = float(m_TexHeight);
    const Rectf uv(float(x) / texWidth, float(y + h + 2 * e) / texHeight, float(w + 2 * e) / texWidth,
                   -(float(h + 2 * e) / texHeight));
    AddCharacterInfo(uv, vert, character, flipped, size, style, glyph.advance);
    return true;
}

void Font::GrowTexture(int32_t largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, NextPowerOfTwo(uint32_t(std::max(largestSize, 0)) * 4u)));
}

void Font::CollectCharactersUsedThisFrame(std::vector<uint16_t>& characters, std::vector<int32_t>& sizes,
                                          std::vector<int32_t>& styles) const
{
    sizes.assign(characters.size(), -1);
    styles.assign(characters.size(), -1);
    const int32_t frame = CurrentFrameCount();
    const auto collect = [&](const CharacterInfo& info) {
        characters.push_back(uint16_t(info.index + uint32_t(m_AsciiStartOffset)));
        sizes.push_back(info.size);
        styles.push_back(info.style);
    };
    for (int32_t index = 0; index < kAsciiTableSize; ++index)
    {
        if (IsAsciiGlyph(index) && m_AsciiTable[index].lastUsedFrame == frame)
            collect(m_AsciiTable[index]);
    }
    for (const CharacterInfo& info : m_CharacterCache)
    {
        if (info.lastUsedFrame == frame)
            collect(info);
    }
}

const CharacterInfo* Font::FindPlacedCharacter(int32_t index, int32_t size, int32_t style, int32_t frame)
{
    bool inAsciiTable = false;
    const CharacterInfo* info = FindCharacter(index, size, style, inAsciiTable);
    if (inAsciiTable && !IsAsciiGlyph(index))
        info = FindInCache(uint32_t(index), size, style);
    if (info == nullptr)
        return nullptr;
    const_cast<CharacterInfo*>(info)->lastUsedFrame = frame;
    return info;
}

const CharacterInfo* Font::FindCharacterInTexture(uint32_t character, int32_t size, int32_t style, int32_t frame)
{
    NormalizeQuery(size, style);
    return FindPlacedCharacter(CharacterToIndex(character), size, style, frame);
}

bool Font::FindGlyphsInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                               const std::vector<TextFormatChange>& changes, int32_t frame, const CharacterInfo** glyphs)
{
    return VisitFormattedRuns(count, size, style, changes, [&](int32_t begin, int32_t end, int32_t runSize, int32_t runStyle) {
        // A run asks one query; the atlas check and the record a layout reads normalise alike.
        NormalizeQuery(runSize, runStyle);
        // Most runs are at the font's own size and style, in a font that maps characters straight
        // to glyph indices: their glyphs below 256 are read from the table without a search.
        const bool straightToTable = runSize == 0 && runStyle == kStyleDefault && m_ConvertCase != kLowerCase &&
                                     m_ConvertCase != kUpperCase;
        int32_t c = begin;
        while (c < end)
        {
            if (straightToTable)
            {
                c = TakeTableGlyphs(characters, c, end, m_AsciiStartOffset, m_AsciiTable, m_AsciiPresent, frame, glyphs);
                if (c == end)
                    break;
            }
            const uint16_t character = characters[c];
            const int32_t index = CharacterToIndex(character);
            bool inAsciiTable = false;
            const CharacterInfo* info = character < 32 ? FindCharacter(index, runSize, runStyle, inAsciiTable)
                                                       : FindPlacedCharacter(index, runSize, runStyle, frame);
            if (character >= 32 && info == nullptr)
                return false;
            if (glyphs != nullptr)
                glyphs[c] = info;
            ++c;
        }
        return true;
    });
}

bool Font::CacheFontForText(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                            const std::vector<TextFormatChange>& changes, const CharacterInfo** glyphs)
{
    if (!IsDynamic())
        return true;
    if (ResolveDynamicTexture() == nullptr && !GenerateDynamicTexture())
        return false;
    const int32_t frame = CurrentFrameCount();
    // Most texts ask only for glyphs the texture holds already, and one look at each settles them.
    // Otherwise the walk below starts over; marking a glyph used twice in a frame changes nothing.
    if (FindGlyphsInTexture(characters, count, size, style, changes, frame, glyphs))
        return true;

    std::vector<uint16_t> collected;
    std::vector<int32_t> collectedSizes;
    std::vector<int32_t> collectedStyles;
    bool rebuilt = false;
    bool failed = false;
    int32_t largest = 0;
    const uint16_t* text = characters;
    const int32_t textCount = count;
    const auto cacheCharacter = [&](int32_t c, int32_t glyphSize, int32_t glyphStyle) {
        if (rebuilt && collectedSizes[size_t(c)] != -1)
        {
            glyphSize = collectedSizes[size_t(c)];
            glyphStyle = collectedStyles[size_t(c)];
        }
        if (glyphSize == 0)
            glyphSize = m_FontSize;
        largest = std::max(largest, glyphSize);
        if (text[c] < 32 || IsCharacterInTexture(text[c], glyphSize, glyphStyle, frame))
            return true;
        if (AddCharacterToTexture(text[c], glyphSize, glyphStyle))
            return true;
        if (rebuilt)
            GrowTexture(largest);
        else
        {
            const size_t present = m_CharacterRects.size();
            collected.assign(characters, characters + textCount);
            CollectCharactersUsedThisFrame(collected, collectedSizes, collectedStyles);
            text = collected.data();
            count = int32_t(collected.size());
            rebuilt = true;
            if (double(count) > 0.8 * double(present))
                GrowTexture(largest);
        }
        failed = !GenerateDynamicTexture();
        return false;
    };
    const auto cacheRun = [&](int32_t begin, int32_t end, int32_t runSize, int32_t runStyle) {
        for (int32_t c = begin; c < end; ++c)
        {
            if (!cacheCharacter(c, runSize, runStyle))
                return false;
        }
        return true;
    };
    while (!VisitFormattedRuns(count, size, style, changes, cacheRun))
    {
        if (failed)
            break;
    }
    // A failed rebuild has cleared the atlas too: the other texts' glyphs are gone either way. A
    // failure inside a refresh leaves the telling to the rebuild that refreshes, so that a text
    // that can never fit does not refresh itself again and again.
    if (rebuilt && (!failed || s_RebuildNesting == 0))
    {
        ++s_RebuildNesting;
        RefreshTextMeshes();
        --s_RebuildNesting;
        if (s_RebuildNesting == 0)
            InvokeTextureRebuilt();
    }
    if (failed)
        return false;
    // Looked up only now: each glyph added to the cache moves the records after it, and a rebuild
    // (with all it regenerates) replaces them all.
    if (glyphs != nullptr)
    {
        VisitFormattedRuns(textCount, size, style, changes, [&](int32_t begin, int32_t end, int32_t runSize, int32_t runStyle) {
            for (int32_t c = begin; c < end; ++c)
                glyphs[c] = GetCharacterInfo(characters[c], runSize, runStyle);
            return true;
        });
    }
    return true;
}

void Font::InvokeTextureRebuilt()
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes != nullptr && classes->fontInvokeTextureRebuilt != nullptr)
        InvokeWithObjectArgument(classes->fontInvokeTextureRebuilt, *this);
    GetFontHooks().textureRebuilt(*this);
}

void Font::RebuildAllDynamicFontTextures()
{
    std::vector<InstanceID> fonts;
    Object::FindInstanceIDsOfType(kClassID, &fonts, false);
    for (InstanceID id : fonts)
    {
        Font* font = PPtr<Font>(id).Resolve();
        if (font != nullptr && font->IsDynamic())
            font->GenerateDynamicTexture();
    }
    RefreshTextMeshes();
}

void Font::RefreshTextMeshes()
{
    GetFontHooks().refreshTextMeshes();
}
} // namespace TextRendering

// A dynamic font's faces, metrics and glyph rasterisation through FreeType.
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaceCache.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/SystemFonts.h"

namespace TextRendering
{
namespace
{
const char kUnreadableFontName[] = "Unreadeable font name.";
// 1.0 in FreeType's 16.16 fixed point, the format of the matrix in RenderGlyph.
const FT_Fixed kOne = 0x10000;

FT_Int32 LoadFlagsForRenderingMode(int32_t mode)
{
    switch (mode)
    {
        case kFontRenderingModeSmooth:
        case kFontRenderingModeOSDefault:
            return FT_LOAD_NO_HINTING;
        case kFontRenderingModeHintedSmooth:
            return FT_LOAD_DEFAULT;
        case kFontRenderingModeHintedRaster:
            // The mono target also makes RenderGlyph rasterise to one bit per pixel, through
            // FT_LOAD_TARGET_MODE, so these glyphs go through the conversion in CoverageBitmap.
            return FT_LOAD_TARGET_MONO;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

// The glyph's image as 8-bit coverage: other pixel modes are converted into the shared bitmap
// and spread over 0..255. Null when FreeType cannot convert it.
const FT_Bitmap* CoverageBitmap(const FT_Bitmap& source)
{
    if (source.pixel_mode == FT_PIXEL_MODE_GRAY)
        return &source;
    FT_Bitmap& converted = GetGlyphConversionBitmap();
    // Rows are padded to a multiple of 4 bytes: a glyph 5 pixels wide gets a pitch of 8, and the
    // loop below clears the last 3 bytes of each row.
    if (FT_Bitmap_Convert(GetFreeTypeLibrary(), &source, &converted, 4) != 0)
        return nullptr;
    // A glyph without width may still count rows; it has no bytes to clear or spread.
    if (converted.buffer == nullptr)
        return &converted;
    // FreeType leaves the bytes past each row's pixels as an earlier glyph left them, and whole
    // rows are uploaded: they must read as no coverage.
    for (unsigned int row = 0; row < converted.rows; ++row)
        memset(converted.buffer + size_t(row) * size_t(converted.pitch) + converted.width, 0, size_t(converted.pitch) - converted.width);
    // A one-bit source converts to 2 grays, so scale is 255 and the values 0 and 1 become 0 and
    // 255. Requiring more than one gray keeps the divisor from being zero.
    if (converted.num_grays != 256 && converted.num_grays > 1)
    {
        const float scale = 1.0f / float(converted.num_grays - 1) * 255.0f;
        const size_t count = size_t(converted.rows) * size_t(converted.pitch);
        for (size_t i = 0; i < count; ++i)
            converted.buffer[i] = uint8_t(int(scale * float(converted.buffer[i])));
    }
    return &converted;
}
} // namespace

void Font::SetupDynamicFont()
{
    // FreeType reads m_FontData in place instead of copying it, so the bytes must stay where they
    // are while memory faces are open. If the cache has such a face, an earlier call already did
    // this work.
    if (!m_FontData.empty() && !m_FaceCache->HasMemoryFaces())
    {
        FT_Face face = nullptr;
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
        if (FT_New_Memory_Face(GetFreeTypeLibrary(), bytes, FT_Long(m_FontData.size()), 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : kUnreadableFontName;
            // Putting the family first makes the metrics and glyph searches try the font's own
            // file before the other names. The comparison keeps a repeated setup from adding it
            // again.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int32_t style = StyleOfFace(face);
            m_FaceCache->Insert(FontRef(family, style), face, true);
            // Requests for the regular style find the file's own face too.
            if (style != kStyleDefault)
            {
                // A second face is opened rather than the first stored twice, because the cache
                // closes the face of each entry and a shared one would be closed twice.
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(GetFreeTypeLibrary(), bytes, FT_Long(m_FontData.size()), 0, &regular) == 0)
                    m_FaceCache->Insert(FontRef(family, kStyleDefault), regular, true);
            }
        }
    }
    // A nonzero ascent means the metrics are already there; while it is 0, each call tries again.
    if (m_Ascent != 0.0f)
        return;
    if (!ComputeFontMetrics(*m_FaceCache, m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
        ComputeFontMetrics(*m_FaceCache, GetSystemFallbackFontNames(), m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing);
}

bool ComputeFontMetrics(FontFaceCache& cache, const std::vector<std::string>& names, int32_t pixelSize,
                        const std::vector<PPtr<Font>>& fallbackFonts, float& ascent, float& lineSpacing)
{
    // The first name that yields a face decides. When none does, both outputs keep their values
    // and the caller can try another list.
    for (const std::string& name : names)
    {
        FT_Face face = cache.FindFace(FontRef(name, kStyleDefault), fallbackFonts);
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(pixelSize), 0);
        // With 2048 units per em, an ascender of 1900 and 16 pixels per em, the ascent is 1900 *
        // 16 / 2048, about 14.84 pixels.
        const float pixelsPerEm = float(face->size->metrics.y_ppem);
        const float unitsPerEm = float(face->units_per_EM);
        // A face of bitmaps only has no design units: its metrics are 0 rather than NaN.
        ascent = unitsPerEm != 0.0f ? float(face->ascender) * pixelsPerEm / unitsPerEm : 0.0f;
        lineSpacing = unitsPerEm != 0.0f ? float(face->height) * pixelsPerEm / unitsPerEm : 0.0f;
        return true;
    }
    return false;
}

// Fills glyph only on success. The bytes it points to are borrowed from the face's glyph slot or
// the shared conversion bitmap, so the caller has to use or copy them before another glyph is
// rendered.
bool Font::RenderGlyph(uint32_t character, int32_t size, int32_t style, GlyphBitmap& glyph)
{
    if (size == 0)
        size = m_FontSize;
    FT_Face face = m_FaceCache->GetFaceForCharacter(m_FontNames, m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        // The builtin font searches with its own names, fallbacks and cache, so a face found here
        // stays owned by that font.
        Font* builtin = static_cast<Font*>(GetBuiltinResourceManager().GetResource(kClassID, "Arial.ttf"));
        if (builtin == nullptr)
            return false;
        face = builtin->GetFaceCache().GetFaceForCharacter(builtin->m_FontNames, builtin->m_FallbackFonts, style, character);
        if (face == nullptr)
            return false;
    }

    // Styles the face lacks are made up: a wider outline for bold, a slant for italic.
    const int32_t faceStyle = StyleOfFace(face);
    // Bold stretches x by 1.25; italic moves a point 8 pixels above the baseline 2 pixels to the
    // right. FreeType keeps the transform on the face, which later requests for other styles may
    // reuse, so it is set even when it changes nothing.
    FT_Matrix transform;
    transform.xx = (style & kStyleBold) != 0 && (faceStyle & kStyleBold) == 0 ? kOne * 5 / 4 : kOne;
    transform.xy = (style & kStyleItalic) != 0 && (faceStyle & kStyleItalic) == 0 ? kOne / 4 : 0;
    transform.yx = 0;
    transform.yy = kOne;
    FT_Set_Transform(face, &transform, nullptr);
    // The size is in 1/64 points, and at 72 dpi a point is a pixel: size 16 is passed as 1024 and
    // gives 16 pixels per em.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(float(size) * 64.0f), 72, 72);

    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;
    const FT_Int32 loadFlags = LoadFlagsForRenderingMode(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode(FT_LOAD_TARGET_MODE(loadFlags))) != 0)
        return false;
    const FT_Bitmap* bitmap = CoverageBitmap(slot->bitmap);
    if (bitmap == nullptr)
        return false;

    glyph.width = int32_t(bitmap->width);
    glyph.height = int32_t(bitmap->rows);
    glyph.pitch = bitmap->pitch;
    // The y axis points up and starts at the ascent line. With bitmap_top 12, m_Ascent 15 and 10
    // rows, the top edge is at -3 and the height is -10, so the bottom edge is at -13.
    glyph.vert = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - m_Ascent, float(glyph.width), -float(glyph.height));
    // The advance is in 1/64 pixels and is rounded to whole pixels: 608 is 9.5 and becomes 10,
    // while 600 is 9.375 and becomes 9.
    glyph.advance = float(std::floor(double(slot->metrics.horiAdvance) / 64.0 + 0.5));
    glyph.bytes = glyph.width * glyph.height != 0 ? bitmap->buffer : nullptr;
    return true;
}
} // namespace TextRendering

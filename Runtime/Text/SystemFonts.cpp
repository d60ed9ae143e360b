/*
 * Answers which file and face index hold a font family in a given style, from a process-wide map
 * filled one font file at a time. RegisterFontFile opens a file's faces with FreeType and passes
 * the scalable, named ones to RegisterSystemFontFace, which settles competing entries for the same
 * key; FindSystemFont only reads the result. The map and the fallback name list are both built on
 * first use, so they can be built again after ReleaseSystemFonts.
 */
#include "Runtime/Text/SystemFonts.h"

#include <cstring>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Text/CharacterInfo.h"
#include "Runtime/Text/FreeTypeLibrary.h"

namespace TextRendering
{
namespace
{
using SystemFontMap = std::map<FontRef, SystemFontEntry>;

SystemFontMap* s_SystemFonts = nullptr;
std::vector<std::string>* s_FallbackNames = nullptr;
// ReleaseSystemFonts raises this instead of resetting it, so a value read before the release does
// not match the one after it.
uint32_t s_Generation = 0;

SystemFontMap& GetSystemFontMap()
{
    if (s_SystemFonts == nullptr)
        s_SystemFonts = ZOLVA_NEW(SystemFontMap, kMemFont)();
    return *s_SystemFonts;
}

const char* CanonicalStyleName(int32_t style)
{
    switch (style)
    {
        case kStyleDefault:
            return "Regular";
        case kStyleBold:
            return "Bold";
        case kStyleItalic:
            return "Italic";
        case kStyleBoldAndItalic:
            return "Bold Italic";
        // A style with no canonical name gives null, and RegisterSystemFontFace then keeps the
        // entry it already has.
        default:
            return nullptr;
    }
}
} // namespace

int32_t StyleOfFace(FT_Face face)
{
    int32_t style = kStyleDefault;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= kStyleBold;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= kStyleItalic;
    return style;
}

bool FindSystemFont(const FontRef& key, SystemFontEntry& entry)
{
    const SystemFontMap& map = GetSystemFontMap();
    const SystemFontMap::const_iterator found = map.find(key);
    // On a miss, entry keeps whatever the caller had in it.
    if (found == map.end())
        return false;
    entry = found->second;
    return true;
}

void RegisterFontFile(const std::string& path)
{
    // The real count is known only once a face is open, so 1 gets the loop to index 0. If that
    // open fails, the loop ends with nothing registered.
    long faceCount = 1;
    for (long index = 0; index < faceCount; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(GetFreeTypeLibrary(), path.c_str(), index, &face) != 0)
            continue;
        faceCount = face->num_faces;
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            SystemFontEntry entry;
            entry.path = path;
            entry.faceIndex = int32_t(index);
            RegisterSystemFontFace(FontRef(face->family_name, StyleOfFace(face)), entry,
                                   face->style_name != nullptr ? face->style_name : "");
        }
        // Closed only after the registration, because family_name and style_name belong to the
        // face.
        FT_Done_Face(face);
    }
}

void RegisterSystemFontFace(const FontRef& key, const SystemFontEntry& entry, const char* styleName)
{
    SystemFontMap& map = GetSystemFontMap();
    const std::pair<SystemFontMap::iterator, bool> inserted = map.emplace(key, entry);
    if (inserted.second)
    {
        ++s_Generation;
        return;
    }
    SystemFontEntry& known = inserted.first->second;
    if (known.path == entry.path && known.faceIndex == entry.faceIndex)
        return;
    const char* canonical = CanonicalStyleName(key.style);
    // With "Light" stored first for a family's default style, a later "Regular" from another file
    // replaces it, and a "Medium" after that does not.
    if (canonical != nullptr && strcmp(styleName, canonical) == 0)
    {
        known = entry;
        ++s_Generation;
    }
}

uint32_t GetSystemFontGeneration()
{
    return s_Generation;
}

const std::vector<std::string>& GetSystemFallbackFontNames()
{
    if (s_FallbackNames == nullptr)
    {
        s_FallbackNames = ZOLVA_NEW(std::vector<std::string>, kMemFont)();
        *s_FallbackNames = {"Arial", "Arial Unicode MS", "Segoe UI", "Microsoft YaHei", "Gulim", "MS Gothic"};
        for (const char* const* name = GetSystemFontNames(); *name != nullptr; ++name)
            s_FallbackNames->push_back(*name);
        s_FallbackNames->push_back("LastResort");
    }
    return *s_FallbackNames;
}

void ReleaseSystemFonts()
{
    if (s_SystemFonts != nullptr)
        ZOLVA_DELETE(s_SystemFonts, kMemFont);
    s_SystemFonts = nullptr;
    if (s_FallbackNames != nullptr)
        ZOLVA_DELETE(s_FallbackNames, kMemFont);
    s_FallbackNames = nullptr;
    ++s_Generation;
}
} // namespace TextRendering

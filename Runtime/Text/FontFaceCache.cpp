/*
 * Finds an open face that can draw a character and remembers the characters for which the search
 * failed. The search walks the font's names and then the system fallback names; each name and
 * style goes through FindFace, which looks among faces already open before OpenSystemFace reads a
 * file and stores the result with Insert. The face map owns the faces, while the set of memory
 * faces only marks which of them borrow the font's bytes. Remembered misses hold for one system
 * font generation, so a search drops outdated ones before relying on them.
 */
#include "Runtime/Text/FontFaceCache.h"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Text/CharacterInfo.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/SystemFonts.h"

namespace TextRendering
{
namespace
{
// Moves the first occurrence of suffix out of name into the style bit.
void StripStyleName(std::string& name, int32_t& style, const char* suffix, int32_t bit)
{
    // With style 0, "Foo Bold Italic" becomes "Foo Italic" after the " Bold" call and "Foo" after
    // the " Italic" call, with both bits set. The match is case-sensitive and may sit in the
    // middle of the name.
    const size_t at = name.find(suffix);
    if (at == std::string::npos)
        return;
    name.erase(at, strlen(suffix));
    style |= bit;
}
} // namespace

FontFaceCache::~FontFaceCache()
{
    CloseAll();
}

void FontFaceCache::CloseAll()
{
    // Without a library its clean-up already released every face.
    if (GetFreeTypeLibrary() != nullptr)
    {
        for (const std::pair<const FontRef, FT_Face>& entry : m_Faces)
        {
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
        }
    }
    m_Faces.clear();
    m_MemoryFaces.clear();
    m_MissingCharacters.clear();
}

FT_Face FontFaceCache::Find(const FontRef& key, bool& found) const
{
    const std::map<FontRef, FT_Face>::const_iterator entry = m_Faces.find(key);
    found = entry != m_Faces.end();
    return found ? entry->second : nullptr;
}

void FontFaceCache::Insert(const FontRef& key, FT_Face face, bool memoryFace)
{
    FT_Face& slot = m_Faces[key];
    // The old face leaves the memory set before it is closed, since a later face may get the same
    // address and would then pass for a memory face. Storing the same face again must not close
    // it.
    if (slot != nullptr && slot != face)
    {
        m_MemoryFaces.erase(slot);
        FT_Done_Face(slot);
    }
    slot = face;
    if (memoryFace && face != nullptr)
        m_MemoryFaces.insert(face);
    if (face != nullptr)
        m_MissingCharacters.clear();
}

void FontFaceCache::CloseMemoryFaces()
{
    for (std::map<FontRef, FT_Face>::iterator entry = m_Faces.begin(); entry != m_Faces.end();)
    {
        // Entries holding null stay, because Insert never puts null into the set.
        if (m_MemoryFaces.count(entry->second) == 0)
        {
            ++entry;
            continue;
        }
        FT_Done_Face(entry->second);
        entry = m_Faces.erase(entry);
    }
    m_MemoryFaces.clear();
}

FT_Face FontFaceCache::FindFace(const FontRef& key, const std::vector<PPtr<Font>>& fallbackFonts)
{
    bool found = false;
    FT_Face face = Find(key, found);
    if (found)
        return face;
    for (const PPtr<Font>& reference : fallbackFonts)
    {
        const Font* fallback = ResolveFont(reference);
        if (fallback == nullptr)
            continue;
        // A null entry in a fallback font also ends the search, so OpenSystemFace is not reached
        // for that key.
        face = fallback->GetFaceCache().Find(key, found);
        if (found)
            return face;
    }
    return OpenSystemFace(key);
}

FT_Face FontFaceCache::FindFaceWithCharacter(const FontRef& key, const std::vector<PPtr<Font>>& fallbackFonts, uint32_t character)
{
    FT_Face face = FindFace(key, fallbackFonts);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    // Recurses at most once, as the second call carries the regular style.
    if (key.style != kStyleDefault)
        return FindFaceWithCharacter(FontRef(key.family, kStyleDefault), fallbackFonts, character);
    return nullptr;
}

FT_Face FontFaceCache::GetFaceForCharacter(const std::vector<std::string>& names, const std::vector<PPtr<Font>>& fallbackFonts,
                                           int32_t style, uint32_t character)
{
    ForgetStaleMisses();
    const std::pair<int32_t, uint32_t> query(style, character);
    if (m_MissingCharacters.count(query) != 0)
        return nullptr;
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(FontRef(name, style), fallbackFonts, character))
            return face;
        FontRef stripped(name, style);
        StripStyleName(stripped.family, stripped.style, " Bold", kStyleBold);
        StripStyleName(stripped.family, stripped.style, " Italic", kStyleItalic);
        if (FT_Face face = FindFaceWithCharacter(stripped, fallbackFonts, character))
            return face;
    }
    for (const std::string& name : GetSystemFallbackFontNames())
    {
        if (FT_Face face = FindFaceWithCharacter(FontRef(name, style), fallbackFonts, character))
            return face;
    }
    // The search may have entered system fonts of its own.
    ForgetStaleMisses();
    // Added last, because an Insert during the search or the generation check above can empty the
    // set and would take this miss with it.
    m_MissingCharacters.insert(query);
    return nullptr;
}

void FontFaceCache::ForgetStaleMisses()
{
    if (m_MissingGeneration == GetSystemFontGeneration())
        return;
    m_MissingCharacters.clear();
    m_MissingGeneration = GetSystemFontGeneration();
}

bool FontFaceCache::KnowsMissing(int32_t style, uint32_t character) const
{
    // Being const, this cannot drop outdated misses as ForgetStaleMisses does, so it compares the
    // generation itself.
    return m_MissingGeneration == GetSystemFontGeneration() && m_MissingCharacters.count({style, character}) != 0;
}

FT_Face FontFaceCache::OpenSystemFace(const FontRef& key)
{
    SystemFontEntry entry;
    bool known = FindSystemFont(key, entry);
    if (!known)
    {
        // The path is asked for by family alone, so the registered file may lack the key's style
        // and the lookup has to be repeated.
        const std::string path = GetFontFilePath(key.family.c_str());
        if (!path.empty())
        {
            RegisterFontFile(path);
            known = FindSystemFont(key, entry);
        }
    }
    if (!known)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(GetFreeTypeLibrary(), entry.path.c_str(), entry.faceIndex, &face) != 0)
        face = nullptr;
    Insert(key, face, false);
    return face;
}
} // namespace TextRendering

#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/PPtr.h"

typedef struct FT_FaceRec_* FT_Face;

namespace TextRendering
{
class Font;

// The FontStyle bits a face's own style flags give.
int32_t StyleOfFace(FT_Face face);

// A family name and a style (FontStyle bits). Ordered by the name's bytes, then the style.
struct FontRef
{
    std::string family;
    int32_t style = 0;

    FontRef() = default;
    FontRef(std::string inFamily, int32_t inStyle) : family(std::move(inFamily)),
                                                     style(inStyle) {}
    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FontRef& other) const { return family == other.family && style == other.style; }
};

// The FreeType faces one font opened, by family and style; an entry may hold no face (a system
// file that failed to open is not tried again). Owned by its font; closes every face it holds
// when destroyed. Main thread only.
class FontFaceCache
{
public:
    FontFaceCache() = default;
    ~FontFaceCache();
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    bool IsEmpty() const { return m_Faces.empty(); }
    // The face stored under key; found tells an entry holding no face from no entry.
    FT_Face Find(const FontRef& key, bool& found) const;
    // Takes ownership of face (which may be null) under key; a face already there is closed.
    // A memory face reads the font's own bytes and is closed by CloseMemoryFaces.
    void Insert(const FontRef& key, FT_Face face, bool memoryFace);
    bool HasMemoryFaces() const { return !m_MemoryFaces.empty(); }
    // Closes and forgets the faces that read the font's bytes, before those bytes go away.
    void CloseMemoryFaces();
    // Closes every face and forgets every entry.
    void CloseAll();

    // The face for key, first hit wins: this cache (an entry holding no face answers null),
    // the faces the fallback fonts already opened, then a system font file of that family.
    FT_Face FindFace(const FontRef& key, const std::vector<PPtr<Font>>& fallbackFonts);
    // FindFace's face when it has the character; otherwise, for a styled key, the same for the
    // family's regular style (whose glyphs the renderer emboldens or slants). Null otherwise.
    FT_Face FindFaceWithCharacter(const FontRef& key, const std::vector<PPtr<Font>>& fallbackFonts, uint32_t character);
    // The first face with the character: each name in order (as given, then with its first
    // " Bold" and " Italic" moved into the style), then the system fallback names. Null when none;
    // a miss is remembered for the style and character until this cache gains a face or the
    // system fonts change, since each search for a family the system lacks asks the font
    // configuration anew.
    FT_Face GetFaceForCharacter(const std::vector<std::string>& names, const std::vector<PPtr<Font>>& fallbackFonts,
                                int32_t style, uint32_t character);
    // The registered system font file of key's family and style, opened into this cache (the
    // entry is kept even when the open fails). Null, storing nothing, when the system has no
    // such font.
    FT_Face OpenSystemFace(const FontRef& key);
    // Whether GetFaceForCharacter answers the style and character from a remembered miss.
    bool KnowsMissing(int32_t style, uint32_t character) const;

private:
    void ForgetStaleMisses();

    std::map<FontRef, FT_Face> m_Faces;
    std::set<FT_Face> m_MemoryFaces;
    // (style, character) pairs no face has.
    std::set<std::pair<int32_t, uint32_t>> m_MissingCharacters;
    uint32_t m_MissingGeneration = 0;
};
} // namespace TextRendering

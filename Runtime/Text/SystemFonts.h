#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Text/FontFaceCache.h"

namespace TextRendering
{
// Where a system font's face lies: its file and its index among the file's faces.
struct SystemFontEntry
{
    std::string path;
    int32_t faceIndex = 0;
};

// The process-wide map of system font faces by family and style. It only grows: each file is
// enumerated once, when a family is first asked for. Main thread only; freed by
// ReleaseSystemFonts (the Font class clean-up).

// The entry for key; false when the system map has none.
bool FindSystemFont(const FontRef& key, SystemFontEntry& entry);
// Enters every scalable face with a family name of the font file at path.
void RegisterFontFile(const std::string& path);
// Stores entry for key when key is new. A different entry for a known key replaces it only when
// styleName is the canonical name of key's style ("Regular", "Bold", "Italic", "Bold Italic"),
// so the first face found for a family and style is kept unless the canonical one comes later.
void RegisterSystemFontFace(const FontRef& key, const SystemFontEntry& entry, const char* styleName);
// Changes each time an entry is stored or the map is freed, so that what was concluded from the
// map (a character no face has) can be known to be stale.
uint32_t GetSystemFontGeneration();

// The family names tried, in order, when none of a font's own names has a character: two common
// families, the two user-interface fonts of the other desktop system, two East Asian families,
// the shell's system font names, then "LastResort". Built on first use.
const std::vector<std::string>& GetSystemFallbackFontNames();

// Frees the system map and the fallback name list.
void ReleaseSystemFonts();
} // namespace TextRendering

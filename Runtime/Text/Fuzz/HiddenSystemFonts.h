#pragma once

#include <string>

#include "Runtime/Text/SystemFonts.h"

// Keeps system fonts out of a fuzz run: every style of family is registered with a file that does
// not exist, so a search for it opens nothing and costs no font-configuration lookup (under the
// sanitizers one lookup takes long enough that a text of missing characters timed out).
inline void HideSystemFonts(const std::string& family)
{
    static const char kMissingFile[] = "/nonexistent/zolva-fuzz.ttf";
    for (int32_t style = 0; style < 4; ++style)
        TextRendering::RegisterSystemFontFace(TextRendering::FontRef(family, style), TextRendering::SystemFontEntry{kMissingFile, 0}, "");
}

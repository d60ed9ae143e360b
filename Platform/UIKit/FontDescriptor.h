#pragma once

#include <string>

// Font descriptors by name, over the system's font configuration: a name matches a font whose
// family, full name or PostScript name equals it (letter case ignored). Sizes do not select
// files here, so none is taken.

// The file of the font with that name; "" when no installed font has it. Among several files
// with the name (the styles of one family), the family's regular face is answered: upright, then
// the weight and width nearest the normal ones, then the first in path order, so the answer is
// the same on every call.
std::string FontDescriptorFilePath(const std::string& name);

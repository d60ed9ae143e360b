#pragma once

#include <string_view>

namespace ZolvaEngine::CloudWebService
{
// Whether text is exactly one JSON value (objects, arrays, strings, numbers, true, false, null)
// with nothing but whitespace around it, nested at most maxDepth deep.
bool IsJsonText(std::string_view text, int maxDepth = 64);
} // namespace ZolvaEngine::CloudWebService

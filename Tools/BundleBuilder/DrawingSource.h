#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/BundleBuilder/BundleSource.h"

// A picture drawn from a readable description (a ".drawing" file, SourceFormat.md): a "picture"
// block giving its size and background, then shapes painted over it in order (rect, circle,
// polygon, text in the pixel font), in pixels from the lower-left corner. Edges are covered by
// 4 by 4 samples per pixel, so a drawing's result is the same on every build.
struct DrawnPicture
{
    int width = 0;
    int height = 0;
    // RGBA, 4 bytes a pixel, rows from the bottom.
    std::vector<uint8_t> pixels;
};

// False with "path:line: message" for a drawing that is not of this shape.
bool DrawPicture(const SourceDocument& drawing, DrawnPicture& picture, std::string& error);

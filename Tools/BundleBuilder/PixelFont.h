#pragma once

#include <cstdint>

// The drawings' small pixel font: 5 by 7 glyphs of the digits, the capital letters, "x", the space
// and . , ! ? - + : / ' . A glyph advances by its width and one pixel of spacing.
const int kPixelFontWidth = 5;
const int kPixelFontHeight = 7;
const int kPixelFontAdvance = kPixelFontWidth + 1;

// Whether the glyph's pixel at (column, row from its top) is set; false when the font has no
// glyph for the character.
bool PixelFontGlyphPixel(char character, int column, int rowFromTop, bool& set);

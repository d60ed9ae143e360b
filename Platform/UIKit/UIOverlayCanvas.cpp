/*
 * Draws shapes and text in software into a premultiplied RGBA buffer. The shape calls work out how
 * much of each pixel they cover and the text calls take that from FreeType's glyph bitmaps; both
 * end in Blend, which clips to the canvas and mixes the colour in. Text measuring, wrapping and
 * drawing share the process-wide font faces, whose size is set anew by each call.
 */
#include "Platform/UIKit/UIOverlayCanvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/FontDescriptor.h"

namespace
{
// The system font's two faces, loaded on first use and kept for the process (main thread only).
struct SystemFont
{
    FT_Library library = nullptr;
    FT_Face regular = nullptr;
    FT_Face bold = nullptr;
};

FT_Face LoadFace(FT_Library library, const char* const* names)
{
    // The list ends in a null pointer; the first name with a file that FreeType can open wins.
    for (const char* const* name = names; *name != nullptr; ++name)
    {
        const std::string path = FontDescriptorFilePath(*name);
        FT_Face face = nullptr;
        if (!path.empty() && FT_New_Face(library, path.c_str(), 0, &face) == 0)
            return face;
    }
    return nullptr;
}

const SystemFont& Font()
{
    // The initializer runs once, so a failure is logged once and remembered: the faces stay null
    // and the text calls return early.
    static const SystemFont font = [] {
        SystemFont loaded;
        if (FT_Init_FreeType(&loaded.library) != 0)
        {
            DeviceLog("System views: FreeType did not start; their text is left out");
            return loaded;
        }
        static const char* const kRegular[] = {"DejaVu Sans", "Liberation Sans", nullptr};
        static const char* const kBold[] = {"DejaVu Sans Bold", "Liberation Sans Bold", nullptr};
        loaded.regular = LoadFace(loaded.library, kRegular);
        loaded.bold = LoadFace(loaded.library, kBold);
        if (loaded.bold == nullptr)
            loaded.bold = loaded.regular;
        if (loaded.regular == nullptr)
            DeviceLog("System views: no sans-serif font is installed; their text is left out");
        return loaded;
    }();
    return font;
}

FT_Face FaceAt(bool bold, double size)
{
    FT_Face face = bold ? Font().bold : Font().regular;
    // The faces are shared by all text, so the size must be set before glyphs are loaded. It is
    // rounded to whole pixels, 12.5 to 13, and is at least 1.
    if (face != nullptr)
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(std::max(size, 1.0))));
    return face;
}

// The code points of UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> CodePoints(const std::string& text)
{
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();)
    {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2
                                         : lead >= 0xC0   ? 1
                                                          : 0;
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. C3
        // A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        bool whole = i + extra < text.size();
        for (int k = 1; whole && k <= extra; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(whole ? point : lead);
        // After a broken sequence only the lead byte is consumed, so the bytes behind it are
        // decoded afresh.
        i += whole ? extra + 1 : 1;
    }
    return points;
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

UIOverlayColor Mix(UIOverlayColor a, UIOverlayColor b, double t)
{
    // The difference is taken as int and may be negative: 200 to 100 at t 0.25 gives 175.
    auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}
}

// The buffer's size uses the two clamped members, so they must stay declared before it. A negative
// size gives an empty canvas, on which Blend draws nothing.
UIOverlayCanvas::UIOverlayCanvas(int width, int height)
    : m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Pixels(size_t(m_Width) * m_Height * 4, 0)
{
}

void UIOverlayCanvas::Blend(int x, int y, UIOverlayColor color, double coverage)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height || coverage <= 0)
        return;
    // Source-over on premultiplied pixels: the colour is scaled by its alpha here. White with
    // alpha 128 at full coverage on an empty pixel leaves 128 in all four channels.
    const double alpha = color.a / 255.0 * Clamp01(coverage);
    uint8_t* p = &m_Pixels[(size_t(y) * m_Width + x) * 4];
    const uint8_t source[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::lround(source[c] * alpha + p[c] * (1 - alpha)));
    p[3] = static_cast<uint8_t>(std::lround(255 * alpha + p[3] * (1 - alpha)));
    m_Empty = false;
}

void UIOverlayCanvas::FillRect(CGRect rect, UIOverlayColor color)
{
    FillRoundedRect(rect, 0, color, color);
}

void UIOverlayCanvas::FillRoundedRect(CGRect rect, double radius, UIOverlayColor top, UIOverlayColor bottom)
{
    const double x0 = rect.origin.x, y0 = rect.origin.y;
    const double x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    radius = std::clamp(radius, 0.0, std::min(rect.size.width, rect.size.height) / 2);
    for (int y = std::max(0, int(std::floor(y0))); y < std::min(m_Height, int(std::ceil(y1))); ++y)
    {
        const double py = y + 0.5;
        const UIOverlayColor color = Mix(top, bottom, rect.size.height > 0 ? Clamp01((py - y0) / rect.size.height) : 0);
        for (int x = std::max(0, int(std::floor(x0))); x < std::min(m_Width, int(std::ceil(x1))); ++x)
        {
            const double px = x + 0.5;
            // Signed distance to the rounded rectangle, negative inside.
            const double qx = std::abs(px - (x0 + x1) / 2) - (rect.size.width / 2 - radius);
            const double qy = std::abs(py - (y0 + y1) / 2) - (rect.size.height / 2 - radius);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            const double distance = outside + std::min(std::max(qx, qy), 0.0) - radius;
            // Coverage falls from 1 to 0 within one pixel across the edge: a pixel centre half a
            // pixel inside gets 1, one on the edge 0.5, one half a pixel outside 0.
            Blend(x, y, color, 0.5 - distance);
        }
    }
}

void UIOverlayCanvas::FillCircle(CGPoint center, double radius, UIOverlayColor color)
{
    // A ring as wide as its radius has an inner radius of 0, and a full turn skips the angle test.
    StrokeArc(center, radius, radius, 0, 2 * M_PI, color);
}

void UIOverlayCanvas::StrokeArc(CGPoint center, double radius, double width, double from, double to, UIOverlayColor color)
{
    const double inner = radius - width;
    for (int y = std::max(0, int(center.y - radius - 1)); y < std::min(m_Height, int(center.y + radius + 2)); ++y)
    {
        for (int x = std::max(0, int(center.x - radius - 1)); x < std::min(m_Width, int(center.x + radius + 2)); ++x)
        {
            const double dx = x + 0.5 - center.x, dy = y + 0.5 - center.y;
            const double r = std::hypot(dx, dy);
            // With these arguments 0 is twelve o'clock and angles grow clockwise, as y points
            // down: straight right is pi/2. Negative results are moved up, so from and to are
            // compared with angles from 0 to 2 pi.
            double angle = std::atan2(dx, -dy);
            if (angle < 0)
                angle += 2 * M_PI;
            if (to - from < 2 * M_PI && (angle < from || angle > to))
                continue;
            // The nearer of the outer and inner edges sets the coverage, so both come out smooth.
            Blend(x, y, color, std::min(radius - r + 0.5, r - inner + 0.5));
        }
    }
}

double UIOverlayCanvas::TextWidth(const std::string& text, double size, bool bold)
{
    FT_Face face = FaceAt(bold, size);
    if (face == nullptr)
        return 0;
    double width = 0;
    for (uint32_t point : CodePoints(text))
    {
        // FreeType advances are in 64ths of a pixel: 640 is 10 pixels. A glyph that fails to load
        // adds nothing, just as DrawLine skips it.
        if (FT_Load_Char(face, point, FT_LOAD_DEFAULT) == 0)
            width += face->glyph->advance.x / 64.0;
    }
    return width;
}

void UIOverlayCanvas::DrawLine(const std::string& text, double left, double baseline, double size, bool bold, UIOverlayColor color)
{
    FT_Face face = FaceAt(bold, size);
    if (face == nullptr)
        return;
    double pen = left;
    for (uint32_t point : CodePoints(text))
    {
        if (FT_Load_Char(face, point, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // Only the drawing position is rounded; the pen keeps its fraction, so rounding errors
        // don't add up along the line.
        const int originX = int(std::lround(pen)) + glyph->bitmap_left;
        const int originY = int(std::lround(baseline)) - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
                Blend(originX + int(column), originY + int(row), color, bitmap.buffer[row * bitmap.pitch + column] / 255.0);
        pen += glyph->advance.x / 64.0;
    }
}

// The 0.36 is half the capital height: at size 20 the baseline lies 7.2 below the centre.
void UIOverlayCanvas::DrawTextCentered(const std::string& text, CGPoint center, double size, bool bold, UIOverlayColor color)
{
    // Capital letters stand about 0.72 of the pixel size above the baseline.
    DrawLine(text, center.x - TextWidth(text, size, bold) / 2, center.y + size * 0.36, size, bold, color);
}

std::vector<std::string> UIOverlayCanvas::WrapText(const std::string& text, double width, double size, bool bold)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        // The check for an empty line lets a word wider than the width stand alone, unbroken.
        // Without a font each width is 0, so the text is not broken at a positive width.
        if (!line.empty() && TextWidth(longer, size, bold) > width)
        {
            lines.push_back(line);
            line = word;
        }
        else
            line = longer;
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

double UIOverlayCanvas::DrawWrappedText(const std::string& text, CGPoint topCenter, double width, double size, bool bold,
                                        UIOverlayColor color)
{
    const double lineHeight = size * 1.3;
    const std::vector<std::string> lines = WrapText(text, width, size, bold);
    // At size 10 the lines are 13 apart: the first is centred 6.5 below the top, the second 19.5,
    // and two lines answer 26.
    for (size_t i = 0; i < lines.size(); ++i)
        DrawTextCentered(lines[i], {topCenter.x, topCenter.y + lineHeight * (i + 0.5)}, size, bold, color);
    return lineHeight * lines.size();
}

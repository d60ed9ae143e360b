#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/UIKit/UIGeometry.h"

// A colour of the system's own views, 0-255 per channel, not premultiplied.
struct UIOverlayColor
{
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The picture the system's own views (alerts, sheets, advertisement placeholders) are drawn into
// before it goes over the game's frame: premultiplied RGBA, rows from the top, one pixel a point.
// Shapes are antialiased; text is set in the system's sans-serif font, found through the font
// configuration (without one, text is left out and a line says so once).
class UIOverlayCanvas
{
public:
    UIOverlayCanvas(int width, int height);

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    const std::vector<uint8_t>& pixels() const { return m_Pixels; }
    // Whether anything was drawn since the canvas was made.
    bool IsEmpty() const { return m_Empty; }

    void FillRect(CGRect rect, UIOverlayColor color);
    // A rounded rectangle shaded from top to bottom.
    void FillRoundedRect(CGRect rect, double radius, UIOverlayColor top, UIOverlayColor bottom);
    void FillCircle(CGPoint center, double radius, UIOverlayColor color);
    // A ring from radius - width to radius, between two angles (radians, clockwise from twelve o'clock).
    void StrokeArc(CGPoint center, double radius, double width, double from, double to, UIOverlayColor color);

    // The width of one line of UTF-8 text at a pixel size.
    static double TextWidth(const std::string& text, double size, bool bold);
    // One line centred on a point (vertically on its capital letters).
    void DrawTextCentered(const std::string& text, CGPoint center, double size, bool bold, UIOverlayColor color);
    // Text broken at spaces into lines no wider than width, each centred; answers the height used.
    double DrawWrappedText(const std::string& text, CGPoint topCenter, double width, double size, bool bold,
                           UIOverlayColor color);
    // The lines DrawWrappedText would set.
    static std::vector<std::string> WrapText(const std::string& text, double width, double size, bool bold);

private:
    void Blend(int x, int y, UIOverlayColor color, double coverage);
    void DrawLine(const std::string& text, double left, double baseline, double size, bool bold, UIOverlayColor color);

    int m_Width;
    int m_Height;
    std::vector<uint8_t> m_Pixels;
    bool m_Empty = true;
};

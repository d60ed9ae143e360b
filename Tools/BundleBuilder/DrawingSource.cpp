/*
 * Turns a parsed drawing document into an RGBA picture of 8-bit channels. DrawPicture makes a
 * Painter, whose Draw reads the leading picture block to size and fill a float colour buffer, then
 * paints the remaining blocks over it in document order. A shape method reads its fields through
 * ReadFields, then hands Cover a bounding box and a test for whether a point is inside; Cover
 * turns sample hits into coverage and Blend mixes the colour in. Store converts the buffer to
 * bytes, and runs only after Draw has succeeded. Errors carry the document's path and a line
 * number, and the first one stops the drawing.
 */
#include "Tools/BundleBuilder/DrawingSource.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Tools/BundleBuilder/PixelFont.h"
#include "Tools/BundleBuilder/SourceNumbers.h"

namespace
{
// A drawing larger than this is a mistake, not a sprite sheet.
const int kMaxSide = 2048;
// Samples per pixel along each axis, so a pixel takes 4 * 4 = 16 samples and its coverage moves in
// steps of 1/16.
const int kSamples = 4;

// Colour channels not multiplied by alpha; Blend and Store both rely on that. The default is
// opaque black.
struct Color
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// Holds references to the document and the picture, so both must outlive it. Draw has to come
// before Store, because the colour buffer is empty until the picture block has been read.
class Painter
{
public:
    Painter(const SourceDocument& drawing, DrawnPicture& picture) : m_Drawing(drawing),
                                                                    m_Picture(picture) {}

    bool Draw(std::string& error)
    {
        if (m_Drawing.blocks.empty() || m_Drawing.blocks[0].keyword != "picture")
            return Fail(error, m_Drawing.blocks.empty() ? 1 : m_Drawing.blocks[0].line, "a drawing starts with its picture block: picture size = (32, 32) end");
        if (!ReadPicture(m_Drawing.blocks[0], error))
            return false;
        // Order matters: a later shape is blended over the earlier ones. A second picture block
        // ends up in the unknown shape error.
        for (size_t i = 1; i < m_Drawing.blocks.size(); ++i)
        {
            const SourceBlock& shape = m_Drawing.blocks[i];
            if (!shape.className.empty() || shape.hasName || !shape.children.empty())
                return Fail(error, shape.line, "a shape block takes fields only");
            bool drawn = false;
            if (shape.keyword == "rect")
                drawn = DrawRect(shape, error);
            else if (shape.keyword == "circle")
                drawn = DrawCircle(shape, error);
            else if (shape.keyword == "polygon")
                drawn = DrawPolygon(shape, error);
            else if (shape.keyword == "text")
                drawn = DrawText(shape, error);
            else
                return Fail(error, shape.line, "unknown shape '" + shape.keyword + "' (expected rect, circle, polygon or text)");
            if (!drawn)
                return false;
        }
        return true;
    }

    void Store()
    {
        // Four bytes per pixel in the order red, green, blue, alpha, with rows kept in buffer
        // order, the bottom row first.
        m_Picture.pixels.resize(m_Colors.size() * 4);
        for (size_t i = 0; i < m_Colors.size(); ++i)
        {
            const float channels[4] = {m_Colors[i].r, m_Colors[i].g, m_Colors[i].b, m_Colors[i].a};
            // Rounds to the nearest byte, so 0.5 * 255 = 127.5 becomes 128. The clamp keeps small
            // float overshoots from wrapping around in the byte.
            for (int c = 0; c < 4; ++c)
                m_Picture.pixels[i * 4 + size_t(c)] = uint8_t(std::lround(std::clamp(channels[c], 0.0f, 1.0f) * 255.0f));
        }
    }

private:
    bool Fail(std::string& error, int line, const std::string& message)
    {
        // Always returns false, so that a caller can set the error and leave in one statement.
        error = SourceError(m_Drawing.path, line, message);
        return false;
    }

    // The block's fields by name, each known one read by its reader; an unknown or missing
    // required field is an error.
    bool ReadFields(const SourceBlock& block, std::initializer_list<std::pair<const char*, std::function<bool(const SourceField&, std::string&)>>> readers,
                    std::initializer_list<const char*> required, std::string& error)
    {
        for (const SourceField& field : block.fields)
        {
            bool known = false;
            for (const auto& reader : readers)
            {
                if (field.name != reader.first)
                    continue;
                known = true;
                std::string message;
                if (!reader.second(field, message))
                    return Fail(error, field.line, message);
            }
            if (!known)
                return Fail(error, field.line, "the " + block.keyword + " has no field '" + field.name + "'");
        }
        // Checked after reading. An optional field that is absent passes here, and its variable
        // keeps the default its caller gave it.
        for (const char* name : required)
        {
            if (block.FindField(name) == nullptr)
                return Fail(error, block.line, "the " + block.keyword + " needs '" + name + "'");
        }
        return true;
    }

    // The returned reader keeps the raw pointer, so out must have room for count floats and stay
    // alive until ReadFields returns.
    static std::function<bool(const SourceField&, std::string&)> Numbers(size_t count, float* out)
    {
        return [count, out](const SourceField& field, std::string& message) { return ReadSourceNumbers(field, count, count, out, message) != 0; };
    }

    // Red, green, blue and an optional alpha, each 0 to 1.
    static std::function<bool(const SourceField&, std::string&)> Colour(Color& out)
    {
        return [&out](const SourceField& field, std::string& message) {
            // Alpha starts at 1, so a colour given as three numbers is opaque.
            float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (ReadSourceNumbers(field, 3, 4, values, message) == 0)
                return false;
            for (float value : values)
            {
                if (value < 0.0f || value > 1.0f)
                {
                    message = "'" + field.name + "' takes colour components from 0 to 1";
                    return false;
                }
            }
            // Written only once all components have passed, so a rejected colour leaves the target
            // unchanged.
            out = Color{values[0], values[1], values[2], values[3]};
            return true;
        };
    }

    bool ReadPicture(const SourceBlock& block, std::string& error)
    {
        float size[2] = {0.0f, 0.0f};
        // Without a background field the picture starts fully transparent, unlike the opaque
        // default of Color.
        Color background{0.0f, 0.0f, 0.0f, 0.0f};
        if (!ReadFields(block, {{"size", Numbers(2, size)}, {"background", Colour(background)}}, {"size"}, error))
            return false;
        const int width = int(size[0]), height = int(size[1]);
        // Converting to int and back exposes fractions: 32.5 becomes 32, which no longer equals
        // 32.5 and is rejected.
        if (float(width) != size[0] || float(height) != size[1] || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
            return Fail(error, block.FindField("size")->line, "a picture's size is whole pixels from 1 to " + std::to_string(kMaxSide));
        m_Picture.width = width;
        m_Picture.height = height;
        m_Colors.assign(size_t(width) * size_t(height), background);
        return true;
    }

    // Paints colour over every pixel by the share of its samples that inside accepts; inside
    // gets sample points in pixels from the lower-left corner.
    void Cover(float left, float bottom, float right, float top, const Color& colour, const std::function<bool(float, float)>& inside)
    {
        // The box is widened to whole pixels and clipped to the picture, so shapes may hang over
        // its edges. For a box wholly outside, the start passes the end and the loops do not run.
        // The box may include pixels the shape never touches, so inside must give the exact answer
        // itself.
        const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(m_Picture.width - 1, int(std::ceil(right)));
        const int y0 = std::max(0, int(std::floor(bottom))), y1 = std::min(m_Picture.height - 1, int(std::ceil(top)));
        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                {
                    // Samples sit at the centres of a 4 by 4 grid, at offsets 0.125, 0.375, 0.625
                    // and 0.875. A rect whose left edge is at 0.5 catches two of the four columns
                    // in pixel 0, so 8 of 16 samples and a coverage of 0.5.
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += inside(float(x) + (float(sx) + 0.5f) / kSamples, float(y) + (float(sy) + 0.5f) / kSamples) ? 1 : 0;
                }
                if (hits != 0)
                    Blend(m_Colors[size_t(y) * size_t(m_Picture.width) + size_t(x)], colour, float(hits) / (kSamples * kSamples));
            }
        }
    }

    // Source over destination, the source's alpha scaled by the pixel's coverage.
    static void Blend(Color& destination, const Color& source, float coverage)
    {
        const float alpha = source.a * coverage;
        const float outAlpha = alpha + destination.a * (1.0f - alpha);
        // Nothing visible remains, and the divisions below would be by zero.
        if (outAlpha <= 0.0f)
        {
            destination = Color{0.0f, 0.0f, 0.0f, 0.0f};
            return;
        }
        // The share of the old colour that still shows. Opaque red at coverage 0.5 over opaque
        // blue gives alpha 0.5, keep 0.5 and outAlpha 1, so the result is (0.5, 0, 0.5). Over a
        // transparent pixel keep is 0 and the source colour survives undarkened, with only its
        // alpha reduced.
        const float keep = destination.a * (1.0f - alpha);
        destination.r = (source.r * alpha + destination.r * keep) / outAlpha;
        destination.g = (source.g * alpha + destination.g * keep) / outAlpha;
        destination.b = (source.b * alpha + destination.b * keep) / outAlpha;
        destination.a = outAlpha;
    }

    bool DrawRect(const SourceBlock& block, std::string& error)
    {
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        Color colour;
        if (!ReadFields(block, {{"rect", Numbers(4, rect)}, {"color", Colour(colour)}}, {"rect", "color"}, error))
            return false;
        // The four numbers are left, bottom, width and height.
        const float right = rect[0] + rect[2], top = rect[1] + rect[3];
        // Left and bottom edges belong to the rect, right and top do not, so two rects sharing an
        // edge never both claim a sample on it. A negative width or height matches no sample.
        Cover(rect[0], rect[1], right, top, colour, [&](float x, float y) { return x >= rect[0] && x < right && y >= rect[1] && y < top; });
        return true;
    }

    // A filled ellipse (radius (rx, ry)) or circle; with an inner radius, a ring.
    bool DrawCircle(const SourceBlock& block, std::string& error)
    {
        float center[2] = {0.0f, 0.0f};
        float radius[2] = {0.0f, 0.0f};
        float inner = 0.0f;
        Color colour;
        size_t radii = 0;
        auto readRadius = [&](const SourceField& field, std::string& message) {
            radii = ReadSourceNumbers(field, 1, 2, radius, message);
            return radii != 0;
        };
        if (!ReadFields(block, {{"center", Numbers(2, center)}, {"radius", readRadius}, {"inner", Numbers(1, &inner)}, {"color", Colour(colour)}},
                        {"center", "radius", "color"}, error))
            return false;
        // A single number means a circle, so it serves for both axes.
        if (radii == 1)
            radius[1] = radius[0];
        // Checked before the divisions by radius below; the negated form also rejects NaN.
        if (!(radius[0] > 0.0f && radius[1] > 0.0f))
            return Fail(error, block.FindField("radius")->line, "a circle's radius is above 0");
        // The hole is stored as a share of the horizontal radius and so keeps the ellipse's
        // proportions: radius (10, 5) with inner 4 gives 0.4, a hole with radii 4 and 2. Without
        // an inner field the share is 0 and the shape is solid.
        const float innerShare = inner / radius[0];
        if (innerShare < 0.0f || innerShare >= 1.0f)
            return Fail(error, block.FindField("inner")->line, "a ring's inner radius is from 0 to below its radius");
        Cover(center[0] - radius[0], center[1] - radius[1], center[0] + radius[0], center[1] + radius[1], colour, [&](float x, float y) {
            const float dx = (x - center[0]) / radius[0], dy = (y - center[1]) / radius[1];
            // Squared distance after scaling the ellipse to a unit circle, which is why the share
            // is squared in the comparison too.
            const float distance = dx * dx + dy * dy;
            return distance <= 1.0f && distance >= innerShare * innerShare;
        });
        return true;
    }

    // A filled polygon by the even-odd rule, so any corner order draws it.
    bool DrawPolygon(const SourceBlock& block, std::string& error)
    {
        std::vector<float> points;
        Color colour;
        auto readPoints = [&](const SourceField& field, std::string& message) {
            if (field.value.kind != SourceValue::kList || field.value.items.size() < 3)
            {
                message = "'points' takes a list of at least 3 points (x, y)";
                return false;
            }
            for (const SourceValue& item : field.value.items)
            {
                // Each point is wrapped in a temporary field, so the common number reader can
                // check it and any message can name 'points'.
                SourceField point;
                point.name = "points";
                point.value = item;
                float xy[2];
                if (ReadSourceNumbers(point, 2, 2, xy, message) == 0)
                    return false;
                points.push_back(xy[0]);
                points.push_back(xy[1]);
            }
            return true;
        };
        if (!ReadFields(block, {{"points", readPoints}, {"color", Colour(colour)}}, {"points", "color"}, error))
            return false;
        // Safe to index, because points is required and its reader accepts no fewer than 3 of
        // them.
        float left = points[0], right = points[0], bottom = points[1], top = points[1];
        for (size_t i = 0; i < points.size(); i += 2)
        {
            left = std::min(left, points[i]);
            right = std::max(right, points[i]);
            bottom = std::min(bottom, points[i + 1]);
            top = std::max(top, points[i + 1]);
        }
        const size_t count = points.size() / 2;
        Cover(left, bottom, right, top, colour, [&](float x, float y) {
            bool inside = false;
            // j trails i by one corner and starts at the last, which closes the outline.
            for (size_t i = 0, j = count - 1; i < count; j = i++)
            {
                const float xi = points[2 * i], yi = points[2 * i + 1], xj = points[2 * j], yj = points[2 * j + 1];
                // Counts edges crossed by a ray going right from the sample. The first half holds
                // only if the edge's ends lie on different sides of y, so yj - yi cannot be zero
                // in the division. In the square (0,0), (4,0), (4,4), (0,4), the sample (1, 2)
                // crosses only the edge at x = 4, one flip, so it is inside.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    inside = !inside;
            }
            return inside;
        });
        return true;
    }

    // Text in the pixel font from its lower-left corner, each font pixel a square of scale
    // pixels; lower-case letters are drawn as capitals except "x".
    bool DrawText(const SourceBlock& block, std::string& error)
    {
        float at[2] = {0.0f, 0.0f};
        float scale = 1.0f;
        std::string text;
        Color colour;
        auto readText = [&](const SourceField& field, std::string& message) { return ReadSourceString(field, text, message); };
        if (!ReadFields(block, {{"at", Numbers(2, at)}, {"text", readText}, {"scale", Numbers(1, &scale)}, {"color", Colour(colour)}},
                        {"at", "text", "color"}, error))
            return false;
        if (!(scale > 0.0f))
            return Fail(error, block.FindField("scale")->line, "a text's scale is above 0");
        // The text is rewritten in place and its glyphs are checked before painting, so the
        // sampling test below can ignore the glyph lookup's result. A missing glyph is reported in
        // its capital form.
        for (char& c : text)
        {
            if (c >= 'a' && c <= 'z' && c != 'x')
                c = char(c - 'a' + 'A');
            bool set = false;
            if (!PixelFontGlyphPixel(c, 0, 0, set))
                return Fail(error, block.FindField("text")->line, std::string("the pixel font has no glyph for '") + c + "'");
        }
        const float width = float(text.size()) * kPixelFontAdvance * scale;
        Cover(at[0], at[1], at[0] + width, at[1] + kPixelFontHeight * scale, colour, [&](float x, float y) {
            const int column = int(std::floor((x - at[0]) / scale));
            // Font rows count down from the top while picture y goes up, so the lowest scaled row
            // maps to kPixelFontHeight - 1.
            const int row = kPixelFontHeight - 1 - int(std::floor((y - at[1]) / scale));
            // The widened box yields samples just outside the text. Negative columns need their
            // own check, since integer division would turn -1 into character 0. An empty text
            // stops here for any sample.
            if (column < 0 || row < 0 || size_t(column / kPixelFontAdvance) >= text.size())
                return false;
            bool set = false;
            // The quotient picks the character and the remainder the column within its advance.
            PixelFontGlyphPixel(text[size_t(column / kPixelFontAdvance)], column % kPixelFontAdvance, row, set);
            return set;
        });
        return true;
    }

    const SourceDocument& m_Drawing;
    DrawnPicture& m_Picture;
    // One colour per pixel at y * width + x, with row 0 at the bottom. Kept as floats until Store,
    // so overlapping shapes do not build up byte rounding.
    std::vector<Color> m_Colors;
};
} // namespace

bool DrawPicture(const SourceDocument& drawing, DrawnPicture& picture, std::string& error)
{
    // Clears results of an earlier call. After a failure pixels stays unfilled, though width and
    // height may already be set, so callers must go by the return value.
    picture = DrawnPicture();
    Painter painter(drawing, picture);
    if (!painter.Draw(error))
        return false;
    painter.Store();
    return true;
}

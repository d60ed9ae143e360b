#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Sprites/OutlineContour.h"
#include "Runtime/Textures/Sprites/SpriteRenderData.h"

class Texture2D;

// Closed outline paths, one per contour, in a sprite's local units (the polygon collider's path
// list).
using SpriteOutlinePaths = std::vector<std::vector<Vector2f>>;

// Turns the opaque pixels of a texture inside rect into outline paths and, when asked, a triangle
// mesh, never cutting into the opaque area. Each output that is not null is replaced; the others
// are skipped. Nothing is written without a texture or for a window that does not fit it; when the
// pixels cannot be read an error is logged and nothing is written. A mesh of no triangles, or of
// more vertices than 16-bit indices reach, leaves the mesh outputs as they were.
//   offset: the pivot in pixels from the rectangle's centre; alphaTolerance: pixels with a larger
//   alpha are solid; holeDetection bit 0 keeps holes; extrude: pixels of growth (0 means 1, at
//   most 32); simplificationMode: 1 outward-only; detail: 0 keeps every point, 1 as few as
//   possible, negative chooses from the area.
void GenerateSpriteShape(const PPtr<Texture2D>& texture, const Rectf& rect, const Vector2f& offset, int alphaTolerance,
                         int holeDetection, int extrude, int simplificationMode, SpriteOutlinePaths* paths, float pixelsPerUnit,
                         float detail, dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* tightRect,
                         Vector4f* uvTransform);

// The whole pixels a rectangle covers in a width x height texture, as [x0, x1) x [y0, y1). One
// pixel of overhang beyond the texture is accepted and clamped away; false for anything else
// outside it, for a rectangle that is not finite and for a negative size.
bool GetSpritePixelWindow(const Rectf& rect, int width, int height, int& x0, int& y0, int& x1, int& y1);

// A grid of bits, row 0 first; points outside it test false and are ignored by Toggle and Clear.
class OutlineBitGrid
{
public:
    void Resize(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool Test(int x, int y) const;
    void Set(int x, int y);
    void Toggle(int x, int y);
    void Clear(int x, int y);
    // The index of the first set bit at or after from in row-major order, or -1.
    int64_t FindFirstSet(int64_t from) const;

    // The pixel-corner lattice ((width + 1) x (height + 1) points) of the pixels whose alpha is
    // above alphaTolerance, grown by dilationRadius pixels (city-block distance). pixels: RGBA32.
    void Build(const uint8_t* pixels, int width, int height, int alphaTolerance, int dilationRadius);

private:
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    size_t Index(int x, int y) const { return size_t(x) + size_t(y) * size_t(m_Width); }

    int m_Width = 0;
    int m_Height = 0;
    dynamic_array<uint32_t> m_Bits = dynamic_array<uint32_t>(kMemDefault);
};

// Traces the contours of one pixel block; lives for one outline generation.
class OutlineGenerator
{
public:
    // pixels: RGBA32, width x height. detail below 0 asks for an automatic detail and drops holes
    // smaller than a quarter of the block.
    void Build(const uint8_t* pixels, int width, int height, int alphaTolerance, int holeDetection, int dilationRadius,
               int simplificationMode, float detail, float pushDistance);

    int GetContourCount() const { return int(m_Contours.size()); }
    const OutlineContour& GetContourRecord(int index) const { return m_Contours[size_t(index)]; }
    // The points of a contour without those that lie on the segment joining their neighbours.
    std::vector<Vector2f> GetContour(int index) const;
    // The union of the contour bounds (minimum x, minimum y, maximum x, maximum y); false without
    // contours.
    bool GetBounds(float bounds[4]) const;
    // Triangles (three indices each, counter-clockwise) covering the contours, non-zero winding.
    void Tessellate(std::vector<Vector2f>& outVertices, std::vector<int32_t>& outIndices) const;

private:
    bool NextContour(std::vector<Vector2f>& points, int& kind, float& area);
    bool TraceStep(int previousX, int previousY, int currentX, int currentY, int& nextX, int& nextY) const;
    void EraseContour(const std::vector<Vector2f>& points);

    std::vector<OutlineContour> m_Contours;
    OutlineBitGrid m_Reference;
    OutlineBitGrid m_Working;
    int64_t m_ScanFrom = 0;
};

/*
 * Traces the opaque pixels of a sprite's rectangle into closed outlines and makes paths, a
 * triangle mesh and a tight rectangle from them. GenerateSpriteShape copies the pixel window and
 * passes it to OutlineGenerator::Build, which marks the corners of the dilated solid pixels in a
 * bit grid and calls NextContour until the scan finds no set bit. m_Working is erased as contours
 * are found, while m_Reference stays as built and tells outer contours from holes. GetContour,
 * GetBounds and Tessellate read what the last Build left, so Build must run first.
 */
#include "Runtime/Textures/Sprites/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Tess/Tesselator.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The eight lattice neighbours in the order a trace sweeps them.
constexpr int kNeighbourX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// With y up the order turns counter-clockwise from the left: entry 0 is (-1, 0), entry 2 is (0,
// -1) and entry 4 is (1, 0).
constexpr int kNeighbourY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Points closer than this to the segment joining their neighbours add nothing to an outline.
constexpr float kCollinearTolerance = 1e-4f;
// Tessellation vertices closer than this on both axes are one vertex.
constexpr float kWeldTolerance = 1e-5f;
// Automatic detail: the float nearest to 1 / 2457.6 (outline points per pixel of area).
constexpr float kAutomaticDetailScale = 0.00040690103f;
// Indices of the sprite mesh are 16 bits.
constexpr size_t kMaxMeshVertices = 65536;

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // t is the position of p's projection along the segment, 0 at a and 1 at b; clamping it
    // measures points beyond an end to that end. When a and b coincide, t is 0 and the result is
    // the distance to a.
    float t = lengthSquared > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0.0f;
    t = Clamp01(t);
    const Vector2f d = p - (a + ab * t);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

void RemoveNearCollinearPoints(std::vector<Vector2f>& points)
{
    // A removal only changes the neighbourhood of the points beside it, so the scan resumes one
    // point back instead of from the front.
    size_t i = 1;
    while (points.size() >= 3 && i + 1 < points.size())
    {
        if (DistanceToSegment(points[i], points[i - 1], points[i + 1]) <= kCollinearTolerance)
        {
            points.erase(points.begin() + std::ptrdiff_t(i));
            i = std::max<size_t>(1, i - 1);
        }
        else
        {
            ++i;
        }
    }
    if (points.size() < 3)
        return;
    // The scan never tests the first and last points, whose neighbours lie across the closing
    // edge, so they get their own tests.
    if (DistanceToSegment(points.front(), points.back(), points[1]) <= kCollinearTolerance)
        points.erase(points.begin());
    if (points.size() >= 2 && DistanceToSegment(points.back(), points[points.size() - 2], points.front()) <= kCollinearTolerance)
        points.pop_back();
}
} // namespace

bool GetSpritePixelWindow(const Rectf& rect, int width, int height, int& x0, int& y0, int& x1, int& y1)
{
    // NaN would slip through the range test below, where each comparison with it is false, and
    // then be converted to int.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return false;
    // Rounds outwards so that partly covered pixels count: x 1.5 with width 3 gives the window
    // from 1 to 5.
    const double left = std::floor(rect.x);
    const double bottom = std::floor(rect.y);
    const double right = std::ceil(rect.x + rect.width);
    const double top = std::ceil(rect.y + rect.height);
    // One pixel beyond the right or top edge is tolerated here and cut off by the std::min calls
    // below.
    if (left < 0.0 || bottom < 0.0 || right > double(width) + 1.0 || top > double(height) + 1.0 || right < left || top < bottom)
        return false;
    x0 = int(left);
    y0 = int(bottom);
    x1 = std::min(int(right), width);
    y1 = std::min(int(top), height);
    // Clamping can put x1 below x0, as for a left edge of 65 in a texture 64 wide. An empty
    // window, with x1 equal to x0, still passes.
    return x1 >= x0 && y1 >= y0;
}

void OutlineBitGrid::Resize(int width, int height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    // Rounds up to whole 32-bit words: a 5 x 7 grid has 35 bits and takes 2 words.
    m_Bits.resize((size_t(m_Width) * size_t(m_Height) + 31) / 32);
    std::fill(m_Bits.begin(), m_Bits.end(), 0u);
}

bool OutlineBitGrid::Test(int x, int y) const
{
    // A trace along the grid's edge asks for neighbours outside it; they read as unset.
    if (!Contains(x, y))
        return false;
    const size_t index = Index(x, y);
    return (m_Bits[index / 32] >> (index % 32)) & 1u;
}

void OutlineBitGrid::Set(int x, int y)
{
    if (!Contains(x, y))
        return;
    const size_t index = Index(x, y);
    m_Bits[index / 32] |= 1u << (index % 32);
}

void OutlineBitGrid::Toggle(int x, int y)
{
    if (!Contains(x, y))
        return;
    const size_t index = Index(x, y);
    m_Bits[index / 32] ^= 1u << (index % 32);
}

void OutlineBitGrid::Clear(int x, int y)
{
    if (!Contains(x, y))
        return;
    const size_t index = Index(x, y);
    m_Bits[index / 32] &= ~(1u << (index % 32));
}

int64_t OutlineBitGrid::FindFirstSet(int64_t from) const
{
    const size_t count = size_t(m_Width) * size_t(m_Height);
    size_t index = size_t(std::max<int64_t>(from, 0));
    while (index < count)
    {
        // The shift drops the bits before index. Starting from 35 reads word 1 shifted right by 3,
        // so its lowest bit is point 35.
        const uint32_t word = m_Bits[index / 32] >> (index % 32);
        if (word == 0)
        {
            index = (index / 32 + 1) * 32;
            continue;
        }
        // __builtin_ctz is undefined for 0, which the branch above has ruled out.
        index += size_t(__builtin_ctz(word));
        // The last word may reach past the grid's end, so the result is checked against count.
        return index < count ? int64_t(index) : -1;
    }
    return -1;
}

void OutlineBitGrid::Build(const uint8_t* pixels, int width, int height, int alphaTolerance, int dilationRadius)
{
    const size_t w = size_t(std::max(width, 0));
    const size_t h = size_t(std::max(height, 0));
    // City-block distance of every pixel to the nearest solid one, in two sweeps.
    dynamic_array<int32_t> distance(w * h, kMemDefault);
    // Exceeds the greatest distance inside the window, w + h - 2, so once there is a solid pixel
    // the sweeps replace it everywhere.
    const int32_t far = int32_t(w + h);
    // Alpha is the fourth byte of a pixel. The comparison is unsigned, so a negative tolerance
    // turns into a huge one and no pixel counts as solid.
    for (size_t i = 0; i < w * h; ++i)
        distance[i] = uint32_t(pixels[4 * i + 3]) > uint32_t(alphaTolerance) ? 0 : far;
    // This sweep carries distances up and to the right, the next one down and to the left. In a
    // row of five with only pixel 2 solid, this one leaves pixels 3 and 4 at 1 and 2, and the next
    // gives pixels 1 and 0 the same.
    for (size_t y = 0; y < h; ++y)
    {
        for (size_t x = 0; x < w; ++x)
        {
            int32_t& d = distance[x + y * w];
            if (y > 0)
                d = std::min(d, distance[x + (y - 1) * w] + 1);
            if (x > 0)
                d = std::min(d, distance[x - 1 + y * w] + 1);
        }
    }
    for (size_t y = h; y-- > 0;)
    {
        for (size_t x = w; x-- > 0;)
        {
            int32_t& d = distance[x + y * w];
            if (y + 1 < h)
                d = std::min(d, distance[x + (y + 1) * w] + 1);
            if (x + 1 < w)
                d = std::min(d, distance[x + 1 + y * w] + 1);
        }
    }

    // Bits stand for pixel corners, one more than the pixels on each axis. Pixel (2, 3) sets the
    // corners (2, 3), (3, 3), (2, 4) and (3, 4), so neighbouring pixels share bits.
    Resize(int(w) + 1, int(h) + 1);
    for (size_t y = 0; y < h; ++y)
    {
        for (size_t x = 0; x < w; ++x)
        {
            if (distance[x + y * w] > dilationRadius)
                continue;
            Set(int(x), int(y));
            Set(int(x) + 1, int(y));
            Set(int(x), int(y) + 1);
            Set(int(x) + 1, int(y) + 1);
        }
    }
}

void OutlineGenerator::Build(const uint8_t* pixels, int width, int height, int alphaTolerance, int holeDetection,
                             int dilationRadius, int simplificationMode, float detail, float pushDistance)
{
    m_Contours.clear();
    m_Reference.Build(pixels, width, height, alphaTolerance, dilationRadius);
    m_Working = m_Reference;
    m_ScanFrom = 0;

    float totalArea = 0.0f;
    std::vector<Vector2f> points;
    int kind;
    float area;
    while (NextContour(points, kind, area))
    {
        // Only bit 0 of holeDetection counts. NextContour has already erased the hole by now, so
        // solid islands inside it are still found when the hole itself is dropped.
        if (kind == OutlineContour::kHole && !(holeDetection & 1))
            continue;
        // A negative detail asks for automatic detail, which also drops holes under a quarter of
        // the window, such as those below 1024 in a 64 x 64 one.
        if (detail < 0.0f && kind == OutlineContour::kHole && area < float(width) * float(height) * 0.25f)
            continue;
        totalArea += kind == OutlineContour::kOuter ? area : -area;
        m_Contours.emplace_back(points, width, height, kind, area, pushDistance);
    }

    if (detail < 0.0f)
    {
        float pointBudget = 0.0f;
        for (const OutlineContour& contour : m_Contours)
            pointBudget += contour.GetKind() == OutlineContour::kHole ? 2.0f : float(contour.GetPoints().size()) - 2.0f;
        // A larger area per point lowers detail, which keeps more points. An area of 10000 with a
        // budget of 8 gives 1 - 4.07 / 8, about 0.49.
        detail = Clamp01(1.0f - kAutomaticDetailScale * totalArea / pointBudget);
    }
    for (OutlineContour& contour : m_Contours)
    {
        contour.Simplify(simplificationMode, detail);
        for (OutlinePoint& p : contour.GetPoints())
        {
            // Rounds to the nearest whole corner, with halves going up: 2.5 becomes 3 and -2.5
            // becomes -2.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

bool OutlineGenerator::NextContour(std::vector<Vector2f>& points, int& kind, float& area)
{
    const int gridWidth = m_Working.GetWidth();
    for (;;)
    {
        // Erasing a contour never sets a point before its start, so the scan resumes there.
        const int64_t start = m_Working.FindFirstSet(m_ScanFrom);
        if (start < 0)
            return false;
        m_ScanFrom = start;
        const int sx = int(start % gridWidth);
        const int sy = int(start / gridWidth);
        // A point set in the working grid but not in the reference one was set by the flip in
        // EraseContour, so it lies in a hole of a contour traced earlier.
        kind = m_Reference.Test(sx, sy) ? OutlineContour::kOuter : OutlineContour::kHole;

        points.clear();
        int64_t doubledArea = 0;
        // The start is the first set point in row order, so its left neighbour is unset.
        // Pretending to arrive from there gives TraceStep a valid direction to sweep from.
        int px = sx - 1, py = sy, cx = sx, cy = sy;
        for (;;)
        {
            points.push_back(Vector2f(float(cx), float(cy)));
            int nx, ny;
            // Fails for a point with no set neighbour, which leaves a contour of one point and
            // area 0.
            if (!TraceStep(px, py, cx, cy, nx, ny))
                break;
            // Each step adds its shoelace term, kept as an integer to stay exact. Going
            // counter-clockwise around a unit square adds up to 2, twice its area.
            doubledArea += int64_t(cx) * ny - int64_t(cy) * nx;
            if (nx == sx && ny == sy)
                break;
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
        }
        // Erased before the size test; otherwise a contour that is skipped would be found again by
        // the next scan, without end.
        EraseContour(points);
        const float signedArea = float(doubledArea) / 2.0f;
        // The outline around a 2 x 2 pixel block has an area of exactly 4 and is kept.
        if (std::fabs(signedArea) < 4.0f)
            continue;
        // Outer contours end up counter-clockwise and holes clockwise. The nonzero winding rule in
        // Tessellate relies on this: the two directions cancel inside a hole, which stays empty.
        if ((kind == OutlineContour::kOuter && signedArea < 0.0f) || (kind == OutlineContour::kHole && signedArea > 0.0f))
            std::reverse(points.begin(), points.end());
        area = std::fabs(signedArea);
        return true;
    }
}

bool OutlineGenerator::TraceStep(int previousX, int previousY, int currentX, int currentY, int& nextX, int& nextY) const
{
    const int dx = previousX - currentX;
    const int dy = previousY - currentY;
    int back = -1;
    for (int d = 0; d < 8; ++d)
    {
        if (kNeighbourX[d] == dx && kNeighbourY[d] == dy)
            back = d;
    }
    // Reached when the previous point is not one of the eight neighbours; NextContour always
    // passes one that is.
    if (back < 0)
        return false;
    // Sweep from one step past the point we came from.
    for (int k = 1; k <= 8; ++k)
    {
        // Arriving from the left makes back 0, so down-left is tried first. The last try, k = 8,
        // is the point we came from, which lets a trace turn around at a dead end.
        const int d = (back + k) % 8;
        if (m_Working.Test(currentX + kNeighbourX[d], currentY + kNeighbourY[d]))
        {
            nextX = currentX + kNeighbourX[d];
            nextY = currentY + kNeighbourY[d];
            return true;
        }
    }
    return false;
}

void OutlineGenerator::EraseContour(const std::vector<Vector2f>& points)
{
    // Parity fill: every row run of the contour toggles the span between it and the column of the
    // first point, so the region enclosed (its holes' points included) flips once.
    const size_t n = points.size();
    if (n == 0)
        return;
    const int referenceX = int(points[0].x);
    // The contour is closed, so the row before the first point is that of the last one.
    int previousRow = int(points[n - 1].y);
    size_t j = 0;
    for (;;)
    {
        const int row = int(points[j].y);
        int anchor = int(points[j].x);
        size_t k = j;
        for (; k < n && int(points[k].y) == row; ++k)
        {
            // A run reached from a lower row is anchored at its rightmost point, one reached from
            // a higher row at its leftmost. If the last point shares the first run's row, that run
            // keeps its first point.
            const int x = int(points[k].x);
            if ((x > anchor && previousRow < row) || (x < anchor && previousRow > row))
                anchor = x;
        }
        // A run that returns to the row it came from toggles its span twice: no change.
        const bool returnsToRow = k < n && previousRow != row && int(points[k].y) == previousRow;
        if (!returnsToRow)
        {
            // The span excludes its right end. With edges at 2 and 6 and the reference column at
            // 3, one run toggles column 2 and the other 3 to 5, so columns 2 to 5 flip once.
            for (int x = std::min(anchor, referenceX); x < std::max(anchor, referenceX); ++x)
                m_Working.Toggle(x, row);
        }
        if (k == n)
            break;
        previousRow = row;
        j = k;
    }
    // Column 6 of such a row is not toggled, so the contour's own points are cleared explicitly.
    // Any left set would be traced again.
    for (const Vector2f& p : points)
        m_Working.Clear(int(p.x), int(p.y));
}

std::vector<Vector2f> OutlineGenerator::GetContour(int index) const
{
    const std::vector<OutlinePoint>& source = m_Contours[size_t(index)].GetPoints();
    std::vector<Vector2f> points;
    points.reserve(source.size());
    for (const OutlinePoint& p : source)
        points.push_back(Vector2f(p.x, p.y));
    // Rounding in Build can make points coincide or line up. They are removed from this copy only;
    // the stored contour keeps them.
    RemoveNearCollinearPoints(points);
    return points;
}

bool OutlineGenerator::GetBounds(float bounds[4]) const
{
    // bounds is left unwritten in this case, so the caller must check the result before reading
    // it.
    if (m_Contours.empty())
        return false;
    const float* first = m_Contours[0].GetBounds();
    std::copy(first, first + 4, bounds);
    for (const OutlineContour& contour : m_Contours)
    {
        const float* b = contour.GetBounds();
        bounds[0] = std::min(bounds[0], b[0]);
        bounds[1] = std::min(bounds[1], b[1]);
        bounds[2] = std::max(bounds[2], b[2]);
        bounds[3] = std::max(bounds[3], b[3]);
    }
    return true;
}

void OutlineGenerator::Tessellate(std::vector<Vector2f>& outVertices, std::vector<int32_t>& outIndices) const
{
    if (m_Contours.empty())
        return;
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return;
    for (int i = 0; i < GetContourCount(); ++i)
    {
        const std::vector<Vector2f> contour = GetContour(i);
        if (!contour.empty())
            tessAddContour(tess, 2, contour.data(), int(sizeof(Vector2f)), int(contour.size()));
    }
    // Asks for triangles with two coordinates per vertex; the null normal leaves the tessellator
    // to work it out.
    if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        const TESSreal* vertices = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int elementCount = tessGetElementCount(tess);
        for (int e = 0; e < elementCount; ++e)
        {
            for (int corner = 0; corner < 3; ++corner)
            {
                const TESSindex source = elements[e * 3 + corner];
                const float x = vertices[2 * source];
                const float y = vertices[2 * source + 1];
                int32_t found = -1;
                // Looks for a vertex already stored at this position, so that triangles share
                // vertices. The search is linear, so its cost grows with the square of the vertex
                // count.
                for (size_t v = 0; v < outVertices.size() && found < 0; ++v)
                {
                    if (std::fabs(outVertices[v].x - x) <= kWeldTolerance && std::fabs(outVertices[v].y - y) <= kWeldTolerance)
                        found = int32_t(v);
                }
                if (found < 0)
                {
                    found = int32_t(outVertices.size());
                    outVertices.push_back(Vector2f(x, y));
                }
                outIndices.push_back(found);
            }
        }
    }
    // Rounding follows welding and merges nothing, so the indices written above stay valid.
    for (Vector2f& v : outVertices)
    {
        v.x = std::floor(v.x + 0.5f);
        v.y = std::floor(v.y + 0.5f);
    }
    tessDeleteTess(tess);
}

void GenerateSpriteShape(const PPtr<Texture2D>& texture, const Rectf& rect, const Vector2f& offset, int alphaTolerance,
                         int holeDetection, int extrude, int simplificationMode, SpriteOutlinePaths* paths, float pixelsPerUnit,
                         float detail, dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* tightRect,
                         Vector4f* uvTransform)
{
    Object* object = InstanceIDToObject(texture.GetInstanceID());
    // This and the other early returns leave all outputs as the caller passed them.
    if (object == nullptr || !object->IsDerivedFrom(kTexture2DClassID))
        return;
    const Texture2D& source = *static_cast<Texture2D*>(object);
    const int textureWidth = source.GetDataWidth();
    const int textureHeight = source.GetDataHeight();
    int x0, y0, x1, y1;
    if (!GetSpritePixelWindow(rect, textureWidth, textureHeight, x0, y0, x1, y1))
        return;
    const int w = x1 - x0;
    const int h = y1 - y0;

    dynamic_array<uint8_t> window(size_t(w) * size_t(h) * 4, kMemDefault);
    {
        // The whole top mip level is read first, and the window's rows are then copied out of it.
        const int64_t pixelCount = int64_t(textureWidth) * textureHeight;
        dynamic_array<ColorRGBA32> whole(size_t(pixelCount), kMemDefault);
        if (!source.GetPixels32(0, whole.data(), pixelCount))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                        "texture readable?");
            return;
        }
        // The test on w keeps an empty window from being indexed.
        for (int y = 0; y < h && w > 0; ++y)
            memcpy(&window[size_t(y) * size_t(w) * 4], &whole[size_t(y0 + y) * size_t(textureWidth) + size_t(x0)], size_t(w) * 4);
    }

    // An extrude of 0 still dilates by 1. Values above 32 are capped, and a negative one, huge
    // once unsigned, becomes 32 as well.
    const int dilationRadius = extrude == 0 ? 1 : (uint32_t(extrude) <= 32u ? extrude : 32);
    // The caller's scale runs the other way: 1 asks for the most detail and becomes 0, which keeps
    // every point. Negative values pass through to select automatic detail.
    const float generatorDetail = detail >= 0.0f ? 1.0f - Clamp01(detail) : detail;
    OutlineGenerator generator;
    generator.Build(window.data(), w, h, alphaTolerance, holeDetection, dilationRadius, simplificationMode, generatorDetail, 1.0f);

    // The pivot in window pixels: the window's centre plus the offset, less the fraction lost when
    // rect.x was rounded down. In a window 64 wide with no offset or fraction it is 32, so corner
    // 64 at 100 pixels per unit becomes 0.32.
    const float pivotX = float(w) / 2.0f + offset.x - (rect.x - float(x0));
    const float pivotY = float(h) / 2.0f + offset.y - (rect.y - float(y0));
    auto toLocal = [&](const Vector2f& p) { return Vector2f((p.x - pivotX) / pixelsPerUnit, (p.y - pivotY) / pixelsPerUnit); };

    // Undoes toLocal in texture pixels for UpdateUVs. With rect.x at 10 and the pivot at 32, a
    // local x of 0.32 gives 32 + 42 = 74, which is corner 64 of the window.
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsPerUnit, pivotX + rect.x, pixelsPerUnit, pivotY + rect.y);

    if (paths != nullptr)
    {
        paths->resize(size_t(generator.GetContourCount()));
        for (int i = 0; i < generator.GetContourCount(); ++i)
        {
            const std::vector<Vector2f> contour = generator.GetContour(i);
            std::vector<Vector2f>& path = (*paths)[size_t(i)];
            path.clear();
            for (const Vector2f& p : contour)
                path.push_back(toLocal(p));
        }
    }

    if (vertices != nullptr || indices != nullptr)
    {
        std::vector<Vector2f> meshVertices;
        std::vector<int32_t> meshIndices;
        generator.Tessellate(meshVertices, meshIndices);
        // 65536 vertices still fit, as the last index is then 65535. Beyond that, or without
        // triangles, both arrays keep their old contents.
        if (!meshIndices.empty() && meshVertices.size() <= kMaxMeshVertices)
        {
            if (indices != nullptr)
            {
                // Reversed as a whole: the tessellator's counter-clockwise triangles become clockwise.
                indices->clear();
                for (auto it = meshIndices.rbegin(); it != meshIndices.rend(); ++it)
                    indices->push_back(uint16_t(*it));
            }
            if (vertices != nullptr)
            {
                vertices->clear();
                for (const Vector2f& v : meshVertices)
                {
                    SpriteVertex vertex;
                    const Vector2f local = toLocal(v);
                    vertex.pos = Vector3f(local.x, local.y, 0.0f);
                    // Only the position is filled in here; UpdateUVs derives uv from it and the UV
                    // transform.
                    vertices->push_back(vertex);
                }
            }
        }
    }

    if (tightRect != nullptr)
    {
        float bounds[4];
        // The bounds are relative to the window's corner, not the texture's. Without contours the
        // whole window is used.
        if (generator.GetBounds(bounds))
            *tightRect = Rectf(bounds[0], bounds[1], bounds[2] - bounds[0], bounds[3] - bounds[1]);
        else
            *tightRect = Rectf(0.0f, 0.0f, float(w), float(h));
    }
}

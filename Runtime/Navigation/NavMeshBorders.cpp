// Joining a tile to its neighbours: each polygon edge on a straight side becomes a border line that
// follows the detail surface, and two tiles' lines that overlap along the border, close enough in
// height, are linked both ways with the portal of their overlap. The lines depend on the blob
// alone, so they can be made ahead, off the main thread (NavBuildTileBorder).
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavTileCheck.h"

namespace
{
const int kMaxEdgePoints = 16;
const int kMaxSurfaceLinePoints = 64;
const int kMaxEdgePartners = 4;
const float kNoDistance = std::numeric_limits<float>::max();

int OppositeSide(int side)
{
    return (side + 4) & 7;
}

// The coordinate that runs along a border of the given side: z for sides 0 and 4, x for 2 and 6,
// none (-1) for the diagonals.
int BorderAxis(int side)
{
    return (side == 0 || side == 4) ? 2 : (side == 2 || side == 6) ? 0
                                                                   : -1;
}

// The coordinate across the border: x for sides 0 and 4, z for 2 and 6.
int SlabAxis(int side)
{
    return (side == 0 || side == 4) ? 0 : (side == 2 || side == 6) ? 2
                                                                   : -1;
}

// A polyline point along an edge: its parameter and position.
struct LinePoint
{
    float t;
    float pos[3];
};

// (u, y) of a border line, u ascending.
struct ProjectedPoint
{
    float u;
    float y;
};

int ProjectLine(const float* points, int count, int side, ProjectedPoint* out)
{
    const int axis = BorderAxis(side);
    for (int i = 0; i < count; ++i)
    {
        out[i].u = axis >= 0 ? points[i * 3 + axis] : 0.0f;
        out[i].y = axis >= 0 ? points[i * 3 + 1] : 0.0f;
    }
    if (count > 1 && out[0].u > out[count - 1].u)
    {
        for (int i = 0, j = count - 1; i < j; ++i, --j)
        {
            const ProjectedPoint swap = out[i];
            out[i] = out[j];
            out[j] = swap;
        }
    }
    return count;
}

float LineHeightAt(const ProjectedPoint& a, const ProjectedPoint& b, float u)
{
    const float slope = (b.y - a.y) / (b.u - a.u);
    return a.y + slope * (u - a.u);
}

uint8_t PortalByte(float t)
{
    if (!(t >= 0.0f))
        return 0;
    if (t > 1.0f)
        return 255;
    return uint8_t(t * 255.0f);
}

// The polyline of a polygon edge that follows the detail mesh: the edge's ends and the detail
// vertices on it, thinned to at most maxPoints by dropping the points that bend it least.
int EdgeSurfaceLine(const MeshTile& tile, int polyIndex, int edge, int maxPoints, float* out)
{
    const NavMeshPoly& poly = tile.polys[polyIndex];
    const float* va = &tile.verts[poly.verts[edge] * 3];
    const float* vb = &tile.verts[poly.verts[(edge + 1) % poly.vertCount] * 3];
    LinePoint points[kMaxSurfaceLinePoints];
    int count = 2;
    points[0].t = 0.0f;
    navVcopy(points[0].pos, va);
    points[1].t = 1.0f;
    navVcopy(points[1].pos, vb);
    const float length = navVdist2D(va, vb);
    const float invLength = length > 0.0f ? 1.0f / length : 0.0f;
    const NavMeshPolyDetail& detail = tile.detailMeshes[polyIndex];
    for (int k = 0; k < detail.vertCount; ++k)
    {
        const float* p = &tile.detailVerts[(detail.vertBase + k) * 3];
        float segmentT;
        if (!(navDistancePointSegmentSqr2D(p, va, vb, segmentT) < 0.0001f))
            continue;
        const float t = invLength * navVdist2D(va, p);
        if (!(t >= 0.0001f && t <= 0.9999f) || count == kMaxSurfaceLinePoints)
            continue;
        int at = 0;
        while (at < count && !(points[at].t >= t))
            ++at;
        for (int m = count; m > at; --m)
            points[m] = points[m - 1];
        points[at].t = t;
        navVcopy(points[at].pos, p);
        ++count;
    }
    while (count > maxPoints)
    {
        int weakest = 1;
        float weakestDistance = kNoDistance;
        for (int m = 1; m < count - 1; ++m)
        {
            float t;
            const float d = navDistancePointSegmentSqr(points[m].pos, points[m - 1].pos, points[m + 1].pos, t);
            if (d < weakestDistance)
            {
                weakestDistance = d;
                weakest = m;
            }
        }
        for (int m = weakest; m < count - 1; ++m)
            points[m] = points[m + 1];
        --count;
    }
    for (int m = 0; m < count; ++m)
        navVcopy(&out[m * 3], points[m].pos);
    return count;
}

// Whether two projected border lines meet along the border closely enough in height to join.
bool LinesConnect(const ProjectedPoint* a, int na, const ProjectedPoint* b, int nb, float cellSize)
{
    const float cellSizeSqr = cellSize * cellSize;
    for (int i = 0; i + 1 < na; ++i)
    {
        for (int j = 0; j + 1 < nb; ++j)
        {
            const float lo = std::fmax(a[i].u, b[j].u) + 0.01f;
            const float hi = std::fmin(a[i + 1].u, b[j + 1].u) - 0.01f;
            if (!(lo <= hi))
                continue;
            const float d0 = LineHeightAt(b[j], b[j + 1], lo) - LineHeightAt(a[i], a[i + 1], lo);
            const float d1 = LineHeightAt(b[j], b[j + 1], hi) - LineHeightAt(a[i], a[i + 1], hi);
            if (d0 * d1 < 0.0f || d1 * d1 <= cellSizeSqr || d0 * d0 <= cellSizeSqr)
                return true;
        }
    }
    return false;
}
}

// One polygon edge on a tile's border: its polygon and edge, its place across the border (the
// slab axis) and its surface line projected onto the border.
struct NavBorderLine
{
    int polyIndex;
    int edge;
    float slab;
    // The span along the border: the first and last points' u.
    float uFirst, uLast;
    int count;
    ProjectedPoint points[kMaxEdgePoints];
};

// Per straight side (0, 2, 4, 6 as 0 to 3) the first of its lines and their number; the lines
// follow the record in the same block, side by side, each side's in polygon and edge order.
struct NavTileBorder
{
    int32_t first[4];
    int32_t count[4];
};

namespace
{
NavBorderLine* LinesOf(NavTileBorder* border)
{
    return reinterpret_cast<NavBorderLine*>(border + 1);
}

void MakeBorderLine(const MeshTile& tile, int polyIndex, int edge, int side, NavBorderLine& line)
{
    const int slabAxis = SlabAxis(side);
    line.polyIndex = polyIndex;
    line.edge = edge;
    line.slab = slabAxis >= 0 ? tile.verts[tile.polys[polyIndex].verts[edge] * 3 + slabAxis] : 0.0f;
    float points[kMaxEdgePoints * 3];
    line.count = ProjectLine(points, EdgeSurfaceLine(tile, polyIndex, edge, kMaxEdgePoints, points), side, line.points);
    line.uFirst = line.points[0].u;
    line.uLast = line.points[line.count - 1].u;
}

// The straight side (as 0 to 3) an edge's neighbour value names, or -1.
int StraightBorderOf(uint16_t neighbour)
{
    return (neighbour & ~uint16_t(6)) == kNavExternalLink ? (neighbour & 6) >> 1 : -1;
}
}

NavTileBorder* NavBuildTileBorder(const unsigned char* blob, int blobSize)
{
    if (NavCheckTileHeader(blob, blobSize) != kNavSuccess || !NavCheckTileBody(blob, blobSize))
        return nullptr;
    const MeshTile tile = NavTileViewOf(blob);
    const NavMeshTileHeader& header = *tile.header;

    int32_t counts[4] = {0, 0, 0, 0};
    for (int k = 0; k < header.polyCount; ++k)
    {
        for (int e = 0; e < tile.polys[k].vertCount; ++e)
        {
            if (const int border = StraightBorderOf(tile.polys[k].neighbours[e]); border >= 0)
                ++counts[border];
        }
    }
    const int64_t total = int64_t(counts[0]) + counts[1] + counts[2] + counts[3];
    auto* border = static_cast<NavTileBorder*>(navAlloc(sizeof(NavTileBorder) + size_t(total) * sizeof(NavBorderLine)));
    if (border == nullptr)
        return nullptr;
    int32_t next[4];
    for (int b = 0, first = 0; b < 4; first += counts[b], ++b)
    {
        border->first[b] = first;
        border->count[b] = counts[b];
        next[b] = first;
    }
    NavBorderLine* lines = LinesOf(border);
    for (int k = 0; k < header.polyCount; ++k)
    {
        for (int e = 0; e < tile.polys[k].vertCount; ++e)
        {
            if (const int b = StraightBorderOf(tile.polys[k].neighbours[e]); b >= 0)
                MakeBorderLine(tile, k, e, b * 2, lines[next[b]++]);
        }
    }
    return border;
}

void NavFreeTileBorder(NavTileBorder* border)
{
    navFree(border);
}

int NavMesh::collectBorderLines(const MeshTile& tile, int side, int first)
{
    int count = first;
    for (int k = 0; k < tile.header->polyCount; ++k)
    {
        const NavMeshPoly& poly = tile.polys[k];
        for (int e = 0; e < poly.vertCount; ++e)
        {
            if (poly.neighbours[e] != (kNavExternalLink | side))
                continue;
            if (!navGrowArray(m_BorderLines, m_BorderLineCapacity, count + 1, 64))
                return -1;
            MakeBorderLine(tile, k, e, side, m_BorderLines[count++]);
        }
    }
    return count - first;
}

const NavBorderLine* NavMesh::borderLinesOf(const MeshTile& tile, int side, int first, int& count) const
{
    if (tile.border == nullptr)
        return m_BorderLines + first;
    count = tile.border->count[side >> 1];
    return LinesOf(tile.border) + tile.border->first[side >> 1];
}

void NavMesh::linkTilePair(int32_t tileIndex, int32_t neighbourIndex, int side)
{
    const MeshTile& tile = m_Tiles[tileIndex];
    const MeshTile& neighbour = m_Tiles[neighbourIndex];
    if (tile.surfaceId != neighbour.surfaceId)
        return;
    // Lines a tile does not carry are made into the scratch, once for both directions; pointers
    // into it are taken when both are made, as it moves when it grows.
    const int opposite = OppositeSide(side);
    int count = tile.border != nullptr ? 0 : collectBorderLines(tile, side, 0);
    int neighbourCount = count < 0 ? -1 : neighbour.border != nullptr ? 0
                                                                      : collectBorderLines(neighbour, opposite, count);
    if (neighbourCount < 0)
        return;
    const NavBorderLine* neighbourLines = borderLinesOf(neighbour, opposite, count, neighbourCount);
    const NavBorderLine* lines = borderLinesOf(tile, side, 0, count);
    linkBorderLines(tileIndex, side, lines, count, neighbourIndex, neighbourLines, neighbourCount);
    linkBorderLines(neighbourIndex, opposite, neighbourLines, neighbourCount, tileIndex, lines, count);
}

void NavMesh::linkBorderLines(int32_t tileIndex, int side, const NavBorderLine* lines, int lineCount, int32_t targetIndex,
                              const NavBorderLine* targetLines, int targetLineCount)
{
    MeshTile& tile = m_Tiles[tileIndex];
    const int borderAxis = BorderAxis(side);
    const NavMeshPolyRef targetBase = tileRefBase(&m_Tiles[targetIndex]);
    for (int l = 0; l < lineCount; ++l)
    {
        const NavBorderLine& own = lines[l];
        const ProjectedPoint* projected = own.points;
        const int pointCount = own.count;

        // The partners of this edge among the target's polygons, each with the overlap of the
        // two border lines; a polygon partners at most once, by its first edge that connects.
        NavMeshPolyRef partners[kMaxEdgePartners];
        float intervals[kMaxEdgePartners][2];
        int partnerCount = 0;
        int joinedPoly = -1;
        for (int b = 0; b < targetLineCount && pointCount >= 2; ++b)
        {
            const NavBorderLine& other = targetLines[b];
            // Spans that do not even touch cannot overlap by the tolerance (written so that a NaN
            // goes on to the full test).
            if (other.uFirst > own.uLast || other.uLast < own.uFirst)
                continue;
            if (other.polyIndex == joinedPoly || std::fabs(own.slab - other.slab) > 0.01f)
                continue;
            const float lo = std::fmax(projected[0].u, other.points[0].u) + 0.01f;
            const float hi = std::fmin(projected[pointCount - 1].u, other.points[other.count - 1].u) - 0.01f;
            if (!(lo <= hi) || !LinesConnect(projected, pointCount, other.points, other.count, m_Params.cellSize))
                continue;
            joinedPoly = other.polyIndex;
            if (partnerCount < kMaxEdgePartners)
            {
                partners[partnerCount] = targetBase | NavMeshPolyRef(other.polyIndex);
                intervals[partnerCount][0] = std::fmax(projected[0].u, other.points[0].u);
                intervals[partnerCount][1] = std::fmin(projected[pointCount - 1].u, other.points[other.count - 1].u);
                ++partnerCount;
            }
        }

        const NavMeshPoly& poly = tile.polys[own.polyIndex];
        const float* va = &tile.verts[poly.verts[own.edge] * 3];
        const float* vb = &tile.verts[poly.verts[(own.edge + 1) % poly.vertCount] * 3];
        for (int k = 0; k < partnerCount; ++k)
        {
            const float span = vb[borderAxis] - va[borderAxis];
            const float t1 = (intervals[k][0] - va[borderAxis]) / span;
            const float t2 = (intervals[k][1] - va[borderAxis]) / span;
            addLink(tile.firstLinks[own.polyIndex], partners[k], own.edge, side, PortalByte(std::fmin(t1, t2)), PortalByte(std::fmax(t1, t2)));
        }
    }
}

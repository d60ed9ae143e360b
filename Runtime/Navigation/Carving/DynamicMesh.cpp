/*
 * Cuts convex polygons by convex hulls and turns what remains back into a connected polygon mesh.
 * ClipPolys clips a copy of each listed polygon with ClipByHull, whose edge tags tell SubtractHull
 * which of the polygon's edges still need covering by triangles. MergePieces joins those
 * triangles, and the results are welded into the shared vertex list as polygons carrying the data
 * of the one they replace. Tidy comes last: it renumbers vertices without updating the weld chains
 * and links polygons by index, so points and polygons are added before it.
 */
#include "Runtime/Navigation/Carving/DynamicMesh.h"

#include <algorithm>
#include <cmath>

namespace
{
const uint16_t kNoEntry = 0xFFFF;

float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return Dot(d, d);
}

// Positive when u, v, w turn the way the mesh's polygons wind.
float Turn(const Vector3f& u, const Vector3f& v, const Vector3f& w)
{
    // Twice the signed area in x and z, with y ignored: the (x, z) points (0, 0), (0, 1), (1, 1)
    // give 1 * 1 - 0 * 1 = 1.
    return (v.z - u.z) * (w.x - u.x) - (v.x - u.x) * (w.z - u.z);
}

// Appends the triangle unless its points are collinear; false when it was skipped.
bool EmitTriangle(DynamicMesh::Pieces& pieces, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f normal = Cross(b - a, c - a);
    if (Dot(normal, normal) == 0.0f)
        return false;
    DynamicMesh::Points& triangle = pieces.emplace_back(kMemTempAlloc);
    triangle.push_back(a);
    triangle.push_back(b);
    triangle.push_back(c);
    return true;
}

bool ContainsPoly(const dynamic_array<int>& polys, int data)
{
    return std::find(polys.begin(), polys.end(), data) != polys.end();
}
} // namespace

// The weld distance doubles as the clipping epsilon, so a point that near a hull plane counts as
// lying on it. A bucket of -1 is an empty chain.
DynamicMesh::DynamicMesh(float weldDistance)
    : m_WeldDistance(weldDistance),
      m_Epsilon(weldDistance)
{
    std::fill(m_Buckets, m_Buckets + kBucketCount, -1);
}

void DynamicMesh::Reserve(int vertexCount, int polyCount)
{
    m_Vertices.reserve(size_t(vertexCount));
    m_Next.reserve(size_t(vertexCount));
    m_Polys.reserve(size_t(polyCount));
    m_PolyData.reserve(size_t(polyCount));
}

// Truncation puts both sides of zero in cell 0: with a weld distance of 0.01, -0.05 and 0.05 share
// it. FindWeldedVertex takes its cell range from this same function, so it still visits the right
// cells.
int WeldCell(float coordinate, float weldDistance)
{
    return int(coordinate / (10.0f * weldDistance));
}

uint32_t WeldCellHash(int x, int y, int z)
{
    return uint32_t(x) * 0x8DA6B343u + uint32_t(y) * 0xD8163841u + uint32_t(z) * 0xCB1AB31Fu;
}

int DynamicMesh::Bucket(const Vector3f& point) const
{
    const float w = m_WeldDistance;
    return int(WeldCellHash(WeldCell(point.x, w), WeldCell(point.y, w), WeldCell(point.z, w)) & (kBucketCount - 1));
}

// Puts the vertex at the head of its bucket's chain. m_Next grows by one entry per vertex, so a
// vertex index also finds its chain link.
int DynamicMesh::AddVertex(const Vector3f& point)
{
    const int index = int(m_Vertices.size());
    m_Vertices.push_back(point);
    const int bucket = Bucket(point);
    m_Next.push_back(m_Buckets[bucket]);
    m_Buckets[bucket] = index;
    return index;
}

// The search spans two weld distances and a cell ten, so each axis covers one or two cells. With a
// weld distance of 0.1, x = 0.95 spans 0.85 to 1.05 and visits cells 0 and 1. The first match wins
// even if a nearer vertex follows.
int FindWeldedVertex(const Vector3f& point, float weldDistance, const dynamic_array<Vector3f>& vertices, const int* buckets, int bucketMask,
                     const dynamic_array<int>& next)
{
    const float w = weldDistance;
    const float limit = w * w;
    for (int z = WeldCell(point.z - w, w); z <= WeldCell(point.z + w, w); ++z)
    {
        for (int y = WeldCell(point.y - w, w); y <= WeldCell(point.y + w, w); ++y)
        {
            for (int x = WeldCell(point.x - w, w); x <= WeldCell(point.x + w, w); ++x)
            {
                for (int i = buckets[WeldCellHash(x, y, z) & uint32_t(bucketMask)]; i != -1; i = next[size_t(i)])
                {
                    if (SqrDistance(vertices[size_t(i)], point) < limit)
                        return i;
                }
            }
        }
    }
    return -1;
}

int DynamicMesh::FindOrAddVertex(const Vector3f& point)
{
    const int found = FindWeldedVertex(point, m_WeldDistance, m_Vertices, m_Buckets, kBucketCount - 1, m_Next);
    return found != -1 ? found : AddVertex(point);
}

// The count must not pass kMaxVerts, which is not checked here. Poly{} zeroes the neighbours, and
// ConnectNeighbours relies on that for edges without one.
void DynamicMesh::AddPolygon(const uint16_t* indices, int count, int data)
{
    Poly poly{};
    poly.vertCount = uint8_t(count);
    std::copy(indices, indices + count, poly.verts);
    m_Polys.push_back(poly);
    m_PolyData.push_back(data);
}

// Near points can weld to one vertex, so the polygon may hold repeated indices until Tidy removes
// them.
void DynamicMesh::AddPolygonFromPoints(const Vector3f* points, int count, int data, int status)
{
    uint16_t indices[kMaxVerts];
    for (int i = 0; i < count; ++i)
        indices[i] = uint16_t(FindOrAddVertex(points[i]));
    AddPolygon(indices, count, data);
    m_Polys.back().status = uint8_t(status);
}

bool DynamicMesh::ClipPolys(const HullList& hulls)
{
    bool clipped = false;
    Pieces pieces;
    pieces.reserve(12);
    Points original(kMemTempAlloc), inside(kMemTempAlloc);
    dynamic_array<uint8_t> tags(kMemTempAlloc);
    for (const DetailHull& hull : hulls)
    {
        // Pieces are appended past this count, so a hull does not cut its own pieces again. Later
        // hulls do reach them, because a piece inherits the data that hull.polys is matched
        // against.
        const int count = int(m_Polys.size());
        int write = 0;
        for (int i = 0; i < count; ++i)
        {
            if (!ContainsPoly(hull.polys, m_PolyData[size_t(i)]))
                continue;
            const Poly& poly = m_Polys[size_t(i)];
            original.clear();
            for (int k = 0; k < poly.vertCount; ++k)
                original.push_back(m_Vertices[poly.verts[k]]);
            inside = original;
            ClipByHull(inside, tags, hull.planes, m_Epsilon);
            if (inside.empty())
                continue;
            // A polygon wholly inside the hull gives no pieces and simply disappears.
            SubtractHull(pieces, original, inside, tags, hull.planes, m_Epsilon);
            MergePieces(pieces);
            const int data = m_PolyData[size_t(i)];
            // Slots below write are the ones to erase, so a cut polygon's slot takes over the
            // survivor at write. Of A, B, C with B cut, slot 1 gets A, write becomes 1, and
            // erasing the first slot leaves A, C and then the pieces.
            if (i != write)
            {
                m_Polys[size_t(i)] = m_Polys[size_t(write)];
                m_PolyData[size_t(i)] = m_PolyData[size_t(write)];
            }
            ++write;
            for (const Points& piece : pieces)
                AddPolygonFromPoints(piece.data(), int(piece.size()), data, kStatusClipped);
            clipped = true;
        }
        if (write > 0)
        {
            m_Polys.erase(m_Polys.begin(), m_Polys.begin() + write);
            m_PolyData.erase(m_PolyData.begin(), m_PolyData.begin() + write);
        }
    }
    return clipped;
}

// Clips by one plane at a time, carrying the tags along. Corner and plane indices must both stay
// below 128, since bit 0x80 is what tells SubtractHull the two kinds of tag apart.
void ClipByHull(DynamicMesh::Points& points, dynamic_array<uint8_t>& tags, const dynamic_array<Plane>& planes, float epsilon)
{
    const size_t capacity = points.size() + planes.size();
    tags.resize(points.size());
    for (size_t j = 0; j < points.size(); ++j)
        tags[j] = uint8_t(j);
    dynamic_array<float> distances(kMemTempAlloc);
    distances.reserve(capacity);
    DynamicMesh::Points clipped(kMemTempAlloc);
    clipped.reserve(capacity);
    dynamic_array<uint8_t> clippedTags(kMemTempAlloc);
    clippedTags.reserve(capacity);
    for (size_t k = 0; k < planes.size(); ++k)
    {
        const size_t n = points.size();
        distances.resize(n);
        float lowest = 0.0f, highest = 0.0f;
        for (size_t j = 0; j < n; ++j)
        {
            float d = planes[k].GetDistanceToPoint(points[j]);
            // Snapping to zero keeps a corner that lies almost on the plane from producing a
            // crossing point right beside itself.
            if (std::fabs(d) < epsilon)
                d = 0.0f;
            distances[j] = d;
            lowest = j == 0 ? d : std::min(lowest, d);
            highest = j == 0 ? d : std::max(highest, d);
        }
        if (highest < 0.0f)
            continue;
        if (lowest > 0.0f)
        {
            points.clear();
            tags.clear();
            return;
        }
        if (n == 1)
            continue;
        const uint8_t planeTag = uint8_t(k | 0x80);
        clipped.clear();
        clippedTags.clear();
        ClipEdgesByDistances(points, distances.data(), [&](const Vector3f& point, size_t c, ClipPointKind kind) {
            clipped.push_back(point);
            // The edge into an entering point, or into a point on the plane whose predecessor is
            // outside, runs along the plane; a leaving point lies on the edge to c and takes its
            // tag. Corner distances -1, 1, 1, -1 give corner 0, a leaving point tagged 1, an
            // entering point tagged with the plane, and corner 3.
            const bool alongPlane = kind == kClipEnter || (kind == kClipKeep && distances[c] == 0.0f && distances[c == 0 ? n - 1 : c - 1] > 0.0f);
            clippedTags.push_back(alongPlane ? planeTag : tags[c]);
        });
        points = clipped;
        tags = clippedTags;
    }
}

// Works in two passes: first a triangle on each cut edge, reaching to the corner of b farthest
// beyond that plane, then fans from the points of a over the edges of b between those corners.
void SubtractHull(DynamicMesh::Pieces& pieces, const DynamicMesh::Points& b, const DynamicMesh::Points& a, const dynamic_array<uint8_t>& tags,
                  const dynamic_array<Plane>& planes, float epsilon)
{
    pieces.clear();
    const int bCount = int(b.size()), aCount = int(a.size());
    dynamic_array<uint8_t> marks(size_t(bCount), kMemTempAlloc);
    std::fill(marks.begin(), marks.end(), uint8_t(0));
    for (int j = 0; j < aCount; ++j)
    {
        // A marked corner means the edge of b ending there is dealt with: part of it borders the
        // clip, or a triangle already uses it.
        if ((tags[size_t(j)] & 0x80) == 0 && tags[size_t(j)] < bCount)
            marks[tags[size_t(j)]] = 1;
    }
    auto wrap = [bCount](int i) { return (i % bCount + bCount) % bCount; };
    if (aCount == 1)
    {
        for (int i = 0; i < bCount; ++i)
        {
            if (marks[size_t(i)] == 0)
                EmitTriangle(pieces, a[0], b[size_t(i)], b[size_t(wrap(i + 1))]);
        }
        return;
    }
    dynamic_array<int> inArc(size_t(aCount), kMemTempAlloc), outArc(size_t(aCount), kMemTempAlloc);
    std::fill(inArc.begin(), inArc.end(), -1);
    std::fill(outArc.begin(), outArc.end(), -1);
    for (int j = 0; j < aCount; ++j)
    {
        if ((tags[size_t(j)] & 0x80) == 0)
            continue;
        const Plane& plane = planes[tags[size_t(j)] & 0x7F];
        int farthest = -1;
        float best = epsilon;
        for (int c = 0; c < bCount; ++c)
        {
            const float d = plane.GetDistanceToPoint(b[size_t(c)]);
            if (d > best)
            {
                best = d;
                farthest = c;
            }
        }
        if (farthest == -1)
            continue;
        const int previous = j == 0 ? aCount - 1 : j - 1;
        inArc[size_t(j)] = farthest;
        outArc[size_t(previous)] = farthest;
        EmitTriangle(pieces, a[size_t(j)], a[size_t(previous)], b[size_t(farthest)]);
    }
    // Take a square b with corners 1 and 2 equally far outside one plane. The first pass joined
    // the cut edge to corner 1, as a tie keeps the first. Here the entering point has in = 1 and
    // out = -1: it adds the triangle over corners 1 and 2, marks 2 and stops at 3, whose edge
    // borders the clip.
    for (int j = 0; j < aCount; ++j)
    {
        const int in = inArc[size_t(j)], out = outArc[size_t(j)];
        if (in != -1 && in != out)
        {
            for (int from = in;;)
            {
                const int q = wrap(from + 1);
                if (marks[size_t(q)] != 0 || !EmitTriangle(pieces, a[size_t(j)], b[size_t(from)], b[size_t(q)]))
                    break;
                marks[size_t(q)] = 1;
                from = q;
                if (from == out)
                    break;
            }
        }
        if (out != -1 && out != in)
        {
            // Walks backward from out over what the forward walk did not reach. If that walk got
            // as far as out, the corner is marked and this ends at once.
            for (int q = out;;)
            {
                if (marks[size_t(q)] != 0)
                    break;
                const int from = wrap(q - 1);
                if (!EmitTriangle(pieces, a[size_t(j)], b[size_t(from)], b[size_t(q)]))
                    break;
                marks[size_t(q)] = 1;
                q = from;
                if (from == in)
                    break;
            }
        }
    }
}

// The shared edge runs in opposite directions in p and q and must match exactly, which works for
// pieces copied from the same points. Two triangles join into 3 + 3 - 2 = 4 points. The first
// shared edge found decides the outcome.
bool MergeConvex(DynamicMesh::Points& merged, const DynamicMesh::Points& p, const DynamicMesh::Points& q)
{
    const int pCount = int(p.size()), qCount = int(q.size());
    if (pCount < 3 || qCount < 3 || pCount + qCount - 2 > DynamicMesh::kMaxVerts)
        return false;
    for (int i = 0; i < pCount; ++i)
    {
        for (int j = 0; j < qCount; ++j)
        {
            if (!(p[size_t(i)] == q[size_t((j + 1) % qCount)]) || !(p[size_t((i + 1) % pCount)] == q[size_t(j)]))
                continue;
            DynamicMesh::Points joined(kMemTempAlloc);
            for (int k = 1; k < pCount; ++k)
                joined.push_back(p[size_t((i + k) % pCount)]);
            for (int k = 1; k < qCount; ++k)
                joined.push_back(q[size_t((j + k) % qCount)]);
            const int n = int(joined.size());
            for (int v = 0; v < n; ++v)
            {
                if (Turn(joined[size_t((v + n - 1) % n)], joined[size_t(v)], joined[size_t((v + 1) % n)]) <= 0.01f)
                    return false;
            }
            merged = joined;
            return true;
        }
    }
    return false;
}

void MergePieces(DynamicMesh::Pieces& pieces)
{
    DynamicMesh::Points merged(kMemTempAlloc);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        DynamicMesh::Points current = pieces[i];
        // Going down from the last piece lets a merged one be erased without shifting those still
        // to be tried. A piece refused once is not tried again after current has grown.
        for (size_t j = pieces.size() - 1; j > i; --j)
        {
            if (!MergeConvex(merged, current, pieces[j]))
                continue;
            current = merged;
            pieces.erase(pieces.begin() + std::ptrdiff_t(j));
        }
        pieces[i] = current;
    }
}

// The order matters: collapsing degenerate polygons leaves repeated vertices in their neighbours,
// dropping polygons leaves vertices unused, and the links store polygon indices that a later
// removal would change.
void DynamicMesh::Tidy()
{
    RemoveDegeneratePolygons();
    RemoveRepeatedVertices();
    RemoveUnusedVertices();
    ConnectNeighbours();
}

// The last polygon fills the gap, so callers look at slot i again before moving on.
void DynamicMesh::RemovePolygon(int i)
{
    m_Polys[size_t(i)] = m_Polys.back();
    m_PolyData[size_t(i)] = m_PolyData.back();
    m_Polys.pop_back();
    m_PolyData.pop_back();
}

void DynamicMesh::ReplaceVertex(uint16_t from, uint16_t to)
{
    for (Poly& poly : m_Polys)
    {
        for (int k = 0; k < poly.vertCount; ++k)
        {
            if (poly.verts[k] == from)
                poly.verts[k] = to;
        }
    }
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    for (int i = 0; i < int(m_Polys.size());)
    {
        const Poly& poly = m_Polys[size_t(i)];
        const int n = poly.vertCount;
        if (n > 2)
        {
            const Vector3f& first = m_Vertices[poly.verts[0]];
            float area = 0.0f, longest = 0.0f;
            for (int k = 1; k < n; ++k)
            {
                const Vector3f& point = m_Vertices[poly.verts[k]];
                longest = std::max(longest, SqrDistance(first, point));
                if (k >= 2)
                    area += Turn(first, m_Vertices[poly.verts[k - 1]], point);
            }
            const float tolerance = m_Epsilon * 0.01f;
            // The area is twice the signed one, so flipped polygons fail too. The test asks for
            // area / longest distance above the tolerance: an epsilon of 0.1 gives 0.001, so a
            // polygon reaching 10 from its first vertex needs an area above 0.01.
            if (area > 0.0f && area * area > tolerance * tolerance * longest)
            {
                ++i;
                continue;
            }
        }
        // Collapsing its shortest edges onto their ends keeps the neighbours sharing edges.
        uint16_t verts[kMaxVerts];
        float lengths[kMaxVerts];
        int count = n;
        for (int k = 0; k < n; ++k)
        {
            verts[k] = poly.verts[k];
            lengths[k] = SqrDistance(m_Vertices[poly.verts[k]], m_Vertices[poly.verts[(k + 1) % n]]);
        }
        while (count > 2)
        {
            // For a triangle a, b, c with ab shortest, a becomes b in the whole mesh. The
            // neighbours across bc and ca then both hold the edge between b and c and can be
            // linked to each other.
            const int d = int(std::min_element(lengths, lengths + count) - lengths);
            ReplaceVertex(verts[d], verts[(d + 1) % count]);
            std::copy(verts + d + 1, verts + count, verts + d);
            std::copy(lengths + d + 1, lengths + count, lengths + d);
            --count;
        }
        RemovePolygon(i);
    }
}

void DynamicMesh::RemoveRepeatedVertices()
{
    for (int i = 0; i < int(m_Polys.size());)
    {
        Poly& poly = m_Polys[size_t(i)];
        int n = poly.vertCount;
        for (int l = 0; l < n && n > 2;)
        {
            const int next = (l + 1) % n;
            if (poly.verts[l] != poly.verts[next])
            {
                ++l;
                continue;
            }
            std::copy(poly.verts + next + 1, poly.verts + n, poly.verts + next);
            --n;
            // The first vertex was dropped and the rest moved down, so the last is checked against
            // the new first: A, B, C, A becomes B, C, A with l back on A.
            if (next == 0)
                l = n - 1;
        }
        poly.vertCount = uint8_t(n);
        if (n <= 2)
        {
            RemovePolygon(i);
            continue;
        }
        ++i;
    }
}

// Renumbers vertices in the order the polygons first use them. m_Next and the buckets keep the old
// numbers, so welding has to be finished by now.
void DynamicMesh::RemoveUnusedVertices()
{
    dynamic_array<int> remap(m_Vertices.size(), kMemTempAlloc);
    std::fill(remap.begin(), remap.end(), -1);
    dynamic_array<Vector3f> used(kMemTempAlloc);
    used.reserve(m_Vertices.size());
    for (Poly& poly : m_Polys)
    {
        for (int k = 0; k < poly.vertCount; ++k)
        {
            int& to = remap[poly.verts[k]];
            if (to == -1)
            {
                to = int(used.size());
                used.push_back(m_Vertices[poly.verts[k]]);
            }
            poly.verts[k] = uint16_t(to);
        }
    }
    m_Vertices = used;
}

// Polygons wind the same way, so neighbours run along a shared edge in opposite directions. The
// first pass records an edge where its indices ascend, the second finds it from the descending
// side. Polygon 0 with vertices 1, 2, 3 and polygon 1 with 2, 1, 4 share edge 0 of both: polygon 0
// gets neighbour 2, polygon 1 gets neighbour 1.
void DynamicMesh::ConnectNeighbours()
{
    struct Edge
    {
        uint16_t vertA, vertB, polyA, polyB, edgeA, edgeB;
    };
    // Exactly the records the first pass makes, which keeps this peak of the tile build small.
    size_t recordCount = 0;
    for (const Poly& poly : m_Polys)
    {
        for (int e = 0; e < poly.vertCount; ++e)
            recordCount += poly.verts[e] < poly.verts[(e + 1) % poly.vertCount] ? 1 : 0;
    }
    dynamic_array<Edge> edges(kMemTempAlloc);
    edges.reserve(recordCount);
    // Record indices may pass 16 bits: a tile can have 0x7FFF polygons of six edges.
    dynamic_array<int32_t> firstEdge(m_Vertices.size(), kMemTempAlloc);
    std::fill(firstEdge.begin(), firstEdge.end(), -1);
    dynamic_array<int32_t> nextEdge(kMemTempAlloc);
    nextEdge.reserve(recordCount);
    for (size_t i = 0; i < m_Polys.size(); ++i)
    {
        const Poly& poly = m_Polys[i];
        for (int e = 0; e < poly.vertCount; ++e)
        {
            const uint16_t a = poly.verts[e], b = poly.verts[(e + 1) % poly.vertCount];
            if (a >= b)
                continue;
            edges.push_back(Edge{a, b, uint16_t(i), kNoEntry, uint16_t(e), kNoEntry});
            nextEdge.push_back(firstEdge[a]);
            firstEdge[a] = int32_t(edges.size() - 1);
        }
    }
    for (size_t i = 0; i < m_Polys.size(); ++i)
    {
        const Poly& poly = m_Polys[i];
        for (int e = 0; e < poly.vertCount; ++e)
        {
            const uint16_t a = poly.verts[e], b = poly.verts[(e + 1) % poly.vertCount];
            if (b >= a)
                continue;
            for (int32_t k = firstEdge[b]; k != -1; k = nextEdge[size_t(k)])
            {
                Edge& edge = edges[size_t(k)];
                if (edge.vertA == b && edge.vertB == a)
                {
                    edge.polyB = uint16_t(i);
                    edge.edgeB = uint16_t(e);
                    break;
                }
            }
        }
    }
    for (const Edge& edge : edges)
    {
        if (edge.polyB == kNoEntry)
            continue;
        m_Polys[edge.polyA].neighbours[edge.edgeA] = uint16_t(edge.polyB + 1);
        m_Polys[edge.polyB].neighbours[edge.edgeB] = uint16_t(edge.polyA + 1);
    }
}

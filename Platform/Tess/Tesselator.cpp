#include "Platform/Tess/Tesselator.h"

#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

struct TESStesselator
{
    std::vector<std::vector<std::array<double, 3>>> contours;
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    int elementCount = 0;
};

namespace
{
using Polygon = std::vector<int>;

// What GLU's callbacks fill during one tessellation.
struct TessellationRun
{
    // Input points first, then the points GLU creates at crossings; the deque keeps addresses.
    std::deque<std::array<double, 3>> points;
    std::vector<int> triangleCorners;
    bool failed = false;
};

void GLAPIENTRY OnBegin(GLenum, void*) {}

void GLAPIENTRY OnVertex(void* vertex, void* polygon)
{
    static_cast<TessellationRun*>(polygon)->triangleCorners.push_back(int(reinterpret_cast<intptr_t>(vertex)));
}

// Registering an edge-flag callback makes GLU emit separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnCombine(GLdouble coordinates[3], void* [4], GLfloat[4], void** result, void* polygon)
{
    TessellationRun& run = *static_cast<TessellationRun*>(polygon);
    run.points.push_back({coordinates[0], coordinates[1], 0.0});
    *result = reinterpret_cast<void*>(intptr_t(run.points.size() - 1));
}

void GLAPIENTRY OnError(GLenum, void* polygon)
{
    static_cast<TessellationRun*>(polygon)->failed = true;
}

double Cross(const TESSreal* o, const TESSreal* a, const TESSreal* b)
{
    return (double(a[0]) - o[0]) * (double(b[1]) - o[1]) - (double(a[1]) - o[1]) * (double(b[0]) - o[0]);
}

bool IsConvex(const Polygon& polygon, const std::vector<TESSreal>& vertices)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        const TESSreal* a = &vertices[2 * polygon[i]];
        const TESSreal* b = &vertices[2 * polygon[(i + 1) % n]];
        const TESSreal* c = &vertices[2 * polygon[(i + 2) % n]];
        if (Cross(a, b, c) < 0.0)
            return false;
    }
    return true;
}

// p runs a -> b at index i, q runs b -> a at index j: the union without the shared edge.
Polygon MergeAlongEdge(const Polygon& p, size_t i, const Polygon& q, size_t j)
{
    Polygon merged;
    for (size_t k = 1; k <= p.size(); ++k)
        merged.push_back(p[(i + k) % p.size()]);
    for (size_t k = 2; k < q.size(); ++k)
        merged.push_back(q[(j + k) % q.size()]);
    return merged;
}

uint64_t EdgeKey(int from, int to)
{
    return uint64_t(uint32_t(from)) << 32 | uint32_t(to);
}

// Joins neighbouring convex polygons while the result stays convex and within polySize points.
// The edge map is kept up to date across merges and a merged polygon goes back on the work list,
// so the work grows with the number of polygons rather than with its square: every merge removes
// a polygon, and a polygon is looked at again only after it grew.
void MergeConvexPolygons(std::vector<Polygon>& polygons, const std::vector<TESSreal>& vertices, size_t polySize)
{
    std::unordered_map<uint64_t, std::pair<size_t, size_t>> edges; // edge -> polygon, index
    auto forEachEdge = [](const Polygon& polygon, auto&& visit) {
        for (size_t i = 0; i < polygon.size(); ++i)
            visit(polygon[i], polygon[(i + 1) % polygon.size()], i);
    };
    for (size_t p = 0; p < polygons.size(); ++p)
        forEachEdge(polygons[p], [&](int a, int b, size_t i) { edges[EdgeKey(a, b)] = {p, i}; });

    std::vector<bool> alive(polygons.size(), true);
    std::vector<size_t> work(polygons.size());
    for (size_t p = 0; p < work.size(); ++p)
        work[p] = work.size() - 1 - p; // popped from the back: first polygon first
    while (!work.empty())
    {
        const size_t p = work.back();
        work.pop_back();
        if (!alive[p])
            continue;
        for (size_t i = 0; i < polygons[p].size(); ++i)
        {
            const int a = polygons[p][i];
            const int b = polygons[p][(i + 1) % polygons[p].size()];
            auto twin = edges.find(EdgeKey(b, a));
            if (twin == edges.end() || twin->second.first == p)
                continue;
            const size_t q = twin->second.first;
            if (polygons[p].size() + polygons[q].size() - 2 > polySize)
                continue;
            Polygon merged = MergeAlongEdge(polygons[p], i, polygons[q], twin->second.second);
            if (!IsConvex(merged, vertices))
                continue;
            auto forget = [&](int from, int to, size_t) {
                auto edge = edges.find(EdgeKey(from, to));
                if (edge != edges.end() && (edge->second.first == p || edge->second.first == q))
                    edges.erase(edge);
            };
            forEachEdge(polygons[p], forget);
            forEachEdge(polygons[q], forget);
            polygons[p] = std::move(merged);
            polygons[q].clear();
            alive[q] = false;
            forEachEdge(polygons[p], [&](int from, int to, size_t k) { edges[EdgeKey(from, to)] = {p, k}; });
            work.push_back(p);
            break;
        }
    }
    size_t kept = 0;
    for (size_t p = 0; p < polygons.size(); ++p)
    {
        if (!alive[p])
            continue;
        if (kept != p)
            polygons[kept] = std::move(polygons[p]);
        ++kept;
    }
    polygons.resize(kept);
}

void ClearResults(TESStesselator& tess)
{
    tess.vertices.clear();
    tess.elements.clear();
    tess.elementCount = 0;
}
} // namespace

TESStesselator* tessNewTess(TESSalloc* alloc)
{
    if (alloc != nullptr)
        return nullptr;
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || size != 2 || pointer == nullptr || count <= 0)
        return;
    std::vector<std::array<double, 3>> contour;
    contour.reserve(size_t(count));
    const char* bytes = static_cast<const char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        const TESSreal* point = reinterpret_cast<const TESSreal*>(bytes + size_t(i) * size_t(stride));
        contour.push_back({point[0], point[1], 0.0});
    }
    tess->contours.push_back(std::move(contour));
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal)
{
    if (tess == nullptr)
        return 0;
    ClearResults(*tess);
    if ((windingRule != TESS_WINDING_ODD && windingRule != TESS_WINDING_NONZERO) || elementType != TESS_POLYGONS || polySize < 3 || vertexSize != 2)
        return 0;
    if (normal != nullptr && (normal[0] != 0.0f || normal[1] != 0.0f || normal[2] <= 0.0f))
        return 0;

    TessellationRun run;
    for (const auto& contour : tess->contours)
        run.points.insert(run.points.end(), contour.begin(), contour.end());

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, windingRule == TESS_WINDING_ODD ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(glu, 0.0, 0.0, 1.0);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    gluTessBeginPolygon(glu, &run);
    size_t index = 0;
    for (const auto& contour : tess->contours)
    {
        gluTessBeginContour(glu);
        for (size_t i = 0; i < contour.size(); ++i, ++index)
            gluTessVertex(glu, run.points[index].data(), reinterpret_cast<void*>(intptr_t(index)));
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    if (run.failed || run.triangleCorners.size() % 3 != 0)
        return 0;

    // One output vertex per distinct position, so that neighbouring triangles share their edges.
    std::map<std::pair<TESSreal, TESSreal>, int> byPosition;
    std::vector<int> remap(run.points.size(), -1);
    std::vector<Polygon> polygons;
    for (size_t corner = 0; corner < run.triangleCorners.size(); corner += 3)
    {
        Polygon triangle;
        for (size_t k = 0; k < 3; ++k)
        {
            const int source = run.triangleCorners[corner + k];
            if (remap[source] < 0)
            {
                const std::pair<TESSreal, TESSreal> position(TESSreal(run.points[source][0]), TESSreal(run.points[source][1]));
                auto found = byPosition.emplace(position, int(byPosition.size()));
                if (found.second)
                {
                    tess->vertices.push_back(position.first);
                    tess->vertices.push_back(position.second);
                }
                remap[source] = found.first->second;
            }
            triangle.push_back(remap[source]);
        }
        const double area = Cross(&tess->vertices[2 * triangle[0]], &tess->vertices[2 * triangle[1]], &tess->vertices[2 * triangle[2]]);
        if (area == 0.0)
            continue;
        if (area < 0.0)
            std::swap(triangle[1], triangle[2]);
        polygons.push_back(std::move(triangle));
    }

    MergeConvexPolygons(polygons, tess->vertices, size_t(polySize));
    for (const Polygon& polygon : polygons)
    {
        for (int i = 0; i < polySize; ++i)
            tess->elements.push_back(size_t(i) < polygon.size() ? polygon[size_t(i)] : TESS_UNDEF);
    }
    tess->elementCount = int(polygons.size());
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? int(tess->vertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr ? tess->vertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? tess->elementCount : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr ? tess->elements.data() : nullptr;
}

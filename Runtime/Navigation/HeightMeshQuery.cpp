/*
 * Finds the ground height under a point by looking down from a probe above it. Height meshes are
 * checked once, when their asset is registered, so that sampling can index their arrays without
 * further tests. A query passes one running best height through the registered meshes, which lets
 * it skip bounds and tree nodes that end below that height. Terrain is sampled separately, and of
 * the two results the one nearer the probe wins.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// Lies below every finite height, so the first hit replaces it and an unchanged value means that
// nothing was found.
const float kNoHeight = -std::numeric_limits<float>::infinity();
// A triangle clipped by four half planes has at most seven corners.
const int kMaxClipPoints = 8;

// Keeps the part of the polygon in where (p[axis] - limit) * sign >= 0; answers the number of
// points left in out.
int ClipPolygon(const Vector3f* in, int count, int axis, float sign, float limit, Vector3f* out)
{
    int kept = 0;
    auto distance = [&](const Vector3f& p) { return (p[axis] - limit) * sign; };
    for (int i = 0, previous = count - 1; i < count; previous = i++)
    {
        const float dPrevious = distance(in[previous]);
        const float dCurrent = distance(in[i]);
        // An edge whose ends lie on different sides adds its crossing point. The two distances
        // then have different signs, so the division is never by zero: distances 3 and -1 put the
        // point 3 / 4 of the way along.
        if ((dPrevious >= 0.0f) != (dCurrent >= 0.0f) && kept < kMaxClipPoints)
            out[kept++] = in[previous] + (in[i] - in[previous]) * (dPrevious / (dPrevious - dCurrent));
        if (dCurrent >= 0.0f && kept < kMaxClipPoints)
            out[kept++] = in[i];
    }
    return kept;
}

// The highest point of the triangle's part inside the square of half side cellSize around probe.
bool TriangleHeight(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& probe, float cellSize, float& height)
{
    // The two buffers take turns as input and output, because a clip cannot write over corners it
    // still has to read; after four clips the result is back in first.
    Vector3f first[kMaxClipPoints] = {a, b, c};
    Vector3f second[kMaxClipPoints];
    int count = 3;
    count = ClipPolygon(first, count, 0, 1.0f, probe.x - cellSize, second);
    count = ClipPolygon(second, count, 0, -1.0f, probe.x + cellSize, first);
    count = ClipPolygon(first, count, 2, 1.0f, probe.z - cellSize, second);
    count = ClipPolygon(second, count, 2, -1.0f, probe.z + cellSize, first);
    if (count < 3)
        return false;
    // A flat polygon is highest at one of its corners, so comparing the clipped corners is enough.
    height = first[0].y;
    for (int i = 1; i < count; ++i)
        height = std::fmax(height, first[i].y);
    return true;
}
}

bool IsHeightMeshSound(const HeightMeshData& mesh)
{
    const size_t vertexCount = mesh.m_Vertices.size();
    const size_t indexCount = mesh.m_Indices.size();
    if (indexCount % 3 != 0)
        return false;
    for (int32_t index : mesh.m_Indices)
    {
        if (index < 0 || size_t(index) >= vertexCount)
            return false;
    }
    const int64_t triangleCount = int64_t(indexCount / 3);
    const int64_t nodeCount = int64_t(mesh.m_Nodes.size());
    for (int64_t k = 0; k < nodeCount; ++k)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[size_t(k)];
        // SampleMesh follows the nodes without bounds checks and relies on this test. With i >= 0
        // it reads n triangles from i on; otherwise it jumps -i nodes ahead, which may reach the
        // end but not pass it: with 5 nodes, node 2 may hold -3 but not -4.
        if (node.i >= 0 ? (node.n < 0 || int64_t(node.i) + node.n > triangleCount) : k - int64_t(node.i) > nodeCount)
            return false;
    }
    return true;
}

HeightMeshQuery::~HeightMeshQuery() = default;

void HeightMeshQuery::Init(float verticalRange, float cellSize)
{
    m_VerticalRange = verticalRange;
    // Written so that NaN also ends up at the minimum.
    m_CellSize = cellSize > 0.001f ? cellSize : 0.001f;
}

void HeightMeshQuery::AddData(int surfaceId, const std::vector<HeightMeshData>* heightMeshes, const dynamic_array<HeightmapData>* heightmaps,
                              const char* assetName)
{
    Entry entry;
    entry.heightmaps = heightmaps != nullptr && !heightmaps->empty() ? heightmaps : nullptr;
    if (heightMeshes != nullptr)
    {
        for (size_t i = 0; i < heightMeshes->size(); ++i)
        {
            // The entry keeps the address of this list element, so the list must not be
            // reallocated while it is registered.
            const HeightMeshData& mesh = (*heightMeshes)[i];
            if (IsHeightMeshSound(mesh))
                entry.heightMeshes.push_back(&mesh);
            else
                ErrorStringMsg("Height mesh %d of NavMeshData '%s' is damaged; its heights are not used.", int(i), assetName != nullptr ? assetName : "");
        }
    }
    // With nothing usable the call registers nothing, and an entry already under this ID stays.
    if (entry.heightMeshes.empty() && entry.heightmaps == nullptr)
        return;
    m_Entries[surfaceId] = std::move(entry);
}

void HeightMeshQuery::RemoveData(int surfaceId)
{
    m_Entries.erase(surfaceId);
}

bool HeightMeshQuery::GetHeight(Vector3f& point) const
{
    if (m_Entries.empty())
        return false;
    const Vector3f probe(point.x, point.y + m_VerticalRange, point.z);
    float meshHeight = 0.0f, terrainHeight = 0.0f;
    const bool onMesh = SampleHeightMeshes(probe, meshHeight);
    const bool onTerrain = SampleHeightmaps(probe, terrainHeight);
    // Both heights lie below the probe, so the nearer one is the higher one. For a point at y 1
    // and a range of 2 the probe is at 3; mesh 0.5 and terrain 1.2 are 2.5 and 1.8 away, so the
    // terrain is taken.
    if (onMesh && onTerrain)
        point.y = std::fabs(probe.y - meshHeight) < std::fabs(probe.y - terrainHeight) ? meshHeight : terrainHeight;
    else if (onMesh || onTerrain)
        point.y = onMesh ? meshHeight : terrainHeight;
    else
        return false;
    return true;
}

void HeightMeshQuery::SampleMesh(const HeightMeshData& mesh, const Vector3f& probe, float& best) const
{
    const Vector3f low = mesh.m_Bounds.GetMin(), high = mesh.m_Bounds.GetMax();
    // Bounds wholly above the probe or below the best height so far cannot improve the result.
    if (low.x > probe.x + m_CellSize || high.x < probe.x - m_CellSize || low.z > probe.z + m_CellSize || high.z < probe.z - m_CellSize ||
        low.y > probe.y || high.y < best)
        return;
    auto testTriangles = [&](int64_t first, int64_t count) {
        for (int64_t t = first; t < first + count; ++t)
        {
            const Vector3f& a = mesh.m_Vertices[size_t(mesh.m_Indices[size_t(t * 3)])];
            const Vector3f& b = mesh.m_Vertices[size_t(mesh.m_Indices[size_t(t * 3 + 1)])];
            const Vector3f& c = mesh.m_Vertices[size_t(mesh.m_Indices[size_t(t * 3 + 2)])];
            float h;
            if (TriangleHeight(a, b, c, probe, m_CellSize, h) && best < h && h < probe.y)
                best = h;
        }
    };
    const int64_t nodeCount = int64_t(mesh.m_Nodes.size());
    if (nodeCount == 0)
    {
        testTriangles(0, int64_t(mesh.m_Indices.size() / 3));
        return;
    }
    for (int64_t k = 0; k < nodeCount;)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[size_t(k)];
        const bool overlap = node.min.x <= probe.x + m_CellSize && node.max.x >= probe.x - m_CellSize && node.min.z <= probe.z + m_CellSize &&
                             node.max.z >= probe.z - m_CellSize && node.max.y >= best && node.min.y <= probe.y;
        const bool leaf = node.i >= 0;
        if (leaf && overlap)
            testTriangles(node.i, node.n);
        // Stepping by one enters the children of an overlapping node, while a missed inner node is
        // jumped over together with everything below it. A leaf has nothing below it, so it steps
        // by one either way.
        k += (overlap || leaf) ? 1 : -int64_t(node.i);
    }
}

bool HeightMeshQuery::SampleHeightMeshes(const Vector3f& probe, float& height) const
{
    float best = kNoHeight;
    for (const auto& [surfaceId, entry] : m_Entries)
    {
        for (const HeightMeshData* mesh : entry.heightMeshes)
            SampleMesh(*mesh, probe, best);
    }
    height = best;
    return best != kNoHeight;
}

bool HeightMeshQuery::SampleHeightmaps(const Vector3f& probe, float& height) const
{
    ITerrainManager* terrains = GetITerrainManager();
    // Without a terrain manager the height meshes alone decide.
    if (terrains == nullptr)
        return false;
    float best = kNoHeight;
    for (const auto& [surfaceId, entry] : m_Entries)
    {
        if (entry.heightmaps == nullptr)
            continue;
        for (const HeightmapData& heightmap : *entry.heightmaps)
        {
            float h;
            if (terrains->SampleHeight(heightmap.terrainData, heightmap.position, probe, h) && best < h && h < probe.y)
                best = h;
        }
    }
    height = best;
    return best != kNoHeight;
}

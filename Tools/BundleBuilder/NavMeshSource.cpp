/*
 * Turns the parsed blocks of a navigation mesh document into tile blobs, off-mesh links and height
 * meshes, and puts these into a NavMeshData. ReadNavMeshSource hands each block to the reader for
 * its keyword, then checks the gathered polygons, groups them by tile with tile-local vertex
 * numbers and has WriteNavTile turn each group into bytes. The first fault ends the reading: the
 * readers pass false up with a message that names the document's path and a line.
 * ApplyNavMeshSource is a separate, later step that works from the finished NavMeshSource alone.
 */
#include "Tools/BundleBuilder/NavMeshSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "Runtime/Navigation/NavTileWriter.h"
#include "Tools/BundleBuilder/SourceNumbers.h"

namespace
{
// ReadPolygon's error text spells this limit out as a digit, so the two have to change together.
const int kMaxPolygonVerts = 6;
// Bounds the areas of polygons and links alike. The messages of ReadPolygon and ReadLink repeat
// the number.
const int kMaxArea = 31;
// Triangles a leaf of a height mesh's tree holds.
const int kHeightMeshLeafTriangles = 4;

// A polygon as read, before it is cut into tiles. Its indices count through the document's whole
// vertex list, and its line is kept because the index, shape and tile checks run after all blocks
// are read.
struct SourcePolygon
{
    std::vector<int> indices;
    int area = 0;
    int line = 0;
};

// Returns false in every case, so a reader can set the message and leave in one statement.
bool FailIn(const SourceDocument& document, int line, const std::string& message, std::string& error)
{
    error = SourceError(document.path, line, message);
    return false;
}

// The whole number of a field, within [low, high].
bool ReadWhole(const SourceValue& value, int low, int high, int& out)
{
    // The text must be a number to its last character. Going through a double lets 12.0 pass as 12
    // while 12.5 fails the floor test; a NaN fails that test too, and an infinity fails the range.
    // After these checks the cast to int cannot overflow.
    if (value.kind != SourceValue::kNumber)
        return false;
    char* end = nullptr;
    const double number = std::strtod(value.text.c_str(), &end);
    if (end == value.text.c_str() || *end != '\0' || number != std::floor(number) || number < low || number > high)
        return false;
    out = int(number);
    return true;
}

// Twice the signed area of triangle a, b, c seen from above, with y ignored. With (x, z) corners
// (0, 0), (0, 1), (1, 0) it gives 1, and with b and c swapped -1. Zero means the three lie on one
// line.
float Area2D(const std::vector<Vector3f>& verts, int a, int b, int c)
{
    const Vector3f& pa = verts[size_t(a)];
    const Vector3f& pb = verts[size_t(b)];
    const Vector3f& pc = verts[size_t(c)];
    return (pc.x - pa.x) * (pb.z - pa.z) - (pb.x - pa.x) * (pc.z - pa.z);
}

bool ReadPoints(const SourceDocument& document, const SourceField& field, std::vector<Vector3f>& verts, std::string& error)
{
    for (const SourceValue& item : field.value.items)
    {
        // ReadSourceNumbers takes a field, so each list item is wrapped in one. It carries the
        // item's own line, which is also the line reported when a point in a long list is bad.
        SourceField point;
        point.name = "points";
        point.value = item;
        point.line = item.line;
        float xyz[3];
        std::string message;
        if (ReadSourceNumbers(point, 3, 3, xyz, message) != 3)
            return FailIn(document, item.line, message, error);
        // Points are appended, so a second list goes on with the numbering where the first
        // stopped.
        verts.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    return true;
}

bool ReadVertices(const SourceDocument& document, const SourceBlock& block, std::vector<Vector3f>& verts, std::string& error)
{
    for (const SourceField& field : block.fields)
    {
        if (field.name != "points" || field.value.kind != SourceValue::kList)
            return FailIn(document, field.line, "vertices give their points: points = [(x, y, z), ...]", error);
        if (!ReadPoints(document, field, verts, error))
            return false;
    }
    return true;
}

MinMaxAABB BoundsOf(const HeightMeshData& mesh, int firstTriangle, int triangleCount)
{
    // The box starts at a real corner, since starting from zero would stretch it to the origin.
    // This needs at least one triangle, and indices already checked against the vertices.
    const Vector3f& first = mesh.m_Vertices[size_t(mesh.m_Indices[size_t(firstTriangle * 3)])];
    MinMaxAABB bounds(first, first);
    for (int i = firstTriangle * 3; i < (firstTriangle + triangleCount) * 3; ++i)
        bounds.Encapsulate(mesh.m_Vertices[size_t(mesh.m_Indices[size_t(i)])]);
    return bounds;
}

// A height mesh: its points and triangles, three indices each. Its tree is a run of leaves of a
// few triangles, each with its bounds, which the height query walks in order.
bool ReadHeightMesh(const SourceDocument& document, const SourceBlock& block, HeightMeshData& mesh, std::string& error)
{
    std::vector<Vector3f> points;
    for (const SourceField& field : block.fields)
    {
        if (field.name == "points" && field.value.kind == SourceValue::kList)
        {
            if (!ReadPoints(document, field, points, error))
                return false;
        }
        else if (field.name == "triangles" && field.value.kind == SourceValue::kList)
        {
            for (const SourceValue& item : field.value.items)
            {
                int index = 0;
                if (!ReadWhole(item, 0, 0x7FFFFFFF, index))
                    return FailIn(document, field.line, "a height mesh's triangles are whole numbers from 0", error);
                mesh.m_Indices.push_back(index);
            }
        }
        else
            return FailIn(document, field.line, "a height mesh gives points = [(x, y, z), ...] and triangles = [a, b, c, ...]", error);
    }
    if (mesh.m_Indices.empty() || mesh.m_Indices.size() % 3 != 0)
        return FailIn(document, block.line, "a height mesh has triangles, three indices each", error);
    // Checked only once all fields are read, because the triangles may stand before the points.
    // ReadWhole has already refused negative indices, so the cast to size_t is sound.
    for (int32_t index : mesh.m_Indices)
    {
        if (size_t(index) >= points.size())
            return FailIn(document, block.line, "a height mesh's index " + std::to_string(index) + " is outside its points", error);
    }
    // The vertices must be in the mesh before BoundsOf runs, as it looks them up there.
    mesh.m_Vertices.assign(points.data(), points.data() + points.size());
    const int triangleCount = int(mesh.m_Indices.size() / 3);
    mesh.m_Bounds = ToAABB(BoundsOf(mesh, 0, triangleCount));
    // Leaves count in triangles, not indices, and the last one takes what is left: 10 triangles
    // give leaves starting at 0, 4 and 8, holding 4, 4 and 2.
    for (int first = 0; first < triangleCount; first += kHeightMeshLeafTriangles)
    {
        HeightMeshBVNode leaf;
        leaf.i = first;
        leaf.n = std::min(kHeightMeshLeafTriangles, triangleCount - first);
        const MinMaxAABB bounds = BoundsOf(mesh, leaf.i, leaf.n);
        leaf.min = bounds.m_Min;
        leaf.max = bounds.m_Max;
        mesh.m_Nodes.push_back(leaf);
    }
    return true;
}

bool ReadPolygon(const SourceDocument& document, const SourceBlock& block, SourcePolygon& polygon, std::string& error)
{
    polygon.line = block.line;
    for (const SourceField& field : block.fields)
    {
        if (field.name == "indices" && field.value.kind == SourceValue::kList)
        {
            for (const SourceValue& item : field.value.items)
            {
                int index = 0;
                // The upper limit also keeps the tile-local numbers given out later within 16
                // bits.
                if (!ReadWhole(item, 0, 0xFFFF, index))
                    return FailIn(document, field.line, "a polygon's indices are whole numbers from 0", error);
                polygon.indices.push_back(index);
            }
        }
        else if (field.name == "area")
        {
            if (!ReadWhole(field.value, 0, kMaxArea, polygon.area))
                return FailIn(document, field.line, "a polygon's area is a whole number from 0 to 31", error);
        }
        else
        {
            return FailIn(document, field.line, "a polygon gives indices = [a, b, c, ...] and area = n", error);
        }
    }
    // Counted after all fields, since repeated indices fields add to one list. A polygon that
    // gives no area keeps 0.
    if (polygon.indices.size() < 3 || polygon.indices.size() > size_t(kMaxPolygonVerts))
        return FailIn(document, block.line, "a polygon has 3 to 6 indices", error);
    return true;
}

bool ReadLink(const SourceDocument& document, const SourceBlock& block, AutoOffMeshLinkData& link, std::string& error)
{
    // A field left out keeps the link's default, and a repeated one overwrites the earlier value.
    // A whole number out of its range fails its branch's condition and so ends in the last branch,
    // with the general message.
    for (const SourceField& field : block.fields)
    {
        std::string message;
        float numbers[3];
        int whole = 0;
        if (field.name == "m_Start" || field.name == "m_End")
        {
            if (ReadSourceNumbers(field, 3, 3, numbers, message) != 3)
                return FailIn(document, field.line, message, error);
            (field.name == "m_Start" ? link.m_Start : link.m_End) = Vector3f(numbers[0], numbers[1], numbers[2]);
        }
        else if (field.name == "m_Radius")
        {
            if (ReadSourceNumbers(field, 1, 1, numbers, message) != 1)
                return FailIn(document, field.line, message, error);
            link.m_Radius = numbers[0];
        }
        else if (field.name == "m_LinkType" && ReadWhole(field.value, 0, 0xFFFF, whole))
            link.m_LinkType = uint16_t(whole);
        else if (field.name == "m_Area" && ReadWhole(field.value, 0, kMaxArea, whole))
            link.m_Area = uint8_t(whole);
        else if (field.name == "m_LinkDirection" && ReadWhole(field.value, 0, 0xFF, whole))
            link.m_LinkDirection = uint8_t(whole);
        else
            return FailIn(document, field.line,
                          "a link gives m_Start and m_End (x, y, z), m_Radius, m_LinkType, m_Area (0 to 31) and m_LinkDirection", error);
    }
    return true;
}
} // namespace

// Both sizes must be above zero, as they are divisors here. Results are added to what source
// already holds, and a failed call can leave half-read entries behind, so source is of use only
// after true.
bool ReadNavMeshSource(const SourceDocument& document, float tileSize, float cellSize, NavMeshSource& source, std::string& error)
{
    std::vector<Vector3f> verts;
    std::vector<SourcePolygon> polygons;
    // All blocks are read before any polygon is checked, so polygons may stand ahead of their
    // vertices. Several vertices blocks form one list with running indices.
    for (const SourceBlock& block : document.blocks)
    {
        if (block.keyword == "vertices")
        {
            if (!ReadVertices(document, block, verts, error))
                return false;
        }
        else if (block.keyword == "polygon")
        {
            polygons.emplace_back();
            if (!ReadPolygon(document, block, polygons.back(), error))
                return false;
        }
        else if (block.keyword == "link")
        {
            source.links.emplace_back();
            if (!ReadLink(document, block, source.links.back(), error))
                return false;
        }
        else if (block.keyword == "heightmesh")
        {
            source.heightMeshes.emplace_back();
            if (!ReadHeightMesh(document, block, source.heightMeshes.back(), error))
                return false;
        }
        else
        {
            return FailIn(document, block.line, "a navigation mesh holds vertices, polygon, link and heightmesh blocks", error);
        }
    }

    // Tile key (x, y) to its source: tile-local vertices by source index, and polygons.
    std::map<std::pair<int, int>, std::pair<std::map<int, uint16_t>, NavTileSource>> tiles;
    for (SourcePolygon& polygon : polygons)
    {
        const int n = int(polygon.indices.size());
        for (int index : polygon.indices)
        {
            if (index >= int(verts.size()))
                return FailIn(document, polygon.line, "a polygon's index " + std::to_string(index) + " is outside the vertices", error);
        }
        // Sums a fan of triangles from the first corner, giving twice the polygon's area with the
        // sign of its winding. The square (0, 0), (1, 0), (1, 1), (0, 1) in (x, z) has four turns
        // of -1 and a sum of -2, so it passes the turn check and is then reversed.
        float area = 0.0f;
        int positive = 0, negative = 0;
        for (int i = 0; i < n; ++i)
        {
            const float turn = Area2D(verts, polygon.indices[size_t(i)], polygon.indices[size_t((i + 1) % n)], polygon.indices[size_t((i + 2) % n)]);
            positive += turn > 0.0f;
            negative += turn < 0.0f;
            if (i >= 1 && i + 1 < n)
                area += Area2D(verts, polygon.indices[0], polygon.indices[size_t(i)], polygon.indices[size_t(i + 1)]);
        }
        // All turns must share one sign. A zero turn counts for neither, so three corners in a row
        // on one line, or a corner repeated next to itself, are refused.
        if (positive != n && negative != n)
            return FailIn(document, polygon.line, "a polygon is convex and has an area (seen from above)", error);
        // The tile writer takes the winding whose turns are positive.
        if (area < 0.0f)
            std::reverse(polygon.indices.begin(), polygon.indices.end());

        Vector3f centroid(0.0f, 0.0f, 0.0f);
        for (int index : polygon.indices)
            centroid += verts[size_t(index)];
        centroid *= 1.0f / float(n);
        // Floor rather than a plain cast keeps tiles left of zero apart: with a tile size of 10, x
        // = -5 falls in tile -1, not 0.
        const int tx = int(std::floor(centroid.x / tileSize)), ty = int(std::floor(centroid.z / tileSize));
        // Leaves room for rounding at corners that lie on a tile's edge. With a tile size of 10 it
        // is 0.001, so tile 0 takes x from -0.001 to 10.001.
        const float slack = tileSize * 1e-4f;
        for (int index : polygon.indices)
        {
            const Vector3f& p = verts[size_t(index)];
            if (p.x < tx * tileSize - slack || p.x > (tx + 1) * tileSize + slack || p.z < ty * tileSize - slack || p.z > (ty + 1) * tileSize + slack)
                return FailIn(document, polygon.line,
                              "a polygon leaves its tile (" + std::to_string(tx) + ", " + std::to_string(ty) + "), the tile of its centroid",
                              error);
        }

        // The first polygon of a tile creates its entry, so a tile without polygons gets no blob.
        // Later polygons write the same header values again.
        auto& [local, tile] = tiles[{tx, ty}];
        tile.x = tx;
        tile.y = ty;
        tile.tileSize = tileSize;
        tile.bvQuantFactor = 1.0f / cellSize;
        NavTilePolygon written;
        written.area = uint8_t(polygon.area);
        for (int index : polygon.indices)
        {
            // The map's size before insertion is the next free number, and a known index keeps the
            // one it has. In a new tile 7, 9, 12 become 0, 1, 2, and a following 9, 7, 20 becomes
            // 1, 0, 3.
            auto [it, added] = local.emplace(index, uint16_t(local.size()));
            // Coordinates are added just when a number is given out, so local vertex k has its x,
            // y, z at 3k to 3k + 2. A vertex used in two tiles is stored in both.
            if (added)
                tile.verts.insert(tile.verts.end(), {verts[size_t(index)].x, verts[size_t(index)].y, verts[size_t(index)].z});
            written.verts.push_back(it->second);
        }
        tile.polys.push_back(std::move(written));
    }
    // The map is sorted by x, then y, so the order of the blobs does not depend on the order of
    // the polygons in the document.
    for (auto& entry : tiles)
        source.tiles.push_back(WriteNavTile(entry.second.second));
    return true;
}

void ApplyNavMeshSource(const NavMeshSource& source, NavMeshData& data)
{
    std::vector<NavMeshTileData>& tiles = data.GetNavMeshTiles();
    // Old tiles are dropped first, and the links and height meshes below are assigned whole, so
    // nothing from before mixes with the source. FillObjects calls this after the object's own
    // fields are filled, so the source's contents win over tiles, links or height meshes given
    // there.
    tiles.clear();
    for (const std::vector<unsigned char>& blob : source.tiles)
    {
        tiles.emplace_back();
        tiles.back().m_MeshData.assign(blob.data(), blob.data() + blob.size());
    }
    data.GetOffMeshLinks() = source.links;
    data.GetHeightMeshes() = source.heightMeshes;
}

/*
 * Turns points and triangles into cooked bytes, turns those bytes back into convex and triangle
 * meshes, and builds height fields straight from samples. Cooking checks and reduces its input,
 * then writes the header and arrays in one fixed order; loading checks the header, counts and
 * remaining length before it sizes an array, and the contents after. Loaded meshes own copies of
 * the arrays, and Bullet's triangle objects point into those copies, so their lifetimes are tied.
 * Height fields keep their heights in two storage orders, and their Bullet shape supplies its own
 * split of each cell to box and ray queries.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include <LinearMath/btConvexHullComputer.h>

#include "Platform/PhysicsKit/KitInternals.h"

// The cooked format: a header of five 32-bit words (magic, format version, kind, vertex count,
// triangle count), the vertices (three floats each), the triangles (three 32-bit indices each) and
// each triangle's source triangle. Convex meshes have no triangles.
namespace PhysicsKit
{
namespace
{
// Stored as a native 32-bit word: the letters appear in this order on a little-endian machine, and
// bytes written with the other byte order fail the magic check.
constexpr uint32_t kCookedMagic = 0x4B4D435A; // "ZCMK"
constexpr uint32_t kCookedVersion = 1;
constexpr uint32_t kKindTriangles = 0;
constexpr uint32_t kKindConvex = 1;
// The largest triangle mesh array is 2^24 entries of 12 bytes, 201,326,592 bytes, so its size fits
// the 32-bit counts that WriteAll and ReadAll pass to the streams.
constexpr uint32_t kMaxCookedVertices = 1u << 24;
constexpr uint32_t kMaxCookedTriangles = 1u << 24;

// Written and read as raw memory, 20 bytes without padding. Changing the order or type of a field
// changes the format and calls for a new kCookedVersion.
struct Header
{
    uint32_t magic, version, kind, vertexCount, triangleCount;
};

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A short write counts as failure, and bytes already written stay in the stream.
bool WriteAll(OutputStream& stream, const void* data, size_t count)
{
    return count == 0 || stream.write(data, uint32_t(count)) == count;
}

bool ReadAll(InputStream& stream, void* data, size_t count)
{
    // Empty parts (a convex mesh's triangles) have no storage to read into.
    return count == 0 || stream.read(data, uint32_t(count)) == count;
}

// Returns false so that a caller can report and fail in one statement. The reported file and line
// are those of this helper, so call is what identifies the failing function.
bool Refuse(const char* call, const char* why)
{
    ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "%s: %s", call, why);
    return false;
}

// Keeps limit of the points: the first, then each time the one farthest from those kept.
KitVector<Vec3> FarthestPoints(const KitVector<Vec3>& points, uint32_t limit)
{
    KitVector<Vec3> kept;
    // Holds each point's squared distance to its nearest kept point. The huge start value lets the
    // first kept point set every entry.
    KitVector<float> distance(points.size(), 3.4e38f);
    size_t next = 0;
    while (kept.size() < limit && kept.size() < points.size())
    {
        const Vec3 chosen = points[next];
        kept.push_back(chosen);
        float farthest = -1.0f;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float dx = points[i].x - chosen.x, dy = points[i].y - chosen.y, dz = points[i].z - chosen.z;
            // For x positions 0, 1, 10, 4 and a limit of 3: keeping 0 gives 0, 1, 100, 16, so 10
            // is next; then 0, 1, 0, 16 remain, so 4 follows.
            distance[i] = std::min(distance[i], dx * dx + dy * dy + dz * dz);
            // The strict comparison gives ties to the lowest index, so equal input yields equal
            // output.
            if (distance[i] > farthest)
                farthest = distance[i], next = i;
        }
    }
    return kept;
}
} // namespace

// Only corners of the hull are stored; points inside it vanish, and source indices are not kept.
// Nothing is written until all checks have passed.
bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const
{
    const char* call = "Cooking::cookConvexMesh";
    if (desc.points == nullptr || desc.pointCount < 4 || desc.vertexLimit < 4)
        return Refuse(call, "at least four points and a vertex limit of four are needed");
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        if (!IsFinite(desc.points[i]))
            return Refuse(call, "a point is not finite");
    }
    btConvexHullComputer hull;
    // The hull computer reads three floats at each stride, so Vec3 must begin with x, y, z. The
    // two zeros turn off shrinking of the hull.
    hull.compute(&desc.points[0].x, int(sizeof(Vec3)), int(desc.pointCount), 0.0f, 0.0f);
    // A tetrahedron, the smallest solid, has four corners and four faces. Both counts matter: a
    // flat square has the corners but not the faces.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return Refuse(call, "the points span no volume");
    KitVector<Vec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(FromBullet(hull.vertices[i]));
    // The reduced set is a subset of the hull's corners, so the cooked shape never reaches outside
    // the original one.
    if (vertices.size() > desc.vertexLimit)
        vertices = FarthestPoints(vertices, desc.vertexLimit);
    const Header header{kCookedMagic, kCookedVersion, kKindConvex, uint32_t(vertices.size()), 0};
    return WriteAll(stream, &header, sizeof(header)) && WriteAll(stream, vertices.data(), vertices.size() * sizeof(Vec3));
}

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    const char* call = "Cooking::cookTriangleMesh";
    // Null pointers are accepted with zero counts; such an empty mesh cooks to a header alone.
    if ((desc.points == nullptr && desc.pointCount != 0) || (desc.triangles == nullptr && desc.triangleCount != 0))
        return Refuse(call, "points or triangles are missing");
    if (desc.pointCount > kMaxCookedVertices || desc.triangleCount > kMaxCookedTriangles)
        return Refuse(call, "too many points or triangles");
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        if (!IsFinite(desc.points[i]))
            return Refuse(call, "a point is not finite");
    }
    KitVector<uint32_t> triangles;
    KitVector<uint32_t> remap;
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = (desc.flags & kMesh16BitIndices) != 0 ? static_cast<const uint16_t*>(desc.triangles)[t * 3 + k]
                                                              : static_cast<const uint32_t*>(desc.triangles)[t * 3 + k];
        // Tested before the degenerate check, so a triangle with a repeated but invalid index
        // refuses the mesh instead of being dropped.
        if (corner[0] >= desc.pointCount || corner[1] >= desc.pointCount || corner[2] >= desc.pointCount)
            return Refuse(call, "an index lies outside the points");
        if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
            continue;
        // Exchanging two corners reverses the winding, turning (a, b, c) into (a, c, b), and with
        // it the side the normal points to.
        if ((desc.flags & kMeshFlipNormals) != 0)
            std::swap(corner[1], corner[2]);
        triangles.insert(triangles.end(), corner, corner + 3);
        // If the second of three source triangles is degenerate, remap becomes 0, 2: cooked
        // triangle 1 still leads back to source triangle 2.
        remap.push_back(t);
    }
    // The triangle count comes from remap because dropped triangles must not be counted. All
    // points are written, even unused ones, so the indices need no renumbering.
    const Header header{kCookedMagic, kCookedVersion, kKindTriangles, desc.pointCount, uint32_t(remap.size())};
    return WriteAll(stream, &header, sizeof(header)) && WriteAll(stream, desc.points, size_t(desc.pointCount) * sizeof(Vec3)) &&
           WriteAll(stream, triangles.data(), triangles.size() * sizeof(uint32_t)) &&
           WriteAll(stream, remap.data(), remap.size() * sizeof(uint32_t));
}

namespace
{
// Reads and checks the header and the vertices; the stream must then hold exactly the rest.
bool ReadCooked(InputStream& stream, uint32_t kind, Header& header, KitVector<Vec3>& vertices, KitVector<uint32_t>& triangles,
                KitVector<uint32_t>& remap, const char* call)
{
    if (!ReadAll(stream, &header, sizeof(header)))
        return Refuse(call, "the cooked bytes are cut");
    if (header.magic != kCookedMagic || header.version != kCookedVersion || header.kind != kind)
        return Refuse(call, "the bytes are no cooked mesh of this kind");
    if (header.vertexCount > kMaxCookedVertices || header.triangleCount > kMaxCookedTriangles ||
        (kind == kKindConvex && (header.vertexCount < 4 || header.vertexCount > 256 || header.triangleCount != 0)))
        return Refuse(call, "the cooked counts are out of range");
    // The counts are checked against the bytes before anything is made of them.
    const uint64_t expected = uint64_t(header.vertexCount) * sizeof(Vec3) + uint64_t(header.triangleCount) * 4 * sizeof(uint32_t);
    // Each triangle takes four words, three indices and its source. With 8 vertices and 12
    // triangles, 96 + 192 = 288 bytes must remain; more is refused as well, so a stream cannot
    // hold another mesh behind this one.
    if (expected > stream.getRemaining())
        return Refuse(call, "the cooked bytes are cut");
    if (expected < stream.getRemaining())
        return Refuse(call, "the cooked bytes run past their mesh");
    vertices.resize(header.vertexCount);
    triangles.resize(size_t(header.triangleCount) * 3);
    remap.resize(header.triangleCount);
    if (!ReadAll(stream, vertices.data(), vertices.size() * sizeof(Vec3)) ||
        !ReadAll(stream, triangles.data(), triangles.size() * sizeof(uint32_t)) ||
        !ReadAll(stream, remap.data(), remap.size() * sizeof(uint32_t)))
        return Refuse(call, "the cooked bytes are cut");
    for (const Vec3& vertex : vertices)
    {
        if (!IsFinite(vertex))
            return Refuse(call, "a cooked vertex is not finite");
    }
    // Bullet later uses these indices to address the vertex array, so each must be below
    // vertexCount.
    for (uint32_t index : triangles)
    {
        if (index >= header.vertexCount)
            return Refuse(call, "a cooked index lies outside the vertices");
    }
    return true;
}

// The volume inside the hull of the points, from the tetrahedra its faces make with a point inside.
float HullVolume(const KitVector<Vec3>& points)
{
    btConvexHullComputer hull;
    hull.compute(&points[0].x, int(sizeof(Vec3)), int(points.size()), 0.0f, 0.0f);
    btVector3 inside(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < hull.vertices.size(); ++i)
        inside += hull.vertices[i];
    // The mean of the corners lies inside a convex hull. The max avoids dividing by zero for an
    // empty hull, whose volume stays 0.
    inside /= float(std::max(1, hull.vertices.size()));
    float volume = 0.0f;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btVector3& a = hull.vertices[first->getSourceVertex()];
        // Walks the face as a fan around its first corner: a face a, b, c, d gives (a, b, c) and
        // (a, c, d), and the edge returning to a ends the loop.
        for (const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace(); edge->getTargetVertex() != first->getSourceVertex();
             edge = edge->getNextEdgeOfFace())
        {
            const btVector3& b = hull.vertices[edge->getSourceVertex()];
            const btVector3& c = hull.vertices[edge->getTargetVertex()];
            // The absolute value makes the sum independent of face winding. A unit cube gives 12
            // tetrahedra of 1/12 each, 1 in total.
            volume += std::fabs((a - inside).dot((b - inside).cross(c - inside))) / 6.0f;
        }
    }
    return volume;
}

// Copies bytes, so T must be trivially copyable. Null means either no values or a failed
// allocation; other results must be freed with KitObject::operator delete.
template<class T>
T* CopyOut(const KitVector<T>& values)
{
    if (values.empty())
        return nullptr;
    auto* copy = static_cast<T*>(KitObject::operator new(values.size() * sizeof(T)));
    if (copy != nullptr)
        std::memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}
} // namespace

ConvexMesh* Physics::createConvexMesh(InputStream& stream)
{
    Header header{};
    KitVector<Vec3> vertices;
    KitVector<uint32_t> triangles, remap;
    if (!ReadCooked(stream, kKindConvex, header, vertices, triangles, remap, "Physics::createConvexMesh"))
        return nullptr;
    auto* mesh = new ConvexMesh();
    if (mesh == nullptr)
        return nullptr;
    mesh->m_Vertices = CopyOut(vertices);
    mesh->m_VertexCount = header.vertexCount;
    // The format stores no volume, so each load computes the hull again from the cooked vertices.
    mesh->m_Volume = HullVolume(vertices);
    return mesh;
}

TriangleMesh* Physics::createTriangleMesh(InputStream& stream)
{
    Header header{};
    KitVector<Vec3> vertices;
    KitVector<uint32_t> triangles, remap;
    if (!ReadCooked(stream, kKindTriangles, header, vertices, triangles, remap, "Physics::createTriangleMesh"))
        return nullptr;
    auto* mesh = new TriangleMesh();
    if (mesh == nullptr)
        return nullptr;
    mesh->m_Vertices = CopyOut(vertices);
    mesh->m_Triangles = CopyOut(triangles);
    mesh->m_Remap = CopyOut(remap);
    mesh->m_VertexCount = header.vertexCount;
    mesh->m_TriangleCount = header.triangleCount;
    // An empty mesh gets no Bullet objects, so users of m_Objects must allow for null.
    if (header.triangleCount > 0 && (mesh->m_Objects = new MeshObjects()) != nullptr)
    {
        btIndexedMesh part;
        part.m_numTriangles = int(header.triangleCount);
        // Bullet keeps these pointers instead of copying the data, so the mesh's own arrays must
        // outlive the array and tree.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_Triangles);
        part.m_triangleIndexStride = 3 * int(sizeof(uint32_t));
        part.m_numVertices = int(header.vertexCount);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Vertices);
        part.m_vertexStride = int(sizeof(Vec3));
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        mesh->m_Objects->array = new btTriangleIndexVertexArray();
        if (mesh->m_Objects->array != nullptr)
        {
            mesh->m_Objects->array->addIndexedMesh(part, PHY_INTEGER);
            // The tree is built within this constructor, which reads the triangles, so the indexed
            // mesh must be added first.
            mesh->m_Objects->tree = new btBvhTriangleMeshShape(mesh->m_Objects->array, true, true);
        }
        // Records how neighbouring triangles meet, for correcting contact normals at shared edges.
        // The call also attaches the map to the tree, which does not own it.
        if (mesh->m_Objects->tree != nullptr && (mesh->m_Objects->edges = new btTriangleInfoMap()) != nullptr)
            btGenerateInternalEdgeInfo(mesh->m_Objects->tree, mesh->m_Objects->edges);
    }
    return mesh;
}

// Two rows and two columns make the smallest cell. The product is taken in 64 bits, since 65536 by
// 65536 would wrap to 0 in 32; 16384 by 16384 is exactly the limit.
bool HeightFieldDesc::isValid() const
{
    return rows >= 2 && columns >= 2 && format == kHeightFieldS16TM && samples != nullptr &&
           sampleStride >= sizeof(HeightFieldSample) && std::isfinite(thickness) && std::isfinite(convexEdgeThreshold) &&
           convexEdgeThreshold >= 0.0f && uint64_t(rows) * columns <= (uint64_t(1) << 28);
}

HeightField* Physics::createHeightField(const HeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createHeightField: invalid descriptor");
        return nullptr;
    }
    auto* field = new HeightField();
    if (field == nullptr)
        return nullptr;
    const size_t count = size_t(desc.rows) * desc.columns;
    field->m_Samples = static_cast<HeightFieldSample*>(KitObject::operator new(count * sizeof(HeightFieldSample)));
    field->m_BulletHeights = static_cast<int16_t*>(KitObject::operator new(count * sizeof(int16_t)));
    if (field->m_Samples == nullptr || field->m_BulletHeights == nullptr)
    {
        field->release();
        return nullptr;
    }
    field->m_Rows = desc.rows;
    field->m_Columns = desc.columns;
    field->m_Thickness = desc.thickness;
    field->m_ConvexEdgeThreshold = desc.convexEdgeThreshold;
    field->m_Flags = desc.flags;
    const auto* bytes = static_cast<const unsigned char*>(desc.samples);
    for (uint32_t r = 0; r < desc.rows; ++r)
    {
        for (uint32_t c = 0; c < desc.columns; ++c)
        {
            HeightFieldSample sample;
            // The stride lets samples sit inside larger records, and memcpy reads them without
            // needing alignment.
            std::memcpy(&sample, bytes + (size_t(r) * desc.columns + c) * desc.sampleStride, sizeof(sample));
            // The two arrays are transposed: with 3 rows and 4 columns, sample (2, 1) goes to
            // index 2 * 4 + 1 = 9 here and 1 * 3 + 2 = 5 in the Bullet heights.
            field->m_Samples[size_t(r) * desc.columns + c] = sample;
            // Bullet walks x (rows) fastest.
            field->m_BulletHeights[size_t(c) * desc.rows + r] = sample.height;
            // Seeding from the first sample keeps the range exact: heights from 100 to 200 give
            // those bounds, whatever the members held before.
            const bool first = r == 0 && c == 0;
            field->m_MinHeight = first ? sample.height : std::min(field->m_MinHeight, sample.height);
            field->m_MaxHeight = first ? sample.height : std::max(field->m_MaxHeight, sample.height);
        }
    }
    return field;
}

// Rows run along x, columns along z, and y is up. Bullet reads the field's height array in place,
// so the field must outlive this shape. Bullet centres the shape vertically on the middle of
// minimum and maximum.
CellDiagonalHeightField::CellDiagonalHeightField(const HeightField& field, int16_t minimum, int16_t maximum)
    : btHeightfieldTerrainShape(int(field.getNbRows()), int(field.getNbColumns()), ShapeAccess::bulletHeights(field), 1.0f,
                                float(minimum), float(maximum), 1, false),
      m_Field(field)
{
}

// Needs row and column below their last index, since the cell also reads the next sample each way.
void CellDiagonalHeightField::processCell(btTriangleCallback& callback, int row, int column) const
{
    const bool flag = (m_Field.getSample(uint32_t(row), uint32_t(column)).materialIndex0 & kHeightFieldTessellationFlag) != 0;
    btVector3 corner00, corner01, corner10, corner11;
    getVertex(row, column, corner00);
    getVertex(row, column + 1, corner01);
    getVertex(row + 1, column, corner10);
    getVertex(row + 1, column + 1, corner11);
    // With the flag the diagonal joins 00 and 11, giving (00, 01, 11) and (00, 11, 10); without it
    // 01 and 10, giving (00, 01, 10) and (10, 01, 11). All four wind the same way.
    btVector3 first[3] = {corner00, corner01, flag ? corner11 : corner10};
    btVector3 second[3] = {flag ? corner00 : corner10, flag ? corner11 : corner01, flag ? corner10 : corner11};
    // The ids encode the cell: cell (3, 5) reports (6, 5) and (7, 5), so halving the first id
    // gives the row and its low bit the triangle.
    callback.processTriangle(first, 2 * row, column);
    callback.processTriangle(second, 2 * row + 1, column);
}

void CellDiagonalHeightField::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                                  const btVector3& aabbMax) const
{
    // The box in sample units, widened by a cell: it may fall between samples.
    const btVector3 unscale(1.0f / m_localScaling.x(), 1.0f / m_localScaling.y(), 1.0f / m_localScaling.z());
    int low[3], high[3];
    // Adding m_localOrigin moves from the centred shape to sample coordinates, which start at
    // zero.
    quantizeWithClamp(low, aabbMin * unscale + m_localOrigin, 0);
    quantizeWithClamp(high, aabbMax * unscale + m_localOrigin, 1);
    // The upper bounds are exclusive because the last row and column start no cell. With 5 rows
    // and a box from 1 to 2, rows 0, 1 and 2 are visited. Height is not compared, so the callback
    // may receive triangles above or below the box.
    const int firstRow = std::max(0, low[0] - 1), lastRow = std::min(m_heightStickWidth - 1, high[0] + 1);
    const int firstColumn = std::max(0, low[2] - 1), lastColumn = std::min(m_heightStickLength - 1, high[2] + 1);
    for (int column = firstColumn; column < lastColumn; ++column)
        for (int row = firstRow; row < lastRow; ++row)
            processCell(*callback, row, column);
}

namespace
{
// Bullet's ray walk names each cell it crosses (row, column) with its own split; the cell's own
// triangles are tested instead, once per cell.
class CellRayWalk final : public btTriangleCallback
{
public:
    CellRayWalk(const CellDiagonalHeightField& field, btTriangleRaycastCallback& ray) : m_Field(field),
                                                                                        m_Ray(ray) {}
    // The triangle passed in is ignored; only its cell matters. Both halves of a cell arrive in
    // succession, so remembering the last cell suffices to skip the second.
    void processTriangle(btVector3*, int row, int column) override
    {
        if (row == m_Row && column == m_Column)
            return;
        m_Row = row;
        m_Column = column;
        m_Field.processCell(m_Ray, row, column);
    }

private:
    const CellDiagonalHeightField& m_Field;
    btTriangleRaycastCallback& m_Ray;
    int m_Row = -1;
    int m_Column = -1;
};

class NearestCrossing final : public btTriangleRaycastCallback
{
public:
    NearestCrossing(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    // Bullet takes the returned fraction as the new limit and reports only nearer crossings, so
    // the last normal stored is the nearest one. After a hit at 0.4, one at 0.5 is not reported.
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override
    {
        hit = true;
        m_Normal = normal;
        return fraction;
    }
    bool hit = false;
    btVector3 m_Normal;
};
} // namespace

// On a miss fraction and normal are left untouched. On a hit fraction runs from 0 at from to 1 at
// to.
bool CellDiagonalHeightField::raycast(const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) const
{
    NearestCrossing nearest(from, to);
    CellRayWalk walk(*this, nearest);
    performRaycast(&walk, from, to);
    if (!nearest.hit)
        return false;
    fraction = nearest.m_hitFraction;
    normal = nearest.m_Normal;
    return true;
}

HeightFieldSample HeightField::getSample(uint32_t row, uint32_t column) const
{
    // Outside the grid the answer is an all-zero sample, which a caller cannot tell from a stored
    // one.
    if (row >= m_Rows || column >= m_Columns)
        return HeightFieldSample{0, 0, 0};
    return m_Samples[size_t(row) * m_Columns + column];
}

HeightField::~HeightField()
{
    KitObject::operator delete(m_Samples);
    KitObject::operator delete(m_BulletHeights);
}

void SharedKitObject::release()
{
    // The release that drops the count to zero destroys the object, so a caller must not use its
    // pointer afterwards.
    if (--m_References == 0)
        delete this;
}

ConvexMesh::~ConvexMesh()
{
    KitObject::operator delete(m_Vertices);
}

TriangleMesh::~TriangleMesh()
{
    if (m_Objects != nullptr)
    {
        // Users go before what they point to: the tree refers to the edge map and the array, and
        // the array to the vertices and indices freed last.
        delete m_Objects->tree;
        delete m_Objects->edges;
        delete m_Objects->array;
        delete m_Objects;
    }
    KitObject::operator delete(m_Vertices);
    KitObject::operator delete(m_Triangles);
    KitObject::operator delete(m_Remap);
}
} // namespace PhysicsKit

#pragma once

// PhysicsKit meshes: cooked convex and triangle meshes and height fields, shared by the shapes
// that use them, and the byte streams cooking writes and meshes are read from.

#include <cstdint>

#include "Platform/PhysicsKit/Foundation.h"

namespace PhysicsKit
{
// Where cooking writes its bytes and where meshes are read from.
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

class InputStream
{
public:
    virtual ~InputStream() = default;
    // Copies up to count bytes; answers how many.
    virtual uint32_t read(void* destination, uint32_t count) = 0;
    // The bytes left to read.
    virtual uint32_t getRemaining() const = 0;
};

struct ConvexMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    // The hull keeps at most this many of its vertices.
    uint32_t vertexLimit = 256;
};

enum MeshFlag : uint32_t
{
    kMeshFlipNormals = 0x1,
    kMesh16BitIndices = 0x2
};

struct TriangleMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    // Three indices a triangle, 16-bit with kMesh16BitIndices, else 32-bit.
    const void* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t flags = 0;
};

// A kit object shared by its creator and the shapes that use it: release drops the creator's
// reference, and the object goes with the last user.
class SharedKitObject : public KitObject
{
public:
    void release();
    uint32_t getReferenceCount() const { return m_References; }

protected:
    friend class RigidActor;
    friend class Shape;
    friend struct ShapeAccess;
    SharedKitObject() = default;
    virtual ~SharedKitObject() = default;
    void acquire() { ++m_References; }
    uint32_t m_References = 1;
};

struct MeshObjects;

// Cooked meshes, shared by the shapes that use them.
class ConvexMesh : public SharedKitObject
{
public:
    uint32_t getNbVertices() const { return m_VertexCount; }
    const Vec3* getVertices() const { return m_Vertices; }
    // The hull's volume.
    float getVolume() const { return m_Volume; }

private:
    friend class Physics;
    ConvexMesh() = default;
    ~ConvexMesh() override;
    Vec3* m_Vertices = nullptr;
    uint32_t m_VertexCount = 0;
    float m_Volume = 0.0f;
};

class TriangleMesh : public SharedKitObject
{
public:
    uint32_t getNbVertices() const { return m_VertexCount; }
    const Vec3* getVertices() const { return m_Vertices; }
    uint32_t getNbTriangles() const { return m_TriangleCount; }
    // Three 32-bit indices a triangle.
    const uint32_t* getTriangles() const { return m_Triangles; }
    // The source triangle of each cooked triangle.
    const uint32_t* getTrianglesRemap() const { return m_Remap; }

private:
    friend class Physics;
    friend struct ShapeAccess;
    TriangleMesh() = default;
    ~TriangleMesh() override;
    Vec3* m_Vertices = nullptr;
    uint32_t* m_Triangles = nullptr;
    uint32_t* m_Remap = nullptr;
    uint32_t m_VertexCount = 0;
    uint32_t m_TriangleCount = 0;
    // The Bullet mesh and its bounding-volume tree, shared by every shape of the mesh.
    MeshObjects* m_Objects = nullptr;
};

enum HeightFieldFormat : uint32_t
{
    // 32-bit samples: a signed 16-bit height, then two material bytes.
    kHeightFieldS16TM = 1
};

// Bit 7 of a sample's first material byte: the sample's cell is split along the other diagonal.
constexpr uint8_t kHeightFieldTessellationFlag = 0x80;

struct HeightFieldSample
{
    int16_t height;
    uint8_t materialIndex0;
    uint8_t materialIndex1;
};

// rows x columns samples, sample (r, c) at byte (r * columns + c) * sampleStride; rows run along
// x and columns along z of the shape's frame, heights along y.
struct HeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t format = kHeightFieldS16TM;
    uint32_t sampleStride = 0;
    const void* samples = nullptr;
    // Below zero the field extends downwards from its surface; stored only.
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;
    // At least 2 x 2 samples of the one format, a stride that holds a sample, finite values.
    bool isValid() const;
};

class HeightField : public SharedKitObject
{
public:
    uint32_t getNbRows() const { return m_Rows; }
    uint32_t getNbColumns() const { return m_Columns; }
    HeightFieldSample getSample(uint32_t row, uint32_t column) const;
    float getThickness() const { return m_Thickness; }
    float getConvexEdgeThreshold() const { return m_ConvexEdgeThreshold; }
    uint32_t getFlags() const { return m_Flags; }

private:
    friend class Physics;
    friend struct ShapeAccess;
    HeightField() = default;
    ~HeightField() override;
    HeightFieldSample* m_Samples = nullptr;
    // The heights column by column, as Bullet reads them.
    int16_t* m_BulletHeights = nullptr;
    uint32_t m_Rows = 0;
    uint32_t m_Columns = 0;
    int16_t m_MinHeight = 0;
    int16_t m_MaxHeight = 0;
    float m_Thickness = -1.0f;
    float m_ConvexEdgeThreshold = 0.0f;
    uint32_t m_Flags = 0;
};
} // namespace PhysicsKit

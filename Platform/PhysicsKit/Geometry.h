#pragma once

// PhysicsKit geometry: the shape of a kit shape in its own frame, and bounds.

#include <cstdint>

#include "Platform/PhysicsKit/Foundation.h"

namespace PhysicsKit
{
class ConvexMesh;
class TriangleMesh;
class HeightField;

enum GeometryType : uint32_t
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
    kGeometryInvalid = 0xFFFFFFFFu
};

// A shape's geometry in its own frame. The capsule lies along x: halfHeight is half the length of
// the cylinder between its caps. Mesh geometries scale their mesh along the shape's axes; a height
// field's sample (r, c) lies at (r * rowScale, height * heightScale, c * columnScale).
struct Geometry
{
    GeometryType type = kGeometryInvalid;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    Vec3 halfExtents;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    HeightField* heightField = nullptr;
    Vec3 meshScale{1.0f, 1.0f, 1.0f};
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;

    static Geometry Sphere(float radius);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Convex(ConvexMesh& mesh, const Vec3& scale);
    static Geometry Triangles(TriangleMesh& mesh, const Vec3& scale);
    static Geometry Heights(HeightField& field, float heightScale, float rowScale, float columnScale);
    // Finite, positive sizes and scales of a supported type, with its mesh or field.
    bool isValid() const;
};

struct Bounds
{
    Vec3 minimum;
    Vec3 maximum;
};
} // namespace PhysicsKit

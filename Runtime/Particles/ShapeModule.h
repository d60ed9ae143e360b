#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class Matrix4x4f;
class Mesh;
class MeshUserNode;
class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// One vertex of the emission mesh as shaping reads it.
struct ShapeMeshVertex
{
    Vector3f position;
    // Zero when the mesh has no normals.
    Vector3f normal;
    // White when the mesh has no colours.
    ColorRGBA32 color;
};

struct ShapeMeshTriangle
{
    float area;
    uint16_t indices[3];
};

// Where new particles start and which way they move: a point in or on one of thirteen shapes is
// added to each new particle's position and its velocity turned (keeping its length) into the
// shape's direction. Every draw comes from the module's own generator, particle after particle,
// so a fixed seed repeats the pattern on every restart. Owned by its particle system; the mesh
// caches are built on the main thread and only read while shaping.
class ShapeModule : public ParticleSystemModule
{
public:
    enum Type
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemisphere = 2,
        kHemisphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
        kConeShell = 7,
        kConeVolume = 8,
        kConeVolumeShell = 9,
        kCircle = 10,
        kCircleEdge = 11,
        kSingleSidedEdge = 12,
        kTypeCount = 13
    };
    enum Placement
    {
        kVertex = 0,
        kEdge = 1,
        kTriangle = 2
    };

    ShapeModule();
    ~ShapeModule() override;

    // Clamps every field into its range.
    void CheckConsistency();
    // Remembers owner, links it into m_Mesh's users (so the mesh's change and delete messages reach
    // it), builds the mesh cache and reseeds. Main thread.
    void AwakeFromLoad(ParticleSystem& owner, const ParticleSystemSettings& settings);
    // Seeds the generator with the system's seed, or the next automatic seed when that is 0.
    void ResetSeed(const ParticleSystemSettings& settings);
    // Caches the linked mesh's vertices and its first sub-mesh's triangles (strips converted);
    // an unusable mesh is dropped and mesh emission does nothing. Main thread.
    void BuildMeshCache();
    // The mesh is being destroyed: mesh emission does nothing until the next AwakeFromLoad.
    void DidDeleteMesh();
    void UnlinkMesh();

    // Shapes particles [from, count) of particles; matrix is the identity for local simulation and
    // the system's localToWorld for world simulation.
    void Start(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t from);
    // Widens box (the emitter's closed-form bounds) by the emission volume scaled by emitterScale and
    // by travel from near to far along the possible start directions.
    void GetProceduralBounds(MinMaxAABB& box, const Vector3f& emitterScale, float near, float far) const;

    bool HasUsableMesh() const { return m_CachedMesh != nullptr && !m_Vertices.empty() && !m_Triangles.empty(); }
    const dynamic_array<ShapeMeshVertex>& GetMeshVertices() const { return m_Vertices; }
    const dynamic_array<ShapeMeshTriangle>& GetMeshTriangles() const { return m_Triangles; }

    int type;
    float radius;
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    float arc;
    int placementMode;
    PPtr<Mesh> m_Mesh;
    bool randomDirection;
    XorShiftRandom random;

    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // Older cones always started in a random direction within the cone.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && type == kCone)
            randomDirection = true;
        CheckConsistency();
    }

private:
    struct Sample
    {
        Vector3f position;
        Vector3f direction;
    };
    // A point and direction of the chosen shape; false when the shape gives nothing (mesh emission
    // without a usable mesh). color receives the mesh sample's colour; ownRandomDirection is set for
    // the cones, which keep a random direction inside themselves. wall holds the sine and cosine
    // of the cones' half-angle, worked out once per emission.
    struct ConeWall
    {
        float sinAlpha;
        float cosAlpha;
    };
    bool SampleShape(Sample& sample, ColorRGBA32& color, bool& ownRandomDirection, const ConeWall& wall);
    bool SampleMesh(Sample& sample, ColorRGBA32& color);
    // A direction from two draws (z, then the angle around z).
    Vector3f SphereDirection();
    // A point of the unit disc from two draws: its angle, then its distance (area-uniform).
    void DrawDiscPoint(float& phi, float& rho);

    Mesh* m_CachedMesh;
    dynamic_array<ShapeMeshVertex> m_Vertices;
    dynamic_array<ShapeMeshTriangle> m_Triangles;
    float m_TotalArea;
    // The mesh's bounds when cached, so that jobs never read the mesh itself.
    AABB m_MeshBounds;
    std::unique_ptr<MeshUserNode> m_MeshUser;
    ParticleSystem* m_Owner;
};

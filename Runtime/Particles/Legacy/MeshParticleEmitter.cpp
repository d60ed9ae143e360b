/*
 * Starts particles on the surface of a mesh. SetupParticles receives the range of new particles
 * from ParticleEmitter::AddParticles, wraps the mesh in a MeshSource, picks one sampling mode for
 * the whole batch and then fills the particles one by one. The sample supplies a point and a
 * normal; the base class helpers supply energy, emitter movement, random motion and look. Those
 * helpers build on each other's results, so their order matters. Random numbers come from one
 * generator shared by all mesh emitters, which is why the order of draws affects what follows.
 */
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(MeshParticleEmitter)

namespace
{
// Where a particle starts on the mesh: the point and, when the mesh has normals, the normal.
struct MeshSample
{
    Vector3f point;
    Vector3f normal;
};

// The readable parts of the emission mesh; positions null when the mesh cannot be used.
struct MeshSource
{
    StridedChannel<const Vector3f> positions{nullptr, 0};
    StridedChannel<const Vector3f> normals{nullptr, 0};
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    int topology = kPrimitiveTriangles;

    // An early return leaves positions null, so Usable() is the one test callers need before
    // reading counts, indices or vertices. Just sub-mesh 0 is used.
    explicit MeshSource(const Mesh* mesh)
    {
        if (mesh == nullptr || mesh->GetSubMeshCount() < 1 || mesh->GetSubMeshRecord(0).indexCount == 0 ||
            mesh->GetVertexCount() == 0)
            return;
        positions = mesh->GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        indices = mesh->GetSubMeshIndexData(0);
        if (positions.data == nullptr || indices == nullptr)
        {
            // Vertices without indices count as unusable too, so the pointer is cleared again to
            // make Usable() false.
            positions.data = nullptr;
            return;
        }
        normals = mesh->GetStridedChannelConst<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
        indexCount = mesh->GetSubMeshRecord(0).indexCount;
        vertexCount = mesh->GetVertexCount();
        topology = mesh->GetSubMeshRecord(0).topology;
    }

    bool Usable() const { return positions.data != nullptr; }

    // Without normals the sample carries a zero normal, which later adds no speed along the
    // surface. The vertex must be below vertexCount; nothing is checked here.
    MeshSample AtVertex(uint32_t vertex) const
    {
        return {positions.At(vertex), normals.data != nullptr ? normals.At(vertex) : Vector3f(0.0f, 0.0f, 0.0f)};
    }

    // Weights a and b on the first two vertices, the rest on the third.
    MeshSample Interpolate(uint32_t i0, uint32_t i1, uint32_t i2, float a, float b) const
    {
        // The three weights sum to 1: a = 0.2 and b = 0.3 leave c = 0.5. The blended normal may be
        // shorter than 1, so SetupParticles normalises it after the transform.
        const MeshSample s0 = AtVertex(i0), s1 = AtVertex(i1), s2 = AtVertex(i2);
        const float c = 1.0f - a - b;
        return {s0.point * a + s1.point * b + s2.point * c, s0.normal * a + s1.normal * b + s2.normal * c};
    }

    // Tests the strip triangle that ends at index j, so j must be at least 2 and below indexCount.
    bool StripTriangleIsDegenerate(uint32_t j) const
    {
        return indices[j - 2] == indices[j - 1] || indices[j - 1] == indices[j] || indices[j - 2] == indices[j];
    }

    // A strip of which every triangle repeats a vertex has no point to offer.
    bool StripHasTriangle() const
    {
        for (uint32_t j = 2; j < indexCount; ++j)
        {
            if (!StripTriangleIsDegenerate(j))
                return true;
        }
        return false;
    }
};

// Two draws folded into the triangle's half of the unit square.
void DrawTriangleWeights(XorShiftRandom& random, float& a, float& b)
{
    a = random.GetFloat();
    b = random.GetFloat();
    // Draws of 0.8 and 0.6 sum to 1.4 and become 0.2 and 0.4, leaving 0.4 for the third vertex.
    // Without the fold that third weight would be negative and the point would lie outside the
    // triangle.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
}

} // namespace

// The vertexCursor also survives, so systematic emission carries on from the vertex it had
// reached.
void MeshParticleEmitter::Reset()
{
    ParticleEmitter::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                                         size_t firstIndex)
{
    XorShiftRandom& random = GetLegacyParticleRandom(kMeshParticleEmitterRandom);
    const MeshSource source(m_Mesh.Resolve());
    Matrix4x4f scale;
    GetGameObject().GetTransform()->GetWorldScaleMatrix(scale);
    Matrix4x4f rotationAndScale(rotation);
    rotationAndScale *= scale;
    // Normals need the inverse transpose: under a non-uniform scale the plain matrix would tilt
    // them away from the perpendicular of the surface.
    Matrix3x3f normalMatrix(rotationAndScale);
    normalMatrix.InvertTranspose();

    enum Mode
    {
        kNone,
        kUnusable,
        kSystematic,
        kTriangles,
        kStrip,
        kRandomVertex
    } mode = kUnusable;
    // With no usable mesh the mode stays kUnusable, and particles are still set up, starting from
    // the emitter's own position with a zero normal.
    if (source.Usable())
    {
        if (m_Systematic)
            mode = kSystematic;
        else if (m_InterpolateTriangles)
        {
            // Fewer than three indices, or a strip without one proper triangle, has no point to
            // choose: nothing is set up rather than reading past the indices or searching forever.
            if (source.indexCount < 3)
                mode = kNone;
            else if (source.topology == kPrimitiveTriangles)
                mode = kTriangles;
            else if (source.topology == kPrimitiveTriangleStrip)
                mode = source.StripHasTriangle() ? kStrip : kNone;
            else
                mode = kNone;
        }
        else
            mode = kRandomVertex;
    }
    if (mode == kNone)
        return;

    for (size_t i = firstIndex; i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        MeshSample sample{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
        float a, b;
        switch (mode)
        {
            case kSystematic:
                InitParticleEnergy(random, particle, m_StepDeltaTime);
                // The cursor outlives the batch while the mesh may be exchanged for a smaller one,
                // so it is checked before use. With 4 vertices it runs 0, 1, 2, 3, 0.
                if (vertexCursor < 0 || uint32_t(vertexCursor) >= source.vertexCount)
                    vertexCursor = 0;
                sample = source.AtVertex(uint32_t(vertexCursor));
                vertexCursor = uint32_t(vertexCursor) + 1 >= source.vertexCount ? 0 : vertexCursor + 1;
                break;
            case kTriangles:
            {
                InitParticleEnergy(random, particle, m_StepDeltaTime);
                // The division drops an incomplete last triangle: 7 indices give k of 0 or 1, so
                // the highest index read is 5.
                const uint32_t k = random.Get() % (source.indexCount / 3);
                DrawTriangleWeights(random, a, b);
                sample = source.Interpolate(source.indices[3 * k], source.indices[3 * k + 1], source.indices[3 * k + 2], a, b);
                break;
            }
            case kStrip:
            {
                InitParticleEnergy(random, particle, m_StepDeltaTime);
                const uint32_t count = source.indexCount;
                // With 6 indices j falls within 2 to 5, the last corner of one of the strip's 4
                // triangles.
                uint32_t j = 2 + random.Get() % (count - 2);
                while (source.StripTriangleIsDegenerate(j))
                {
                    // Draws again and then walks forward to the next proper triangle, stopping at
                    // the last index. If that one is degenerate as well, the outer loop draws
                    // anew; it can end because kStrip is chosen only when StripHasTriangle() found
                    // a triangle.
                    j = 2 + random.Get() % (count - 2);
                    while (source.StripTriangleIsDegenerate(j) && j < count - 1)
                        ++j;
                }
                DrawTriangleWeights(random, a, b);
                sample = source.Interpolate(source.indices[j - 2], source.indices[j - 1], source.indices[j], a, b);
                break;
            }
            case kRandomVertex:
                // The vertex is drawn before the energy here, the reverse of the triangle modes;
                // swapping the two would change the sequence a given generator state produces.
                sample = source.AtVertex(random.Get() % source.vertexCount);
                InitParticleEnergy(random, particle, m_StepDeltaTime);
                break;
            default:
                InitParticleEnergy(random, particle, m_StepDeltaTime);
                break;
        }

        Vector3f normal = normalMatrix.MultiplyVector3(sample.normal);
        // This holds the squared length. A zero normal skips the division and stays zero.
        const float normalLength = SqrMagnitude(normal);
        if (normalLength > 0.0f)
            normal = normal / std::sqrt(normalLength);

        // PlaceParticle assigns the position, so the mesh offset must be added after it. Likewise
        // the velocity is assigned before SetupParticleMotion adds to it, and SetupParticleLook
        // comes last because it grows the box by the finished position.
        PlaceParticle(random, particle, baseVelocity, m_StepDeltaTime);
        particle.position += rotation.MultiplyVector3(scale.MultiplyPoint3(sample.point));
        const float r = random.GetFloat();
        // With speeds 2 and 6, r = 0.25 gives 0.5 + 4.5 = 5 along the normal.
        particle.velocity = baseVelocity + normal * (m_MinNormalVelocity * r + m_MaxNormalVelocity * (1.0f - r));
        SetupParticleMotion(random, particle, rotation);
        SetupParticleLook(random, particle);
    }
}

void MeshParticleEmitter::RegisterClass()
{
    if (Object::GetClassRecord(kParticleEmitterClassID) == nullptr)
        ParticleEmitter::RegisterClass();
    Object::RegisterClass(kMeshParticleEmitterClassID, kParticleEmitterClassID, "MeshParticleEmitter",
                          sizeof(MeshParticleEmitter), &Object::ProduceHelper<MeshParticleEmitter>, false);
}

void MeshParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().levelLoaded.Register(&ResetLegacyParticleRandom<kMeshParticleEmitterRandom>);
    // The game object's mesh filter hands its mesh over.
    FilterMeshAccess access;
    // The casts are unchecked, so both functions must be handed a MeshParticleEmitter.
    access.getSharedMesh = [](Component& emitter) { return static_cast<MeshParticleEmitter&>(emitter).m_Mesh; };
    access.setSharedMesh = [](Component& emitter, PPtr<Mesh> mesh) { static_cast<MeshParticleEmitter&>(emitter).m_Mesh = mesh; };
    SetMeshParticleEmitterMeshAccess(access);
}

void MeshParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ResetLegacyParticleRandom<kMeshParticleEmitterRandom>);
    // An empty access record replaces the two functions installed by InitializeClass.
    SetMeshParticleEmitterMeshAccess(FilterMeshAccess());
}

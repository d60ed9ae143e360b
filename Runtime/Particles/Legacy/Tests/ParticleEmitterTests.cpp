/*
 * Checks the legacy emitters: how many particles a frame adds, where they start, with what
 * velocity and energy, and how the settings are stored. The count comes from the rate, the frame
 * time, a remainder carried between frames and a fixed upper limit; the ellipsoid and mesh
 * emitters then place each new particle. Almost no test adds an animator, so particles neither age
 * nor die and the array shows directly what was emitted. Random results are predicted with a
 * second generator of the same seed, which also fixes the order of the draws. Meshes are built by
 * the fixture, including ones that Mesh itself would refuse.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Particles/Legacy/Tests/LegacyParticleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
class ParticleEmitterTest : public LegacyParticleTest
{
protected:
    void TearDown() override
    {
        // The base class goes first, because the emitters it destroys refer to the meshes; in this
        // order no emitter outlives its mesh.
        LegacyParticleTest::TearDown();
        for (InstanceID id : m_Assets)
        {
            // A lookup by ID, so an asset that is already gone is simply skipped.
            if (Object* object = Object::IDToPointer(id, 0))
                DestroySingleObject(object);
        }
    }

    // A mesh of positions (and normals when given) whose first sub-mesh holds indices as stored,
    // whatever the mesh's own checks would say of them.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, int topology,
                   const std::vector<Vector3f>& normals = {})
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(mesh->GetInstanceID());
        // The normal channel is requested only when normals are given, so a test without them gets
        // a mesh that has none.
        const uint32_t channels = (1u << kShaderChannelVertex) | (normals.empty() ? 0u : 1u << kShaderChannelNormal);
        // Must precede the writes below, which need the channels to exist at the full vertex
        // count. When normals are given there must be one for each position, since both are read
        // with the same index.
        mesh->ResizeVertices(uint32_t(positions.size()), channels);
        for (uint32_t v = 0; v < positions.size(); ++v)
        {
            mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(v) = positions[v];
            if (!normals.empty())
                mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3).At(v) = normals[v];
        }
        // Stored as a strip, which takes any count, then given the topology a loaded file may name
        // for it: the mesh's own checks do not run on loaded data.
        EXPECT_TRUE(mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangleStrip));
        // The record is const to callers, so the cast is the way to change the topology alone and
        // leave the stored indices as they are.
        const_cast<SubMesh&>(mesh->GetSubMeshRecord(0)).topology = topology;
        return mesh;
    }

    // A listed mesh emitter over mesh on a new game object at position, adding about one
    // particle per 0.1 s frame.
    MeshParticleEmitter* MakeMeshEmitter(Mesh* mesh, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        auto* emitter = Add<MeshParticleEmitter>(*MakeGameObject(position), kMeshParticleEmitterClassID);
        emitter->m_Mesh = mesh;
        // 10.5 a second makes 1.05 particles in a 0.1 s frame. The small surplus keeps rounding
        // from leaving a frame just short of one, and five frames give 5.25, so still five
        // particles.
        emitter->minEmission = emitter->maxEmission = 10.5f;
        emitter->minEnergy = emitter->maxEnergy = 10.0f;
        return emitter;
    }

    std::vector<InstanceID> m_Assets;
};

// Three points at different places, so a particle's position tells which vertex it came from.
const std::vector<Vector3f> kCorners = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};

// Whether p (z = 0) lies in the triangle abc of the z = 0 plane.
bool InTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Twice the signed area of p0 p1 p2: positive when p2 lies to the left of the edge from p0 to
    // p1, negative to the right, zero on it.
    auto side = [](const Vector3f& p0, const Vector3f& p1, const Vector3f& p2) {
        return (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    };
    const float d0 = side(a, b, p), d1 = side(b, c, p), d2 = side(c, a, p);
    const float eps = 1e-5f;
    // The point is inside when it is on the same side of all three edges. Both signs are accepted,
    // since neighbouring triangles of a strip wind in opposite directions. The tolerance admits
    // points on an edge.
    return std::fabs(p.z) < eps && ((d0 >= -eps && d1 >= -eps && d2 >= -eps) || (d0 <= eps && d1 <= eps && d2 <= eps));
}

TEST_F(ParticleEmitterTest, CapacityIsRoundedForOneShotAndStreamEmitters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        bool oneShot;
        float maxEmission;
        float maxEnergy;
        size_t capacity;
    };
    // A stream's product is rounded up in single precision, where adding 0.99999994 to a whole
    // number of at least 1 reaches the next one.
    const Row rows[] = {
        {true, 10.4f, 3.0f, 10},
        {true, 10.5f, 3.0f, 11},
        {true, 20000.0f, 3.0f, 16250},
        {true, -5.0f, 3.0f, 0},
        {true, nan, 3.0f, 0},
        {false, 2.5f, 1.1f, 3},
        {false, 50.0f, 3.0f, 151},
        {false, 0.25f, 1.0f, 1},
        {false, 20000.0f, 1.0f, 16251},
        {false, -1.0f, 3.0f, 0},
        {false, 50.0f, nan, 0},
        {false, 0.0f, 3.0f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << (row.oneShot ? "one-shot " : "stream ") << row.maxEmission << " x " << row.maxEnergy);
        ParticleEmitter* emitter = MakeEmitter(row.maxEmission, row.maxEnergy);
        emitter->m_OneShot = row.oneShot;
        // Called directly instead of through RunFrame, so only this emitter runs and the frame
        // clock plays no part.
        emitter->EmitParticles(0.1f);
        EXPECT_EQ(row.capacity, emitter->GetParticles().capacity());
        EXPECT_LE(emitter->GetParticles().size(), row.capacity);
        // The capacity only grows.
        emitter->maxEmission = emitter->minEmission = 0.0f;
        // With a rate of zero the required capacity would now be 0; the array has to keep the room
        // it already has.
        emitter->EmitParticles(0.1f);
        EXPECT_EQ(row.capacity, emitter->GetParticles().capacity());
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

TEST_F(ParticleEmitterTest, NoMoreThan16250ParticlesEverLive)
{
    ParticleEmitter* emitter = MakeEmitter(20000.0f, 1.0f);
    emitter->EmitParticles(1.0f);
    // The capacity is one more than the number that may live, because rounding up comes after the
    // limit. The count is therefore held at 16250 by its own check, not by a full array.
    EXPECT_EQ(16251u, emitter->GetParticles().capacity());
    EXPECT_EQ(16250u, emitter->GetParticles().size());
    emitter->EmitParticles(1.0f);
    EXPECT_EQ(16250u, emitter->GetParticles().size());
}

TEST_F(ParticleEmitterTest, TheAccumulatorSpreadsFiftyPerSecondOverShortAndLongFrames)
{
    struct Row
    {
        float dt;
        int frames;
        size_t fewest, most;
        size_t total;
    };
    // 0.8 a frame: four frames in five add one; 2.5 a frame: two or three.
    const Row rows[] = {{0.016f, 25, 0, 1, 20}, {0.05f, 10, 2, 3, 25}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.dt);
        // A life of 100 s gives room for about 5000 particles, so the capacity does not limit the
        // counts.
        ParticleEmitter* emitter = MakeEmitter(50.0f, 100.0f);
        size_t previous = 0;
        for (int frame = 0; frame < row.frames; ++frame)
        {
            RunFrame(row.dt);
            const size_t added = emitter->GetParticles().size() - previous;
            EXPECT_GE(added, row.fewest);
            EXPECT_LE(added, row.most);
            previous = emitter->GetParticles().size();
        }
        // One particle of slack, because the carried sum may end just below or just above a whole
        // number.
        EXPECT_NEAR(double(row.total), double(previous), 1.0);
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

TEST_F(ParticleEmitterTest, AMaximumEmissionOfZeroAddsNothingButStillDrawsTheRate)
{
    ParticleEmitter* emitter = MakeEmitter(0.0f, 3.0f);
    // Each frame costs one word of the shared emitter generator even though nothing is emitted.
    // Skipping the draw would shift the numbers that emitters later in the update list receive.
    XorShiftRandom expected(5);
    for (int frame = 0; frame < 3; ++frame)
    {
        RunFrame(0.1f);
        expected.Get();
    }
    EXPECT_EQ(0u, emitter->GetParticles().size());
    EXPECT_EQ(expected.w, GetLegacyParticleRandom(kParticleEmitterRandom).w);
}

TEST_F(ParticleEmitterTest, NewParticlesInheritTheEmittersVelocityInWorldSpaceOnly)
{
    ParticleEmitter* emitter = MakeEmitter(100.0f, 10.0f);
    Transform& transform = *emitter->GetGameObject().GetTransform();
    // Moved before its first burst: that burst inherits nothing.
    transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    RunFrame(0.1f);
    ASSERT_EQ(10u, emitter->GetParticles().size());
    for (const Particle& particle : emitter->GetParticles())
    {
        EXPECT_TRUE(NearVector(Vector3f(0.0f, 0.0f, 0.0f), particle.velocity));
        EXPECT_TRUE(NearVector(Vector3f(1.0f, 0.0f, 0.0f), particle.position));
    }
    // 10 units a second at the default scale of 0.05.
    transform.SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    RunFrame(0.1f);
    ASSERT_EQ(20u, emitter->GetParticles().size());
    for (size_t i = 10; i < 20; ++i)
    {
        const Particle& particle = emitter->GetParticles()[i];
        EXPECT_TRUE(NearVector(Vector3f(0.5f, 0.0f, 0.0f), particle.velocity));
        // Spread along the path and the particle's own flight over the frame.
        EXPECT_GE(particle.position.x, 1.0f);
        // The path ends at x = 2, and a particle can have flown at most 0.5 x 0.1 = 0.05 beyond
        // that.
        EXPECT_LE(particle.position.x, 2.0f + 0.05f + 1e-5f);
    }

    // In local space the movement adds nothing, the world velocity turns into the emitter's axes
    // and both path ends are zero.
    emitter->m_UseWorldSpace = false;
    emitter->worldVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    emitter->localVelocity = Vector3f(0.0f, 2.0f, 0.0f);
    // A quarter turn about y puts world x along the emitter's local z, at right angles to
    // localVelocity. The two speeds of 1 and 2 then combine to about 2.24.
    transform.SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    RunFrame(0.1f);
    ASSERT_EQ(30u, emitter->GetParticles().size());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), emitter->currentPosition);
    // Worked out after the transform was turned, because the emitter uses the rotation it finds in
    // the frame. localVelocity is already in the emitter's axes and is added as it is.
    const Vector3f expected = Vector3f(0.0f, 2.0f, 0.0f) + transform.InverseTransformDirection(Vector3f(1.0f, 0.0f, 0.0f));
    for (size_t i = 20; i < 30; ++i)
    {
        const Particle& particle = emitter->GetParticles()[i];
        EXPECT_TRUE(NearVector(expected, particle.velocity));
        // Positions are relative to the emitter, so its jump to x = 5 must not show: a particle is
        // at most one frame's flight, about 0.22, from the origin.
        EXPECT_LE(Magnitude(particle.position), Magnitude(expected) * 0.1f + 1e-5f);
    }
}

TEST_F(ParticleEmitterTest, EllipsoidRangesFillTheVolumeOrTheSurface)
{
    const Vector3f axes(2.0f, 1.0f, 0.5f);
    for (float range : {0.0f, 1.0f})
    {
        SCOPED_TRACE(range);
        EllipsoidParticleEmitter* emitter = MakeEmitter(1000.0f, 1.0f);
        emitter->m_OneShot = true;
        // In local space, and with no velocity set, a particle's position is its offset from the
        // centre of the ellipsoid.
        emitter->m_UseWorldSpace = false;
        emitter->m_Ellipsoid = axes;
        emitter->m_MinEmitterRange = range;
        RunFrame(0.1f);
        ASSERT_EQ(1000u, emitter->GetParticles().size());
        int inner = 0;
        for (const Particle& particle : emitter->GetParticles())
        {
            const Vector3f& p = particle.position;
            // Divides each coordinate by its half axis, 2, 1 and 0.5, and takes the length, so the
            // surface lies at radius 1 whatever the direction.
            const float radius = std::sqrt(p.x * p.x / 4.0f + p.y * p.y + p.z * p.z * 4.0f);
            EXPECT_LE(radius, 1.0f + 1e-4f);
            // A range of 1 leaves only the surface, while a range of 0 lets particles start
            // anywhere from the centre outwards.
            if (range == 1.0f)
                EXPECT_NEAR(1.0f, radius, 1e-4f);
            inner += radius < 0.5f ? 1 : 0;
        }
        // Uniform in the volume: an eighth lies within half the radius.
        if (range == 0.0f)
            EXPECT_NEAR(125, inner, 40);
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

TEST_F(ParticleEmitterTest, TangentVelocityFollowsThreeDirectionsOfTheOffset)
{
    struct Row
    {
        Vector3f tangent;
        Vector3f (*direction)(const Vector3f& o);
    };
    // One component of tangentVelocity is set in each row, so each direction is seen alone. For
    // the offset (0.6, 0.8, 0) they are (0, 0, -1), (0.6, 0, -0.8) and (0.6, 0.8, 0), each of
    // length 1 and then multiplied by the speed of 2.
    const Row rows[] = {
        {Vector3f(2.0f, 0.0f, 0.0f),
         [](const Vector3f& o) { return Vector3f(o.z, 0.0f, -o.x) / std::sqrt(o.x * o.x + o.z * o.z); }},
        {Vector3f(0.0f, 2.0f, 0.0f),
         [](const Vector3f& o) { return Vector3f(o.x, 0.0f, -o.y) / std::sqrt(o.x * o.x + o.y * o.y); }},
        {Vector3f(0.0f, 0.0f, 2.0f), [](const Vector3f& o) { return o / Magnitude(o); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.tangent.x << " " << row.tangent.y << " " << row.tangent.z);
        EllipsoidParticleEmitter* emitter = MakeEmitter(20.0f, 1.0f);
        emitter->m_OneShot = true;
        emitter->m_UseWorldSpace = false;
        // A unit sphere, so no axis of the ellipsoid stretches the offset.
        emitter->m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
        emitter->tangentVelocity = row.tangent;
        RunFrame(0.1f);
        ASSERT_EQ(20u, emitter->GetParticles().size());
        // At rest apart from the tangent speed, so the position is the offset itself.
        for (const Particle& particle : emitter->GetParticles())
            EXPECT_TRUE(NearVector(row.direction(particle.position) * 2.0f, particle.velocity, 1e-4f));
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

TEST_F(ParticleEmitterTest, AOneShotEmitterBurstsOnlyWhileEmpty)
{
    ParticleEmitter* emitter = MakeEmitter(10.0f, 3.0f);
    emitter->m_OneShot = true;
    RunFrame(0.1f);
    EXPECT_EQ(10u, emitter->GetParticles().size());
    // Nothing ages these particles, so the test removes them by hand: first one, which must not
    // bring a new burst, then the rest, which must.
    emitter->GetParticles().pop_back();
    RunFrame(0.1f);
    EXPECT_EQ(9u, emitter->GetParticles().size());
    emitter->GetParticles().clear();
    RunFrame(0.1f);
    EXPECT_EQ(10u, emitter->GetParticles().size());
}

TEST_F(ParticleEmitterTest, SystematicEmissionVisitsTheVerticesInOrderAcrossFrames)
{
    MeshParticleEmitter* emitter = MakeMeshEmitter(MakeMesh(kCorners, {0, 1, 2}, kPrimitiveTriangles));
    // One particle comes in each frame, so the next vertex has to be remembered between frames.
    // Five particles over three vertices visit 0, 1, 2, 0, 1.
    emitter->m_Systematic = true;
    for (int frame = 0; frame < 5; ++frame)
        RunFrame(0.1f);
    ASSERT_EQ(5u, emitter->GetParticles().size());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(NearVector(kCorners[i % 3], emitter->GetParticles()[i].position)) << i;
}

TEST_F(ParticleEmitterTest, RandomVertexEmissionDrawsTheVertexBeforeTheEnergy)
{
    MeshParticleEmitter* emitter = MakeMeshEmitter(MakeMesh(kCorners, {0, 1, 2}, kPrimitiveTriangles), Vector3f(0.0f, 0.0f, 4.0f));
    // Makes the range 1 to 10; with equal limits the energy would not show which random word was
    // used.
    emitter->minEnergy = 1.0f;
    RunFrame(0.1f);
    ASSERT_EQ(1u, emitter->GetParticles().size());
    // Seeded like the mesh emitter's generator. Its first word belongs to the vertex, so the
    // emission rate is not drawn from this generator.
    XorShiftRandom expected(4);
    const uint32_t vertex = expected.Get() % 3;
    const float r = expected.GetFloat();
    const Particle& particle = emitter->GetParticles()[0];
    EXPECT_TRUE(NearVector(kCorners[vertex] + Vector3f(0.0f, 0.0f, 4.0f), particle.position));
    // The first limit is weighted by r and the second by 1 - r, so a small r gives a long life: r
    // = 0.25 gives 0.25 + 7.5 = 7.75.
    EXPECT_FLOAT_EQ(1.0f * r + 10.0f * (1.0f - r), particle.startEnergy);
}

TEST_F(ParticleEmitterTest, InterpolatedEmissionStartsInsideTrianglesAndStripsMovingAlongTheNormal)
{
    // The points lie in the z = 0 plane, and the normals point along z. A z coordinate can
    // therefore only come from movement along the normal.
    const std::vector<Vector3f> square = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
                                          Vector3f(1.0f, 1.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f)};
    const std::vector<Vector3f> normals(5, Vector3f(0.0f, 0.0f, 1.0f));
    struct Row
    {
        const char* name;
        std::vector<uint16_t> indices;
        int topology;
        // The triangles a particle may start in.
        std::vector<std::array<int, 3>> triangles;
    };
    const Row rows[] = {
        {"triangles", {0, 1, 2, 1, 3, 2}, kPrimitiveTriangles, {{0, 1, 2}, {1, 3, 2}}},
        // The first two triangles of the strip repeat a vertex and are skipped.
        {"strip", {0, 1, 1, 2, 3, 4}, kPrimitiveTriangleStrip, {{1, 2, 3}, {2, 3, 4}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MeshParticleEmitter* emitter = MakeMeshEmitter(MakeMesh(square, row.indices, row.topology, normals));
        emitter->m_InterpolateTriangles = true;
        emitter->m_OneShot = true;
        emitter->minEmission = emitter->maxEmission = 200.0f;
        // Equal limits leave no random part, so every particle must leave at exactly 2 along the
        // normal.
        emitter->m_MinNormalVelocity = emitter->m_MaxNormalVelocity = 2.0f;
        RunFrame(0.1f);
        ASSERT_EQ(200u, emitter->GetParticles().size());
        for (const Particle& particle : emitter->GetParticles())
        {
            EXPECT_TRUE(NearVector(Vector3f(0.0f, 0.0f, 2.0f), particle.velocity));
            // The particle's own flight over the frame lifts it off the plane: take it back.
            const Vector3f onMesh = particle.position - particle.velocity * (particle.position.z / 2.0f);
            bool inside = false;
            // Any of the row's triangles will do, since the choice is random. A start in a skipped
            // triangle of the strip would lie on one of its edges.
            for (const std::array<int, 3>& t : row.triangles)
                inside = inside || InTriangle(onMesh, square[t[0]], square[t[1]], square[t[2]]);
            EXPECT_TRUE(inside) << onMesh.x << ", " << onMesh.y;
        }
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

TEST_F(ParticleEmitterTest, AnUnusableMeshEmitsAtTheEmitter)
{
    // Has vertices but no indices, so its sub-mesh contains nothing to emit from.
    Mesh* empty = MakeMesh(kCorners, {}, kPrimitiveTriangles);
    for (Mesh* mesh : {static_cast<Mesh*>(nullptr), empty})
    {
        MeshParticleEmitter* emitter = MakeMeshEmitter(mesh, Vector3f(3.0f, 0.0f, 0.0f));
        // Set so that the zero velocity below means something: without a usable mesh there is no
        // normal to move along.
        emitter->m_MinNormalVelocity = emitter->m_MaxNormalVelocity = 2.0f;
        RunFrame(0.1f);
        ASSERT_EQ(1u, emitter->GetParticles().size());
        EXPECT_TRUE(NearVector(Vector3f(3.0f, 0.0f, 0.0f), emitter->GetParticles()[0].position));
        EXPECT_TRUE(NearVector(Vector3f(0.0f, 0.0f, 0.0f), emitter->GetParticles()[0].velocity));
        // The particle is still set up as a living one, unlike those of the next test, which stay
        // zero.
        EXPECT_GT(emitter->GetParticles()[0].energy, 0.0f);
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

TEST_F(ParticleEmitterTest, MeshesWithoutATriangleToChooseSetNoParticleUp)
{
    struct Row
    {
        const char* name;
        std::vector<uint16_t> indices;
        int topology;
        bool systematic;
    };
    // Two indices are too few for a list or a strip, a strip of pairs has a repeated vertex in
    // every triangle, and lines have no triangles at all.
    const Row rows[] = {
        {"two list indices", {0, 1}, kPrimitiveTriangles, false},
        {"two strip indices", {0, 1}, kPrimitiveTriangleStrip, false},
        {"a strip of repeated vertices", {0, 0, 1, 1, 2, 2}, kPrimitiveTriangleStrip, false},
        {"lines", {0, 1, 1, 2}, kPrimitiveLines, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MeshParticleEmitter* emitter = MakeMeshEmitter(MakeMesh(kCorners, row.indices, row.topology));
        emitter->m_InterpolateTriangles = true;
        const XorShiftRandom before = GetLegacyParticleRandom(kMeshParticleEmitterRandom);
        RunFrame(0.1f);
        ASSERT_EQ(1u, emitter->GetParticles().size());
        // Cleared with memset because the comparison covers the whole struct, padding included.
        Particle zero;
        std::memset(&zero, 0, sizeof(zero));
        EXPECT_EQ(0, std::memcmp(&zero, &emitter->GetParticles()[0], sizeof(Particle)));
        // The box is still in its empty state, where the minimum is infinity, so the zero particle
        // did not pull it towards the origin.
        EXPECT_EQ(std::numeric_limits<float>::infinity(), emitter->GetSharedInfo().aabbMin.x);
        // The mesh generator is untouched: finding no triangle costs no random word, so emitters
        // drawing later are not affected.
        EXPECT_EQ(before.w, GetLegacyParticleRandom(kMeshParticleEmitterRandom).w);
        DestroyObjectImmediately(&emitter->GetGameObject(), false);
    }
}

// The emitter as version 1 stored it: the same fields, the scale 40 times larger.
struct VersionOneEmitter
{
    // Held by reference, so the emitter must outlive this wrapper and the fields are written
    // straight from it.
    EllipsoidParticleEmitter& emitter;

    // The real emitter's type name, so that the stored data can be read back into an
    // EllipsoidParticleEmitter.
    static const char* GetTypeString() { return EllipsoidParticleEmitter::GetTypeString(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        emitter.Transfer(transfer);
        // Comes after the emitter's own transfer, so that 1 is the last version number set.
        transfer.SetVersion(1);
    }
};

TEST_F(ParticleEmitterTest, VersionOneDataDividesTheVelocityScaleBy40)
{
    EllipsoidParticleEmitter* source = MakeEmitter(5.0f, 2.0f);
    source->emitterVelocityScale = 2.0f;
    source->m_Ellipsoid = Vector3f(1.0f, 2.0f, 3.0f);
    source->m_MinEmitterRange = 0.5f;
    VersionOneEmitter old{*source};
    StoredValue<VersionOneEmitter> stored(old);
    EllipsoidParticleEmitter* read = MakeEmitter();
    stored.ReadChecked(*read);
    // 2 / 40 = 0.05. The fields checked next must come through unchanged, so the division touches
    // the scale alone.
    EXPECT_FLOAT_EQ(0.05f, read->emitterVelocityScale);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), read->m_Ellipsoid);
    EXPECT_EQ(0.5f, read->m_MinEmitterRange);
    EXPECT_EQ(5.0f, read->maxEmission);

    // The current version keeps it.
    StoredValue<EllipsoidParticleEmitter> current(*source);
    current.ReadChecked(*read);
    EXPECT_FLOAT_EQ(2.0f, read->emitterVelocityScale);
}

TEST_F(ParticleEmitterTest, StoredFieldsComeInTheirOrder)
{
    MeshParticleEmitter* emitter = MakeMeshEmitter(nullptr);
    StoredValue<MeshParticleEmitter> stored(*emitter);
    // The fields shared by all emitters come first, up to m_OneShot, followed by the mesh
    // emitter's own, with the mesh reference last.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "m_Enabled:bool", "m_Emit:bool", "minSize:float", "maxSize:float",
        "minEnergy:float", "maxEnergy:float", "minEmission:float", "maxEmission:float", "worldVelocity:Vector3f",
        "localVelocity:Vector3f", "rndVelocity:Vector3f", "emitterVelocityScale:float", "tangentVelocity:Vector3f",
        "angularVelocity:float", "rndAngularVelocity:float", "rndRotation:bool", "Simulate in Worldspace?:bool",
        "m_OneShot:bool", "m_InterpolateTriangles:bool", "m_Systematic:bool", "m_MinNormalVelocity:float",
        "m_MaxNormalVelocity:float", "m_Mesh:PPtr<Mesh>"};
    EXPECT_EQ(expected, stored.FieldNames());
}
} // namespace

// The mesh filter of the emitter's game object hands its mesh over: to an emitter added after it,
// on every change, and on load.
TEST_F(ParticleEmitterTest, TheMeshFilterHandsItsMeshToTheMeshEmitter)
{
    // Two separate meshes, compared by address; their content plays no part here.
    Mesh* first = MakeMesh(kCorners, {0, 1, 2}, kPrimitiveTriangles);
    Mesh* second = MakeMesh(kCorners, {2, 1, 0}, kPrimitiveTriangles);
    GameObject& gameObject = *MakeGameObject();
    auto* filter = Add<MeshFilter>(gameObject, kMeshFilterClassID);
    filter->SetSharedMesh(PPtr<Mesh>(first));
    auto* emitter = Add<MeshParticleEmitter>(gameObject, kMeshParticleEmitterClassID);
    EXPECT_EQ(first, emitter->m_Mesh.Resolve());
    filter->SetSharedMesh(PPtr<Mesh>(second));
    EXPECT_EQ(second, emitter->m_Mesh.Resolve());
    // Puts the wrong mesh back on purpose. Otherwise the emitter would already hold the second
    // one, and the check after loading would pass even if the filter did nothing.
    emitter->m_Mesh = first;
    filter->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(second, emitter->m_Mesh.Resolve());
}

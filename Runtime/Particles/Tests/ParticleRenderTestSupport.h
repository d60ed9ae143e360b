/*
 * Gives drawing tests a graphics device in host memory and a fixture that uses it. SetUp makes the
 * device current, so what a renderer draws is recorded there together with the matrices in force,
 * and a test reads it back afterwards. The fixture also builds small meshes and fills particle
 * stores with known values. TearDown destroys the meshes and the base fixture's state while the
 * device is still current, and only then clears it.
 */
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

// A host-memory device that records the view and world matrices and the batching statistics
// around each draw of the dynamic buffer.
class ParticleRecordingDevice : public MemoryGfxDevice
{
public:
    // Holds copies, so an entry keeps its values when the renderer changes the matrices after the
    // draw.
    struct DrawState
    {
        Matrix4x4f view;
        Matrix4x4f world;
    };

    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        MemoryGfxDevice::SetViewMatrix(matrix);
        // As the real device does: a new view resets the world matrix.
        Matrix4x4f identity;
        identity.SetIdentity();
        MemoryGfxDevice::SetWorldMatrix(identity);
        // Counts every call, including one that only puts an earlier view back.
        ++viewSets;
    }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override
    {
        // Taken before the draw is passed on, so the entry shows the state the draw runs under.
        drawStates.push_back(DrawState{GetViewMatrix(), GetWorldMatrix()});
        MemoryGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
    void AddDynamicBatchStats(int primitives, int vertices, int drawCalls) override
    {
        // Kept as one list per call, in the order primitives, vertices, draw calls.
        batchStats.push_back({primitives, vertices, drawCalls});
    }

    // The quad vertices of draw d.
    std::vector<ParticleQuadVertex> QuadVertices(size_t d) const
    {
        // There is no range check: d must be below the number of recorded draws.
        const Draw& draw = draws[d];
        std::vector<ParticleQuadVertex> vertices(draw.range.vertexCount);
        // The recorded bytes may start before this draw's own vertices: with a base vertex of 4
        // and a first vertex of 0, copying starts at the fifth. This suits only draws laid out as
        // ParticleQuadVertex; mesh draws have another stride.
        std::memcpy(vertices.data(), draw.vertices.data() + (draw.range.baseVertex + draw.range.firstVertex) * sizeof(ParticleQuadVertex),
                    vertices.size() * sizeof(ParticleQuadVertex));
        return vertices;
    }

    std::vector<DrawState> drawStates;
    std::vector<std::vector<int>> batchStats;
    int viewSets = 0;
};

// Particle systems drawn through their renderers on a recording device, in a scene stub.
class ParticleRenderTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelColor, 1);
        channels.Bind(kShaderChannelTexCoord0, 3);
    }
    void TearDown() override
    {
        // Last made, first destroyed. A mesh the test has already destroyed is no longer found by
        // its ID and is skipped.
        for (auto it = m_Meshes.rbegin(); it != m_Meshes.rend(); ++it)
        {
            if (Object* mesh = Object::IDToPointer(*it, 0))
                DestroySingleObject(mesh);
        }
        // This has to come before the device is cleared, so that whatever the base fixture tears
        // down still finds a current device.
        ParticleSystemTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A mesh of vertexCount positions along x with the given sub-meshes of (topology, indices),
    // destroyed at the end of the test.
    Mesh* MakeMesh(uint32_t vertexCount, const std::vector<std::pair<int, std::vector<uint16_t>>>& subMeshes)
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        // Only positions are allocated, so these meshes have neither colours nor texture
        // coordinates. The channel must exist before it is fetched below.
        mesh->ResizeVertices(vertexCount, 1u << kShaderChannelVertex);
        StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions.At(v) = Vector3f(float(v), 0.0f, 0.0f);
        // The sub-meshes must exist before indices are given to them by number.
        mesh->SetSubMeshCount(uint32_t(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            mesh->SetIndices16(subMeshes[s].second.data(), uint32_t(subMeshes[s].second.size()), int(s), subMeshes[s].first);
        return mesh;
    }

    // The result is dereferenced unchecked, so the system's object must carry a renderer.
    static ParticleSystemRenderer& RendererOf(ParticleSystem& system) { return *ParticleSystemRenderer::FindOnGameObject(system); }

    // Appends count particles at position, all of one size and colour, still, aged 1 of 5 seconds.
    static void AddParticles(ParticleSystem& system, size_t count, const Vector3f& position, float size = 1.0f,
                             ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        ParticleSystemParticles& particles = system.GetParticles();
        // Existing particles stay in place, and repeated calls keep appending after them.
        const size_t first = particles.array_size();
        particles.array_resize(first + count);
        for (size_t i = first; i < first + count; ++i)
        {
            particles.position[i] = position;
            particles.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            // An optional array that is off has no elements, so writing to it would go out of
            // bounds. Such arrays must be switched on before this call to get these values.
            if (particles.usesAxisOfRotation)
                particles.axisOfRotation[i] = Vector3f(0.0f, 1.0f, 0.0f);
            particles.rotation[i] = 0.0f;
            if (particles.usesRotationalSpeed)
                particles.rotationalSpeed[i] = 0.0f;
            particles.size[i] = size;
            particles.color[i] = color;
            // Follows from the index alone, so it differs between neighbours and repeats on each
            // run: 13 for the first particle, 7932 for the second.
            particles.randomSeed[i] = uint32_t(i * 7919u + 13u);
            particles.lifetime[i] = 4.0f;
            particles.startLifetime[i] = 5.0f;
        }
    }

    ParticleRecordingDevice device;
    ChannelAssigns channels;

private:
    std::vector<int> m_Meshes;
};

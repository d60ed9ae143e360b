#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"

class ParticleMeshTest : public ParticleRenderTest
{
protected:
    // A system drawing count particles as copies of meshes, in the colour given.
    ParticleSystem& MakeMeshSystem(const std::vector<Mesh*>& meshes, size_t count,
                                   ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        ParticleSystem& system = *MakeSystem();
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.SetRenderMode(kParticleRenderMesh);
        for (size_t m = 0; m < meshes.size(); ++m)
            renderer.SetMesh(int(m), meshes[m]);
        renderer.UpdateCachedMeshes();
        ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(system, true);
        AddParticles(system, count, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, color);
        return system;
    }
};

TEST_F(ParticleMeshTest, ChunksCloseAtTheIndexAndVertexLimits)
{
    struct Case
    {
        const char* name;
        uint32_t meshVertices;
        size_t particles;
        std::vector<uint32_t> indicesPerDraw;
    };
    // Three indices a particle: a chunk takes particles until it holds more than 31999 indices.
    // A thousand vertices a particle: until the next one would pass 65536 vertices.
    const Case cases[] = {{"index limit", 3, 10668, {32001, 3}}, {"vertex limit", 1000, 66, {195, 3}}};
    for (const Case& c : cases)
    {
        device.draws.clear();
        Mesh* mesh = MakeMesh(c.meshVertices, {{kPrimitiveTriangles, {0, 1, 2}}});
        ParticleSystem& system = MakeMeshSystem({mesh}, c.particles);
        ASSERT_TRUE(RendererOf(system).Render(0, channels)) << c.name;
        ASSERT_EQ(c.indicesPerDraw.size(), device.draws.size()) << c.name;
        for (size_t d = 0; d < device.draws.size(); ++d)
        {
            EXPECT_EQ(c.indicesPerDraw[d], device.draws[d].range.indexCount) << c.name << " draw " << d;
            // Each particle's indices are offset by the vertices written before it in the chunk.
            EXPECT_EQ(c.meshVertices, device.draws[d].indices.size() > 3 ? device.draws[d].indices[3] : c.meshVertices)
                << c.name;
        }
        EXPECT_EQ(c.particles, system.GetParticleCount());
        system.GetParticles().array_resize(0);
    }
}

TEST_F(ParticleMeshTest, EachParticleDrawsTheMeshItsRandomValueChooses)
{
    EXPECT_EQ(1, ChooseParticleMeshForValue(0.5f, 3));
    EXPECT_EQ(0, ChooseParticleMeshForValue(1.0f / 3.0f, 3));
    EXPECT_EQ(0, ChooseParticleMeshForValue(0.0f, 3));
    EXPECT_EQ(2, ChooseParticleMeshForValue(1.0f, 3));
    EXPECT_EQ(0, ChooseParticleMeshForValue(0.7f, 1));

    // Meshes of 3, 4 and 5 vertices: the vertices written are those of each particle's choice.
    Mesh* small = MakeMesh(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    Mesh* middle = MakeMesh(4, {{kPrimitiveTriangles, {0, 1, 3}}});
    Mesh* large = MakeMesh(5, {{kPrimitiveTriangles, {0, 1, 4}}});
    ParticleSystem& system = MakeMeshSystem({small, middle, large}, 60);
    uint32_t expected = 0;
    int used[3] = {0, 0, 0};
    for (size_t i = 0; i < system.GetParticleCount(); ++i)
    {
        const int choice = ChooseParticleMesh(system.GetParticles().randomSeed[i], 3);
        expected += uint32_t(3 + choice);
        ++used[choice];
    }
    ASSERT_TRUE(RendererOf(system).Render(0, channels));
    ASSERT_EQ(1u, device.draws.size());
    const std::vector<uint16_t>& indices = device.draws[0].indices;
    EXPECT_EQ(180u, indices.size());
    // The last particle's last index names the last vertex written.
    EXPECT_EQ(expected - 1, indices.back());
    EXPECT_GT(used[0], 0);
    EXPECT_GT(used[1], 0);
    EXPECT_GT(used[2], 0);
}

TEST_F(ParticleMeshTest, AMeshWithoutColoursDrawsInTheParticleColourScaledBySize)
{
    Mesh* mesh = MakeMesh(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    ParticleSystem& system = MakeMeshSystem({mesh}, 1, ColorRGBA32(10, 20, 30, 40));
    system.GetParticles().position[0] = Vector3f(0.0f, 5.0f, 0.0f);
    system.GetParticles().size[0] = 2.0f;
    ASSERT_TRUE(RendererOf(system).Render(0, channels));
    ASSERT_EQ(1u, device.draws.size());
    // Position and colour only: the mesh has no texture coordinates for the pass's uv channel.
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    ASSERT_EQ(16u, draw.stream.stride);
    const uint8_t* vertex = draw.vertices.data() + size_t(draw.range.baseVertex + draw.range.firstVertex) * 16 + 2 * 16;
    Vector3f position;
    ColorRGBA32 color;
    std::memcpy(&position, vertex, sizeof(position));
    std::memcpy(&color, vertex + 12, sizeof(color));
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 0.0f), position) << "the third vertex (2, 0, 0) scaled by 2 and moved";
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), color);
}

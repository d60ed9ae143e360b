/*
 * Checks the vertices that particle drawing builds in host memory: quad corners, normals, texture
 * coordinates, size limits, stretching and draw order. The tests of single quads put settings on a
 * renderer, turn them into ParticleRenderParams, and let a generator write four vertices for one
 * particle into a vector sized beforehand. Their view matrix is the identity, so a particle's
 * position is also its view-space position, with negative z in front of the eye. The sorting test
 * calls SortParticles directly, and the last test goes through a whole Render call and reads the
 * result back from the recording device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"

namespace
{
constexpr float kHalfPi = 1.5707964f;
// Half the square root of two, the x and y of a unit vector at 45 degrees.
constexpr float kRoot = 0.70710677f;

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, const std::string& what)
{
    // The tolerance is needed because the sine and cosine of a rounded quarter turn leave tiny
    // remainders where the expected value is 0 or 1.
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// One particle at (0, 0, -5), rotated a quarter turn, of size 2, moving up at 3 units a second,
// with its buffers (and a sheet position when given).
struct OneParticle
{
    // Zero is a valid sheet position, so a negative value stands for no sheet. The sheetIndex
    // buffer then stays empty, which is what Generate looks at.
    explicit OneParticle(float sheetPosition = -1.0f)
    {
        particles.array_resize(1);
        particles.position[0] = Vector3f(0.0f, 0.0f, -5.0f);
        particles.velocity[0] = Vector3f(0.0f, 3.0f, 0.0f);
        particles.animatedVelocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.rotation[0] = kHalfPi;
        particles.size[0] = 2.0f;
        buffers.colors.push_back(ColorRGBA32(10, 20, 30, 40));
        // Billboards take their size from this buffer: the size limit test raises only this entry
        // to 1000 and expects the quad to follow.
        buffers.sizes.push_back(2.0f);
        if (sheetPosition >= 0.0f)
            buffers.sheetIndex.push_back(sheetPosition);
    }

    ParticleSystemParticles particles;
    ParticleRenderBuffers buffers;
};
} // namespace

class ParticleGeometryTest : public ParticleRenderTest
{
protected:
    // Quads of one particle drawn by renderer mode, bend and sheet, with an identity view and no camera.
    std::vector<ParticleQuadVertex> Generate(ParticleSystemRenderer& renderer, int mode, float normalDirection,
                                             const OneParticle& one, int tiles)
    {
        // Both settings are written on every call, before the parameters are prepared, so one
        // renderer can serve a whole table of cases without carrying anything over.
        renderer.SetRenderMode(mode);
        renderer.SetNormalDirection(normalDirection);
        Matrix4x4f identity;
        identity.SetIdentity();
        ParticleRenderParams params;
        // The tile count is the same in both directions, and the last argument turns the sheet on
        // only when the particle brought a sheet position.
        PrepareParticleRenderParams(params, renderer, nullptr, identity, tiles, tiles, !one.buffers.sheetIndex.empty());
        // The range from 0 to 1 below is one particle, and a particle writes four vertices.
        std::vector<ParticleQuadVertex> out(4);
        GenerateParticleQuads(mode, params, identity, one.particles, one.buffers, 0, 1, out.data());
        return out;
    }
};

// Corners are compared by index, so the winding and the pairing with texture coordinates are fixed
// as well as the shape. An unrotated billboard starts at its top left corner (-1, 1); the quarter
// turn takes that corner clockwise to (1, 1), which is why the billboard rows start there.
TEST_F(ParticleGeometryTest, TheFourQuadModesPlaceCornersNormalsAndTextureCoordinates)
{
    struct Case
    {
        const char* name;
        int mode;
        // At 1 the four normals are the quad's own facing direction; at 0 each one points outward
        // from the middle of the quad.
        float normalDirection;
        Vector3f corners[4];
        Vector3f normals[4];
    };
    const Vector3f p(0.0f, 0.0f, -5.0f);
    const Vector3f facing(0.0f, 0.0f, 1.0f);
    const Vector3f up(0.0f, 1.0f, 0.0f);
    // Horizontal quads lie in the x-z plane, vertical ones face the camera; both have a
    // half-diagonal of half the size.
    const Vector3f h1(kRoot, 0.0f, kRoot), h2(kRoot, 0.0f, -kRoot);
    // Half of size 2 is 1, so these are unit vectors and also serve as the bent normals. Corners 2
    // and 3 lie opposite corners 0 and 1, hence the subtractions in the table.
    const Vector3f v1(-kRoot, kRoot, 0.0f), v2(-kRoot, -kRoot, 0.0f);
    // Stretched quads ignore the rotation: the head edge is at the particle and the tail edge 4
    // units behind its upward motion. Their bent normals lean only sideways, with no part along
    // the motion.
    const Case cases[] = {
        {"billboard facing", 0, 1.0f, {p + Vector3f(1, 1, 0), p + Vector3f(1, -1, 0), p + Vector3f(-1, -1, 0), p + Vector3f(-1, 1, 0)}, {facing, facing, facing, facing}},
        {"billboard bent", 0, 0.0f, {p + Vector3f(1, 1, 0), p + Vector3f(1, -1, 0), p + Vector3f(-1, -1, 0), p + Vector3f(-1, 1, 0)}, {Vector3f(kRoot, kRoot, 0), Vector3f(kRoot, -kRoot, 0), Vector3f(-kRoot, -kRoot, 0), Vector3f(-kRoot, kRoot, 0)}},
        {"stretched facing", 1, 1.0f, {p + Vector3f(1, 0, 0), p + Vector3f(1, -4, 0), p + Vector3f(-1, -4, 0), p + Vector3f(-1, 0, 0)}, {facing, facing, facing, facing}},
        {"stretched bent", 1, 0.0f, {p + Vector3f(1, 0, 0), p + Vector3f(1, -4, 0), p + Vector3f(-1, -4, 0), p + Vector3f(-1, 0, 0)}, {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(-1, 0, 0)}},
        {"horizontal facing", 2, 1.0f, {p + h1, p + h2, p - h1, p - h2}, {up, up, up, up}},
        {"horizontal bent", 2, 0.0f, {p + h1, p + h2, p - h1, p - h2}, {h1, h2, h1 * -1.0f, h2 * -1.0f}},
        {"vertical facing", 3, 1.0f, {p + v1, p + v2, p - v1, p - v2}, {facing, facing, facing, facing}},
        {"vertical bent", 3, 0.0f, {p + v1, p + v2, p - v1, p - v2}, {v1, v2, v1 * -1.0f, v2 * -1.0f}},
    };
    ParticleSystemRenderer& renderer = RendererOf(*MakeSystem());
    const OneParticle one;
    // Corners run top left, top right, bottom right, bottom left of the texture, with v growing
    // upward. One tile covers the whole range, so exact comparison works.
    const Vector2f uvs[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
    for (const Case& c : cases)
    {
        const std::vector<ParticleQuadVertex> quad = Generate(renderer, c.mode, c.normalDirection, one, 1);
        for (int k = 0; k < 4; ++k)
        {
            const std::string where = std::string(c.name) + " corner " + std::to_string(k);
            ExpectVectorNear(c.corners[k], quad[k].position, where + " position");
            ExpectVectorNear(c.normals[k], quad[k].normal, where + " normal");
            EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), quad[k].color) << where;
            EXPECT_EQ(uvs[k].x, quad[k].uv.x) << where;
            EXPECT_EQ(uvs[k].y, quad[k].uv.y) << where;
            EXPECT_EQ(0.0f, quad[k].nextTileAndBlend.z) << where << ": no sheet, no blend";
        }
    }
}

// With 2 x 2 tiles, position 0.6 becomes 0.6 * 4 = 2.4: the whole part picks tile 2 and the
// fraction 0.4 is the blend. Tiles count from the top left while v grows upward, so the second row
// covers v from 0 to 0.5.
TEST_F(ParticleGeometryTest, ASheetPositionPicksItsTileAndBlendsIntoTheNext)
{
    ParticleSystemRenderer& renderer = RendererOf(*MakeSystem());
    // Tile 2 of 2 x 2 is the bottom-left one; it blends into tile 3 by 0.4.
    const std::vector<ParticleQuadVertex> quad = Generate(renderer, 0, 1.0f, OneParticle(0.6f), 2);
    const float current[4][2] = {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}};
    const float next[4][2] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.0f}, {0.5f, 0.0f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(current[k][0], quad[k].uv.x) << k;
        EXPECT_FLOAT_EQ(current[k][1], quad[k].uv.y) << k;
        EXPECT_FLOAT_EQ(next[k][0], quad[k].nextTileAndBlend.x) << k;
        EXPECT_FLOAT_EQ(next[k][1], quad[k].nextTileAndBlend.y) << k;
        // Taking the whole part off 2.4 leaves the rounding error of the larger number, so the
        // blend gets a wider tolerance than the coordinates.
        EXPECT_NEAR(0.4f, quad[k].nextTileAndBlend.z, 1e-5f) << k;
        EXPECT_EQ(0.0f, quad[k].nextTileAndBlend.w) << k;
    }
}

// A perspective view widens with distance, so the allowed world size grows with depth, while an
// orthographic one allows the same size everywhere. A particle behind the eye has no meaningful
// limit and keeps its full size.
TEST_F(ParticleGeometryTest, SizesAreLimitedByProjectionAndNeverBehindTheCamera)
{
    ParticleSystemRenderer& renderer = RendererOf(*MakeSystem());
    renderer.SetMaxParticleSize(0.5f);
    GameObject* cameraObject = CreateGameObjectWithTransform("Camera");
    m_Objects.push_back(cameraObject->GetInstanceID());
    std::string error;
    auto* camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID, nullptr, &error));
    ASSERT_NE(nullptr, camera) << error;
    // With the near plane at 1, the view at depth 10 is 10 times as wide as at the near plane, so
    // the share in the table is simply the depth.
    camera->SetNear(1.0f);
    Matrix4x4f identity;
    identity.SetIdentity();

    struct Case
    {
        bool orthographic;
        float depth;
        // The limit as a share of the near-plane width times the maximum size; < 0 for none.
        float limitShare;
    };
    const Case cases[] = {{true, -2.0f, 1.0f}, {true, -50.0f, 1.0f}, {false, -2.0f, 2.0f}, {false, -10.0f, 10.0f}, {false, 3.0f, -1.0f}};
    for (const Case& c : cases)
    {
        camera->SetOrthographic(c.orthographic);
        // The width depends on the projection just set, so it is read again for each case. The
        // check keeps a zero width from making the expected size and its tolerance both zero.
        const float nearWidth = camera->GetNearPlaneWidth();
        ASSERT_GT(nearWidth, 0.0f);
        ParticleRenderParams params;
        PrepareParticleRenderParams(params, renderer, camera, identity, 1, 1, false);
        OneParticle one;
        one.particles.position[0] = Vector3f(0.0f, 0.0f, c.depth);
        // Without rotation corners 0 and 1 are the ends of the top edge, so their x difference is
        // the drawn width. The quarter turn of OneParticle would make it 0.
        one.particles.rotation[0] = 0.0f;
        one.buffers.sizes[0] = 1000.0f;
        std::vector<ParticleQuadVertex> quad(4);
        GenerateBillboardQuads(params, identity, one.particles, one.buffers, 0, 1, quad.data());
        const float drawn = quad[1].position.x - quad[0].position.x;
        // The 0.5 is the maximum particle size set above and has to change along with it.
        const float expected = c.limitShare < 0.0f ? 1000.0f : c.limitShare * nearWidth * 0.5f;
        EXPECT_NEAR(expected, drawn, expected * 1e-4f) << (c.orthographic ? "orthographic" : "perspective") << " at " << c.depth;
    }
}

TEST_F(ParticleGeometryTest, StretchedQuadsSubtractTheCamerasVelocityShare)
{
    ParticleSystemRenderer& renderer = RendererOf(*MakeSystem());
    renderer.SetRenderMode(kParticleRenderStretched);
    renderer.SetLengthScale(2.0f);
    // With no share for speed the length is size times length scale, 2 * 2 = 4, whatever the
    // speed, as long as there is some motion.
    renderer.SetVelocityScale(0.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    ParticleRenderParams params;
    PrepareParticleRenderParams(params, renderer, nullptr, identity, 1, 1, false);
    // No camera was given to prepare the parameters, so its velocity is filled in by hand.
    params.cameraVelocity = Vector3f(0.0f, 6.0f, 0.0f);

    struct Case
    {
        float cameraShare;
        float expectedLength;
    };
    // Relative speed 3: twice as long as wide; relative speed 0: head and tail coincide.
    const Case cases[] = {{0.0f, 4.0f}, {0.5f, 0.0f}, {1.0f, 4.0f}};
    for (const Case& c : cases)
    {
        // The parameters were prepared once before the loop, so the expected lengths hold only if
        // the generator sees this new scale through them. The particle moves at 3 and the camera
        // at 6: a share of 0.5 leaves 3 - 3 = 0, a share of 1 leaves -3, which is again speed 3
        // but reversed.
        renderer.SetCameraVelocityScale(c.cameraShare);
        OneParticle one;
        std::vector<ParticleQuadVertex> quad(4);
        GenerateStretchedQuads(params, identity, one.particles, one.buffers, 0, 1, quad.data());
        EXPECT_NEAR(c.expectedLength, Magnitude(quad[1].position - quad[0].position), 1e-4f) << c.cameraShare;
        // The width must stay 2 even when the length is 0.
        EXPECT_NEAR(2.0f, Magnitude(quad[3].position - quad[0].position), 1e-4f) << c.cameraShare;
    }

    // Head and tail in line with the eye give no side direction: the quad keeps the resting one
    // instead of undefined positions.
    renderer.SetCameraVelocityScale(0.0f);
    OneParticle headOn;
    headOn.particles.position[0] = Vector3f(0.0f, 0.0f, -5.0f);
    // Moving straight at the eye puts the tail 4 units farther away on the same line, at z = -9.
    headOn.particles.velocity[0] = Vector3f(0.0f, 0.0f, 3.0f);
    std::vector<ParticleQuadVertex> quad(4);
    GenerateStretchedQuads(params, identity, headOn.particles, headOn.buffers, 0, 1, quad.data());
    ExpectVectorNear(Vector3f(1.0f, 0.0f, -5.0f), quad[0].position, "head, right side");
    ExpectVectorNear(Vector3f(1.0f, 0.0f, -9.0f), quad[1].position, "tail, right side");
    ExpectVectorNear(Vector3f(-1.0f, 0.0f, -9.0f), quad[2].position, "tail, left side");
}

TEST_F(ParticleGeometryTest, TheSortModesPermuteParticlesAndBuffersTogether)
{
    struct Case
    {
        int mode;
        std::vector<float> ages;
        std::vector<float> depths;
        // Entry i is the original index of the particle that ends up at place i. Later places are
        // drawn over earlier ones, so the one in front comes last: ages 1, 3, 2 with the oldest in
        // front give 0, 2, 1.
        std::vector<int> expectedOrder;
    };
    const Case cases[] = {
        {kParticleSortOldestInFront, {1.0f, 3.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, {0, 2, 1}},
        {kParticleSortYoungestInFront, {1.0f, 3.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, {1, 2, 0}},
        {kParticleSortByDistance, {0.0f, 0.0f, 0.0f}, {-2.0f, -9.0f, -5.0f}, {1, 2, 0}},
        // Depths whose keys would leave the integer range keep their order.
        {kParticleSortByDistance, {0.0f, 0.0f, 0.0f}, {-2.0f, -1e6f, 1e6f}, {1, 0, 2}},
        {kParticleSortNone, {1.0f, 3.0f, 2.0f}, {-2.0f, -9.0f, -5.0f}, {0, 1, 2}},
    };
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const Case& c : cases)
    {
        ParticleSystemParticles particles;
        ParticleRenderBuffers buffers;
        particles.array_resize(3);
        for (size_t i = 0; i < 3; ++i)
        {
            particles.position[i] = Vector3f(0.0f, 0.0f, c.depths[i]);
            particles.startLifetime[i] = 10.0f;
            // Age is not stored; it is the start lifetime minus what remains, so age 3 leaves 7 of
            // 10.
            particles.lifetime[i] = 10.0f - c.ages[i];
            // The seed, the red channel and the buffer size all hold the original index, so an
            // array left out of the permutation shows up at once.
            particles.randomSeed[i] = uint32_t(i);
            buffers.colors.push_back(ColorRGBA32(uint8_t(i), 0, 0, 255));
            buffers.sizes.push_back(float(i));
        }
        ParticleSystemRenderer::SortParticles(identity, particles, c.mode, &buffers);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(uint32_t(c.expectedOrder[i]), particles.randomSeed[i]) << "mode " << c.mode << " at " << i;
            EXPECT_EQ(c.expectedOrder[i], int(buffers.colors[i].r)) << "mode " << c.mode << " at " << i;
            EXPECT_EQ(float(c.expectedOrder[i]), buffers.sizes[i]) << "mode " << c.mode << " at " << i;
        }
    }
}

TEST_F(ParticleGeometryTest, ADrawSortsTheLiveStoreAndDrawsWithTheKeptView)
{
    ParticleSystem& system = *MakeSystem();
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetSortMode(kParticleSortByDistance);
    // 37 and 300 share no factor, so each whole depth from 0 to -299 occurs exactly once, in
    // scrambled order. Without ties the check below can ask for strictly rising z.
    for (int i = 0; i < 300; ++i)
        AddParticles(system, 1, Vector3f(0.0f, 0.0f, -float((i * 37) % 300)));
    Matrix4x4f view;
    // Moving everything one unit away makes it visible whether the view was applied: the farthest
    // particle goes from -299 to -300.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -1.0f));
    device.SetViewMatrix(view);
    ASSERT_TRUE(renderer.Render(0, channels));
    const ParticleSystemParticles& particles = system.GetParticles();
    for (size_t i = 1; i < particles.array_size(); ++i)
        EXPECT_GT(particles.position[i].z, particles.position[i - 1].z) << "farthest first, at " << i;
    ASSERT_EQ(1u, device.drawStates.size());
    EXPECT_TRUE(device.drawStates[0].view.IsIdentity(0.0f)) << "vertices are in view space";
    EXPECT_TRUE(device.GetViewMatrix().Equals(view, 0.0f)) << "the view goes back after the chunk";
    // The farthest particle (at -299) comes first, moved by the view.
    EXPECT_FLOAT_EQ(-300.0f, device.QuadVertices(0)[0].position.z);
}

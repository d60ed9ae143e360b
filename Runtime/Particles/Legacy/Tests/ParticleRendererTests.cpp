/*
 * The tests drive a ParticleRenderer at two levels. Most of them hand WriteQuads, SortByDepth or
 * ComputeView particles and views built on the spot and compare vertices, order or limits with
 * numbers worked out by hand. The rest go through the engine: frames and pending updates for scene
 * membership and bounds, stored data for the field layout, and a recording graphics device for a
 * whole draw. The fixture's helpers carry the first kind: a renderer and its emitter share one
 * game object, PlainView leaves the view neutral, and Write returns four vertices per particle, so
 * quad q starts at index 4q.
 */
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/Tests/LegacyParticleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// With the view and the particles passed in as arguments, a test can check geometry without a
// camera, a device or a running frame.
class ParticleRendererTest : public LegacyParticleTest
{
protected:
    // An emitter that adds nothing by itself, with a renderer, on a new game object.
    ParticleRenderer* MakeRenderer(bool worldSpace = true)
    {
        // The emitter comes first because the renderer is added to the emitter's game object,
        // where EmitterOf later looks it up.
        EllipsoidParticleEmitter* emitter = MakeEmitter(0.0f, 10.0f);
        emitter->m_UseWorldSpace = worldSpace;
        auto* renderer = Add<ParticleRenderer>(emitter->GetGameObject(), kParticleRendererClassID);
        return renderer;
    }

    // Expects a renderer whose game object carries an emitter, as MakeRenderer arranges; the query
    // result is dereferenced without a check.
    static ParticleEmitter& EmitterOf(ParticleRenderer& renderer)
    {
        return *static_cast<ParticleEmitter*>(renderer.GetGameObject().QueryComponentByType(kParticleEmitterClassID));
    }

    // A view that leaves particle space as it is and never limits the size.
    static LegacyParticleView PlainView()
    {
        // With an identity matrix a particle's position is also its view-space position, so
        // particles in front of the viewer have negative z. The limit of a million units is far
        // above the sizes used here; tests of the limit overwrite it.
        LegacyParticleView view;
        view.toView.SetIdentity();
        view.limitOffset = 1e6f;
        return view;
    }

    // The size is the full side of the quad, so the default of 2 puts the corners 1 unit from the
    // position. The defaults of no rotation and no velocity keep a particle out of the turning and
    // stretching cases unless a test asks for them.
    static Particle At(const Vector3f& position, float size = 2.0f, float rotation = 0.0f,
                       const Vector3f& velocity = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Particle particle = MakeParticle(5.0f, 5.0f);
        particle.position = position;
        particle.size = size;
        particle.rotation = rotation;
        particle.velocity = velocity;
        return particle;
    }

    static ParticleArray Array(std::initializer_list<Particle> particles)
    {
        ParticleArray array(kMemParticles);
        for (const Particle& particle : particles)
            array.push_back(particle);
        return array;
    }

    // WriteQuads gets a bare pointer and cannot grow the storage, so the vector is given its full
    // size of four vertices per particle beforehand. Three particles give 12 vertices, and the
    // third quad is vertices 8 to 11.
    static std::vector<LegacyParticleVertex> Write(const ParticleRenderer& renderer, const ParticleArray& particles,
                                                   const LegacyParticleView& view)
    {
        std::vector<LegacyParticleVertex> vertices(particles.size() * 4);
        renderer.WriteQuads(particles, view, vertices.data());
        return vertices;
    }

    ParticleTestScene scene;
};

// Text for failure messages. It is streamed into the assertions, so it is built when one of them
// fails and costs nothing on a pass.
std::string Corners(const std::vector<LegacyParticleVertex>& vertices, size_t quad)
{
    std::string text;
    for (size_t i = quad * 4; i < quad * 4 + 4; ++i)
    {
        const Vector3f& p = vertices[i].position;
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") ";
    }
    return text;
}

// Runs each stretch mode on one particle, including two numbers outside the known modes, 7 and -1,
// which fall back to billboards. The length and velocity scales are not set here, so the stretched
// rows depend on the values a new renderer starts with.
TEST_F(ParticleRendererTest, EachModeBuildsItsCorners)
{
    const Vector3f at(0.0f, 0.0f, -10.0f);
    struct Row
    {
        const char* name;
        int mode;
        Particle particle;
        // The plane of the horizontal and vertical quads. The first corner is position - axis1 +
        // axis2, scaled by the half size: for the horizontal row (0, 0, -10) - (1, 0, 0) + (0, 0,
        // 1) = (-1, 0, -9). Billboards and stretched quads lie in the view's xy plane although
        // their rows also pass x and z, so the axes must not affect them.
        Vector3f axis1, axis2;
        // The order counts, since texture coordinates are handed out by corner number. A
        // right-angle turn moves the first billboard corner from (-1, 1) to (1, 1), which is
        // clockwise on screen.
        Vector3f corners[4];
    };
    const Vector3f x(1.0f, 0.0f, 0.0f), z(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
    // Top left, top right, bottom right, bottom left.
    const Vector3f billboard[4] = {Vector3f(-1, 1, -10), Vector3f(1, 1, -10), Vector3f(1, -1, -10), Vector3f(-1, -1, -10)};
    // Size 2 (half size 1) at depth 10; moving particles go 4 units a second along x, which with
    // length scale 2 stretches them by 2 x 2 / 4 = 1 second of flight.
    const Row rows[] = {
        {"billboard", 0, At(at), x, z, {billboard[0], billboard[1], billboard[2], billboard[3]}},
        {"sorted billboard", 2, At(at), x, z, {billboard[0], billboard[1], billboard[2], billboard[3]}},
        {"unknown mode draws billboards", 7, At(at), x, z, {billboard[0], billboard[1], billboard[2], billboard[3]}},
        {"negative mode draws billboards", -1, At(at), x, z, {billboard[0], billboard[1], billboard[2], billboard[3]}},
        {"turned billboard", 0, At(at, 2.0f, 3.14159265f / 2.0f), x, z, {Vector3f(1, 1, -10), Vector3f(1, -1, -10), Vector3f(-1, -1, -10), Vector3f(-1, 1, -10)}},
        {"stretched ahead", 1, At(at, 2.0f, 0.0f, Vector3f(4, 0, 0)), x, z, {Vector3f(0, 1, -10), Vector3f(4, 1, -10), Vector3f(4, -1, -10), Vector3f(0, -1, -10)}},
        {"stretched ahead, resting", 1, At(at), x, z, {Vector3f(0, 1, -10), Vector3f(0, 1, -10), Vector3f(0, -1, -10), Vector3f(0, -1, -10)}},
        {"stretched behind", 3, At(at, 2.0f, 0.0f, Vector3f(4, 0, 0)), x, z, {Vector3f(0, -1, -10), Vector3f(-4, -1, -10), Vector3f(-4, 1, -10), Vector3f(0, 1, -10)}},
        {"horizontal", 4, At(at), x, z, {Vector3f(-1, 0, -9), Vector3f(1, 0, -9), Vector3f(1, 0, -11), Vector3f(-1, 0, -11)}},
        {"vertical", 5, At(at), -x, up, {Vector3f(1, 1, -10), Vector3f(-1, 1, -10), Vector3f(-1, -1, -10), Vector3f(1, -1, -10)}},
        // Turned by a right angle: corners at the half size along the turned axes.
        {"turned horizontal", 4, At(at, 2.0f, 3.14159265f / 2.0f), x, z, {Vector3f(0, 0, -9), Vector3f(-1, 0, -10), Vector3f(0, 0, -11), Vector3f(1, 0, -10)}},
    };
    // One renderer serves every row. The resting stretched row has speed 0 and must collapse to
    // zero width at x = 0 rather than yield a division by zero.
    ParticleRenderer& renderer = *MakeRenderer();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        renderer.m_StretchParticles = row.mode;
        LegacyParticleView view = PlainView();
        view.axis1 = row.axis1;
        view.axis2 = row.axis2;
        // Each row is a separate draw of one particle, so the turned rows cannot influence the
        // rows after them.
        const std::vector<LegacyParticleVertex> vertices = Write(renderer, Array({row.particle}), view);
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(NearVector(row.corners[c], vertices[size_t(c)].position)) << c << ": " << Corners(vertices, 0);
        // The normal points at the viewer in every mode, even for horizontal quads, which lie
        // edge-on in the xz plane.
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), vertices[0].normal);
    }
}

// In the flat modes the first particle with a rotation switches the rest of the draw to the turned
// corner layout, including later particles whose own rotation is 0. The order within the array
// therefore changes the shapes drawn.
TEST_F(ParticleRendererTest, ATurnedParticleTurnsEveryLaterOneOfTheDraw)
{
    ParticleRenderer& renderer = *MakeRenderer();
    renderer.m_StretchParticles = ParticleRenderer::kHorizontal;
    const Vector3f at(0.0f, 0.0f, -10.0f);
    // The middle rotation of 0.001 is too small to move a corner visibly, so the change in side
    // length from 2 to about 1.414 comes from the layout and not from the angle.
    const std::vector<LegacyParticleVertex> vertices =
        Write(renderer, Array({At(at), At(at, 2.0f, 0.001f), At(at)}), PlainView());
    // The first is the flat square of side 2; the others the smaller turned square of diagonal 2,
    // 1/sqrt(2) of its size.
    EXPECT_NEAR(2.0f, Magnitude(vertices[1].position - vertices[0].position), 1e-4f);
    for (size_t quad : {1u, 2u})
    {
        SCOPED_TRACE(quad);
        const float side = Magnitude(vertices[quad * 4 + 1].position - vertices[quad * 4].position);
        EXPECT_NEAR(std::sqrt(2.0f), side, 1e-3f) << Corners(vertices, quad);
    }
    // The third particle has rotation 0, yet its first corner sits on the x axis, one half size
    // from the centre. The unturned layout would put it at a corner of the square, off both axes.
    EXPECT_TRUE(NearVector(Vector3f(1.0f, 0.0f, -10.0f), vertices[8].position)) << Corners(vertices, 2);
}

// The largest full size is offset + slope x z, and a particle is drawn at the smaller of that and
// its own size. All rows use size 1. In perspective at z = -2 the limit is -0.5 x -2 = 1, so the
// half size stays 0.5; at z = -1 the limit is 0.5 and the half size drops to 0.25.
TEST_F(ParticleRendererTest, TheSizeLimitFollowsTheViewWidthAtTheParticlesDepth)
{
    ParticleRenderer& renderer = *MakeRenderer();
    struct Row
    {
        const char* name;
        // The slope is negative because z is negative in front of the viewer, which makes the
        // product a positive size growing with distance.
        float offset, slope;
        float depth;
        float halfSize;
    };
    // A view 2 units wide at the near plane (1 unit away) and a limit of a quarter of it: 0.5 units.
    const Row rows[] = {
        {"orthographic, near", 0.5f, 0.0f, -1.0f, 0.25f},
        {"orthographic, far", 0.5f, 0.0f, -100.0f, 0.25f},
        {"perspective, where a quarter of the view is 1 unit", 0.0f, -0.5f, -2.0f, 0.5f},
        {"perspective, farther: full size", 0.0f, -0.5f, -10.0f, 0.5f},
        {"perspective, closer: smaller", 0.0f, -0.5f, -1.0f, 0.25f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LegacyParticleView view = PlainView();
        // Both parts are overwritten, because the huge offset from PlainView would hide any slope.
        view.limitOffset = row.offset;
        view.limitSlope = row.slope;
        const std::vector<LegacyParticleVertex> vertices = Write(renderer, Array({At(Vector3f(0, 0, row.depth), 1.0f)}), view);
        // The particle is centred on x = 0, so the x of its top right corner is the half size
        // itself.
        EXPECT_NEAR(row.halfSize, vertices[1].position.x, 1e-5f);
    }
}

TEST_F(ParticleRendererTest, TheCameraSetsTheLimitTheVerticalAxesAndTheParticleSpace)
{
    GameObject& cameraObject = *MakeGameObject(Vector3f(0.0f, 0.0f, -10.0f));
    auto* camera = Add<Camera>(cameraObject, kCameraClassID);
    ParticleRenderer& renderer = *MakeRenderer(false);
    ParticleEmitter& emitter = EmitterOf(renderer);
    emitter.GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    // No frame is run in this test, so the shared flag is set by hand to agree with the
    // local-space emitter made above.
    emitter.GetSharedInfo().useWorldSpace = false;
    renderer.m_StretchParticles = ParticleRenderer::kVertical;
    renderer.m_MaxParticleSize = 0.5f;
    // The view passed in is the identity instead of the camera's own, so the resulting matrix
    // holds just the emitter's placement and can be checked against (3, 0, 0).
    Matrix4x4f view;
    view.SetIdentity();

    // Perspective: no fixed part, and the width shrinks with the depth.
    LegacyParticleView perspective = renderer.ComputeView(*camera, view, emitter);
    EXPECT_EQ(0.0f, perspective.limitOffset);
    // At distance d the view is near width x d / near wide, and z is -d. Multiplying this slope by
    // z gives half the view's width at that depth, the half coming from m_MaxParticleSize.
    EXPECT_FLOAT_EQ(-camera->GetNearPlaneWidth() * 0.5f / camera->GetNear(), perspective.limitSlope);
    // The camera looks along +z: the vertical quads face it across x.
    EXPECT_TRUE(NearVector(Vector3f(1.0f, 0.0f, 0.0f), perspective.axis1));
    EXPECT_TRUE(NearVector(Vector3f(0.0f, 1.0f, 0.0f), perspective.axis2));
    // Local-space particles are taken through the emitter's position.
    EXPECT_TRUE(NearVector(Vector3f(3.0f, 0.0f, 0.0f), perspective.toView.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f))));

    // An orthographic view is equally wide at every depth, so the whole limit moves into the fixed
    // part. The near plane width is asked for again after the switch, so that both sides use the
    // orthographic one.
    camera->SetOrthographic(true);
    LegacyParticleView orthographic = renderer.ComputeView(*camera, view, emitter);
    EXPECT_FLOAT_EQ(camera->GetNearPlaneWidth() * 0.5f, orthographic.limitOffset);
    EXPECT_EQ(0.0f, orthographic.limitSlope);
}

// The frame is the whole part of the fraction of (1 - life left) x cycles, times the frame count.
// With 2.5 cycles and half the life left, 0.5 x 2.5 = 1.25, and 0.25 x 8 gives frame 2. At the
// very end of one cycle the product is exactly 1, its fraction is 0, and the sheet is back at
// frame 0.
TEST_F(ParticleRendererTest, SheetFramesRunFromTheTopLeftOverTheLife)
{
    ParticleRenderer& renderer = *MakeRenderer();
    // A new renderer has a single tile. That gives an empty table, and the quads then take the
    // whole texture.
    renderer.BuildUVFrames();
    EXPECT_TRUE(renderer.GetUVFrames().empty());
    std::vector<LegacyParticleVertex> whole = Write(renderer, Array({At(Vector3f(0, 0, -5))}), PlainView());
    EXPECT_EQ(Vector2f(0.0f, 1.0f), whole[0].uv);
    EXPECT_EQ(Vector2f(1.0f, 1.0f), whole[1].uv);
    EXPECT_EQ(Vector2f(1.0f, 0.0f), whole[2].uv);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), whole[3].uv);

    renderer.m_UVAnimation.xTile = 4;
    renderer.m_UVAnimation.yTile = 2;
    // The table is not refreshed by setting the tile counts, so it is rebuilt before its frames
    // are read.
    renderer.BuildUVFrames();
    const dynamic_array<Rectf>& frames = renderer.GetUVFrames();
    ASSERT_EQ(8u, frames.size());
    // Texture v grows upwards, so the top row of a two-row sheet starts at v = 0.5. Frames run
    // left to right and then down: frame 3 ends the top row and frame 4 starts the bottom one at v
    // = 0.
    EXPECT_EQ(Rectf(0.0f, 0.5f, 0.25f, 0.5f), frames[0]);
    EXPECT_EQ(Rectf(0.75f, 0.5f, 0.25f, 0.5f), frames[3]);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.25f, 0.5f), frames[4]);

    struct Row
    {
        float cycles;
        float lifeLeft; // energy over start energy
        size_t frame;
    };
    const Row rows[] = {
        {1.0f, 1.0f, 0},
        {1.0f, 0.99f, 0},
        {1.0f, 0.5f, 4},
        {1.0f, 0.01f, 7},
        {1.0f, 0.0f, 0},
        {0.0f, 0.5f, 0},
        {0.0f, 0.01f, 0},
        {2.5f, 0.5f, 2},
        {2.5f, 0.01f, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.cycles << " cycles, " << row.lifeLeft << " left");
        // The cycle count takes effect at the next write without a rebuild, which also keeps the
        // reference to the frames valid through the loop.
        renderer.m_UVAnimation.cycles = row.cycles;
        Particle particle = At(Vector3f(0, 0, -5));
        particle.startEnergy = 2.0f;
        particle.energy = 2.0f * row.lifeLeft;
        const std::vector<LegacyParticleVertex> vertices = Write(renderer, Array({particle}), PlainView());
        const Rectf& frame = frames[row.frame];
        // The first vertex is the top left of the frame and the third the bottom right; together
        // they pin down the whole rectangle.
        EXPECT_EQ(Vector2f(frame.x, frame.y + frame.height), vertices[0].uv);
        EXPECT_EQ(Vector2f(frame.x + frame.width, frame.y), vertices[2].uv);
    }
}

// Farthest first means ascending view z. For four particles the depths are 0, 3, 6 and 2, so the
// original places come out as 2, 1, 3, 0. These have no ties; the list of 600 has many, and it
// tests that equal depths keep their order.
TEST_F(ParticleRendererTest, TheSortOrdersTheEmittersParticlesFarthestFirstKeepingEqualDepths)
{
    for (size_t count : {4u, 600u})
    {
        SCOPED_TRACE(count);
        ParticleArray particles(kMemParticles);
        for (size_t i = 0; i < count; ++i)
        {
            // Depths repeat every seven particles; the size records the original place.
            Particle particle = At(Vector3f(0.0f, 0.0f, -float((i * 3) % 7)));
            particle.size = float(i);
            particles.push_back(particle);
        }
        Matrix4x4f view;
        view.SetIdentity();
        ParticleRenderer::SortByDepth(view, particles);
        // Written as i + 1 < count so that the unsigned index never has to be compared with count
        // - 1, which would wrap for an empty list.
        for (size_t i = 0; i + 1 < count; ++i)
        {
            const Particle& a = particles[i];
            const Particle& b = particles[i + 1];
            ASSERT_LE(a.position.z, b.position.z) << i;
            // Sizes hold the original places, so a strict increase within one depth shows a stable
            // sort. Without it, equally distant particles could swap from frame to frame and
            // flicker.
            if (a.position.z == b.position.z)
                ASSERT_LT(a.size, b.size) << i;
        }
    }
}

TEST_F(ParticleRendererTest, TheRendererIsInTheSceneWhileTheEmitterHasParticles)
{
    ParticleRenderer& renderer = *MakeRenderer();
    ParticleEmitter& emitter = EmitterOf(renderer);
    // The animator rebuilds the particle box every frame.
    AddAnimator(emitter);
    // Scene changes are queued, so the handle is looked at after the pending updates have been
    // processed. A handle of -1 means the renderer is not in the scene.
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(-1, renderer.GetSceneHandle());

    emitter.maxEmission = emitter.minEmission = 20.0f;
    RunFrame(0.1f);
    Renderer::ProcessPendingUpdates();
    EXPECT_NE(-1, renderer.GetSceneHandle());
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    EXPECT_EQ(emitter.GetParticles()[0].position, bounds.m_Center);

    // Emission is stopped before the particles are cleared; otherwise the next frame would emit
    // new ones and the renderer would stay in the scene.
    emitter.m_Emit = false;
    emitter.GetParticles().clear();
    RunFrame(0.1f);
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(-1, renderer.GetSceneHandle());

    // A new particle brings it back with fresh bounds.
    emitter.m_Emit = true;
    // The order is move, reset, then run. The expected centre is the new place alone, so neither
    // the old box nor the path from the old position may leak into the bounds.
    emitter.GetGameObject().GetTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    emitter.ResetEmitterPosition();
    RunFrame(0.1f);
    Renderer::ProcessPendingUpdates();
    EXPECT_NE(-1, renderer.GetSceneHandle());
    renderer.GetWorldAABB(bounds);
    EXPECT_TRUE(NearVector(Vector3f(5.0f, 0.0f, 0.0f), bounds.m_Center));
}

// The box of particle positions is extended by tails, widened by padding and, for local-space
// emitters, carried to the world by the transform. In the first row the positions span x from 0 to
// 2, which gives centre 1 and extent 1 + 1.414. The game object at x = 10 shifts the local row to
// 11 and leaves the world rows alone.
TEST_F(ParticleRendererTest, BoundsCoverTailsAndPaddingInWorldAndLocalSpace)
{
    struct Row
    {
        const char* name;
        bool worldSpace;
        int mode;
        Vector3f center, extent;
    };
    // Two particles of size 1 at x = 0 and x = 2, the second moving 2 units a second along x;
    // padding 2 x 0.70710677. The game object sits at (10, 0, 0).
    const float pad = 2.0f * 0.70710677f;
    const Row rows[] = {
        {"world", true, ParticleRenderer::kBillboard, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f + pad, pad, pad)},
        // The tail reaches 2 - 2 x (0 + 2 x 1 / 2) = 0: no further than the first particle.
        {"world, stretched behind", true, ParticleRenderer::kStretchedBehind, Vector3f(1.0f, 0.0f, 0.0f),
         Vector3f(1.0f + pad, pad, pad)},
        {"local", false, ParticleRenderer::kBillboard, Vector3f(11.0f, 0.0f, 0.0f), Vector3f(1.0f + pad, pad, pad)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParticleRenderer& renderer = *MakeRenderer(row.worldSpace);
        renderer.GetGameObject().GetTransform()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
        renderer.m_StretchParticles = row.mode;
        renderer.m_LengthScale = 2.0f;
        ParticleEmitter& emitter = EmitterOf(renderer);
        EmitterSharedInfo& info = emitter.GetSharedInfo();
        info.useWorldSpace = row.worldSpace;
        // The padding follows this shared maximum and not the particles' own size of 1.
        info.maxParticleSize = 2.0f;
        emitter.GetParticles().push_back(At(Vector3f(0.0f, 0.0f, 0.0f), 1.0f));
        emitter.GetParticles().push_back(At(Vector3f(2.0f, 0.0f, 0.0f), 1.0f, 0.0f, Vector3f(2.0f, 0.0f, 0.0f)));
        // No frame runs to rebuild the box, so it is emptied and grown by hand from the positions
        // alone. The tails are the renderer's part of the work.
        info.EmptyBox();
        for (const Particle& particle : emitter.GetParticles())
            info.GrowBox(particle.position);
        // The particles and the box were changed directly, so the renderer has to be told that its
        // bounds are out of date before they are read.
        renderer.SetTransformInfoDirty();
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        EXPECT_TRUE(NearVector(row.center, bounds.m_Center));
        EXPECT_TRUE(NearVector(row.extent, bounds.m_Extent));
        // Removes the row's game object with its emitter and renderer; the references taken above
        // are dangling from here on.
        DestroyObjectImmediately(&renderer.GetGameObject(), false);
    }

    // A longer stretch reaches behind the first particle.
    ParticleRenderer& renderer = *MakeRenderer();
    renderer.m_StretchParticles = ParticleRenderer::kStretchedBehind;
    renderer.m_VelocityScale = 2.0f;
    ParticleEmitter& emitter = EmitterOf(renderer);
    emitter.GetParticles().push_back(At(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 0.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    emitter.GetSharedInfo().GrowBox(Vector3f(0.0f, 0.0f, 0.0f));
    renderer.SetTransformInfoDirty();
    AABB bounds;
    // The box runs from the tail at -4 to the particle at 0, hence a centre of -2. Padding is
    // equal on both sides and does not move the centre, so its amount does not matter here.
    renderer.GetWorldAABB(bounds);
    // Tail at 0 - 1 x (2 + 2 x 1 / 1) = -4.
    EXPECT_TRUE(NearVector(Vector3f(-2.0f, 0.0f, 0.0f), bounds.m_Center));
}

TEST_F(ParticleRendererTest, ClampsAndTheOlderTileCountField)
{
    ParticleRenderer& renderer = *MakeRenderer();
    renderer.m_MaxParticleSize = -1.0f;
    renderer.m_UVAnimation = UVAnimation{-3, 1, -2.0f};
    renderer.CheckConsistency();
    EXPECT_EQ(0.0f, renderer.m_MaxParticleSize);
    EXPECT_EQ(1, renderer.m_UVAnimation.xTile);
    EXPECT_EQ(1, renderer.m_UVAnimation.yTile);
    EXPECT_EQ(0.0f, renderer.m_UVAnimation.cycles);
    // A NaN compares false with everything, so a plain "less than zero" test would let it through;
    // the clamp has to catch it as well.
    renderer.m_UVAnimation.cycles = std::nanf("");
    renderer.CheckConsistency();
    EXPECT_EQ(0.0f, renderer.m_UVAnimation.cycles);
}

// The renderer as version 1 stored it: the column count alone in place of the sheet record.
struct VersionOneRenderer
{
    // Values are written straight from the live renderer, which must outlive this wrapper.
    ParticleRenderer& renderer;
    int32_t columns;

    // The wrapper goes under the renderer's own type name, so its data is taken for that of a
    // ParticleRenderer.
    static const char* GetTypeString() { return ParticleRenderer::GetTypeString(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The qualified call writes the base class's fields alone, ahead of the renderer's own.
        renderer.Renderer::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(renderer.m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(renderer.m_StretchParticles, "m_StretchParticles");
        transfer.Transfer(renderer.m_LengthScale, "m_LengthScale");
        transfer.Transfer(renderer.m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(renderer.m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(columns, "m_AnimatedTextureCount");
    }
};

TEST_F(ParticleRendererTest, VersionOneDataReadsTheTileCountIntoTheColumns)
{
    ParticleRenderer& source = *MakeRenderer();
    source.m_StretchParticles = ParticleRenderer::kHorizontal;
    VersionOneRenderer old{source, 6};
    StoredValue<VersionOneRenderer> stored(old);
    // A second renderer does the reading. The horizontal mode was set on the source alone, so
    // finding it here shows that it came through the data.
    ParticleRenderer& read = *MakeRenderer();
    stored.ReadChecked(read);
    EXPECT_EQ(6, read.m_UVAnimation.xTile);
    EXPECT_EQ(1, read.m_UVAnimation.yTile);
    EXPECT_EQ(ParticleRenderer::kHorizontal, read.m_StretchParticles);

    StoredValue<ParticleRenderer> current(source);
    const std::vector<std::string> names = current.FieldNames();
    // Guards the iterator arithmetic below, which would step before the beginning of a shorter
    // list. The last six names are compared because the base class's fields come before them.
    ASSERT_GE(names.size(), 6u);
    const std::vector<std::string> tail(names.end() - 6, names.end());
    EXPECT_EQ((std::vector<std::string>{"m_CameraVelocityScale:float", "m_StretchParticles:int", "m_LengthScale:float",
                                        "m_VelocityScale:float", "m_MaxParticleSize:float", "UV Animation:UVAnimation"}),
              tail);
}

TEST_F(ParticleRendererTest, ADrawWritesViewSpaceQuadsWithAnIdentityViewAndRestoresIt)
{
    MemoryGfxDevice device;
    // The device is a local object behind a global pointer, so the pointer is cleared at the end
    // of the test, before the device goes away.
    SetGfxDevice(&device);
    GameObject& cameraObject = *MakeGameObject(Vector3f(0.0f, 0.0f, -10.0f));
    auto* camera = Add<Camera>(cameraObject, kCameraClassID);
    camera->SetOrthographic(true);
    GetRenderManagerPtr()->SetCurrentCameraID(camera->GetInstanceID());
    ParticleRenderer& renderer = *MakeRenderer();
    // Large enough that the screen limit does not shrink the size 2 quad.
    renderer.m_MaxParticleSize = 100.0f;
    ParticleEmitter& emitter = EmitterOf(renderer);
    emitter.GetParticles().push_back(At(Vector3f(0.0f, 0.0f, 0.0f), 2.0f));
    Matrix4x4f view;
    view.SetIdentity();
    // Moves the particle at the world origin to view depth -10, so the first corner is expected at
    // (-1, 1, -10). Vertices left in world space would show z = 0.
    view.Get(2, 3) = -10.0f;
    device.SetViewMatrix(view);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);

    ASSERT_TRUE(renderer.Render(0, channels));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(4u, device.draws[0].range.vertexCount);
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    LegacyParticleVertex first;
    // The quad may start anywhere in the recorded bytes, so its place is the sum of the base and
    // first vertex. Copying the bytes out avoids reading a vertex through a pointer of another
    // type.
    std::memcpy(&first, draw.vertices.data() + (draw.range.baseVertex + draw.range.firstVertex) * sizeof(first), sizeof(first));
    EXPECT_TRUE(NearVector(Vector3f(-1.0f, 1.0f, -10.0f), first.position));
    // The vertices already include the view, and applying it again in the draw would put them at z
    // = -20. The matrix set before must be back afterwards, with no tolerance allowed.
    EXPECT_TRUE(device.GetViewMatrix().Equals(view, 0.0f));

    emitter.GetParticles().clear();
    // Without particles Render reports false and issues no draw, so the count stays at 1.
    EXPECT_FALSE(renderer.Render(0, channels));
    EXPECT_EQ(1u, device.draws.size());
    GetRenderManagerPtr()->SetCurrentCameraID(0);
    SetGfxDevice(nullptr);
}
} // namespace

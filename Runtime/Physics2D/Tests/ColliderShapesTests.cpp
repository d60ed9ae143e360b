/*
 * Checks how 2D colliders turn their settings into Box2D shapes, and which sizes, points and
 * scales leave a collider without a fixture. The first tests call the geometry helpers directly;
 * the ShapesTest cases put a collider on a game object, change it and read back its fixtures or
 * let a body run into it. A struct with the older box layout feeds the data-reading test. The last
 * fixture installs a hook that answers from two globals, so a test has to fill them before it adds
 * a collider, which takes its starting shape from them.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"

namespace
{
using ShapesTest = Physics2DTest;

TEST(IsValidConvexPolygon, AcceptsWhatThePolygonShapeAccepts)
{
    struct Row
    {
        const char* name;
        std::vector<Vector2f> points;
        bool valid;
    };
    // Winding does not matter, and the points are judged by the hull that remains of them. In the
    // concave quad, (1, 0.5) lies inside the triangle (0, 0), (2, 0), (1, 2), so it drops out and
    // a valid triangle is left. In the thin box the corners 0.03 apart merge, which leaves two
    // points and no area. Nine points are one more than Box2D's default limit of eight.
    const Row rows[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"thin box welds to two points", {{0, 0}, {1, 0}, {1, 0.03f}, {0, 0.03f}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"concave quad hulls to a triangle", {{0, 0}, {2, 0}, {1, 0.5f}, {1, 2}}, true},
        {"not finite", {{0, 0}, {NAN, 0}, {1, 1}}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.valid, IsValidConvexPolygon(row.points.data(), int(row.points.size()))) << row.name;
}

TEST(ClosestPointOnSegment2D, ClampsToTheSegment)
{
    const Vector2f a(0.0f, 0.0f);
    const Vector2f b(4.0f, 0.0f);
    // The projection onto a-b is clamped to the ends: (2, 5) falls at 2/4 = 0.5 along the segment,
    // (-3, 1) at -0.75 and so gives a, and (9, 1) at 2.25 and so gives b.
    EXPECT_EQ(Vector2f(2.0f, 0.0f), ClosestPointOnSegment2D(Vector2f(2.0f, 5.0f), a, b));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), ClosestPointOnSegment2D(Vector2f(-3.0f, 1.0f), a, b));
    EXPECT_EQ(Vector2f(4.0f, 0.0f), ClosestPointOnSegment2D(Vector2f(9.0f, 1.0f), a, b));
}

TEST_F(ShapesTest, BoxSizesAreCheckedAndABoxThinnerThanTheWeldDistanceGetsNoFixture)
{
    struct Row
    {
        Vector2f size;
        Vector2f checked;
        bool fixture;
    };
    // One component that is not finite resets the whole size to 1 x 1, while a negative one is
    // raised to 1e-4 and leaves its neighbour alone. A height of 0.03 passes the check unchanged
    // and still yields no fixture: the size limit and the weld distance are separate rules.
    const Row rows[] = {
        {Vector2f(NAN, 2.0f), Vector2f(1.0f, 1.0f), true},
        {Vector2f(-3.0f, 2.0f), Vector2f(1e-4f, 2.0f), false},
        {Vector2f(1.0f, 0.03f), Vector2f(1.0f, 0.03f), false},
        {Vector2f(2.0f, 0.5f), Vector2f(2.0f, 0.5f), true},
    };
    for (const Row& row : rows)
    {
        auto* box = AddCollider<BoxCollider2D>(*MakeObject("Box", Vector3f(0.0f, 0.0f, 0.0f)), kBoxCollider2DClassID);
        box->SetSize(row.size);
        box->CheckConsistency();
        EXPECT_EQ(row.checked, box->GetSize()) << row.size.x << " x " << row.size.y;
        // Builds the fixtures from the checked size, so the two expectations below judge that size
        // and not the one passed to SetSize.
        box->Recreate(false, nullptr);
        EXPECT_EQ(row.fixture, !box->GetFixtures().empty()) << row.size.x << " x " << row.size.y;
        EXPECT_EQ(!row.fixture, box->HasInvalidShape());
    }
}

TEST_F(ShapesTest, CircleRadiusFollowsTheLargestWorldScaleWithinItsLimits)
{
    struct Row
    {
        Vector3f scale;
        float radius;
    };
    // The expected radii are the default 0.5 times the larger absolute x or y scale: |-2| gives
    // 1.0 and 3 gives 1.5. Scale z does not count, since the middle row has z = 1 and still ends
    // at the lower limit of 1e-4.
    const Row rows[] = {{Vector3f(-2.0f, 1.0f, 1.0f), 1.0f}, {Vector3f(0.0f, 0.0f, 1.0f), 1e-4f}, {Vector3f(1.0f, 3.0f, 1.0f), 1.5f}};
    for (const Row& row : rows)
    {
        GameObject* gameObject = MakeObject("Round", Vector3f(0.0f, 0.0f, 0.0f));
        // Scaled before the collider is added, so its first fixture is already built with this
        // scale.
        gameObject->GetTransform()->SetLocalScale(row.scale);
        auto* circle = AddCollider<CircleCollider2D>(*gameObject, kCircleCollider2DClassID);
        ASSERT_EQ(1u, circle->GetFixtures().size());
        EXPECT_FLOAT_EQ(row.radius, circle->GetFixtures()[0]->GetShape()->m_radius) << row.scale.x << ", " << row.scale.y;
    }
}

TEST_F(ShapesTest, EdgePointsCloserThanTheWeldDistanceMerge)
{
    GameObject* gameObject = MakeObject("Ledge", Vector3f(0.0f, 0.0f, 0.0f));
    auto* edge = AddCollider<EdgeCollider2D>(*gameObject, kEdgeCollider2DClassID);
    // The second point is 0.005 from the first and merges into it, so three points make one
    // segment from (0, 0) to (1, 0) instead of two.
    const Vector2f three[] = {Vector2f(0.0f, 0.0f), Vector2f(0.005f, 0.0f), Vector2f(1.0f, 0.0f)};
    ASSERT_TRUE(edge->SetPoints(three, 3));
    ASSERT_EQ(1u, edge->GetFixtures().size());
    const auto* segment = static_cast<const b2EdgeShape*>(edge->GetFixtures()[0]->GetShape());
    EXPECT_EQ(b2Shape::e_edge, segment->GetType());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), segment->m_vertex1);
    EXPECT_EQ(b2Vec2(1.0f, 0.0f), segment->m_vertex2);
    // A one-sided Box2D edge collides on one face alone; this one has to stop bodies from both.
    EXPECT_FALSE(segment->m_oneSided);

    const Vector2f two[] = {Vector2f(0.0f, 0.0f), Vector2f(0.005f, 0.0f)};
    // Two points that merge are still accepted and stored, but no segment is left to build. The
    // collider then has no fixture and reports an invalid shape.
    ASSERT_TRUE(edge->SetPoints(two, 2));
    EXPECT_TRUE(edge->GetFixtures().empty());
    EXPECT_TRUE(edge->HasInvalidShape());
    // A single point is refused outright, and the two points stored before stay in place.
    EXPECT_FALSE(edge->SetPoints(two, 1));
    EXPECT_EQ(2u, edge->GetPoints().size());
}

TEST_F(ShapesTest, BodiesHitAnEdgeFromEitherSide)
{
    auto* edge = AddCollider<EdgeCollider2D>(*MakeObject("Floor", Vector3f(0.0f, 0.0f, 0.0f)), kEdgeCollider2DClassID);
    const Vector2f points[] = {Vector2f(-5.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(5.0f, 0.0f)};
    edge->SetPoints(points, 3);
    // One fixture for each segment: three points spaced 5 apart make two.
    ASSERT_EQ(2u, edge->GetFixtures().size());
    for (float side : {1.0f, -1.0f})
    {
        // The ball starts one unit above or below the second segment and heads for it at speed 5,
        // without gravity, so both passes differ in direction alone.
        GameObject* ball = MakeObject("Ball", Vector3f(0.5f, side, 0.0f));
        Rigidbody2D* body = AddBody(*ball);
        AddCollider<CircleCollider2D>(*ball, kCircleCollider2DClassID);
        body->SetGravityScale(0.0f);
        body->SetVelocity(Vector2f(0.0f, -side * 5.0f));
        Step(30);
        // With its radius of 0.5 the ball should stay about 0.5 away on its own side. Multiplying
        // by side makes that positive in both passes, and a ball that had passed through would
        // give a negative value.
        EXPECT_GT(side * PositionOf(*body).y, 0.4f) << "side " << side;
        DestroyObjectImmediately(ball, false);
    }
}

// Layout 1 of the box and circle kept the offset as m_Center.
struct OldBox
{
    Vector2f center;
    Vector2f size = Vector2f(2.0f, 3.0f);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version makes the reader treat the data as the old layout and look for m_Center.
        transfer.SetVersion(1);
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(center, "m_Center");
    }
};

TEST(ColliderData, AnOldCenterReadsIntoTheOffsetUnlessItIsNotFinite)
{
    // Produced without a game object, because reading needs the object alone; that is why it ends
    // with DestroySingleObject.
    auto* box = static_cast<BoxCollider2D*>(Object::Produce(kBoxCollider2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    OldBox stored;
    stored.center = Vector2f(0.5f, -1.0f);
    CheckedReadFrom(stored, *box);
    EXPECT_EQ(Vector2f(0.5f, -1.0f), box->GetOffset());
    EXPECT_EQ(Vector2f(2.0f, 3.0f), box->GetSize());
    // The same box is read again while its offset is (0.5, -1). The zero expected afterwards shows
    // that a bad x clears the whole vector: neither the old offset nor the finite y of 1 survives.
    stored.center = Vector2f(NAN, 1.0f);
    CheckedReadFrom(stored, *box);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), box->GetOffset());
    DestroySingleObject(box);
}
} // namespace

namespace
{
// What the hook below reports. The bounds are handed out even when g_HasRenderer is false, so the
// return value alone tells a collider whether to use them.
AABB g_RendererBounds;
bool g_HasRenderer = false;

bool FakeRendererBounds(GameObject&, AABB& bounds)
{
    bounds = g_RendererBounds;
    return g_HasRenderer;
}

// Installs a renderer-bounds hook for one test.
class ResetTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Collider2DRendererHooks hooks;
        hooks.calculateLocalAABBOfRenderer = &FakeRendererBounds;
        SetCollider2DRendererHooks(hooks);
    }
    void TearDown() override
    {
        // Default hooks replace the fake one, so later tests do not get their colliders shaped by
        // the globals.
        SetCollider2DRendererHooks(Collider2DRendererHooks());
        g_HasRenderer = false;
        Physics2DTest::TearDown();
    }
};

TEST_F(ResetTest, CollidersFitTheRendererBoundsAndKeepTheirDefaultsWithoutOne)
{
    GameObject* plain = MakeObject("Plain", Vector3f(0.0f, 0.0f, 0.0f));
    auto* plainBox = AddCollider<BoxCollider2D>(*plain, kBoxCollider2DClassID);
    EXPECT_EQ(Vector2f(1.0f, 1.0f), plainBox->GetSize());

    g_HasRenderer = true;
    // AABB takes a centre and half extents. Half extents of (2, 0.25) give a box of 4 x 0.5 with
    // the centre as its offset, a circle with the larger half extent, 2, as radius, and an edge at
    // the centre's height from 0.5 - 2 = -1.5 to 0.5 + 2 = 2.5.
    g_RendererBounds = AABB(Vector3f(0.5f, 1.0f, 0.0f), Vector3f(2.0f, 0.25f, 0.0f));
    GameObject* drawn = MakeObject("Drawn", Vector3f(0.0f, 0.0f, 0.0f));
    auto* box = AddCollider<BoxCollider2D>(*drawn, kBoxCollider2DClassID);
    EXPECT_EQ(Vector2f(4.0f, 0.5f), box->GetSize());
    EXPECT_EQ(Vector2f(0.5f, 1.0f), box->GetOffset());
    auto* circle = AddCollider<CircleCollider2D>(*drawn, kCircleCollider2DClassID);
    EXPECT_EQ(2.0f, circle->GetRadius());
    auto* edge = AddCollider<EdgeCollider2D>(*drawn, kEdgeCollider2DClassID);
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(-1.5f, 1.0f), Vector2f(2.5f, 1.0f)}), edge->GetPoints());

    // A renderer is still reported, but it is only 0.00008 wide. An edge that short is not used,
    // and the default points from -0.5 to 0.5 remain.
    g_RendererBounds = AABB(Vector3f(3.0f, 1.0f, 0.0f), Vector3f(0.00004f, 1.0f, 0.0f));
    auto* narrowEdge = AddCollider<EdgeCollider2D>(*MakeObject("Narrow", Vector3f(0.0f, 0.0f, 0.0f)), kEdgeCollider2DClassID);
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)}), narrowEdge->GetPoints());
}
} // namespace

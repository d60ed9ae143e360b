/*
 * Checks the ray and point queries against boxes and polygons placed in the running world. Raycast
 * and RaycastAll travel within the plane and OverlapPointAll tests a single point, and these take
 * a layer mask and a depth range. The ray intersection queries instead follow a 3D ray through z
 * and meet each collider at the depth of its object. The option for rays that start inside a
 * collider lives in the process-wide settings, so the fixture sets it by a checked read and turns
 * it back on at teardown.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <limits>

#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

namespace
{
// As depth limits, minus and plus infinity leave the range open. As a distance it makes the ray
// endless.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// In two's complement -1 has all bits set, so no layer is masked out.
constexpr int kAllLayers = -1;

// A stored layout with a single field, which lets CheckedReadFrom set this option by its
// serialized name.
struct StartInCollidersField
{
    bool value;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_RaycastsStartInColliders");
    }
};

class QueriesTest : public Physics2DTest
{
protected:
    void TearDown() override
    {
        // Teardown runs even after a failed assertion, so the option cannot stay off for later
        // tests, which count on it being on.
        SetStartInColliders(true);
        Physics2DTest::TearDown();
    }

    static void SetStartInColliders(bool value)
    {
        StartInCollidersField field{value};
        CheckedReadFrom(field, *GetPhysics2DSettings());
    }

    BoxCollider2D* MakeBox(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        auto* box = AddCollider<BoxCollider2D>(*MakeObject(name, position), kBoxCollider2DClassID);
        box->SetSize(size);
        // Builds the fixtures from the new size before a query can run.
        box->Recreate(false, nullptr);
        return box;
    }
};

TEST_F(QueriesTest, ARayFromInsideABoxReportsItAtFractionZeroOnlyWithTheOption)
{
    BoxCollider2D* box = MakeBox("Box", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(2.0f, 2.0f));
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(1, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, kAllLayers, -kInfinity, kInfinity, hits));
    EXPECT_EQ(box, hits[0].collider);
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(0.0f, hits[0].distance);
    // The ray crosses no face on its way in, so the expected normal is its direction reversed.
    EXPECT_EQ(Vector2f(-1.0f, 0.0f), hits[0].normal);

    SetStartInColliders(false);
    // With the option off the box is left out altogether; it is not reported at the face where the
    // ray leaves it.
    EXPECT_EQ(0, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, kAllLayers, -kInfinity, kInfinity, hits));
}

TEST_F(QueriesTest, EachColliderIsHitOnceAtItsNearestEntryNearestFirst)
{
    // The far box is created first, so the expected order cannot come from the order of creation.
    BoxCollider2D* far = MakeBox("Far", Vector3f(6.0f, 0.0f, 0.0f));
    BoxCollider2D* near = MakeBox("Near", Vector3f(2.0f, 0.0f, 0.0f));
    auto* split = AddCollider<PolygonCollider2D>(*MakeObject("Split", Vector3f(4.0f, 0.0f, 0.0f)), kPolygonCollider2DClassID);
    split->GetPolygon().ResizePathList(2);
    // Two strips, from -0.5 to -0.2 and from 0.2 to 0.5, give one collider with two fixtures. The
    // ray crosses both, yet the collider may appear just once.
    split->GetPolygon().ReplacePath(0, {{-0.5f, -0.5f}, {-0.2f, -0.5f}, {-0.2f, 0.5f}, {-0.5f, 0.5f}});
    split->GetPolygon().ReplacePath(1, {{0.2f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0.2f, 0.5f}});
    split->Recreate(false, nullptr);
    ASSERT_EQ(2u, split->GetFixtures().size());

    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(3, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), 10.0f, kAllLayers, -kInfinity, kInfinity, hits));
    EXPECT_EQ(near, hits[0].collider);
    EXPECT_EQ(split, hits[1].collider);
    EXPECT_EQ(far, hits[2].collider);
    // The split collider is entered at its nearer piece's face.
    EXPECT_NEAR(3.5f, hits[1].point.x, 1e-5f);
    // The fraction is 3.5 / 10, measured against the distance of 10. The direction's length of 2
    // does not enter into it.
    EXPECT_NEAR(0.35f, hits[1].fraction, 1e-5f);
    EXPECT_NEAR(3.5f, hits[1].distance, 1e-5f);

    // With infinite distance the fraction is the distance along the direction.
    ASSERT_EQ(3, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kInfinity, kAllLayers, -kInfinity, kInfinity, hits));
    // The near box is centred at 2 with a half width of 0.5, so its face is at 1.5. The tolerance
    // is wider than for the ray of 10 units.
    EXPECT_NEAR(1.5f, hits[0].fraction, 1e-3f);

    RaycastHit2D first;
    // The last argument is the room in the output. With room for one the nearest hit is returned,
    // and with none the count is 0.
    EXPECT_EQ(1, Manager().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, kAllLayers, -kInfinity, kInfinity, &first, 1));
    EXPECT_EQ(near, first.collider);
    EXPECT_EQ(0, Manager().Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, kAllLayers, -kInfinity, kInfinity, &first, 0));
}

TEST_F(QueriesTest, LayersAndAReversedDepthRangeFilterTheHits)
{
    MakeBox("Deep", Vector3f(2.0f, 0.0f, 5.0f));
    BoxCollider2D* layered = MakeBox("Layered", Vector3f(4.0f, 0.0f, 0.0f));
    layered->GetGameObject().SetLayer(9);
    std::vector<RaycastHit2D> hits;
    // The range from 5 to -5 is read as -5 to 5 with its ends included, so the box at z = 5 still
    // counts.
    EXPECT_EQ(2, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, kAllLayers, 5.0f, -5.0f, hits));
    // This range ends at 4 and leaves out the box at z = 5.
    EXPECT_EQ(1, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, kAllLayers, -1.0f, 4.0f, hits));
    // Clears the bit of layer 9 alone, which drops the layered box.
    EXPECT_EQ(1, Manager().RaycastAll(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, ~(1 << 9), -kInfinity, kInfinity, hits));

    std::vector<Collider2D*> found;
    // The point lies in the deep box alone, as the layered one starts at x = 3.5.
    EXPECT_EQ(1, Manager().OverlapPointAll(Vector2f(2.0f, 0.2f), kAllLayers, 5.0f, -5.0f, found));
    EXPECT_EQ(0, Manager().OverlapPointAll(Vector2f(2.0f, 0.2f), kAllLayers, 6.0f, 9.0f, found));
}

TEST_F(QueriesTest, ACameraRayMeetsTheNearestDepthFirstAndAParallelRayMissesEverything)
{
    BoxCollider2D* back = MakeBox("Back", Vector3f(0.0f, 0.0f, 3.0f), Vector2f(2.0f, 2.0f));
    // Both boxes cover the same area, so z alone decides the order.
    BoxCollider2D* front = MakeBox("Front", Vector3f(0.0f, 0.0f, 1.0f), Vector2f(2.0f, 2.0f));
    IPhysics2D& physics = *GetIPhysics2D();
    RaycastHit2D hit;
    const Ray camera(Vector3f(0.2f, 0.3f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(physics.GetRayIntersection(camera, kInfinity, kAllLayers, hit));
    EXPECT_EQ(front, hit.collider);
    EXPECT_EQ(Vector2f(0.2f, 0.3f), hit.point);
    // From z = -10 to the front box at z = 1 is 11 units; the back box at z = 3 would be 13.
    EXPECT_NEAR(11.0f, hit.distance, 1e-5f);
    EXPECT_EQ(&front->GetGameObject(), physics.GetHitGameObject(hit));

    std::vector<RaycastHit2D> all;
    ASSERT_EQ(2, Manager().GetRayIntersectionAll(camera, kInfinity, kAllLayers, all));
    EXPECT_EQ(back, all[1].collider);
    // Looking back along -z from behind meets the back box first.
    ASSERT_EQ(2, Manager().GetRayIntersectionAll(Ray(Vector3f(0.2f, 0.3f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f)), kInfinity, kAllLayers, all));
    // Coming from z = 10, the back box is 7 units away and the front box 9.
    EXPECT_EQ(back, all[0].collider);

    // This ray runs at the front box's own depth of 1, but with no z in its direction it crosses
    // no depth plane and counts as a miss.
    EXPECT_FALSE(physics.GetRayIntersection(Ray(Vector3f(-5.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f)), kInfinity, kAllLayers, hit));
    RaycastHit2D none{};
    EXPECT_EQ(nullptr, physics.GetHitGameObject(none));
}

TEST_F(QueriesTest, AHitOnABodysColliderReportsTheBodysGameObject)
{
    GameObject* parent = MakeObject("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*parent)->SetGravityScale(0.0f);
    GameObject* child = MakeObject("Child", Vector3f(0.0f, 0.0f, 0.0f), parent->GetTransform());
    // The child has a collider but no body, so its fixture belongs to the parent's body.
    AddCollider<BoxCollider2D>(*child, kBoxCollider2DClassID);
    RaycastHit2D hit;
    // The colliders lie at z = 0, 5 units along a ray of 10, which gives the fraction of 0.5
    // below.
    ASSERT_TRUE(GetIPhysics2D()->GetRayIntersection(Ray(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f)), 10.0f, kAllLayers, hit));
    // The collider sits on the child, but the object that owns the body is the one reported.
    EXPECT_EQ(parent, GetIPhysics2D()->GetHitGameObject(hit));
    // A finite distance scales the reported distance to a fraction of it.
    EXPECT_NEAR(0.5f, hit.fraction, 1e-6f);
}
} // namespace

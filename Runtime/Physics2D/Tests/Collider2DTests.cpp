/*
 * Checks how colliders keep their Box2D fixtures in step with the scene: which body owns them,
 * when they are rebuilt or kept, and what material, filtering and mass they give. The tests build
 * small object trees through the shared fixture, change one thing and then inspect the Box2D
 * objects directly. Several plant a marker value or count calls, because a rebuilt fixture or a
 * repeated filter pass cannot be seen from its outcome alone.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

namespace
{
class Collider2DTest : public Physics2DTest
{
protected:
    BoxCollider2D* AddBox(GameObject& gameObject, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        auto* box = AddCollider<BoxCollider2D>(gameObject, kBoxCollider2DClassID);
        // Skips the rebuild when the new collider already has the wanted size. Otherwise Recreate
        // builds the fixtures again from the size just set, so callers get a box whose shape
        // matches.
        if (!(box->GetSize() == size))
        {
            box->SetSize(size);
            box->Recreate(false, nullptr);
        }
        return box;
    }
};

TEST_F(Collider2DTest, ATriggerBoxWithoutARigidBodyLivesOnTheGroundBody)
{
    BoxCollider2D* box = AddBox(*MakeObject("Obstacle", Vector3f(3.0f, 1.0f, 0.0f)));
    box->SetIsTrigger(true);
    ASSERT_EQ(1u, box->GetFixtures().size());
    b2Fixture* fixture = box->GetFixtures()[0];
    EXPECT_EQ(GetPhysics2DGroundBody(), fixture->GetBody());
    EXPECT_TRUE(fixture->IsSensor());
    EXPECT_EQ(box, GetFixtureCollider(fixture));
    EXPECT_EQ(nullptr, box->GetAttachedRigidbody());
    // The shape is in world space on the ground body.
    EXPECT_TRUE(box->OverlapPoint(Vector2f(3.4f, 1.4f)));
    // The box is 1 wide and centred on x = 3, so it ends at 3.5: 3.4 is inside and 3.6 outside.
    EXPECT_FALSE(box->OverlapPoint(Vector2f(3.6f, 1.0f)));
}

TEST_F(Collider2DTest, MovingABodyAndBoxKeepsTheFixtureWhileScalingRebuildsIt)
{
    GameObject* gameObject = MakeObject("Crate", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    BoxCollider2D* box = AddBox(*gameObject);
    ASSERT_EQ(body, box->GetAttachedRigidbody());
    // A rebuilt fixture would take the material's friction again.
    box->GetFixtures()[0]->SetFriction(0.77f);

    Transform& transform = *gameObject->GetTransform();
    transform.SetPosition(Vector3f(5.0f, 2.0f, 0.0f));
    // A quaternion holds half the angle, so this is a turn of 0.8 radians about z.
    transform.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)));
    ASSERT_EQ(1u, box->GetFixtures().size());
    EXPECT_EQ(0.77f, box->GetFixtures()[0]->GetFriction());
    EXPECT_TRUE(box->OverlapPoint(Vector2f(5.0f, 2.0f)));

    transform.SetLocalScale(Vector3f(3.0f, 3.0f, 1.0f));
    ASSERT_EQ(1u, box->GetFixtures().size());
    EXPECT_EQ(0.4f, box->GetFixtures()[0]->GetFriction());
    // The scaled half side is 1.5, so a point 1.2 from the centre is inside; the unscaled box
    // reached no further than about 0.71.
    EXPECT_TRUE(box->OverlapPoint(Vector2f(6.2f, 2.0f)));
}

TEST_F(Collider2DTest, DestroyingAChildsRigidBodyMovesTheGrandchildsColliderToTheGrandparent)
{
    GameObject* grandparent = MakeObject("Grandparent", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* child = MakeObject("Child", Vector3f(1.0f, 0.0f, 0.0f), grandparent->GetTransform());
    GameObject* grandchild = MakeObject("Grandchild", Vector3f(2.0f, 0.0f, 0.0f), child->GetTransform());
    Rigidbody2D* top = AddBody(*grandparent);
    Rigidbody2D* middle = AddBody(*child);
    BoxCollider2D* box = AddBox(*grandchild);
    EXPECT_EQ(middle, box->GetAttachedRigidbody());

    DestroyObjectImmediately(middle, false);
    EXPECT_EQ(top, box->GetAttachedRigidbody());
    // On the middle body the box had an offset of 1. Kept on the grandparent, that would cover x
    // from 0.5 to 1.5, so the hit at 2 shows that the shape was placed anew.
    ASSERT_EQ(1u, box->GetFixtures().size());
    // In the grandparent's frame the box sits two units out.
    EXPECT_TRUE(box->GetFixtures()[0]->TestPoint(b2Vec2(2.0f, 0.0f)));
    EXPECT_FALSE(box->GetFixtures()[0]->TestPoint(b2Vec2(0.0f, 0.0f)));

    // A new rigid body below collects the colliders of its game object and descendants.
    Rigidbody2D* again = AddBody(*child);
    EXPECT_EQ(again, box->GetAttachedRigidbody());
}

TEST_F(Collider2DTest, MaterialFallsBackToTheSettingsDefaultThenToTheBuiltInValues)
{
    BoxCollider2D* box = AddBox(*MakeObject("Slippery", Vector3f(0.0f, 0.0f, 0.0f)));
    auto* own = static_cast<PhysicsMaterial2D*>(Object::Produce(kPhysicsMaterial2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* fallback = static_cast<PhysicsMaterial2D*>(Object::Produce(kPhysicsMaterial2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    own->SetFriction(0.9f);
    own->SetBounciness(0.5f);
    fallback->SetFriction(0.1f);
    fallback->SetBounciness(0.2f);
    Physics2DSettings& settings = *GetPhysics2DSettings();

    float friction = 0.0f;
    float bounciness = 0.0f;
    // With neither an own nor a default material, the built-in friction of 0.4 and bounciness of 0
    // apply.
    box->GetMaterialValues(friction, bounciness);
    EXPECT_EQ(0.4f, friction);
    EXPECT_EQ(0.0f, bounciness);

    settings.SetDefaultMaterial(fallback);
    box->GetMaterialValues(friction, bounciness);
    EXPECT_EQ(0.1f, friction);

    box->SetMaterial(own);
    // No Recreate comes in between, so SetMaterial itself has to bring the new values to the
    // fixture.
    EXPECT_EQ(0.9f, box->GetFixtures()[0]->GetFriction());
    EXPECT_EQ(0.5f, box->GetFixtures()[0]->GetRestitution());

    // A material that is gone counts as none.
    DestroySingleObject(own);
    box->GetMaterialValues(friction, bounciness);
    EXPECT_EQ(0.1f, friction);
    EXPECT_EQ(0.2f, bounciness);
    // Cleared before the material is destroyed, so that the settings do not go on referring to it.
    settings.SetDefaultMaterial(PPtr<PhysicsMaterial2D>());
    DestroySingleObject(fallback);
    box->GetMaterialValues(friction, bounciness);
    EXPECT_EQ(0.4f, friction);
}

// Counts the pairs Box2D asks about.
class CountingFilter : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        ++calls;
        // The decision is left to Box2D's default rule; the override only adds the count.
        return b2ContactFilter::ShouldCollide(a, b);
    }
    int calls = 0;
};

TEST_F(Collider2DTest, ALayerChangeFiltersTheExistingContactsAgain)
{
    GameObject* mover = MakeObject("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*mover)->SetGravityScale(0.0f);
    AddBox(*mover);
    // Two unit boxes with centres 0.5 apart overlap from the start, so the first step creates
    // their contact.
    AddBox(*MakeObject("Wall", Vector3f(0.5f, 0.0f, 0.0f)));
    CountingFilter filter;
    GetPhysics2DWorld()->SetContactFilter(&filter);
    Step();
    const int afterFirstStep = filter.calls;
    Step();
    EXPECT_EQ(afterFirstStep, filter.calls) << "an existing contact is not filtered again by itself";
    mover->SetLayer(4);
    Step();
    EXPECT_GT(filter.calls, afterFirstStep);
    // The world holds the filter by pointer and this one is a local, so the world's own filter
    // must be back before the test returns.
    GetPhysics2DWorld()->SetContactFilter(&GetPhysics2DWorldRecord()->filter);
}

TEST_F(Collider2DTest, TwoBoxesKeepTheBodyMassWithTheirShapeWeightedCentreAndATriggerChangesNothing)
{
    GameObject* gameObject = MakeObject("Dumbbell", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    GameObject* left = MakeObject("Left", Vector3f(-1.0f, 0.0f, 0.0f), gameObject->GetTransform());
    GameObject* right = MakeObject("Right", Vector3f(2.0f, 0.0f, 0.0f), gameObject->GetTransform());
    AddBox(*left, Vector2f(1.0f, 1.0f));
    AddBox(*right, Vector2f(2.0f, 1.0f));
    // Shape masses 1 and 2: the centre lies at (-1 * 1 + 2 * 2) / 3 = 1.
    EXPECT_EQ(1.0f, body->GetBody()->GetMass());
    EXPECT_NEAR(1.0f, body->GetBody()->GetLocalCenter().x, 1e-5f);
    const float inertia = body->GetBody()->GetInertia();

    GameObject* far = MakeObject("Sensor", Vector3f(40.0f, 0.0f, 0.0f), gameObject->GetTransform());
    // If the sensor counted, its area of 16 at x = 40 would pull the centre to (3 + 640) / 19,
    // about 33.8.
    AddBox(*far, Vector2f(4.0f, 4.0f))->SetIsTrigger(true);
    // Three fixtures show that the sensor did join this body, so the unchanged values below are
    // not down to its absence.
    EXPECT_EQ(3, [&] { int n = 0; for (b2Fixture* f = body->GetBody()->GetFixtureList(); f; f = f->GetNext()) ++n; return n; }());
    EXPECT_NEAR(1.0f, body->GetBody()->GetLocalCenter().x, 1e-5f);
    EXPECT_EQ(inertia, body->GetBody()->GetInertia());
    EXPECT_EQ(1.0f, body->GetBody()->GetMass());
}

TEST_F(Collider2DTest, ATinyShapeFarFromTheBodyOriginStillGetsAPositiveInertia)
{
    GameObject* gameObject = MakeObject("Far", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    GameObject* speck = MakeObject("Speck", Vector3f(30000.0f, 20000.0f, 0.0f), gameObject->GetTransform());
    CircleCollider2D* circle = AddCollider<CircleCollider2D>(*speck, kCircleCollider2DClassID);
    circle->SetRadius(0.001f);
    circle->Recreate(false, nullptr);
    ASSERT_EQ(1u, circle->GetFixtures().size());
    // GetInertia is about the body origin, so the centre's share is taken off. The squared
    // distance is 1.3e9, where neighbouring floats lie 128 apart, while a disc of this radius and
    // mass 1 has an inertia of just 5e-7, which plain subtraction would lose.
    EXPECT_GT(body->GetBody()->GetInertia() - body->GetBody()->GetMass() *
                                                  b2Dot(body->GetBody()->GetLocalCenter(), body->GetBody()->GetLocalCenter()),
              0.0f);
}

TEST_F(Collider2DTest, DisablingAndReenablingDestroysAndRecreatesTheFixtures)
{
    GameObject* gameObject = MakeObject("Switch", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider2D* box = AddBox(*gameObject);
    box->SetEnabled(false);
    EXPECT_TRUE(box->GetFixtures().empty());
    // Without a rigid body the box sits on the ground body, so the empty list shows that Box2D's
    // fixture is gone and not just the collider's record of it.
    EXPECT_EQ(nullptr, GetPhysics2DGroundBody()->GetFixtureList());
    box->SetEnabled(true);
    EXPECT_EQ(1u, box->GetFixtures().size());
    // The component stays enabled here; deactivating its game object must remove the fixtures just
    // the same.
    gameObject->SetActive(false);
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_FALSE(box->OverlapPoint(Vector2f(0.0f, 0.0f)));
}
} // namespace

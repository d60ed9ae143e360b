/*
 * Runs small Box2D scenes and checks how area, point, platform and surface effectors change the
 * bodies that touch them. A test builds an effector with its collider through MakeEffector, or by
 * hand when it needs a moving body or a circle, adds plain bodies with MakeBody, steps the world
 * and compares velocities, positions or recorded contacts with worked values. For area and point
 * effectors the first step records the contact and the force shows from the next one, so many
 * tests take one step before they measure.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Physics2D/AreaEffector2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/PlatformEffector2D.h"
#include "Runtime/Physics2D/PointEffector2D.h"
#include "Runtime/Physics2D/SurfaceEffector2D.h"

namespace
{
// Holds the scene builders shared by the tests below. ContactMessages is shared between tests, so
// it is emptied before each one starts.
class EffectorsTest : public Physics2DTest
{
protected:
    void SetUp() override { ContactMessages().clear(); }

    // Recreate runs last, after size, trigger flag and effector flag are set, so the fixtures are
    // built from the final values.
    BoxCollider2D* AddBox(GameObject& gameObject, const Vector2f& size, bool trigger, bool usedByEffector)
    {
        auto* box = AddCollider<BoxCollider2D>(gameObject, kBoxCollider2DClassID);
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        box->SetUsedByEffector(usedByEffector);
        box->Recreate(false, nullptr);
        return box;
    }

    template<class Effector>
    Effector* AddEffector(GameObject& gameObject, int classID)
    {
        // The cast is unchecked, so classID must name Effector or a class derived from it. A
        // failed add is reported with the error text but does not stop the test; the caller then
        // gets null.
        std::string error;
        auto* effector = static_cast<Effector*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, effector) << error;
        return effector;
    }

    // A static object with a collider used by a new effector of the given class.
    template<class Effector>
    Effector* MakeEffector(const char* name, const Vector3f& position, const Vector2f& size, bool trigger, int classID)
    {
        // With no Rigidbody2D on the object the collider is static. Tests that need an effector on
        // a kinematic or dynamic body have to assemble the object themselves.
        GameObject* gameObject = MakeObject(name, position);
        AddBox(*gameObject, size, trigger, true);
        return AddEffector<Effector>(*gameObject, classID);
    }

    // A unit box on a dynamic body without gravity, moving at velocity.
    Rigidbody2D* MakeBody(const char* name, const Vector3f& position, const Vector2f& velocity, float gravityScale = 0.0f)
    {
        // The box is neither a trigger nor used by an effector, so whatever happens to this body
        // comes from the other object's effector or from plain collision.
        GameObject* gameObject = MakeObject(name, position);
        Rigidbody2D* body = AddBody(*gameObject);
        body->SetGravityScale(gravityScale);
        AddBox(*gameObject, Vector2f(1.0f, 1.0f), false, false);
        body->SetVelocity(velocity);
        return body;
    }

    static Vector2f VelocityOf(Rigidbody2D& body) { return body.GetVelocity(); }

    // Box2D lists a contact as soon as the bounding boxes of two fixtures overlap, so IsTouching
    // has to filter out pairs that are merely near. Returns null when nothing touches. The pointer
    // may die in the next step, so callers fetch it again after stepping.
    static b2Contact* FirstTouchingContact(Rigidbody2D& body)
    {
        for (b2ContactEdge* edge = body.GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
            if (edge->contact->IsTouching())
                return edge->contact;
        return nullptr;
    }
};
} // namespace

// Two fresh generators must agree draw by draw, which is what lets effectors built together apply
// equal variations. The fixed values pin the start of the sequence; a change to the algorithm or
// its starting state shows up here.
TEST(EffectorRandom2D, EveryGeneratorStartsFromTheSameSequenceInZeroToOne)
{
    EffectorRandom2D first;
    EffectorRandom2D second;
    const float expected[] = {0.58413965f, 0.58408242f, 0.67360693f, 0.76650703f};
    for (float value : expected)
    {
        const float drawn = first.Draw();
        EXPECT_FLOAT_EQ(value, drawn);
        EXPECT_EQ(drawn, second.Draw());
    }
    // Continues the same sequence for 10000 more draws. Zero may be drawn but one may not, so a
    // variation scaled by the draw stays below its full value.
    for (int i = 0; i < 10000; ++i)
    {
        const float drawn = first.Draw();
        ASSERT_GE(drawn, 0.0f);
        ASSERT_LT(drawn, 1.0f);
    }
}

// Force is set to zero so that drag alone changes the speed. The stray body overlaps the area as
// well, yet the area must hold one contact, the plain body's.
TEST_F(EffectorsTest, AnAreaRecordsOnlyBodiesWhoseCollidersTouchItAndDragScalesTheirVelocity)
{
    auto* area = MakeEffector<AreaEffector2D>("area", Vector3f(0, 0, 0), Vector2f(10, 10), true, kAreaEffector2DClassID);
    area->SetForceMagnitude(0.0f);
    area->SetDrag(1.0f);
    Rigidbody2D* body = MakeBody("body", Vector3f(0, 0, 0), Vector2f(5, 0));
    // A used-by-effector collider without an effector of its own never touches a mask-using effector.
    GameObject* stray = MakeObject("stray", Vector3f(1, 0, 0));
    Rigidbody2D* strayBody = AddBody(*stray);
    strayBody->SetGravityScale(0.0f);
    BoxCollider2D* strayBox = AddBox(*stray, Vector2f(1, 1), false, true);
    // MakeEffector returns the effector and not its box, so the box is looked up through the class
    // ID of the collider base type.
    auto* areaBox = static_cast<Collider2D*>(area->GetGameObject().QueryComponentByType(kCollider2DClassID));

    Step();
    ASSERT_EQ(1u, area->GetContacts().size());
    EXPECT_EQ(body->GetBody(), area->GetContacts()[0].otherBody);
    EXPECT_EQ(nullptr, GetPhysics2DCollisionListener()->FindRecord(strayBox, areaBox));
    // Drag divides the velocity by one plus drag times the step: with drag 1 and a step of 0.02
    // that is 1.02, so 5 becomes about 4.902 and then 4.806.
    for (int i = 0; i < 3; ++i)
    {
        const float before = VelocityOf(*body).x;
        Step();
        EXPECT_NEAR(before / 1.02f, VelocityOf(*body).x, 1e-5f);
    }
}

// The ground is flagged as used by an effector but has none, and must still be solid. The body
// falls from y = 2 and rests at 1, half the ground's height plus half its own.
TEST_F(EffectorsTest, AUsedByEffectorColliderWithoutEffectorCollidesByTheLayerMatrix)
{
    GameObject* ground = MakeObject("ground", Vector3f(0, 0, 0));
    AddBox(*ground, Vector2f(10, 1), false, true);
    Rigidbody2D* body = MakeBody("body", Vector3f(0, 2, 0), Vector2f(0, 0), 1.0f);
    Step(60);
    EXPECT_NEAR(1.0f, PositionOf(*body).y, 0.05f);
}

TEST_F(EffectorsTest, TheColliderMaskDecidesWhichBodiesTouchAndStaticCollidersNeverDo)
{
    auto* platform = MakeEffector<PlatformEffector2D>("platform", Vector3f(0, 0, 0), Vector2f(10, 1), false,
                                                      kPlatformEffector2DClassID);
    // Clears bit 8 and leaves the other layers in the mask, so a body on layer 8 is the one that
    // falls through.
    platform->SetColliderMask(~(1u << 8));
    platform->RefreshColliders();
    Rigidbody2D* lands = MakeBody("lands", Vector3f(-2, 2, 0), Vector2f(0, 0), 1.0f);
    Rigidbody2D* passes = MakeBody("passes", Vector3f(2, 2, 0), Vector2f(0, 0), 1.0f);
    // The layer changes after the body's box already exists, so the test also needs a layer change
    // to reach existing fixtures.
    passes->GetGameObject().SetLayer(8);
    Step(60);
    EXPECT_NEAR(1.0f, PositionOf(*lands).y, 0.05f);
    // The platform's underside is at -0.5 and the box is half a unit tall from its centre, so
    // below -1 it has cleared the platform completely.
    EXPECT_LT(PositionOf(*passes).y, -1.0f);

    // A trigger area on a moving body overlapping a static collider: the pair is refused.
    GameObject* wall = MakeObject("wall", Vector3f(20, 0, 0));
    auto* wallBox = AddBox(*wall, Vector2f(1, 1), false, false);
    GameObject* sensor = MakeObject("sensor", Vector3f(20, 0, 0));
    Rigidbody2D* sensorBody = AddBody(*sensor);
    sensorBody->SetGravityScale(0.0f);
    auto* sensorBox = AddBox(*sensor, Vector2f(2, 2), true, true);
    auto* area = AddEffector<AreaEffector2D>(*sensor, kAreaEffector2DClassID);
    Step(2);
    EXPECT_TRUE(area->GetContacts().empty());
    EXPECT_EQ(nullptr, GetPhysics2DCollisionListener()->FindRecord(wallBox, sensorBox));
}

// Calls the mask check directly, without stepping. The same pair passes first, so the later
// refusal can come only from disabling the other collider, which leaves it with no fixtures.
TEST_F(EffectorsTest, TheMaskRefusesAnOtherColliderWithoutFixtures)
{
    auto* area = MakeEffector<AreaEffector2D>("area", Vector3f(0, 0, 0), Vector2f(2, 2), true, kAreaEffector2DClassID);
    auto* effectorBox = static_cast<Collider2D*>(area->GetGameObject().QueryComponentByType(kCollider2DClassID));
    GameObject* other = MakeObject("other", Vector3f(0, 0, 0));
    Rigidbody2D* body = AddBody(*other);
    auto* otherBox = AddBox(*other, Vector2f(1, 1), false, false);
    ASSERT_FALSE(otherBox->GetFixtures().empty());
    EXPECT_TRUE(Effector2D::PassesEffectorMask(*effectorBox, *otherBox));
    otherBox->SetEnabled(false);
    ASSERT_TRUE(otherBox->GetFixtures().empty());
    EXPECT_FALSE(Effector2D::PassesEffectorMask(*effectorBox, *otherBox));
    EXPECT_NE(nullptr, body);
}

// Disabling stops the force but not the contact bookkeeping. That is why a single step after
// enabling already gives the full push of 10 times the step; if contacts were dropped, the body
// would have to enter the area again first.
TEST_F(EffectorsTest, ADisabledEffectorKeepsRecordingAndActsAtOnceWhenEnabledAgain)
{
    auto* area = MakeEffector<AreaEffector2D>("area", Vector3f(0, 0, 0), Vector2f(10, 10), true, kAreaEffector2DClassID);
    area->SetEnabled(false);
    Rigidbody2D* body = MakeBody("body", Vector3f(0, 0, 0), Vector2f(0, 0));
    Step(3);
    EXPECT_EQ(1u, area->GetContacts().size());
    EXPECT_FLOAT_EQ(0.0f, VelocityOf(*body).x);
    area->SetEnabled(true);
    Step();
    EXPECT_NEAR(10.0f * kStep, VelocityOf(*body).x, 1e-5f);
}

// Both objects carry an effector, so one Box2D contact has to be recorded on both sides, once
// each.
TEST_F(EffectorsTest, TwoTouchingEffectorCollidersEachRecordTheContactOnce)
{
    // On a kinematic body: a mask-using effector never touches a static collider.
    GameObject* held = MakeObject("held", Vector3f(0, 0, 0));
    AddBody(*held)->SetIsKinematic(true);
    AddBox(*held, Vector2f(2, 2), true, true);
    auto* still = AddEffector<AreaEffector2D>(*held, kAreaEffector2DClassID);
    GameObject* moving = MakeObject("moving", Vector3f(0.5f, 0, 0));
    Rigidbody2D* body = AddBody(*moving);
    body->SetGravityScale(0.0f);
    AddBox(*moving, Vector2f(2, 2), true, true);
    auto* carried = AddEffector<AreaEffector2D>(*moving, kAreaEffector2DClassID);
    Step();
    ASSERT_EQ(1u, still->GetContacts().size());
    ASSERT_EQ(1u, carried->GetContacts().size());
    // The two records share the same b2Contact, and exactly one effector is on its A side. Which
    // one that is depends on Box2D's fixture order, so the test compares the flags with each other
    // and not with a fixed value.
    EXPECT_EQ(still->GetContacts()[0].contact, carried->GetContacts()[0].contact);
    EXPECT_NE(still->GetContacts()[0].effectorIsA, carried->GetContacts()[0].effectorIsA);
}

// The first part checks the direction of the force, the second its random size.
TEST_F(EffectorsTest, AreaForceFollowsTheAngleAndItsVariationStaysInRange)
{
    // The object is turned by 90 degrees and the force angle is 90. Measured locally the two add
    // up to 180, which gives (-10, 0); measured globally the turn is ignored and 90 gives (0, 10).
    const struct
    {
        bool global;
        float expectedX, expectedY;
    } rows[] = {{false, -10.0f, 0.0f}, {true, 0.0f, 10.0f}};
    for (const auto& row : rows)
    {
        auto* area = MakeEffector<AreaEffector2D>("area", Vector3f(0, 0, 0), Vector2f(10, 10), true, kAreaEffector2DClassID);
        area->GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
        area->SetForceAngle(90.0f);
        area->SetUseGlobalAngle(row.global);
        Rigidbody2D* body = MakeBody("body", Vector3f(0, 0, 0), Vector2f(0, 0));
        // Of these two steps the first makes the contact and the second pushes, so the expected
        // velocity is one step of force and not two.
        Step();
        Step();
        EXPECT_NEAR(row.expectedX * kStep, VelocityOf(*body).x, 1e-4f) << row.global;
        EXPECT_NEAR(row.expectedY * kStep, VelocityOf(*body).y, 1e-4f) << row.global;
        // Both objects sit at the origin, so they must be gone before the next row builds its own
        // pair there.
        DestroyObjectImmediately(&body->GetGameObject(), false);
        DestroyObjectImmediately(&area->GetGameObject(), false);
    }

    auto* first = MakeEffector<AreaEffector2D>("first", Vector3f(0, 0, 0), Vector2f(4, 4), true, kAreaEffector2DClassID);
    auto* second = MakeEffector<AreaEffector2D>("second", Vector3f(20, 0, 0), Vector2f(4, 4), true, kAreaEffector2DClassID);
    for (AreaEffector2D* area : {first, second})
    {
        area->SetUseGlobalAngle(true);
        // The variation adds a draw from [0, 1) times 5 to the magnitude of 10, so each step's
        // force lies from 10 up to, but not including, 15.
        area->SetForceVariation(5.0f);
    }
    Rigidbody2D* a = MakeBody("a", Vector3f(0, 0, 0), Vector2f(0, 0));
    Rigidbody2D* b = MakeBody("b", Vector3f(20, 0, 0), Vector2f(0, 0));
    Step();
    // Over these 20 steps a body moves less than 1.3 units, and it would leave the 4 by 4 area
    // only past 2.5. It therefore stays under the force for the whole loop.
    for (int i = 0; i < 20; ++i)
    {
        const float beforeA = VelocityOf(*a).x;
        const float beforeB = VelocityOf(*b).x;
        Step();
        const float magnitude = (VelocityOf(*a).x - beforeA) / kStep;
        EXPECT_GE(magnitude, 10.0f - 1e-3f);
        EXPECT_LT(magnitude, 15.0f);
        EXPECT_FLOAT_EQ(VelocityOf(*a).x - beforeA, VelocityOf(*b).x - beforeB) << "two effectors built together agree";
    }
}

// The pull is 10 at any distance in constant mode, 10 / 4 = 2.5 at distance 4 in inverse linear
// mode and 10 / 16 = 0.625 in inverse squared mode. Below one unit the distance counts as 1, so at
// 0.5 the pull stays 10 and does not grow to 20 or 40.
TEST_F(EffectorsTest, PointForceFallsOffByModeAndIsFullWithinOneUnit)
{
    const struct
    {
        float distance;
        int mode;
        float expectedPull;
    } rows[] = {
        {4.0f, PointEffector2D::kModeConstant, 10.0f},
        {4.0f, PointEffector2D::kModeInverseLinear, 2.5f},
        {4.0f, PointEffector2D::kModeInverseSquared, 10.0f / 16.0f},
        {0.5f, PointEffector2D::kModeInverseLinear, 10.0f},
        {0.5f, PointEffector2D::kModeInverseSquared, 10.0f},
    };
    for (const auto& row : rows)
    {
        GameObject* source = MakeObject("source", Vector3f(0, 0, 0));
        auto* circle = AddCollider<CircleCollider2D>(*source, kCircleCollider2DClassID);
        // A radius of 10 covers both test distances, so the contact exists in each row whatever
        // the falloff.
        circle->SetRadius(10.0f);
        circle->SetIsTrigger(true);
        circle->SetUsedByEffector(true);
        circle->Recreate(false, nullptr);
        auto* point = AddEffector<PointEffector2D>(*source, kPointEffector2DClassID);
        point->SetForceMode(row.mode);
        Rigidbody2D* body = MakeBody("body", Vector3f(row.distance, 0, 0), Vector2f(0, 0));
        Step();
        // The velocity is read after the contact step and subtracted, so only the second step's
        // pull is measured. The sign is negative because the body sits on the +x side and is drawn
        // towards the origin.
        const float before = VelocityOf(*body).x;
        Step();
        EXPECT_NEAR(-row.expectedPull * kStep, VelocityOf(*body).x - before, 1e-4f) << row.distance << " mode " << row.mode;
        DestroyObjectImmediately(&body->GetGameObject(), false);
        DestroyObjectImmediately(source, false);
    }
}

// The area would push along x, so the body moves along y: x must stay at exactly zero while y
// shrinks by the drag factor.
TEST_F(EffectorsTest, KinematicBodiesGetDragButNoForce)
{
    auto* area = MakeEffector<AreaEffector2D>("area", Vector3f(0, 0, 0), Vector2f(10, 10), true, kAreaEffector2DClassID);
    area->SetDrag(1.0f);
    Rigidbody2D* body = MakeBody("body", Vector3f(0, 0, 0), Vector2f(0, 0));
    body->SetIsKinematic(true);
    body->SetVelocity(Vector2f(0.0f, 1.0f));
    Step();
    ASSERT_EQ(1u, area->GetContacts().size());
    // Box2D makes a contact only if at least one body is dynamic, and here one is static and the
    // other kinematic. The effector still keeps a record for the pair, so code that reads these
    // records has to expect a null contact.
    EXPECT_EQ(nullptr, area->GetContacts()[0].contact) << "a pair Box2D never makes";
    Step();
    EXPECT_FLOAT_EQ(0.0f, VelocityOf(*body).x);
    EXPECT_NEAR(1.0f / 1.02f, VelocityOf(*body).y, 1e-5f);
}

// Uses the platform's default settings. One body drops onto it from above, the other flies up
// through it without gravity.
TEST_F(EffectorsTest, ADefaultPlatformIsSolidFromAboveAndOpenFromBelowUntilTheContactEnds)
{
    MakeEffector<PlatformEffector2D>("platform", Vector3f(0, 0, 0), Vector2f(10, 1), false, kPlatformEffector2DClassID);
    Rigidbody2D* lands = MakeBody("lands", Vector3f(-3, 2, 0), Vector2f(0, 0), 1.0f);
    Rigidbody2D* rises = MakeBody("rises", Vector3f(3, -2, 0), Vector2f(0, 6));
    bool sawDisabled = false;
    for (int i = 0; i < 60; ++i)
    {
        Step();
        // Checked in each step in which the pair touches: the contact must remain disabled even
        // once the body's centre is above the platform, or the body would be caught halfway
        // through.
        if (b2Contact* contact = FirstTouchingContact(*rises))
        {
            EXPECT_FALSE(contact->IsEnabled());
            EXPECT_TRUE(GetPhysics2DCollisionListener()->IsContactDisabledUntilEnd(contact));
            sawDisabled = true;
        }
    }
    // Without this the test would pass even if the rising body never touched the platform, since
    // the checks inside the loop would not run.
    EXPECT_TRUE(sawDisabled);
    EXPECT_NEAR(1.0f, PositionOf(*lands).y, 0.05f);
    EXPECT_GT(PositionOf(*rises).y, 2.0f);
}

// The gap is 3 - 1 - 0.5 = 1.5 units, which takes about 15 steps at speed 5, so the limit of 30 is
// ample. The loop ends at the first touching step, and the contact is read before another step can
// replace it.
TEST_F(EffectorsTest, ASideContactOfAPlatformLosesFrictionAndBounce)
{
    MakeEffector<PlatformEffector2D>("platform", Vector3f(0, 0, 0), Vector2f(2, 2), false, kPlatformEffector2DClassID);
    Rigidbody2D* body = MakeBody("body", Vector3f(3, 0, 0), Vector2f(-5, 0));
    b2Contact* contact = nullptr;
    for (int i = 0; i < 30 && contact == nullptr; ++i)
    {
        Step();
        contact = FirstTouchingContact(*body);
    }
    ASSERT_NE(nullptr, contact);
    EXPECT_TRUE(contact->IsEnabled()) << "a side contact is not rejected";
    EXPECT_EQ(0.0f, contact->GetFriction());
    EXPECT_EQ(0.0f, contact->GetRestitution());
    // The faces meet at x = 1.5, so this shows that the side still stops the body although
    // friction and bounce are zero.
    EXPECT_GT(PositionOf(*body).x, 1.4f);
}

TEST_F(EffectorsTest, AnArcOf360RejectsNothingAndAPlatformTurnedOverSwapsItsSides)
{
    // An arc of 360 makes the platform solid from both directions. With an arc of 180 and half a
    // turn the solid side faces down, so the rising body is stopped and the falling one goes
    // through.
    const struct
    {
        float arc;
        float turn;
        bool risingPasses;
        bool fallingPasses;
    } rows[] = {{360.0f, 0.0f, false, false}, {180.0f, 3.1415927f, false, true}};
    for (const auto& row : rows)
    {
        auto* platform = MakeEffector<PlatformEffector2D>("platform", Vector3f(0, 0, 0), Vector2f(10, 1), false,
                                                          kPlatformEffector2DClassID);
        platform->SetSurfaceArc(row.arc);
        platform->GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 0, row.turn)));
        Rigidbody2D* rises = MakeBody("rises", Vector3f(3, -2, 0), Vector2f(0, 6));
        Rigidbody2D* falls = MakeBody("falls", Vector3f(-3, 2, 0), Vector2f(0, -6));
        // Unhindered, a body would cover about 7.2 units in 60 steps, far beyond the limits of 1
        // and -1 at which it is clear of the platform.
        Step(60);
        EXPECT_EQ(row.risingPasses, PositionOf(*rises).y > 1.0f) << row.arc << " " << PositionOf(*rises).y;
        EXPECT_EQ(row.fallingPasses, PositionOf(*falls).y < -1.0f) << row.arc << " " << PositionOf(*falls).y;
        // The casts give the list a single element type, which the range loop needs to deduce it.
        // Destroying the three objects leaves the origin free for the next row.
        for (Component* component : {static_cast<Component*>(rises), static_cast<Component*>(falls), static_cast<Component*>(platform)})
            DestroyObjectImmediately(&component->GetGameObject(), false);
    }
}

// The target speed is 1 by default. A body at rest goes to 0.1, then to 0.1 + 0.1 * 0.9 = 0.19,
// and so closes in on 1 without overshooting.
TEST_F(EffectorsTest, ASurfaceRemovesATenthOfTheSpeedGapEachStep)
{
    auto* surface = MakeEffector<SurfaceEffector2D>("surface", Vector3f(0, 0, 0), Vector2f(40, 1), false,
                                                    kSurfaceEffector2DClassID);
    // Without friction the solver leaves the effector's impulse alone.
    surface->SetUseFriction(false);
    // Placed exactly in its resting position, with gravity to keep it pressed on the surface. Five
    // steps let the contact settle before the gain per step is measured.
    Rigidbody2D* body = MakeBody("body", Vector3f(0, 1, 0), Vector2f(0, 0), 1.0f);
    Step(5);
    ASSERT_EQ(1u, surface->GetContacts().size());
    for (int i = 0; i < 5; ++i)
    {
        const float before = VelocityOf(*body).x;
        Step();
        EXPECT_NEAR(before + 0.1f * (1.0f - before), VelocityOf(*body).x, 1e-4f);
    }
}

TEST_F(EffectorsTest, ASurfaceOnAWallSettlesABodyAtTheSpeed)
{
    auto* wall = MakeEffector<SurfaceEffector2D>("wall", Vector3f(0, 0, 0), Vector2f(1, 100), false,
                                                 kSurfaceEffector2DClassID);
    wall->SetUseFriction(false);
    Rigidbody2D* body = MakeBody("body", Vector3f(1.5f, 0, 0), Vector2f(-1, 0));
    // The 0.5 unit gap takes about 25 steps at speed 1. The remaining 95 or so shrink the speed
    // gap to 0.9 to the power of 95, about 0.00005, well within the tolerance.
    Step(120);
    ASSERT_EQ(1u, wall->GetContacts().size());
    // The normal points from the wall to the body (+x), so the surface runs along -y.
    EXPECT_NEAR(-1.0f, VelocityOf(*body).y, 1e-3f);
}

// The collider outlives its effector and must stop pointing at it, and the contact that is still
// open must be able to end with no effector to report to.
TEST_F(EffectorsTest, ADestroyedEffectorIsNoLongerTheCollidersEffector)
{
    auto* area = MakeEffector<AreaEffector2D>("area", Vector3f(0, 0, 0), Vector2f(2, 2), true, kAreaEffector2DClassID);
    // Taken while the effector is alive, because area must not be used once it is destroyed.
    GameObject& gameObject = area->GetGameObject();
    auto* box = static_cast<Collider2D*>(gameObject.QueryComponentByType(kCollider2DClassID));
    Rigidbody2D* body = MakeBody("body", Vector3f(0, 0, 0), Vector2f(10, 0));
    Step();
    ASSERT_EQ(area, box->GetEffector());
    DestroyObjectImmediately(area, false);
    EXPECT_EQ(nullptr, box->GetEffector());
    // At speed 10 the body moves 0.2 units a step and leaves the box at x = 1.5, so these 20 steps
    // include the end of the contact.
    Step(20);
    EXPECT_GT(PositionOf(*body).x, 2.0f) << "the contact ended without the effector";
}

// Each effector class works through one kind of collider and refuses the other, so the two queries
// must give opposite answers. The table covers the four classes through the Effector2D base.
TEST_F(EffectorsTest, AreaAndPointEffectorsActThroughTriggersPlatformAndSurfaceThroughSolidColliders)
{
    struct Case
    {
        int classID;
        bool triggers;
    };
    const Case cases[] = {{kAreaEffector2DClassID, true},
                          {kPointEffector2DClassID, true},
                          {kPlatformEffector2DClassID, false},
                          {kSurfaceEffector2DClassID, false}};
    for (const Case& c : cases)
    {
        // Every class gets an object of its own without a collider, as these queries are asked of
        // the effector alone.
        Effector2D* effector = AddEffector<Effector2D>(*MakeObject("effector", Vector3f(0, 0, 0)), c.classID);
        ASSERT_NE(nullptr, effector) << c.classID;
        EXPECT_EQ(c.triggers, effector->UsesTriggerColliders()) << c.classID;
        EXPECT_EQ(!c.triggers, effector->UsesCollisionColliders()) << c.classID;
        EXPECT_TRUE(effector->ConstantQuery()) << c.classID;
    }
}

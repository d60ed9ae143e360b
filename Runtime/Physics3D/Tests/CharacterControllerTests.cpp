/*
 * Exercises the character controller against a real physics scene: moves and their collision
 * flags, root motion and gravity, layer filtering, refused settings, teleports, nested moves and
 * the loading of old data. The fixture lays a ground whose top is at y = 0 and replaces the real
 * clock by one it advances by hand, so that velocities and falls can be computed exactly. Tests
 * obtain a standing controller from a helper and then move it or its transform. The last test
 * needs no scene and reads stored data straight into a controller.
 */
#include <cmath>

#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
// Shared by the tests and not reset between them; only the difference between two readings
// matters.
double s_Clock = 0.0;

double TestClock()
{
    return s_Clock;
}

class CharacterControllerTest : public Physics3DSceneTest
{
protected:
    void SetUp() override
    {
        // The box is 1 high and centred at y = -0.5, which puts its top at y = 0.
        BoxCollider* ground = AddBox(*MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f)));
        ground->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        // A fixed frame of 0.02 s.
        TimeManager::SetRealtimeClock(&TestClock);
        // The order makes the frame: the reset takes the clock's present value as its start, then
        // the clock advances, and Update sees a difference of 0.02 s.
        GetTimeManager()->ResetTime(true);
        s_Clock += 0.02;
        GetTimeManager()->Update();
    }

    void TearDown() override
    {
        // Takes the test clock out again, so that it does not stay in force for tests outside this
        // fixture.
        TimeManager::SetRealtimeClock(nullptr);
        Physics3DSceneTest::TearDown();
    }

    // A controller of height 2, radius 0.5, skin 0.05 standing on the ground at x.
    CharacterController* AddController(const char* name, float x, Transform* parent = nullptr)
    {
        // Half the height (1) plus the skin (0.05) plus a gap of 0.01 gives 1.06, just clear of
        // the ground.
        GameObject* gameObject = MakeObject(name, Vector3f(x, 1.06f, 0.0f), parent);
        auto* controller = Add<CharacterController>(*gameObject, kCharacterControllerClassID);
        controller->SetSkinWidth(0.05f);
        controller->SetHeight(2.0f);
        controller->SetRadius(0.5f);
        // Called after the setters, so that the kit's controller is built with these sizes.
        controller->Create(nullptr);
        EXPECT_NE(nullptr, controller->GetKitController());
        return controller;
    }
};

TEST_F(CharacterControllerTest, AWallSetsTheSidesFlagAndAGroundedMoveClearsTheVerticalSpeed)
{
    // The wall is 1 thick, so its near face is at x = 2.5.
    AddBox(*MakeObject("Wall", Vector3f(3.0f, 1.0f, 0.0f)))->SetSize(Vector3f(1.0f, 2.0f, 10.0f));
    CharacterController* controller = AddController("Walker", 0.0f);
    HitCounter* counter = Add<HitCounter>(controller->GetGameObject(), kHitCounterClassID);
    EXPECT_EQ(0, counter->hits);
    uint8_t flags = 0;
    // Thirty steps of 0.1 would reach x = 3 without the wall. The small downward part closes the
    // starting gap and keeps the ground contact in the last move, whose flags are the ones
    // compared.
    for (int i = 0; i < 30; ++i)
        flags = controller->Move(Vector3f(0.1f, -0.01f, 0.0f));
    EXPECT_EQ(PhysicsKit::kControllerCollisionSides | PhysicsKit::kControllerCollisionDown, flags);
    EXPECT_EQ(flags, controller->GetCollisionFlags());
    // Wall centre less half its thickness, the radius and the skin: the capsule stops at x = 1.95.
    EXPECT_NEAR(3.0f - 0.5f - 0.5f - 0.05f, controller->GetGameObject().GetTransform()->GetPosition().x, 0.01f);
    EXPECT_GT(counter->hits, 0);

    // Root motion accumulates gravity; a grounded move ends it.
    RootMotionData motion;
    motion.gravityWeight = 1.0f;
    controller->ApplyRootMotion(motion);
    EXPECT_EQ(0.0f, controller->GetVerticalSpeed());
    EXPECT_TRUE(motion.handled);
}

TEST_F(CharacterControllerTest, AMovesVelocityIsItsDisplacementOverTheFrame)
{
    CharacterController* controller = AddController("Runner", 0.0f);
    // The velocity expected below, 0.1 / 0.02 = 5, holds only for this frame length.
    ASSERT_NEAR(0.02f, GetTimeManager()->GetDeltaTime(), 1e-6f);
    controller->Move(Vector3f(0.1f, 0.0f, 0.0f));
    ExpectNear(Vector3f(5.0f, 0.0f, 0.0f), controller->GetVelocity(), 1e-2f);
}

TEST_F(CharacterControllerTest, RootMotionTakesGravityByItsWeight)
{
    CharacterController* controller = AddController("Dancer", 0.0f);
    Transform& transform = *controller->GetGameObject().GetTransform();
    // High above the ground, so that neither move is cut short by a contact.
    transform.SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    RootMotionData still;
    still.deltaPosition = Vector3f(0.1f, 0.2f, 0.0f);
    // With weight 0 the motion's own vertical part counts in full: y goes from 5 to 5.2.
    still.gravityWeight = 0.0f;
    controller->ApplyRootMotion(still);
    ExpectNear(Vector3f(0.1f, 5.2f, 0.0f), transform.GetPosition(), 1e-3f);
    // Weight 1: the vertical part is the accumulated fall only.
    RootMotionData falling = still;
    falling.gravityWeight = 1.0f;
    // Read before the motion is applied, because applying it changes the speed. The frame's
    // gravity is added first, and the new speed then moves the controller for 0.02 s.
    const float speed = controller->GetVerticalSpeed() + 0.02f * GetPhysicsManager()->GetGravity().y;
    controller->ApplyRootMotion(falling);
    EXPECT_NEAR(5.2f + 0.02f * speed, transform.GetPosition().y, 1e-3f);
}

TEST_F(CharacterControllerTest, ChildCollidersAndSeparatedLayersAreNeverHit)
{
    CharacterController* controller = AddController("Carrier", 0.0f);
    // A child of the controller and in its way: hitting it would block the controller by its own
    // load.
    AddBox(*MakeObject("Crate", Vector3f(1.0f, 1.0f, 0.0f), controller->GetGameObject().GetTransform()));
    CharacterController* other = AddController("Ghost", 3.0f);
    other->GetGameObject().SetLayer(9);
    controller->GetGameObject().SetLayer(8);
    std::vector<uint32_t>& matrix = GetPhysicsManager()->GetLayerCollisionMatrix();
    // The matrix belongs to the manager, not to the test, so a copy is put back at the end. The
    // check before that is an EXPECT, which lets the restoring line run even when it fails.
    const std::vector<uint32_t> saved = matrix;
    // The pair is cleared in both rows, so the result does not depend on which layer is looked up
    // first.
    matrix[8] &= ~(1u << 9);
    matrix[9] &= ~(1u << 8);
    for (int i = 0; i < 40; ++i)
        controller->Move(Vector3f(0.1f, 0.0f, 0.0f));
    // Forty steps of 0.1 make 4 units; passing 3.5 means that the other controller at x = 3 did
    // not stop this one.
    EXPECT_GT(controller->GetGameObject().GetTransform()->GetPosition().x, 3.5f);
    matrix = saved;
}

TEST_F(CharacterControllerTest, SettingsTheKitRefusesAreNamedOutOfRangeSlopesAreNot)
{
    LogRecorder log;
    GameObject* scaled = MakeObject("Scaled", Vector3f(0.0f, 5.0f, 0.0f));
    scaled->GetTransform()->SetLocalScale(Vector3f(1.0f, 2.0f, 3.0f));
    auto* controller = Add<CharacterController>(*scaled, kCharacterControllerClassID);
    controller->SetHeight(2.0f);
    controller->SetRadius(0.5f);
    float radius, cylinder;
    // The radius takes the larger horizontal scale, 0.5 * 3 = 1.5. The height takes the vertical
    // one, 2 * 2 = 4, and without the two caps 4 - 2 * 1.5 = 1 is left for the cylinder.
    controller->GetScaledGeometry(radius, cylinder);
    EXPECT_FLOAT_EQ(1.5f, radius);
    EXPECT_FLOAT_EQ(1.0f, cylinder);
    controller->Create(nullptr);
    EXPECT_NE(nullptr, controller->GetKitController());

    GameObject* plain = MakeObject("Plain", Vector3f(5.0f, 5.0f, 0.0f));
    auto* refused = Add<CharacterController>(*plain, kCharacterControllerClassID);
    refused->SetHeight(2.0f);
    refused->SetRadius(0.5f);
    // The limit is cylinder height plus twice the radius, 1 + 0.5 * 2 = 2, so a step of 3 is
    // refused.
    refused->SetStepOffset(3.0f);
    refused->Create(nullptr);
    EXPECT_EQ(nullptr, refused->GetKitController());
    EXPECT_EQ(1, log.Count("Step Offset must be less or equal to 1 + 0.5 * 2"));
    refused->SetStepOffset(0.3f);
    // A slope limit of 100 does not prevent creation: the kit's limit reads 0 and nothing is
    // logged.
    refused->SetSlopeLimit(100.0f);
    refused->Create(nullptr);
    EXPECT_NE(nullptr, refused->GetKitController());
    EXPECT_FLOAT_EQ(0.0f, refused->GetKitController()->getSlopeLimit());
    EXPECT_EQ(0, log.Count("Slope Limit"));

    refused->SetIsTrigger(true);
    EXPECT_EQ(1, log.Count("A Character Controller cannot be a trigger."));
    EXPECT_FALSE(refused->GetIsTrigger());
}

TEST_F(CharacterControllerTest, TheTransformTeleportsTheCapsuleWhichStaysUpright)
{
    CharacterController* controller = AddController("Jumper", 0.0f);
    RootMotionData motion;
    // In the air one root motion builds up a falling speed, which the next teleport has to clear.
    controller->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 8.0f, 0.0f));
    controller->ApplyRootMotion(motion);
    EXPECT_LT(controller->GetVerticalSpeed(), 0.0f);
    Transform& transform = *controller->GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(4.0f, 6.0f, 0.0f));
    EXPECT_EQ(0.0f, controller->GetVerticalSpeed());
    EXPECT_NEAR(6.0, controller->GetKitController()->getPosition().y, 1e-4);
    transform.SetLocalEulerAngles(Vector3f(0.0f, 0.0f, 90.0f));
    const PhysicsKit::Bounds bounds = PhysicsKit::GeometryQuery::getWorldBounds(*controller->GetShape());
    // The capsule is 2 high and 1 wide. Had it followed the rotation to lie on its side, its
    // vertical extent would be about 1.
    EXPECT_GT(bounds.maximum.y - bounds.minimum.y, 1.9f);
}

TEST_F(CharacterControllerTest, AMoveFromAHitMessageCollectsItsOwnHits)
{
    AddBox(*MakeObject("Wall", Vector3f(2.0f, 1.0f, 0.0f)))->SetSize(Vector3f(1.0f, 2.0f, 10.0f));
    CharacterController* controller = AddController("Nester", 0.0f);
    HitCounter* counter = Add<HitCounter>(controller->GetGameObject(), kHitCounterClassID);
    counter->nestedMove = Vector3f(1.0f, 0.0f, 0.0f);
    // The wall's face is at x = 1.5, so the capsule can go to about 0.95 and a move of 1 is sure
    // to touch it.
    controller->Move(Vector3f(1.0f, 0.0f, 0.0f));
    // The outer move's wall hit, then the nested move's own.
    EXPECT_EQ(PhysicsKit::kControllerCollisionSides, counter->nestedFlags & PhysicsKit::kControllerCollisionSides);
    EXPECT_GE(counter->hits, 2);
}

// A controller stored by layout 1, its slope limit steeper than layout 2 allows.
struct OldController
{
    float slopeLimit = 60.0f;
    float stepOffset = 0.4f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as layout 1, which makes the controller take its upgrade path on reading.
        // The field names below must match the controller's own.
        transfer.SetVersion(1);
        transfer.Transfer(slopeLimit, "m_SlopeLimit");
        transfer.Transfer(stepOffset, "m_StepOffset");
    }
};

TEST(CharacterControllerData, VersionOneSlopeLimitsLoadClampedTo45)
{
    // Made without a scene or game object, so the test destroys it itself.
    auto* controller = ProduceObject<CharacterController>(kCharacterControllerClassID);
    OldController stored;
    CheckedReadFrom(stored, *controller);
    EXPECT_FLOAT_EQ(45.0f, controller->GetSlopeLimit());
    // A limit already below 45 must come through unchanged, which shows that the upgrade clamps
    // and does not overwrite.
    stored.slopeLimit = 30.0f;
    CheckedReadFrom(stored, *controller);
    EXPECT_FLOAT_EQ(30.0f, controller->GetSlopeLimit());
    DestroySingleObject(controller);
}
} // namespace

/*
 * Checks how simulated poses reach the transforms, both right after a step and between steps. A
 * step writes the poses of awake bodies and updates the interpolation record. InterpolatePoses
 * then blends or extrapolates from that record by the time passed since the last fixed step, and
 * changes the transform but not the body. The tests therefore step first and then call
 * InterpolatePoses with clock values of their own. The others cover sleeping bodies, a pose that
 * is not finite and a rotation out of the plane.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using PoseTest = Physics2DTest;

TEST_F(PoseTest, InterpolationBlendsThePreviousAndCurrentPosesByTheClampedStepFraction)
{
    GameObject* gameObject = MakeObject("Blended", Vector3f(0.0f, 0.0f, 5.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetGravityScale(0.0f);
    body->SetInterpolation(Rigidbody2D::kInterpolate);
    // Taken at rest, this step leaves a pose at x = 0, which the next step keeps as the previous
    // one.
    Step();
    // At 50 units per second a step of 0.02 s covers exactly one unit, so the blended x equals the
    // blend fraction.
    body->SetVelocity(Vector2f(1.0f / kStep, 0.0f));
    Step();
    Physics2DInterpolationRecord& record = body->GetInterpolationRecord();
    ASSERT_TRUE(record.previousValid);
    ASSERT_EQ(0.0f, record.previousPosition.x);
    ASSERT_NEAR(1.0f, record.currentPosition.x, 1e-5f);

    struct Row
    {
        // The clocks are doubles because a float near 36000 has steps of about 0.004 s, almost as
        // large as the 0.005 s that the last row measures.
        double frameTime;
        double fixedTime;
        float expectedX;
    };
    // The fraction is (frameTime - fixedTime) / kStep, held between 0 and 1. 10.005 gives 0.005 /
    // 0.02 = 0.25, 10.5 gives 25 and counts as 1, and 9.9 gives -5 and counts as 0.
    const Row rows[] = {
        {10.02, 10.0, record.currentPosition.x},
        {10.005, 10.0, 0.25f * record.currentPosition.x},
        {10.5, 10.0, record.currentPosition.x},
        {9.9, 10.0, 0.0f},
        // After ten hours the clocks' difference keeps its fraction of a millisecond.
        {36000.005, 36000.0, 0.25f * record.currentPosition.x},
    };
    for (const Row& row : rows)
    {
        Manager().InterpolatePoses(row.frameTime, row.fixedTime, kStep);
        EXPECT_NEAR(row.expectedX, PositionOf(*body).x, 1e-4f) << "frame time " << row.frameTime;
        EXPECT_EQ(5.0f, PositionOf(*body).z);
        EXPECT_EQ(PositionOf(*body).x, record.lastWrittenPosition.x);
    }
    // Interpolation never moves the body itself, and leaves every message switched on.
    EXPECT_NEAR(1.0f, body->GetBody()->GetPosition().x, 1e-5f);
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled());
    EXPECT_TRUE(GetMessageHandler()->HandlesMessage(kRigidbody2DClassID, kTransformChanged.messageID));
}

TEST_F(PoseTest, ExtrapolationDrawsTheBodyAheadByItsVelocityAndKeepsZ)
{
    GameObject* gameObject = MakeObject("Ahead", Vector3f(0.0f, 0.0f, -2.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetGravityScale(0.0f);
    body->SetInterpolation(Rigidbody2D::kExtrapolate);
    body->SetVelocity(Vector2f(2.0f, 0.0f));
    Step(2);
    const float simulatedX = body->GetBody()->GetPosition().x;
    // The frame lies 0.01 s after the fixed step, so at 2 units per second the body is drawn 0.02
    // ahead.
    Manager().InterpolatePoses(1.01, 1.0, kStep);
    EXPECT_NEAR(simulatedX + 0.02f, PositionOf(*body).x, 1e-5f);
    EXPECT_EQ(-2.0f, PositionOf(*body).z);

    // A spinning body is turned about z by its angular speed times the elapsed time.
    body->GetBody()->SetAngularVelocity(1.0f);
    // No step has run since the spin was set, so the recorded rotation is unchanged and the new
    // speed has to be picked up by this call.
    Manager().InterpolatePoses(1.01, 1.0, kStep);
    const Quaternionf rotation = gameObject->GetTransform()->GetRotation();
    const Quaternionf current = body->GetInterpolationRecord().currentRotation;
    // A turn by a about z has z = sin(a / 2) and w = cos(a / 2), so 2 * atan2(z, w) gives a back.
    // The angles differ by 1 radian per second times 0.01 s.
    EXPECT_NEAR(2.0f * std::atan2(current.z, current.w) + 0.01f, 2.0f * std::atan2(rotation.z, rotation.w), 1e-5f);
}

TEST_F(PoseTest, SleepingBodiesAreNeitherWrittenNorInterpolated)
{
    GameObject* gameObject = MakeObject("Asleep", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetInterpolation(Rigidbody2D::kInterpolate);
    Step(2);
    const Vector3f written = PositionOf(*body);
    body->GetBody()->SetAwake(false);
    // Box2D's SetTransform does not wake a sleeping body. The body now stands at (9, 9) and its
    // transform does not, so a write by the step or by the interpolation would show.
    body->GetBody()->SetTransform(b2Vec2(9.0f, 9.0f), 0.0f);
    Step();
    Manager().InterpolatePoses(1.01, 1.0, kStep);
    EXPECT_EQ(written.x, PositionOf(*body).x);
    EXPECT_EQ(written.y, PositionOf(*body).y);
}

TEST_F(PoseTest, ANonFinitePoseReturnsTheBodyToTheOriginAtRest)
{
    Rigidbody2D* body = AddBody(*MakeObject("Lost", Vector3f(3.0f, 3.0f, 1.0f)));
    body->SetVelocity(Vector2f(4.0f, 1.0f));
    body->GetBody()->SetAngularVelocity(2.0f);
    // Only x is spoiled. One coordinate that is not finite has to be enough to reset the whole
    // pose and both velocities.
    body->GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 3.0f), 0.0f);
    Step();
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body->GetBody()->GetPosition());
    EXPECT_EQ(0.0f, body->GetBody()->GetAngle());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body->GetBody()->GetLinearVelocity());
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity());
    // The depth of 1 is kept because the body has no z to reset.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), PositionOf(*body));
}

TEST_F(PoseTest, ATiltAboutXSurvivesTheWriteBack)
{
    GameObject* gameObject = MakeObject("Tilted", Vector3f(0.0f, 0.0f, 0.0f));
    // The half angle is 0.25, so this is a turn of 0.5 radians about x, which a flat body cannot
    // hold.
    const Quaternionf tilt(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f));
    gameObject->GetTransform()->SetRotation(tilt);
    Rigidbody2D* body = AddBody(*gameObject);
    body->GetBody()->SetAngularVelocity(3.0f);
    Step();
    const float angle = body->GetBody()->GetAngle();
    // One step at 3 radians per second turns the body by about 0.06. The limit makes sure there is
    // a real turn for the comparison below.
    ASSERT_GT(angle, 0.05f);
    // The written rotation is the body's turn about world z applied to the tilted rotation.
    const Quaternionf expected = Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)) * tilt;
    const Quaternionf written = gameObject->GetTransform()->GetRotation();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], written[i], 1e-5f) << "component " << i;
    // The tilt did not make the body turn.
    EXPECT_NEAR(angle, body->GetBody()->GetAngle(), 1e-6f);
}
} // namespace

/*
 * Checks two ways of driving a 2D body from outside the solver: a constant force component, and
 * root motion sent by an animator message. The force tests run the fixed behaviours and then the
 * simulation, and compare the speed gained with force times step. The root motion tests fill a
 * record, send it to the game object and read both the record's handled flag and the state of the
 * body. Several of them look at the Box2D body directly, because the Rigidbody2D wrapper can
 * report a different value while a turn is in progress.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/ObjectModel/RootMotionData.h"

namespace
{
class ConstantForce2DTest : public Physics2DTest
{
protected:
    // Without gravity, the speeds measured below come from the component alone.
    void SetUp() override { GetPhysics2DWorld()->SetGravity(b2Vec2(0.0f, 0.0f)); }

    ConstantForce2D* AddConstantForce(GameObject& gameObject)
    {
        std::string error;
        auto* force = static_cast<ConstantForce2D*>(AddComponent(gameObject, kConstantForce2DClassID, nullptr, &error));
        // A failed expectation does not end the test, so the caller still receives the null
        // pointer.
        EXPECT_NE(nullptr, force) << error;
        return force;
    }

    // One fixed step of the player loop: the fixed behaviours, then the 2D simulation.
    void FixedStep()
    {
        // The component applies its force in this update, and the step after it integrates the
        // force. In the other order a speed would show up one step late.
        GetFixedBehaviourManager().Update();
        Step();
    }
};

TEST_F(ConstantForce2DTest, TorqueInDegreeUnitsAddsItsRadiansEveryStep)
{
    GameObject* gameObject = MakeObject("Spinner", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    // The body's default angular damping, 0.05, would take a little off the spin compared below.
    body->GetBody()->SetAngularDamping(0.0f);
    ConstantForce2D* force = AddConstantForce(*gameObject);
    ASSERT_NE(nullptr, force);
    for (float torque : {180.0f, -90.0f})
    {
        // Starts each torque from rest, so the spin of the first does not add to the second.
        body->GetBody()->SetAngularVelocity(0.0f);
        force->SetTorque(torque);
        FixedStep();
        // The expected spin has no inertia divisor, so the body counts as having an inertia of
        // one: a torque of 180 becomes pi, and one step adds pi * kStep radians per second.
        EXPECT_NEAR(torque * b2_pi / 180.0f * kStep, body->GetBody()->GetAngularVelocity(), 1e-5f) << torque;
    }
}

TEST_F(ConstantForce2DTest, RelativeForceFollowsTheBodyAndEveryFixedStepPushes)
{
    GameObject* gameObject = MakeObject("Rocket", Vector3f(0.0f, 0.0f, 0.0f));
    // A quaternion holds the half angle: the sine and cosine of pi / 4 turn the body 90 degrees
    // about z.
    gameObject->GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * b2_pi), std::cos(0.25f * b2_pi)));
    Rigidbody2D* body = AddBody(*gameObject);
    body->GetBody()->SetAngularDamping(0.0f);
    ConstantForce2D* force = AddConstantForce(*gameObject);
    // Given in the body's own frame, (1, 0) points along world (0, 1) after the quarter turn, so y
    // gains kStep per step and x stays at zero.
    force->SetRelativeForce(Vector2f(1.0f, 0.0f));
    FixedStep();
    EXPECT_NEAR(0.0f, body->GetVelocity().x, 1e-6f);
    EXPECT_NEAR(kStep, body->GetVelocity().y, 1e-6f) << "turned 90 degrees, the push is along +y";
    FixedStep();
    EXPECT_NEAR(2.0f * kStep, body->GetVelocity().y, 1e-6f) << "the second step of a frame pushes again";

    force->SetEnabled(false);
    FixedStep();
    EXPECT_NEAR(2.0f * kStep, body->GetVelocity().y, 1e-6f) << "a disabled force leaves the fixed steps";
}

TEST_F(ConstantForce2DTest, KinematicBodiesGetNothingAndZeroForcesKeepADynamicBodyAwake)
{
    GameObject* gameObject = MakeObject("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    ConstantForce2D* force = AddConstantForce(*gameObject);
    // The force and torque are still zero here, so what wakes the body is the component's update
    // and not a push.
    body->GetBody()->SetAwake(false);
    FixedStep();
    EXPECT_FALSE(body->IsSleeping());

    body->SetIsKinematic(true);
    force->SetForce(Vector2f(3.0f, 0.0f));
    force->SetTorque(90.0f);
    FixedStep();
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body->GetBody()->GetLinearVelocity());
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity());
}

TEST_F(ConstantForce2DTest, NonFiniteValuesAreZeroed)
{
    GameObject* gameObject = MakeObject("Broken", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*gameObject);
    ConstantForce2D* force = AddConstantForce(*gameObject);
    // The finite y has to go as well: one bad component clears the whole force.
    force->SetForce(Vector2f(NAN, 1.0f));
    force->SetRelativeForce(Vector2f(2.0f, 1.0f));
    force->SetTorque(INFINITY);
    force->CheckConsistency();
    EXPECT_EQ(0.0f, force->GetForce().x);
    EXPECT_EQ(0.0f, force->GetForce().y);
    EXPECT_EQ(0.0f, force->GetTorque());
}

using RootMotion2DTest = Physics2DTest;

Quaternionf ZRotation(float radians)
{
    // Half the angle goes into the quaternion, so the result turns by exactly radians about z.
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * radians), std::cos(0.5f * radians));
}

void SendRootMotion(GameObject& gameObject, RootMotionData& motion)
{
    MessageArgument argument;
    argument.parameterType = kMessageParameterRootMotion;
    // The record travels by pointer, so the receiver can set handled on the caller's own copy.
    argument.pointerValue = &motion;
    gameObject.SendMessageAny(kAnimatorMoveBuiltin, argument);
}

TEST_F(RootMotion2DTest, RootRotationTurnsTheShortWayForOneStepAndRestoresTheSpin)
{
    GameObject* gameObject = MakeObject("Dancer", Vector3f(0.0f, 0.0f, 0.0f));
    // Start and target lie 0.1 radians on either side of the half turn. Subtracting the angles
    // gives 2 * pi - 0.2, but the short way round is -0.2, and that is the turn expected below.
    gameObject->GetTransform()->SetRotation(ZRotation(-b2_pi + 0.1f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetGravityScale(0.0f);
    body->GetBody()->SetAngularVelocity(1.0f);

    RootMotionData motion;
    motion.rotation = ZRotation(b2_pi - 0.1f);
    SendRootMotion(*gameObject, motion);
    EXPECT_TRUE(motion.handled);
    const float fixedStep = GetTimeManager()->GetFixedDeltaTime();
    // The turn is done as a velocity: -0.2 radians spread over one fixed step. Damping is zero
    // meanwhile, since it would make the body fall short of the target.
    EXPECT_NEAR(-0.2f / fixedStep, body->GetBody()->GetAngularVelocity(), 1e-3f);
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularDamping());
    // The wrapper answers with the spin from before the message, 1 radian per second, while the
    // Box2D body carries the temporary one.
    EXPECT_NEAR(57.29578f, body->GetAngularVelocity(), 1e-3f) << "the saved spin, in degrees per second";

    // The step has to be as long as the fixed delta time the velocity was worked out from; another
    // length would turn the body by another angle.
    Manager().Simulate(fixedStep);
    float angle = body->GetBody()->GetAngle();
    // The body ends near -pi - 0.1, a whole turn away from the target pi - 0.1. The remainder
    // removes that turn.
    EXPECT_NEAR(0.0f, std::remainder(angle - (b2_pi - 0.1f), 2.0f * b2_pi), 1e-4f);
    EXPECT_EQ(1.0f, body->GetBody()->GetAngularVelocity());
    EXPECT_NEAR(0.05f, body->GetBody()->GetAngularDamping(), 1e-7f);

    RootMotionData handled;
    handled.rotation = ZRotation(1.0f);
    // A record already marked as handled is skipped, although its rotation of 1 radian would
    // change the spin.
    handled.handled = true;
    SendRootMotion(*gameObject, handled);
    EXPECT_EQ(1.0f, body->GetBody()->GetAngularVelocity()) << "a handled record changes nothing";
}

TEST_F(RootMotion2DTest, AKinematicBodyMovesByTheRootMotion)
{
    GameObject* gameObject = MakeObject("Puppet", Vector3f(1.0f, 2.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetIsKinematic(true);
    RootMotionData motion;
    // A kinematic body is moved while the message is handled, with no step needed: (1, 2) plus
    // (0.5, -1) gives (1.5, 1). The z part has no place in the 2D position.
    motion.deltaPosition = Vector3f(0.5f, -1.0f, 3.0f);
    motion.rotation = ZRotation(0.25f);
    SendRootMotion(*gameObject, motion);
    EXPECT_TRUE(motion.handled);
    EXPECT_EQ(b2Vec2(1.5f, 1.0f), body->GetBody()->GetPosition());
    EXPECT_NEAR(0.25f, body->GetBody()->GetAngle(), 1e-6f);
}

TEST_F(RootMotion2DTest, WithFullGravityWeightAFallingBodyKeepsItsVerticalSpeed)
{
    GameObject* gameObject = MakeObject("Faller", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetVelocity(Vector2f(0.0f, -3.0f));
    RootMotionData motion;
    // At full weight the record leaves the vertical speed to physics, so -3 survives instead of
    // being replaced by the motion's own.
    motion.gravityWeight = 1.0f;
    SendRootMotion(*gameObject, motion);
    EXPECT_EQ(-3.0f, body->GetVelocity().y);
    EXPECT_EQ(0.0f, body->GetVelocity().x);
    Step();
    // This fixture leaves the world's gravity at its default, so one step adds -9.81 * kStep.
    EXPECT_NEAR(-3.0f - 9.81f * kStep, body->GetVelocity().y, 1e-4f) << "gravity still acts in full";
}
} // namespace

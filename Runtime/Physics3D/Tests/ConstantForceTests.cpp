#include <cmath>

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/Physics3D/ConstantForce.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
class ConstantForceTest : public Physics3DSceneTest
{
protected:
    ConstantForce* MakePushedBody(Rigidbody*& body)
    {
        GameObject* gameObject = MakeObject("Pushed", Vector3f(0.0f, 0.0f, 0.0f));
        body = AddBody(*gameObject);
        AddBox(*gameObject);
        body->SetUseGravity(false);
        return Add<ConstantForce>(*gameObject, kConstantForceClassID);
    }

    void FixedStep()
    {
        GetFixedBehaviourManager().Update();
        StepScene();
    }
};
} // namespace

TEST_F(ConstantForceTest, TheFourVectorsPushInForceMode)
{
    Rigidbody* body = nullptr;
    ConstantForce* force = MakePushedBody(body);
    // A body turned a quarter about y: its own x is the world's -z.
    body->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    body->SetMass(2.0f);
    force->SetForce(Vector3f(2.0f, 0.0f, 0.0f));
    force->SetRelativeForce(Vector3f(2.0f, 0.0f, 0.0f));
    force->SetTorque(Vector3f(0.0f, 0.0f, 0.0f));
    FixedStep();
    // Each force of 2 on a mass of 2 adds kStep to the velocity in one step.
    ExpectNear(Vector3f(kStep, 0.0f, -kStep), body->GetVelocity(), 1e-5f);
}

TEST_F(ConstantForceTest, AKinematicBodyIsLeftAloneSilently)
{
    Rigidbody* body = nullptr;
    ConstantForce* force = MakePushedBody(body);
    body->SetIsKinematic(true);
    force->SetForce(Vector3f(5.0f, 0.0f, 0.0f));
    force->SetRelativeTorque(Vector3f(5.0f, 0.0f, 0.0f));
    LogRecorder log;
    FixedStep();
    EXPECT_TRUE(log.entries.empty());
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), body->GetPosition());
}

TEST_F(ConstantForceTest, AMissingBodyIsReportedAtEveryStep)
{
    Rigidbody* body = nullptr;
    MakePushedBody(body)->SetForce(Vector3f(1.0f, 0.0f, 0.0f));
    // The component requires a body; only a forced removal takes it away.
    DestroyObjectImmediately(body, true);
    LogRecorder log;
    for (int step = 0; step < 3; ++step)
        FixedStep();
    EXPECT_EQ(3, log.Count("ConstantForce requires a Rigidbody component, but non is present."));
}

TEST_F(ConstantForceTest, ARelativeTorqueTurnsAboutTheBodysOwnAxis)
{
    Rigidbody* body = nullptr;
    ConstantForce* force = MakePushedBody(body);
    body->SetAngularDrag(0.0f);
    force->SetRelativeTorque(Vector3f(0.0f, 0.0f, 1.0f));
    body->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    FixedStep();
    // The body's z is the world's x after the quarter turn about y.
    const Vector3f spin = body->GetAngularVelocity();
    EXPECT_GT(spin.x, 0.0f);
    EXPECT_NEAR(0.0f, spin.z, 1e-5f);
}

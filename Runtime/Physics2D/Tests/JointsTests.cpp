/*
 * Checks how the 2D joint components turn their settings into Box2D joints, and when they hold one
 * at all. A test adds a body and a joint, changes settings, usually calls RebuildJoint, and then
 * reads either the Box2D joint or the body's position after some steps. Log output goes through a
 * hook into g_Logged, so tests can require a certain warning or silence. The last test instead
 * feeds a wheel joint data in an older layout.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

namespace
{
// One captured log call. The text is copied into a string, so it stays valid after the logging
// call has returned.
struct LoggedMessage
{
    std::string text;
    int mode;
    int instanceID;
};
// Global because the hook is a plain function and cannot carry a fixture pointer. SetUp empties
// it, so no test sees another's messages.
std::vector<LoggedMessage> g_Logged;

void RecordLog(const char* text, int, const char*, int, int mode, int instanceID, int, void*)
{
    g_Logged.push_back({text, mode, instanceID});
}

// Installs the log hook around each test and provides the builders for joints and rotations.
class JointsTest : public Physics2DTest
{
public:
    // Public because CheckReferenceAngleIsKept, which is outside the class, receives it as a
    // member pointer. The cast is unchecked: classID must match Joint.
    template<class Joint>
    Joint* AddJoint(GameObject& gameObject, int classID)
    {
        std::string error;
        auto* joint = static_cast<Joint*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, joint) << error;
        return joint;
    }

protected:
    void SetUp() override
    {
        g_Logged.clear();
        SetPostLogHook(&RecordLog);
    }
    void TearDown() override
    {
        // The hook goes first, so messages logged while the base class tears down are not
        // recorded.
        SetPostLogHook(nullptr);
        Physics2DTest::TearDown();
    }

    static void SetAngle(GameObject& gameObject, float radians)
    {
        // A quaternion for a turn about z holds the sine and cosine of half the angle: for a
        // quarter turn both z and w are about 0.7071.
        gameObject.GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.5f * radians), std::cos(0.5f * radians)));
    }
};

// The joint is valid at first, held to the ground, and must lose its Box2D joint once it is
// connected to the body it sits on.
TEST_F(JointsTest, AJointToItsOwnBodyWarnsWithTheObjectsNameAndHasNoJoint)
{
    GameObject* gameObject = MakeObject("Ouroboros", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    auto* joint = AddJoint<HingeJoint2D>(*gameObject, kHingeJoint2DClassID);
    ASSERT_NE(nullptr, joint->GetJoint()) << "without a connected body the joint holds to the ground";
    // Drops anything logged while the scene was built, so the count below covers just the connect
    // and the rebuild.
    g_Logged.clear();

    joint->SetConnectedRigidBody(body);
    joint->RebuildJoint(false);
    EXPECT_EQ(nullptr, joint->GetJoint());
    ASSERT_EQ(1u, g_Logged.size());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and more text may follow the line break.
    EXPECT_EQ(0u, g_Logged[0].text.rfind("Cannot create 2D joint on 'Ouroboros' as it connects to itself.\n", 0))
        << g_Logged[0].text;
    // The mode is a set of flags, so the warning bit is tested on its own and other bits may be
    // set too.
    EXPECT_NE(0, g_Logged[0].mode & kLogModeWarning);
    EXPECT_EQ(joint->GetInstanceID(), g_Logged[0].instanceID);
}

// The connected anchor lies exactly on the object, so gravity has no lever to swing it and it must
// stay put. Without a connected body the anchor is a world point, so neither stretching nor
// mirroring the object may move it.
TEST_F(JointsTest, AWorldAnchoredHingePinsAtItsConnectedAnchorInAnyScale)
{
    for (Vector3f scale : {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(2.0f, 3.0f, 1.0f), Vector3f(-1.0f, 1.0f, 1.0f)})
    {
        GameObject* gameObject = MakeObject("Pinned", Vector3f(3.0f, 4.0f, 0.0f));
        gameObject->GetTransform()->SetLocalScale(scale);
        AddBody(*gameObject);
        auto* joint = AddJoint<HingeJoint2D>(*gameObject, kHingeJoint2DClassID);
        joint->SetConnectedAnchor(Vector2f(3.0f, 4.0f));
        Step(25);
        b2Vec2 anchor = joint->GetJoint()->GetAnchorB();
        EXPECT_EQ(b2Vec2(3.0f, 4.0f), anchor) << scale.x << "," << scale.y;
        EXPECT_NEAR(3.0f, PositionOf(*joint).x, 1e-3f) << scale.x << "," << scale.y;
        EXPECT_NEAR(4.0f, PositionOf(*joint).y, 1e-3f) << scale.x << "," << scale.y;
        DestroyObjectImmediately(gameObject, false);
    }
}

TEST_F(JointsTest, AnchorsScaleByTheWorldScaleWithoutRotation)
{
    struct Case
    {
        Vector3f scale;
        b2Vec2 expected;
    };
    // The anchor (1, 0) becomes (2, 0) at scale (2, 3) and (-1, 0) when mirrored. Box2D expects it
    // in the body's own frame, which already turns with the body; applying the 0.5 radians here
    // too would give an x of about 1.76 in the first case.
    for (const Case& c : {Case{Vector3f(2.0f, 3.0f, 1.0f), b2Vec2(2.0f, 0.0f)}, Case{Vector3f(-1.0f, 1.0f, 1.0f), b2Vec2(-1.0f, 0.0f)}})
    {
        GameObject* gameObject = MakeObject("Scaled", Vector3f(0.0f, 0.0f, 0.0f));
        gameObject->GetTransform()->SetLocalScale(c.scale);
        SetAngle(*gameObject, 0.5f);
        AddBody(*gameObject);
        auto* joint = AddJoint<HingeJoint2D>(*gameObject, kHingeJoint2DClassID);
        joint->SetAnchor(Vector2f(1.0f, 0.0f));
        // No RebuildJoint comes before this, so SetAnchor itself has to reach the Box2D joint.
        // GetJoint is called afterwards, so the test does not depend on whether the old joint was
        // kept.
        EXPECT_EQ(c.expected, static_cast<b2RevoluteJoint*>(joint->GetJoint())->GetLocalAnchorA());
        DestroyObjectImmediately(gameObject, false);
    }
}

// Hinge and slider keep the relative angle of their first creation; re-adding measures it anew.
template<class Joint>
void CheckReferenceAngleIsKept(JointsTest& test, GameObject& gameObject, int classID,
                               Joint* (JointsTest::*add)(GameObject&, int), float (*reference)(b2Joint*))
{
    // The reference angle is body B's angle minus body A's. B is the ground at 0 and A is the own
    // body at a quarter turn, which gives minus half of pi.
    Joint* joint = (test.*add)(gameObject, classID);
    ASSERT_NEAR(-0.5f * b2_pi, reference(joint->GetJoint()), 1e-5f);

    joint->SetEnabled(false);
    EXPECT_EQ(nullptr, joint->GetJoint());
    // The object is turned back to zero while no joint exists. A fresh measurement would now give
    // 0, so an unchanged value after enabling proves that the first angle was remembered.
    gameObject.GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    joint->SetEnabled(true);
    ASSERT_NE(nullptr, joint->GetJoint());
    EXPECT_NEAR(-0.5f * b2_pi, reference(joint->GetJoint()), 1e-5f) << "re-enabled";

    // Deactivating the object is a second way to lose the joint, and it must keep the angle just
    // as disabling does.
    gameObject.SetActive(false);
    EXPECT_EQ(nullptr, joint->GetJoint());
    gameObject.SetActive(true);
    ASSERT_NE(nullptr, joint->GetJoint());
    EXPECT_NEAR(-0.5f * b2_pi, reference(joint->GetJoint()), 1e-5f) << "re-activated";

    // The remembered angle belongs to the component and goes with it. The new component measures
    // with the object at zero.
    DestroyObjectImmediately(joint, false);
    Joint* added = (test.*add)(gameObject, classID);
    EXPECT_NEAR(0.0f, reference(added->GetJoint()), 1e-5f) << "re-added";
}

TEST_F(JointsTest, HingeAndSliderKeepTheirReferenceAngleUntilRemoved)
{
    {
        // The quarter turn is set before the body and joint are added, because the joint takes its
        // reference angle when it is first created.
        GameObject* gameObject = MakeObject("Hinged", Vector3f(0.0f, 0.0f, 0.0f));
        SetAngle(*gameObject, 0.5f * b2_pi);
        AddBody(*gameObject);
        // The revolute and prismatic joints each have their own GetReferenceAngle while b2Joint
        // has none, so each caller passes a small function that casts to the right type.
        CheckReferenceAngleIsKept<HingeJoint2D>(*this, *gameObject, kHingeJoint2DClassID, &JointsTest::AddJoint<HingeJoint2D>,
                                                [](b2Joint* j) { return static_cast<b2RevoluteJoint*>(j)->GetReferenceAngle(); });
    }
    {
        GameObject* gameObject = MakeObject("Sliding", Vector3f(0.0f, 0.0f, 0.0f));
        SetAngle(*gameObject, 0.5f * b2_pi);
        AddBody(*gameObject);
        CheckReferenceAngleIsKept<SliderJoint2D>(*this, *gameObject, kSliderJoint2DClassID, &JointsTest::AddJoint<SliderJoint2D>,
                                                 [](b2Joint* j) { return static_cast<b2PrismaticJoint*>(j)->GetReferenceAngle(); });
    }
}

// Box2D destroys a body's joints along with the body, so the component has to forget its pointer
// when the other object is deactivated. Activating that object again does not bring the joint
// back; only the explicit rebuild does.
TEST_F(JointsTest, AConnectedBodyOnAnInactiveObjectGivesNoJointUntilReCreatedAfterActivation)
{
    GameObject* own = MakeObject("Own", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* other = MakeObject("Other", Vector3f(1.0f, 0.0f, 0.0f));
    AddBody(*own);
    Rigidbody2D* otherBody = AddBody(*other);
    auto* joint = AddJoint<DistanceJoint2D>(*own, kDistanceJoint2DClassID);
    joint->SetConnectedRigidBody(otherBody);
    joint->RebuildJoint(false);
    ASSERT_NE(nullptr, joint->GetJoint());
    EXPECT_EQ(otherBody->GetBody(), joint->GetJoint()->GetBodyB());

    other->SetActive(false);
    EXPECT_EQ(nullptr, joint->GetJoint()) << "the connected body took the joint with it";
    // A rebuild while the other object is inactive leaves the component without a joint and logs
    // nothing, as the final check confirms.
    joint->RebuildJoint(false);
    EXPECT_EQ(nullptr, joint->GetJoint());
    other->SetActive(true);
    EXPECT_EQ(nullptr, joint->GetJoint());
    joint->RebuildJoint(false);
    ASSERT_NE(nullptr, joint->GetJoint());
    EXPECT_EQ(otherBody->GetBody(), joint->GetJoint()->GetBodyB());
    EXPECT_TRUE(g_Logged.empty());
}

// Both kinds end up hanging at -2. They differ in the first step, which starts at half the joint's
// length.
TEST_F(JointsTest, DistanceJointsAreRigidOrRopes)
{
    // Hanging 1 unit below the anchor on a joint of length 2, pushed upwards.
    struct Case
    {
        bool rope;
        float expectedLowest;
    };
    for (const Case& c : {Case{false, -2.0f}, Case{true, -2.0f}})
    {
        GameObject* gameObject = MakeObject("Hanging", Vector3f(0.0f, -1.0f, 0.0f));
        Rigidbody2D* body = AddBody(*gameObject);
        auto* joint = AddJoint<DistanceJoint2D>(*gameObject, kDistanceJoint2DClassID);
        joint->SetDistance(2.0f);
        joint->SetMaxDistanceOnly(c.rope);
        joint->RebuildJoint(false);
        // Gravity is off for the first step, so only the joint and the upward speed move the body.
        // Unhindered it rises 5 * 0.02 = 0.1 to -0.9, which the rope allows and the rigid joint
        // does not.
        body->SetGravityScale(0.0f);
        body->SetVelocity(Vector2f(0.0f, 5.0f));
        Step();
        if (c.rope)
            EXPECT_GT(PositionOf(*body).y, -0.95f) << "a rope lets the anchors come closer";
        else
            EXPECT_NEAR(-2.0f, PositionOf(*body).y, 0.05f) << "a rigid joint pushes out to its length";

        body->SetGravityScale(1.0f);
        Step(100);
        EXPECT_NEAR(c.expectedLowest, PositionOf(*body).y, 0.02f) << (c.rope ? "rope" : "rigid");
        DestroyObjectImmediately(gameObject, false);
    }
}

// The body starts exactly at the joint's length, so gravity alone can move it. At frequency 0 the
// spring acts as a rigid joint; at 1 it must give by more than 0.05 within ten steps.
TEST_F(JointsTest, AZeroFrequencySpringHoldsItsLengthAndASpringStretches)
{
    struct Case
    {
        float frequency;
        bool holds;
    };
    for (const Case& c : {Case{0.0f, true}, Case{1.0f, false}})
    {
        GameObject* gameObject = MakeObject("Spring", Vector3f(0.0f, -2.0f, 0.0f));
        Rigidbody2D* body = AddBody(*gameObject);
        auto* joint = AddJoint<SpringJoint2D>(*gameObject, kSpringJoint2DClassID);
        joint->SetDistance(2.0f);
        joint->SetFrequency(c.frequency);
        joint->RebuildJoint(false);
        Step(10);
        if (c.holds)
            EXPECT_NEAR(-2.0f, PositionOf(*body).y, 0.01f);
        else
            EXPECT_LT(PositionOf(*body).y, -2.05f);
        DestroyObjectImmediately(gameObject, false);
    }
}

// Stiffness is the effective mass times omega squared. Two bodies of mass 1 give 1 * 1 / (1 + 1) =
// 0.5, so frequency 2 gives about 79; with one body kinematic the effective mass is 1 and the
// value doubles to about 158.
TEST_F(JointsTest, SpringStiffnessFollowsAMassReset)
{
    GameObject* own = MakeObject("Own", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* other = MakeObject("Other", Vector3f(0.0f, -1.0f, 0.0f));
    AddBody(*own);
    Rigidbody2D* otherBody = AddBody(*other);
    auto* joint = AddJoint<SpringJoint2D>(*own, kSpringJoint2DClassID);
    joint->SetConnectedRigidBody(otherBody);
    joint->SetFrequency(2.0f);
    joint->RebuildJoint(false);
    auto* distance = static_cast<b2DistanceJoint*>(joint->GetJoint());
    const float omega = 2.0f * b2_pi * 2.0f;
    EXPECT_NEAR(0.5f * omega * omega, distance->GetStiffness(), 1e-3f) << "two bodies of mass 1";

    // There is no rebuild here, and the pointer taken before is read again. The change of body
    // type must therefore update the existing Box2D joint in place.
    otherBody->SetIsKinematic(true);
    EXPECT_NEAR(omega * omega, distance->GetStiffness(), 1e-3f) << "only the dynamic body's mass counts";
}

// The component works in degrees and Box2D in radians: 30 becomes pi / 6 and a motor speed of 180
// becomes pi. The torque is passed on unchanged.
TEST_F(JointsTest, HingeLimitsAndMotorReachTheLibraryInRadians)
{
    GameObject* gameObject = MakeObject("Hinge", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*gameObject);
    auto* joint = AddJoint<HingeJoint2D>(*gameObject, kHingeJoint2DClassID);
    joint->SetUseLimits(true);
    // Given with the larger angle first. Both angles must survive CheckConsistency and reach Box2D
    // in ascending order, because its lower limit may not exceed the upper.
    joint->SetLimits(JointAngleLimits2D{30.0f, -30.0f});
    joint->SetUseMotor(true);
    joint->SetMotor(JointMotor2D{180.0f, 500.0f});
    joint->CheckConsistency();
    joint->RebuildJoint(false);
    auto* revolute = static_cast<b2RevoluteJoint*>(joint->GetJoint());
    EXPECT_TRUE(revolute->IsLimitEnabled());
    EXPECT_NEAR(-b2_pi / 6.0f, revolute->GetLowerLimit(), 1e-6f);
    EXPECT_NEAR(b2_pi / 6.0f, revolute->GetUpperLimit(), 1e-6f);
    EXPECT_TRUE(revolute->IsMotorEnabled());
    EXPECT_NEAR(b2_pi, revolute->GetMotorSpeed(), 1e-5f);
    EXPECT_EQ(500.0f, revolute->GetMaxMotorTorque());
}

TEST_F(JointsTest, ASliderSlidesAlongItsAngleWithinOrderedLimits)
{
    for (float angle : {0.0f, 90.0f})
    {
        GameObject* gameObject = MakeObject("Slider", Vector3f(0.0f, 0.0f, 0.0f));
        AddBody(*gameObject);
        auto* joint = AddJoint<SliderJoint2D>(*gameObject, kSliderJoint2DClassID);
        joint->SetAngle(angle);
        joint->SetUseLimits(true);
        // Also in reverse order, and sorted to -1 and 2 by the rebuild. CheckConsistency is not
        // called here, since it would raise the smaller limit to the larger, as the bounds test
        // below shows.
        joint->SetLimits(JointTranslationLimits2D{2.0f, -1.0f});
        joint->RebuildJoint(false);
        auto* prismatic = static_cast<b2PrismaticJoint*>(joint->GetJoint());
        EXPECT_EQ(-1.0f, prismatic->GetLowerLimit());
        EXPECT_EQ(2.0f, prismatic->GetUpperLimit());
        // Fifty steps give the vertical slider time to fall two units and come to rest at its
        // limit.
        Step(50);
        if (angle == 0.0f)
            EXPECT_NEAR(0.0f, PositionOf(*joint).y, 1e-3f) << "a horizontal slider holds against gravity";
        else
        {
            EXPECT_NEAR(0.0f, PositionOf(*joint).x, 1e-3f);
            // The translation is the connected anchor's along the own body's axis: +2 at y = -2.
            EXPECT_NEAR(-2.0f, PositionOf(*joint).y, 0.02f) << "falls along y until the limit";
        }
        DestroyObjectImmediately(gameObject, false);
    }
}

// CheckConsistency corrects stored values by itself; no rebuild or step is needed to see the
// result.
TEST_F(JointsTest, CheckConsistencyBoundsJointSettings)
{
    GameObject* gameObject = MakeObject("Bounds", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*gameObject);
    auto* slider = AddJoint<SliderJoint2D>(*gameObject, kSliderJoint2DClassID);
    // The limits 5 and 1 are out of order, and the smaller is raised so that both become 5. They
    // are not swapped.
    slider->SetLimits(JointTranslationLimits2D{5.0f, 1.0f});
    // One component that is not a number resets the whole anchor, so the valid y of 1 becomes 0 as
    // well.
    slider->SetAnchor(Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    slider->CheckConsistency();
    EXPECT_EQ(5.0f, slider->GetLimits().m_LowerTranslation);
    EXPECT_EQ(5.0f, slider->GetLimits().m_UpperTranslation);
    EXPECT_EQ(0.0f, slider->GetAnchor().x);
    EXPECT_EQ(0.0f, slider->GetAnchor().y);

    auto* spring = AddJoint<SpringJoint2D>(*gameObject, kSpringJoint2DClassID);
    spring->SetDampingRatio(1.5f);
    spring->CheckConsistency();
    EXPECT_EQ(1.0f, spring->GetDampingRatio());

    // This wheel has no connected body, and its damping ratio of 2 must still be cut to 1.
    auto* wheel = AddJoint<WheelJoint2D>(*gameObject, kWheelJoint2DClassID);
    JointSuspension2D suspension;
    suspension.m_DampingRatio = 2.0f;
    wheel->SetSuspension(suspension);
    wheel->CheckConsistency();
    EXPECT_EQ(1.0f, wheel->GetSuspension().m_DampingRatio);
}

// Unlike the hinge, a wheel without a connected body does not fall back to the ground: it has no
// joint and gives no warning.
TEST_F(JointsTest, AWheelNeedsAConnectedBody)
{
    GameObject* car = MakeObject("Car", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* wheelObject = MakeObject("Wheel", Vector3f(1.0f, -1.0f, 0.0f));
    AddBody(*car);
    Rigidbody2D* wheelBody = AddBody(*wheelObject);
    auto* wheel = AddJoint<WheelJoint2D>(*car, kWheelJoint2DClassID);
    EXPECT_EQ(nullptr, wheel->GetJoint());
    EXPECT_TRUE(g_Logged.empty());

    wheel->SetConnectedRigidBody(wheelBody);
    wheel->SetUseMotor(true);
    wheel->SetMotor(JointMotor2D{360.0f, 100.0f});
    wheel->RebuildJoint(false);
    auto* joint = static_cast<b2WheelJoint*>(wheel->GetJoint());
    ASSERT_NE(nullptr, joint);
    // The default suspension angle of 90 degrees gives the upward axis (0, 1).
    EXPECT_NEAR(0.0f, joint->GetLocalAxisA().x, 1e-6f);
    EXPECT_NEAR(1.0f, joint->GetLocalAxisA().y, 1e-6f);
    EXPECT_NEAR(2.0f * b2_pi, joint->GetMotorSpeed(), 1e-5f);
    // The default suspension frequency is 2, and two bodies of mass 1 have an effective mass of
    // 0.5, so the expected stiffness is the same 79 as in the spring test.
    const float omega = 2.0f * b2_pi * 2.0f;
    EXPECT_NEAR(0.5f * omega * omega, joint->GetStiffness(), 1e-3f);
}

// The suspension as layout 1 stored it.
struct OldSuspension
{
    float m_DampingRatio = 0.3f;
    // Differs from the frequency of 2 that a new wheel starts with, so finding 4 after loading
    // proves that the stored value was read.
    float m_Frequency = 4.0f;
    Vector2f m_LocalAxis;

    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, which tells the reader to expect an axis where the current
        // layout has an angle.
        transfer.SetVersion(1);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_LocalAxis, "m_LocalAxis");
    }
};

// Writes nothing but the suspension, under the field name m_Suspension.
struct OldWheel
{
    OldSuspension m_Suspension;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Suspension, "m_Suspension");
    }
};

// The angle is the direction of the axis in degrees: (1, 1) gives 45 and (1, 0) gives 0. An axis
// that is not a number gives 90, the upright default.
TEST_F(JointsTest, AnOldSuspensionAxisLoadsAsAnAngle)
{
    GameObject* gameObject = MakeObject("Old", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*gameObject);
    auto* wheel = AddJoint<WheelJoint2D>(*gameObject, kWheelJoint2DClassID);
    struct Case
    {
        Vector2f axis;
        float angle;
    };
    // All rows load into the same wheel. The invalid axis follows the 45 degree row, so an angle
    // left over from the row before would fail the check.
    for (const Case& c : {Case{Vector2f(0.0f, 1.0f), 90.0f}, Case{Vector2f(1.0f, 1.0f), 45.0f},
                          Case{Vector2f(std::numeric_limits<float>::quiet_NaN(), 1.0f), 90.0f},
                          Case{Vector2f(1.0f, 0.0f), 0.0f}})
    {
        OldWheel old;
        old.m_Suspension.m_LocalAxis = c.axis;
        CheckedReadFrom(old, *wheel);
        EXPECT_NEAR(c.angle, wheel->GetSuspension().m_Angle, 1e-4f) << c.axis.x << "," << c.axis.y;
        EXPECT_EQ(4.0f, wheel->GetSuspension().m_Frequency);
    }
}
} // namespace

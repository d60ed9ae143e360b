/*
 * Checks how five kinds of joint component turn their stored settings into a physics kit joint,
 * and how the bodies they hold then move. Most tests follow one path: build a box body, add a
 * joint, write settings, repeat the joint's wake-up, then compare what the kit joint holds. Hinge,
 * character and configurable joints are driven by tables of cases run through shared test bodies.
 * Further tests read data in an older layout into fresh joints, or simulate a few dozen steps and
 * measure angles, distances and speeds. Break messages come back through a script class whose
 * collected text the fixture empties before each test.
 */
#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics3D/CharacterJoint.h"
#include "Runtime/Physics3D/ConfigurableJoint.h"
#include "Runtime/Physics3D/HingeJoint.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

// Joints: the shared frames and settings, the hinge's kit joints, fixed and spring joints, a few
// dozen steps of each, and breaking.
namespace
{
constexpr float kPi = 3.1415927f;

// Chains two poses so that b is read in a's space: b's position is turned by a's rotation and then
// moved by a's position, and the rotations multiply with a on the left. Swapping the arguments
// gives a different pose.
PhysicsKit::Transform Compose(const PhysicsKit::Transform& a, const PhysicsKit::Transform& b)
{
    const Quaternionf qa = FromKit(a.q);
    return {ToKit(qa * FromKit(b.q)), ToKit(FromKit(a.p) + RotateVectorByQuat(qa, FromKit(b.p)))};
}

// The turn of a rotation about an axis, in degrees.
float TurnDegrees(const Quaternionf& q, const Vector3f& axis)
{
    // For a unit axis and a turn about it, this sum is the sine of half the angle and q.w is the
    // cosine. A quarter turn about z has z = w = 0.7071, so atan2 gives 45 degrees, doubled to 90.
    // The result covers -360 to 360, and the sign of the whole quaternion matters: the negated
    // one, the same rotation, gives -270.
    const float along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    return 2.0f * std::atan2(along, q.w) * 180.0f / kPi;
}

// Shared fixture for the joint tests. It keeps one script object alive for the length of a test,
// and offers helpers to build bodies, step the physics and push changed settings into the kit.
class JointTest : public Physics3DSceneTest
{
protected:
    // The script is given its class and assembly names before it is woken. The last call throws
    // its result away, so that text collected during an earlier test cannot be taken for a report
    // of this one.
    void SetUp() override
    {
        m_Script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Script->Init("", "Reporter", "Physics3DTests", "Physics3DTests.dll", false);
        m_Script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        Drain();
    }

    // The base teardown goes first, so the script outlives whatever the scene still holds when its
    // objects are cleaned up; reporter components point at it.
    void TearDown() override
    {
        Physics3DSceneTest::TearDown();
        DestroySingleObject(m_Script);
    }

    // Builds the component by hand, with its script set before it joins the object. The object's
    // supported messages are marked dirty last, because the new component changes which messages
    // the object can take.
    void AddReporter(GameObject& gameObject)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(m_Script));
        gameObject.AddComponentInternal(behaviour);
        gameObject.SetSupportedMessagesDirty();
    }

    // Calls the script's Drain without an instance, so it must be a static method. A missing
    // class, a missing method and a null result all come back as the empty string. An empty result
    // therefore proves silence only once some text has been seen, which is why the breaking test
    // asserts a message first and expects emptiness afterwards.
    static std::string Drain()
    {
        ScriptingClass* klass = GetScriptingClassByName("", "Physics3DTests", "Reporter");
        ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Drain", 0) : nullptr;
        ScriptingException* exception = nullptr;
        ScriptingObject* text = method != nullptr ? ScriptingMethodInvoke(method, nullptr, nullptr, &exception) : nullptr;
        return text != nullptr ? ScriptingStringToStdString(static_cast<ScriptingString*>(text)) : "";
    }

    // A unit box body at a position.
    GameObject* MakeBody(const char* name, const Vector3f& position, Rigidbody** body = nullptr)
    {
        GameObject* gameObject = MakeObject(name, position);
        Rigidbody* made = AddBody(*gameObject);
        AddBox(*gameObject);
        // The out pointer is optional; callers that need only the game object leave it null. The
        // object is named and placed before its body and collider are added.
        if (body != nullptr)
            *body = made;
        return gameObject;
    }

    // Advances the scene by count times kStep. Calling it with 1 inside a loop lets a test look at
    // the state between steps and record extremes that the final state would hide.
    void Simulate(int count)
    {
        for (int i = 0; i < count; ++i)
            GetPhysicsManager()->Simulate(kStep);
    }

    // Runs the joint's wake-up again so that settings written since the last one reach the kit.
    // The kit joint may be another object afterwards, for instance when a hinge's spring asks for
    // a six-axis joint, so fetch GetKitJoint() after this call rather than before it.
    static void Rewake(Joint& joint) { joint.AwakeAfterLoad(kDefaultAwakeFromLoad); }

private:
    // Made in SetUp and destroyed in TearDown; reporter components only refer to it.
    MonoScript* m_Script = nullptr;
};
} // namespace

// The joint base.

TEST_F(JointTest, ATinyAxisActsAsXAndAZeroAnchorTakesTheFallbackNormal)
{
    GameObject* gameObject = MakeBody("Body", Vector3f(0.0f, 0.0f, 0.0f));
    auto* joint = Add<FixedJoint>(*gameObject, kFixedJointClassID);
    // The length is about 0.0014. Were it normalised, the axis would be (0.707, 0.707, 0); the
    // expected (1, 0, 0) shows that an axis this short is replaced instead.
    joint->SetAxis(Vector3f(1e-3f, 1e-3f, 0.0f));
    Vector3f anchor, axis, normal;
    joint->CalculateWorldFrame(anchor, axis, normal);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), axis);
    // Only unit length and a right angle to the axis are required of the normal, so the fallback
    // may choose any direction around the axis.
    EXPECT_NEAR(1.0f, Magnitude(normal), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(axis, normal), 1e-5f);
}

TEST_F(JointTest, InfiniteThresholdsReachTheKitAsTheLargestFloat)
{
    GameObject* gameObject = MakeBody("Body", Vector3f(0.0f, 0.0f, 0.0f));
    auto* joint = Add<FixedJoint>(*gameObject, kFixedJointClassID);
    // The component itself goes on reporting infinity; only the values handed to the kit are
    // replaced, by the largest finite float. Exact comparison is right here because nothing is
    // calculated.
    EXPECT_TRUE(std::isinf(joint->GetBreakForce()));
    ASSERT_NE(nullptr, joint->GetKitJoint());
    float force = 0.0f, torque = 0.0f;
    joint->GetKitJoint()->getBreakForce(force, torque);
    EXPECT_EQ(3.4028235e38f, force);
    EXPECT_EQ(3.4028235e38f, torque);
}

TEST_F(JointTest, AnInactiveConnectedBodyTakesNoPlaceWhileFrameOneStaysInItsSpace)
{
    GameObject* own = MakeBody("Own", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* otherBody = nullptr;
    GameObject* other = MakeBody("Other", Vector3f(2.0f, 1.0f, 0.0f), &otherBody);
    // The other object is switched off before the joint is told about it, so the joint meets a
    // connected body that is set but inactive.
    other->SetActive(false);
    auto* joint = Add<FixedJoint>(*own, kFixedJointClassID);
    joint->SetConnectedBody(PPtr<Rigidbody>(otherBody));
    joint->SetAutoConfigureConnectedAnchor(true);
    PhysicsKit::RigidActor* actors[2] = {};
    joint->GetKitJoint()->getActors(actors[0], actors[1]);
    // An actor's userData leads back to the Rigidbody that owns it, which is how the test tells
    // whose actor it is. The empty second place means the joint is held to the world, although its
    // frame is still worked out from the other body.
    EXPECT_EQ(own->QueryComponentExactType(kRigidbodyClassID), static_cast<Rigidbody*>(actors[0]->userData));
    EXPECT_EQ(nullptr, actors[1]);
    // The own origin seen from the other body's frame.
    ExpectNear(Vector3f(-2.0f, -1.0f, 0.0f), FromKit(joint->GetKitJoint()->getLocalPose(1).p));
}

TEST_F(JointTest, TheConnectedAnchorIsAutoConfiguredWithAndWithoutABody)
{
    GameObject* own = MakeBody("Own", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody* otherBody = nullptr;
    MakeBody("Other", Vector3f(1.0f, 3.0f, 0.0f), &otherBody);
    auto* joint = Add<SpringJoint>(*own, kSpringJointClassID);
    joint->SetAnchor(Vector3f(0.0f, 0.5f, 0.0f));
    joint->SetAutoConfigureConnectedAnchor(true);
    // With no connected body the anchor is a world point: the body at (1, 0, 0) plus the anchor
    // (0, 0.5, 0).
    ExpectNear(Vector3f(1.0f, 0.5f, 0.0f), joint->GetConnectedAnchor());

    joint->SetConnectedBody(PPtr<Rigidbody>(otherBody));
    Rewake(*joint);
    joint->SetAutoConfigureConnectedAnchor(true);
    // The same world point (1, 0.5, 0), now seen from the other body at (1, 3, 0): 0.5 - 3 gives
    // -2.5 on y.
    ExpectNear(Vector3f(0.0f, -2.5f, 0.0f), joint->GetConnectedAnchor());

    // Without auto-configuration the stored anchor is used in the other body's space.
    joint->SetAutoConfigureConnectedAnchor(false);
    // There is no wake-up between this setter and the check, so the setter itself has to move
    // frame one of the living kit joint.
    joint->SetConnectedAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), FromKit(joint->GetKitJoint()->getLocalPose(1).p));
}

TEST_F(JointTest, TheConsistencyCheckDropsTheOwnBodyAsConnectedBody)
{
    Rigidbody* body = nullptr;
    GameObject* own = MakeBody("Own", Vector3f(0.0f, 0.0f, 0.0f), &body);
    auto* joint = Add<FixedJoint>(*own, kFixedJointClassID);
    joint->SetConnectedBody(PPtr<Rigidbody>(body));
    joint->CheckConsistency();
    // A joint cannot tie a body to itself, so the check clears the reference.
    EXPECT_EQ(nullptr, static_cast<Rigidbody*>(joint->GetConnectedBody()));

    Rigidbody* otherBody = nullptr;
    MakeBody("Other", Vector3f(2.0f, 0.0f, 0.0f), &otherBody);
    joint->SetConnectedBody(PPtr<Rigidbody>(otherBody));
    joint->CheckConsistency();
    // The counterpart: a different body has to survive the same check, otherwise clearing the
    // reference every time would pass the first half.
    EXPECT_EQ(otherBody, static_cast<Rigidbody*>(joint->GetConnectedBody()));
}

TEST_F(JointTest, SetDefaultsPutsTheAnchorOnTopOfTheRenderer)
{
    // A mesh spanning (0, -1, -2) to (2, 3, 2): its top centre is at y = 3.
    Mesh* mesh = MakeSpanMesh(Vector3f(0.0f, -1.0f, -2.0f), Vector3f(2.0f, 3.0f, 2.0f));
    GameObject* drawn = MakeBody("Drawn", Vector3f(5.0f, 0.0f, 0.0f));
    Add<MeshRenderer>(*drawn, kMeshRendererClassID)->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* hinge = Add<HingeJoint>(*drawn, kHingeJointClassID);
    hinge->SetDefaults();
    // Only the height comes from the mesh: its middle lies at x = 1, yet the anchor's x stays 0.
    // The anchor is local to the body, so the object's own position of x = 5 plays no part either.
    ExpectNear(Vector3f(0.0f, 3.0f, 0.0f), hinge->GetAnchor());
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), hinge->GetAxis());
    // A fixed joint's anchor stays at the origin.
    auto* fixed = Add<FixedJoint>(*drawn, kFixedJointClassID);
    fixed->SetDefaults();
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), fixed->GetAnchor());
    // Without a renderer the anchor is the origin.
    auto* plain = Add<HingeJoint>(*MakeBody("Plain", Vector3f(-5.0f, 0.0f, 0.0f)), kHingeJointClassID);
    plain->SetDefaults();
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), plain->GetAnchor());
    // The object goes before the mesh, since its renderer refers to the mesh. The mesh was made by
    // this test and is not part of the scene, so the test destroys it itself.
    DestroyObjectImmediately(drawn, false);
    DestroySingleObject(mesh);
}

TEST_F(JointTest, AJointOverItsBreakForceOrTorqueBreaksOnceSendingOnlyTheLinearForce)
{
    // 1 kg boxes held to the world: one at its centre, broken by its weight's force; one three
    // units to its side, broken by the weight's torque (three times the force). The message
    // carries the force alone, at most the weight.
    struct Case
    {
        const char* name;
        float x, anchor, breakForce, breakTorque;
    };
    // In each row the other threshold is the largest float, so just one of the two can be passed.
    // The twisted box has its centre at x = 5 and its anchor at 5 - 3 = 2, a lever of 3: a weight
    // of about 10 gives a torque of about 30, over the 20 allowed. The pulled box has no lever,
    // and its weight passes 5.
    const Case cases[] = {{"Pulled", 0.0f, 0.0f, 5.0f, PhysicsKit::kMaxFloat}, {"Twisted", 5.0f, -3.0f, PhysicsKit::kMaxFloat, 20.0f}};
    for (const Case& c : cases)
    {
        GameObject* box = MakeBody(c.name, Vector3f(c.x, 5.0f, 0.0f));
        AddReporter(*box);
        auto* joint = Add<HingeJoint>(*box, kHingeJointClassID);
        joint->SetAnchor(Vector3f(c.anchor, 0.0f, 0.0f));
        // Default limits of zero, switched on, hold the one turn a hinge leaves open, so the box
        // is carried by the joint instead of swinging from it.
        joint->SetLimits(JointLimits(), true);
        Rewake(*joint);
        // The thresholds are written straight to the kit joint, and only after the wake-up, which
        // hands over the component's own settings and could replace them.
        joint->GetKitJoint()->setBreakForce(c.breakForce, c.breakTorque);
        // Remembered while the joint is alive. Once it has broken, the pointer must not be used,
        // and looking up the ID is the way to see that the object is gone.
        const InstanceID id = joint->GetInstanceID();
        std::string log;
        // Stops at the first report, so the position read further down is taken right after the
        // break. If nothing breaks in 20 steps, the log stays empty and the prefix assertion ends
        // the test before the number is parsed.
        for (int i = 0; i < 20 && log.empty(); ++i)
        {
            Simulate(1);
            log = Drain();
        }
        const std::string prefix = std::string("OnJointBreak ") + c.name + " ";
        ASSERT_EQ(0u, log.find(prefix)) << log;
        const float force = std::stof(log.substr(prefix.size()));
        EXPECT_GT(force, 3.0f) << log;
        // The bound lies just above the weight of the box and far below three times that, so
        // reporting the torque, or a sum with it, would fail.
        EXPECT_LT(force, 10.5f) << "not the torque: " << log;
        EXPECT_EQ(nullptr, Object::IDToPointer(id, 0)) << "the broken joint is destroyed in the same step";
        const float start = box->GetTransform()->GetPosition().y;
        Simulate(10);
        EXPECT_EQ("", Drain()) << "a joint breaks once";
        EXPECT_LT(box->GetTransform()->GetPosition().y, start - 0.1f) << "the box falls";
    }
}

// Hinges: one table of settings and what the kit receives.

namespace
{
// One row of the hinge table: the settings to apply, then what the kit joint must hold. The rows
// fill the members by position, so the order here has to match them. Limit values are compared
// only when useLimits is set, and zeros elsewhere are mere fillers.
struct HingeCase
{
    const char* name;
    bool useSpring, useMotor, useLimits;
    JointSpring spring;
    JointMotor motor;
    JointLimits limits;
    bool checkConsistency;
    // Expected.
    PhysicsKit::JointType type;
    PhysicsKit::D6Motion twist; // D6 only
    float lower, upper, contactDistance;
    uint32_t revoluteFlags; // revolute only
    // The velocity is in radians per second and read only for a revolute joint; the target is in
    // degrees and read only for a six-axis joint.
    float driveVelocity, targetDegrees;
};

// Leaves bounceMinVelocity at the default of JointLimits, which the table test still compares with
// the kit's bounce threshold.
JointLimits Limits(float min, float max, float bounciness = 0.0f, float contactDistance = 0.0f)
{
    JointLimits limits;
    limits.min = min;
    limits.max = max;
    limits.bounciness = bounciness;
    limits.contactDistance = contactDistance;
    return limits;
}

// 177 degrees in radians, the largest limit angle these tables expect to reach the kit.
const float k177 = 3.089233f;
const float k30 = 30.0f / 360.0f * 2.0f * 3.1415927f;

// Hinge limits reach the kit negated and exchanged: -30 to 60 degrees becomes -60 to 30, and 10 to
// 10 becomes -10 to -10. Motor speed and spring target keep their sign. A spring alone calls for a
// six-axis joint, but with a motor beside it the hinge stays revolute. A contact distance of 0
// gives 0.2, or 1e-5 when the limits bounce; a stored 120 degrees is cut to the 90 degrees that
// the range 0 to 90 spans.
const HingeCase kHingeCases[] = {
    {"SpringAndMotorMakeARevoluteWithItsDrive", true, true, false, {5, 1, 30}, {90, 10, 0}, Limits(0, 0), false, PhysicsKit::kJointRevolute, PhysicsKit::kD6MotionLocked, 0, 0, 0, PhysicsKit::kRevoluteDriveEnabled, 0.5f * 3.1415927f, 0},
    {"SpringAloneMakesASixAxisJointWithAFreeTwist", true, false, false, {5, 1, 30}, {}, Limits(0, 0), false, PhysicsKit::kJointD6, PhysicsKit::kD6MotionFree, 0, 0, 0, 0, 0, 30},
    {"SpringWithLimitsLimitsTheTwist", true, false, true, {5, 1, 0}, {}, Limits(-30, 60), false, PhysicsKit::kJointD6, PhysicsKit::kD6MotionLimited, -2 * k30, k30, 0.2f, 0, 0, 0},
    {"SpringWithEqualLimitsLocksTheTwist", true, false, true, {5, 1, 0}, {}, Limits(10, 10), false, PhysicsKit::kJointD6, PhysicsKit::kD6MotionLocked, -k30 / 3, -k30 / 3, 0.2f, 0, 0, 0},
    {"LimitsOf180AreClampedTo177", false, false, true, {}, {}, Limits(-180, 180), false, PhysicsKit::kJointRevolute, PhysicsKit::kD6MotionLocked, -k177, k177, 0.2f, PhysicsKit::kRevoluteLimitEnabled, 0, 0},
    {"ZeroLimitsGiveTheZeroPairAtContactDistance02", false, false, true, {}, {}, Limits(0, 0), false, PhysicsKit::kJointRevolute, PhysicsKit::kD6MotionLocked, 0, 0, 0.2f, PhysicsKit::kRevoluteLimitEnabled, 0, 0},
    {"BouncinessGivesContactDistance1e5", false, false, true, {}, {}, Limits(-30, 30, 0.5f), false, PhysicsKit::kJointRevolute, PhysicsKit::kD6MotionLocked, -k30, k30, 1e-5f, PhysicsKit::kRevoluteLimitEnabled, 0, 0},
    {"AStoredContactDistanceIsClampedToTheRangeAndRaisedTo02", false, false, true, {}, {}, Limits(0, 90, 0, 120), false, PhysicsKit::kJointRevolute, PhysicsKit::kD6MotionLocked, -3 * k30, 0, 3 * k30, PhysicsKit::kRevoluteLimitEnabled, 0, 0},
    {"MotorSettingsReachTheKitWithoutTheDriveFlag", false, false, false, {}, {-90, 7, 1}, Limits(0, 0), false, PhysicsKit::kJointRevolute, PhysicsKit::kD6MotionLocked, 0, 0, 0, PhysicsKit::kRevoluteDriveFreeSpin, -0.5f * 3.1415927f, 0},
    {"TheConsistencyCheckClampsTheTarget", true, false, false, {5, 1, 200}, {}, Limits(0, 0), true, PhysicsKit::kJointD6, PhysicsKit::kD6MotionFree, 0, 0, 0, 0, 0, 180},
    {"CreateUsesTheTargetAsStored", true, false, false, {5, 1, 200}, {}, Limits(0, 0), false, PhysicsKit::kJointD6, PhysicsKit::kD6MotionFree, 0, 0, 0, 0, 0, 200},
};

class HingeTableTest : public JointTest, public testing::WithParamInterface<HingeCase>
{
};
} // namespace

TEST_P(HingeTableTest, TheKitJointFollowsTheSettings)
{
    const HingeCase& c = GetParam();
    GameObject* gameObject = MakeBody("Hinged", Vector3f(0.0f, 0.0f, 0.0f));
    auto* hinge = Add<HingeJoint>(*gameObject, kHingeJointClassID);
    // The settings go in first, then the optional consistency check, which clamps what is stored,
    // and last the wake-up, which hands the stored values on. With a target of 200 the check
    // leaves 180; without it 200 reaches the kit unchanged.
    hinge->SetSpring(c.spring, c.useSpring);
    hinge->SetMotor(c.motor, c.useMotor);
    hinge->SetLimits(c.limits, c.useLimits);
    if (c.checkConsistency)
        hinge->CheckConsistency();
    Rewake(*hinge);
    PhysicsKit::Joint* kit = hinge->GetKitJoint();
    ASSERT_NE(nullptr, kit);
    ASSERT_EQ(c.type, kit->getType());
    EXPECT_EQ(c.type == PhysicsKit::kJointD6, hinge->GetUseD6Spring());
    if (c.type == PhysicsKit::kJointD6)
    {
        auto& d6 = static_cast<PhysicsKit::D6Joint&>(*kit);
        EXPECT_EQ(c.twist, d6.getMotion(PhysicsKit::kD6AxisTwist));
        // Whatever the spring and limits say, a hinge may turn about its twist axis alone, so the
        // other five motions must be locked.
        for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6AxisX, PhysicsKit::kD6AxisY, PhysicsKit::kD6AxisZ,
                                        PhysicsKit::kD6AxisSwing1, PhysicsKit::kD6AxisSwing2})
            EXPECT_EQ(PhysicsKit::kD6MotionLocked, d6.getMotion(axis));
        const PhysicsKit::D6JointDrive drive = d6.getDrive(PhysicsKit::kD6DriveTwist);
        EXPECT_EQ(c.spring.spring, drive.stiffness);
        EXPECT_EQ(c.spring.damper, drive.damping);
        EXPECT_EQ(PhysicsKit::kMaxFloat, drive.forceLimit);
        EXPECT_EQ(0u, drive.flags);
        // A target of 200 degrees can be told from -160 here, because the half angle of 100
        // degrees gives a negative q.w and atan2 keeps the quadrant.
        EXPECT_NEAR(c.targetDegrees, TurnDegrees(FromKit(d6.getDrivePosition().q), Vector3f(1, 0, 0)), 1e-3f);
        if (c.useLimits)
        {
            EXPECT_NEAR(c.lower, d6.getTwistLimit().lower, 1e-5f);
            EXPECT_NEAR(c.upper, d6.getTwistLimit().upper, 1e-5f);
            EXPECT_NEAR(c.contactDistance, d6.getTwistLimit().contactDistance, 1e-6f);
        }
        // The casts are unchecked, so a six-axis joint must not go on to the revolute part below.
        return;
    }
    auto& revolute = static_cast<PhysicsKit::RevoluteJoint&>(*kit);
    EXPECT_EQ(c.revoluteFlags, revolute.getRevoluteJointFlags());
    EXPECT_NEAR(c.driveVelocity, revolute.getDriveVelocity(), 1e-5f);
    // Compared for every revolute row, with or without useMotor: the force limit is handed over
    // even while the motor is off, as the row with force 7 shows.
    EXPECT_EQ(c.motor.force, revolute.getDriveForceLimit());
    if (c.useLimits)
    {
        EXPECT_NEAR(c.lower, revolute.getLimit().lower, 1e-5f);
        EXPECT_NEAR(c.upper, revolute.getLimit().upper, 1e-5f);
        EXPECT_NEAR(c.contactDistance, revolute.getLimit().contactDistance, 1e-6f);
        EXPECT_EQ(c.limits.bounciness, revolute.getLimit().restitution);
        EXPECT_EQ(c.limits.bounceMinVelocity, revolute.getLimit().bounceThreshold);
    }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores only. The same holds for the other two tables.
INSTANTIATE_TEST_SUITE_P(Hinge, HingeTableTest, testing::ValuesIn(kHingeCases),
                         [](const testing::TestParamInfo<HingeCase>& info) { return std::string(info.param.name); });

namespace
{
// Hinge limits as older data stored them: a bounce per end.
struct OldLimits
{
    float min = 10.0f, max = 20.0f, minBounce = 0.3f, maxBounce = 0.5f, bounceMinVelocity = 0.4f, contactDistance = 1.0f;
    // Reports the name of the present struct, so that the stored data looks like a JointLimits
    // whose fields differ, and not like some other type.
    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
        transfer.Transfer(contactDistance, "contactDistance");
    }
};

// Writes only the limits and their switch. The rest of a hinge is absent from this data.
struct OldHinge
{
    bool useLimits = true;
    OldLimits limits;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(useLimits, "m_UseLimits");
        // The bool takes a single byte; aligning after it puts the floats of the limits back on an
        // aligned offset.
        transfer.Align();
        transfer.Transfer(limits, "m_Limits");
    }
};
} // namespace

TEST_F(JointTest, OldHingeLimitsTakeTheLargerBounceAsBounciness)
{
    OldHinge old;
    // Lives on the stack with no game object, so only the reading of stored data is exercised and
    // no kit joint is involved.
    HingeJoint hinge(kMemBaseObject);
    CheckedReadFrom(old, hinge);
    EXPECT_TRUE(hinge.GetUseLimits());
    EXPECT_EQ(10.0f, hinge.GetLimits().min);
    EXPECT_EQ(20.0f, hinge.GetLimits().max);
    // The larger of minBounce 0.3 and maxBounce 0.5; the remaining fields are carried over
    // unchanged.
    EXPECT_EQ(0.5f, hinge.GetLimits().bounciness);
    EXPECT_EQ(0.4f, hinge.GetLimits().bounceMinVelocity);
    EXPECT_EQ(1.0f, hinge.GetLimits().contactDistance);
}

// Spring and fixed joints.

TEST_F(JointTest, ASpringJointHandsItsDefaultsToTheKitAndKeepsTheStoredOrderWhenRewoken)
{
    GameObject* gameObject = MakeBody("Sprung", Vector3f(0.0f, 0.0f, 0.0f));
    auto* spring = Add<SpringJoint>(*gameObject, kSpringJointClassID);
    // Kept across the wake-ups below on purpose: the loop asserts that a spring joint updates this
    // same kit joint instead of making a new one.
    auto* kit = static_cast<PhysicsKit::DistanceJoint*>(spring->GetKitJoint());
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(0.0f, kit->getMinDistance());
    EXPECT_EQ(0.0f, kit->getMaxDistance());
    EXPECT_EQ(10.0f, kit->getStiffness());
    EXPECT_EQ(0.2f, kit->getDamping());
    EXPECT_EQ(uint32_t(PhysicsKit::kDistanceMaxEnabled | PhysicsKit::kDistanceMinEnabled | PhysicsKit::kDistanceSpringEnabled),
              kit->getDistanceJointFlags());

    // The kit's minimum below the new maximum: minimum first; otherwise maximum first.
    const float cases[][2] = {{2.0f, 5.0f}, {0.5f, 1.0f}, {3.0f, 3.0f}};
    // Each row starts from the distances the row before left in the kit: from 0 and 0 up to 2 and
    // 5, then down to 0.5 and 1, wholly below the old minimum, then up to an equal pair of 3.
    // Changing the order of the rows changes which transitions are covered.
    for (const auto& distances : cases)
    {
        spring->SetDistances(distances[0], distances[1]);
        Rewake(*spring);
        ASSERT_EQ(kit, spring->GetKitJoint()) << "a spring joint keeps its kit joint";
        EXPECT_EQ(distances[0], kit->getMinDistance());
        EXPECT_EQ(distances[1], kit->getMaxDistance());
    }
}

TEST_F(JointTest, AFixedJointsFrameOneIsItsBodysWorldPoseAndItStoresNoAnchor)
{
    GameObject* gameObject = MakeBody("Fixed", Vector3f(1.0f, 2.0f, 3.0f));
    const float half = 0.5f * 40.0f * kPi / 180.0f;
    const Quaternionf rotation = Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
    // Turned before the joint is added, because no wake-up follows and the joint takes its frames
    // from the pose it finds when it is made.
    gameObject->GetTransform()->SetRotation(rotation);
    auto* joint = Add<FixedJoint>(*gameObject, kFixedJointClassID);
    const PhysicsKit::Transform frame0 = joint->GetKitJoint()->getLocalPose(0);
    const PhysicsKit::Transform frame1 = joint->GetKitJoint()->getLocalPose(1);
    // With no connected body, frame one is a pose in the world, while frame zero is local to the
    // body. Carrying frame zero through the body's world pose must therefore land on frame one.
    const PhysicsKit::Transform world = Compose(ToKit(Vector3f(1.0f, 2.0f, 3.0f), rotation), frame0);
    ExpectNear(FromKit(world.p), FromKit(frame1.p));
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), FromKit(frame0.p));
    const Quaternionf q0 = FromKit(world.q), q1 = FromKit(frame1.q);
    // A quaternion and its negative are the same rotation, so the test looks at the size of their
    // dot product: 1 means equal, whatever the sign.
    EXPECT_NEAR(1.0f, std::fabs(q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w), 1e-5f);

    TypeTree tree;
    BuildTypeTree(*joint, "FixedJoint", tree);
    bool hasAnchor = false;
    // Walks the direct children of the root, which is the level where a joint's own stored fields
    // appear.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        hasAnchor |= child.GetName() == std::string("m_Anchor");
    EXPECT_FALSE(hasAnchor);
}

// A few dozen steps.

TEST_F(JointTest, AHingeLimitedTo0To90StopsThere)
{
    // Two standing boxes hinged at their bottom about z, tipped the two ways.
    Rigidbody* forward = nullptr;
    Rigidbody* backward = nullptr;
    GameObject* first = MakeBody("Forward", Vector3f(0.0f, 0.5f, 0.0f), &forward);
    GameObject* second = MakeBody("Backward", Vector3f(5.0f, 0.5f, 0.0f), &backward);
    for (GameObject* gameObject : {first, second})
    {
        auto* hinge = Add<HingeJoint>(*gameObject, kHingeJointClassID);
        // The box centre stands at y = 0.5, so this anchor is its bottom edge at world height 0.
        // Once tipped, gravity carries the box on in the same direction until something stops it.
        hinge->SetAnchor(Vector3f(0.0f, -0.5f, 0.0f));
        hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
        hinge->SetLimits(Limits(0.0f, 90.0f), true);
        Rewake(*hinge);
    }
    forward->SetAngularVelocity(Vector3f(0.0f, 0.0f, 2.0f));
    backward->SetAngularVelocity(Vector3f(0.0f, 0.0f, -2.0f));
    // The backward box may be thrown back by its limit, so its final angle proves little; the
    // lowest angle over all the steps shows whether it ever went through 0.
    float lowest = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        Simulate(1);
        lowest = std::min(lowest, TurnDegrees(backward->GetRotation(), Vector3f(0, 0, 1)));
    }
    EXPECT_NEAR(90.0f, TurnDegrees(forward->GetRotation(), Vector3f(0, 0, 1)), 4.0f);
    EXPECT_GT(lowest, -4.0f) << "the limit's lower end holds";
}

TEST_F(JointTest, AMotorReachesItsSpeedAndFreeSpinLetsAFasterHingeRun)
{
    Rigidbody* driven = nullptr;
    Rigidbody* spinning = nullptr;
    Rigidbody* braked = nullptr;
    GameObject* objects[3] = {MakeBody("Driven", Vector3f(0.0f, 0.0f, 0.0f), &driven),
                              MakeBody("Spinning", Vector3f(3.0f, 0.0f, 0.0f), &spinning),
                              MakeBody("Braked", Vector3f(6.0f, 0.0f, 0.0f), &braked)};
    for (int i = 0; i < 3; ++i)
    {
        static_cast<Rigidbody*>(objects[i]->QueryComponentExactType(kRigidbodyClassID))->SetUseGravity(false);
        auto* hinge = Add<HingeJoint>(*objects[i], kHingeJointClassID);
        hinge->SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
        JointMotor motor;
        motor.targetVelocity = 90.0f;
        motor.force = 100.0f;
        // Index 1 is the spinning body, so the order of the objects array matters. The other two
        // have a motor that also slows a hinge turning faster than its target.
        motor.freeSpin = i == 1 ? 1 : 0;
        hinge->SetMotor(motor, true);
        Rewake(*hinge);
    }
    // 10 radians per second is about 573 degrees per second, well over the motor's 90.
    spinning->SetAngularVelocity(Vector3f(0.0f, 10.0f, 0.0f));
    braked->SetAngularVelocity(Vector3f(0.0f, 10.0f, 0.0f));
    Simulate(50);
    // 90 degrees per second is half of pi, about 1.57 radians per second. The driven body has to
    // climb to it from rest and the braked one to fall to it from 10.
    EXPECT_NEAR(0.5f * kPi, driven->GetAngularVelocity().y, 0.05f);
    EXPECT_GT(spinning->GetAngularVelocity().y, 8.0f) << "free spin does not brake";
    EXPECT_NEAR(0.5f * kPi, braked->GetAngularVelocity().y, 0.05f);
}

TEST_F(JointTest, ASpringJointKeepsItsRange)
{
    // One box hangs below its anchor, one starts too near it and is pushed out.
    Rigidbody* hanging = nullptr;
    Rigidbody* pushed = nullptr;
    GameObject* objects[2] = {MakeBody("Hanging", Vector3f(0.0f, 0.0f, 0.0f), &hanging),
                              MakeBody("Pushed", Vector3f(5.0f, 2.8f, 0.0f), &pushed)};
    pushed->SetUseGravity(false);
    for (GameObject* gameObject : objects)
    {
        auto* spring = Add<SpringJoint>(*gameObject, kSpringJointClassID);
        // Turned off before the connected anchor is set, so that the point given below is used as
        // it stands instead of being worked out from the body's position.
        spring->SetAutoConfigureConnectedAnchor(false);
        const Vector3f position = gameObject->GetTransform()->GetPosition();
        spring->SetConnectedAnchor(Vector3f(position.x, 3.0f, position.z));
        // Both boxes start outside this range: the hanging one is 3 below its anchor, beyond the
        // maximum, and the pushed one 0.2 below, short of the minimum.
        spring->SetDistances(1.0f, 1.5f);
        Rewake(*spring);
    }
    Simulate(150);
    const float hangingDistance = 3.0f - hanging->GetPosition().y;
    const float pushedDistance = 3.0f - pushed->GetPosition().y;
    EXPECT_GT(hangingDistance, 1.4f);
    // The spring starts to pull only past 1.5. With the default stiffness of 10, a weight of about
    // 10 needs a stretch of about 1 to be carried, so a bound close to 1.5 would be too tight.
    EXPECT_LT(hangingDistance, 2.6f) << "the spring holds the box near its maximum";
    EXPECT_GT(pushedDistance, 0.9f) << "the minimum pushes the box out";
}

TEST_F(JointTest, AFixedJointKeepsTheRelativePose)
{
    Rigidbody* first = nullptr;
    Rigidbody* second = nullptr;
    MakeBody("First", Vector3f(0.0f, 0.0f, 0.0f), &first);
    GameObject* other = MakeBody("Second", Vector3f(1.5f, 0.5f, 0.0f), &second);
    const float half = 0.5f * 30.0f * kPi / 180.0f;
    other->GetTransform()->SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    auto* joint = Add<FixedJoint>(*other, kFixedJointClassID);
    // The joint was made against the world when it was added; the wake-up after this line ties it
    // to the first body in the pose both have now.
    joint->SetConnectedBody(PPtr<Rigidbody>(first));
    Rewake(*joint);
    // Expresses the second body's pose in the first one's space. The conjugate serves as the
    // inverse because body rotations are unit quaternions. The pair stays constant under any
    // shared movement, which leaves only slip in the joint to be measured.
    const auto relative = [&] {
        const Quaternionf inverse = Conjugate(first->GetRotation());
        return std::make_pair(RotateVectorByQuat(inverse, second->GetPosition() - first->GetPosition()),
                              inverse * second->GetRotation());
    };
    const auto before = relative();
    first->SetAngularVelocity(Vector3f(1.0f, 2.0f, 0.5f));
    Simulate(40);
    const auto after = relative();
    ExpectNear(before.first, after.first, 0.02f);
    const Quaternionf a = before.second, b = after.second;
    EXPECT_NEAR(1.0f, std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1e-3f);
    // Falling also shows that the joint holds the bodies to each other: one still tied to the
    // world would keep them up.
    EXPECT_LT(first->GetPosition().y, -0.5f) << "the pair falls together";
}

// Character joints: one table of limits and springs, set through the setters and then re-applied
// by a wake-up.

namespace
{
// One row of the character table: six settings, then the expected kit values. Limits are written
// as limit, bounciness and contact distance, springs as spring and damper. Angles are in degrees
// in the settings and in radians in the expectations.
struct CharacterCase
{
    const char* name;
    SoftJointLimit low, high, swing1, swing2;
    SoftJointLimitSpring twistSpring, swingSpring;
    // Expected.
    float lower, upper, yAngle, zAngle;
    PhysicsKit::D6Motion twist, swing1Motion, swing2Motion;
    float twistRestitution, twistContactDistance, coneRestitution, coneContactDistance;
};

float Rad(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

const PhysicsKit::D6Motion kLimited = PhysicsKit::kD6MotionLimited;
const PhysicsKit::D6Motion kLocked = PhysicsKit::kD6MotionLocked;
// Fails every comparison, so a plain test for a value below zero would let it through to the kit.
const float kNaN = std::nanf("");

// Unlike a hinge, the twist limits keep their sign: -20 to 70 stays so, and 50 with -30 is put in
// order as -30 to 50. Swings of 1 and 2 degrees are raised to 3. A swing of exactly 0 locks its
// motion, although the cone still carries 3 degrees for it. In the last row low and swing1 bounce
// but high and swing2 do not, so the expected restitution of 0 shows which ones are read.
const CharacterCase kCharacterCases[] = {
    {"TwistLimitsAt180ReachTheKitAs177", {-180, 0, 0}, {180, 0, 0}, {40, 0, 0}, {40, 0, 0}, {}, {}, -k177, k177, Rad(40), Rad(40), kLimited, kLimited, kLimited, 0, 0.2f, 0, 0.2f},
    {"SwingsBelowTheClampReachItAs3Degrees", {-20, 0, 0}, {70, 0, 0}, {1, 0, 0}, {2, 0, 0}, {}, {}, Rad(-20), Rad(70), Rad(3), Rad(3), kLimited, kLimited, kLimited, 0, 0.2f, 0, 0.2f},
    {"ASwingOfExactlyZeroLocks", {-20, 0, 0}, {70, 0, 0}, {0, 0, 0}, {40, 0, 0}, {}, {}, Rad(-20), Rad(70), Rad(3), Rad(40), kLimited, kLocked, kLimited, 0, 0.2f, 0, 0.2f},
    {"EqualTwistsLock", {10, 0, 0}, {10, 0, 0}, {40, 0, 0}, {40, 0, 0}, {}, {}, Rad(10), Rad(10), Rad(40), Rad(40), kLocked, kLimited, kLimited, 0, 0.2f, 0, 0.2f},
    {"HighBelowLowIsExchanged", {50, 0, 0}, {-30, 0, 0}, {40, 0, 0}, {40, 0, 0}, {}, {}, Rad(-30), Rad(50), Rad(40), Rad(40), kLimited, kLimited, kLimited, 0, 0.2f, 0, 0.2f},
    {"NegativeSpringsReachTheKitAsZero", {-20, 0, 0}, {70, 0, 0}, {40, 0, 0}, {40, 0, 0}, {-5, -1}, {-2, kNaN}, Rad(-20), Rad(70), Rad(40), Rad(40), kLimited, kLimited, kLimited, 0, 0.2f, 0, 0.2f},
    {"RestitutionFromTheHighAndSwing2LimitsContactDistanceFromTheLowAndSwing2", {-20, 0.5f, 30}, {70, 0, 20}, {40, 0.4f, 10}, {40, 0, 25}, {}, {}, Rad(-20), Rad(70), Rad(40), Rad(40), kLimited, kLimited, kLimited, 0, Rad(30), 0, Rad(25)},
};

class CharacterTableTest : public JointTest, public testing::WithParamInterface<CharacterCase>
{
};
} // namespace

TEST_P(CharacterTableTest, TheKitJointFollowsTheLimits)
{
    const CharacterCase& c = GetParam();
    GameObject* gameObject = MakeBody("Limb", Vector3f(0.0f, 0.0f, 0.0f));
    auto* joint = Add<CharacterJoint>(*gameObject, kCharacterJointClassID);
    // All limits and springs are set before the wake-up, so the values checked below come from a
    // hand-over of the complete set and not from the order of the setters.
    joint->SetLowTwistLimit(c.low);
    joint->SetHighTwistLimit(c.high);
    joint->SetSwing1Limit(c.swing1);
    joint->SetSwing2Limit(c.swing2);
    joint->SetTwistLimitSpring(c.twistSpring);
    joint->SetSwingLimitSpring(c.swingSpring);
    Rewake(*joint);
    auto& kit = static_cast<PhysicsKit::D6Joint&>(*joint->GetKitJoint());
    for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6AxisX, PhysicsKit::kD6AxisY, PhysicsKit::kD6AxisZ})
        EXPECT_EQ(kLocked, kit.getMotion(axis));
    EXPECT_EQ(c.twist, kit.getMotion(PhysicsKit::kD6AxisTwist));
    EXPECT_EQ(c.swing1Motion, kit.getMotion(PhysicsKit::kD6AxisSwing1));
    EXPECT_EQ(c.swing2Motion, kit.getMotion(PhysicsKit::kD6AxisSwing2));
    const PhysicsKit::JointAngularLimitPair twist = kit.getTwistLimit();
    const PhysicsKit::JointLimitCone cone = kit.getSwingLimit();
    EXPECT_NEAR(c.lower, twist.lower, 1e-5f);
    EXPECT_NEAR(c.upper, twist.upper, 1e-5f);
    EXPECT_NEAR(c.yAngle, cone.yAngle, 1e-5f);
    EXPECT_NEAR(c.zAngle, cone.zAngle, 1e-5f);
    EXPECT_EQ(c.twistRestitution, twist.restitution);
    EXPECT_NEAR(c.twistContactDistance, twist.contactDistance, 1e-5f);
    EXPECT_EQ(c.coneRestitution, cone.restitution);
    EXPECT_NEAR(c.coneContactDistance, cone.contactDistance, 1e-5f);
    EXPECT_EQ(std::max(0.0f, c.twistSpring.spring), twist.stiffness);
    EXPECT_EQ(std::max(0.0f, c.twistSpring.damper), twist.damping);
    EXPECT_EQ(std::max(0.0f, c.swingSpring.spring), cone.stiffness);
    // No row has a positive swing damper, so 0 is expected throughout; the row with not-a-number
    // is the one that puts this to the test.
    EXPECT_EQ(0.0f, cone.damping) << "not-a-number and negatives become 0";
    // The component returns the clamped spring as well, so the negative value is not kept behind
    // the kit's back.
    EXPECT_EQ(std::max(0.0f, c.swingSpring.spring), joint->GetSwingLimitSpring().spring);
}

INSTANTIATE_TEST_SUITE_P(Character, CharacterTableTest, testing::ValuesIn(kCharacterCases),
                         [](const testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

namespace
{
// A character joint as older data stored it: springs inside the limits.
struct OldCharacter
{
    // Each entry is limit, bounciness, spring and damper; there is no contact distance in this
    // layout.
    SoftJointLimit_Zolva4 low{-20, 0.1f, 10, 1}, high{70, 0.2f, 20, 0.5f}, swing1{30, 0, 3, 4}, swing2{40, 0.3f, 5, 2};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as the first version, which is what makes the reader move the springs out
        // of the limits.
        transfer.SetVersion(1);
        transfer.Transfer(low, "m_LowTwistLimit");
        transfer.Transfer(high, "m_HighTwistLimit");
        transfer.Transfer(swing1, "m_Swing1Limit");
        transfer.Transfer(swing2, "m_Swing2Limit");
    }
};
} // namespace

TEST_F(JointTest, OldCharacterJointDataMergesTheSpringsOfEachPair)
{
    OldCharacter old;
    CharacterJoint joint(kMemBaseObject);
    CheckedReadFrom(old, joint);
    // Spring and damper are merged separately, each taking the larger value. For the twist,
    // springs 10 and 20 give 20 from the high limit, while dampers 1 and 0.5 give 1 from the low
    // one. The swings give 5 from the second and 4 from the first.
    EXPECT_EQ(20.0f, joint.GetTwistLimitSpring().spring);
    EXPECT_EQ(1.0f, joint.GetTwistLimitSpring().damper);
    EXPECT_EQ(5.0f, joint.GetSwingLimitSpring().spring);
    EXPECT_EQ(4.0f, joint.GetSwingLimitSpring().damper);
    EXPECT_EQ(-20.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(0.2f, joint.GetHighTwistLimit().bounciness);
    EXPECT_EQ(0.3f, joint.GetSwing2Limit().bounciness);
    for (const SoftJointLimit* limit : {&joint.GetLowTwistLimit(), &joint.GetHighTwistLimit(), &joint.GetSwing1Limit(),
                                        &joint.GetSwing2Limit()})
        EXPECT_EQ(0.0f, limit->contactDistance);
}

TEST_F(JointTest, ASwingAxisChangeRecomputesOnlyTheFrameRotations)
{
    GameObject* gameObject = MakeBody("Limb", Vector3f(0.0f, 0.0f, 0.0f));
    auto* joint = Add<CharacterJoint>(*gameObject, kCharacterJointClassID);
    joint->SetAnchor(Vector3f(0.0f, 0.5f, 0.0f));
    const PhysicsKit::Transform before = joint->GetKitJoint()->getLocalPose(1);
    // Moving the body makes a full recalculation visible: if the setter also worked out the
    // positions again, frame one would shift with the body and the comparison of positions would
    // fail.
    gameObject->GetTransform()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    joint->SetSwingAxis(Vector3f(0.0f, 0.0f, 1.0f));
    const PhysicsKit::Transform after = joint->GetKitJoint()->getLocalPose(1);
    ExpectNear(FromKit(before.p), FromKit(after.p));
    // Adds up the change in two quaternion components, enough to show that the rotation did change
    // without fixing its new value.
    EXPECT_GT(std::fabs(before.q.x - after.q.x) + std::fabs(before.q.w - after.q.w), 0.1f);
}

TEST_F(JointTest, CharacterTwistAndSwingLimitsStopAPushedBody)
{
    Rigidbody* twisted = nullptr;
    Rigidbody* swung = nullptr;
    GameObject* objects[2] = {MakeBody("Twisted", Vector3f(0.0f, 0.0f, 0.0f), &twisted),
                              MakeBody("Swung", Vector3f(4.0f, 0.0f, 0.0f), &swung)};
    for (GameObject* gameObject : objects)
    {
        static_cast<Rigidbody*>(gameObject->QueryComponentExactType(kRigidbodyClassID))->SetUseGravity(false);
        // The limits come from SetDefaults, so it has to be followed by a wake-up before the kit
        // joint knows them.
        Add<CharacterJoint>(*gameObject, kCharacterJointClassID)->SetDefaults();
        Rewake(*static_cast<CharacterJoint*>(gameObject->QueryComponentExactType(kCharacterJointClassID)));
    }
    twisted->SetAngularVelocity(Vector3f(4.0f, 0.0f, 0.0f));
    swung->SetAngularVelocity(Vector3f(0.0f, 4.0f, 0.0f));
    float twist = 0.0f, swing = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        Simulate(1);
        // Keeps the largest angle reached in either direction, since a body that rebounds from its
        // limit would show a smaller one at the end.
        twist = std::max(twist, std::fabs(TurnDegrees(twisted->GetRotation(), Vector3f(1, 0, 0))));
        swing = std::max(swing, std::fabs(TurnDegrees(swung->GetRotation(), Vector3f(0, 1, 0))));
    }
    // The defaults: twist from -20 to 70 degrees, swings of 40.
    EXPECT_GT(twist, 15.0f);
    // The sign is dropped when measuring, so the two bounds allow for either end of the twist
    // range with 5 degrees to spare: 20 - 5 = 15 and 70 + 5 = 75.
    EXPECT_LT(twist, 75.0f);
    EXPECT_GT(swing, 30.0f);
    EXPECT_LT(swing, 45.0f);
}

// Configurable joints: one table of settings and what the kit receives.

namespace
{
// One row of the configurable table. The lambdas capture nothing and so convert to plain function
// pointers. The first changes the joint before its wake-up; the second looks at the kit joint and
// the component afterwards.
struct ConfigurableCase
{
    const char* name;
    void (*configure)(ConfigurableJoint& joint);
    void (*check)(const PhysicsKit::D6Joint& kit, const ConfigurableJoint& joint);
};

// Each row starts from the joint's defaults and changes only what it is about, so the expectations
// also rest on default values, such as linear and angular limits of zero.
const ConfigurableCase kConfigurableCases[] = {
    {"EveryMotionIsFreeByDefault", [](ConfigurableJoint&) {},
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint&) {
         for (int axis = 0; axis < 6; ++axis)
             EXPECT_EQ(PhysicsKit::kD6MotionFree, kit.getMotion(PhysicsKit::D6Axis(axis))) << axis;
     }},
    {"ALimitedLinearMotionWithLimitZeroIsLocked", [](ConfigurableJoint& joint) { joint.m_XMotion = 1; },
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint&) {
         // A limited motion with no room to move is handed over as locked; y, which was not
         // touched, stays free.
         EXPECT_EQ(PhysicsKit::kD6MotionLocked, kit.getMotion(PhysicsKit::kD6AxisX));
         EXPECT_EQ(PhysicsKit::kD6MotionFree, kit.getMotion(PhysicsKit::kD6AxisY));
     }},
    {"ANegativeLinearLimitActsAsZero",
     [](ConfigurableJoint& joint) {
         joint.m_YMotion = 1;
         joint.m_LinearLimit.limit = -1.0f;
     },
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint& joint) {
         EXPECT_EQ(PhysicsKit::kD6MotionLocked, kit.getMotion(PhysicsKit::kD6AxisY));
         // The negative limit is corrected in the component too, not just on its way to the kit.
         EXPECT_EQ(0.0f, joint.m_LinearLimit.limit);
     }},
    {"ALinearLimitReachesTheKitWithItsContactDistance",
     [](ConfigurableJoint& joint) {
         joint.m_YMotion = 1;
         joint.m_LinearLimit = {1.5f, 0.0f, 0.0f};
         joint.m_LinearLimitSpring = {30.0f, 2.0f};
     },
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint&) {
         EXPECT_EQ(PhysicsKit::kD6MotionLimited, kit.getMotion(PhysicsKit::kD6AxisY));
         EXPECT_EQ(1.5f, kit.getLinearLimit().value);
         EXPECT_EQ(30.0f, kit.getLinearLimit().stiffness);
         EXPECT_EQ(2.0f, kit.getLinearLimit().damping);
         // The stored contact distance is 0, which reaches the kit as 0.2, as it does for the
         // angular limits.
         EXPECT_EQ(0.2f, kit.getLinearLimit().contactDistance);
     }},
    {"AZeroYLimitLocksSwing1AndASmallZLimitIsClamped",
     [](ConfigurableJoint& joint) {
         joint.m_AngularYMotion = 1;
         joint.m_AngularZMotion = 1;
         joint.m_AngularZLimit.limit = 1.0f;
     },
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint&) {
         // The y limit is still at its default of 0 and locks its swing, whereas the z limit of 1
         // degree is not zero and is raised to 3.
         EXPECT_EQ(PhysicsKit::kD6MotionLocked, kit.getMotion(PhysicsKit::kD6AxisSwing1));
         EXPECT_EQ(PhysicsKit::kD6MotionLimited, kit.getMotion(PhysicsKit::kD6AxisSwing2));
         EXPECT_NEAR(Rad(3.0f), kit.getSwingLimit().zAngle, 1e-6f);
         EXPECT_EQ(0.5f, kit.getSwingLimit().bounceThreshold);
     }},
    {"EqualXLimitsLockTheTwist",
     [](ConfigurableJoint& joint) {
         joint.m_AngularXMotion = 1;
         joint.m_LowAngularXLimit.limit = joint.m_HighAngularXLimit.limit = 15.0f;
     },
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint&) {
         EXPECT_EQ(PhysicsKit::kD6MotionLocked, kit.getMotion(PhysicsKit::kD6AxisTwist));
         // The equal pair locks the motion, yet the kit still receives it as 15 degrees. In the
         // hinge table 10 arrives as -10, so the two kinds of joint differ in sign.
         EXPECT_NEAR(Rad(15.0f), kit.getTwistLimit().lower, 1e-6f) << "the twist pair is not negated";
     }},
    {"DriveModesZeroOneAndTwo",
     [](ConfigurableJoint& joint) {
         joint.m_XDrive = {0, 5.0f, 2.0f, 100.0f};
         joint.m_YDrive = {1, 5.0f, 2.0f, 100.0f};
         joint.m_ZDrive = {2, 5.0f, 2.0f, 100.0f};
     },
     [](const PhysicsKit::D6Joint& kit, const ConfigurableJoint&) {
         // Stiffness and damping by mode, from the same stored spring 5 and damper 2: mode 0
         // passes neither, mode 1 only the spring, mode 2 only the damper. The force limit of 100
         // is handed over in all three.
         const float expected[3][2] = {{0, 0}, {5, 0}, {0, 2}};
         for (int i = 0; i < 3; ++i)
         {
             const PhysicsKit::D6JointDrive drive = kit.getDrive(PhysicsKit::D6DriveIndex(i));
             EXPECT_EQ(expected[i][0], drive.stiffness) << i;
             EXPECT_EQ(expected[i][1], drive.damping) << i;
             EXPECT_EQ(100.0f, drive.forceLimit) << i;
             EXPECT_EQ(0u, drive.flags);
         }
     }},
    {"WorldSpaceAxesWithALocalAnchor",
     [](ConfigurableJoint& joint) {
         joint.m_ConfiguredInWorldSpace = true;
         joint.SetAnchor(Vector3f(1.0f, 0.0f, 0.0f));
     },
     [](const PhysicsKit::D6Joint&, const ConfigurableJoint& joint) {
         Vector3f anchor, axis, normal;
         joint.CalculateWorldFrame(anchor, axis, normal);
         // The body is turned a quarter about y. A local x axis would point along the world's -z,
         // so (1, 0, 0) here shows that the axis was not turned, while the anchor (1, 0, 0) was
         // and ends at (0, 0, -1).
         ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), axis);
         ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), normal);
         ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), anchor); // the anchor turns with the body
     }},
};

class ConfigurableTableTest : public JointTest, public testing::WithParamInterface<ConfigurableCase>
{
};
} // namespace

TEST_P(ConfigurableTableTest, TheKitJointFollowsTheSettings)
{
    GameObject* gameObject = MakeBody("Configured", Vector3f(0.0f, 0.0f, 0.0f));
    // Half of a quarter turn, 45 degrees, as a quaternion needs it. The world-space row depends on
    // this rotation to tell local axes from world ones.
    const float half = 0.25f * kPi;
    gameObject->GetTransform()->SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    auto* joint = Add<ConfigurableJoint>(*gameObject, kConfigurableJointClassID);
    // Comes first because it writes the joint's settings and would overwrite those of the row. The
    // wake-up then hands over the result, and the kit joint is fetched only after it.
    joint->SetDefaults();
    GetParam().configure(*joint);
    Rewake(*joint);
    GetParam().check(static_cast<PhysicsKit::D6Joint&>(*joint->GetKitJoint()), *joint);
}

INSTANTIATE_TEST_SUITE_P(Configurable, ConfigurableTableTest, testing::ValuesIn(kConfigurableCases),
                         [](const testing::TestParamInfo<ConfigurableCase>& info) { return std::string(info.param.name); });

TEST_F(JointTest, SwitchingTheRotationDriveModeSetsOnlyTheNewDrives)
{
    auto* joint = Add<ConfigurableJoint>(*MakeBody("Driven", Vector3f(0.0f, 0.0f, 0.0f)), kConfigurableJointClassID);
    joint->SetDefaults();
    joint->m_AngularXDrive = {1, 5.0f, 0.0f, PhysicsKit::kMaxFloat};
    Rewake(*joint);
    // Switches from separate drives per axis to the single slerp drive. The twist drive is changed
    // to 9 as well, so the 5 still found in the kit shows that the second wake-up wrote the slerp
    // drive and left the unused one alone.
    joint->m_RotationDriveMode = 1;
    joint->m_AngularXDrive = {1, 9.0f, 0.0f, PhysicsKit::kMaxFloat};
    joint->m_SlerpDrive = {1, 7.0f, 0.0f, PhysicsKit::kMaxFloat};
    Rewake(*joint);
    auto& kit = static_cast<PhysicsKit::D6Joint&>(*joint->GetKitJoint());
    EXPECT_EQ(5.0f, kit.getDrive(PhysicsKit::kD6DriveTwist).stiffness) << "the twist drive stays as it was";
    EXPECT_EQ(7.0f, kit.getDrive(PhysicsKit::kD6DriveSlerp).stiffness);
}

namespace
{
// A drive as older data stored it: a position drive's force limit was not kept.
struct OldDrive
{
    int32_t mode = 1;
    float positionSpring = 4.0f, positionDamper = 1.0f, maximumForce = 10.0f;
    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mode, "mode");
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
    }
};

struct OldDrives
{
    OldDrive position;
    // The same drive in mode 2, with the same force limit of 10, so that the mode alone explains
    // any difference after loading.
    OldDrive velocity{2, 4.0f, 1.0f, 10.0f};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(position, "m_XDrive");
        transfer.Transfer(velocity, "m_YDrive");
    }
};
} // namespace

TEST_F(JointTest, OldPositionDrivesLoadWithoutAForceLimit)
{
    OldDrives old;
    ConfigurableJoint joint(kMemBaseObject);
    CheckedReadFrom(old, joint);
    EXPECT_EQ(4.0f, joint.m_XDrive.positionSpring);
    // The stored limit of 10 was not in force for a position drive, so loading replaces it with
    // the largest float; keeping it would make such a joint weaker than it used to be.
    EXPECT_EQ(PhysicsKit::kMaxFloat, joint.m_XDrive.maximumForce);
    EXPECT_EQ(10.0f, joint.m_YDrive.maximumForce) << "only mode 1";
}

TEST_F(JointTest, SwappedBodiesPutTheOwnBodyInPlaceOneWithItsFrame)
{
    Rigidbody* other = nullptr;
    MakeBody("Other", Vector3f(0.0f, 3.0f, 0.0f), &other);
    GameObject* own = MakeBody("Own", Vector3f(0.0f, 0.0f, 0.0f));
    auto* joint = Add<ConfigurableJoint>(*own, kConfigurableJointClassID);
    joint->SetDefaults();
    joint->SetConnectedBody(PPtr<Rigidbody>(other));
    joint->m_SwapBodies = true;
    joint->SetAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    Rewake(*joint);
    // Woken twice on purpose: the exchange has to follow from the setting each time, and not turn
    // the bodies back on every second wake-up.
    Rewake(*joint);
    PhysicsKit::RigidActor* actors[2] = {};
    joint->GetKitJoint()->getActors(actors[0], actors[1]);
    // Without the exchange the own body takes the first place, as in the test with the inactive
    // connected body; here the other one does.
    EXPECT_EQ(other->GetActor(), actors[0]);
    EXPECT_EQ(own->QueryComponentExactType(kRigidbodyClassID), static_cast<Rigidbody*>(actors[1]->userData));
    // The own anchor in the own frame, the connected one (the same point) in the other body's.
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), FromKit(joint->GetKitJoint()->getLocalPose(1).p));
    // The anchor is at world height 1 and the other body at 3, so it sees the point at 1 - 3 = -2.
    ExpectNear(Vector3f(0.0f, -2.0f, 0.0f), FromKit(joint->GetKitJoint()->getLocalPose(0).p));
}

TEST_F(JointTest, DrivesReachTheirTargetAndSpeedAndProjectionPullsBack)
{
    Rigidbody* placed = nullptr;
    Rigidbody* moving = nullptr;
    Rigidbody* projected = nullptr;
    GameObject* objects[3] = {MakeBody("Placed", Vector3f(0.0f, 0.0f, 0.0f), &placed),
                              MakeBody("Moving", Vector3f(5.0f, 0.0f, 0.0f), &moving),
                              MakeBody("Projected", Vector3f(10.0f, 0.0f, 0.0f), &projected)};
    ConfigurableJoint* joints[3];
    for (int i = 0; i < 3; ++i)
    {
        static_cast<Rigidbody*>(objects[i]->QueryComponentExactType(kRigidbodyClassID))->SetUseGravity(false);
        joints[i] = Add<ConfigurableJoint>(*objects[i], kConfigurableJointClassID);
        joints[i]->SetDefaults();
    }
    // A position drive on x towards frame 1 one unit along x of frame 0: the body goes to -1.
    joints[0]->m_XDrive = {3, 200.0f, 30.0f, PhysicsKit::kMaxFloat};
    // For a 1 kg box, damping 30 is a little over the critical value for stiffness 200, 2 *
    // sqrt(200) = 28.3, so the box creeps to its target without swinging past it.
    joints[0]->m_TargetPosition = Vector3f(1.0f, 0.0f, 0.0f);
    // A velocity drive on z: frame 1 moving at 2 along z of frame 0, the body at -2.
    joints[1]->m_ZDrive = {2, 0.0f, 50.0f, PhysicsKit::kMaxFloat};
    joints[1]->m_TargetVelocity = Vector3f(0.0f, 0.0f, 2.0f);
    // Locked linear motions with projection beyond 0.1.
    joints[2]->m_XMotion = joints[2]->m_YMotion = joints[2]->m_ZMotion = 0;
    // Projection moves a body that has drifted too far straight back, where the solver alone would
    // only pull it.
    joints[2]->m_ProjectionMode = 1;
    for (ConfigurableJoint* joint : joints)
        Rewake(*joint);
    Simulate(100);
    EXPECT_NEAR(-1.0f, placed->GetPosition().x, 0.05f);
    EXPECT_NEAR(-2.0f, moving->GetVelocity().z, 0.05f);
    // Puts the box a whole unit away from its locked place. One step must bring it back to about
    // the projection distance of 0.1, hence the bound of 0.11.
    projected->SetPosition(Vector3f(11.0f, 0.0f, 0.0f));
    Simulate(1);
    EXPECT_LT(Magnitude(projected->GetPosition() - Vector3f(10.0f, 0.0f, 0.0f)), 0.11f);
}

TEST_F(JointTest, AJointWithoutARigidbodyMakesNoKitJoint)
{
    // Adding a joint brings its Rigidbody along; one loaded without it stands alone.
    GameObject* gameObject = MakeObject("Bodiless", Vector3f(0.0f, 0.0f, 0.0f));
    for (int classID : {kHingeJointClassID, kFixedJointClassID, kSpringJointClassID, kCharacterJointClassID,
                        kConfigurableJointClassID})
    {
        // Made and attached by hand, because the usual way of adding a component would bring a
        // Rigidbody along. The wake-up is then called directly and has to cope with finding no
        // body.
        auto* joint = ProduceObject<Joint>(classID);
        joint->SetDefaults();
        gameObject->AddComponentInternal(joint);
        joint->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(nullptr, joint->GetKitJoint()) << classID;
    }
    // Guards the setup: had any of the five joints brought a body with it, the null checks above
    // would have tested something else.
    EXPECT_EQ(nullptr, gameObject->QueryComponentExactType(kRigidbodyClassID));
}

namespace
{
// A configurable joint as older data stored it: springs inside the limits.
struct OldConfigurable
{
    // Written as limit, bounciness, spring and damper. The larger spring and the larger damper of
    // each pair sit in different limits, so taking both from the same one would be noticed.
    SoftJointLimit_Zolva4 linear{0.5f, 0.1f, 30, 3}, lowX{-10, 0, 4, 1}, highX{20, 0, 2, 6}, y{15, 0.2f, 7, 0}, z{25, 0, 1, 9};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(linear, "m_LinearLimit");
        transfer.Transfer(lowX, "m_LowAngularXLimit");
        transfer.Transfer(highX, "m_HighAngularXLimit");
        transfer.Transfer(y, "m_AngularYLimit");
        transfer.Transfer(z, "m_AngularZLimit");
    }
};
} // namespace

TEST_F(JointTest, OldConfigurableJointDataMovesTheSpringsOutOfTheLimits)
{
    OldConfigurable old;
    ConfigurableJoint joint(kMemBaseObject);
    CheckedReadFrom(old, joint);
    EXPECT_EQ(30.0f, joint.m_LinearLimitSpring.spring);
    EXPECT_EQ(3.0f, joint.m_LinearLimitSpring.damper);
    EXPECT_EQ(0.5f, joint.m_LinearLimit.limit);
    EXPECT_EQ(0.1f, joint.m_LinearLimit.bounciness);
    // For x, springs 4 and 2 give 4 and dampers 1 and 6 give 6. For y and z, springs 7 and 1 give
    // 7 and dampers 0 and 9 give 9. The linear limit has no partner, so its spring and damper are
    // moved as they are.
    EXPECT_EQ(4.0f, joint.m_AngularXLimitSpring.spring);
    EXPECT_EQ(6.0f, joint.m_AngularXLimitSpring.damper);
    EXPECT_EQ(7.0f, joint.m_AngularYZLimitSpring.spring);
    EXPECT_EQ(9.0f, joint.m_AngularYZLimitSpring.damper);
    EXPECT_EQ(25.0f, joint.m_AngularZLimit.limit);
    EXPECT_EQ(0.0f, joint.m_AngularYLimit.contactDistance);
}

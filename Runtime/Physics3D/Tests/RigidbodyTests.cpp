/*
 * Tests the Rigidbody component: reading old data, limits on its inputs, forces, constraints, mass
 * properties, kinematic moves, interpolation and the rebuilding of its kit actor. Tests on a scene
 * mostly start from a floating unit box, so that nothing but the call under test moves it, and
 * then read the state back either through the body or from the kit actor beneath it. Tests of
 * stored data write a small struct in an older layout and read it into a real body, which takes
 * values past the setters.
 */
#include <cmath>

#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
class RigidbodyTest : public Physics3DSceneTest
{
protected:
    // A body at the origin with a unit box and no gravity.
    Rigidbody* MakeFloatingBox(const char* name = "Body")
    {
        GameObject* gameObject = MakeObject(name, Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody* body = AddBody(*gameObject);
        AddBox(*gameObject);
        // Without this, gravity would add a vertical velocity in each step and blur the values the
        // tests compare.
        body->SetUseGravity(false);
        return body;
    }
};

// Stands in for a body as stored under version 1, where one flag froze the rotation. The defaults
// differ from zero or false where that helps to show that a field was really read.
struct OldRigidbody
{
    float mass = 2.0f;
    float drag = 0.5f;
    float angularDrag = 0.25f;
    bool useGravity = false;
    bool isKinematic = true;
    uint8_t interpolate = 1;
    bool freezeRotation = true;
    int32_t collisionDetection = 1;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version tells the reader that this is the older form, which is what makes it turn
        // the flag into constraints.
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(drag, "m_Drag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(useGravity, "m_UseGravity");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Align();
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
    }
};
} // namespace

TEST(RigidbodyData, OldDataReadsTheRotationFreezeAsConstraints)
{
    auto* body = ProduceObject<Rigidbody>(kRigidbodyClassID);
    OldRigidbody stored;
    CheckedReadFrom(stored, *body);
    EXPECT_EQ(Rigidbody::kFreezeRotation, body->GetConstraints());
    EXPECT_EQ(2.0f, body->GetSerializedMass());
    EXPECT_EQ(1, body->GetCollisionDetectionMode());
    // The second read goes into the same body, so it also shows that a cleared flag removes
    // constraints set by an earlier read.
    stored.freezeRotation = false;
    CheckedReadFrom(stored, *body);
    EXPECT_EQ(0, body->GetConstraints());
    DestroySingleObject(body);
}

TEST(RigidbodyData, ForceModesMapThroughTheFiveEntryTable)
{
    const struct
    {
        int mode;
        PhysicsKit::ForceMode kit;
    } cases[] = {
        {0, PhysicsKit::kForceModeForce},
        {1, PhysicsKit::kForceModeImpulse},
        {2, PhysicsKit::kForceModeVelocityChange},
        {3, PhysicsKit::kForceModeForce},
        {4, PhysicsKit::kForceModeForce},
        {5, PhysicsKit::kForceModeAcceleration},
        {6, PhysicsKit::kForceModeForce},
        {-1, PhysicsKit::kForceModeForce},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.kit, Rigidbody::KitForceMode(entry.mode)) << "mode " << entry.mode;
}

TEST_F(RigidbodyTest, MassIsClampedAndCheckConsistencyRaisesIt)
{
    Rigidbody* body = MakeFloatingBox();
    const struct
    {
        // The mass is kept between 1e-7 and 1e9: zero and negative values end at the lower bound,
        // 5e9 at the upper one.
        float given, kept;
    } cases[] = {{0.0f, 1e-7f}, {-5.0f, 1e-7f}, {2.5f, 2.5f}, {5e9f, 1e9f}};
    for (const auto& entry : cases)
    {
        body->SetMass(entry.given);
        // This comparison scales with the value. A fixed tolerance such as 1e-5 would accept 0 in
        // place of 1e-7.
        EXPECT_FLOAT_EQ(entry.kept, body->GetMass()) << entry.given;
    }
    auto* loose = ProduceObject<Rigidbody>(kRigidbodyClassID);
    OldRigidbody stored;
    // Reading data does not go through SetMass, so a stored mass of 0 stays until the consistency
    // check raises it.
    stored.mass = 0.0f;
    CheckedReadFrom(stored, *loose);
    loose->CheckConsistency();
    EXPECT_FLOAT_EQ(1e-7f, loose->GetSerializedMass());
    DestroySingleObject(loose);
}

TEST_F(RigidbodyTest, ABodyFixedOntoAGameObjectWithoutTransformWaitsForOne)
{
    // Damaged data: the body names a game object that neither lists it nor has a transform yet.
    // The consistency check adds the body to it, which wakes it before the game object's own
    // check gives it a transform.
    auto* bare = ProduceObject<GameObject>(kGameObjectClassID);
    bare->SetActive(true);
    auto* body = ProduceObject<Rigidbody>(kRigidbodyClassID);
    body->SetGameObjectInternal(bare);
    body->CheckConsistency();
    // Index 0 shows that the body was added and that it is the first component, with no transform
    // in front of it.
    EXPECT_EQ(0, bare->GetComponentIndex(body));
    DestroyObjectImmediately(bare, false);
}

TEST_F(RigidbodyTest, ATriggerOnlyBodyGetsItsMassAtTheOriginWithUnitInertia)
{
    GameObject* gameObject = MakeObject("Trigger", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = AddBody(*gameObject);
    BoxCollider* box = AddBox(*gameObject);
    box->SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
    box->SetIsTrigger(true);
    body->SetMass(3.0f);
    EXPECT_FLOAT_EQ(3.0f, body->GetMass());
    // A trigger adds nothing to the mass distribution, so its offset of 1 along x does not show in
    // the centre of mass.
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), body->GetCenterOfMass());
    ExpectNear(Vector3f(1.0f, 1.0f, 1.0f), body->GetInertiaTensor());

    // A solid box at the same place moves the centre of mass and sets a box's inertia.
    box->SetIsTrigger(false);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), body->GetCenterOfMass());
    // A unit cube has the inertia m(1 + 1)/12 about its own centre, which for a mass of 3 is 0.5
    // on each axis.
    ExpectNear(Vector3f(0.5f, 0.5f, 0.5f), body->GetInertiaTensor());
}

TEST_F(RigidbodyTest, FreezingARotationZeroesThatInertiaComponentOnce)
{
    Rigidbody* body = MakeFloatingBox();
    // Set before the constraint, so the check below shows that freezing an axis also removes a
    // spin that is already there.
    body->SetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetConstraints(Rigidbody::kFreezeRotationX);
    const Vector3f inertia = body->GetInertiaTensor();
    EXPECT_EQ(0.0f, inertia.x);
    EXPECT_GT(inertia.y, 0.0f);
    EXPECT_NEAR(0.0f, body->GetAngularVelocity().x, 1e-5f);
    // Applying again finds the component at 0 and leaves the rest alone.
    body->ApplyConstraints();
    // Guards against the inertia being changed again by a repeated call, as the first call has
    // already altered what the second one reads.
    ExpectNear(inertia, body->GetInertiaTensor());
    EXPECT_NEAR(2.0f, body->GetAngularVelocity().y, 1e-4f);
}

TEST_F(RigidbodyTest, FrozenAxesDropTheirVelocityComponents)
{
    Rigidbody* body = MakeFloatingBox();
    const struct
    {
        int constraints;
        Vector3f linear, angular;
    } cases[] = {
        {Rigidbody::kFreezePositionY, Vector3f(1.0f, 0.0f, 3.0f), Vector3f(1.0f, 2.0f, 3.0f)},
        {Rigidbody::kFreezePosition, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f)},
        {Rigidbody::kFreezeRotationZ | Rigidbody::kFreezePositionX, Vector3f(0.0f, 2.0f, 3.0f), Vector3f(1.0f, 2.0f, 0.0f)},
    };
    for (const auto& entry : cases)
    {
        // The body is shared by the rows, so the constraints of the row before are lifted first.
        body->SetConstraints(0);
        body->SetConstraints(entry.constraints);
        // The velocities are set after the constraints, so here the setters must drop the frozen
        // components themselves.
        body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
        body->SetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));
        ExpectNear(entry.linear, body->GetVelocity());
        ExpectNear(entry.angular, body->GetAngularVelocity());
    }
}

TEST_F(RigidbodyTest, ForceModesConvertLinearForcesByTheMass)
{
    // Velocity after one step of a body of mass 2 pushed along x with 1 in each mode.
    const struct
    {
        int mode;
        // With force 1 and mass 2 over one step, a force gives 1/2 times the step, an impulse 1/2,
        // a velocity change 1, and an acceleration the step itself. Modes 3 and 9 act as a force.
        float velocity;
    } cases[] = {{0, 0.5f * kStep}, {1, 0.5f}, {2, 1.0f}, {3, 0.5f * kStep}, {5, kStep}, {9, 0.5f * kStep}};
    for (const auto& entry : cases)
    {
        // A fresh body per row starts at rest, and destroying it afterwards keeps two boxes from
        // overlapping at the origin.
        Rigidbody* body = MakeFloatingBox();
        body->SetMass(2.0f);
        body->AddForce(Vector3f(1.0f, 0.0f, 0.0f), entry.mode);
        StepScene();
        EXPECT_NEAR(entry.velocity, body->GetVelocity().x, 1e-5f) << "mode " << entry.mode;
        DestroyObjectImmediately(&body->GetGameObject(), false);
    }
}

TEST_F(RigidbodyTest, RotationsMustBeUnitLengthWithinOneHundredth)
{
    Rigidbody* body = MakeFloatingBox();
    LogRecorder log;
    // The limit is on the length and not on its square: 1.009 squared is about 1.018, which a
    // limit of 0.01 on the square would refuse.
    const float inside = 1.009f, outside = 1.011f;
    body->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, inside));
    EXPECT_EQ(0, log.Count("Rotation quaternions must be unit length."));
    // An accepted rotation is kept as given and not normalised.
    EXPECT_NEAR(inside, body->GetRotation().w, 1e-5f);
    body->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, outside));
    body->MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, outside));
    // A NaN has to be refused too, though comparing it with a limit gives false; a check written
    // the other way round would let it through.
    body->SetRotation(Quaternionf(0.0f, 0.0f, NAN, 1.0f));
    EXPECT_EQ(3, log.Count("Rotation quaternions must be unit length."));
    // The three refused calls leave the earlier rotation in place.
    EXPECT_NEAR(inside, body->GetRotation().w, 1e-5f);
}

TEST_F(RigidbodyTest, ARepeatedDetectionModeRecreatesTheShapesOnce)
{
    Rigidbody* body = MakeFloatingBox();
    auto* box = static_cast<BoxCollider*>(body->GetGameObject().QueryComponentExactType(kBoxColliderClassID));
    // A new shape has rest offset 0: the marker tells whether the shape was made again.
    box->GetShape()->setRestOffset(0.5f);
    body->SetCollisionDetectionMode(2);
    EXPECT_EQ(0.0f, box->GetShape()->getRestOffset());
    // The mask 12 covers two bits of the filter word, and both must be set in this mode.
    EXPECT_EQ(12u, box->GetShape()->getSimulationFilterData().word2 & 12u);
    EXPECT_NE(0u, body->GetActor()->getRigidBodyFlags() & PhysicsKit::kRigidBodyEnableCCD);
    box->GetShape()->setRestOffset(0.5f);
    body->SetCollisionDetectionMode(2);
    // The marker survives, so setting the same mode again did no work on the shape.
    EXPECT_EQ(0.5f, box->GetShape()->getRestOffset());
}

TEST_F(RigidbodyTest, TeleportsOfADynamicBodySetTheInterpolationSkipFlag)
{
    Rigidbody* body = MakeFloatingBox();
    body->SetInterpolation(1);
    // The record exists only while interpolation is on, and the lines below go through its
    // pointer.
    ASSERT_NE(nullptr, body->GetInterpolationRecord());
    for (int teleport = 0; teleport < 2; ++teleport)
    {
        // The flag is cleared in each round, so a value left over from the first teleport cannot
        // pass for the second.
        body->GetInterpolationRecord()->skip = false;
        if (teleport == 0)
            body->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        else
            body->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(body->GetInterpolationRecord()->skip);
    }
    // A move is no teleport.
    body->GetInterpolationRecord()->skip = false;
    body->MovePosition(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(body->GetInterpolationRecord()->skip);
    body->SetInterpolation(0);
    EXPECT_EQ(nullptr, body->GetInterpolationRecord());
}

TEST_F(RigidbodyTest, AKinematicBodyReachesItsTargetOverOneStep)
{
    Rigidbody* body = MakeFloatingBox();
    body->SetIsKinematic(true);
    // A kinematic body ignores forces: after the step x is still 0.
    body->AddForce(Vector3f(100.0f, 0.0f, 0.0f));
    body->MovePosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(body->GetPoseFromTransform());
    // MovePosition only stores a target, so the position stays the same until the scene steps.
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), body->GetPosition());
    StepScene();
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), body->GetPosition());
    // Moving the Transform makes its pose the target.
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(2.0f, 1.0f, 0.0f));
    EXPECT_TRUE(body->GetPoseFromTransform());
    StepScene();
    ExpectNear(Vector3f(2.0f, 1.0f, 0.0f), body->GetPosition());
}

TEST_F(RigidbodyTest, DeactivationRebuildsTheActorKeepingVelocitiesAndIterations)
{
    Rigidbody* body = MakeFloatingBox();
    // Set on the kit actor itself, so the new actor can only have these counts if they are copied
    // over from the old one.
    body->GetActor()->setSolverIterationCounts(9, 2);
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetAngularVelocity(Vector3f(0.5f, 0.0f, 0.0f));
    // Kept for comparing addresses only; after the deactivation it must not be followed.
    const PhysicsKit::RigidDynamic* before = body->GetActor();
    body->GetGameObject().SetActive(false);
    // An inactive body still has an actor, just outside any scene, so its velocities can be read
    // in the meantime.
    ASSERT_NE(nullptr, body->GetActor());
    EXPECT_NE(before, body->GetActor());
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(nullptr, body->GetActor()->getScene());
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), body->GetVelocity());
    ExpectNear(Vector3f(0.5f, 0.0f, 0.0f), body->GetAngularVelocity());
    uint32_t position = 0, velocity = 0;
    body->GetActor()->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(9u, position);
    EXPECT_EQ(2u, velocity);
    body->GetGameObject().SetActive(true);
    EXPECT_TRUE(body->IsInScene());
    // Exactly one shape: the box is attached to the new actor again, and not twice.
    EXPECT_EQ(1u, body->GetActor()->getNbShapes());
}

TEST_F(RigidbodyTest, RootMotionBlendsTheVerticalVelocityByTheGravityWeight)
{
    for (float weight : {0.0f, 1.0f})
    {
        Rigidbody* body = MakeFloatingBox();
        body->SetVelocity(Vector3f(0.0f, -4.0f, 0.0f));
        RootMotionData motion;
        motion.deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
        motion.gravityWeight = weight;
        body->ApplyRootMotion(motion);
        EXPECT_TRUE(motion.handled);
        // Weight 1 keeps the falling speed; weight 0 takes the motion's (none).
        EXPECT_NEAR(weight * -4.0f, body->GetVelocity().y, 1e-5f) << weight;
        // A handled record is left alone.
        body->SetVelocity(Vector3f(0.0f, -4.0f, 0.0f));
        // The weight of 0 makes this check count: if the record were applied again, the velocity
        // would become 0 instead of staying at -4.
        body->ApplyRootMotion(motion);
        EXPECT_NEAR(-4.0f, body->GetVelocity().y, 1e-5f);
        DestroyObjectImmediately(&body->GetGameObject(), false);
    }
}

TEST_F(RigidbodyTest, InertiaTensorsMustBePositive)
{
    Rigidbody* body = MakeFloatingBox();
    LogRecorder log;
    // A single zero component is enough for the whole tensor to be refused.
    body->SetInertiaTensor(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(1, log.Count("Inertia tensor must be larger then zero in all coordinates."));
    // Even the refused call ends the implicit mass distribution.
    EXPECT_FALSE(body->HasImplicitMassDistribution());
    body->SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    ExpectNear(Vector3f(2.0f, 3.0f, 4.0f), body->GetInertiaTensor());
}

/*
 * Drives a Rigidbody2D through its own calls and its transform, then compares the result with the
 * Box2D body behind it. The Rigidbody2DTest cases build a game object, add the component, change
 * something and step the world where motion matters; checks made before a step can often be exact.
 * The Rigidbody2DData cases use no fixture: they produce a bare component, read or describe its
 * serialized data, and destroy it themselves. Rigidbody2DVersion1 stands in for data stored in the
 * old layout.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>

namespace
{
using Rigidbody2DTest = Physics2DTest;

TEST_F(Rigidbody2DTest, ABodyWithoutCollidersHasTheComponentsMassAndInertiaOne)
{
    GameObject* gameObject = MakeObject("Massive", Vector3f(4.0f, 2.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    ASSERT_NE(nullptr, body->GetBody());
    EXPECT_EQ(1.0f, body->GetBody()->GetMass());
    EXPECT_EQ(1.0f, body->GetBody()->GetInertia());
    // With no shapes there is nothing to shift the centre of mass, so it coincides with the
    // transform's position.
    EXPECT_EQ(b2Vec2(4.0f, 2.0f), body->GetBody()->GetWorldCenter());
    EXPECT_EQ(body, GetBodyRigidbody(body->GetBody()));
}

TEST_F(Rigidbody2DTest, TheJumpGivesAKinematicBodyItsUpwardSpeedAndImpulsesLeaveSpinAlone)
{
    Rigidbody2D* body = AddBody(*MakeObject("Animal", Vector3f(0.0f, 0.0f, 0.0f)));
    body->SetIsKinematic(true);
    EXPECT_EQ(b2_kinematicBody, body->GetBody()->GetType());
    // Box2D gives a kinematic body zero mass, so an impulse has nothing to act on until the body
    // is dynamic again.
    EXPECT_EQ(0.0f, body->GetBody()->GetMass());

    body->SetIsKinematic(false);
    body->GetBody()->SetAngularVelocity(1.5f);
    body->SetVelocity(Vector2f(0.0f, 0.0f));
    // The body's mass is 1 here, so an impulse of 2.65 becomes a speed of exactly 2.65; the spin
    // set before it must survive.
    body->AddForce(Vector2f(0.0f, 2.65f), Rigidbody2D::kImpulse);
    EXPECT_EQ(2.65f, body->GetVelocity().y);
    EXPECT_EQ(1.5f, body->GetBody()->GetAngularVelocity());

    Step();
    // One step adds gravity once, and the expected value has no damping term, so the default
    // linear drag must not slow the body.
    EXPECT_NEAR(2.65f - 9.81f * kStep, body->GetVelocity().y, 1e-5f);
}

TEST_F(Rigidbody2DTest, ForcesAndImpulsesDoNothingToAKinematicBody)
{
    Rigidbody2D* body = AddBody(*MakeObject("Kinematic", Vector3f(0.0f, 0.0f, 0.0f)));
    body->SetIsKinematic(true);
    body->SetVelocity(Vector2f(1.0f, 0.0f));
    // Box2D clears a body's velocities when it is put to sleep. The speed of 1 set above is
    // therefore gone, and a nonzero velocity below could come only from the calls under test.
    body->GetBody()->SetAwake(false);
    body->AddForce(Vector2f(0.0f, 5.0f), Rigidbody2D::kImpulse);
    body->AddForce(Vector2f(0.0f, 5.0f), Rigidbody2D::kForce);
    body->AddTorque(Rigidbody2D::kImpulse, 3.0f);
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body->GetBody()->GetLinearVelocity()) << "a sleeping body has no speed";
    // Still being asleep shows that the calls did not even wake the body, which the velocity check
    // alone would miss.
    EXPECT_TRUE(body->IsSleeping());
}

TEST_F(Rigidbody2DTest, AZeroForceStillWakesADynamicBodyButAZeroVelocityDoesNot)
{
    Rigidbody2D* body = AddBody(*MakeObject("Sleeper", Vector3f(0.0f, 0.0f, 0.0f)));
    body->GetBody()->SetAwake(false);
    // The order matters: the zero velocity has to be tried while the body still sleeps, because
    // the zero force after it wakes the body.
    body->SetVelocity(Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(body->IsSleeping());
    body->AddForce(Vector2f(0.0f, 0.0f), Rigidbody2D::kForce);
    EXPECT_FALSE(body->IsSleeping());
}

TEST_F(Rigidbody2DTest, RelativeForceIsTurnedByTheBodyAngle)
{
    GameObject* gameObject = MakeObject("Turned", Vector3f(0.0f, 0.0f, 0.0f));
    // A turn about z by an angle is stored as the sine and cosine of half that angle, so a quarter
    // of pi here means 90 degrees. It is set before the body is added, which must start out
    // turned; the push along (1,0) then comes out along (0,1).
    gameObject->GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * b2_pi), std::cos(0.25f * b2_pi)));
    Rigidbody2D* body = AddBody(*gameObject);
    body->AddRelativeForce(Vector2f(1.0f, 0.0f), Rigidbody2D::kImpulse);
    EXPECT_NEAR(0.0f, body->GetVelocity().x, 1e-6f);
    EXPECT_NEAR(1.0f, body->GetVelocity().y, 1e-6f);
}

TEST_F(Rigidbody2DTest, FreezingXKeepsXWhileYAndRotationMove)
{
    GameObject* gameObject = MakeObject("Frozen", Vector3f(2.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    body->SetConstraints(Rigidbody2D::kFreezePositionX);
    body->SetVelocity(Vector2f(5.0f, -2.0f));
    body->GetBody()->SetAngularVelocity(2.0f);
    Step(10);
    // The frozen axis is held by the solver during the steps, so x is compared with a tolerance,
    // not exactly.
    EXPECT_NEAR(2.0f, PositionOf(*body).x, 1e-3f);
    EXPECT_LT(PositionOf(*body).y, -0.1f);
    EXPECT_GT(body->GetBody()->GetAngle(), 0.1f);

    // The new value replaces the earlier one, so x is free again. Fixing the rotation takes the
    // inertia to zero but must leave the mass at 1.
    body->SetConstraints(Rigidbody2D::kFreezeRotation);
    EXPECT_TRUE(body->GetBody()->IsFixedRotation());
    EXPECT_EQ(0.0f, body->GetBody()->GetInertia());
    EXPECT_EQ(1.0f, body->GetBody()->GetMass());
}

TEST_F(Rigidbody2DTest, FreezingBothPositionsLeavesOnlyTheRotation)
{
    Rigidbody2D* body = AddBody(*MakeObject("Pinned", Vector3f(-1.0f, 3.0f, 0.0f)));
    body->SetConstraints(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY);
    // Each frozen axis is held by a joint of its own, hence two joints for X and Y together.
    EXPECT_EQ(2, GetPhysics2DWorld()->GetJointCount());
    body->SetVelocity(Vector2f(3.0f, 3.0f));
    body->GetBody()->SetAngularVelocity(1.0f);
    Step(10);
    EXPECT_NEAR(-1.0f, PositionOf(*body).x, 1e-3f);
    EXPECT_NEAR(3.0f, PositionOf(*body).y, 1e-3f);
    EXPECT_GT(body->GetBody()->GetAngle(), 0.1f);
    DestroyObjectImmediately(body, false);
    // The joints must go along with the component, or they would stay in the world after their
    // body.
    EXPECT_EQ(0, GetPhysics2DWorld()->GetJointCount());
}

TEST_F(Rigidbody2DTest, AScriptMoveTeleportsUnlessItIsATinyMoveOfAnInterpolatingBody)
{
    struct Row
    {
        int interpolation;
        float move;
        bool teleport;
    };
    // The two distances lie on either side of the limit for a tiny move: 0.00005 is ignored for an
    // interpolating body, 0.001 is not. The last two rows show that the exception holds for
    // kInterpolate alone.
    const Row rows[] = {
        {Rigidbody2D::kInterpolate, 0.00005f, false},
        {Rigidbody2D::kInterpolate, 0.001f, true},
        {Rigidbody2D::kNoInterpolation, 0.00005f, true},
        {Rigidbody2D::kExtrapolate, 0.00005f, true},
    };
    for (const Row& row : rows)
    {
        GameObject* gameObject = MakeObject("Moved", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* body = AddBody(*gameObject);
        body->SetGravityScale(0.0f);
        body->SetInterpolation(row.interpolation);
        // Stepping first gives the interpolating body a valid previous pose, which a teleport must
        // then discard. With gravity off the body stays at rest, so a changed x can come only from
        // the transform.
        Step(2);
        const b2Vec2 before = body->GetBody()->GetPosition();
        gameObject->GetTransform()->SetPosition(PositionOf(*body) + Vector3f(row.move, 0.0f, 0.0f));
        const b2Vec2 after = body->GetBody()->GetPosition();
        EXPECT_EQ(row.teleport, after.x != before.x) << "interpolation " << row.interpolation << " move " << row.move;
        if (row.interpolation != Rigidbody2D::kNoInterpolation)
        {
            EXPECT_EQ(!row.teleport, body->GetInterpolationRecord().previousValid) << "move " << row.move;
        }
        DestroyObjectImmediately(gameObject, false);
    }
}

TEST_F(Rigidbody2DTest, RotatingTheTransformTurnsTheBody)
{
    GameObject* gameObject = MakeObject("Spun", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    // Half angles again: 0.3 in the quaternion is a turn of 0.6 radians on the body.
    gameObject->GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)));
    EXPECT_NEAR(0.6f, body->GetBody()->GetAngle(), 1e-6f);
    EXPECT_EQ(b2Vec2(1.0f, 1.0f), body->GetBody()->GetPosition());
}

TEST_F(Rigidbody2DTest, DeactivatingTheGameObjectDestroysTheBodyAndActivatingCreatesItAtTheTransform)
{
    GameObject* gameObject = MakeObject("Toggled", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = AddBody(*gameObject);
    gameObject->SetActive(false);
    EXPECT_EQ(nullptr, body->GetBody());
    EXPECT_TRUE(Manager().GetDepthList(0).empty());
    // No body exists at this point, so the new position can reach Box2D only when activation
    // creates one from the transform.
    gameObject->GetTransform()->SetPosition(Vector3f(7.0f, 1.0f, 0.0f));
    gameObject->SetActive(true);
    ASSERT_NE(nullptr, body->GetBody());
    EXPECT_EQ(b2Vec2(7.0f, 1.0f), body->GetBody()->GetPosition());
    // Comparing with a list of one also catches a component that was registered twice.
    EXPECT_EQ(std::vector<Rigidbody2D*>{body}, Manager().GetDepthList(0));
}

TEST_F(Rigidbody2DTest, TheLibraryLimitsTheMovePerStepToTwoUnits)
{
    Rigidbody2D* body = AddBody(*MakeObject("Fast", Vector3f(0.0f, 0.0f, 0.0f)));
    body->SetGravityScale(0.0f);
    body->SetVelocity(Vector2f(500.0f, 0.0f));
    // Box2D caps the distance a body covers in a step by scaling its velocity down, so a single
    // step at 500 units per second ends at x = 2.
    Step();
    EXPECT_NEAR(2.0f, PositionOf(*body).x, 1e-4f);
}

// The older layout stored the rotation freeze as a flag of its own after m_Constraints.
struct Rigidbody2DVersion1
{
    // Several defaults are deliberately out of range, so that CheckConsistency has something to
    // correct: this mass is below the 0.0001 it is raised to, and interpolation 3 falls back to
    // kNoInterpolation.
    float mass = 0.00001f;
    float linearDrag = 2.0f;
    float angularDrag = -1.0f;
    float gravityScale = 3.0f;
    bool isKinematic = true;
    uint8_t interpolate = 3;
    uint8_t sleepingMode = 5;
    uint8_t collisionDetection = 7;
    int32_t constraints = Rigidbody2D::kFreezePositionX;
    bool fixedAngle = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version tells the reader that this is the old layout, in which m_FixedAngle still
        // has to be folded into the constraints.
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(linearDrag, "m_LinearDrag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(gravityScale, "m_GravityScale");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Transfer(sleepingMode, "m_SleepingMode");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
        transfer.Align();
        transfer.Transfer(constraints, "m_Constraints");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
    }
};

TEST(Rigidbody2DData, OldDataReadsTheRotationFreezeAndCheckConsistencyClampsAndReplaces)
{
    auto* body = static_cast<Rigidbody2D*>(Object::Produce(kRigidbody2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Rigidbody2DVersion1 stored;
    CheckedReadFrom(stored, *body);
    EXPECT_EQ(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezeRotation, body->GetConstraints());
    EXPECT_TRUE(body->GetIsKinematic());

    body->CheckConsistency();
    EXPECT_EQ(0.0001f, body->GetMass());
    EXPECT_EQ(Rigidbody2D::kNoInterpolation, body->GetInterpolation());

    // The old flag decides, not the bit: kFreezeRotation is set in the stored constraints, but
    // with fixedAngle false it must be dropped, leaving kFreezePositionY.
    stored.fixedAngle = false;
    stored.constraints = Rigidbody2D::kFreezeRotation | Rigidbody2D::kFreezePositionY;
    CheckedReadFrom(stored, *body);
    EXPECT_EQ(Rigidbody2D::kFreezePositionY, body->GetConstraints());
    DestroySingleObject(body);
}

TEST(Rigidbody2DData, TheTypeTreeHasLayoutTwoWithTheConstraintsFlags)
{
    auto* body = static_cast<Rigidbody2D*>(Object::Produce(kRigidbody2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, body, sizeof(Rigidbody2D));
    // The root node is opened and closed by hand because TransferTypeTree adds the fields beneath
    // it.
    builder.BeginTransfer("Base", "Rigidbody2D", body, 0);
    body->TransferTypeTree(builder);
    builder.EndTransfer();
    TypeTreeIterator root = tree.Root();
    EXPECT_EQ(2, root.GetNode()->m_Version);
    std::vector<std::string> names;
    uint32_t constraintsFlags = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        names.push_back(child.GetName());
        if (names.back() == "m_Constraints")
            constraintsFlags = child.GetNode()->m_MetaFlag;
    }
    // The whole list is compared, so order counts as well as names, and m_FixedAngle must no
    // longer appear.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Mass", "m_LinearDrag", "m_AngularDrag", "m_GravityScale",
                                        "m_IsKinematic", "m_Interpolate", "m_SleepingMode", "m_CollisionDetection",
                                        "m_Constraints"}),
              names);
    // Both bits of the mask must be set; the mask leaves other flags out of the comparison.
    EXPECT_EQ(0x400001u, constraintsFlags & 0x400001u);
    DestroySingleObject(body);
}
} // namespace

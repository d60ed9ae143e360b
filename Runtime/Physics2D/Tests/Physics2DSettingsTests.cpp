/*
 * Checks how the 2D physics settings and the physics material fill in defaults, take over older
 * data, clamp bad values and pass their results on to shared state. The settings tests work on a
 * settings object of their own: a checked read or SetDefaults fills it, CheckConsistency clamps
 * it, and ApplyTuning or AwakeAfterLoad carries it to the process-wide tuning or the live world.
 * That shared state outlives a test, so the fixture's teardown puts it back. The material test
 * needs no world and looks at a generated type tree as well as at values.
 */
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

namespace
{
// Settings as an older file stores them: out-of-range values and the former name of the callback option.
struct OldPhysics2DSettings
{
    Vector2f gravity = Vector2f(0.0f, -4.0f);
    // Both counts lie below the minimum of 1 that CheckConsistency enforces, so 0 and -3 are each
    // expected to come back as 1.
    int32_t velocityIterations = 0;
    int32_t positionIterations = -3;
    // The order follows kTuningNames in Transfer. After clamping, the test looks at entry 0,
    // raised from 0 to 0.0001, entry 1, lowered from 2e6 to 1000000, and entry 5, the penetration
    // allowance, lowered from 5 to 1.
    float tuning[11] = {0.0f, 2e6f, 8.0f, 100.0f, 360.0f, 5.0f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f};
    bool hitTriggers = false;
    bool startInColliders = true;
    bool deleteStopsCallbacks = true;
    // One 32-bit mask per layer. A cleared bit means the pair is ignored, so full masks ignore
    // nothing.
    std::vector<uint32_t> matrix = std::vector<uint32_t>(32, 0xFFFFFFFFu);

    // CheckedReadFrom runs this once over a type tree builder and once over a stream writer, so
    // the described layout and the bytes stay in step. A field added here must keep one order for
    // both.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kTuningNames[] = {
            "m_VelocityThreshold", "m_MaxLinearCorrection", "m_MaxAngularCorrection", "m_MaxTranslationSpeed",
            "m_MaxRotationSpeed", "m_MinPenetrationForPenalty", "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale",
            "m_TimeToSleep", "m_LinearSleepTolerance", "m_AngularSleepTolerance"};
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(positionIterations, "m_PositionIterations");
        for (int i = 0; i < 11; ++i)
            transfer.Transfer(tuning[i], kTuningNames[i]);
        transfer.Transfer(hitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(startInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // The three flags leave the stream at an uneven offset, so it is aligned before the array
        // starts. The alignment belongs to the stored layout and reaches both the tree and the
        // bytes.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// Holds a settings object apart from the one GetPhysics2DSettings returns, so a test can spoil its
// values without editing the running settings.
class SettingsTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        m_Settings = static_cast<Physics2DSettings*>(Object::Produce(kPhysics2DSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        // The running settings put the process-wide tuning back.
        GetPhysics2DSettings()->ApplyTuning();
        // The base teardown also sets the world's gravity back, which undoes what AwakeAfterLoad
        // applied.
        Physics2DTest::TearDown();
    }
    Physics2DSettings* m_Settings = nullptr;
};

TEST_F(SettingsTest, DefaultsMatchTheLibraryTuningExceptThePerStepLimits)
{
    m_Settings->SetDefaults();
    const Physics2DTuning& tuning = GetPhysics2DTuning();
    EXPECT_EQ(b2_polygonRadius, tuning.polygonRadius);
    EXPECT_EQ(1.0f, tuning.velocityThreshold);
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, tuning.maxAngularCorrection);
    EXPECT_FLOAT_EQ(b2_angularSleepTolerance, tuning.angularSleepTolerance);
    EXPECT_EQ(b2_timeToSleep, tuning.timeToSleep);
    // The two per-step limits differ from the library, which by default allows 2 units and a
    // quarter turn in a step. The rotation limit is one full turn in radians.
    EXPECT_EQ(100.0f, tuning.maxTranslation);
    EXPECT_FLOAT_EQ(2.0f * b2_pi, tuning.maxRotation);
    EXPECT_EQ(8, m_Settings->GetVelocityIterations());
    EXPECT_EQ(3, m_Settings->GetPositionIterations());
    EXPECT_EQ(32u, m_Settings->GetLayerCollisionMatrix().size());
    // Looks up the highest layer against the lowest, so the last of the 32 rows has to exist and
    // have bit 0 set.
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(31, 0));
}

TEST_F(SettingsTest, OldDataFillsTheRenamedFieldAndCheckConsistencyClamps)
{
    OldPhysics2DSettings stored;
    CheckedReadFrom(stored, *m_Settings);
    // These values are checked before CheckConsistency runs, which shows that the renamed flag is
    // filled by the read and not by the clamping.
    EXPECT_TRUE(m_Settings->GetChangeStopsCallbacks());
    EXPECT_FALSE(m_Settings->GetRaycastsHitTriggers());
    EXPECT_EQ(-4.0f, m_Settings->GetGravity().y);

    m_Settings->CheckConsistency();
    EXPECT_EQ(1, m_Settings->GetVelocityIterations());
    EXPECT_EQ(1, m_Settings->GetPositionIterations());
    // The expectations below look at the shared tuning, so the clamped values have to be pushed
    // there first.
    m_Settings->ApplyTuning();
    const Physics2DTuning& tuning = GetPhysics2DTuning();
    EXPECT_EQ(1.0f, tuning.polygonRadius) << "the penetration allowance is clamped to 1";
    EXPECT_EQ(0.0001f, tuning.velocityThreshold);
    EXPECT_EQ(1000000.0f, tuning.maxLinearCorrection);
}

TEST_F(SettingsTest, AwakeAppliesGravityAndWakesTheDynamicBodiesItActsOn)
{
    Rigidbody2D* falling = AddBody(*MakeObject("Falls", Vector3f(0.0f, 0.0f, 0.0f)));
    Rigidbody2D* floating = AddBody(*MakeObject("Floats", Vector3f(0.0f, 0.0f, 0.0f)));
    floating->SetGravityScale(0.0f);
    // Both bodies are put to sleep by hand, so one that is awake at the end was woken by the calls
    // below. They differ in gravity scale: a body with scale 0 feels no change of gravity and is
    // left asleep.
    falling->GetBody()->SetAwake(false);
    floating->GetBody()->SetAwake(false);

    m_Settings->SetGravity(Vector2f(2.0f, 0.0f));
    m_Settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(b2Vec2(2.0f, 0.0f), GetPhysics2DWorld()->GetGravity());
    EXPECT_FALSE(falling->IsSleeping());
    EXPECT_TRUE(floating->IsSleeping());
}

TEST_F(SettingsTest, LayerLookupIsOneSidedAndRefusesLayersOutOfRange)
{
    std::vector<uint32_t>& matrix = m_Settings->GetLayerCollisionMatrix();
    // The first layer picks the row and the second the bit. Clearing bit 5 of row 3 makes (3, 5)
    // ignored, while (5, 3) reads bit 3 of row 5, which is still set.
    matrix[3] &= ~(1u << 5);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(5, 3));

    // Capturing has to start before the calls that log. Layer 40 is above the range and -1 below
    // it, and both answer false, meaning not ignored.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 40));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(-1, 3));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31")) << log;
}

TEST(PhysicsMaterial2DData, DefaultsClampsAndFieldFlags)
{
    auto* material = static_cast<PhysicsMaterial2D*>(Object::Produce(kPhysicsMaterial2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->SetDefaults();
    EXPECT_EQ(0.4f, material->GetFriction());
    EXPECT_EQ(0.0f, material->GetBounciness());
    material->SetFriction(-1.0f);
    material->SetBounciness(200000.0f);
    // Afterwards friction is at least 0 and bounciness at most 100000, so -1 becomes 0 and 200000
    // becomes 100000.
    material->CheckConsistency();
    EXPECT_EQ(0.0f, material->GetFriction());
    EXPECT_EQ(100000.0f, material->GetBounciness());

    TypeTree tree;
    TypeTreeBuilder builder(0, tree, material, sizeof(PhysicsMaterial2D));
    builder.BeginTransfer("Base", "PhysicsMaterial2D", material, 0);
    material->TransferTypeTree(builder);
    builder.EndTransfer();
    TypeTreeIterator friction = tree.Root().FindChildByPath("friction");
    ASSERT_FALSE(friction.IsNull());
    // The mask picks out one bit, so other flags on the node do not disturb the check. The size of
    // 4 bytes is that of a single float.
    EXPECT_EQ(0x800u, friction.GetNode()->m_MetaFlag & 0x800u);
    EXPECT_EQ(4, friction.GetNode()->m_ByteSize);
    EXPECT_FALSE(tree.Root().FindChildByPath("m_Name").IsNull());
    DestroySingleObject(material);
}
} // namespace

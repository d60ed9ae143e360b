/*
 * Holds the tunable values of 2D physics and pushes them to the shared tuning record and the
 * world. SetDefaults fills the fields and CheckConsistency limits them; ApplyTuning and
 * ApplyGravity pass them on, both after a load. The class callbacks also create and destroy the 2D
 * world, and GetPhysics2DSettings gives other code the current object or null.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Physics2DSettings)

namespace
{
constexpr float kTuningMinimum = 0.0001f;
constexpr float kTuningMaximum = 1000000.0f;
} // namespace

Physics2DSettings::Physics2DSettings(MemLabelId label) : GlobalGameManager(label)
{
    SetDefaults();
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::SetDefaults()
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    m_RaycastsStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // Constructing a settings object therefore already overwrites the shared tuning, while gravity
    // waits for AwakeAfterLoad.
    ApplyTuning();
    // One row of bits per layer, with a bit for the other layer; set bits mean that the two
    // collide.
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

// Changes the fields without pushing them, so ApplyTuning has to follow before the limits take
// effect. An iteration count of 0 becomes 1, and a time to sleep of 0 becomes 0.0001.
void Physics2DSettings::CheckConsistency()
{
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = std::clamp(*value, kTuningMinimum, kTuningMaximum);
    m_MinPenetrationForPenalty = std::clamp(m_MinPenetrationForPenalty, kTuningMinimum, 1.0f);
}

void Physics2DSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    ApplyGravity();
    ApplyTuning();
}

// A clear bit means ignored: with row 8 at 0xFFFFFFF7, layer 3 tests 1 << 3 = 8 and the answer is
// true. Layer numbers out of range log an error and count as colliding.
bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return false;
    }
    // A matrix read short from old data counts its missing entries as colliding with every layer.
    if (size_t(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // Box2D does not apply gravity to sleeping bodies, so those that would now fall are woken
    // below. Zero gravity sets nothing in motion and needs no waking.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
    }
}

// Angles are kept in degrees here but in radians in the tuning: 360 becomes about 6.283. The
// squares are stored beside their limits and must change together with them, 100 giving 10000.
void Physics2DSettings::ApplyTuning()
{
    Physics2DTuning& tuning = GetPhysics2DTuning();
    tuning.polygonRadius = m_MinPenetrationForPenalty;
    tuning.velocityThreshold = m_VelocityThreshold;
    tuning.maxLinearCorrection = m_MaxLinearCorrection;
    tuning.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    tuning.maxTranslation = m_MaxTranslationSpeed;
    tuning.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    tuning.maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    tuning.maxRotationSquared = tuning.maxRotation * tuning.maxRotation;
    tuning.baumgarte = m_BaumgarteScale;
    tuning.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.timeToSleep = m_TimeToSleep;
    tuning.linearSleepTolerance = m_LinearSleepTolerance;
    tuning.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

void Physics2DSettings::RegisterClass()
{
    Object::RegisterClass(kPhysics2DSettingsClassID, kGlobalGameManagerClassID, "Physics2DSettings",
                          sizeof(Physics2DSettings), &Object::ProduceHelper<Physics2DSettings>, false);
}

void Physics2DSettings::InitializeClass()
{
    // Lets data saved under the old field name load into m_ChangeStopsCallbacks.
    RegisterRenamedField("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    Physics2DWorld::Create();
}

void Physics2DSettings::CleanupClass()
{
    Physics2DWorld::Destroy();
}

// The type check guards the cast. Callers must cope with null; Simulate and the queries fall back
// to defaults of their own.
Physics2DSettings* GetPhysics2DSettings()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotPhysics2DSettings);
    return manager != nullptr && manager->IsDerivedFrom(kPhysics2DSettingsClassID) ? static_cast<Physics2DSettings*>(manager)
                                                                                   : nullptr;
}

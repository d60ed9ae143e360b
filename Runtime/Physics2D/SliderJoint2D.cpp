/*
 * Validates, resets and builds a sliding joint on top of Box2D's prismatic joint. The stored
 * settings reach Box2D when Create copies them into a definition. DestroyJoint hands the old joint
 * to the kept reference angle, which the next Create reads back.
 */
#include "Runtime/Physics2D/SliderJoint2D.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(SliderJoint2D)

void SliderJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Motor.Clamp();
    JointTranslationLimits2D& limits = m_TranslationLimits;
    limits.m_LowerTranslation = std::clamp(limits.m_LowerTranslation, -1000000.0f, 1000000.0f);
    limits.m_UpperTranslation = std::clamp(limits.m_UpperTranslation, -1000000.0f, 1000000.0f);
    // Runs after both clamps and raises the upper limit if needed: lower 5 and upper 2 become 5
    // and 5.
    limits.m_UpperTranslation = std::max(limits.m_UpperTranslation, limits.m_LowerTranslation);
    m_Angle = std::clamp(m_Angle, -1000000.0f, 1000000.0f);
}

void SliderJoint2D::SetDefaults()
{
    AnchoredJoint2D::SetDefaults();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2Body* bodyA = GetBodyA();
    b2Body* bodyB = GetBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2PrismaticJointDef definition;
    const float angle = m_Angle * kDegreesToRadians;
    // Cosine and sine give a unit axis for any angle; 90 degrees gives (0, 1).
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.referenceAngle = m_ReferenceAngle.Get(bodyA, bodyB);
    definition.enableLimit = m_UseLimits;
    definition.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    definition.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    // SetLimits does not check the order, so reversed limits can get this far. Unlike
    // CheckConsistency this swaps them, turning 5 and 2 into 2 and 5, because Box2D expects lower
    // <= upper.
    if (definition.lowerTranslation > definition.upperTranslation)
        std::swap(definition.lowerTranslation, definition.upperTranslation);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed;
    SetAnchors(definition.localAnchorA, definition.localAnchorB);
    CreateBox2DJoint(definition);
}

void SliderJoint2D::DestroyJoint(bool forget)
{
    // Has to come before the base call, while m_Joint still refers to the joint whose angle is to
    // be kept.
    m_ReferenceAngle.Keep<b2PrismaticJoint>(m_Joint, forget);
    AnchoredJoint2D::DestroyJoint(forget);
}

void SliderJoint2D::RegisterClass()
{
    Object::RegisterClass(kSliderJoint2DClassID, kAnchoredJoint2DClassID, "SliderJoint2D", sizeof(SliderJoint2D),
                          &Object::ProduceHelper<SliderJoint2D>, false);
}

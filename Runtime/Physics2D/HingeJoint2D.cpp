/*
 * Turns the hinge's settings into a Box2D revolute joint. Create converts degrees to radians and
 * passes the filled definition to CreateBox2DJoint. DestroyJoint keeps or drops the reference
 * angle that the next Create reads, so a rebuild without forget measures its limits from the same
 * zero.
 */
#include "Runtime/Physics2D/HingeJoint2D.h"

#include <algorithm>
#include <utility>

#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(HingeJoint2D)

void HingeJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Motor.Clamp();
    m_AngleLimits.m_LowerAngle = std::clamp(m_AngleLimits.m_LowerAngle, -1000000.0f, 1000000.0f);
    m_AngleLimits.m_UpperAngle = std::clamp(m_AngleLimits.m_UpperAngle, -1000000.0f, 1000000.0f);
}

void HingeJoint2D::SetDefaults()
{
    AnchoredJoint2D::SetDefaults();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::Create()
{
    // Tested before the bodies are fetched, because fetching creates them on demand.
    if (!CanCreate())
        return;
    b2Body* bodyA = GetBodyA();
    b2Body* bodyB = GetBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2RevoluteJointDef definition;
    // With body A at 10 and body B at 40 degrees, a first creation takes 30 degrees as the joint's
    // zero.
    definition.referenceAngle = m_ReferenceAngle.Get(bodyA, bodyB);
    definition.enableLimit = m_UseLimits;
    definition.lowerAngle = m_AngleLimits.m_LowerAngle * kDegreesToRadians;
    definition.upperAngle = m_AngleLimits.m_UpperAngle * kDegreesToRadians;
    // Box2D needs lower not above upper: limits of 30 and -30 become -30 to 30.
    if (definition.lowerAngle > definition.upperAngle)
        std::swap(definition.lowerAngle, definition.upperAngle);
    definition.enableMotor = m_UseMotor;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    SetAnchors(definition.localAnchorA, definition.localAnchorB);
    CreateBox2DJoint(definition);
}

void HingeJoint2D::DestroyJoint(bool forget)
{
    // Reads the live joint, so it must run before the base call nulls m_Joint.
    m_ReferenceAngle.Keep<b2RevoluteJoint>(m_Joint, forget);
    AnchoredJoint2D::DestroyJoint(forget);
}

void HingeJoint2D::RegisterClass()
{
    Object::RegisterClass(kHingeJoint2DClassID, kAnchoredJoint2DClassID, "HingeJoint2D", sizeof(HingeJoint2D),
                          &Object::ProduceHelper<HingeJoint2D>, false);
}

/*
 * Turns the component's suspension and motor settings into a Box2D wheel joint. Create fills a
 * definition and has the base class build the joint, then UpdateStiffness sets the spring on it.
 * Angles and motor speed are kept in degrees and converted to radians only when the definition is
 * filled.
 */
#include "Runtime/Physics2D/WheelJoint2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(WheelJoint2D)

void WheelJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Motor.Clamp();
    m_Suspension.m_DampingRatio = std::clamp(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = std::clamp(m_Suspension.m_Frequency, 0.0f, 1000000.0f);
    m_Suspension.m_Angle = std::clamp(m_Suspension.m_Angle, -1000000.0f, 1000000.0f);
}

void WheelJoint2D::SetDefaults()
{
    AnchoredJoint2D::SetDefaults();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::Create()
{
    if (!CanCreate())
        return;
    Rigidbody2D* connected = GetConnectedRigidbody();
    if (connected == nullptr || connected->GetGameObjectPtr() == nullptr)
        return;
    b2WheelJointDef definition;
    // The axis is a unit vector in body A's local frame: an angle of 90 degrees becomes pi / 2 and
    // gives (0, 1), a vertical suspension.
    const float angle = m_Suspension.m_Angle / 360.0f * 2.0f * b2_pi;
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians;
    SetAnchors(definition.localAnchorA, definition.localAnchorB);
    CreateBox2DJoint(definition);
    // The spring needs the bodies of a finished joint, so it is set after creation; if no joint
    // was made, the call returns at once.
    UpdateStiffness();
}

void WheelJoint2D::UpdateStiffness()
{
    if (m_Joint == nullptr)
        return;
    float stiffness = 0.0f;
    float damping = 0.0f;
    // Box2D derives both values from the bodies' masses. Two bodies of mass 1 count as 0.5, so 2
    // Hz gives a stiffness of 0.5 * (2 * pi * 2)^2, about 79. A frequency of 0 gives 0 for both.
    b2LinearStiffness(stiffness, damping, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio, m_Joint->GetBodyA(),
                      m_Joint->GetBodyB());
    auto* joint = static_cast<b2WheelJoint*>(m_Joint);
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}

void WheelJoint2D::RegisterClass()
{
    Object::RegisterClass(kWheelJoint2DClassID, kAnchoredJoint2DClassID, "WheelJoint2D", sizeof(WheelJoint2D),
                          &Object::ProduceHelper<WheelJoint2D>, false);
}

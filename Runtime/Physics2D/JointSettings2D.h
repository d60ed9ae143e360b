/*
 * Groups joint settings into small records with defaults and their own Transfer. They hold plain
 * values and know nothing of Box2D; a joint component embeds them, and converts units when it
 * builds its joint, as HingeJoint2D does. Only the suspension record has a second layout to read.
 */
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/Vector2.h"

// Value records the joint components serialize.

struct JointMotor2D
{
    // Degrees per second for hinge and wheel, units per second for the slider.
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;

    // Speed keeps its sign, which gives the direction, while force stops at zero: a speed of
    // -2000000 becomes -1000000 and a force of -5 becomes 0.
    void Clamp()
    {
        m_MotorSpeed = std::clamp(m_MotorSpeed, -1000000.0f, 1000000.0f);
        m_MaximumMotorForce = std::clamp(m_MaximumMotorForce, 0.0f, 1000000.0f);
    }

    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

// In degrees. Lower may exceed upper here; HingeJoint2D swaps its converted copies and leaves
// these as stored.
struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

// Both limits start at 0, and nothing here orders or clamps them.
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    // The suspension axis in degrees.
    float m_Angle = 90.0f;

    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        // Layout 1 stored the axis as a vector.
        if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); transfer.DidReadLastProperty(); })
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Starts as NaN so that a component left unread fails the finite test below.
                Vector2f axis(NAN, NAN);
                transfer.Transfer(axis, "m_LocalAxis");
                const bool valid = transfer.DidReadLastProperty() && std::isfinite(axis.x) && std::isfinite(axis.y);
                // Radians to degrees: axis (0, 1) gives pi/2, then 0.25 of a turn, then 90. An
                // unread or non-finite axis falls back to the default 90.
                m_Angle = valid ? std::atan2(axis.y, axis.x) * 0.5f / float(M_PI) * 360.0f : 90.0f;
                // Leaves before m_Angle is read, since the axis has already supplied it.
                return;
            }
        }
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

#pragma once

// The root motion of a clip, a state, a layer or an animator's step.

#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
namespace animation
{
// A new record has every xform identity and every other field 0.
struct MotionOutput
{
    float m_DeltaTime = 0.0f;
    float4 m_Velocity;
    float4 m_AngularVelocity;
    xform m_PrevMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    float m_GravityWeight = 0.0f;
    float m_PivotXZWeight = 0.0f;

    // Velocity × delta time, all four lanes.
    float4 GetDeltaPosition() const;
    // The rotation of angular velocity × delta time; identity for a zero rotation.
    float4 GetDeltaRotation() const;
};
} // namespace animation
} // namespace torvane

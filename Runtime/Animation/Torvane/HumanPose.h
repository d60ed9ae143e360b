#pragma once

// The humanoid pose: a body transform, four limb goals, a look-at target, both hands and the 52
// body muscles. A new pose has identity transforms and every other value 0.

#include "Runtime/Animation/Torvane/MathTypes.h"

namespace torvane
{
namespace human
{
enum
{
    kGoalCount = 4,
    kHandDoFCount = 20,
    kBodyDoFCount = 52
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float4 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
};

struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kBodyDoFCount] = {};

    static const char* GetTypeString() { return "HumanPose"; }
};
} // namespace human
} // namespace torvane

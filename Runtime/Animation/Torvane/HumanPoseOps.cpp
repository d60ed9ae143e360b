/*
 * Builds human poses from a clip's curves and scales, adds and mirrors them. Both builders go
 * through FillPose and differ only in where a curve's value comes from. The operations cover the
 * root, the goal transforms and the body and finger muscles; goal weights, hints and look-at
 * values are left as they were in the destination.
 */
#include "Runtime/Animation/Torvane/HumanPoseOps.h"

#include <algorithm>
#include <utility>

#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
using human::HumanPose;

// The sign of body muscles 0 to 17 in a mirror.
constexpr float kMirrorSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};

template<class Read>
void FillPose(const ClipMuscleConstant& clip, Read&& read, HumanPose& pose)
{
    // A slot holds the index of its curve, or a negative number when the clip does not animate it.
    // The unbound value is also passed to read, which returns it for a curve beyond its data.
    auto slot = [&](int index, float unbound) {
        const int32_t curve = clip.m_IndexArray[index];
        return curve < 0 ? unbound : read(uint32_t(curve), unbound);
    };
    auto transform = [&](int first) {
        // Only the quaternion's w defaults to 1, so a wholly unbound transform is the identity.
        // Components come from separate curves and need not form a unit quaternion, hence the
        // normalisation.
        return MakeXform(float4(slot(first, 0), slot(first + 1, 0), slot(first + 2, 0), 0.0f),
                         QuatNormalize(float4(slot(first + 3, 0), slot(first + 4, 0), slot(first + 5, 0), slot(first + 6, 1))));
    };
    pose.m_RootX = transform(kRootSlot);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const xform goal = transform(kGoalSlot + kGoalSlotStride * g);
        // Position and rotation are copied one by one, leaving the goal's scale as it was.
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = slot(kBodyMuscleSlot + i, 0);
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = slot(kLeftFingerSlot + i, 0);
        pose.m_RightHandPose.m_DoFArray[i] = slot(kRightFingerSlot + i, 0);
    }
}

// A null b counts as zeros. Each element is read before it is written, so the destination may be
// one of the sources.
template<class Combine>
void CombineMuscles(HumanPose& destination, const HumanPose& a, const HumanPose* b, Combine&& combine)
{
    for (int i = 0; i < human::kBodyDoFCount; ++i)
        destination.m_DoFArray[i] = combine(a.m_DoFArray[i], b != nullptr ? b->m_DoFArray[i] : 0.0f);
    for (int i = 0; i < human::kHandDoFCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = combine(a.m_LeftHandPose.m_DoFArray[i], b != nullptr ? b->m_LeftHandPose.m_DoFArray[i] : 0.0f);
        destination.m_RightHandPose.m_DoFArray[i] =
            combine(a.m_RightHandPose.m_DoFArray[i], b != nullptr ? b->m_RightHandPose.m_DoFArray[i] : 0.0f);
    }
}

// Reflects across the plane x = 0: the x position flips, and so do the rotation parts about y and
// z.
void MirrorTransform(xform& x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
}
} // namespace

xform Scaled(const xform& x, float v)
{
    // Scaling the vector part while w stays fixed scales the tangent of the half angle, not the
    // angle. A 90 degree turn at v = 0.5 becomes about 53 degrees, while v = 1 keeps the rotation.
    return MakeXform(float4(v * x.t.x, v * x.t.y, v * x.t.z, v * x.t.w), QuatNormalize(float4(v * x.q.x, v * x.q.y, v * x.q.z, x.q.w)));
}

void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t count, HumanPose& pose)
{
    FillPose(
        clip, [&](uint32_t curve, float unbound) { return curve < count ? values[curve] : unbound; }, pose);
}

void ClipStartHumanPose(const ClipMuscleConstant& clip, HumanPose& pose)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.IsNull() ? nullptr : clip.m_ValueArrayDelta.Get();
    // Without a delta array the count is 0, so every slot takes its unbound value and no element
    // is read.
    const uint32_t count = deltas != nullptr ? clip.m_ValueArrayDeltaCount : 0;
    FillPose(
        clip, [&](uint32_t curve, float unbound) { return curve < count ? deltas[curve].m_Start : unbound; }, pose);
}

void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float weight)
{
    destination.m_RootX = Scaled(source.m_RootX, weight);
    for (int g = 0; g < human::kGoalCount; ++g)
        destination.m_GoalArray[g].m_X = Scaled(source.m_GoalArray[g].m_X, weight);
    CombineMuscles(destination, source, nullptr, [weight](float a, float) { return weight * a; });
}

void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    destination.m_RootX = Compose(a.m_RootX, b.m_RootX);
    for (int g = 0; g < human::kGoalCount; ++g)
        destination.m_GoalArray[g].m_X = Compose(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    CombineMuscles(destination, a, &b, [](float x, float y) { return x + y; });
}

// Mirrors a single foot as HumanPoseMirror does, but without exchanging left and right, which is
// up to the caller.
xform MirrorFootX(const xform& x)
{
    xform result = x;
    MirrorTransform(result);
    result.q = QuatNormalize(QuatMul(result.q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
    return result;
}

void HumanPoseMirror(HumanPose& pose)
{
    // Muscles 0 to 17 belong to the trunk, head, eyes and jaw and change sign where needed;
    // front-back keeps its sign, left-right flips.
    for (int i = 0; i < 18; ++i)
        pose.m_DoFArray[i] *= kMirrorSigns[i];
    // Arm muscles 34 to 42 trade places with 43 to 51, and below leg muscles 18 to 25 with 26 to
    // 33. They keep their signs.
    std::swap_ranges(pose.m_DoFArray + 34, pose.m_DoFArray + 43, pose.m_DoFArray + 43);
    std::swap_ranges(pose.m_DoFArray + 18, pose.m_DoFArray + 26, pose.m_DoFArray + 26);
    // Only the transforms change sides; each goal's weights stay at their index.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        MirrorTransform(x);
        // A half turn on the right: about y for the feet, about z for the hands.
        const float4 turn = g < 2 ? float4(0.0f, 1.0f, 0.0f, 0.0f) : float4(0.0f, 0.0f, 1.0f, 0.0f);
        x.q = QuatNormalize(QuatMul(x.q, turn));
    }
    MirrorTransform(pose.m_RootX);
    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + human::kHandDoFCount, pose.m_RightHandPose.m_DoFArray);
}
} // namespace animation
} // namespace torvane

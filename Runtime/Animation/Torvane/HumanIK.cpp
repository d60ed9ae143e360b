/*
 * Turns the animator's final human pose into a world-space skeleton pose, then bends its limbs
 * towards weighted goals. AvatarIKPass runs first: it places root and goals in the world, builds
 * the local body pose and zeroes the weights, except for feet when IK on feet is asked for.
 * AvatarIKApply runs later on the same pose and workspace, so weights set between the two calls
 * decide what is solved. HumanIKSolve handles positions for all goals before rotations. The solver
 * reads global transforms but keeps its results in the local pose, so global chains are rebuilt
 * after local changes.
 */
#include "Runtime/Animation/Torvane/HumanIK.h"

#include <algorithm>

#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanMath.h"
#include "Runtime/Animation/Torvane/HumanRetarget.h"
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"
#include "Runtime/Animation/Torvane/MotionBlending.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace human
{
using namespace humanmath;

namespace
{
constexpr int kHipsBone = 0;

const Human* SolvableHuman(const AvatarConstant& avatar)
{
    return IsHumanAvatarConstant(avatar) ? avatar.m_Human.Get() : nullptr;
}

// Null for an unmapped node (negative) and for an axes id outside the skeleton's array, so callers
// need a fallback for bones without axes.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (node < 0)
        return nullptr;
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

// Identity when the node has no axes, which makes multiplying by it and later by its conjugate a
// no-op.
float4 PostQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : float4(0.0f, 0.0f, 0.0f, 1.0f);
}

// A transform in the avatar's space (positions in units of the human scale) placed in the world.
xform PlaceInWorld(const xform& avatarX, float scale, const xform& x)
{
    xform world;
    // The position is scaled by the human scale, then by the avatar's scale, and only then rotated
    // and moved. With scale 0.9, unit avatar scale, no rotation and the avatar at (5, 0, 0), the
    // point (0, 1, 0) lands at (5, 0.9, 0).
    world.t = Add(Vector(avatarX.t), QuatRotate(avatarX.q, Mul(Vector(avatarX.s), Mul(Vector(x.t), scale))));
    world.q = QuatNormalize(QuatMul(avatarX.q, x.q));
    world.s = Mul(avatarX.s, x.s);
    return world;
}

void ClearWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4();
}

// Both entry points share this test, so the later code can dereference the poses, the controller
// and the human's skeleton pose without checking again.
bool Ready(const AvatarConstant& avatar, const animation::AvatarOutput& output, const animation::AvatarWorkspace& workspace,
           const ControllerConstant* controller)
{
    return controller != nullptr && SolvableHuman(avatar) != nullptr && output.m_HumanPoseOutput != nullptr &&
           output.m_HumanPoseBaseOutput != nullptr && workspace.m_BodySkeletonPoseWsA != nullptr && workspace.m_BodySkeletonPoseWsB != nullptr &&
           workspace.m_BodySkeletonPoseWs != nullptr && !avatar.m_Human->m_SkeletonPose.IsNull();
}
} // namespace

// When goalSource is given the muscles are converted twice: first those of rootLayers, which fix
// the body transform and the hips, then those of goalSource over the same local pose. globalPose
// keeps the result of the first conversion, so AvatarIKApply recomputes it before solving.
void HumanPoseToWorldSkeleton(const Human& human, const HumanPose& rootLayers, const HumanPose* goalSource, const xform& avatarX,
                              HumanPose& output, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float k = human.m_Scale;
    const HumanPose& goals = goalSource != nullptr ? *goalSource : rootLayers;
    animation::HumanPoseCopy(output, rootLayers, false);
    output.m_RootX = PlaceInWorld(avatarX, k, rootLayers.m_RootX);
    for (int i = 0; i < kGoalCount; ++i)
    {
        xform& x = output.m_GoalArray[i].m_X;
        x = PlaceInWorld(avatarX, k, goals.m_GoalArray[i].m_X);
        if (i < 2)
        {
            const Axes* foot = NodeAxes(skeleton, HumanBoneNode(human, kHumanGoalBones[i].end));
            const float length = foot != nullptr ? foot->m_Length : 0.0f;
            // A foot goal is moved back along its own x axis by the length of the foot's axes
            // times the goal's scale. Hand goals (2 and 3) keep their position.
            x.t = Sub(x.t, QuatRotate(x.q, float4(x.s.x * length, 0.0f, 0.0f, 0.0f)));
        }
    }
    CopySkeletonPose(*human.m_SkeletonPose, localPose);
    HumanPoseFoldMissingBones(human, output);
    HumanPoseToSkeletonPose(human, output, localPose);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    const xform body = HumanBodyTransform(human, globalPose);
    const int32_t hips = HumanBoneNode(human, kHipsBone);
    if (hips >= 0)
    {
        // Re-expresses the hips relative to the body transform, as inverse(body) times global
        // hips. This needs the global pose from just above, and node 0 can then carry the body's
        // root transform on its own.
        const float4 inverse = QuatConj(body.q);
        localPose.m_X[hips].t = QuatRotate(inverse, Sub(globalPose.m_X[hips].t, body.t));
        localPose.m_X[hips].q = QuatNormalize(QuatMul(inverse, globalPose.m_X[hips].q));
        localPose.m_X[hips].s = globalPose.m_X[hips].s;
    }
    if (goalSource != nullptr)
    {
        animation::HumanPoseCopy(output, *goalSource, true);
        HumanPoseFoldMissingBones(human, output);
        HumanPoseToSkeletonPose(human, output, localPose);
    }
    // Written last so that neither conversion can leave another transform in the root node.
    localPose.m_X[0] = output.m_RootX;
}

void FootIKGoals(int foot, const AvatarConstant& avatar, const animation::AvatarMemory& memory, animation::AvatarOutput& output)
{
    const Human* human = SolvableHuman(avatar);
    if (human == nullptr || output.m_HumanPoseOutput == nullptr)
        return;
    const bool left = foot == 1;
    HumanGoal& goal = output.m_HumanPoseOutput->m_GoalArray[left ? 0 : 1];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    // The shift runs along the goal's own z axis, negative for the left foot. With scale 1 and
    // spacing 0.1 the left foot moves by -0.1 and the right by +0.1; clearing y afterwards keeps
    // the shift horizontal when the foot is tilted.
    const float d = (left ? -1.0f : 1.0f) * human->m_Scale * human->m_FeetSpacing;
    float4 side = QuatRotate(goal.m_X.q, float4(0.0f, 0.0f, d, 0.0f));
    side.y = 0.0f;
    goal.m_X.t = Add(goal.m_X.t, Mul(Vector(memory.m_AvatarX.s), side));
}

void AvatarIKPass(const AvatarConstant& avatar, animation::AvatarOutput& output, animation::AvatarMemory& memory,
                  animation::AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (!Ready(avatar, output, workspace, controller))
        return;
    const Human& human = *avatar.m_Human;
    HumanPose* copy = nullptr;
    // HumanPoseToWorldSkeleton overwrites m_HumanPoseOutput, which is also the source of the goals
    // here, so the source is copied first. With fewer than two layers, or no workspace pose, the
    // goals come from the base pose instead.
    if (controller->m_LayerCount >= 2 && workspace.m_HumanPoseWs != nullptr)
    {
        copy = workspace.m_HumanPoseWs;
        animation::HumanPoseCopy(*copy, *output.m_HumanPoseOutput, false);
    }
    HumanPoseToWorldSkeleton(human, *output.m_HumanPoseBaseOutput, copy, memory.m_AvatarX, *output.m_HumanPoseOutput,
                             *workspace.m_BodySkeletonPoseWsA, *workspace.m_BodySkeletonPoseWsB);
    // Must come before the foot goals, whose weights of 1 it would otherwise erase.
    ClearWeights(*output.m_HumanPoseOutput);
    if (workspace.m_IKOnFeet)
    {
        FootIKGoals(1, avatar, memory, output);
        FootIKGoals(0, avatar, memory, output);
    }
}

void AvatarIKApply(const AvatarConstant& avatar, animation::AvatarOutput& output, animation::AvatarMemory& memory,
                   animation::AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (!Ready(avatar, output, workspace, controller))
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPoseOutput;
    bool active = false;
    // Only position and rotation weights start the solver; hint and look-at weights alone do not.
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f)
        {
            active = true;
            break;
        }
    SkeletonPose& local = *workspace.m_BodySkeletonPoseWsA;
    // Takes over the root from the pose again, so a root changed since the IK pass still reaches
    // the skeleton, even when no goal is active.
    local.m_X[0] = pose.m_RootX;
    if (active)
    {
        SkeletonPoseComputeGlobal(*human.m_Skeleton, local, *workspace.m_BodySkeletonPoseWsB);
        HumanIKSolve(human, pose, local, *workspace.m_BodySkeletonPoseWsB, *workspace.m_BodySkeletonPoseWs);
    }
    // The feet are recorded whether or not anything was solved, and they are the goal transforms,
    // not the positions the solved feet reached.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    ClearWeights(pose);
}

namespace
{
// The skeleton nodes of a goal's limb, top to end; false when the human maps one of them to none.
bool GoalLimbNodes(const Human& human, int goal, int32_t& top, int32_t& middle, int32_t& end)
{
    top = HumanBoneNode(human, kHumanGoalBones[goal].top);
    middle = HumanBoneNode(human, kHumanGoalBones[goal].middle);
    end = HumanBoneNode(human, kHumanGoalBones[goal].end);
    return top >= 0 && middle >= 0 && end >= 0;
}
} // namespace

void HumanIKSolve(const Human& human, const HumanPose& worldPose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t hips = HumanBoneNode(human, kHipsBone);
    if (hips < 0)
        return;
    // Positions are solved for all limbs first, because they turn the parents that the end
    // rotations below are measured against.
    for (int i = 0; i < kGoalCount; ++i)
    {
        const HumanGoal& goal = worldPose.m_GoalArray[i];
        const float weight = std::clamp(goal.m_WeightT, 0.0f, 1.0f);
        int32_t top, middle, end;
        // Written as a negated comparison so that a NaN weight is skipped too.
        if (!(weight > 0.0f) || !GoalLimbNodes(human, i, top, middle, end))
            continue;
        // The globals are rebuilt from the hips down, because the local pose is what holds the
        // results so far.
        SkeletonChainToGlobal(skeleton, localPose, globalPose, end, hips);
        const float4 endPosition = Vector(globalPose.m_X[end].t);
        // The stretch aims at the end's current position moved by weight towards the goal, and its
        // limit is scaled by weight as well, so a faint goal barely lengthens the limb.
        const float4 target = Add(endPosition, Mul(Sub(Vector(goal.m_X.t), endPosition), weight));
        LimbStretch(top, middle, end, target, weight * (i < 2 ? human.m_LegStretch : human.m_ArmStretch), localPose, globalPose);
        SkeletonChainToGlobal(skeleton, localPose, globalPose, end, top);
        // Receives the full goal rather than the blended target, because the solver applies the
        // weight itself to the joint rotations.
        LimbTwoBoneSolve(skeleton, top, middle, end, Vector(goal.m_X.t), weight, localPose, globalPose);
    }
    for (int i = 0; i < kGoalCount; ++i)
    {
        const HumanGoal& goal = worldPose.m_GoalArray[i];
        const float weight = std::clamp(goal.m_WeightR, 0.0f, 1.0f);
        int32_t top, middle, end;
        if (!(weight > 0.0f) || !GoalLimbNodes(human, i, top, middle, end))
            continue;
        SkeletonChainToGlobal(skeleton, localPose, globalPose, end, hips);
        const float4 post = PostQ(skeleton, end);
        // Goal rotations are compared with the bone's rotation times its post rotation. The blend
        // happens in that frame, and the conjugate takes the post rotation out again before the
        // bone is set.
        const float4 current = QuatNormalize(QuatMul(globalPose.m_X[end].q, post));
        float4 wanted = goal.m_X.q;
        // q and -q are the same rotation; flipping the sign makes the blend take the shorter way.
        if (Dot4(wanted, current) < 0.0f)
            wanted = Mul(wanted, -1.0f);
        const float4 blended = QuatNormalize(Add(current, Mul(Sub(wanted, current), weight)));
        GoalEndRotation(human, QuatNormalize(QuatMul(blended, QuatConj(post))), i, localPose, globalPose, scratch);
    }
}

void LimbStretch(int32_t top, int32_t middle, int32_t end, const float4& target, float stretch, SkeletonPose& localPose,
                 const SkeletonPose& globalPose)
{
    if (!(stretch > 0.0f))
        return;
    const float4 a = Vector(globalPose.m_X[top].t);
    const float4 m = Vector(globalPose.m_X[middle].t);
    const float4 e = Vector(globalPose.m_X[end].t);
    const float length = Length3(Sub(m, a)) + Length3(Sub(e, m));
    if (!(length > 0.0f))
        return;
    const float u = Length3(Sub(target, a)) / length;
    // Stretching starts before the limb is straight and grows with the square of v, so it sets in
    // smoothly. For stretch 0.1 it begins at 0.9 of the limb's length; at 1.0, v is 0.5 and the
    // factor 1.025; from 1.1 on it stays at 1.1.
    if (u <= 1.0f - stretch)
        return;
    const float v = std::clamp((u - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float factor = 1.0f + stretch * v * v;
    // Only local offsets change, so the caller must rebuild the global chain before using it.
    localPose.m_X[middle].t = Mul(Vector(localPose.m_X[middle].t), factor);
    localPose.m_X[end].t = Mul(Vector(localPose.m_X[end].t), factor);
}

void LimbTwoBoneSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight,
                      SkeletonPose& localPose, SkeletonPose& globalPose)
{
    // The rotations from before the solve are kept because the weight blends from them at the end.
    const float4 keptTop = localPose.m_X[top].q;
    const float4 keptMiddle = localPose.m_X[middle].q;
    float4 muscles = RotationToMuscles(skeleton, localPose, middle);
    // The bend is solved from an altered middle joint, with its y muscle cleared and z cut to nine
    // tenths. The chain is rebuilt at once, since the bend axis below is read from that pose.
    muscles = float4(muscles.x, 0.0f, muscles.z * 0.9f, 0.0f);
    MusclesToRotation(skeleton, localPose, muscles, middle);
    SkeletonChainToGlobal(skeleton, localPose, globalPose, end, middle);
    const float4 a = Vector(globalPose.m_X[top].t);
    const float4 upper = Sub(Vector(globalPose.m_X[middle].t), a);
    const float4 lower = Sub(Vector(globalPose.m_X[end].t), Vector(globalPose.m_X[middle].t));
    const float4 reach = Sub(Vector(globalPose.m_X[end].t), a);
    const float4 toGoal = Sub(goal, a);
    const float upperLength = Length3(upper);
    const float lowerLength = Length3(lower);
    const float4 bendAxis = Cross(upper, lower);
    const float bendLength = Length3(bendAxis);
    if (upperLength > 0.0f && lowerLength > 0.0f && bendLength > 1e-6f * upperLength * lowerLength)
    {
        const float sides = upperLength * upperLength + lowerLength * lowerLength;
        const float twice = 2.0f * upperLength * lowerLength;
        // The law of cosines gives the angle at the middle joint for the present reach and for the
        // goal distance. With both segments 1 long, a reach of 1.414 gives 90 degrees and a goal
        // at 1 gives 60, so the joint closes by 30. The clamp makes an unreachable goal give a
        // straight limb.
        const float current = Acos(std::clamp((sides - Dot3(reach, reach)) / twice, -1.0f, 1.0f));
        const float wanted = Acos(std::clamp((sides - Dot3(toGoal, toGoal)) / twice, -1.0f, 1.0f));
        const float4 turn = QuatAxisAngle(Mul(bendAxis, 1.0f / bendLength), current - wanted);
        globalPose.m_X[middle].q = QuatNormalize(QuatMul(turn, globalPose.m_X[middle].q));
        SkeletonChainToLocal(skeleton, globalPose, localPose, middle, middle);
        localPose.m_X[middle].q = QuatNLerp(keptMiddle, localPose.m_X[middle].q, weight);
    }
    else
    {
        // Parallel segments bend about no defined axis: the middle joint stays as it was.
        localPose.m_X[middle].q = keptMiddle;
    }
    // The end has moved with the weighted bend, so its direction must be read afresh before the
    // top bone is aimed.
    SkeletonChainToGlobal(skeleton, localPose, globalPose, end, middle);
    const float4 aim = QuatFromTo(Sub(Vector(globalPose.m_X[end].t), a), toGoal);
    globalPose.m_X[top].q = QuatNormalize(QuatMul(aim, globalPose.m_X[top].q));
    SkeletonChainToLocal(skeleton, globalPose, localPose, top, top);
    // The old rotation's share is the fourth power of 1 - weight, so the aim comes in faster than
    // the linear bend: at weight 0.5 only 1/16 of the old rotation is left, and at weight 1 none.
    localPose.m_X[top].q = QuatNLerp(localPose.m_X[top].q, keptTop, FastPow4(1.0f - weight));
}

void GoalEndRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose, const SkeletonPose& globalPose,
                     SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t end = HumanBoneNode(human, kHumanGoalBones[goal].end);
    if (end < 0)
        return;
    const int32_t parent = skeleton.m_Node[end].m_ParentId;
    if (parent < 0)
        return;
    // Converts the global rotation to a local one, so the parent's entry in globalPose must be
    // current; HumanIKSolve rebuilds the chain just before this call.
    localPose.m_X[end].q = QuatNormalize(QuatMul(QuatConj(globalPose.m_X[parent].q), rotation));
    TwistToParent(human, localPose, scratch, kHumanGoalBones[goal].middle, kHumanGoalBones[goal].end, 1, 0.05f);
}
} // namespace human
} // namespace torvane

/*
 * Evaluates a humanoid clip into a pose expressed against the clip's ground motion, and fills in
 * the root motion that goes with it. EvaluateHumanClipPrevious has to run first: it leaves the
 * motion, root and feet of the previous time in MotionOutput, where EvaluateHumanClip picks them
 * up and then replaces the feet. The second call builds the pose from values already sampled,
 * chooses the ground motion, spreads the loop correction over the cycle and re-bases root and
 * goals. Mirroring follows, and the velocities are derived last.
 */
#include "Runtime/Animation/Torvane/HumanClip.h"

#include <algorithm>
#include <utility>

#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/HumanPoseOps.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
// The lowest of the transform's own height and its two feet's world heights.
void LowerToFeet(xform& x, const xform& leftFoot, const xform& rightFoot)
{
    // Only the height can change: 0.9 with feet at 0.1 and 0.05 becomes 0.05, while feet at 1.2
    // and 1.3 leave it at 0.9.
    x.t.y = std::min({x.t.y, leftFoot.t.y, rightFoot.t.y});
}

xform WithScaleOne(xform x)
{
    x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return x;
}
} // namespace

void EvaluateHumanClipPrevious(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, MotionOutput& output, ClipMemory& memory)
{
    // ClipTime fills these two in, but only the time it returns is used here.
    float position = 0.0f;
    int32_t cycle = 0;
    const float previous = ClipTime(clip.m_LoopTime, input.m_NormalizedTime < 0.0f, input.m_PreviousNormalizedTime, clip.m_StartTime,
                                    clip.m_StopTime, clip.m_CycleOffset + input.m_CycleOffset, input.m_TimeScale, position, cycle);
    output.m_PrevMotionX = ClipMotionX(clip, memory, previous);
    output.m_PrevRootX = ClipRootX(clip, memory, previous);
    output.m_PrevLeftFootX = ClipGoalX(clip, memory, 0, previous);
    output.m_PrevRightFootX = ClipGoalX(clip, memory, 1, previous);
}

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipEvaluationInput& input, const float* values, uint32_t count,
                       MotionOutput& output, human::HumanPose& pose, ClipMemory& memory)
{
    const ClipTimes times = EvaluateClipTimes(clip, input);
    // Two mirrors cancel out: a mirrored clip played with a mirrored input comes out unmirrored.
    const bool mirror = clip.m_Mirror != (input.m_Mirror != 0);
    HumanPoseFromValues(clip, values, count, pose);
    xform root = pose.m_RootX;
    xform goals[human::kGoalCount];
    for (int g = 0; g < human::kGoalCount; ++g)
        goals[g] = pose.m_GoalArray[g].m_X;

    const human::HumanPose& delta = clip.m_DeltaPose;
    // The delta leads from stop back to start, so its inverse applied to the start gives the stop.
    // For plain translations, a start of 2 and a delta of -3 give 5.
    const xform stopRoot = Compose(clip.m_StartX, Inverse(delta.m_RootX));
    const xform footStart[2] = {clip.m_LeftFootStartX, clip.m_RightFootStartX};
    const xform footStop[2] = {Compose(footStart[0], Inverse(delta.m_GoalArray[0].m_X)), Compose(footStart[1], Inverse(delta.m_GoalArray[1].m_X))};

    const bool hasMotion = ClipHasMotionCurves(clip);
    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = ClipMotionStartX(clip);
        stop = ClipMotionStopX(clip);
        previous = output.m_PrevMotionX;
        current = ClipMotionX(clip, memory, times.current);
    }
    else
    {
        start = clip.m_StartX;
        stop = stopRoot;
        previous = output.m_PrevRootX;
        current = root;
        // All four transforms are lowered alike; otherwise their differences would mix body height
        // with foot height.
        if (clip.m_HeightFromFeet)
        {
            LowerToFeet(start, Compose(clip.m_StartX, footStart[0]), Compose(clip.m_StartX, footStart[1]));
            LowerToFeet(stop, Compose(stopRoot, footStop[0]), Compose(stopRoot, footStop[1]));
            LowerToFeet(previous, Compose(output.m_PrevRootX, output.m_PrevLeftFootX), Compose(output.m_PrevRootX, output.m_PrevRightFootX));
            LowerToFeet(current, Compose(root, goals[0]), Compose(root, goals[1]));
        }
        RootMotionFromRoot(clip, start, stop, previous, current);
        // Set only when motion is derived from the root; with motion curves the field keeps its
        // earlier value.
        output.m_PivotXZWeight = clip.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    xform previousRoot = output.m_PrevRootX;
    xform previousFeet[2] = {output.m_PrevLeftFootX, output.m_PrevRightFootX};
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        // The body's place on the ground motion at the start against the same at the stop.
        const xform loop = Compose(Inverse(Compose(Inverse(stop), stopRoot)), Compose(Inverse(start), clip.m_StartX));
        // The correction grows with the position in the cycle, so the end meets the start. If the
        // body stands 1.0 above the ground motion at the start and 0.9 at the stop, halfway
        // through it is raised by 0.05.
        root = Compose(root, Scaled(loop, times.currentPosition));
        for (int g = 0; g < human::kGoalCount; ++g)
            goals[g] = Compose(goals[g], Scaled(delta.m_GoalArray[g].m_X, times.currentPosition));
        human::HumanPose weighted;
        HumanPoseWeight(weighted, delta, times.currentPosition);
        human::HumanPose added = pose;
        HumanPoseAdd(added, pose, weighted);
        // Only the three DoF arrays are copied back. Root and goals get their corrections by
        // composition above, and the pose's other fields stay as sampled.
        std::copy(std::begin(added.m_DoFArray), std::end(added.m_DoFArray), pose.m_DoFArray);
        std::copy(std::begin(added.m_LeftHandPose.m_DoFArray), std::end(added.m_LeftHandPose.m_DoFArray), pose.m_LeftHandPose.m_DoFArray);
        std::copy(std::begin(added.m_RightHandPose.m_DoFArray), std::end(added.m_RightHandPose.m_DoFArray), pose.m_RightHandPose.m_DoFArray);
        // The previous root and feet use their own cycle position, since the correction differs at
        // the two ends of the step.
        previousRoot = Compose(previousRoot, Scaled(loop, times.previousPosition));
        for (int g = 0; g < 2; ++g)
            previousFeet[g] = Compose(previousFeet[g], Scaled(delta.m_GoalArray[g].m_X, times.previousPosition));
    }

    output.m_MotionX = current;
    pose.m_RootX = WithScaleOne(Compose(Inverse(current), root));
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        // Goals are held relative to the root until here. This needs the re-based root from just
        // above, and the stored goal's scale is left alone.
        const xform placed = Compose(pose.m_RootX, goals[g]);
        pose.m_GoalArray[g].m_X.t = placed.t;
        pose.m_GoalArray[g].m_X.q = placed.q;
    }
    const xform fromPrevious = Inverse(previous);
    output.m_PrevLeftFootX = Compose(Compose(fromPrevious, previousRoot), previousFeet[0]);
    output.m_PrevRightFootX = Compose(Compose(fromPrevious, previousRoot), previousFeet[1]);
    if (mirror)
    {
        HumanPoseMirror(pose);
        // The left foot is saved because the next line overwrites it, and the feet swap sides.
        const xform left = output.m_PrevLeftFootX;
        output.m_PrevLeftFootX = MirrorFootX(output.m_PrevRightFootX);
        output.m_PrevRightFootX = MirrorFootX(left);
    }
    // The four motion transforms are passed unmirrored, with the mirror flag alongside.
    MotionDeltaToVelocities(clip, input, times, start, stop, previous, current, !hasMotion, mirror, output);
}
} // namespace animation
} // namespace torvane

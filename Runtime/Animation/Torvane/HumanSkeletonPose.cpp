/*
 * Converts between muscle values and bone rotations, and measures the body from a posed skeleton.
 * Going in, a bone's muscles are gathered from a table, turned into angles by its limits, composed
 * as a quaternion and wrapped in the pre- and post-rotations; RotationToMuscles walks the same
 * path backwards. Missing bones have to be folded before the pose is written, since unmapped bones
 * are skipped there. The body transform reads global positions, so the local pose has to be
 * converted first. The chain functions touch only the nodes on one path and rely on parents
 * outside that path being current.
 */
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Torvane/HumanMath.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace human
{
using namespace humanmath;

// Rows follow the body bone numbers. Row 3, the left lower leg, reads x from muscle 22 and z from
// muscle 21, while its y stays 0.
const int8_t kHumanBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0}, {5, 4, 3}, {8, 7, 6}, {11, 10, 9}, {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39}, {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};

// In goal order: left foot, right foot, left hand, right hand. The first entry {5, 1, 3} is foot,
// upper leg, lower leg.
const HumanGoalBoneSet kHumanGoalBones[kGoalCount] = {{5, 1, 3}, {6, 2, 4}, {17, 13, 15}, {18, 14, 16}};

namespace
{
enum Bone
{
    kHips = 0,
    kLeftUpperLeg = 1,
    kRightUpperLeg = 2,
    kLeftLowerLeg = 3,
    kRightLowerLeg = 4,
    kLeftFoot = 5,
    kRightFoot = 6,
    kSpine = 7,
    kChest = 8,
    kNeck = 9,
    kHead = 10,
    kLeftShoulder = 11,
    kRightShoulder = 12,
    kLeftUpperArm = 13,
    kRightUpperArm = 14,
    kLeftLowerArm = 15,
    kRightLowerArm = 16,
    kLeftHand = 17,
    kRightHand = 18
};

// Segments whose centre is the midpoint with the next bone of their chain.
struct Segment
{
    int bone;
    int next;
};
// Hips, spine and chest have their own cases in HumanBoneCentre; a bone found in neither place
// uses its own position as its centre.
constexpr Segment kSegments[] = {{kLeftUpperLeg, kLeftLowerLeg}, {kRightUpperLeg, kRightLowerLeg}, {kLeftLowerLeg, kLeftFoot}, {kRightLowerLeg, kRightFoot}, {kNeck, kHead}, {kLeftShoulder, kLeftUpperArm}, {kRightShoulder, kRightUpperArm}, {kLeftUpperArm, kLeftLowerArm}, {kRightUpperArm, kRightLowerArm}, {kLeftLowerArm, kLeftHand}, {kRightLowerArm, kRightHand}};

// Each side of zero scales by its own limit: v -0.5 with min -0.8 gives -0.4. Values beyond ±1 are
// not clamped and go past the limit. A limit of 0 locks that side, and a limit with the wrong sign
// passes the value through unscaled.
float AxisMuscleToAngle(float v, float min, float max)
{
    if (v < 0.0f)
        return min < 0.0f ? -v * min : (min > 0.0f ? v : 0.0f);
    return max > 0.0f ? v * max : (max < 0.0f ? v : 0.0f);
}

// The inverse, branch for branch: -0.4 with min -0.8 gives -0.5. A limit of 0 returns 0 instead of
// dividing by it.
float AxisAngleToMuscle(float a, float min, float max)
{
    if (a < 0.0f)
        return min < 0.0f ? -a / min : (min > 0.0f ? a : 0.0f);
    return max > 0.0f ? a / max : (max < 0.0f ? a : 0.0f);
}

// The angle wrapped into [-π, π], halved, kept just below a quarter turn, as its tangent.
float HalfAngleTangent(float angle)
{
    // Adding π before the remainder and taking it off afterwards centres the range on zero. An
    // angle of 3π/2 gives a magnitude of -π/2, so the half angle is -π/4 and the tangent -1.
    const float magnitude = std::fmod(std::fabs(angle) + kPi, 2.0f * kPi) - kPi;
    const float wrapped = angle < 0.0f ? -magnitude : magnitude;
    // The clamp keeps the cosine above zero, so a half turn gives a large but finite tangent.
    const float half = std::clamp(0.5f * wrapped, -1.5707954f, 1.5707954f);
    float sine, cosine;
    SinCos(half, sine, cosine);
    return sine / cosine;
}

const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

// Lets a half turn, whose w is 0, be divided through as a very large ratio instead of infinity or
// NaN.
float NonZero(float w)
{
    return w == 0.0f ? 1e-6f : w;
}

float4 BonePosition(const Human& human, const SkeletonPose& pose, int bone, int fallbackBone)
{
    int32_t node = HumanBoneNode(human, bone);
    if (node < 0)
        node = HumanBoneNode(human, fallbackBone);
    return node >= 0 ? Vector(pose.m_X[node].t) : float4();
}

// Builds a quaternion from three axes given as matrix columns. The branches pick a component whose
// t is at least 1 for unit, perpendicular axes, so the reciprocal root never meets a value near
// zero. The identity takes the last branch: t is 4, and (0, 0, 0, 4) × 0.5 × 0.5 gives w 1.
float4 MatrixToQuat(const float4& x, const float4& y, const float4& z)
{
    const float m00 = x.x, m01 = y.x, m02 = z.x;
    const float m10 = x.y, m11 = y.y, m12 = z.y;
    const float m20 = x.z, m21 = y.z, m22 = z.z;
    float t;
    float4 q;
    if (m22 < 0.0f)
    {
        if (m00 > m11)
        {
            t = 1.0f + m00 - m11 - m22;
            q = float4(t, m01 + m10, m20 + m02, m21 - m12);
        }
        else
        {
            t = 1.0f - m00 + m11 - m22;
            q = float4(m01 + m10, t, m12 + m21, m02 - m20);
        }
    }
    else if (m00 < -m11)
    {
        t = 1.0f - m00 - m11 + m22;
        q = float4(m20 + m02, m12 + m21, t, m10 - m01);
    }
    else
    {
        t = 1.0f + m00 + m11 + m22;
        q = float4(m21 - m12, m02 - m20, m10 - m01, t);
    }
    return QuatNormalize(Mul(q, 0.5f * RSqrt(t)));
}
} // namespace

float4 MuscleToAngle(const float4& values, const Limit& limit)
{
    return float4(AxisMuscleToAngle(values.x, limit.m_Min.x, limit.m_Max.x), AxisMuscleToAngle(values.y, limit.m_Min.y, limit.m_Max.y),
                  AxisMuscleToAngle(values.z, limit.m_Min.z, limit.m_Max.z), 0.0f);
}

float4 AngleToMuscle(const float4& angles, const Limit& limit)
{
    return float4(AxisAngleToMuscle(angles.x, limit.m_Min.x, limit.m_Max.x), AxisAngleToMuscle(angles.y, limit.m_Min.y, limit.m_Max.y),
                  AxisAngleToMuscle(angles.z, limit.m_Min.z, limit.m_Max.z), 0.0f);
}

void MusclesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    if (node < 0 || uint32_t(node) >= skeleton.m_Count || uint32_t(node) >= pose.m_Count)
        return;
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        // Without axes the values are the quaternion's x, y and z over w, matching what
        // RotationToMuscles returns for such a node.
        pose.m_X[node].q = QuatNormalize(float4(values.x, values.y, values.z, 1.0f));
        return;
    }
    float4 r;
    if (axes->m_Type == 3)
    {
        float sx, cx, sy, cy, sz, cz;
        SinCos(0.5f * values.x, sx, cx);
        SinCos(0.5f * values.y, sy, cy);
        SinCos(0.5f * values.z, sz, cz);
        // The product z ⊗ y ⊗ x of three single-axis half-angle quaternions: the turn about x acts
        // first, then y, then z.
        r = float4(cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx, sz * cy * cx - cz * sy * sx, cz * cy * cx + sz * sy * sx);
    }
    else
    {
        const float4 angles = MuscleToAngle(values, axes->m_Limit);
        // The sign is applied after the limits, so limits refer to the muscle's own direction;
        // RotationToMuscles undoes the two in the opposite order.
        const float tx = HalfAngleTangent(angles.x) * (axes->m_Sgn.x < 0.0f ? -1.0f : 1.0f);
        const float ty = HalfAngleTangent(angles.y) * (axes->m_Sgn.y < 0.0f ? -1.0f : 1.0f);
        const float tz = HalfAngleTangent(angles.z) * (axes->m_Sgn.z < 0.0f ? -1.0f : 1.0f);
        // With w left at 1, the lanes are half-angle tangents. Type 1 is swing ⊗ twist and type 2
        // is twist ⊗ swing, where the twist is (tx, 0, 0, 1) and the swing (0, ty, tz, 1). For
        // type 1, tangents 0.5, 0.2 and 0.4 give (0.5, 0.4, 0.3, 1). Other types simply place the
        // three side by side.
        if (axes->m_Type == 1)
            r = float4(tx, ty + tx * tz, tz - tx * ty, 1.0f);
        else if (axes->m_Type == 2)
            r = float4(tx, ty - tx * tz, tz + tx * ty, 1.0f);
        else
            r = float4(tx, ty, tz, 1.0f);
    }
    // Normalising here turns the tangent form into a unit quaternion, so the branches above need
    // not do it.
    pose.m_X[node].q = QuatNormalize(QuatMul(QuatMul(axes->m_PreQ, r), QuatConj(axes->m_PostQ)));
}

float4 RotationToMuscles(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    if (node < 0 || uint32_t(node) >= skeleton.m_Count || uint32_t(node) >= pose.m_Count)
        return float4();
    const float4& q = pose.m_X[node].q;
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float w = NonZero(q.w);
        return float4(q.x / w, q.y / w, q.z / w, 0.0f);
    }
    // Strips the pre- and post-rotation, leaving the same axes-space rotation that
    // MusclesToRotation composes.
    const float4 r = QuatNormalize(QuatMul(QuatMul(QuatConj(axes->m_PreQ), q), axes->m_PostQ));
    float4 angles;
    if (axes->m_Type == 3)
    {
        // s is minus half the sine of the y angle, so it reaches ±0.5 at a quarter turn, where
        // both arguments of the other arctangents vanish.
        const float s = r.x * r.z - r.y * r.w;
        if (s >= 0.499999f || s <= -0.499999f)
        {
            // Gimbal lock: the twist and the turn share one axis; all of it goes to x.
            angles = float4(2.0f * Atan2(r.x, r.w), s > 0.0f ? -kHalfPi : kHalfPi, 0.0f, 0.0f);
        }
        else
        {
            angles.x = Atan2(2.0f * (r.w * r.x + r.y * r.z), 1.0f - 2.0f * (r.x * r.x + r.y * r.y));
            angles.y = Asin(-2.0f * s);
            angles.z = Atan2(2.0f * (r.w * r.z + r.x * r.y), 1.0f - 2.0f * (r.y * r.y + r.z * r.z));
        }
    }
    else
    {
        const float w = NonZero(r.w);
        const float kx = r.x / w, ky = r.y / w, kz = r.z / w;
        float4 t(kx, ky, kz, 0.0f);
        // Solves the type 1 or type 2 cross terms for the original tangents; d is at least 1, so
        // the division is always defined. For type 1, (0.5, 0.4, 0.3) has d 1.25, giving y (0.4 -
        // 0.15) / 1.25 = 0.2 and z (0.3 + 0.2) / 1.25 = 0.4.
        const float d = 1.0f + kx * kx;
        if (axes->m_Type == 1)
            t = float4(kx, (ky - kz * kx) / d, (kz + ky * kx) / d, 0.0f);
        else if (axes->m_Type == 2)
            t = float4(kx, (ky + kz * kx) / d, (kz - ky * kx) / d, 0.0f);
        angles = float4(2.0f * std::atan(axes->m_Sgn.x < 0.0f ? -t.x : t.x), 2.0f * std::atan(axes->m_Sgn.y < 0.0f ? -t.y : t.y),
                        2.0f * std::atan(axes->m_Sgn.z < 0.0f ? -t.z : t.z), 0.0f);
    }
    return AngleToMuscle(angles, axes->m_Limit);
}

// Also rejects bone numbers out of range, so a caller that gets a node of 0 or more may index the
// per-bone tables with that bone.
int32_t HumanBoneNode(const Human& human, int bone)
{
    return bone >= 0 && bone < kHumanBoneCount ? human.m_HumanBoneIndex[bone] : -1;
}

void HumanBoneToSkeleton(const Human& human, const HumanPose& humanPose, SkeletonPose& pose, int bone)
{
    const int32_t node = HumanBoneNode(human, bone);
    if (node < 0 || human.m_Skeleton.IsNull())
        return;
    float lanes[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const int muscle = kHumanBoneMuscles[bone][axis];
        lanes[axis] = muscle >= 0 ? humanPose.m_DoFArray[muscle] : 0.0f;
    }
    MusclesToRotation(*human.m_Skeleton, pose, float4(lanes[0], lanes[1], lanes[2], 0.0f), node);
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const float* handMuscles, SkeletonPose& pose)
{
    // Muscle 1 of a finger is its spread and goes to the first phalanx alone, so the bending
    // muscles of the three phalanges are 0, 2 and 3.
    constexpr int kStretchedOf[kHumanPhalanxCount] = {0, 2, 3};
    for (int finger = 0; finger < kHumanFingerCount; ++finger)
        for (int phalanx = 0; phalanx < kHumanPhalanxCount; ++phalanx)
        {
            const int32_t node = hand.m_HandBoneIndex[finger * kHumanPhalanxCount + phalanx];
            if (node < 0)
                continue;
            const float spread = phalanx == 0 ? handMuscles[finger * kHumanFingerMuscleCount + 1] : 0.0f;
            const float stretched = handMuscles[finger * kHumanFingerMuscleCount + kStretchedOf[phalanx]];
            MusclesToRotation(skeleton, pose, float4(0.0f, spread, stretched, 0.0f), node);
        }
}

// Writes rotations only, so translations and the nodes of unmapped bones must already be in the
// pose.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& humanPose, SkeletonPose& pose)
{
    if (human.m_Skeleton.IsNull())
        return;
    // Starts at 1 because bone 0, the hips, has no muscles; writing it would replace its rotation
    // with the one for all-zero values.
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
        HumanBoneToSkeleton(human, humanPose, pose, bone);
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeletonPose(*human.m_LeftHand, *human.m_Skeleton, humanPose.m_LeftHandPose.m_DoFArray, pose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeletonPose(*human.m_RightHand, *human.m_Skeleton, humanPose.m_RightHandPose.m_DoFArray, pose);
}

void HumanPoseFoldMissingBones(const Human& human, HumanPose& humanPose)
{
    float* dof = humanPose.m_DoFArray;
    // Zeroing the source means a second fold of the same pose adds nothing more.
    auto fold = [dof](int into, int from, float scale) {
        dof[into] += dof[from] * scale;
        dof[from] = 0.0f;
    };
    // Neck muscles 6 to 8 go to head muscles 9 to 11, matching axis for axis.
    if (HumanBoneNode(human, kNeck) < 0)
        for (int k = 0; k < 3; ++k)
            fold(9 + k, 6 + k, 1.0f);
    // Here the receiver is the bone below: chest muscles 3 to 5 go to spine muscles 0 to 2.
    if (HumanBoneNode(human, kChest) < 0)
        for (int k = 0; k < 3; ++k)
            fold(k, 3 + k, 1.0f);
    // A shoulder has only y and z muscles. They reach the upper arm scaled down: 0.4 on muscle 34
    // adds 0.06 to muscle 36. The right side does the same from 43 and 44 to 45 and 46.
    if (HumanBoneNode(human, kLeftShoulder) < 0)
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (HumanBoneNode(human, kRightShoulder) < 0)
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

// Averages joint positions, since a joint lies at one end of its body part. The weights of each
// average add up to 1, so a bone whose neighbours are all unmapped keeps its own position.
float4 HumanBoneCentre(const Human& human, const SkeletonPose& globalPose, int bone)
{
    auto at = [&](int other) { return BonePosition(human, globalPose, other, bone); };
    switch (bone)
    {
        case kHips:
            return Mul(Add(Add(at(kLeftUpperLeg), at(kRightUpperLeg)), at(kSpine)), 0.33333334f);
        case kSpine:
            if (HumanBoneNode(human, kChest) >= 0)
                return Mul(Add(at(kSpine), at(kChest)), 0.5f);
            // Without a chest the spine stands for the whole trunk, so the centre lies near the
            // shoulders: a spine at height 1.0 and upper arms at 1.4 give 0.1 + 1.26 = 1.36.
            return Add(Mul(at(kSpine), 0.1f), Mul(Add(at(kLeftUpperArm), at(kRightUpperArm)), 0.45f));
        case kChest:
            if (HumanBoneNode(human, kNeck) >= 0 && HumanBoneNode(human, kLeftShoulder) >= 0 && HumanBoneNode(human, kRightShoulder) >= 0)
                return Mul(Add(Add(at(kChest), at(kNeck)), Add(at(kLeftShoulder), at(kRightShoulder))), 0.25f);
            return Mul(Add(Add(at(kChest), at(kLeftUpperArm)), at(kRightUpperArm)), 0.33333334f);
        default:
            break;
    }
    for (const Segment& segment : kSegments)
        if (segment.bone == bone)
            return Mul(Add(at(bone), at(segment.next)), 0.5f);
    return at(bone);
}

float4 HumanBodyRotation(const Human& human, const SkeletonPose& globalPose)
{
    // This check must come first, because the lookup below indexes the pose without testing the
    // node.
    for (int bone : {kLeftUpperLeg, kRightUpperLeg, kLeftUpperArm, kRightUpperArm})
        if (HumanBoneNode(human, bone) < 0)
            return float4(0.0f, 0.0f, 0.0f, 1.0f);
    auto at = [&](int bone) { return Vector(globalPose.m_X[HumanBoneNode(human, bone)].t); };
    // Up runs from the midpoint of the upper legs to that of the upper arms. Right sums the leg
    // and arm directions, so a twist between hips and shoulders is shared.
    const float4 up = Normalize3(Sub(Mul(Add(at(kLeftUpperArm), at(kRightUpperArm)), 0.5f), Mul(Add(at(kLeftUpperLeg), at(kRightUpperLeg)), 0.5f)));
    const float4 right = Normalize3(Add(Sub(at(kRightUpperLeg), at(kLeftUpperLeg)), Sub(at(kRightUpperArm), at(kLeftUpperArm))));
    const float4 front = Cross(right, up);
    // Rebuilds the right axis perpendicular to up, which the summed direction need not be.
    const float4 x = Cross(up, front);
    // Removing the root's rotation makes the result relative to it: a measured rotation equal to
    // m_RootX.q gives the identity.
    return QuatNormalize(QuatMul(MatrixToQuat(x, up, front), QuatConj(human.m_RootX.q)));
}

xform HumanBodyTransform(const Human& human, const SkeletonPose& globalPose)
{
    float4 centre;
    float mass = 0.0f;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // An unmapped bone adds neither position nor mass, so the centre is weighted over the
        // mapped ones. Masses 3 and 1 at heights 1 and 2 give 5 / 4 = 1.25.
        if (HumanBoneNode(human, bone) < 0)
            continue;
        centre = Add(centre, Mul(HumanBoneCentre(human, globalPose, bone), human.m_HumanBoneMass[bone]));
        mass += human.m_HumanBoneMass[bone];
    }
    xform body;
    body.t = mass > 0.0f ? Mul(centre, 1.0f / mass) : float4();
    body.q = HumanBodyRotation(human, globalPose);
    return body;
}

// Climbs to stopNode or a root, then composes on the way back down, so a parent is global before
// its child is computed. At stopNode the parent's entry in globalPose is used as it stands and
// must already be global. For a chain 0, 2, 5 with node 5 and stop 2, nodes 2 and 5 are written
// and 0 is only read.
void SkeletonChainToGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent < 0)
    {
        globalPose.m_X[node] = localPose.m_X[node];
        return;
    }
    if (node != stopNode)
        SkeletonChainToGlobal(skeleton, localPose, globalPose, parent, stopNode);
    globalPose.m_X[node] = Compose(globalPose.m_X[parent], localPose.m_X[node]);
}

void SkeletonChainToGlobalRotation(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node,
                                   int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent < 0)
    {
        globalPose.m_X[node].q = localPose.m_X[node].q;
        return;
    }
    if (node != stopNode)
        SkeletonChainToGlobalRotation(skeleton, localPose, globalPose, parent, stopNode);
    // Translations in globalPose are left alone, so a scratch pose filled this way is valid for
    // rotations only.
    globalPose.m_X[node].q = QuatNormalize(QuatMul(globalPose.m_X[parent].q, localPose.m_X[node].q));
}

void SkeletonChainToLocal(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node, int32_t stopNode)
{
    // Works upwards from the node, because each step needs the parent's global transform. Going
    // down instead would, with one pose as source and destination, overwrite that parent before
    // its child had read it.
    for (int32_t n = node; n >= 0;)
    {
        const int32_t parent = skeleton.m_Node[n].m_ParentId;
        if (parent < 0)
        {
            localPose.m_X[n] = globalPose.m_X[n];
            return;
        }
        const xform local = RelativeTo(globalPose.m_X[parent], globalPose.m_X[n]);
        localPose.m_X[n] = local;
        if (n == stopNode)
            return;
        n = parent;
    }
}

void SkeletonChainToLocalRotation(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node,
                                  int32_t stopNode)
{
    for (int32_t n = node; n >= 0;)
    {
        const int32_t parent = skeleton.m_Node[n].m_ParentId;
        if (parent < 0)
        {
            localPose.m_X[n].q = globalPose.m_X[n].q;
            return;
        }
        // Undoes the product in SkeletonChainToGlobalRotation; normalising again limits the drift
        // from repeated conversions.
        localPose.m_X[n].q = QuatNormalize(QuatMul(QuatConj(globalPose.m_X[parent].q), globalPose.m_X[n].q));
        if (n == stopNode)
            return;
        n = parent;
    }
}
} // namespace human
} // namespace torvane

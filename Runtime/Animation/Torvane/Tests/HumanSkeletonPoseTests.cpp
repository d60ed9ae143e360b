/*
 * Checks the conversions between muscle values, joint rotations and skeleton poses. Limits scale
 * muscle values into angles and the bone's axes turn those into a local rotation; the tests follow
 * that path forwards and back on one bone, then on figures with bones missing or unmapped. Others
 * cover the body's mass centre and rotation, chain conversions between local and global, and the
 * math approximations. Human bone numbers map to a skeleton node or to -1, and global poses are
 * computed from local ones before they are read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Torvane/HumanMath.h"
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"
#include "Runtime/Animation/Torvane/Tests/HumanTestSupport.h"
#include "Runtime/Animation/Torvane/XformMath.h"

using namespace torvane;
using namespace torvane::human;
using namespace humantest;

namespace
{
// The sine and cosine polynomial is good to about 4e-4.
constexpr float kPolynomial = 5e-4f;

// One node under a root, with the axes the test gives.
struct OneBone
{
    // Node 1 gets parent 0 and axes 0, so the axes filled in here are the ones a conversion of
    // node 1 uses.
    OneBone(uint32_t type, const float4& min, const float4& max)
    {
        skeleton = CreateSkeleton(2, 1, blob);
        skeleton->m_Node[1] = {0, 0};
        pose = CreateSkeletonPose(*skeleton, blob);
        Axes& axes = skeleton->m_AxesArray[0];
        axes.m_Type = type;
        axes.m_Limit.m_Min = min;
        axes.m_Limit.m_Max = max;
    }
    Axes& axes() { return skeleton->m_AxesArray[0]; }

    memory::ChainedAllocator blob{4096};
    Skeleton* skeleton;
    SkeletonPose* pose;
};

// A quaternion and its negative are the same rotation, so the actual one is flipped when the dot
// product is negative. A tolerance of 0 therefore means equality up to sign.
void ExpectQuat(const float4& expected, const float4& actual, float tolerance)
{
    const float sign = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, sign * actual.x, tolerance);
    EXPECT_NEAR(expected.y, sign * actual.y, tolerance);
    EXPECT_NEAR(expected.z, sign * actual.z, tolerance);
    EXPECT_NEAR(expected.w, sign * actual.w, tolerance);
}
} // namespace

// A positive value is multiplied by the maximum and a negative one by the size of the minimum: 1
// on a maximum of 0.5 gives 0.5. A limit of zero gives angle zero. A limit on the wrong side of
// zero, such as a maximum of -0.2, is not applied, and 0.7 stays 0.7.
TEST(HumanMuscleSpace, MuscleValuesBecomeAnglesThroughTheLimits)
{
    struct Case
    {
        float value, min, max, angle;
    };
    const Case cases[] = {
        {1.0f, -0.5f, 0.5f, 0.5f},
        {-1.0f, -0.5f, 0.5f, -0.5f},
        {0.5f, -0.5f, 0.0f, 0.0f},
        {-0.5f, 0.0f, 0.5f, 0.0f},
        {0.7f, -0.5f, -0.2f, 0.7f},
        {-0.7f, 0.2f, 0.5f, -0.7f},
        {0.0f, -0.5f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Limit limit;
        limit.m_Min = float4(c.min, 0, 0, 0);
        limit.m_Max = float4(c.max, 0, 0, 0);
        EXPECT_FLOAT_EQ(c.angle, MuscleToAngle(float4(c.value, 0, 0, 0), limit).x) << c.value << " " << c.min << " " << c.max;
        // The way back is skipped where a zero limit flattened a nonzero value: 0.5 became angle
        // 0, and nothing is left from which to recover it.
        if (c.angle != 0.0f || c.value == 0.0f)
            EXPECT_FLOAT_EQ(c.value, AngleToMuscle(float4(c.angle, 0, 0, 0), limit).x) << c.value;
    }
}

// Uses z alone, so the expected quaternion can be written down directly. Angles beyond a half turn
// come back from the other side.
TEST(HumanMuscleSpace, MusclesToRotationHalvesWrapsAndClampsTheAngle)
{
    struct Case
    {
        const char* name;
        float value, max, sign;
        // The rotation about z in radians the result should be.
        float angle;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"a value of 1 on a limit of 0.5", 1.0f, 0.5f, 1.0f, 0.5f},
        {"the sign negated", 1.0f, 0.5f, -1.0f, -0.5f},
        {"a zero limit", 1.0f, 0.0f, 1.0f, 0.0f},
        {"three half turns wrap to minus a half", 1.0f, 1.5f * pi, 1.0f, -0.5f * pi},
        {"a whole turn wraps to nothing", 1.0f, 2.0f * pi, 1.0f, 0.0f},
    };
    // These types must agree because a turn about a single axis leaves no order of axes to differ
    // in. Type 3 is absent: it takes the values as radians, so the limit cases do not fit it.
    for (uint32_t type : {0u, 1u, 2u})
        for (const Case& c : cases)
        {
            OneBone rig(type, float4(-1, -1, -1, 0), float4(1, 1, c.max, 0));
            rig.axes().m_Sgn = float4(1, 1, c.sign, 1);
            MusclesToRotation(*rig.skeleton, *rig.pose, float4(0, 0, c.value, 0), 1);
            // A quaternion holds half the angle: 0.5 radians gives z = sin 0.25 = 0.247 and w =
            // cos 0.25 = 0.969.
            ExpectQuat(float4(0, 0, std::sin(0.5f * c.angle), std::cos(0.5f * c.angle)), rig.pose->m_X[1].q, kPolynomial);
        }
    // A half turn is kept just below it: the tangent stays finite and the turn is almost whole.
    OneBone clamp(0, float4(-1, -1, -1, 0), float4(1, 1, pi, 0));
    MusclesToRotation(*clamp.skeleton, *clamp.pose, float4(0, 0, 1, 0), 1);
    EXPECT_TRUE(std::isfinite(clamp.pose->m_X[1].q.z));
    EXPECT_NEAR(1.0f, std::fabs(clamp.pose->m_X[1].q.z), 1e-4f);
}

// Converts three muscle values to a rotation and back. Types 0 to 2 must return what they were
// given, with the pre and post rotations, uneven limits and flipped y sign cancelling out; type 3
// does not, and is checked against its own formula.
TEST(HumanMuscleSpace, EachAxesTypeGoesThereAndBack)
{
    const float4 preQ = AboutAxis(0, 1, 0, 30);
    const float4 postQ = AboutAxis(1, 0, 0, -20);
    const float4 values(0.3f, -0.5f, 0.7f, 0.0f);
    for (uint32_t type : {0u, 1u, 2u, 3u})
    {
        OneBone rig(type, float4(-0.6f, -0.8f, -0.4f, 0), float4(0.9f, 0.5f, 1.1f, 0));
        rig.axes().m_PreQ = preQ;
        rig.axes().m_PostQ = postQ;
        rig.axes().m_Sgn = float4(1, -1, 1, 1);
        MusclesToRotation(*rig.skeleton, *rig.pose, values, 1);
        const float4 back = RotationToMuscles(*rig.skeleton, *rig.pose, 1);
        if (type == 3)
        {
            // Forward the values are radians; the inverse divides the angles by the limits, within
            // the arctangent polynomial's 5e-3 over the limit.
            EXPECT_NEAR(values.x / 0.9f, back.x, 5e-3f / 0.8f);
            // A negative angle is divided by the size of the minimum: -0.5 / 0.8 = -0.625. The y
            // sign of -1 plays no part for this type.
            EXPECT_NEAR(values.y / 0.8f, back.y, 5e-3f / 0.8f);
            EXPECT_NEAR(values.z / 1.1f, back.z, 5e-3f / 0.8f);
            const float4 qx = AboutAxis(1, 0, 0, values.x * 57.2957795f);
            const float4 qy = AboutAxis(0, 1, 0, values.y * 57.2957795f);
            const float4 qz = AboutAxis(0, 0, 1, values.z * 57.2957795f);
            // The turn about x applies first, then y, then z, between the inverse of the post
            // rotation and the pre rotation.
            const float4 expected = QuatNormalize(QuatMul(QuatMul(preQ, QuatMul(QuatMul(qz, qy), qx)), QuatConj(postQ)));
            ExpectQuat(expected, rig.pose->m_X[1].q, kPolynomial);
        }
        else
        {
            EXPECT_NEAR(values.x, back.x, 1e-3f) << type;
            EXPECT_NEAR(values.y, back.y, 1e-3f) << type;
            EXPECT_NEAR(values.z, back.z, 1e-3f) << type;
        }
        EXPECT_EQ(0.0f, back.w);
    }
    // Without axes the values are the rotation's tangent form.
    OneBone bare(1, float4(), float4());
    // An axes id of -1 marks a bone without axes, so the limits given above must have no say in
    // the result.
    bare.skeleton->m_Node[1].m_AxesId = -1;
    MusclesToRotation(*bare.skeleton, *bare.pose, float4(0.2f, 0, 0, 0), 1);
    EXPECT_NEAR(0.2f, RotationToMuscles(*bare.skeleton, *bare.pose, 1).x, 1e-5f);
}

// A bone the figure lacks hands its muscles to a neighbour. The value is added, not assigned, and
// the source is zeroed: 0.8 on a shoulder and 0.1 on the arm give 0.1 + 0.8 · 0.15 = 0.22.
TEST(HumanMuscleSpace, MusclesOfMissingBonesFoldOntoTheirNeighbours)
{
    struct Case
    {
        const char* name;
        int missing;
        int from, into;
        float scale;
    };
    const Case cases[] = {
        {"neck nod onto head nod", 9, 6, 9, 1.0f},
        {"neck turn onto head turn", 9, 8, 11, 1.0f},
        {"chest front-back onto spine", 8, 3, 0, 1.0f},
        {"chest twist onto spine", 8, 5, 2, 1.0f},
        {"left shoulder down-up onto arm", 11, 34, 36, 0.15f},
        {"left shoulder front-back onto arm", 11, 35, 37, 0.28125f},
        {"right shoulder down-up onto arm", 12, 43, 45, 0.15f},
        {"right shoulder front-back onto arm", 12, 44, 46, 0.28125f},
    };
    for (const Case& c : cases)
    {
        Human human;
        for (int bone = 0; bone < kHumanBoneCount; ++bone)
            human.m_HumanBoneIndex[bone] = bone == c.missing ? -1 : bone + 1;
        HumanPose pose;
        pose.m_DoFArray[c.from] = 0.8f;
        pose.m_DoFArray[c.into] = 0.1f;
        HumanPoseFoldMissingBones(human, pose);
        EXPECT_FLOAT_EQ(0.1f + 0.8f * c.scale, pose.m_DoFArray[c.into]) << c.name;
        EXPECT_EQ(0.0f, pose.m_DoFArray[c.from]) << c.name;
    }
    // A missing chest under a present neck folds only the chest's muscles.
    Human human;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        human.m_HumanBoneIndex[bone] = bone == 8 ? -1 : bone + 1;
    HumanPose pose;
    // Muscle 6 moves to 9 when the neck is missing, as in the table above. Here the neck is
    // present, so neither may change.
    pose.m_DoFArray[6] = 0.5f;
    HumanPoseFoldMissingBones(human, pose);
    EXPECT_EQ(0.5f, pose.m_DoFArray[6]);
    EXPECT_EQ(0.0f, pose.m_DoFArray[9]);
}

TEST(HumanMuscleSpace, BodyCentreAndRotationWithAndWithoutAChest)
{
    struct Case
    {
        const char* name;
        bool chest;
        float turn;
    };
    const Case cases[] = {{"no chest", false, 0.0f}, {"a chest", true, 0.0f}, {"turned about y", false, 90.0f}};
    for (const Case& c : cases)
    {
        std::vector<BoneSpec> bones = Figure(false);
        if (c.chest)
            bones.push_back({8, 7, float4(0, 0.1f, 0, 0)});
        TestHuman rig(bones);
        SkeletonPose* global = rig.ReferencePose();
        rig.pose->m_X[0].q = AboutAxis(0, 1, 0, c.turn);
        SkeletonPoseComputeGlobal(*rig.skeleton, *rig.pose, *global);
        auto p = [&](int bone) { return global->m_X[rig.Node(bone)].t; };
        const float4 spine = HumanBoneCentre(*rig.human, *global, 7);
        // With a chest the centre is the midpoint of heights 1.2 and 1.3, which is 1.25. Without
        // one it is weighted one tenth to nine tenths: 0.12 + 1.35 = 1.47.
        const float4 expectedSpine = c.chest ? float4(0, 1.25f, 0, 0) : float4(0, 1.2f * 0.1f + 1.5f * 0.9f, 0, 0);
        EXPECT_NEAR(expectedSpine.y, spine.y, 1e-5f) << c.name;
        // Segments take the midpoint with the next bone; the head its own position.
        const float4 thigh = HumanBoneCentre(*rig.human, *global, 1);
        EXPECT_NEAR(0.5f * (p(1).y + p(3).y), thigh.y, 1e-5f) << c.name;
        EXPECT_NEAR(p(10).y, HumanBoneCentre(*rig.human, *global, 10).y, 1e-6f) << c.name;
        // The mass centre is the mass-weighted mean of the mapped bones' centres.
        float4 sum;
        float mass = 0.0f;
        // Unmapped bones add neither position nor mass; counting their mass alone would pull the
        // mean toward the origin.
        for (int bone = 0; bone < kHumanBoneCount; ++bone)
            if (rig.Node(bone) >= 0)
            {
                const float4 centre = HumanBoneCentre(*rig.human, *global, bone);
                sum = float4(sum.x + centre.x * rig.human->m_HumanBoneMass[bone], sum.y + centre.y * rig.human->m_HumanBoneMass[bone],
                             sum.z + centre.z * rig.human->m_HumanBoneMass[bone], 0.0f);
                mass += rig.human->m_HumanBoneMass[bone];
            }
        const xform body = HumanBodyTransform(*rig.human, *global);
        EXPECT_NEAR(sum.y / mass, body.t.y, 1e-5f) << c.name;
        EXPECT_NEAR(0.0f, body.t.x, 1e-5f) << c.name;
        ExpectQuat(AboutAxis(0, 1, 0, c.turn), body.q, 1e-5f);
        EXPECT_EQ(1.0f, body.s.x);
    }
    // Without the chest the nod figure's mass centre is the one its end-to-end bundle expects.
    TestHuman nod(Figure(false));
    SkeletonPose* global = nod.ReferencePose();
    SkeletonPoseComputeGlobal(*nod.skeleton, *nod.pose, *global);
    EXPECT_NEAR(0.954278f, HumanBodyTransform(*nod.human, *global).t.y, 1e-5f);
}

TEST(HumanMuscleSpace, UnmappedBonesReadNoPose)
{
    // No right upper arm: the body rotation is the identity, the left arm's segment centre reads
    // its own position for a missing lower arm.
    std::vector<BoneSpec> bones;
    // Drops the right arm's bones 14, 16 and 18 and, on the left, 15 and 17, so that bone 13 stays
    // as an upper arm with no next bone.
    for (const BoneSpec& bone : Figure(false))
        if (bone.bone != 14 && bone.bone != 16 && bone.bone != 18 && bone.bone != 15 && bone.bone != 17)
            bones.push_back(bone);
    TestHuman rig(bones);
    SkeletonPose* global = rig.ReferencePose();
    // The turn gives the identity check its force: a rotation still taken from the figure would
    // come out as 45 degrees about y.
    rig.pose->m_X[0].q = AboutAxis(0, 1, 0, 45);
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.pose, *global);
    ExpectQuat(float4(0, 0, 0, 1), HumanBodyRotation(*rig.human, *global), 0.0f);
    const float4 arm = HumanBoneCentre(*rig.human, *global, 13);
    const float4 own = global->m_X[rig.Node(13)].t;
    EXPECT_FLOAT_EQ(own.x, arm.x);
    EXPECT_FLOAT_EQ(own.y, arm.y);
    EXPECT_TRUE(std::isfinite(HumanBodyTransform(*rig.human, *global).t.y));
}

TEST(HumanMuscleSpace, APoseWritesOnlyMappedBonesAndHandsItHas)
{
    TestHuman rig(Figure(false));
    rig.human->m_HumanBoneIndex[10] = -1;
    // The left hand's node serves as a thumb only.
    const int32_t thumb = rig.Node(17);
    // The node index had to be read first, since the lookup gives -1 from here on. Unmapped, bone
    // 17 no longer writes to the node the thumb uses.
    rig.human->m_HumanBoneIndex[17] = -1;
    rig.human->m_LeftHand->m_HandBoneIndex[0] = thumb;
    SkeletonPose* pose = rig.ReferencePose();
    // A start of 10 degrees lets the check tell an untouched node from one reset to the identity.
    pose->m_X[thumb].q = AboutAxis(0, 0, 1, 10);
    const float4 head = pose->m_X[3].q;
    HumanPose humanPose;
    humanPose.m_DoFArray[9] = 1.0f;
    humanPose.m_DoFArray[2] = 0.5f;
    humanPose.m_LeftHandPose.m_DoFArray[0] = 1.0f;
    HumanPoseToSkeletonPose(*rig.human, humanPose, *pose);
    ExpectQuat(head, pose->m_X[3].q, 0.0f);
    EXPECT_GT(std::fabs(pose->m_X[rig.Node(7)].q.x), 0.1f);
    // The hand flag is off: the finger node keeps its rotation.
    ExpectQuat(AboutAxis(0, 0, 1, 10), pose->m_X[thumb].q, 1e-6f);
    rig.human->m_HasLeftHand = true;
    HumanPoseToSkeletonPose(*rig.human, humanPose, *pose);
    // A thumb value of 1 gives 1 radian, 57.3 degrees, about z. It replaces the earlier 10 degrees
    // and does not add to them.
    ExpectQuat(AboutAxis(0, 0, 1, 57.2957795f), pose->m_X[thumb].q, kPolynomial);
}

// Source and target are the same pose in these calls, so the order of nodes matters: a node can
// become global only from a parent that is already global, and local only while its parent is
// still global. The other order would mix the two spaces.
TEST(HumanMuscleSpace, ChainConversionsWorkInPlace)
{
    TestHuman rig(Figure(true));
    SkeletonPose* local = rig.ReferencePose();
    local->m_X[0] = At(float4(1, 2, 3, 0), AboutAxis(0, 1, 0, 40));
    local->m_X[0].s = float4(2, 2, 2, 1);
    local->m_X[rig.Node(13)].q = AboutAxis(0, 0, 1, 25);
    local->m_X[rig.Node(15)].q = AboutAxis(0, 1, 0, -35);
    SkeletonPose* expected = rig.ReferencePose();
    SkeletonPoseComputeGlobal(*rig.skeleton, *local, *expected);
    SkeletonPose* pose = rig.ReferencePose();
    CopySkeletonPose(*local, *pose);
    const int32_t hand = rig.Node(17);
    SkeletonChainToGlobal(*rig.skeleton, *pose, *pose, hand, 0);
    for (int32_t node : {0, rig.Node(0), rig.Node(7), rig.Node(13), rig.Node(15), hand})
    {
        EXPECT_NEAR(expected->m_X[node].t.x, pose->m_X[node].t.x, 1e-5f);
        EXPECT_NEAR(expected->m_X[node].t.y, pose->m_X[node].t.y, 1e-5f);
        ExpectQuat(expected->m_X[node].q, pose->m_X[node].q, 1e-5f);
    }
    SkeletonChainToLocal(*rig.skeleton, *pose, *pose, hand, 0);
    for (int32_t node : {0, rig.Node(0), rig.Node(7), rig.Node(13), rig.Node(15), hand})
    {
        EXPECT_NEAR(local->m_X[node].t.x, pose->m_X[node].t.x, 1e-5f);
        EXPECT_NEAR(local->m_X[node].s.y, pose->m_X[node].s.y, 1e-5f);
        ExpectQuat(local->m_X[node].q, pose->m_X[node].q, 1e-5f);
    }
    // Rotations only, stopping below the root: the stop node's parent is read as it stands.
    CopySkeletonPose(*expected, *pose);
    // Node 7 is not part of this stretch of the chain, so it must keep its global rotation
    // exactly. The way back below uses the same stop node and so meets the same unchanged parent.
    SkeletonChainToLocalRotation(*rig.skeleton, *pose, *pose, hand, rig.Node(13));
    ExpectQuat(local->m_X[rig.Node(15)].q, pose->m_X[rig.Node(15)].q, 1e-5f);
    ExpectQuat(expected->m_X[rig.Node(7)].q, pose->m_X[rig.Node(7)].q, 0.0f);
    SkeletonChainToGlobalRotation(*rig.skeleton, *pose, *pose, hand, rig.Node(13));
    ExpectQuat(expected->m_X[hand].q, pose->m_X[hand].q, 1e-5f);
}

// For opposite directions the cross product is zero and names no axis, so one has to be chosen.
// The checks ask that it be perpendicular to the start and that the turn be a half one, which
// makes w = cos 90° = 0.
TEST(HumanMath, OppositeDirectionsTurnHalfWayAboutAPerpendicular)
{
    for (const float4& from : {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0.6f, 0.8f, 0, 0)})
    {
        const float4 to(-from.x, -from.y, -from.z, 0);
        const float4 q = humanmath::QuatFromTo(from, to);
        EXPECT_NEAR(0.0f, q.w, 1e-6f);
        EXPECT_NEAR(0.0f, q.x * from.x + q.y * from.y + q.z * from.z, 1e-6f);
        const float4 turned = QuatRotate(q, from);
        EXPECT_NEAR(to.x, turned.x, 1e-5f);
        EXPECT_NEAR(to.y, turned.y, 1e-5f);
    }
    // The approximations against exact trigonometry, within what their polynomials allow.
    for (float a : {-3.0f, -1.0f, -0.2f, 0.0f, 0.4f, 1.2f, 3.1f})
    {
        float s, c;
        humanmath::SinCos(a, s, c);
        EXPECT_NEAR(std::sin(a), s, kPolynomial) << a;
        EXPECT_NEAR(std::cos(a), c, kPolynomial) << a;
        // The angles from -3 to 3.1 reach all four quadrants and come close to the jump at plus
        // and minus pi.
        EXPECT_NEAR(std::atan2(std::sin(a), std::cos(a)), humanmath::Atan2(std::sin(a), std::cos(a)), 5e-3f) << a;
    }
    for (float a : {-1.0f, -0.5f, 0.0f, 0.3f, 0.99f})
        EXPECT_NEAR(std::acos(a), humanmath::Acos(a), 1e-3f) << a;
    for (float x : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(std::pow(x, 4.0f), humanmath::FastPow4(x), 0.01f) << x;
}

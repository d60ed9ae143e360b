/*
 * Checks how playing states combine into one pose: weights shared within and across layers,
 * quaternion signs, additive changes, thresholds, curves that only some states have, and the pose
 * left after a fade. Each test fills clips with curves, makes an animation that holds them,
 * enables states with weights, then calls Update and reads the result from the transform or the
 * fields object. A curve with a single key has the same value at every time, so those results
 * depend on the weights alone.
 */
#include "Runtime/Animation/Tests/LegacyPoseTestSupport.h"

#include <cmath>

namespace
{
using StateBlendingTest = LegacyPoseTest;

// Entry k of weights and layers belongs to clip k. A weight of 0 means that the clip's state is
// not enabled at all.
struct LayerCase
{
    const char* name;
    float weights[3];
    int layers[3];
    Vector3f expected;
};
} // namespace

// A higher layer takes its weight first and the layers below share what is left, then the total is
// scaled to 1. In the half case the lower weights 0.2 and 0.6 are halved to 0.1 and 0.3; with the
// upper 0.5 they sum to 0.9, which gives 1/9, 3/9 and 5/9.
TEST_F(StateBlendingTest, WeightsAreSharedWithinAndAcrossLayers)
{
    // Clip k moves the object to unit vector k; the position shows each state's final weight.
    const LayerCase cases[] = {
        {"one layer 1:3", {0.2f, 0.6f, 0.0f}, {0, 0, 0}, Vector3f(0.25f, 0.75f, 0.0f)},
        {"a full higher layer takes all", {0.2f, 0.6f, 1.0f}, {0, 0, 1}, Vector3f(0.0f, 0.0f, 1.0f)},
        {"a half higher layer leaves half", {0.2f, 0.6f, 0.5f}, {0, 0, 1}, Vector3f(1.0f / 9, 3.0f / 9, 5.0f / 9)},
        {"a small lone weight sets the whole pose", {0.01f, 0.0f, 0.0f}, {0, 0, 0}, Vector3f(1.0f, 0.0f, 0.0f)},
        {"lower layers split by their sum", {0.5f, 0.5f, 0.25f}, {0, 0, 2}, Vector3f(0.375f, 0.375f, 0.25f)},
    };
    // Every case gets its own clips and animation, so no weight or pose carries over from the case
    // before.
    for (const LayerCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        std::vector<AnimationClip*> clips;
        for (int k = 0; k < 3; ++k)
        {
            clips.push_back(MakePoseClip(("clip" + std::to_string(k)).c_str()));
            AddPosition(*clips.back(), "", {{0.0f, axes[k]}});
        }
        Animation* animation = MakeAnimation({clips[0], clips[1], clips[2]});
        // The animation holds all three clips, but only those with a positive weight play.
        for (int k = 0; k < 3; ++k)
            if (test.weights[k] > 0.0f)
                Enable(*animation, clips[size_t(k)], test.weights[k], test.layers[k]);
        Update(*animation);
        ExpectNear(test.expected, TransformOf(*animation).GetLocalPosition());
    }
}

// q and -q are the same orientation, yet their plain average at equal weights is zero. The blend
// has to bring both to one sign before it adds them.
TEST_F(StateBlendingTest, OppositeQuaternionsOfOneOrientationBlendToIt)
{
    // With z and w both sqrt(0.5) the quaternion is a quarter turn about z.
    const float half = std::sqrt(0.5f);
    AnimationClip* turned = MakePoseClip("turned");
    AddRotation(*turned, "", Quaternionf(0, 0, half, half));
    AnimationClip* negated = MakePoseClip("negated");
    AddRotation(*negated, "", Quaternionf(0, 0, -half, -half));
    Animation* animation = MakeAnimation({turned, negated});
    Enable(*animation, turned, 0.5f);
    Enable(*animation, negated, 0.5f);
    Update(*animation);
    const Quaternionf& rotation = TransformOf(*animation).GetLocalRotation();
    // Either sign is a correct answer, so the size of the dot product is compared and not the
    // components.
    EXPECT_NEAR(1.0f, std::fabs(Dot(rotation, Quaternionf(0, 0, half, half))), 1e-5f);
}

// The additive state contributes weight × (sample - first key) on top of the base pose. The sample
// is 6 and the first key 5, so weight 0.5 gives 1 + 0.5 = 1.5, and weight 2 counts as 1 and gives
// 2.
TEST_F(StateBlendingTest, AdditiveStatesAddTheirChangeSinceTheFirstKeyClampedToOne)
{
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {0.00005f, 1.0f}, {0.5f, 1.5f}, {1.0f, 2.0f}, {2.0f, 2.0f}};
    for (const auto& [weight, expectedX] : cases)
    {
        SCOPED_TRACE(weight);
        AnimationClip* base = MakePoseClip("base");
        AddPosition(*base, "", {{0.0f, Vector3f(1, 0, 0)}});
        AnimationClip* nod = MakePoseClip("nod");
        // The first key is 5 and not 0, so adding the sampled value itself instead of its change
        // would show at once in x.
        AddPosition(*nod, "", {{0.0f, Vector3f(5, 0, 0)}, {1.0f, Vector3f(7, 0, 0)}});
        AddRotation(*nod, "", Quaternionf(0, 0, 0, 1));
        // Called after the last curve is added and before the animation is made, as for the other
        // clips here with keys at several times.
        nod->AwakeAfterLoad(kDefaultAwakeFromLoad);
        Animation* animation = MakeAnimation({base, nod});
        Enable(*animation, base, 1.0f);
        AnimationState& additive = Enable(*animation, nod, weight);
        additive.SetBlendMode(AnimationState::kAdditive);
        // Halfway between the flat keys: 6, one more than the first key.
        additive.SetTime(0.5f);
        Update(*animation);
        ExpectNear(Vector3f(expectedX, 0, 0), TransformOf(*animation).GetLocalPosition());
        // An unchanged rotation adds nothing.
        EXPECT_NEAR(1.0f, TransformOf(*animation).GetLocalRotation().w, 1e-6f);
    }
}

// The change is taken against the first key, which is no turn here, so the whole sampled quarter
// turn is added to the base.
TEST_F(StateBlendingTest, AnAdditiveRotationTurnsByItsWeightedChange)
{
    const float half = std::sqrt(0.5f);
    AnimationClip* base = MakePoseClip("base");
    AddRotation(*base, "", Quaternionf(0, 0, half, half));
    AnimationClip* turn = MakePoseClip("turn");
    // The record is filled directly because this curve needs two keys, while AddRotation is given
    // a single rotation in these tests.
    QuaternionCurve& record = turn->GetRotationCurves().emplace_back();
    // From no turn to a half turn about z; flat keys meet a quarter turn halfway.
    SetKeys(record.curve, {{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 0, 1, 0)}});
    turn->AwakeAfterLoad(kDefaultAwakeFromLoad);
    Animation* animation = MakeAnimation({base, turn});
    Enable(*animation, base, 1.0f);
    AnimationState& additive = Enable(*animation, turn, 1.0f);
    additive.SetBlendMode(AnimationState::kAdditive);
    additive.SetTime(0.5f);
    Update(*animation);
    // A quarter turn on top of a quarter turn: a half turn.
    const Quaternionf& rotation = TransformOf(*animation).GetLocalRotation();
    // A half turn about z is (0, 0, 1, 0) or its negative, hence the absolute value.
    EXPECT_NEAR(1.0f, std::fabs(rotation.z), 1e-5f);
}

// The threshold counts on both sides of zero and belongs to the zero side: 0.001 and -0.001 read
// 0, while 0.0011 and -0.0011 read 1.
TEST_F(StateBlendingTest, BoolFieldsReadZeroWithinTheThreshold)
{
    const std::pair<float, uint8_t> cases[] = {{0.0f, 0}, {0.001f, 0}, {-0.001f, 0}, {0.0011f, 1}, {-0.0011f, 1}, {1.0f, 1}};
    AnimationClip* clip = MakePoseClip("flags");
    AddFloat(*clip, "", kAnimatedFieldsClassID, "m_Visible", 0.0f);
    AddFloat(*clip, "", kAnimatedFieldsClassID, "m_Flagged", 0.0f);
    // Both references are taken after the second AddFloat, since adding a curve could move the
    // ones already stored.
    AnimationCurve& visible = clip->GetFloatCurves()[0].curve;
    AnimationCurve& flagged = clip->GetFloatCurves()[1].curve;
    Animation* animation = MakeAnimation({clip});
    auto* fields = static_cast<AnimatedFields*>(Add(animation->GetGameObject(), kAnimatedFieldsClassID));
    Enable(*animation, clip, 1.0f);
    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE(value);
        // The keys change while the state stays enabled, so each Update must sample the clip's
        // current keys.
        SetKeys(visible, {{0.0f, value}});
        SetKeys(flagged, {{0.0f, value}});
        Update(*animation);
        EXPECT_EQ(expected != 0, fields->m_Visible);
        EXPECT_EQ(expected, fields->m_Flagged);
    }
}

// The root object has two animated fields, with a curve of another kind between them. It must
// still be awakened once, not once for each field.
TEST_F(StateBlendingTest, AFieldsObjectIsAwakenedOnceAfterItsLastWrite)
{
    AnimationClip* clip = MakePoseClip("fields");
    AddFloat(*clip, "", kAnimatedFieldsClassID, "m_Speed", 2.0f);
    // Other kinds between two fields of one object do not count.
    AddFloat(*clip, "Child", 1, "m_IsActive", 1.0f);
    AddFloat(*clip, "", kAnimatedFieldsClassID, "m_Height", 3.0f);
    // The same field name on the child is a separate target: it gets its own value and its own
    // single awakening.
    AddFloat(*clip, "Child", kAnimatedFieldsClassID, "m_Speed", 4.0f);
    Animation* animation = MakeAnimation({clip});
    auto* fields = static_cast<AnimatedFields*>(Add(animation->GetGameObject(), kAnimatedFieldsClassID));
    GameObject* child = AddChild(animation->GetGameObject(), "Child");
    auto* childFields = static_cast<AnimatedFields*>(Add(*child, kAnimatedFieldsClassID));
    // The counters are cleared after the objects are set up, so that only awakenings caused by
    // Update are counted.
    fields->m_Awakes = 0;
    childFields->m_Awakes = 0;
    Enable(*animation, clip, 1.0f);
    Update(*animation);
    EXPECT_EQ(2.0f, fields->m_Speed);
    EXPECT_EQ(3.0f, fields->m_Height);
    EXPECT_EQ(4.0f, childFields->m_Speed);
    EXPECT_EQ(1, fields->m_Awakes);
    EXPECT_EQ(1, childFields->m_Awakes);
}

// With 33 states playing, each curve must be normalised over the states that have it: the root
// position over all of them, the child's position over clips 0 and 1 only.
TEST_F(StateBlendingTest, MoreThanThirtyTwoStatesBlendEachCurveOnItsOwn)
{
    std::vector<AnimationClip*> clips;
    for (int k = 0; k < 33; ++k)
    {
        clips.push_back(MakePoseClip(("clip" + std::to_string(k)).c_str()));
        AddPosition(*clips.back(), "", {{0.0f, Vector3f(float(k), 0, 0)}});
    }
    // Clip 0 also moves the child, far away, with a weight that weighs nearly nothing beside clip
    // 1's; the child's other curve is only in a state that does not play.
    AddPosition(*clips[0], "Child", {{0.0f, Vector3f(1000, 0, 0)}});
    AddPosition(*clips[1], "Child", {{0.0f, Vector3f(1, 0, 0)}});
    // This clip is in the animation but is never enabled, so its scale of 5 must not reach the
    // child.
    AnimationClip* idle = MakePoseClip("idle");
    AddScale(*idle, "Child", Vector3f(5, 5, 5));
    Animation* animation = MakeAnimation({});
    for (AnimationClip* clip : clips)
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
    animation->GetClips().push_back(PPtr<AnimationClip>(idle));
    GameObject* child = AddChild(animation->GetGameObject(), "Child");
    // On the child this weight becomes 0.00015 / 2.00015, about 0.000075. Were it applied, the
    // 1000 would add about 0.075 to x, far beyond the tolerance of 0.0001.
    Enable(*animation, clips[0], 0.00015f);
    Enable(*animation, clips[1], 2.0f);
    for (int k = 2; k < 33; ++k)
        Enable(*animation, clips[size_t(k)], 1.0f);
    Update(*animation);
    // The root: every state, clip 0 at nearly nothing.
    float expected = 0.0f;
    // Clips 2 to 32 add 527 at weight 1 and clip 1 adds 2 at weight 2. Clip 0 sits at x = 0, so it
    // counts only in the divisor: 529 / 33.00015, about 16.03.
    for (int k = 2; k < 33; ++k)
        expected += float(k);
    expected = (expected + 2.0f) / (31.0f + 2.00015f);
    ExpectNear(Vector3f(expected, 0, 0), TransformOf(*animation).GetLocalPosition(), 1e-4f);
    // The child: clip 0's weight after normalising is below 0.0001 and leaves out its 1000.
    ExpectNear(Vector3f(2.0f / 2.00015f, 0, 0), child->GetTransform()->GetLocalPosition(), 1e-4f);
    // No playing state has a scale curve for the child, so its scale keeps the value it had.
    ExpectNear(Vector3f(1, 1, 1), child->GetTransform()->GetLocalScale());
}

// The curve starts at 0 and stays at 1 from 0.5 on, so a pose sampled again after the rewind to
// time 0 would show as x = 0.
TEST_F(StateBlendingTest, AStateThatFadedOutLeavesItsLastPose)
{
    AnimationClip* clip = MakePoseClip("reach");
    AddPosition(*clip, "", {{0.0f, Vector3f(0, 0, 0)}, {0.5f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    Animation* animation = MakeAnimation({clip});
    AnimationState& state = Enable(*animation, clip, 1.0f);
    state.SetWrapMode(kWrapModeLoop);
    Update(*animation, 0.6);
    ExpectNear(Vector3f(1, 0, 0), TransformOf(*animation).GetLocalPosition());
    // The fade lasts 0.1 and the next update comes 0.2 later, so the weight reaches zero and the
    // state stops within that one update.
    state.SetWeightTarget(0.0f, 0.1f, true);
    Update(*animation, 0.8);
    EXPECT_FALSE(state.IsEnabled());
    // Stopping rewound the state; the pose is the one it stopped at.
    EXPECT_EQ(0.0, state.GetTime());
    ExpectNear(Vector3f(1, 0, 0), TransformOf(*animation).GetLocalPosition());
}

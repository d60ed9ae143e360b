/*
 * Checks how the curves of an animation set are bound to transforms, component fields, script
 * fields and registered custom bindings, and how values are written back through those bindings. A
 * set is laid out by hand in SetFixture, and the test fixture supplies the hierarchy and the
 * allocators and destroys what Bind created. Most tests then put values into the bindings' default
 * array, call a write function and look at the targets. A value is found by its place among the
 * values of its own type, so the order of the curves in a set decides which slot a test has to
 * fill.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/Animation/Controller/Tests/BoundFields.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/Tests/StateMachineTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace genericbindingtests
{
using namespace smtest;

constexpr uint16_t kAnimatorClass = 95;
constexpr uint16_t kSpriteRendererClass = 212;

// Path and attribute are kept as hashes; an empty path names the root of the hierarchy. A
// customType of 0 looks for a field by name, and another number picks the binding registered under
// it.
GenericBinding Property(const char* path, uint16_t classID, const char* attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = TorvaneCRC32(path);
    binding.attribute = TorvaneCRC32(attribute);
    binding.classID = classID;
    binding.customType = customType;
    return binding;
}

TransformBinding TransformAt(const char* path, uint32_t attribute)
{
    return TransformBinding{TorvaneCRC32(path), attribute};
}

// An animation set written by hand: float, integer and transform values in that order, the
// first animated transforms followed by constant ones with their shared values.
struct SetFixture
{
    memory::ChainedAllocator blob{4096};
    // The bindings hold pointers into these vectors, so replacing one means refreshing its pointer
    // and count, and a copy of the fixture would still point into the original.
    std::vector<GenericBinding> floats, ints;
    std::vector<TransformBinding> transforms;
    std::vector<float> constants;
    AnimationSetBindings bindings;
    ControllerConstant* controller = nullptr;

    // By default all transforms count as animated. A smaller number makes the rest constant, and
    // shared then holds their values, three floats for each constant position.
    SetFixture(std::initializer_list<GenericBinding> floatBindings, std::initializer_list<GenericBinding> intBindings,
               std::initializer_list<TransformBinding> transformBindings, size_t animated = ~size_t(0), std::initializer_list<float> shared = {})
        : floats(floatBindings),
          ints(intBindings),
          transforms(transformBindings),
          constants(shared)
    {
        controller = Controller(blob, {}, {Layer(blob, 0)}, Parameters(blob, {}));
        bindings.floatBindingsCount = floats.size();
        bindings.floatBindings = floats.data();
        bindings.intBindingsCount = ints.size();
        bindings.intBindings = ints.data();
        bindings.transformBindingsCount = transforms.size();
        bindings.transformBindings = transforms.data();
        // The largest size_t is the mark for all of them, since a real count can't reach it.
        bindings.animatedTransformCount = animated == ~size_t(0) ? transforms.size() : animated;
        bindings.constantCurveValueCount = constants.size();
        bindings.constantCurveValues = constants.data();
        AnimationSet* set = CreateAnimationSet(*controller, 0, blob);
        const uint32_t count = uint32_t(floats.size() + ints.size() + transforms.size());
        ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, count, blob);
        // Counts the values seen so far per type, with the type itself as the index, so each type
        // in use has to be below 10.
        uint32_t next[10] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            // The position of i picks the kind: with two floats and one integer, 0 and 1 are
            // floats, 2 is the integer, and 3 is the first transform.
            uint32_t type = i < floats.size() ? kFloatType : i < floats.size() + ints.size() ? kInt32Type
                                                                                             : kPositionType;
            if (type == kPositionType)
            {
                const uint32_t attribute = transforms[i - floats.size() - ints.size()].attribute;
                // An attribute that is neither rotation nor scale is laid out as a position.
                type = attribute == kBindTransformRotation ? kQuaternionType : attribute == kBindTransformScale ? kScaleType
                                                                                                                : kPositionType;
            }
            values->m_ValueArray[i].m_Type = type;
            // Gives the slot within the type's own array. Position, rotation, position become
            // position 0, rotation 0 and position 1.
            values->m_ValueArray[i].m_Index = next[type]++;
        }
        set->m_DynamicFullValuesConstant = values;
        bindings.animationSet = set;
    }
};

// A root with children made by path ("A", "A/B"); every game object is destroyed after the test.
class GenericBindingTest : public AnimationTest
{
protected:
    // Made on first use and then shared, so all paths of a test start from the same transform.
    Transform& Root()
    {
        if (m_Root == nullptr)
            m_Root = MakeGameObject("Root")->GetTransform();
        return *m_Root;
    }
    // Children are added in call order, which decides between two children of the same name. With
    // rect the object gets a RectTransform in place of a plain one.
    Transform& Add(Transform& parent, const char* name, bool rect = false)
    {
        GameObject* gameObject = rect ? CreateGameObject(name, "RectTransform", nullptr) : CreateGameObjectWithTransform(name);
        // Recorded by ID, so a test may destroy the object before tear-down does.
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetParent(&parent, kLocalPositionStays);
        return *gameObject->GetTransform();
    }
    template<class T>
    T& AddComponentOf(Transform& transform, int classID)
    {
        // The cast is unchecked, so classID has to belong to T.
        return *static_cast<T*>(AddComponent(transform.GetGameObject(), classID, nullptr, nullptr));
    }
    // An avatar without skeleton and human, for tests that bind by the scene's paths alone. One is
    // enough for a test, since it lives in the fixture's blob.
    AvatarConstant& EmptyAvatar()
    {
        if (m_Avatar == nullptr)
            m_Avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), m_Blob);
        return *m_Avatar;
    }
    // The result belongs to the fixture and lives until tear-down, so several bindings over the
    // same transforms can exist at once. A test must not destroy it itself, or tear-down would do
    // so a second time.
    AnimatorGenericBindings* Bind(SetFixture& set, bool optimize = false, const AvatarConstant* avatar = nullptr)
    {
        AnimatorGenericBindings* bindings =
            CreateGenericBindings(set.bindings, Root(), avatar != nullptr ? *avatar : EmptyAvatar(), *set.controller, optimize, m_Allocator,
                                  m_RarelyRead);
        m_Bindings.push_back(bindings);
        return bindings;
    }
    void TearDown() override
    {
        // Runs before the base class tears down, and hands back each binding with the same two
        // allocators, in the same order, that created it.
        for (AnimatorGenericBindings* bindings : m_Bindings)
            DestroyGenericBindings(bindings, m_Allocator, m_RarelyRead);
        m_Bindings.clear();
        AnimationTest::TearDown();
    }

    // The first serves the records a frame reads and the second those it rarely touches; the two
    // are separate so that a test can see where a record came from.
    torvanetest::RefusingAllocator m_Allocator;
    torvanetest::RefusingAllocator m_RarelyRead;
    memory::ChainedAllocator m_Blob{4096};
    Transform* m_Root = nullptr;
    AvatarConstant* m_Avatar = nullptr;
    std::vector<AnimatorGenericBindings*> m_Bindings;
};

// Two children named A share one hash, so a path can't tell them apart. The list keeps both, and a
// binding has to settle on the one met first.
TEST_F(GenericBindingTest, PathsArePreOrderAndADuplicateNameTakesTheFirst)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(a, "B");
    Transform& twin = Add(Root(), "A");
    dynamic_array<TransformPath> paths(kMemTempAlloc);
    CollectTransformPaths(Root(), EmptyAvatar(), true, paths);
    ASSERT_EQ(paths.size(), 4u);
    // A child follows its parent directly, so A/B stands before the second A although that one is
    // a child of the root.
    const uint32_t hashes[] = {0, TorvaneCRC32("A"), TorvaneCRC32("A/B"), TorvaneCRC32("A")};
    Transform* transforms[] = {&Root(), &a, &b, &twin};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(paths[i].hash, hashes[i]) << i;
        EXPECT_EQ(paths[i].transform, transforms[i]) << i;
        // The avatar has no skeleton, so no transform has an index in one.
        EXPECT_EQ(paths[i].skeletonIndex, -1);
    }
    // Both children get the component; otherwise the twin would be no possible target and the
    // check would prove nothing.
    AddComponentOf<BoundFields>(a, kBoundFieldsClassID);
    AddComponentOf<BoundFields>(twin, kBoundFieldsClassID);
    SetFixture set({Property("A", kBoundFieldsClassID, "m_Weight")}, {}, {TransformAt("A", 1)});
    AnimatorGenericBindings& bindings = *Bind(set);
    EXPECT_EQ(bindings.m_Floats[0].targetObject, a.GetGameObject().QueryComponentByType(kBoundFieldsClassID));
    EXPECT_EQ(bindings.m_Transforms[0].targetObject, &a);
}

// Binds curves of the root, of a child and of a path that doesn't exist, then checks the root's
// value indices, the defaults taken from the scene and the two separate steps of writing back.
TEST_F(GenericBindingTest, TransformBindingsFindTheRootAndCollectChangeBits)
{
    Transform& a = Add(Root(), "A");
    Root().SetLocalPosition(Vector3f(1, 2, 3));
    a.SetLocalScale(Vector3f(2, 2, 2));
    a.SetLocalRotation(Quaternionf(0, 1, 0, 0));
    // The order sets the slots: positions are the root's 0 and the missing one's 1, the rotation
    // of A is 0, and scales are A's 0 and the root's 1.
    SetFixture set({}, {},
                   {TransformAt("", kBindTransformPosition), TransformAt("A", kBindTransformRotation), TransformAt("A", kBindTransformScale),
                    TransformAt("Missing", kBindTransformPosition), TransformAt("", kBindTransformScale)});
    AnimatorGenericBindings& bindings = *Bind(set);
    ASSERT_EQ(bindings.m_TransformCount, 5u);
    EXPECT_EQ(bindings.m_RootPositionIndex, 0);
    EXPECT_EQ(bindings.m_RootRotationIndex, -1);
    // Counted among the scales alone: the root's scale is the fifth curve but the second scale.
    EXPECT_EQ(bindings.m_RootScaleIndex, 1);
    EXPECT_EQ(bindings.m_TransformChangeMask, uint32_t(kPositionChanged | kRotationChanged | kScaleChanged));
    EXPECT_EQ(bindings.m_Transforms[3].targetObject, nullptr);
    // A curve without a target keeps its type, so it still holds its value slot.
    EXPECT_EQ(bindings.m_Transforms[3].bindType, int32_t(kBindTransformPosition));
    EXPECT_FALSE(bindings.m_HasRectTransforms);
    EXPECT_FALSE(bindings.m_ConstantsAreDefaults);
    // Defaults are the targets' local values; the missing one keeps its initial value.
    ValueArray& defaults = *bindings.m_ControllerBindings->m_Defaults;
    EXPECT_EQ(defaults.m_PositionValues[0].y, 2.0f);
    // The slot of the missing target stays at the initial zero.
    EXPECT_EQ(defaults.m_PositionValues[1].x, 0.0f);
    EXPECT_EQ(defaults.m_QuaternionValues[0].y, 1.0f);
    EXPECT_EQ(defaults.m_ScaleValues[0].x, 2.0f);
    EXPECT_EQ(defaults.m_ScaleValues[1].w, 1.0f);
    EXPECT_TRUE(HasRootTransformWrite(bindings, true));

    // Written back: the root only through the root-motion step.
    defaults.m_QuaternionValues[0] = float4(0, 0, 0, 2);
    defaults.m_ScaleValues[0] = float4(3, 3, 3, 1);
    defaults.m_PositionValues[0] = float4(7, 7, 7, 0);
    WriteTransformBindings(bindings, defaults);
    EXPECT_EQ(a.GetLocalRotation().w, 1.0f);
    EXPECT_EQ(a.GetLocalScale().x, 3.0f);
    // The root still has its old x of 1 although slot 0 holds 7, because the general write leaves
    // the root out.
    EXPECT_EQ(Root().GetLocalPosition().x, 1.0f);
    EXPECT_NE(a.GetPendingChanges() & kScaleChanged, 0);
    // The separate root step is what brings the 7 across.
    WriteRootTransform(bindings, defaults, Root(), false);
    EXPECT_EQ(Root().GetLocalPosition().x, 7.0f);
}

// The transform curves and the value layout, which a frame never reads, come from the second
// allocator, and so do the defaults when no blend of a frame falls back on them: one layer and
// clips that each bind every value. Each record goes back to the allocator it came from.
TEST_F(GenericBindingTest, RecordsAFrameLeavesAloneComeFromTheRarelyReadAllocator)
{
    // Only the first case meets all the conditions for rarely read defaults; each other case
    // breaks one of them.
    Transform& a = Add(Root(), "A");
    Clip clip;
    ClipMuscleConstant constant;
    constant.m_Clip.Set(&clip);
    // One entry per value of the type. An entry of -1 means that the clip has no curve for that
    // value, which makes a frame fall back on the default.
    int16_t everyFloat[] = {0};
    int16_t noFloat[] = {-1};
    int16_t positions[] = {1};
    struct Case
    {
        const char* name;
        bool clipData;
        int16_t* floats;
        uint32_t layers;
        bool defaultsRarelyRead;
    };
    const Case cases[] = {
        {"every value bound", true, everyFloat, 1, true},
        {"a float unbound", true, noFloat, 1, false},
        {"no clip with data", false, everyFloat, 1, false},
        {"two layers", true, everyFloat, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetFixture set({Property("A", kBoundFieldsClassID, "m_Weight")}, {}, {TransformAt("A", kBindTransformPosition)});
        // Only the controller given to the bind gets a second layer; the animation set was already
        // built by the fixture.
        if (c.layers == 2)
            set.controller = Controller(set.blob, {}, {Layer(set.blob, 0), Layer(set.blob, 0)}, Parameters(set.blob, {}));
        AnimationSetClip entry;
        entry.m_Clip = c.clipData ? &constant : nullptr;
        entry.m_FloatCurveMap = c.floats;
        entry.m_PositionCurveMap = positions;
        // The set merely points at this local entry, so the bindings are created and destroyed
        // within the same round.
        set.bindings.animationSet->m_ClipArray = &entry;
        set.bindings.animationSet->m_ClipCount = 1;
        // Fresh allocators for each case, so their live blocks come from this one bind alone.
        torvanetest::RefusingAllocator frequent;
        torvanetest::RefusingAllocator rarely;
        AnimatorGenericBindings* bindings = CreateGenericBindings(set.bindings, Root(), EmptyAvatar(), *set.controller, false, frequent, rarely);
        ASSERT_NE(bindings, nullptr);
        const ControllerBindings& controllerBindings = *bindings->m_ControllerBindings;
        EXPECT_EQ(controllerBindings.m_DefaultsRarelyRead, c.defaultsRarelyRead);
        EXPECT_EQ(rarely.live.count(bindings->m_Transforms), 1u);
        EXPECT_EQ(rarely.live.count(controllerBindings.m_Values), 1u);
        torvanetest::RefusingAllocator& defaults = c.defaultsRarelyRead ? rarely : frequent;
        EXPECT_EQ(defaults.live.count(controllerBindings.m_Defaults), 1u);
        // The values inside the defaults have to come from the same allocator as the record that
        // holds them.
        EXPECT_EQ(defaults.live.count(controllerBindings.m_Defaults->m_PositionValues.Get()), 1u);
        // These are read in every frame, so they belong to the first allocator in all four cases.
        for (const void* record : {static_cast<const void*>(bindings), static_cast<const void*>(bindings->m_TransformWriteTargets),
                                   static_cast<const void*>(bindings->m_Floats), static_cast<const void*>(&controllerBindings),
                                   static_cast<const void*>(controllerBindings.m_LayerMovesRoot)})
            EXPECT_EQ(frequent.live.count(const_cast<void*>(record)), 1u);
        EXPECT_EQ(bindings->m_TransformWriteTargets[0], &a);
        DestroyGenericBindings(bindings, frequent, rarely);
        // A record returned to the wrong allocator would remain in the live list of the right one.
        EXPECT_TRUE(frequent.live.empty());
        EXPECT_TRUE(rarely.live.empty());
    }
}

// A block refused by either allocator at any point leaves nothing behind in both.
TEST_F(GenericBindingTest, ARefusedBlockOfEitherAllocatorLeavesNothingBehind)
{
    Add(Root(), "A");
    // The child has no BoundFields, so the float curve has no target, yet its records are still
    // allocated.
    SetFixture set({Property("A", kBoundFieldsClassID, "m_Weight")}, {}, {TransformAt("A", kBindTransformPosition)});
    for (const bool refuseRarelyRead : {false, true})
    {
        bool made = false;
        // Refuses block 0, then block 1 and so on, until the bind needs no block that far along
        // and succeeds. The limit of 100 ends the loop if that never happens.
        for (int refuseAt = 0; !made && refuseAt < 100; ++refuseAt)
        {
            SCOPED_TRACE(::testing::Message() << (refuseRarelyRead ? "rarely read" : "every frame") << " refusing block " << refuseAt);
            // An argument of -1 refuses nothing, so only one of the two allocators fails in a
            // round.
            torvanetest::RefusingAllocator frequent(refuseRarelyRead ? -1 : refuseAt);
            torvanetest::RefusingAllocator rarely(refuseRarelyRead ? refuseAt : -1);
            AnimatorGenericBindings* bindings = CreateGenericBindings(set.bindings, Root(), EmptyAvatar(), *set.controller, false, frequent, rarely);
            made = bindings != nullptr;
            // Reached with null as well, whenever the creation was refused.
            DestroyGenericBindings(bindings, frequent, rarely);
            EXPECT_TRUE(frequent.live.empty());
            EXPECT_TRUE(rarely.live.empty());
        }
        // Without this, a bind that failed in all rounds would pass, since nothing was left
        // behind.
        EXPECT_TRUE(made);
    }
}

// A rect transform has to be told of its changes, so its writes mark it as pending, and only if
// the value differs by more than a tiny amount.
TEST_F(GenericBindingTest, RectTransformsGoThroughTheDeferredSetters)
{
    Transform& panel = Add(Root(), "Panel", true);
    ASSERT_EQ(panel.GetClassID(), int(kRectTransformClassID));
    SetFixture set({}, {}, {TransformAt("Panel", kBindTransformPosition)});
    AnimatorGenericBindings& bindings = *Bind(set);
    EXPECT_TRUE(bindings.m_HasRectTransforms);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    // Clears what creating and parenting left pending, so that the bits checked below come from
    // the write alone.
    SendTransformChanged(Root());
    const Vector3f start = panel.GetLocalPosition();
    // A difference of a millionth counts as none, and no change is marked.
    values.m_PositionValues[0] = float4(start.x + 0.000001f, start.y, start.z, 0);
    WriteTransformBindings(bindings, values);
    EXPECT_EQ(panel.GetPendingChanges(), 0);
    // A whole unit is a change, so the position bit and the new value both have to appear.
    values.m_PositionValues[0] = float4(start.x + 1.0f, start.y, start.z, 0);
    WriteTransformBindings(bindings, values);
    EXPECT_EQ(panel.GetPendingChanges(), uint8_t(kPositionChanged));
    EXPECT_EQ(panel.GetLocalPosition().x, start.x + 1.0f);
}

// The records the write-back and the evaluation read every frame start on cache lines.
TEST_F(GenericBindingTest, TheRecordsEveryFrameReadsStartOnCacheLines)
{
    Add(Root(), "Bone");
    SetFixture set({}, {}, {TransformAt("Bone", kBindTransformPosition), TransformAt("Bone", kBindTransformRotation)});
    AnimatorGenericBindings& bindings = *Bind(set);
    // An address divisible by 64 is the start of a cache line of that size.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&bindings) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bindings.m_TransformWriteTargets) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bindings.m_ControllerBindings) % 64, 0u);
}

// A rotation is written normalised, its squares summed in x, y, z, w order and each component
// scaled by one over the length; a zero rotation is written as the identity.
TEST_F(GenericBindingTest, RotationsAreWrittenNormalisedAndAZeroOneAsTheIdentity)
{
    Transform& bone = Add(Root(), "Bone");
    SetFixture set({}, {}, {TransformAt("Bone", kBindTransformRotation)});
    AnimatorGenericBindings& bindings = *Bind(set);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    // The last one is zero with mixed signs, which must give the identity and not a division by
    // zero.
    const float4 rotations[] = {float4(0.3f, -1.7f, 2.9f, 0.01f), float4(1e-3f, 2e-3f, -3e-3f, 4e-3f), float4(-0.0f, 0.0f, 0.0f, -0.0f)};
    for (const float4& q : rotations)
    {
        values.m_QuaternionValues[0] = q;
        WriteTransformBindings(bindings, values);
        // Summed in the same order as in the writer, since another order could round differently
        // and the bits would no longer match.
        const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        const float scale = 1.0f / std::sqrt(lengthSquared);
        const Quaternionf expected = lengthSquared > 0.0f ? Quaternionf(q.x * scale, q.y * scale, q.z * scale, q.w * scale)
                                                          : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        const Quaternionf written = bone.GetLocalRotation();
        // Compares bits, which is stricter than comparing floats: 0 and -0 would count as
        // different.
        EXPECT_EQ(std::memcmp(&written, &expected, sizeof(written)), 0) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

// Rotations written with their transforms' positions, four at a time and then one by one, come
// out bit for bit as a lone rotation does.
TEST_F(GenericBindingTest, RotationsWrittenWithTheirPositionsAreNormalisedAsALoneOne)
{
    const char* const names[] = {"B0", "B1", "B2", "B3", "B4"};
    std::vector<Transform*> bones;
    for (const char* name : names)
        bones.push_back(&Add(Root(), name));
    // Each position is directly followed by the rotation of the same transform, which is what
    // allows the two to be written as a pair.
    SetFixture set({}, {},
                   {TransformAt("B0", kBindTransformPosition), TransformAt("B0", kBindTransformRotation), TransformAt("B1", kBindTransformPosition),
                    TransformAt("B1", kBindTransformRotation), TransformAt("B2", kBindTransformPosition), TransformAt("B2", kBindTransformRotation),
                    TransformAt("B3", kBindTransformPosition), TransformAt("B3", kBindTransformRotation), TransformAt("B4", kBindTransformPosition),
                    TransformAt("B4", kBindTransformRotation)});
    AnimatorGenericBindings& bindings = *Bind(set);
    ASSERT_TRUE(bindings.m_TransformWritesPaired);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    // The fourth has squares that sum to about 5.6e38, beyond the largest float, so the length
    // becomes infinite and the scale zero. The first four fill one group, and the fifth goes
    // through the single path.
    const float4 rotations[] = {float4(0.3f, -1.7f, 2.9f, 0.01f), float4(-0.0f, 0.0f, 0.0f, -0.0f), float4(1e-3f, 2e-3f, -3e-3f, 4e-3f),
                                float4(1e19f, -3e18f, 7e18f, 2e19f), float4(0.5f, 0.5f, -0.5f, 0.25f)};
    for (uint32_t i = 0; i < 5; ++i)
    {
        values.m_PositionValues[i] = float4(float(i), 0, 0, 0);
        values.m_QuaternionValues[i] = rotations[i];
    }
    WriteTransformBindings(bindings, values);
    for (uint32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const float4& q = rotations[i];
        const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        const float scale = 1.0f / std::sqrt(lengthSquared);
        const Quaternionf expected = lengthSquared > 0.0f ? Quaternionf(q.x * scale, q.y * scale, q.z * scale, q.w * scale)
                                                          : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        const Quaternionf written = bones[i]->GetLocalRotation();
        EXPECT_EQ(std::memcmp(&written, &expected, sizeof(written)), 0);
        // The positions have to arrive too, each at its own transform.
        EXPECT_EQ(bones[i]->GetLocalPosition().x, float(i));
    }
}

// Four rotations written at once come out bit for bit as each written alone, at the edges too:
// zero, underflowing, overflowing, infinite and not-a-number components.
TEST_F(GenericBindingTest, RotationsWrittenFourAtOnceMatchLoneOnesAtTheEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Squaring 1e-30 underflows to zero and 1e-20 gives about 1e-40, below the normal range, while
    // 3e19 overflows. These are the inputs where a four-wide calculation could part from a scalar
    // one.
    const float4 rotations[] = {float4(0.0f, -0.0f, 0.0f, -0.0f), float4(1e-30f, -1e-30f, 1e-30f, 1e-30f), float4(1e-20f, 0.0f, 0.0f, 0.0f),
                                float4(1e19f, -3e19f, 7e18f, 2e19f), float4(infinity, 0.0f, 0.0f, 1.0f), float4(nan, 0.0f, 0.0f, 1.0f),
                                float4(0.5f, -0.5f, 0.5f, 2.0f), float4(1.4e-45f, 0.0f, 0.0f, 0.0f)};
    const char* const names[] = {"B0", "B1", "B2", "B3"};
    std::vector<Transform*> bones;
    std::vector<TransformBinding> pairs;
    for (const char* name : names)
    {
        bones.push_back(&Add(Root(), name));
        pairs.push_back(TransformAt(name, kBindTransformPosition));
        pairs.push_back(TransformAt(name, kBindTransformRotation));
    }
    // Written out one by one because the fixture takes an initializer list and not a vector.
    SetFixture together({}, {}, {pairs[0], pairs[1], pairs[2], pairs[3], pairs[4], pairs[5], pairs[6], pairs[7]});
    SetFixture alone({}, {}, {TransformAt("B0", kBindTransformRotation)});
    AnimatorGenericBindings& four = *Bind(together);
    AnimatorGenericBindings& one = *Bind(alone);
    ASSERT_TRUE(four.m_TransformWritesPaired);
    // A rotation without a position can't be paired, so this set is sure to take the other path.
    ASSERT_FALSE(one.m_TransformWritesPaired);
    // The eight rotations are tried as two full groups of four.
    for (size_t first = 0; first + 4 <= std::size(rotations); first += 4)
    {
        ValueArray& values = *four.m_ControllerBindings->m_Defaults;
        for (uint32_t i = 0; i < 4; ++i)
            values.m_QuaternionValues[i] = rotations[first + i];
        WriteTransformBindings(four, values);
        for (uint32_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(first + i);
            // Has to be a copy: the lone write below goes to the first bone, which in the first
            // round is the bone just read.
            const Quaternionf written = bones[i]->GetLocalRotation();
            ValueArray& lone = *one.m_ControllerBindings->m_Defaults;
            lone.m_QuaternionValues[0] = rotations[first + i];
            WriteTransformBindings(one, lone);
            const Quaternionf expected = bones[0]->GetLocalRotation();
            // A bitwise comparison also works for not-a-number values, which never compare equal
            // as floats.
            EXPECT_EQ(std::memcmp(&written, &expected, sizeof(written)), 0);
        }
    }
}

// Writes are settled as they go only where each target is a transform written once through the
// plain stores, never once a target is destroyed, and only under a parent with nothing pending
// whose children are the written transforms alone; where refused, nothing is written.
TEST_F(GenericBindingTest, WritesSettledAsTheyGoOnlyWhereEachTargetIsAQuietChildWrittenOnce)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(Root(), "B");
    // Listeners are switched off, because one in the hierarchy is a reason to refuse, as shown
    // further down.
    for (Transform* transform : {&Root(), &a, &b})
        transform->SetHasChangeListener(0);
    const TransformBinding aPosition = TransformAt("A", kBindTransformPosition), aRotation = TransformAt("A", kBindTransformRotation);
    const TransformBinding bPosition = TransformAt("B", kBindTransformPosition), bRotation = TransformAt("B", kBindTransformRotation);
    SetFixture paired({}, {}, {aPosition, aRotation, bPosition, bRotation});
    // Pairs up as the first set does, but writes A twice, so it doesn't count as written once.
    SetFixture twice({}, {}, {aPosition, aRotation, aPosition, aRotation});
    SetFixture scaled({}, {}, {aPosition, aRotation, bPosition, bRotation, TransformAt("B", kBindTransformScale)});
    // Here each position is followed by the rotation of the other transform, so the writes do not
    // pair.
    SetFixture crossed({}, {}, {aPosition, bRotation, bPosition, aRotation});
    struct Case
    {
        const char* name;
        SetFixture* set;
        bool once;
    };
    for (const Case& c : {Case{"paired", &paired, true}, Case{"twice", &twice, false}, Case{"scaled", &scaled, false}, Case{"crossed", &crossed, false}})
    {
        SCOPED_TRACE(c.name);
        AnimatorGenericBindings& bindings = *Bind(*c.set);
        EXPECT_EQ(bindings.m_TransformWritesPairedOnce, c.once);
        ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
        // Slot 0 gets 7, so A shows 7 after a write and 0 after a refusal.
        for (uint32_t i = 0; i < values.m_PositionCount; ++i)
            values.m_PositionValues[i] = float4(float(i + 7), 0, 0, 0);
        // The rounds share the same transforms, so position and changed flag are put back first.
        a.SetLocalPosition(Vector3f(0, 0, 0));
        a.SetHasChanged(false);
        // Values and parent have to be noted before such a write; without that even a set that
        // qualifies is refused.
        EXPECT_FALSE(WriteAndSettleQuietChildren(bindings)) << "nothing noted";
        NoteQuietChildrenSources(bindings, values, Root());
        EXPECT_EQ(WriteAndSettleQuietChildren(bindings), c.once);
        EXPECT_EQ(a.GetLocalPosition().x, c.once ? 7.0f : 0.0f);
        EXPECT_EQ(a.GetHasChanged(), c.once);
        // Zero in both outcomes: a settled write leaves nothing pending, and a refused one touches
        // nothing.
        EXPECT_EQ(a.GetPendingChanges(), 0);
    }
    AnimatorGenericBindings& bindings = *Bind(paired);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    values.m_PositionValues[0] = float4(9, 0, 0, 0);
    const uint32_t rotations = values.m_QuaternionCount;
    // Lowered only while the source is noted. It then has room for one rotation where two are to
    // be written, and restoring the count afterwards does not make up for that.
    values.m_QuaternionCount = 1;
    NoteQuietChildrenSources(bindings, values, Root());
    values.m_QuaternionCount = rotations;
    EXPECT_FALSE(WriteAndSettleQuietChildren(bindings)) << "values without room for the writes";
    // Noted again with the full count; the remaining steps all rely on this one call.
    NoteQuietChildrenSources(bindings, values, Root());
    // The deferred setter leaves a change pending on the parent, which its children would still
    // have to learn of.
    Root().SetLocalPositionDeferred(Vector3f(0, 1, 0));
    EXPECT_FALSE(WriteAndSettleQuietChildren(bindings)) << "the parent moved";
    EXPECT_NE(a.GetLocalPosition().x, 9.0f);
    // Passes the parent's change on, so that the next refusal has the extra child as its only
    // cause.
    Root().SendChangedToChildren();
    Transform& rect = Add(Root(), "R", true);
    EXPECT_FALSE(WriteAndSettleQuietChildren(bindings)) << "another child";
    DestroyObjectImmediately(rect.GetGameObjectPtr(), false);
    Transform& above = *MakeGameObject("Above")->GetTransform();
    Root().SetParent(&above, kLocalPositionStays);
    // The new parent may have left changes pending, so they are sent before the listener is tried.
    Root().SendChangedToChildren();
    above.SetHasChangeListener(1);
    EXPECT_FALSE(WriteAndSettleQuietChildren(bindings)) << "a listener above";
    above.SetHasChangeListener(0);
    // With the disturbances gone the source noted earlier is still valid, and the 9 held back so
    // far arrives.
    EXPECT_TRUE(WriteAndSettleQuietChildren(bindings));
    EXPECT_EQ(a.GetLocalPosition().x, 9.0f);
    SetFixture withRect({}, {}, {aPosition, aRotation, TransformAt("R2", kBindTransformPosition), TransformAt("R2", kBindTransformRotation)});
    // Added only now, since a set holds hashes and finds its transforms when it is bound.
    Add(Root(), "R2", true);
    EXPECT_FALSE(Bind(withRect)->m_TransformWritesPairedOnce) << "a rect transform";
    DestroyObjectImmediately(b.GetGameObjectPtr(), false);
    // The existing bindings lose the property as soon as one of their targets is gone, without a
    // new bind.
    EXPECT_FALSE(bindings.m_TransformWritesPairedOnce) << "a target destroyed";
}

// With a human avatar, curves of human bones stay unbound and the bones take their values from the
// pose; transforms beyond the human skeleton still bind directly.
TEST_F(GenericBindingTest, HumanBonesAreLeftToThePose)
{
    Transform& hips = Add(Root(), "Hips");
    Transform& spine = Add(hips, "Spine");
    Transform& prop = Add(spine, "Prop");
    Skeleton* skeleton = CreateSkeleton(4, 0, m_Blob);
    const uint32_t ids[] = {0, TorvaneCRC32("Hips"), TorvaneCRC32("Hips/Spine"), TorvaneCRC32("Hips/Spine/Prop")};
    for (uint32_t i = 0; i < 4; ++i)
    {
        skeleton->m_ID[i] = ids[i];
        // Makes a single chain: the first node has parent -1, and each later one hangs on the node
        // before it.
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
    }
    // Holds Hips and Spine only, so Prop is part of the avatar's skeleton but not human.
    Skeleton* humanSkeleton = CreateSkeleton(2, 0, m_Blob);
    humanSkeleton->m_ID[0] = ids[1];
    humanSkeleton->m_ID[1] = ids[2];
    humanSkeleton->m_Node[1].m_ParentId = 0;
    Human* human = New<Human>(m_Blob);
    human->m_Skeleton.Set(humanSkeleton);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, CreateSkeletonPose(*skeleton, m_Blob), nullptr, human, nullptr, -1, xform(), m_Blob);
    ASSERT_TRUE(IsHumanAvatarConstant(*avatar));

    SetFixture set({}, {}, {TransformAt("Hips", kBindTransformRotation), TransformAt("Hips/Spine/Prop", kBindTransformPosition)});
    AnimatorGenericBindings& bindings = *Bind(set, false, avatar);
    EXPECT_EQ(bindings.m_Transforms[0].targetObject, nullptr);
    EXPECT_EQ(bindings.m_Transforms[1].targetObject, &prop);
    // Index 3 is Prop, whose position is the first position value.
    EXPECT_EQ(bindings.m_ControllerBindings->m_SkeletonValueIndices[3].position, 0);
    // Hips has a rotation curve in the set, yet the skeleton is given no value for it.
    EXPECT_EQ(bindings.m_ControllerBindings->m_SkeletonValueIndices[1].rotation, -1);

    AvatarBindings* bones = CreateAvatarBindings(Root(), *avatar, m_Allocator);
    ASSERT_EQ(bones->m_BoneCount, 4u);
    EXPECT_EQ(bones->m_Bones[0], &Root());
    EXPECT_EQ(bones->m_Bones[1], &hips);
    EXPECT_EQ(bones->m_Bones[2], &spine);
    // The list has one entry per skeleton node. Prop is bound by its own curve, so its entry is
    // empty and the pose leaves it alone.
    EXPECT_EQ(bones->m_Bones[3], nullptr);
    EXPECT_EQ(bones->m_BoneChangeMask, uint32_t(kPositionChanged | kRotationChanged));
    EXPECT_EQ(bones->m_RootObject, Root().GetGameObject().GetInstanceID());
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, m_Blob);
    // Put in to show that the root's pose is not written: its position is still 0 at the end.
    pose->m_X[0].t = float4(9, 9, 9, 0);
    pose->m_X[2].t = float4(0, 1, 0, 0);
    // A zero rotation, which has to arrive as the identity.
    pose->m_X[2].q = float4(0, 0, 0, 0);
    WriteBoneTransforms(*bones, *pose);
    EXPECT_EQ(spine.GetLocalPosition().y, 1.0f);
    EXPECT_EQ(spine.GetLocalRotation().w, 1.0f);
    EXPECT_EQ(Root().GetLocalPosition().x, 0.0f);
    // Released by hand, because tear-down only knows the bindings made by Bind.
    DestroyAvatarBindings(bones, m_Allocator);
}

// Constant curves that equal the scene need no evaluation. The list is cut after the last one that
// differs, so one that matches can still be kept if it stands earlier.
TEST_F(GenericBindingTest, ConstantTransformsAreEvaluatedUpToTheLastThatDiffers)
{
    struct Case
    {
        float c;
        size_t evaluated;
        bool constantsAreDefaults;
    };
    // A animated; B, C and D constant; B and D equal their transforms.
    for (const Case& c : {Case{9.0f, 3, false}, Case{5.000005f, 1, true}})
    {
        SCOPED_TRACE(c.c);
        Transform& b = Add(Root(), "B");
        Transform& cTransform = Add(Root(), "C");
        Transform& d = Add(Root(), "D");
        Add(Root(), "A");
        b.SetLocalPosition(Vector3f(1, 2, 3));
        cTransform.SetLocalPosition(Vector3f(5, 5, 5));
        d.SetLocalPosition(Vector3f(4, 5, 6));
        // One animated transform, then three constant ones with three floats each in the order B,
        // C, D.
        SetFixture set({}, {},
                       {TransformAt("A", 1), TransformAt("B", 1), TransformAt("C", 1), TransformAt("D", 1)}, 1,
                       {1, 2, 3, c.c, 5, 5, 4, 5, 6});
        AnimatorGenericBindings& bindings = *Bind(set, true);
        EXPECT_EQ(bindings.m_TransformCount, c.evaluated);
        EXPECT_EQ(bindings.m_ConstantsAreDefaults, c.constantsAreDefaults);
        EXPECT_EQ(bindings.m_ControllerBindings->m_Values->m_Count, uint32_t(c.evaluated));
        // Without the optimisation all four are kept, and the constants aren't reported as equal
        // even where they are.
        AnimatorGenericBindings& all = *Bind(set, false);
        EXPECT_EQ(all.m_TransformCount, 4u);
        EXPECT_FALSE(all.m_ConstantsAreDefaults);
        // Iterates over a copy, since destroying a child changes the list. The children have to go
        // because the next round adds the same names, and a path takes the first match.
        for (Transform* child : std::vector<Transform*>(Root().GetChildren().begin(), Root().GetChildren().end()))
            DestroyObjectImmediately(child->GetGameObjectPtr(), false);
    }
}

// Each entry of the table is one float curve with the bind type and default value expected for it.
// Two object references of a script follow as integer curves.
TEST_F(GenericBindingTest, FieldsActiveFlagsAndScriptFieldsBind)
{
    Transform& a = Add(Root(), "A");
    auto& fields = AddComponentOf<BoundFields>(a, kBoundFieldsClassID);
    fields.m_Weight = 0.5f;
    fields.m_Lit = true;
    MonoBehaviour* script = AddBehaviour(a.GetGameObject(), "AnimatedScript");
    ScriptingObject* instance = script->GetInstance();
    ScriptingClass* scriptClass = script->GetClass();
    ScriptingSetFieldByName(instance, scriptClass, "weight", 0.25f);
    GenericBinding scriptFloat = Property("A", 114, "weight");
    // A script curve also names its script asset, and the copies made below inherit that along
    // with path and class.
    scriptFloat.script = PPtr<Object>(script->GetScript().GetInstanceID());
    GenericBinding scriptBool = scriptFloat;
    scriptBool.attribute = TorvaneCRC32("lit");
    GenericBinding scriptSprite = scriptFloat;
    scriptSprite.attribute = TorvaneCRC32("icon");
    // Marks an object reference, whose value is an instance ID and so travels with the integers.
    scriptSprite.isPPtrCurve = 1;
    GenericBinding scriptPartner = scriptSprite;
    scriptPartner.attribute = TorvaneCRC32("partner");

    struct Case
    {
        GenericBinding binding;
        int32_t bindType;
        float defaultValue;
    };
    // The bound ones read their default from the target, such as 0.5 from m_Weight. Unbound ones
    // give 0: a field flagged as not animatable, a byte without the bool flag, an unknown name or
    // path, an animator parameter, and the active flag of the root itself.
    const Case cases[] = {
        {Property("A", kBoundFieldsClassID, "m_Weight"), kBindFloat, 0.5f},
        {Property("A", kBoundFieldsClassID, "m_Hidden"), kUnboundCurve, 0.0f},
        {Property("A", kBoundFieldsClassID, "m_Lit"), kBindFloatToBool, 1.0f},
        {Property("A", kBoundFieldsClassID, "m_Flag"), kBindFloatToBool, 0.0f},
        {Property("A", kBoundFieldsClassID, "m_Plain"), kUnboundCurve, 0.0f},
        {Property("A", kBoundFieldsClassID, "m_Missing"), kUnboundCurve, 0.0f},
        {Property("A", 1, "m_IsActive"), kBindGameObjectActive, 1.0f},
        {Property("", 1, "m_IsActive"), kUnboundCurve, 0.0f},
        {Property("", kAnimatorClass, "Speed"), kUnboundCurve, 0.0f},
        {Property("Nowhere", kBoundFieldsClassID, "m_Weight"), kUnboundCurve, 0.0f},
        {scriptFloat, kBindFloat, 0.25f},
        {scriptBool, kBindFloatToBool, 0.0f},
    };
    std::vector<GenericBinding> floats;
    for (const Case& c : cases)
        floats.push_back(c.binding);
    SetFixture set({}, {scriptSprite, scriptPartner}, {});
    set.floats = floats;
    // The vector was replaced, so the pointer and the count taken in the constructor have to be
    // renewed.
    set.bindings.floatBindingsCount = floats.size();
    set.bindings.floatBindings = set.floats.data();
    // The layout made by the constructor knew two integers and no floats. The new one has 12
    // floats and then the integers at 12 and 13, with slots 0 and 1.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, uint32_t(floats.size() + 2), set.blob);
    for (uint32_t i = 0; i < 2; ++i)
    {
        values->m_ValueArray[floats.size() + i].m_Type = kInt32Type;
        values->m_ValueArray[floats.size() + i].m_Index = i;
    }
    set.bindings.animationSet->m_DynamicFullValuesConstant = values;

    AnimatorGenericBindings& bindings = *Bind(set);
    const ValueArray& defaults = *bindings.m_ControllerBindings->m_Defaults;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(bindings.m_Floats[i].bindType, cases[i].bindType);
        EXPECT_EQ(defaults.m_FloatValues[i], cases[i].defaultValue);
    }
    // A plain field is bound by its address inside the component.
    EXPECT_EQ(bindings.m_Floats[0].targetPtr, &fields.m_Weight);
    // Entry 6 is the active flag, which belongs to the game object and not to one of its
    // components.
    EXPECT_EQ(bindings.m_Floats[6].targetObject, &a.GetGameObject());
    // A script's reference to an engine type binds, one to a behaviour type does not.
    EXPECT_EQ(bindings.m_Ints[0].bindType, int32_t(kBindScriptObjectReference));
    EXPECT_EQ(bindings.m_Ints[0].targetObject, script);
    EXPECT_EQ(bindings.m_Ints[1].bindType, int32_t(kUnboundCurve));
    auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(sprite->GetInstanceID());
    EXPECT_TRUE(SetBoundPPtrValue(bindings.m_Ints[0], sprite->GetInstanceID()));
    // Setting the same reference again reports no change.
    EXPECT_FALSE(SetBoundPPtrValue(bindings.m_Ints[0], sprite->GetInstanceID()));
    EXPECT_EQ(GetBoundPPtrValue(bindings.m_Ints[0]), sprite->GetInstanceID());
    ScriptingField* icon = ScriptingClassGetField(scriptClass, "icon");
    // Reads the script's memory at the field's offset, to show that it holds the wrapper of the
    // sprite and not its ID.
    EXPECT_EQ(*reinterpret_cast<ScriptingObject**>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(icon)),
              GetOrCreateScriptingWrapper(sprite));
}

// Changed targets are awakened per run of neighbouring curves with the same target, not per curve.
// The values also probe the threshold of 0.001 around which a float turns into true.
TEST_F(GenericBindingTest, WrittenValuesCrossTheirThresholdsAndWakeEachTargetOncePerRun)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(Root(), "B");
    auto& first = AddComponentOf<BoundFields>(a, kBoundFieldsClassID);
    auto& second = AddComponentOf<BoundFields>(b, kBoundFieldsClassID);
    SetFixture set({Property("A", kBoundFieldsClassID, "m_Weight"), Property("A", kBoundFieldsClassID, "m_Lit"),
                    Property("B", kBoundFieldsClassID, "m_Weight"), Property("A", kBoundFieldsClassID, "m_Other"),
                    Property("B", 1, "m_IsActive")},
                   {}, {});
    AnimatorGenericBindings& bindings = *Bind(set);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    values.m_FloatValues[0] = 1.0f;
    // Just above the threshold, so it counts as true; exactly 0.001 for the last curve does not,
    // which deactivates B.
    values.m_FloatValues[1] = 0.0011f;
    values.m_FloatValues[2] = 2.0f;
    values.m_FloatValues[3] = 3.0f;
    values.m_FloatValues[4] = 0.001f;
    WriteFloatBindings(bindings, values);
    EXPECT_EQ(first.m_Weight, 1.0f);
    EXPECT_TRUE(first.m_Lit);
    EXPECT_EQ(second.m_Weight, 2.0f);
    EXPECT_EQ(first.m_Other, 3.0f);
    EXPECT_FALSE(b.GetGameObject().IsSelfActive());
    // A, then B, then A again: three runs.
    EXPECT_EQ(first.m_AnimationAwakes, 2);
    EXPECT_EQ(second.m_AnimationAwakes, 1);
    WriteFloatBindings(bindings, values);
    // The second write brings the same values, so nothing changes and no one is awakened.
    EXPECT_EQ(first.m_AnimationAwakes, 2);

    struct Case
    {
        float value;
        bool lit;
        bool changed;
    };
    // The size decides and not the sign: -0.0011 is true. Going on to -0.5 leaves the bool as it
    // was and reports no change.
    for (const Case& c : {Case{0.001f, false, true}, Case{-0.0011f, true, true}, Case{-0.5f, true, false}, Case{0.0f, false, true}})
        EXPECT_EQ(SetBoundFloatValue(bindings.m_Floats[1], c.value), c.changed) << c.value;
    EXPECT_FALSE(first.m_Lit);
    // Below zero but beyond the threshold, so it activates the object again.
    values.m_FloatValues[4] = -0.002f;
    WriteFloatBindings(bindings, values);
    EXPECT_TRUE(b.GetGameObject().IsSelfActive());
}

// Answers every read with its own number.
class NumberBinding final : public IAnimationBinding
{
public:
    explicit NumberBinding(float number) : m_Number(number) {}
    float GetFloatValue(const BoundCurve&) const override { return m_Number; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char*, bool, GenericBinding&) const override { return false; }
    int BindValue(Object&, const GenericBinding&, uint32_t&) const override { return kBoundFloat; }

private:
    float m_Number;
};

TEST(GenericBindingRegistryTests, NumbersOutsideTheTableAreRefusedAndALaterBindingWins)
{
    GenericBindingRegistry registry;
    NumberBinding first(1.0f), second(2.0f);
    EXPECT_TRUE(registry.RegisterCustomBinding(kBoundFieldsClassID, 3, &first));
    // The same number may be registered again. The lookup then gives the later binding, while the
    // list of registrations keeps both.
    EXPECT_TRUE(registry.RegisterCustomBinding(kBoundFieldsClassID, 3, &second));
    EXPECT_EQ(registry.GetCustomBinding(3), &second);
    // The count is one past the last valid number and so the smallest one that is too large.
    EXPECT_FALSE(registry.RegisterCustomBinding(kBoundFieldsClassID, kCustomBindingCount, &first));
    EXPECT_FALSE(registry.RegisterCustomBinding(kBoundFieldsClassID, -1, &first));
    EXPECT_EQ(registry.GetCustomBinding(kCustomBindingCount), nullptr);
    // Only the two accepted calls are listed; the refused ones leave no trace.
    ASSERT_EQ(registry.GetRegistrations().size(), 2u);
    EXPECT_EQ(registry.GetRegistrations()[1].bindingType, 3);
    EXPECT_EQ(registry.GetActiveFlagHash(), TorvaneCRC32("m_IsActive"));
}

// A curve with a custom number is read and written through the registered binding: a script's
// enabled flag as a float and a renderer's sprite as an instance ID.
TEST_F(GenericBindingTest, CustomBindingsComeThroughTheRegistry)
{
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    ASSERT_NE(registry, nullptr);
    // The script enabled flag and the sprite renderer's sprite registered at class start-up.
    EXPECT_NE(registry->GetCustomBinding(24), nullptr);
    EXPECT_NE(registry->GetCustomBinding(23), nullptr);
    EXPECT_NE(registry->GetCustomBinding(21), nullptr);

    Transform& a = Add(Root(), "A");
    auto& renderer = AddComponentOf<SpriteRenderer>(a, kSpriteRendererClass);
    MonoBehaviour* script = AddBehaviour(a.GetGameObject(), "AnimatedScript");
    auto* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(sprite->GetInstanceID());
    GenericBinding spriteCurve = Property("A", kSpriteRendererClass, "m_Sprite", 23);
    // Puts the sprite among the object references, so its value is found in the integer array.
    spriteCurve.isPPtrCurve = 1;
    GenericBinding enabled = Property("A", 114, "m_Enabled", 24);
    enabled.script = PPtr<Object>(script->GetScript().GetInstanceID());
    SetFixture set({enabled}, {spriteCurve}, {});
    AnimatorGenericBindings& bindings = *Bind(set);
    // For a custom curve the bind type is the registered number itself.
    EXPECT_EQ(bindings.m_Floats[0].bindType, 24);
    EXPECT_EQ(bindings.m_Floats[0].targetObject, script);
    // The default is read through the custom binding: the script starts out enabled.
    EXPECT_EQ(bindings.m_ControllerBindings->m_Defaults->m_FloatValues[0], 1.0f);
    EXPECT_EQ(bindings.m_Ints[0].bindType, 23);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    values.m_FloatValues[0] = 0.0f;
    values.m_IntValues[0] = sprite->GetInstanceID();
    WriteFloatBindings(bindings, values);
    WriteIntBindings(bindings, values);
    EXPECT_FALSE(script->GetEnabled());
    EXPECT_EQ(renderer.GetSprite().GetInstanceID(), sprite->GetInstanceID());
}

// Bindings hold raw pointers to their targets, so destroying a target has to clear them at once;
// later writes then pass over those curves.
TEST_F(GenericBindingTest, ADestroyedTargetIsClearedAndSkipped)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(Root(), "B");
    AddComponentOf<BoundFields>(a, kBoundFieldsClassID);
    SetFixture set({Property("A", kBoundFieldsClassID, "m_Weight"), Property("B", 1, "m_IsActive")}, {}, {TransformAt("B", 1)});
    AnimatorGenericBindings& bindings = *Bind(set);
    ASSERT_EQ(bindings.m_Floats[0].bindType, int32_t(kBindFloat));
    // Only the component is destroyed; its game object stays.
    DestroyObjectImmediately(a.GetGameObject().QueryComponentByType(kBoundFieldsClassID), false);
    EXPECT_EQ(bindings.m_Floats[0].bindType, int32_t(kUnboundCurve));
    EXPECT_EQ(bindings.m_Floats[0].targetPtr, nullptr);
    DestroyObjectImmediately(b.GetGameObjectPtr(), false);
    EXPECT_EQ(bindings.m_Transforms[0].targetObject, nullptr);
    // B was the target of a float curve and of a transform curve, and both have to be cleared.
    EXPECT_EQ(bindings.m_Floats[1].targetObject, nullptr);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    values.m_FloatValues[0] = 4.0f;
    // No result is left to compare: the writes just have to get past the cleared curves.
    WriteFloatBindings(bindings, values);
    WriteTransformBindings(bindings, values);
}

// Each transform curve keeps the value it was bound to after another curve's target is destroyed.
TEST_F(GenericBindingTest, TransformsKeepTheirOwnValuesAfterAnEarlierTargetIsDestroyed)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(Root(), "B");
    Transform& c = Add(Root(), "C");
    // A holds position 0 and rotation 0, B position 1 and rotation 1, and C the only scale.
    SetFixture set({}, {},
                   {TransformAt("A", kBindTransformPosition), TransformAt("A", kBindTransformRotation), TransformAt("B", kBindTransformPosition),
                    TransformAt("B", kBindTransformRotation), TransformAt("C", kBindTransformScale)});
    AnimatorGenericBindings& bindings = *Bind(set);
    ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
    values.m_PositionValues[0] = float4(1, 0, 0, 0);
    values.m_PositionValues[1] = float4(2, 0, 0, 0);
    values.m_QuaternionValues[0] = float4(0, 0, 0, 3);
    values.m_QuaternionValues[1] = float4(0, 4, 0, 0);
    values.m_ScaleValues[0] = float4(5, 5, 5, 1);
    DestroyObjectImmediately(a.GetGameObjectPtr(), false);
    WriteTransformBindings(bindings, values);
    // Had the writes closed up after A was dropped, B would have received position 0 and its x
    // would be 1.
    EXPECT_EQ(b.GetLocalPosition().x, 2.0f);
    EXPECT_EQ(b.GetLocalRotation().y, 1.0f);
    EXPECT_EQ(c.GetLocalScale().x, 5.0f);
}

// Whether or not a dropped curve (of the root or of no target) comes before a write, each target
// gets the value of its own curve.
TEST_F(GenericBindingTest, EachWriteReadsItsOwnValueWhetherOrNotAnEarlierCurveWasDropped)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(Root(), "B");
    const TransformBinding bPosition = TransformAt("B", kBindTransformPosition), bRotation = TransformAt("B", kBindTransformRotation);
    // Nothing is dropped here, so each write stands at the same place as its value and can be read
    // in place. In the next two sets the first two curves are dropped and B's values sit one slot
    // further.
    SetFixture bThenA({}, {}, {bPosition, bRotation, TransformAt("A", kBindTransformPosition), TransformAt("A", kBindTransformRotation)});
    SetFixture rootFirst({}, {}, {TransformAt("", kBindTransformPosition), TransformAt("", kBindTransformRotation), bPosition, bRotation});
    SetFixture missingFirst({}, {}, {TransformAt("Missing", kBindTransformPosition), TransformAt("Missing", kBindTransformRotation), bPosition, bRotation});
    struct Case
    {
        const char* name;
        SetFixture* set;
        bool inPlace;
    };
    for (const Case& c : {Case{"B then A", &bThenA, true}, Case{"root first", &rootFirst, false}, Case{"missing first", &missingFirst, false}})
    {
        SCOPED_TRACE(c.name);
        AnimatorGenericBindings& bindings = *Bind(*c.set);
        EXPECT_EQ(bindings.m_TransformWritesInPlace, c.inPlace);
        ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
        // B owns slot 0 where it comes first, and slot 1 where dropped curves hold slot 0.
        const uint32_t ofB = c.inPlace ? 0 : 1;
        values.m_PositionValues[ofB] = float4(6, 0, 0, 0);
        values.m_QuaternionValues[ofB] = float4(0, 0, 2, 0);
        // The other slot gets different values, so a write that read the wrong slot would show as
        // 8 in place of 6.
        values.m_PositionValues[1 - ofB] = float4(8, 0, 0, 0);
        values.m_QuaternionValues[1 - ofB] = float4(3, 0, 0, 0);
        WriteTransformBindings(bindings, values);
        EXPECT_EQ(b.GetLocalPosition().x, 6.0f);
        EXPECT_EQ(b.GetLocalRotation().z, 1.0f);
        if (c.inPlace)
        {
            EXPECT_EQ(a.GetLocalPosition().x, 8.0f);
            EXPECT_EQ(a.GetLocalRotation().x, 1.0f);
        }
    }
}

// A transform's position and rotation are written together only when every position's target is
// the target of the rotation at its place; either way each target gets its own curves' values.
TEST_F(GenericBindingTest, PositionsAndRotationsReachTheirOwnTargetsPairedOrNot)
{
    Transform& a = Add(Root(), "A");
    Transform& b = Add(Root(), "B");
    const TransformBinding aPosition = TransformAt("A", kBindTransformPosition), aRotation = TransformAt("A", kBindTransformRotation);
    const TransformBinding bPosition = TransformAt("B", kBindTransformPosition), bRotation = TransformAt("B", kBindTransformRotation);
    SetFixture paired({}, {}, {aPosition, aRotation, bPosition, bRotation, TransformAt("B", kBindTransformScale)});
    SetFixture crossed({}, {}, {aPosition, bRotation, bPosition, aRotation});
    // Two positions but one rotation: the first rotation belongs to B while the first position
    // belongs to A.
    SetFixture positionOnly({}, {}, {aPosition, bPosition, bRotation});
    struct Case
    {
        const char* name;
        SetFixture* set;
        bool paired;
        // Per target, its position's x and its rotation.
        float aX;
        Quaternionf aRotation;
        float bX;
        Quaternionf bRotation;
    };
    // The expected rotations after normalising: slot 0 gets (0, 0, 3, 0) and becomes first, slot 1
    // gets (0, 5, 0, 0) and becomes second. In the crossed set slot 0 belongs to B, so A ends with
    // second.
    const Quaternionf first(0, 0, 1, 0), second(0, 1, 0, 0), identity(0, 0, 0, 1);
    for (const Case& c : {Case{"paired", &paired, true, 1.0f, first, 2.0f, second}, Case{"crossed", &crossed, false, 1.0f, second, 2.0f, first},
                          Case{"a position alone", &positionOnly, false, 1.0f, identity, 2.0f, first}})
    {
        SCOPED_TRACE(c.name);
        // The last set has no rotation curve for A, so a value left from an earlier round would
        // stay and be mistaken for a write.
        a.SetLocalRotation(Quaternionf(0, 0, 0, 1));
        AnimatorGenericBindings& bindings = *Bind(*c.set);
        // No curve is dropped in any of the three sets, so all of them read in place, whether
        // paired or not.
        EXPECT_TRUE(bindings.m_TransformWritesInPlace);
        EXPECT_EQ(bindings.m_TransformWritesPaired, c.paired);
        ValueArray& values = *bindings.m_ControllerBindings->m_Defaults;
        for (uint32_t i = 0; i < values.m_PositionCount; ++i)
            values.m_PositionValues[i] = float4(float(i + 1), 0, 0, 0);
        for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
            values.m_QuaternionValues[i] = i == 0 ? float4(0, 0, 3, 0) : float4(0, 5, 0, 0);
        if (values.m_ScaleCount != 0)
            values.m_ScaleValues[0] = float4(2, 2, 2, 1);
        WriteTransformBindings(bindings, values);
        EXPECT_EQ(a.GetLocalPosition().x, c.aX);
        EXPECT_EQ(b.GetLocalPosition().x, c.bX);
        for (const auto& [transform, expected] : {std::pair{&a, c.aRotation}, std::pair{&b, c.bRotation}})
        {
            const Quaternionf& rotation = transform->GetLocalRotation();
            EXPECT_EQ(rotation.x, expected.x);
            EXPECT_EQ(rotation.y, expected.y);
            EXPECT_EQ(rotation.z, expected.z);
            EXPECT_EQ(rotation.w, expected.w);
        }
        if (c.set == &paired)
            EXPECT_EQ(b.GetLocalScale().x, 2.0f);
    }
}

// In an optimised hierarchy the bones are no transforms of the scene. The few exposed ones hang
// directly under the root and are placed from the skeleton's pose in the root's space.
TEST_F(GenericBindingTest, AnOptimizedHierarchyPlacesItsExposedTransformsFromThePose)
{
    // Skeleton: the root, Hips, Hips/Hand; the exposed children Hand (by name) and Body (a
    // skinned mesh whose root bone is Hips); Other matches nothing.
    Transform& hand = Add(Root(), "Hand");
    Transform& body = Add(Root(), "Body");
    Add(Root(), "Other");
    auto& renderer = AddComponentOf<SkinnedMeshRenderer>(body, 137);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh->GetInstanceID());
    // Names Hips as the root bone, which is the only thing that connects Body with the skeleton.
    mesh->SetBoneNameHashes(nullptr, 0, TorvaneCRC32("Hips"));
    renderer.SetMesh(PPtr<Mesh>(mesh));
    Skeleton* skeleton = CreateSkeleton(3, 0, m_Blob);
    const uint32_t ids[] = {0, TorvaneCRC32("Hips"), TorvaneCRC32("Hips/Hand")};
    for (uint32_t i = 0; i < 3; ++i)
    {
        skeleton->m_ID[i] = ids[i];
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
    }
    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, m_Blob);
    defaultPose->m_X[2].t = float4(0, 0.5f, 0, 0);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, defaultPose, nullptr, nullptr, nullptr, -1, xform(), m_Blob);
    // Hashes of the bare names, next to the full paths above. The exposed Hand is not under Hips
    // in the scene, so its path does not match and the name has to.
    const uint32_t names[] = {0, TorvaneCRC32("Hips"), TorvaneCRC32("Hand")};
    SetValues<uint32_t>(m_Blob, avatar->m_SkeletonNameIDCount, avatar->m_SkeletonNameIDArray, {names[0], names[1], names[2]});

    AvatarBindings* avatarBindings = CreateAvatarBindingsOptimized(Root(), *avatar, m_Allocator);
    ASSERT_EQ(avatarBindings->m_ExposedCount, 2u);
    EXPECT_EQ(avatarBindings->m_BoneCount, 0u);
    EXPECT_EQ(avatarBindings->m_Exposed[0].transform, &hand);
    EXPECT_EQ(avatarBindings->m_Exposed[0].poseSourceIndex, 2);
    EXPECT_EQ(avatarBindings->m_Exposed[1].transform, &body);
    // Body itself is no bone, so it has no skeleton index, but it follows the pose of Hips at
    // index 1.
    EXPECT_EQ(avatarBindings->m_Exposed[1].skeletonIndex, -1);
    EXPECT_EQ(avatarBindings->m_Exposed[1].poseSourceIndex, 1);

    SetFixture set({}, {}, {TransformAt("Hips", kBindTransformScale), TransformAt("Hips/Hand", kBindTransformPosition)});
    AnimatorGenericBindings* bindings =
        CreateGenericBindingsOptimized(set.bindings, Root(), *avatar, *set.controller, *avatarBindings, false, m_Allocator, m_RarelyRead);
    ASSERT_NE(bindings, nullptr);
    // The curves reach the skeleton's values and not a transform, so none is bound directly.
    EXPECT_EQ(bindings->m_TransformCount, 0u);
    ASSERT_EQ(bindings->m_ExposedCount, 2u);
    // The only scale curve is that of Hips, the skeleton parent of Hand. Hand is flagged for it,
    // while Body, which follows Hips as a skinned mesh, is not.
    EXPECT_TRUE(bindings->m_ExposedScaleFlags[0]);
    EXPECT_FALSE(bindings->m_ExposedScaleFlags[1]);
    EXPECT_EQ(bindings->m_ControllerBindings->m_SkeletonValueIndices[2].position, 0);
    EXPECT_EQ(bindings->m_ControllerBindings->m_SkeletonValueIndices[1].scale, 0);
    // Taken from the avatar's default pose, since the scene has no transform at Hips/Hand to read
    // from.
    EXPECT_EQ(bindings->m_ControllerBindings->m_Defaults->m_PositionValues[0].y, 0.5f);

    SkeletonPose* global = CreateSkeletonPose(*skeleton, m_Blob);
    global->m_X[1].t = float4(0, 1, 0, 0);
    global->m_X[2].t = float4(1, 2, 3, 0);
    global->m_X[2].s = float4(2, 2, 2, 1);
    // The pose scales Hips by 5, but Body's scale has to stay 1, because its flag is not set.
    global->m_X[1].s = float4(5, 5, 5, 1);
    WriteExposedTransforms(*avatarBindings, *bindings, *global);
    // Compared with a tolerance, since a world position is computed through the parent.
    EXPECT_NEAR(hand.GetPosition().z, 3.0f, 1e-6f);
    EXPECT_EQ(hand.GetLocalScale().x, 2.0f);
    EXPECT_NEAR(body.GetPosition().y, 1.0f, 1e-6f);
    EXPECT_EQ(body.GetLocalScale().x, 1.0f);

    DestroyObjectImmediately(hand.GetGameObjectPtr(), false);
    EXPECT_EQ(avatarBindings->m_Exposed[0].transform, nullptr);
    // The entry of the destroyed Hand stays in the list with a null transform, and the write has
    // to pass over it.
    WriteExposedTransforms(*avatarBindings, *bindings, *global);
    // Both were created without Bind, so they are released here, the generic bindings before the
    // avatar bindings they were made from.
    DestroyGenericBindings(bindings, m_Allocator, m_RarelyRead);
    DestroyAvatarBindings(avatarBindings, m_Allocator);
}
} // namespace genericbindingtests

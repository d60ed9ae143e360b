/*
 * Builds animation sets from small hand-made clips over a sample controller and checks the
 * resulting values, curve maps, masks and sizes. The fixture keeps the input constants in m_Blobs
 * and the built sets in m_Allocator, which counts live blocks. Build remembers its latest set in
 * m_Built and TearDown destroys it, so a test that builds again must first destroy the earlier set
 * itself. The last two tests need no fixture: they fill single entries by hand and call the
 * curve-end and dense-row checks directly.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Animation/Torvane/Tests/ControllerTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
// Tracks the live blocks, so that a destroyed set is seen to leave nothing behind.
class TrackingAllocator final : public memory::Allocator
{
public:
    // TearDown runs before the fixture's members are destroyed, so by now the set must have
    // returned all its blocks.
    ~TrackingAllocator() { EXPECT_TRUE(m_Live.empty()); }
    void* Allocate(size_t size, size_t alignment) override
    {
        void* block = m_Backing.Allocate(size, alignment);
        m_Live.insert(block);
        return block;
    }
    void Deallocate(void* address) override
    {
        // erase returns how many entries it removed, so a block freed twice, or one that came from
        // elsewhere, gives 0 and fails the test.
        EXPECT_EQ(m_Live.erase(address), 1u);
        m_Backing.Deallocate(address);
    }

private:
    memory::TorvaneAllocator m_Backing{kMemAnimation};
    std::set<void*> m_Live;
};

// The tests use attributes 1, 2 and 3 for position, rotation and scale, which take three, four and
// three curves in the clip.
GenericBinding TransformCurve(const char* path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = TorvaneCRC32(path);
    binding.attribute = attribute;
    binding.classID = 4;
    return binding;
}

// The path keeps its default, so two properties made here with the same arguments describe the
// same value; a test wanting another object sets the path afterwards.
GenericBinding Property(uint16_t classID, const char* attribute, uint8_t customType = 0, uint8_t isPPtrCurve = 0)
{
    GenericBinding binding;
    binding.attribute = TorvaneCRC32(attribute);
    binding.classID = classID;
    binding.customType = customType;
    binding.isPPtrCurve = isPPtrCurve;
    return binding;
}

// A clip of sampled (dense) curves followed by constant ones, with its bindings.
struct TestClip
{
    // Curve indices follow the order of the bindings: each binding starts where the previous one
    // ended, first through the sampled curves, then through the constants. With 3 sampled curves
    // and 2 constants, the constants are curves 3 and 4.
    TestClip(memory::Allocator& allocator, uint32_t sampled, std::vector<float> constants, std::vector<GenericBinding> clipBindings)
        : bindings(std::move(clipBindings))
    {
        constant = CreateClipMuscleConstant(allocator);
        auto* clip = controllertest::New<Clip>(allocator);
        // Only the curve count is set and no samples are given, as the tests using this helper
        // check indices and counts, not sampled poses.
        clip->m_DenseClip.m_CurveCount = sampled;
        // The constants are copied into the allocator because the clip keeps a pointer and the
        // parameter vector ends with the constructor.
        float* data = memory::NewArray<float>(allocator, constants.size());
        std::copy(constants.begin(), constants.end(), data);
        clip->m_ConstantClip.dataSize = uint32_t(constants.size());
        clip->m_ConstantClip.data.Set(data);
        constant->m_Clip.Set(clip);
    }

    // The source points into this object, at its bindings and its reference, so the TestClip has
    // to stay alive and in place for as long as those pointers are read.
    AnimationSetClipSource Source(const char* name = "clip") const
    {
        AnimationSetClipSource source;
        source.constant = constant;
        source.bindings = bindings.data();
        source.bindingCount = bindings.size();
        source.objectReferences = &reference;
        source.name = name;
        return source;
    }

    ClipMuscleConstant* constant = nullptr;
    std::vector<GenericBinding> bindings;
    PPtr<Object> reference;
};

// A null map becomes an empty vector, so a missing map shows up as a failed comparison instead of
// a read through null. The caller supplies the length, since the map does not carry one.
std::vector<int16_t> Map(const int16_t* map, size_t count)
{
    return map != nullptr ? std::vector<int16_t>(map, map + count) : std::vector<int16_t>();
}

std::vector<bool> Mask(const OffsetPtr<bool>& values, uint32_t count)
{
    return values.IsNull() ? std::vector<bool>() : std::vector<bool>(values.Get(), values.Get() + count);
}

class AnimationSetTest : public testing::Test
{
protected:
    // The previous m_Built is overwritten, not destroyed. A set left behind this way would be
    // caught as live blocks by the tracking allocator.
    AnimationSetBindings* Build(std::initializer_list<AnimationSetClipSource> clips)
    {
        std::vector<AnimationSetClipSource> sources(clips);
        m_Built = BuildAnimationSetBindings(m_Constant, sources.data(), sources.size(), m_Allocator);
        return m_Built;
    }
    // This also runs after a failed ASSERT has left the test early, so the set is still released;
    // with nothing built it passes null.
    void TearDown() override { DestroyAnimationSetBindings(m_Built, m_Allocator); }

    // m_Blobs has to be declared before m_Constant, because members are initialized in declaration
    // order and BuildSample allocates from it. Each test gets a new fixture, so it may change the
    // sample freely.
    memory::ChainedAllocator m_Blobs{4096};
    ControllerConstant* m_Constant = controllertest::BuildSample(m_Blobs);
    TrackingAllocator m_Allocator;
    AnimationSetBindings* m_Built = nullptr;
};
} // namespace

TEST_F(AnimationSetTest, ANullConstantBuildsNothingAndAnEmptyListBuildsAnEmptySet)
{
    // Without a constant there is no set, and both destroy functions have to accept that null.
    EXPECT_EQ(BuildAnimationSetBindings(nullptr, nullptr, 0, m_Allocator), nullptr);
    DestroyAnimationSetBindings(nullptr, m_Allocator);
    DestroyAnimationSet(nullptr, m_Allocator);

    AnimationSetBindings* bindings = Build({});
    ASSERT_NE(bindings, nullptr);
    const AnimationSet& set = *bindings->animationSet;
    EXPECT_EQ(bindings->floatBindingsCount + bindings->intBindingsCount + bindings->transformBindingsCount, 0u);
    EXPECT_EQ(set.m_ClipCount, 0u);
    EXPECT_EQ(set.m_DynamicFullValuesConstant->m_Count, 0u);
    ASSERT_EQ(set.m_LayerCount, 2u);
    for (uint32_t l = 0; l < 2; ++l)
        EXPECT_EQ(set.m_LayerMaskArray[l]->m_FloatCount + set.m_LayerMaskArray[l]->m_PositionCount, 0u);
    EXPECT_EQ(set.m_ParameterCount, 4u);
    // With no clips, no curve drives any of the four parameters, so each entry is -1.
    EXPECT_EQ(std::vector<int32_t>(set.m_AdditionalIndexArray, set.m_AdditionalIndexArray + 4), std::vector<int32_t>(4, -1));
    EXPECT_EQ(set.m_GravityWeightIndex, -1);
    EXPECT_EQ(set.m_IntegerRemapStride, 4u);
    EXPECT_FALSE(set.m_GenericRootMotion);
    // The sample's one-dimensional tree blends two clips at once.
    EXPECT_EQ(set.m_MaxBlendState, 4u);

    // A layer without a state machine looks at no tree; at least a transition's two slots remain.
    m_Constant->m_LayerArray[0]->m_StateMachineIndex = kNoIndex;
    m_Constant->m_LayerArray[1]->m_StateMachineIndex = kNoIndex;
    // This set comes from CreateAnimationSet directly, outside m_Built, so it is destroyed here
    // and not by TearDown.
    AnimationSet* bare = CreateAnimationSet(*m_Constant, 0, m_Allocator);
    EXPECT_EQ(bare->m_MaxBlendState, 2u);
    DestroyAnimationSet(bare, m_Allocator);
}

TEST_F(AnimationSetTest, BlendTreesCountTheClipsTheyBlendAtOnce)
{
    struct Case
    {
        uint32_t blendType;
        bool rootHasClip;
        uint32_t leaves;
        uint32_t expected;
    };
    // A one-dimensional tree needs at most two of its leaves at a time, and only one if it has
    // just one; the other two types count all three leaves. The last row has no children, but its
    // root names a clip itself.
    const Case cases[] = {
        {0, false, 3, 2}, // one-dimensional: two neighbours
        {0, false, 1, 1},
        {1, false, 3, 3}, // two-dimensional
        {4, false, 3, 3}, // direct
        {0, true, 0, 1}, // a lone clip
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << entry.blendType << " leaves " << entry.leaves);
        // kNoIndex marks a root without a clip of its own; clip 0 is given only in the row for the
        // lone clip.
        auto* root = controllertest::BlendNode(m_Blobs, entry.rootHasClip ? 0 : kNoIndex);
        root->m_BlendType = entry.blendType;
        // The root takes slot 0 and the leaves follow, so leaf i sits at i + 1, which is also the
        // child index the root stores for it.
        std::vector<OffsetPtr<BlendTreeNodeConstant>> nodes(entry.leaves + 1);
        nodes[0].Set(root);
        auto* children = memory::NewArray<uint32_t>(m_Blobs, entry.leaves);
        for (uint32_t i = 0; i < entry.leaves; ++i)
        {
            nodes[i + 1].Set(controllertest::BlendNode(m_Blobs, i));
            children[i] = i + 1;
        }
        root->m_ChildCount = entry.leaves;
        root->m_ChildIndices.Set(children);
        auto* array = memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(m_Blobs, nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            array[i].Set(nodes[i].Get());
        BlendTreeConstant tree;
        tree.m_NodeCount = uint32_t(nodes.size());
        tree.m_NodeArray.Set(array);
        EXPECT_EQ(GetBlendTreeMaxClipCount(tree), entry.expected);

        // The tree as the only one of the sample's Move state sizes the set's clip pools.
        StateConstant& move = *m_Constant->m_StateMachineArray[0]->m_StateConstantArray[1];
        // The state now points at a tree on the stack, so the set has to be created within this
        // same iteration.
        move.m_BlendTreeConstantArray[0].Set(&tree);
        AnimationSet* set = CreateAnimationSet(*m_Constant, 0, m_Allocator);
        // The count is doubled for the two sides of a transition: three direct leaves give 6,
        // while a single clip gives 2.
        EXPECT_EQ(set->m_MaxBlendState, 2 * std::max(entry.expected, 1u));
        DestroyAnimationSet(set, m_Allocator);
    }
    EXPECT_EQ(GetBlendTreeMaxClipCount(BlendTreeConstant()), 0u);
}

TEST_F(AnimationSetTest, ValuesAreOrderedByKindAndEveryClipMapsItsCurves)
{
    const GenericBinding sprite = Property(212, "m_Sprite", 0, 1);
    const GenericBinding speed = Property(95, "Speed");
    const GenericBinding color = Property(23, "m_Color.r");
    const GenericBinding custom = Property(95, "LeftFootT.x", 8);
    // Curves: position 0-2, rotation 3-6, color 7, sprite 8, scale 9-11, speed 12, custom 13.
    TestClip first(m_Blobs, 14, {},
                   {TransformCurve("Hips", 1), TransformCurve("Hips", 2), color, sprite, TransformCurve("Hips/Spine", 3), speed, custom});
    // The same color on another path is a value of its own with the same ID.
    GenericBinding otherColor = color;
    // Only the path differs, so the set has to tell bindings apart by more than the attribute hash
    // that becomes the value's ID.
    otherColor.path = TorvaneCRC32("Hat");
    // Here the color is curve 0 and the position takes curves 1 to 3, so the same position value
    // starts at a different curve than in the first clip.
    TestClip second(m_Blobs, 4, {}, {otherColor, TransformCurve("Hips", 1)});
    second.constant->m_IndexArray[3] = 1;

    AnimationSetBindings* bindings = Build({first.Source(), second.Source()});
    ASSERT_NE(bindings, nullptr);
    const AnimationSet& set = *bindings->animationSet;
    // The two colors and the speed make three floats. The sprite is counted apart and the custom
    // binding is not counted at all.
    ASSERT_EQ(bindings->floatBindingsCount, 3u);
    EXPECT_EQ(bindings->floatBindings[0].path, 0u);
    EXPECT_EQ(bindings->floatBindings[1].path, TorvaneCRC32("Hat"));
    EXPECT_EQ(bindings->floatBindings[2].attribute, speed.attribute);
    // A binding marked isPPtrCurve becomes an integer value, not a float.
    ASSERT_EQ(bindings->intBindingsCount, 1u);
    EXPECT_EQ(bindings->intBindings[0].attribute, sprite.attribute);
    ASSERT_EQ(bindings->transformBindingsCount, 3u);
    // Each transform here is sampled, so all three count as animated and no constant values are
    // stored.
    EXPECT_EQ(bindings->animatedTransformCount, 3u);
    EXPECT_EQ(bindings->constantCurveValueCount, 0u);
    const uint32_t expectedAttributes[] = {1, 2, 3};
    for (uint32_t t = 0; t < 3; ++t)
        EXPECT_EQ(bindings->transformBindings[t].attribute, expectedAttributes[t]);

    struct Value
    {
        uint32_t id, type, index;
    };
    // The index starts again at 0 for each type: the floats run 0, 1, 2 and then the sprite is 0.
    // Transform values carry the hash of their path as ID, the others the hash of their attribute.
    const std::vector<Value> expected = {{color.attribute, 1, 0}, {color.attribute, 1, 1}, {speed.attribute, 1, 2}, {sprite.attribute, 3, 0}, {TorvaneCRC32("Hips"), 6, 0}, {TorvaneCRC32("Hips"), 7, 0}, {TorvaneCRC32("Hips/Spine"), 8, 0}};
    const ValueArrayConstant& values = *set.m_DynamicFullValuesConstant;
    ASSERT_EQ(values.m_Count, expected.size());
    for (uint32_t v = 0; v < values.m_Count; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(values.m_ValueArray[v].m_ID, expected[v].id);
        EXPECT_EQ(values.m_ValueArray[v].m_TypeID, 0u);
        EXPECT_EQ(values.m_ValueArray[v].m_Type, expected[v].type);
        EXPECT_EQ(values.m_ValueArray[v].m_Index, expected[v].index);
    }

    const AnimationSetClip& a = set.m_ClipArray[0];
    // The entry refers to the clip constant and the reference list it was given, not to copies of
    // them.
    EXPECT_EQ(a.m_Clip, first.constant);
    EXPECT_EQ(a.m_ObjectReferences, &first.reference);
    EXPECT_EQ(Map(a.m_PositionCurveMap, 1), std::vector<int16_t>{0});
    // The rotation takes four curves: the color after it starts at 7.
    EXPECT_EQ(Map(a.m_RotationCurveMap, 1), std::vector<int16_t>{3});
    // The map has one slot for each float value of the set, in the set's order: color at curve 7,
    // the hat's color not in this clip, speed at curve 12.
    EXPECT_EQ(Map(a.m_FloatCurveMap, 3), (std::vector<int16_t>{7, -1, 12}));
    EXPECT_EQ(Map(a.m_IntCurveMap, 1), std::vector<int16_t>{8});
    EXPECT_EQ(Map(a.m_ScaleCurveMap, 1), std::vector<int16_t>{9});
    // The count includes curve 13, the custom binding's, although no value map names it.
    EXPECT_EQ(a.m_TotalUsedOptimizedCurveCount, 14);
    // Every vector value of the first clip is bound: its lanes end four past each kind's last curve.
    EXPECT_EQ(std::vector<uint32_t>(a.m_WholeVectorLanesEnd, a.m_WholeVectorLanesEnd + 3), (std::vector<uint32_t>{4, 7, 13}));
    const AnimationSetClip& b = set.m_ClipArray[1];
    EXPECT_EQ(b.m_ClipIndex, 1);
    // Only the hat's color is bound in this clip, at curve 0; the slots of the first clip's floats
    // hold -1.
    EXPECT_EQ(Map(b.m_FloatCurveMap, 3), (std::vector<int16_t>{-1, 0, -1}));
    EXPECT_EQ(Map(b.m_PositionCurveMap, 1), std::vector<int16_t>{1});
    EXPECT_EQ(Map(b.m_RotationCurveMap, 1), std::vector<int16_t>{-1});
    // The position starts at curve 1, so its four lanes end at 5. Rotation and scale are not bound
    // here, and UINT32_MAX marks them as not whole.
    EXPECT_EQ(std::vector<uint32_t>(b.m_WholeVectorLanesEnd, b.m_WholeVectorLanesEnd + 3), (std::vector<uint32_t>{5, UINT32_MAX, UINT32_MAX}));
    // The set has an integer value: no clip binds every value.
    EXPECT_EQ(a.m_EveryValueCurveEnd, UINT32_MAX);
    EXPECT_EQ(b.m_EveryValueCurveEnd, UINT32_MAX);

    // The Animator's float curve drives parameter Speed; the custom type feeds no value.
    EXPECT_EQ(std::vector<int32_t>(set.m_AdditionalIndexArray, set.m_AdditionalIndexArray + 4), (std::vector<int32_t>{2, -1, -1, -1}));
    EXPECT_TRUE(set.m_GenericRootMotion);
    EXPECT_EQ(set.m_GravityWeightIndex, -1);
}

TEST_F(AnimationSetTest, TheGravityWeightIsFoundAndAClipListedTwiceSharesItsMaps)
{
    GenericBinding gravity = Property(95, "GravityWeight");
    // The rest of the test relies on the property's hash matching the table's entry; if the two
    // differed, the index check below would be pointless.
    ASSERT_EQ(gravity.attribute, TorvanePlugNameTable::GetHash(TorvanePlugNameTable::kGravityWeight));
    TestClip clip(m_Blobs, 2, {}, {Property(95, "Speed"), gravity});
    AnimationSetBindings* bindings = Build({clip.Source(), clip.Source()});
    const AnimationSet& set = *bindings->animationSet;
    const int32_t gravityValue = FindValueIndex(set.m_DynamicFullValuesConstant, gravity.attribute);
    ASSERT_NE(gravityValue, -1);
    // FindValueIndex gives a place in the whole value list, while the gravity index counts within
    // the value's own type, so the comparison goes through m_Index.
    EXPECT_EQ(set.m_GravityWeightIndex, int32_t(set.m_DynamicFullValuesConstant->m_ValueArray[gravityValue].m_Index));
    EXPECT_FALSE(set.m_GenericRootMotion);
    ASSERT_EQ(set.m_ClipCount, 2u);
    EXPECT_EQ(set.m_ClipArray[0].m_ClipIndex, 0);
    EXPECT_EQ(set.m_ClipArray[1].m_ClipIndex, 1);
    EXPECT_EQ(set.m_ClipArray[0].m_Clip, set.m_ClipArray[1].m_Clip);
    EXPECT_EQ(Map(set.m_ClipArray[0].m_FloatCurveMap, 2), Map(set.m_ClipArray[1].m_FloatCurveMap, 2));
    // Both entries refer to one clip, but each has its own map array with the same contents.
    EXPECT_NE(set.m_ClipArray[0].m_FloatCurveMap, set.m_ClipArray[1].m_FloatCurveMap);
}

TEST_F(AnimationSetTest, TransformValuesSharedAsOneConstantByAllClipsAreConstant)
{
    struct Case
    {
        const char* name;
        uint32_t firstSampled;
        std::vector<float> first;
        std::vector<float> second;
        bool constant;
    };
    // In the second row only the middle component differs, 1 against 2, and that is enough to make
    // the whole position changing. In the third row the first clip samples the position, so it has
    // no constant to compare.
    const Case cases[] = {
        {"equal constants", 0, {0, 1, 0}, {0, 1, 0}, true},
        {"unequal constants", 0, {0, 1, 0}, {0, 2, 0}, false},
        {"sampled in one clip", 3, {}, {0, 1, 0}, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TestClip first(m_Blobs, entry.firstSampled, entry.first, {TransformCurve("Hips", 1)});
        TestClip second(m_Blobs, 0, entry.second, {TransformCurve("Hips", 1)});
        // Sampled in every clip, the rotation leads the transform bindings when the position is constant.
        TestClip moving(m_Blobs, 4, {}, {TransformCurve("Hips", 2)});
        // The third clip does not bind the position at all, which must not stop the position from
        // counting as constant.
        AnimationSetBindings* bindings = Build({first.Source(), second.Source(), moving.Source()});
        ASSERT_EQ(bindings->transformBindingsCount, 2u);
        // Animated transforms come first and constant ones after them, so this count is also the
        // index of the first constant binding. In the first row that leaves the rotation at 0 and
        // the position at 1.
        EXPECT_EQ(bindings->animatedTransformCount, entry.constant ? 1u : 2u);
        const uint32_t attributes[] = {bindings->transformBindings[0].attribute, bindings->transformBindings[1].attribute};
        EXPECT_EQ(attributes[0], entry.constant ? 2u : 1u);
        EXPECT_EQ(attributes[1], entry.constant ? 1u : 2u);
        // Constant values are stored flat, three floats for a position.
        const std::vector<float> constants(bindings->constantCurveValues, bindings->constantCurveValues + bindings->constantCurveValueCount);
        EXPECT_EQ(constants, (entry.constant ? std::vector<float>{0, 1, 0} : std::vector<float>()));
        // A constant curve needs no sampling; a changing one does, even from the constant clip.
        EXPECT_EQ(bindings->animationSet->m_ClipArray[1].m_TotalUsedOptimizedCurveCount, entry.constant ? 0 : 3);
        // The map names the position's first curve even where the value is constant and needs no
        // sampling.
        EXPECT_EQ(Map(bindings->animationSet->m_ClipArray[1].m_PositionCurveMap, 1), std::vector<int16_t>{0});
        // The set is destroyed inside the loop because the next Build would overwrite the pointer;
        // setting m_Built to null keeps TearDown from destroying it a second time.
        DestroyAnimationSetBindings(bindings, m_Allocator);
        m_Built = nullptr;
    }
}

TEST_F(AnimationSetTest, LayerMasksFollowTheSkeletonMasks)
{
    // Three positions of three curves each, plus the color and the sprite, make the 11 curves.
    TestClip clip(m_Blobs, 11, {},
                  {TransformCurve("", 1), TransformCurve("Hips", 1), TransformCurve("Hips/Spine", 1), Property(23, "m_Color.r"), Property(212, "m_Sprite", 0, 1)});
    struct Case
    {
        const char* name;
        std::vector<SkeletonMaskElement> elements;
        std::vector<bool> positions;
        std::vector<bool> integers;
    };
    // A mask without elements lets everything through. Once it has elements, the sprite is masked
    // out in both rows, while the root, which no element names, stays on only in the row where
    // another element has a weight above zero.
    const Case cases[] = {
        {"no elements", {}, {true, true, true}, {true}},
        {"Hips only", {{TorvaneCRC32("Hips"), 1.0f}, {TorvaneCRC32("Hips/Spine"), 0.0f}}, {true, true, false}, {false}},
        {"zero weights", {{TorvaneCRC32("Hips"), 0.0f}}, {false, false, false}, {false}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        SkeletonMask& mask = *m_Constant->m_LayerArray[1]->m_SkeletonMask;
        mask.m_Count = uint32_t(entry.elements.size());
        // The mask points straight into the row's vector, which lives as long as the table. The
        // cast is needed because the rows are const; an empty row sets null.
        mask.m_Data.Set(entry.elements.empty() ? nullptr : const_cast<SkeletonMaskElement*>(entry.elements.data()));
        AnimationSetBindings* bindings = Build({clip.Source()});
        // Only the second layer's skeleton mask is changed, so the base layer has to keep all its
        // positions in every row.
        const ValueArrayMask& base = *bindings->animationSet->m_LayerMaskArray[0];
        const ValueArrayMask& layer = *bindings->animationSet->m_LayerMaskArray[1];
        EXPECT_EQ(Mask(base.m_PositionValues, base.m_PositionCount), (std::vector<bool>{true, true, true}));
        // Positions come by path hash.
        ASSERT_EQ(layer.m_PositionCount, 3u);
        // The rows list their expected positions as root, Hips, Spine, but the set orders them by
        // hash. Each binding's path is therefore looked up to put the expected flags in the set's
        // order.
        const uint32_t hashes[] = {0, TorvaneCRC32("Hips"), TorvaneCRC32("Hips/Spine")};
        std::vector<bool> positions;
        for (uint32_t i = 0; i < 3; ++i)
        {
            const uint32_t id = bindings->transformBindings[i].path;
            positions.push_back(entry.positions[id == hashes[0] ? 0 : id == hashes[1] ? 1
                                                                                      : 2]);
        }
        EXPECT_EQ(Mask(layer.m_PositionValues, 3), positions);
        EXPECT_EQ(Mask(layer.m_IntValues, layer.m_IntCount), entry.integers);
        // The float stays on in every row, unlike the sprite: the skeleton mask does not affect
        // it.
        EXPECT_EQ(Mask(layer.m_FloatValues, layer.m_FloatCount), std::vector<bool>{true});
        EXPECT_EQ(layer.m_BoolCount, 0u);
        DestroyAnimationSetBindings(bindings, m_Allocator);
        m_Built = nullptr;
    }
}

TEST_F(AnimationSetTest, BindingsPastTheClipsCurvesFeedNothing)
{
    // Five curves: the position fits, the rotation after it does not.
    TestClip shortClip(m_Blobs, 5, {}, {TransformCurve("Hips", 1), TransformCurve("Hips", 2), Property(23, "m_Color.r")});
    // Index 40 lies past the clip's five curves, so the used count below must stop at 5 and not
    // follow the index to 41.
    shortClip.constant->m_IndexArray[20] = 40;
    AnimationSetBindings* alone = Build({shortClip.Source()});
    EXPECT_EQ(alone->transformBindingsCount, 1u);
    // The rotation would need curves 3 to 6 and the color would be curve 7, so both fall outside
    // the clip and neither becomes a value.
    EXPECT_EQ(alone->floatBindingsCount, 0u);
    EXPECT_EQ(alone->animationSet->m_ClipArray[0].m_TotalUsedOptimizedCurveCount, 5);
    // Destroyed by hand because the second Build below takes over m_Built.
    DestroyAnimationSetBindings(alone, m_Allocator);

    // Where another clip feeds the rotation, the short clip's map keeps none for it.
    shortClip.constant->m_IndexArray[20] = -1;
    TestClip full(m_Blobs, 4, {}, {TransformCurve("Hips", 2)});
    AnimationSetBindings* bindings = Build({shortClip.Source(), full.Source()});
    ASSERT_EQ(bindings->transformBindingsCount, 2u);
    const AnimationSetClip& entry = bindings->animationSet->m_ClipArray[0];
    EXPECT_EQ(Map(entry.m_PositionCurveMap, 1), std::vector<int16_t>{0});
    EXPECT_EQ(Map(entry.m_RotationCurveMap, 1), std::vector<int16_t>{-1});
    // With the out-of-range index gone, only the position's curves 0 to 2 are in use.
    EXPECT_EQ(entry.m_TotalUsedOptimizedCurveCount, 3);
}

TEST_F(AnimationSetTest, AClipWhoseCurveIndicesDoNotFitSixteenBitsIsLeftEmpty)
{
    TestClip huge(m_Blobs, 40000, {}, {TransformCurve("Hips", 1)});
    // The maps store int16_t. With 32768 curves the highest index is 32767, which just fits; with
    // 40000 the indices would overflow.
    TestClip limit(m_Blobs, 32768, {}, {TransformCurve("Hips", 2)});
    TestClip small(m_Blobs, 1, {}, {Property(23, "m_Color.r")});
    std::string log;
    AnimationSetBindings* bindings;
    {
        LogCapture capture;
        bindings = Build({huge.Source("Giant"), limit.Source("Limit"), small.Source()});
        // The text is read while the capture is still in scope, and kept in a string that outlives
        // it.
        log = LogCapture::Text();
    }
    EXPECT_NE(log.find("AnimationClip 'Giant' has 40000 curves"), std::string::npos) << log;
    EXPECT_EQ(log.find("Limit"), std::string::npos) << log;
    const AnimationSetClip& entry = bindings->animationSet->m_ClipArray[0];
    EXPECT_EQ(entry.m_Clip, nullptr);
    // The entry keeps its place and index though it has no clip, so the entries after it still
    // match the order of the clip list.
    EXPECT_EQ(entry.m_ClipIndex, 0);
    EXPECT_EQ(entry.m_PositionCurveMap, nullptr);
    EXPECT_EQ(entry.m_RotationCurveMap, nullptr);
    EXPECT_EQ(entry.m_FloatCurveMap, nullptr);
    EXPECT_EQ(entry.m_ObjectReferences, nullptr);
    // The refused clip adds no bindings either: its position is missing, and the one transform
    // left is the rotation of the clip at the limit.
    EXPECT_EQ(bindings->transformBindingsCount, 1u);
    EXPECT_EQ(bindings->transformBindings[0].attribute, 2u);
    EXPECT_EQ(bindings->floatBindingsCount, 1u);
    EXPECT_EQ(bindings->animationSet->m_ClipArray[1].m_Clip, limit.constant);
}

TEST_F(AnimationSetTest, ClipsThatDoNotResolveOrHaveNoMuscleClipGetEmptyEntries)
{
    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    // The first reference is null and the second carries an ID that no object in the test has;
    // both must give an entry, so that positions in the list are kept.
    clips.push_back(PPtr<AnimationClip>());
    clips.push_back(PPtr<AnimationClip>(987654));
    m_Built = BuildAnimationSetBindings(m_Constant, clips, m_Allocator);
    ASSERT_NE(m_Built, nullptr);
    ASSERT_EQ(m_Built->animationSet->m_ClipCount, 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_Built->animationSet->m_ClipArray[i].m_Clip, nullptr);
        EXPECT_EQ(m_Built->animationSet->m_ClipArray[i].m_ClipIndex, i);
        EXPECT_EQ(m_Built->animationSet->m_ClipArray[i].m_FloatCurveMap, nullptr);
    }
    // The null constant decides before the clips do, so even a filled list gives no set.
    EXPECT_EQ(BuildAnimationSetBindings(nullptr, clips, m_Allocator), nullptr);
}

// The curve end of a clip that binds every value: the furthest a vector's lanes or a float reach,
// and none once a float is unbound, a vector kind is not whole or the set has integers.
TEST(AnimationSetCurveEndTests, EveryValueIsBoundOrThereIsNoEnd)
{
    int16_t floats[3] = {2, 9, 5};
    int16_t partial[3] = {2, -1, 5};
    struct Row
    {
        const char* name;
        uint32_t ints;
        uint32_t floatCount;
        int16_t* floatMap;
        uint32_t rotationsEnd;
        uint32_t expected;
    };
    // The highest float curve is 9, so the floats end at 10: below the rotations' 14 in the first
    // row, above their 8 in the second. A null map is accepted only when there are no floats to
    // bind.
    const Row rows[] = {
        {"vectors reach furthest", 0, 3, floats, 14, 14},
        {"a float reaches furthest", 0, 3, floats, 8, 10},
        {"no floats", 0, 0, nullptr, 8, 8},
        {"an unbound float", 0, 3, partial, 8, UINT32_MAX},
        {"no float map", 0, 3, nullptr, 8, UINT32_MAX},
        {"a kind not whole", 0, 3, floats, UINT32_MAX, UINT32_MAX},
        {"integers", 1, 3, floats, 8, UINT32_MAX},
    };
    for (const Row& row : rows)
    {
        AnimationSetClip entry;
        entry.m_FloatCurveMap = row.floatMap;
        // The first kind ends at 4 and the last at 0, so neither reaches furthest in any row. An
        // end of 0 adds nothing, while UINT32_MAX says the kind is not whole and rules out an end
        // altogether.
        entry.m_WholeVectorLanesEnd[0] = 4;
        entry.m_WholeVectorLanesEnd[1] = row.rotationsEnd;
        entry.m_WholeVectorLanesEnd[2] = 0;
        EXPECT_EQ(EveryValueCurveEnd(entry, row.ints, row.floatCount), row.expected) << row.name;
    }
}

// A clip is read from its dense rows only when it streams nothing, its maps name dense curves and
// every frame's row lies inside the samples.
TEST(AnimationSetCurveEndTests, OnlyADenseClipWhoseMappedCurvesFitIsReadFromItsRows)
{
    float samples[12] = {};
    struct Row
    {
        const char* name;
        uint32_t streamed;
        uint32_t mappedEnd;
        int32_t frames;
        bool withSamples;
        uint32_t sampleCount;
        bool expected;
    };
    // The clip has four dense curves, so three frames need exactly the 12 samples, and a fourth
    // frame would need 16. A mapped end of 5 goes past the four curves, and an end of 0 means no
    // map names a curve.
    const Row rows[] = {
        {"dense and fitting", 0, 3, 3, true, 12, true},
        {"streamed curves", 2, 3, 3, true, 12, false},
        {"no mapped curve", 0, 0, 3, true, 12, false},
        {"maps past the dense curves", 0, 5, 3, true, 12, false},
        {"no frames", 0, 3, 0, true, 12, false},
        {"no samples", 0, 3, 3, false, 12, false},
        {"rows past the samples", 0, 3, 4, true, 12, false},
    };
    for (const Row& row : rows)
    {
        Clip clip;
        clip.m_StreamedClip.curveCount = row.streamed;
        clip.m_DenseClip.m_CurveCount = 4;
        clip.m_DenseClip.m_FrameCount = row.frames;
        clip.m_DenseClip.m_SampleArraySize = row.sampleCount;
        if (row.withSamples)
            clip.m_DenseClip.m_SampleArray.Set(samples);
        ClipMuscleConstant constant;
        constant.m_Clip.Set(&clip);
        AnimationSetClip entry;
        entry.m_Clip = &constant;
        entry.m_MappedCurveEnd = row.mappedEnd;
        EXPECT_EQ(ReadsDenseRows(entry), row.expected) << row.name;
    }
    // An entry left at its defaults, as for a clip that did not resolve, must answer false and not
    // read through a missing clip.
    EXPECT_FALSE(ReadsDenseRows(AnimationSetClip()));
}

/*
 * Checks how blend trees turn parameter values into leaf weights, durations and time scales, and
 * when an earlier result may stand for a new one. The tests build a TreeFixture, a root with
 * leaves directly under it, fill in the blend data of the type under test, set parameter values by
 * slot and evaluate into the fixture's single motion set. Weights then maps the packed output back
 * to one weight per child. The last test runs a sequence of steps through one workspace and
 * compares each result with a second workspace that is evaluated anew.
 */
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

#include "Runtime/Animation/Torvane/Tests/StateMachineTestSupport.h"

namespace blendtreetests
{
using namespace smtest;

namespace
{
struct Point
{
    float x, y;
};

// A root of the given type over leaves of clips 100, 101, ... and the buffers and values to
// evaluate it; the parameters are X, Y and one per direct child (C0, C1, ...), all floats.
struct TreeFixture
{
    memory::ChainedAllocator blob{4096};
    torvanetest::RefusingAllocator allocator;
    BlendTreeNodeConstant* root = nullptr;
    BlendTreeConstant* tree = nullptr;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* values = nullptr;
    BlendTreeWorkspace* workspace = nullptr;
    AnimationSet set;
    // The set points at the first element of entries and each entry points into clips, so neither
    // vector may be resized once the constructor has finished.
    std::vector<AnimationSetClip> entries;
    std::vector<ClipMuscleConstant> clips;

    TreeFixture(uint32_t type, uint32_t leaves, uint32_t capacity = 8)
    {
        root = controllertest::BlendNode(blob, kNoIndex);
        root->m_BlendType = type;
        root->m_BlendEventID = TorvaneCRC32("X");
        root->m_BlendEventYID = TorvaneCRC32("Y");
        root->m_ChildCount = leaves;
        auto* children = memory::NewArray<uint32_t>(blob, leaves);
        // Node 0 is the root and node i + 1 is leaf i. Leaf i carries clip ID 100 + i, from which
        // Weights finds the child again.
        auto* nodes = memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(blob, leaves + 1);
        nodes[0].Set(root);
        auto* directIDs = memory::NewArray<uint32_t>(blob, leaves);
        for (uint32_t i = 0; i < leaves; ++i)
        {
            children[i] = i + 1;
            nodes[i + 1].Set(Leaf(blob, 100 + i));
            directIDs[i] = TorvaneCRC32(("C" + std::to_string(i)).c_str());
        }
        root->m_ChildIndices.Set(children);
        root->m_BlendDirectData->m_ChildCount = leaves;
        root->m_BlendDirectData->m_ChildBlendEventIDArray.Set(directIDs);
        tree = New<BlendTreeConstant>(blob);
        tree->m_NodeCount = leaves + 1;
        tree->m_NodeArray.Set(nodes);

        parameters = New<ValueArrayConstant>(blob);
        auto* entriesTable = memory::NewArray<ValueConstant>(blob, leaves + 2);
        // The last number of each entry is its index among the float values: X at 0, Y at 1, Ci at
        // i + 2. The tests pass these indices to Set, so the order must stay.
        entriesTable[0] = {TorvaneCRC32("X"), 0, kFloatType, 0};
        entriesTable[1] = {TorvaneCRC32("Y"), 0, kFloatType, 1};
        for (uint32_t i = 0; i < leaves; ++i)
            entriesTable[i + 2] = {directIDs[i], 0, kFloatType, i + 2};
        parameters->m_Count = leaves + 2;
        parameters->m_ValueArray.Set(entriesTable);
        values = CreateValueArray(*parameters, allocator);
        workspace = CreateBlendTreeWorkspace(1, leaves + 1, capacity, allocator);

        clips.resize(leaves + 1);
        entries.resize(leaves + 1);
        for (uint32_t i = 0; i <= leaves; ++i)
        {
            // Clip i lasts 2^i seconds, so a duration tells which clips went into it: 3 is the
            // first two at full weight. There is one clip more than leaves, so that a leaf index
            // offset of 1 still finds a clip for the last leaf.
            clips[i].m_StopTime = float(1u << i);
            entries[i].m_Clip = &clips[i];
        }
        set.m_ClipCount = leaves + 1;
        set.m_ClipArray = entries.data();
    }
    ~TreeFixture()
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        DestroyValueArray(values, allocator);
    }

    void Thresholds(std::initializer_list<float> thresholds)
    {
        SetValues<float>(blob, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, thresholds);
    }
    void Positions(std::initializer_list<Point> points)
    {
        std::vector<Vector2f> positions;
        std::vector<float> magnitudes;
        for (const Point& p : points)
        {
            positions.emplace_back(p.x, p.y);
            magnitudes.push_back(Magnitude(positions.back()));
        }
        // Pairs reads the position count stored below, so Positions has to run before it.
        Blend2dDataConstant& data = *root->m_Blend2dData;
        data.m_ChildPositionCount = data.m_ChildMagnitudeCount = uint32_t(positions.size());
        data.m_ChildPositionArray.Set(memory::NewArray<Vector2f>(blob, positions.size()));
        data.m_ChildMagnitudeArray.Set(memory::NewArray<float>(blob, positions.size()));
        std::copy(positions.begin(), positions.end(), data.m_ChildPositionArray.Get());
        std::copy(magnitudes.begin(), magnitudes.end(), data.m_ChildMagnitudeArray.Get());
    }
    // Pair (i, j) at n × j + i; every child the neighbour of every other.
    void Pairs(std::initializer_list<Point> vectors, std::initializer_list<float> inverses)
    {
        Blend2dDataConstant& data = *root->m_Blend2dData;
        const uint32_t n = data.m_ChildPositionCount;
        data.m_ChildPairVectorCount = data.m_ChildPairAvgMagInvCount = n * n;
        data.m_ChildPairVectorArray.Set(memory::NewArray<Vector2f>(blob, n * n));
        data.m_ChildPairAvgMagInvArray.Set(memory::NewArray<float>(blob, n * n));
        uint32_t k = 0;
        // For two children the list order is pair (0, 0), (1, 0), (0, 1), (1, 1). Both lists need
        // n × n entries, the pairs with i = j included; a longer list would write past its array.
        for (const Point& v : vectors)
            data.m_ChildPairVectorArray[k++] = Vector2f(v.x, v.y);
        std::copy(inverses.begin(), inverses.end(), data.m_ChildPairAvgMagInvArray.Get());
        data.m_ChildNeighborListCount = n;
        data.m_ChildNeighborListArray.Set(memory::NewArray<MotionNeighborList>(blob, n));
        for (uint32_t i = 0; i < n; ++i)
        {
            std::vector<uint32_t> others;
            for (uint32_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            MotionNeighborList& list = data.m_ChildNeighborListArray[i];
            list.m_Count = uint32_t(others.size());
            list.m_NeighborArray.Set(memory::NewArray<uint32_t>(blob, others.size()));
            std::copy(others.begin(), others.end(), list.m_NeighborArray.Get());
        }
    }
    void Set(uint32_t slot, float value) { values->m_FloatValues[slot] = value; }

    BlendTreeOutput& Evaluate(uint32_t leafIndexOffset = 0)
    {
        // The result is a reference into the workspace, so the next Evaluate or Weights call
        // overwrites it.
        BlendTreeMotionSetWorkspace& motionSet = workspace->m_MotionSets[0];
        motionSet.m_Context = {parameters, values};
        EvaluateBlendTree(*tree, motionSet.m_Context, motionSet.m_Output, motionSet.m_Buffers, set, leafIndexOffset);
        return motionSet.m_Output;
    }
    // Per leaf in node order, its weight (0 when it has no entry).
    std::vector<float> Weights()
    {
        const BlendTreeOutput& output = Evaluate();
        std::vector<float> weights(root->m_ChildCount, 0.0f);
        // Entries are packed: a child without weight has none, and the first entry without a clip
        // ID ends the list. A full list has no such end mark, hence the capacity test. If only the
        // third child weighs, entry 0 has clip ID 102 and its weight lands at index 2.
        for (uint32_t e = 0; e < output.m_Capacity && output.m_Leaves[e].m_ClipID != kNoIndex; ++e)
            weights[output.m_Leaves[e].m_ClipID - 100] = output.m_Leaves[e].m_Weight;
        return weights;
    }
};

void ExpectWeights(const std::vector<float>& actual, std::initializer_list<float> expected)
{
    // A failed ASSERT leaves this helper but not the calling test; it keeps actual[i] in range.
    ASSERT_EQ(actual.size(), expected.size());
    size_t i = 0;
    for (float weight : expected)
    {
        EXPECT_NEAR(actual[i], weight, 1e-4f) << "child " << i;
        ++i;
    }
}
} // namespace

TEST(BlendTreeTests, OneDimensionalWeightsBetweenNeighbouringThresholds)
{
    struct Case
    {
        std::initializer_list<float> thresholds;
        float x;
        std::initializer_list<float> weights;
    };
    // The number lists are views of arrays that live as long as cases, because the elements are
    // brace-initialized in place. An input outside the thresholds gives everything to the nearest
    // end child.
    const Case cases[] = {
        {{0.0f, 1.0f}, 0.25f, {0.75f, 0.25f}},
        {{0.0f, 1.0f}, -3.0f, {1.0f, 0.0f}},
        {{0.0f, 1.0f}, 7.0f, {0.0f, 1.0f}},
        {{0.0f, 1.0f, 2.0f}, 1.5f, {0.0f, 0.5f, 0.5f}},
        // Equal thresholds: the later child takes the weight.
        {{0.5f, 0.5f}, 0.5f, {0.0f, 1.0f}},
        {{0.0f, 1.0f, 1.0f, 2.0f}, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        TreeFixture fixture(kSimple1D, uint32_t(c.thresholds.size()));
        fixture.Thresholds(c.thresholds);
        fixture.Set(0, c.x);
        ExpectWeights(fixture.Weights(), c.weights);
    }
}

TEST(BlendTreeTests, DirectWeightsAreClampedAndOptionallyNormalized)
{
    struct Case
    {
        std::initializer_list<float> parameters;
        bool normalized;
        std::initializer_list<float> weights;
    };
    // Normalizing divides by the sum of the values only when that is above 1: 0.8 + 0.6 = 1.4 is
    // divided, while 0.9 - 0.5 + 0.3 = 0.7 leaves 0.9 and 0.3 as they are. In the third case the
    // sum is 1.2 - 0.5 + 0.6 = 1.3, not 1.8.
    const Case cases[] = {
        {{0.8f, 0.6f}, true, {0.8f / 1.4f, 0.6f / 1.4f}},
        {{0.8f, 0.6f}, false, {0.8f, 0.6f}},
        // A negative value weighs nothing but still lowers the sum.
        {{1.2f, -0.5f, 0.6f}, true, {1.2f / 1.3f, 0.0f, 0.6f / 1.3f}},
        {{0.9f, -0.5f, 0.3f}, true, {0.9f, 0.0f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        TreeFixture fixture(kDirect, uint32_t(c.parameters.size()));
        fixture.root->m_BlendDirectData->m_NormalizedBlendValues = c.normalized;
        uint32_t slot = 2;
        for (float value : c.parameters)
            fixture.Set(slot++, value);
        ExpectWeights(fixture.Weights(), c.weights);
    }
}

TEST(BlendTreeTests, SimpleDirectionalWeightsTheTwoNeighbouringDirections)
{
    struct Case
    {
        bool centre;
        Point input;
        std::initializer_list<float> weights;
    };
    // The input is split along the two directions next to it, and what the parts lack to 1 is the
    // rest. For (0.25, 0.25) the rest is 0.5: a child at the centre takes all of it, while four
    // children without one get 0.5 / 4 = 0.125 each, which makes 0.375 for the two neighbours.
    const Case cases[] = {
        {false, {0.0f, 0.0f}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {true, {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
        {true, {1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
        {true, {0.5f, 0.5f}, {0.5f, 0.5f, 0.0f, 0.0f, 0.0f}},
        {true, {0.25f, 0.25f}, {0.25f, 0.25f, 0.0f, 0.0f, 0.5f}},
        // Without a centre the rest is shared by all.
        {false, {0.25f, 0.25f}, {0.375f, 0.375f, 0.125f, 0.125f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.input.x << ", " << c.input.y);
        TreeFixture fixture(kSimpleDirectional2D, c.centre ? 5 : 4);
        if (c.centre)
            fixture.Positions({{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 0}});
        else
            fixture.Positions({{0, 1}, {1, 0}, {0, -1}, {-1, 0}});
        fixture.Set(0, c.input.x);
        fixture.Set(1, c.input.y);
        ExpectWeights(fixture.Weights(), c.weights);
    }
}

TEST(BlendTreeTests, SimpleDirectionalEdgeLayouts)
{
    {
        // Two children at the centre weigh nothing at all.
        TreeFixture fixture(kSimpleDirectional2D, 3);
        fixture.Positions({{0, 0}, {1, 0}, {0, 0}});
        // X is halfway towards the second child, yet not even that child gets a weight, and there
        // is no even share either.
        fixture.Set(0, 0.5f);
        ExpectWeights(fixture.Weights(), {0.0f, 0.0f, 0.0f});
    }
    {
        // Opposite directions span nothing: the rest goes to everyone.
        TreeFixture fixture(kSimpleDirectional2D, 2);
        fixture.Positions({{1, 0}, {-1, 0}});
        // The input points along Y while both children lie on the X axis, so the rest is the full
        // 1 and each child gets 1 / 2.
        fixture.Set(1, 1.0f);
        ExpectWeights(fixture.Weights(), {0.5f, 0.5f});
    }
}

TEST(BlendTreeTests, FreeformCartesianWeightsFromNeighbourPairs)
{
    TreeFixture fixture(kFreeformCartesian2D, 2);
    fixture.Positions({{0, 0}, {1, 0}});
    // Vector (i, j) leads from child i to child j. A weight falls with the input's projection on
    // that vector: at x = 0.25 child 0 has 1 - 0.25 = 0.75, and child 1, seen from x = 1, has 1 -
    // 0.75 = 0.25.
    fixture.Pairs({{0, 0}, {-1, 0}, {1, 0}, {0, 0}}, {0.0f, 1.0f, 1.0f, 0.0f});
    fixture.Set(0, 0.25f);
    ExpectWeights(fixture.Weights(), {0.75f, 0.25f});

    // Every child excluded by a neighbour: all share evenly.
    TreeFixture excluded(kFreeformCartesian2D, 2);
    excluded.Positions({{0, 0}, {1, 0}});
    excluded.Pairs({{0, 0}, {1, 0}, {1, 0}, {0, 0}}, {0.0f, 1.0f, 1.0f, 0.0f});
    // With both vectors pointing right, an input at 5 gives 1 - 5 = -4 for child 0 and 1 - 4 = -3
    // for child 1, so neither keeps a weight that could be normalized.
    excluded.Set(0, 5.0f);
    ExpectWeights(excluded.Weights(), {0.5f, 0.5f});
}

TEST(BlendTreeTests, FreeformDirectionalWeightsStepWithTheAngle)
{
    constexpr float kHalfPi = 1.57079633f;
    {
        // No neighbours: 1 - trunc(|angle|) / pi, normalized.
        TreeFixture fixture(kFreeformDirectional2D, 2);
        fixture.Positions({{1, 0}, {-1, 0}});
        fixture.Set(0, 1.0f);
        fixture.Set(1, 0.1f);
        // The input (1, 0.1) is about 0.1 radians from the first child, truncated to 0, which
        // gives 1. It is about 3.04 from the second, truncated to 3, which gives 1 - 3 / pi, about
        // 0.045. The expected weights divide both by their sum.
        const float far = 1.0f - 3.0f / 3.14159265f;
        ExpectWeights(fixture.Weights(), {1.0f / (1.0f + far), far / (1.0f + far)});
        fixture.Set(0, 0.0f);
        fixture.Set(1, 0.0f);
        ExpectWeights(fixture.Weights(), {0.5f, 0.5f});
    }
    {
        TreeFixture fixture(kFreeformDirectional2D, 2);
        fixture.Positions({{1, 0}, {0, 1}});
        // The first component is the signed angle from child i to child j: a quarter turn forward
        // for pair (0, 1) and back for pair (1, 0).
        fixture.Pairs({{0, 0}, {-kHalfPi, 0}, {kHalfPi, 0}, {0, 0}}, {0.0f, 1.0f, 1.0f, 0.0f});
        fixture.Set(0, 1.0f);
        ExpectWeights(fixture.Weights(), {1.0f, 0.0f});
    }
}

TEST(BlendTreeTests, LeavesFindTheirClipsPastUnweightedLeaves)
{
    TreeFixture fixture(kSimple1D, 3);
    fixture.Thresholds({0.0f, 1.0f, 2.0f});
    // The third leaf has the full weight and takes entry 0. Its clip is still found by its
    // position among all leaves, index 2, and not by its entry.
    fixture.Set(0, 2.0f);
    // Clips last 1, 2, 4 and 8 seconds; only the third leaf weighs.
    const BlendTreeOutput& output = fixture.Evaluate();
    EXPECT_EQ(output.m_Leaves[0].m_ClipID, 102u);
    EXPECT_EQ(output.m_Leaves[1].m_ClipID, kNoIndex);
    EXPECT_FLOAT_EQ(output.m_Duration, 4.0f);
    // The offset moves the clip index from 2 to 3, the fixture's extra clip. This call overwrites
    // output, so the checks on it come first.
    EXPECT_FLOAT_EQ(fixture.Evaluate(1).m_Duration, 8.0f);
}

TEST(BlendTreeTests, DurationOverThePartialWeightOrOneWithoutWeight)
{
    // The duration is the weighted sum of the clip lengths, divided by the total weight only while
    // that is below 1. Weights of 0.25 and 0.25 give (0.25 + 0.5) / 0.5 = 1.5; two full weights
    // give 1 + 2 = 3 undivided. No weight at all gives 1, not 0.
    struct Case
    {
        float first, second, duration;
    };
    // Leaves of 1 and 2 seconds; leaf speed follows the duration factor.
    for (const Case& c : {Case{0.5f, 0.0f, 1.0f}, Case{0.25f, 0.25f, 1.5f}, Case{0.0f, 0.0f, 1.0f}, Case{1.0f, 1.0f, 3.0f}})
    {
        TreeFixture fixture(kDirect, 2);
        fixture.Set(2, c.first);
        fixture.Set(3, c.second);
        EXPECT_FLOAT_EQ(fixture.Evaluate().m_Duration, c.duration) << c.first << " " << c.second;
    }
    TreeFixture scaled(kDirect, 1);
    // Node 1 is the first leaf, whose clip lasts 1 second. The factor 2 stretches it to 2 seconds,
    // so its time runs at 1 / 2.
    scaled.tree->m_NodeArray[1]->m_Duration = 2.0f;
    scaled.Set(2, 1.0f);
    const BlendTreeOutput& output = scaled.Evaluate();
    EXPECT_FLOAT_EQ(output.m_Duration, 2.0f);
    EXPECT_FLOAT_EQ(output.m_Leaves[0].m_TimeScale, 0.5f);
}

TEST(BlendTreeTests, AMissingBlendParameterWeighsNoChild)
{
    TreeFixture fixture(kSimple1D, 2);
    fixture.Thresholds({0.0f, 1.0f});
    fixture.root->m_BlendEventID = TorvaneCRC32("Missing");
    const BlendTreeOutput& output = fixture.Evaluate();
    EXPECT_EQ(output.m_Leaves[0].m_ClipID, kNoIndex);
    EXPECT_FLOAT_EQ(output.m_Duration, 1.0f);
}

TEST(BlendTreeTests, LeavesBeyondTheCapacityAreDropped)
{
    // Three children weigh 1 but the output holds two entries. Counting the third clip as well
    // would give 1 + 2 + 4 = 7.
    TreeFixture fixture(kDirect, 3, 2);
    for (uint32_t slot = 2; slot < 5; ++slot)
        fixture.Set(slot, 1.0f);
    const BlendTreeOutput& output = fixture.Evaluate();
    EXPECT_EQ(output.m_Leaves[0].m_ClipID, 100u);
    EXPECT_EQ(output.m_Leaves[1].m_ClipID, 101u);
    // Only the kept leaves count: 1 + 2 seconds.
    EXPECT_FLOAT_EQ(output.m_Duration, 3.0f);
}

TEST(BlendTreeTests, AReusedOutputIsTheOneAnEvaluationWouldWrite)
{
    TreeFixture fixture(kSimple1D, 3);
    fixture.Thresholds({0.0f, 1.0f, 2.0f});
    // Not reusable: a single leaf, and a one-dimensional root over a nested node.
    BlendTreeConstant* leafOnly = Tree(fixture.blob, {Leaf(fixture.blob, 100)});
    BlendTreeNodeConstant* outer = controllertest::BlendNode(fixture.blob, kNoIndex);
    outer->m_BlendEventID = TorvaneCRC32("X");
    SetValues<uint32_t>(fixture.blob, outer->m_ChildCount, outer->m_ChildIndices, {1, 2});
    SetValues<float>(fixture.blob, outer->m_Blend1dData->m_ChildCount, outer->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    BlendTreeNodeConstant* inner = controllertest::BlendNode(fixture.blob, kNoIndex);
    inner->m_BlendType = kDirect;
    SetValues<uint32_t>(fixture.blob, inner->m_ChildCount, inner->m_ChildIndices, {3});
    SetValues<uint32_t>(fixture.blob, inner->m_BlendDirectData->m_ChildCount, inner->m_BlendDirectData->m_ChildBlendEventIDArray,
                        {TorvaneCRC32("C0")});
    // The outer node has children 1 and 2, and inner, at 2, has child 3. The inner node reads C0,
    // so an unchanged X does not mean an unchanged result for this tree.
    BlendTreeConstant* nested = Tree(fixture.blob, {outer, Leaf(fixture.blob, 101), inner, Leaf(fixture.blob, 102)});
    // Reusable too, over the same parameter.
    BlendTreeNodeConstant* otherRoot = controllertest::BlendNode(fixture.blob, kNoIndex);
    otherRoot->m_BlendEventID = TorvaneCRC32("X");
    SetValues<uint32_t>(fixture.blob, otherRoot->m_ChildCount, otherRoot->m_ChildIndices, {1, 2});
    SetValues<float>(fixture.blob, otherRoot->m_Blend1dData->m_ChildCount, otherRoot->m_Blend1dData->m_ChildThresholdArray, {0.0f, 4.0f});
    BlendTreeConstant* other = Tree(fixture.blob, {otherRoot, Leaf(fixture.blob, 102), Leaf(fixture.blob, 101)});
    // The capacity equals that of the fixture's workspace, because the loop below compares the two
    // outputs entry by entry up to it.
    BlendTreeWorkspace* fresh = CreateBlendTreeWorkspace(1, 4, 8, fixture.allocator);
    ASSERT_NE(fresh, nullptr);
    const uint32_t missing = TorvaneCRC32("Missing");
    const uint32_t x = fixture.root->m_BlendEventID;

    struct Step
    {
        const BlendTreeConstant* tree;
        float x, c0;
        uint32_t offset;
        uint32_t blendEventID;
        bool evaluated;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A step may reuse the output when the tree, the offset and the value the root reads are those
    // of the step before, so the order of the steps matters. C0 means nothing to the
    // one-dimensional tree, and neither does X while the root's parameter is missing. Values count
    // by their bits: 0 and -0 differ although they compare equal, and a repeated NaN matches
    // although it does not equal itself. Another tree in between replaces the kept output, so
    // going back evaluates again.
    const Step steps[] = {
        {fixture.tree, 0.25f, 0.0f, 0, x, true},
        {fixture.tree, 0.25f, 0.0f, 0, x, false},
        {fixture.tree, 0.25f, 1.0f, 0, x, false},
        {fixture.tree, 1.5f, 0.0f, 0, x, true},
        {fixture.tree, 1.5f, 0.0f, 1, x, true},
        {fixture.tree, 1.5f, 0.0f, 1, x, false},
        {leafOnly, 1.5f, 0.0f, 1, x, true},
        {leafOnly, 1.5f, 0.0f, 1, x, true},
        {fixture.tree, 1.5f, 0.0f, 1, x, true},
        {fixture.tree, 0.0f, 0.0f, 1, x, true},
        {fixture.tree, -0.0f, 0.0f, 1, x, true},
        {fixture.tree, nan, 0.0f, 1, x, true},
        {fixture.tree, nan, 0.0f, 1, x, false},
        {fixture.tree, nan, 0.0f, 1, missing, true},
        {fixture.tree, 2.0f, 0.0f, 1, missing, false},
        {fixture.tree, 2.0f, 0.0f, 1, x, true},
        {fixture.tree, 0.5f, 0.0f, 1, x, true},
        {other, 0.5f, 0.0f, 1, x, true},
        {other, 0.5f, 0.0f, 1, x, false},
        {fixture.tree, 0.5f, 0.0f, 1, x, true},
        {nested, 0.5f, 0.5f, 0, x, true},
        {nested, 0.5f, 1.0f, 0, x, true},
    };
    BlendTreeMotionSetWorkspace& reused = fixture.workspace->m_MotionSets[0];
    reused.m_Context = {fixture.parameters, fixture.values};
    fresh->m_MotionSets[0].m_Context = reused.m_Context;
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(index++);
        fixture.Set(0, step.x);
        fixture.Set(2, step.c0);
        fixture.root->m_BlendEventID = step.blendEventID;
        // Taken before the call: the generation goes up by one for an evaluation and stays for a
        // reuse.
        const uint64_t generation = reused.m_Output.m_Generation;
        EvaluateBlendTreeReusing(*step.tree, reused, fixture.set, step.offset);
        EXPECT_EQ(reused.m_Output.m_Generation, generation + (step.evaluated ? 1 : 0));
        BlendTreeMotionSetWorkspace& expected = fresh->m_MotionSets[0];
        EvaluateBlendTree(*step.tree, expected.m_Context, expected.m_Output, expected.m_Buffers, fixture.set, step.offset);
        // Bits are compared because == is false for two NaNs and cannot tell 0 from -0.
        EXPECT_EQ(std::bit_cast<uint32_t>(reused.m_Output.m_Duration), std::bit_cast<uint32_t>(expected.m_Output.m_Duration));
        for (uint32_t e = 0; e < expected.m_Output.m_Capacity; ++e)
        {
            const BlendTreeLeaf& a = reused.m_Output.m_Leaves[e];
            const BlendTreeLeaf& b = expected.m_Output.m_Leaves[e];
            EXPECT_EQ(a.m_ClipID, b.m_ClipID) << e;
            EXPECT_EQ(std::bit_cast<uint32_t>(a.m_Weight), std::bit_cast<uint32_t>(b.m_Weight)) << e;
            EXPECT_EQ(a.m_TimeScale, b.m_TimeScale) << e;
            EXPECT_EQ(a.m_Mirror, b.m_Mirror) << e;
            EXPECT_EQ(a.m_CycleOffset, b.m_CycleOffset) << e;
        }
    }
    // The fixture's destructor does not release this workspace, which came from the fixture's
    // allocator.
    DestroyBlendTreeWorkspace(fresh, fixture.allocator);
}
} // namespace blendtreetests

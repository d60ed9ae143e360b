/*
 * Computes how strongly a blend tree plays each of its leaf clips and how long the blended result
 * lasts. The evaluation walks the node array from the root, turns parameter values into child
 * weights by the node's blend type, and multiplies them down to the leaves. A node's child weights
 * land in a scratch buffer that the next blend node overwrites, so they are folded into the node
 * weights at once. The workspace owns these buffers and the output for each motion set. The
 * reusing entry point skips the walk while a simple tree's single parameter keeps its bits.
 */
#include "Runtime/Animation/Torvane/BlendTree.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ValueArray.h"

namespace torvane
{
namespace animation
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

// The comparison is exact: a vector that is merely close to the origin still has a direction and
// is treated as such.
bool IsZero(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

void Fill(float* weights, uint32_t count, float value)
{
    std::fill(weights, weights + count, value);
}

// Every weight over their sum; 1/n each when they sum to nothing.
void Normalize(float* weights, uint32_t count)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    // Dividing only by a positive sum avoids 0/0; weights 1 and 3 become 0.25 and 0.75. The count
    // must not be zero, which the callers' entry point ensures.
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            weights[i] /= sum;
    }
    else
        Fill(weights, count, 1.0f / float(count));
}

// Each child's weight falls linearly from 1 at its own threshold to 0 at the neighbour on the
// input's side. With thresholds 0, 1, 3 and x = 1.5, the first child gets 0, the second (1.5 - 3)
// / (1 - 3) = 0.75 and the third (1.5 - 1) / (3 - 1) = 0.25. Thresholds are expected in ascending
// order.
void Blend1d(const Blend1dDataConstant& data, float* weights, uint32_t n, float x)
{
    const float* t = data.m_ChildThresholdArray.Get();
    // Input beyond either end counts as the end itself, so the outermost child takes over fully.
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires.
    x = std::clamp(x, t[0], std::max(t[0], t[n - 1]));
    for (uint32_t i = 0; i < n; ++i)
    {
        float b;
        if (t[i] > x)
        {
            if (i == 0)
            {
                weights[i] = 1.0f;
                continue;
            }
            b = t[i - 1];
            // The threshold before this one is also above x, so x lies in an earlier interval and
            // this child has no part in it.
            if (b > x)
            {
                weights[i] = 0.0f;
                continue;
            }
        }
        else
        {
            if (i == n - 1)
            {
                weights[i] = 1.0f;
                continue;
            }
            b = t[i + 1];
            if (b < x)
            {
                weights[i] = 0.0f;
                continue;
            }
        }
        // At equal neighbouring thresholds the later child takes the weight, so they sum to 1.
        weights[i] = t[i] == b ? 0.0f : (x - b) / (t[i] - b);
    }
}

// Finds the closest child direction on each side of the input and solves the input as wa * pa + wb
// * pb; what is left of 1 goes to the centre child, or evenly to all. With children (1,0) and
// (0,1) and input (0.25,0.25), wa and wb are 0.25 and the rest is 0.5. A centre child would take
// that 0.5; without one each child gets 0.25 more and ends at 0.5.
void BlendSimpleDirectional(const Blend2dDataConstant& data, float* weights, uint32_t n, const Vector2f& input)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    Fill(weights, n, 0.0f);
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // A zero input has no direction to compare, so it is settled here: the first child at the
    // origin takes everything, or all share evenly.
    if (IsZero(input))
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (IsZero(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        }
        Fill(weights, n, 1.0f / float(n));
        return;
    }
    int32_t a = -1, b = -1, centre = -1;
    float dotA = -100000.0f, dotB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsZero(p[i]))
        {
            // A second child at the origin makes the centre ambiguous, and every weight stays 0
            // for a nonzero input.
            if (centre >= 0)
            {
                Fill(weights, n, 0.0f);
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const Vector2f d = p[i] * (1.0f / Magnitude(p[i]));
        const float dot = Dot(d, input);
        // The sign of the cross product tells the side: positive means the input lies
        // counterclockwise from this child. A child exactly in line with the input falls into the
        // other group.
        if (d.x * input.y - d.y * input.x > 0.0f)
        {
            if (dot > dotA)
            {
                dotA = dot;
                a = int32_t(i);
            }
        }
        else if (dot > dotB)
        {
            dotB = dot;
            b = int32_t(i);
        }
    }
    // If children lie on one side only, no pair is formed and the whole weight of 1 goes to the
    // centre or is spread evenly.
    float g = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2f& pa = p[a];
        const Vector2f& pb = p[b];
        const float r = pa.x * pb.y - pa.y * pb.x;
        // Two children on one line span no triangle with the input: they take no weight.
        float wa = 0.0f, wb = 0.0f;
        if (r != 0.0f)
        {
            wa = (pb.y * input.x - pb.x * input.y) / r;
            wb = (pa.x * input.y - pa.y * input.x) / r;
            g = 1.0f - wa - wb;
            // The input lies beyond the line joining the two children. They are scaled to sum to 1
            // and nothing is left for the centre: input (1,1) with children (1,0) and (0,1) gives
            // wa = wb = 1, then 0.5 each.
            if (g < 0.0f)
            {
                g = 0.0f;
                const float sum = wa + wb;
                wa /= sum;
                wb /= sum;
            }
            else if (g > 1.0f)
            {
                g = 1.0f;
                wa = wb = 0.0f;
            }
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    if (centre < 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += g / float(n);
    }
    else
        weights[centre] = g;
}

// Neighbour constraints need the pair tables; stored data may leave them out.
bool HasPairData(const Blend2dDataConstant& data, uint32_t n)
{
    return data.m_ChildNeighborListCount == n && data.m_ChildPairVectorCount == n * n && data.m_ChildPairAvgMagInvCount == n * n;
}

// A child starts at 1 and each neighbour can only lower it, by how far the input has moved from
// the child along their pair vector. With pair vector (2,0), factor 0.25 and an input one unit to
// the right of the child, the neighbour allows 1 - 2 * 0.25 = 0.5. The smallest allowance wins.
// Without pair tables every child keeps 1 and normalizing makes the weights equal.
void BlendFreeformCartesian(const Blend2dDataConstant& data, float* weights, Vector2f* v, uint32_t n, const Vector2f& input)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const bool pairs = HasPairData(data, n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = input - p[i];
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList* neighbors = pairs ? &data.m_ChildNeighborListArray[i] : nullptr;
        for (uint32_t k = 0; neighbors != nullptr && k < neighbors->m_Count; ++k)
        {
            const uint32_t j = neighbors->m_NeighborArray[k];
            if (j == i)
                continue;
            // The tables are n by n with the neighbour as row and the weighted child as column;
            // swapping the two would read another pair's entry.
            const uint32_t pair = n * j + i;
            const float h = 1.0f - Dot(v[i], data.m_ChildPairVectorArray[pair]) * data.m_ChildPairAvgMagInvArray[pair];
            if (h < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    // All weights 0 spreads evenly, as the directional type does.
    Normalize(weights, n);
}

// Measures how far the input has gone from child i towards child j, with angle as the first axis
// and scaled magnitude as the second. The result is 1 minus the projection onto the pair's extent:
// with a = 0, b = 1 and v = 0.25 it is 0.75.
float DirectionalPairWeight(const Blend2dDataConstant& data, const Vector2f* q, uint32_t n, uint32_t i, uint32_t j, bool zeroInput)
{
    const uint32_t pair = n * j + i;
    float a = data.m_ChildPairVectorArray[pair].x;
    const float b = data.m_ChildPairVectorArray[pair].y;
    float u = q[i].x;
    const float v = q[i].y * data.m_ChildPairAvgMagInvArray[pair];
    const Vector2f* p = data.m_ChildPositionArray.Get();
    // A child at the origin has no angle of its own, so the angular extent is taken from the
    // input's angle to the other child instead of from the table.
    if (IsZero(p[i]))
        a = q[j].x;
    else if (IsZero(p[j]))
        a = u;
    else if (a == 0.0f || zeroInput)
        u = a;
    const float length = a * a + b * b;
    // A pair without extent constrains nothing.
    if (length == 0.0f)
        return 1.0f;
    return 1.0f - (a * u + b * v) / length;
}

// Works like the cartesian type, but in polar terms: q holds the signed angle from each child to
// the input and the difference of their magnitudes. All of q is filled before any weight is
// computed, because a pair may read the neighbour's entry too.
void BlendFreeformDirectional(const Blend2dDataConstant& data, float* weights, Vector2f* q, uint32_t n, const Vector2f& input)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const bool pairs = HasPairData(data, n);
    const bool zeroInput = IsZero(input);
    const float m = Magnitude(input);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float magnitude = data.m_ChildMagnitudeCount == n ? data.m_ChildMagnitudeArray[i] : Magnitude(p[i]);
        // Neither a zero input nor a child at the origin has an angle, and the division below
        // would be by zero; only the magnitude difference counts.
        if (zeroInput || IsZero(p[i]))
        {
            q[i] = Vector2f(0.0f, m - magnitude);
            continue;
        }
        // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN.
        const float c = std::clamp(Dot(p[i], input) / (m * Magnitude(p[i])), -1.0f, 1.0f);
        float angle = std::acos(c);
        // acos gives only the size of the angle; the cross product supplies its sign. Child (1,0)
        // with input (0,2) gives plus a quarter turn, and input (0,-2) minus one.
        if (p[i].x * input.y - p[i].y * input.x < 0.0f)
            angle = -angle;
        q[i] = Vector2f(angle, m - magnitude);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f - float(int32_t(std::fabs(q[i].x))) / kPi;
        const MotionNeighborList* neighbors = pairs ? &data.m_ChildNeighborListArray[i] : nullptr;
        for (uint32_t k = 0; neighbors != nullptr && k < neighbors->m_Count; ++k)
        {
            const float h = DirectionalPairWeight(data, q, n, i, neighbors->m_NeighborArray[k], zeroInput);
            if (h <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    Normalize(weights, n);
}

// Each child reads its weight straight from its own parameter. A child without a parameter, or
// whose lookup fails, keeps 0, and negative values are raised to 0.
void BlendDirect(const BlendDirectDataConstant& data, const BlendTreeEvaluationContext& context, float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t c = 0; c < n; ++c)
    {
        float v = 0.0f;
        const uint32_t id = data.m_ChildBlendEventIDArray[c];
        if (id != kNoIndex && context.m_Values != nullptr)
            GetFloatParameter(context.m_Parameters, *context.m_Values, id, v);
        weights[c] = std::max(v, 0.0f);
        sum += v;
    }
    if (data.m_NormalizedBlendValues && sum > 1.0f)
    {
        for (uint32_t c = 0; c < n; ++c)
            weights[c] /= sum;
    }
}

// Children of a node whose blend parameter is missing get nothing.
void ComputeChildWeights(const BlendTreeNodeConstant& node, const BlendTreeEvaluationContext& context, BlendTreeNodeBuffers& buffers)
{
    float* weights = buffers.m_ChildWeights;
    const uint32_t n = node.m_ChildCount;
    if (node.m_BlendType == kDirect)
    {
        BlendDirect(*node.m_BlendDirectData, context, weights, n);
        return;
    }
    // The scratch buffer still holds the previous node's weights, so it is cleared before the
    // early returns below.
    Fill(weights, n, 0.0f);
    if (node.m_BlendType > kFreeformCartesian2D || context.m_Values == nullptr)
        return;
    float x = 0.0f, y = 0.0f;
    if (!GetFloatParameter(context.m_Parameters, *context.m_Values, node.m_BlendEventID, x))
        return;
    if (node.m_BlendType != kSimple1D && !GetFloatParameter(context.m_Parameters, *context.m_Values, node.m_BlendEventYID, y))
        return;
    ComputeBlendNodeChildWeights(node, buffers, weights, x, y);
}

// An index outside the set or an empty clip slot counts as length 0, so such a leaf keeps its
// weight but adds nothing to the duration.
float ClipLength(const AnimationSet& set, uint32_t index)
{
    if (index >= set.m_ClipCount || set.m_ClipArray[index].m_Clip == nullptr)
        return 0.0f;
    const ClipMuscleConstant& clip = *set.m_ClipArray[index].m_Clip;
    return clip.m_StopTime - clip.m_StartTime;
}

using memory::DeleteArray;
using memory::NewArrayInto;
} // namespace

// The lookup takes two steps: the ID gives the parameter's entry, and the entry gives the slot in
// the float values. On failure value is left untouched, so callers set their default beforehand.
bool GetFloatParameter(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, float& value)
{
    const int32_t index = FindValueIndex(parameters, id);
    if (index < 0)
        return false;
    const uint32_t slot = parameters->m_ValueArray[index].m_Index;
    if (parameters->m_ValueArray[index].m_Type != kFloatType || slot >= values.m_FloatCount)
        return false;
    value = values.m_FloatValues[slot];
    return true;
}

// The node's data pointer must match its type, childWeights needs room for every child, and the
// two freeform types also need that many entries in the vector buffer.
void ComputeBlendNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeNodeBuffers& buffers, float* childWeights, float x, float y)
{
    const uint32_t n = node.m_ChildCount;
    // The blend functions read the first and last child and divide by the count, so an empty node
    // must stop here.
    if (n == 0)
        return;
    const Vector2f input(x, y);
    switch (node.m_BlendType)
    {
        case kSimple1D:
            Blend1d(*node.m_Blend1dData, childWeights, n, x);
            break;
        case kSimpleDirectional2D:
            BlendSimpleDirectional(*node.m_Blend2dData, childWeights, n, input);
            break;
        case kFreeformDirectional2D:
            BlendFreeformDirectional(*node.m_Blend2dData, childWeights, buffers.m_Vectors, n, input);
            break;
        case kFreeformCartesian2D:
            BlendFreeformCartesian(*node.m_Blend2dData, childWeights, buffers.m_Vectors, n, input);
            break;
        default:
            break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeEvaluationContext& context, BlendTreeOutput& output,
                       BlendTreeNodeBuffers& buffers, const AnimationSet& set, uint32_t leafIndexOffset)
{
    // Every slot is marked as the end first, so the list ends right after the last leaf written. A
    // completely full list has no end mark, and readers must stop at the capacity.
    for (uint32_t e = 0; e < output.m_Capacity; ++e)
        output.m_Leaves[e].m_ClipID = kNoIndex;
    output.m_Duration = 0.0f;
    uint32_t entries = 0, leafCounter = 0;
    float totalWeight = 0.0f;
    // A tree larger than the buffers is treated as empty: no leaves and a duration of 1.
    const uint32_t nodeCount = tree.m_NodeCount <= buffers.m_NodeCount ? tree.m_NodeCount : 0;
    if (nodeCount != 0)
    {
        Fill(buffers.m_NodeWeights, nodeCount, 0.0f);
        buffers.m_NodeWeights[0] = 1.0f;
    }
    // One forward pass is enough only if children stand after their parent in the node array,
    // since a node's weight must be final when it is reached.
    for (uint32_t k = 0; k < nodeCount; ++k)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[k];
        const float weight = buffers.m_NodeWeights[k];
        if (node.m_ClipID != kNoIndex)
        {
            if (weight > 0.0f && entries < output.m_Capacity)
            {
                const float length = ClipLength(set, leafCounter + leafIndexOffset) * node.m_Duration;
                BlendTreeLeaf& leaf = output.m_Leaves[entries++];
                leaf.m_Weight = weight;
                leaf.m_ClipID = node.m_ClipID;
                leaf.m_TimeScale = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
                leaf.m_Mirror = node.m_Mirror;
                leaf.m_CycleOffset = node.m_CycleOffset;
                output.m_Duration += std::fabs(length) * weight;
                totalWeight += weight;
            }
            // Leaves are counted even when they have no weight or no room, because the count is
            // the leaf's position in the set's clip list.
            ++leafCounter;
            continue;
        }
        if (node.m_ChildCount == 0 || node.m_ChildCount > buffers.m_NodeCount)
            continue;
        ComputeChildWeights(node, context, buffers);
        // Weights multiply along the path: a leaf at 0.5 under a node at 0.5 ends at 0.25.
        for (uint32_t l = 0; l < node.m_ChildCount; ++l)
            buffers.m_NodeWeights[node.m_ChildIndices[l]] = buffers.m_ChildWeights[l] * weight;
    }
    // The duration is an average over the weights actually written. Lengths 2 and 4 at weight 0.25
    // each sum to 1.5, and dividing by 0.5 gives 3. Totals above 1, which a direct node can
    // produce, are not divided.
    if (totalWeight == 0.0f)
        output.m_Duration = 1.0f;
    else if (totalWeight < 1.0f)
        output.m_Duration /= totalWeight;
}

namespace
{
// One one-dimensional root whose children are all leaves: its result hangs on one parameter only.
bool IsSingleBlend1d(const BlendTreeConstant& tree, const BlendTreeNodeBuffers& buffers)
{
    if (tree.m_NodeCount == 0 || tree.m_NodeCount > buffers.m_NodeCount)
        return false;
    const BlendTreeNodeConstant& root = *tree.m_NodeArray[0];
    if (root.m_ClipID != kNoIndex || root.m_BlendType != kSimple1D)
        return false;
    for (uint32_t k = 1; k < tree.m_NodeCount; ++k)
        if (tree.m_NodeArray[k]->m_ClipID == kNoIndex)
            return false;
    return true;
}
} // namespace

void EvaluateBlendTreeReusing(const BlendTreeConstant& tree, BlendTreeMotionSetWorkspace& workspace, const AnimationSet& set,
                              uint32_t leafIndexOffset)
{
    const BlendTreeEvaluationContext& context = workspace.m_Context;
    BlendTreeReuseKey& key = workspace.m_Reuse;
    float x = 0.0f;
    bool found = false;
    // A matching tree pointer also guarantees that node 0 exists, since the key is stored only for
    // trees that passed IsSingleBlend1d. Tree and set are compared by address, so their contents
    // must not change while the key holds.
    if (key.m_Tree == &tree && key.m_Set == &set && key.m_LeafIndexOffset == leafIndexOffset &&
        key.m_Context.m_Parameters == context.m_Parameters && key.m_Context.m_Values == context.m_Values && context.m_Values != nullptr)
    {
        found = GetFloatParameter(context.m_Parameters, *context.m_Values, tree.m_NodeArray[0]->m_BlendEventID, x);
        // Comparing bits lets an unchanged NaN match itself, which a float comparison would not. A
        // parameter missing both times matches as well.
        if (found == key.m_ParameterFound && (!found || std::bit_cast<uint32_t>(x) == key.m_ParameterBits))
            return;
    }
    EvaluateBlendTree(tree, context, workspace.m_Output, workspace.m_Buffers, set, leafIndexOffset);
    ++workspace.m_Output.m_Generation;
    // The old key no longer describes the output, so it is dropped before the check that may
    // return without storing a new one.
    key.m_Tree = nullptr;
    if (context.m_Values == nullptr || !IsSingleBlend1d(tree, workspace.m_Buffers))
        return;
    found = GetFloatParameter(context.m_Parameters, *context.m_Values, tree.m_NodeArray[0]->m_BlendEventID, x);
    key.m_Tree = &tree;
    key.m_Set = &set;
    key.m_Context = context;
    key.m_LeafIndexOffset = leafIndexOffset;
    key.m_ParameterFound = found;
    key.m_ParameterBits = found ? std::bit_cast<uint32_t>(x) : 0;
}

// Builds one output and one set of buffers per motion set, all of the same size. The caller gets
// either a complete workspace or null, and releases it with DestroyBlendTreeWorkspace and the same
// allocator.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t motionSetCount, uint32_t nodeCount, uint32_t maxLeaves, memory::Allocator& allocator)
{
    auto* workspace = memory::NewArray<BlendTreeWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_MotionSetCount = motionSetCount;
    bool made = NewArrayInto(workspace->m_MotionSets, motionSetCount, allocator);
    for (uint32_t m = 0; made && m < motionSetCount; ++m)
    {
        BlendTreeMotionSetWorkspace& set = workspace->m_MotionSets[m];
        set.m_Output.m_Capacity = maxLeaves;
        set.m_Buffers.m_NodeCount = nodeCount;
        made = NewArrayInto(set.m_Output.m_Leaves, maxLeaves, allocator) && NewArrayInto(set.m_Buffers.m_NodeWeights, nodeCount, allocator) &&
               NewArrayInto(set.m_Buffers.m_ChildWeights, nodeCount, allocator) && NewArrayInto(set.m_Buffers.m_Vectors, nodeCount, allocator);
    }
    // The first refused allocation ends the loop, and the shared destroy function releases
    // whatever was made up to then.
    if (!made)
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // This is null when creation failed at the motion set array itself; only the workspace record
    // is left to free.
    if (workspace->m_MotionSets != nullptr)
    {
        for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m)
        {
            BlendTreeMotionSetWorkspace& set = workspace->m_MotionSets[m];
            DeleteArray(set.m_Output.m_Leaves, allocator);
            DeleteArray(set.m_Buffers.m_NodeWeights, allocator);
            DeleteArray(set.m_Buffers.m_ChildWeights, allocator);
            DeleteArray(set.m_Buffers.m_Vectors, allocator);
        }
        // The array goes after its elements' buffers, because it holds the only pointers to them.
        allocator.Deallocate(workspace->m_MotionSets);
    }
    allocator.Deallocate(workspace);
}
} // namespace animation
} // namespace torvane

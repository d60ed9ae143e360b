#pragma once

// The weights a state's blend tree gives its leaf clips for the current parameter values, and the
// tree's duration from the lengths of the weighted clips. Buffers are sized when the animator
// binds; an evaluation allocates nothing.

#include <cstdint>

#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/CoreServices/Math/Vector2.h"

namespace torvane
{
namespace animation
{
struct AnimationSet;

struct BlendTreeLeaf
{
    float m_Weight = 0.0f;
    // kNoIndex ends the list.
    uint32_t m_ClipID = 0;
    float m_TimeScale = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* m_Leaves = nullptr;
    uint32_t m_Capacity = 0;
    float m_Duration = 0.0f;
    // Counts the evaluations written into the output, so that what was built from it can tell
    // whether it still holds the same leaves.
    uint64_t m_Generation = 0;
};

struct BlendTreeEvaluationContext
{
    const ValueArrayConstant* m_Parameters = nullptr;
    const ValueArray* m_Values = nullptr;
};

// For the largest node count of a state machine's blend trees.
struct BlendTreeNodeBuffers
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    Vector2f* m_Vectors = nullptr;
    uint32_t m_NodeCount = 0;
};

// What the output was last evaluated from, when the tree is one one-dimensional node over leaves:
// the output then stays valid while the parameter keeps its bits.
struct BlendTreeReuseKey
{
    // Null when the output holds nothing reusable.
    const BlendTreeConstant* m_Tree = nullptr;
    const AnimationSet* m_Set = nullptr;
    BlendTreeEvaluationContext m_Context;
    uint32_t m_LeafIndexOffset = 0;
    uint32_t m_ParameterBits = 0;
    bool m_ParameterFound = false;
};

struct BlendTreeMotionSetWorkspace
{
    BlendTreeEvaluationContext m_Context;
    BlendTreeOutput m_Output;
    BlendTreeNodeBuffers m_Buffers;
    BlendTreeReuseKey m_Reuse;
};

struct BlendTreeWorkspace
{
    uint32_t m_MotionSetCount = 0;
    BlendTreeMotionSetWorkspace* m_MotionSets = nullptr;
};

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t motionSetCount, uint32_t nodeCount, uint32_t maxLeaves, memory::Allocator& allocator);
// Null is ignored.
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// The float value of the parameter with the ID, or false when there is none.
bool GetFloatParameter(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, float& value);

// Fills output with the weighted leaves in node order (at most its capacity; a tree that would
// weight more drops the surplus) and the tree's duration; leafIndexOffset places the tree's
// leaves in the set's clip list. The tree must fit the buffers.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeEvaluationContext& context, BlendTreeOutput& output,
                       BlendTreeNodeBuffers& buffers, const AnimationSet& set, uint32_t leafIndexOffset);

// EvaluateBlendTree into the workspace's output with its context, unless the output already holds
// the same tree's result for an unchanged parameter (a tree whose only blend node is a
// one-dimensional root over leaves). The output's generation moves on every evaluation.
void EvaluateBlendTreeReusing(const BlendTreeConstant& tree, BlendTreeMotionSetWorkspace& workspace, const AnimationSet& set,
                              uint32_t leafIndexOffset);

// One weight per child of a node of the four computed types (one- and two-dimensional); x and y
// are the blend parameters' values. Other types write nothing.
void ComputeBlendNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeNodeBuffers& buffers, float* childWeights, float x, float y);
} // namespace animation
} // namespace torvane

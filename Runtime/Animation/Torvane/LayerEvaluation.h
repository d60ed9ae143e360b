#pragma once

// One animator's frame of animation after its state machine step: every layer's current and next
// state evaluated leaf by leaf into the pool, blended into the layer result and over the output
// values, root motion and human poses, with the evaluated-clip list and the curve-driven
// parameters. Runs in the animator's evaluation job; nothing is allocated.

#include <cstdint>

namespace torvane
{
namespace animation
{
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct ClipMemories;
struct ControllerBindings;

void EvaluateLayers(const ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, ClipMemories& clipMemories);
} // namespace animation
} // namespace torvane

#pragma once

// One animator's frame of animation after its state machine step: every layer's current and next
// state evaluated leaf by leaf into the pool, blended into the layer result and over the output
// values, root motion and human poses, with the evaluated-clip list and the curve-driven
// parameters. Runs in the animator's evaluation job; nothing is allocated.

#include <cstdint>

#include "Runtime/Animation/Torvane/ValueArrayBlending.h"

namespace torvane
{
struct AvatarConstant;
struct ControllerConstant;
struct SkeletonPose;
struct ValueArray;
struct xform;
namespace animation
{
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct ClipMemories;
struct ControllerBindings;
struct ControllerMemory;
struct ControllerWorkspace;
struct DenseClip;
struct StateMachineMemory;
struct StateMachineOutput;

// What an evaluation of layer 0 found when it summed the layer from clips read straight from their
// dense rows, kept for the next evaluation while the layer's state machine takes only steady
// steps: those leave the machine's output as it was read but for the current state's times, so the
// next evaluation plays the same slots, and makes again only the clips' times, their rows and the
// evaluated-clip entries. The layer evaluation clears it whenever the layer is evaluated another
// way or its records change.
struct SteadyFirstLayer
{
    static constexpr uint32_t kMostSlots = 4;
    // A slot's timing and evaluated-clip entry.
    struct Timing
    {
        const ClipMuscleConstant* clip;
        const DenseClip* dense;
        // The dense clip's samples and curves per row.
        const float* samples;
        uint32_t curveCount;
        float speed;
        float cycleOffset;
        // The entry's speed (the state's applied) and clip.
        float listedSpeed;
        int32_t clipIndex;
        // The state time the slot's clip time was last found at, that clip time, and whether the
        // state time was negative then.
        float lastStateTime;
        float lastTime;
        bool lastNegative;
        // Whether the slot plays the machine output's next state rather than its current one.
        bool next;
        // Whether the slot takes the times of the slot before, and also its rows.
        bool sharesTiming;
        bool sharesFrames;
    };
    bool valid = false;
    // Whether the blend took the slots as two wholes (BlendsWholePair) without a layer mask.
    bool wholePair = false;
    // Whether layer 0 is the controller's only one: the next evaluation is then the layer's alone.
    bool sole = false;
    uint32_t count = 0;
    // The machine output the slots were read from.
    const StateMachineOutput* machineOutput = nullptr;
    // The records of the evaluation, which a sole layer's next evaluation reads here: the
    // controller, its memory and workspace, and the layer's machine memory.
    const ControllerConstant* controller = nullptr;
    const ControllerMemory* memory = nullptr;
    const ControllerWorkspace* workspace = nullptr;
    StateMachineMemory* machine = nullptr;
    CurveBlend blend;
    // The blend's slots; the rows and fractions are made each evaluation.
    CurveSlot curves[kMostSlots];
    Timing timings[kMostSlots];
};

// Takes the root motion x out of the root-motion bone's values: under a root at x the bone keeps
// the place it had under an identity root. local and global are the root-motion skeleton's two
// work poses.
void ExtractRootMotionBone(const AvatarConstant& avatar, const ControllerBindings& bindings, const xform& x, ValueArray& values,
                           SkeletonPose& local, SkeletonPose& global);

// The bindings' layer plan is made again whenever the records it was made for are not these.
void EvaluateLayers(ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, ClipMemories& clipMemories);
} // namespace animation
} // namespace torvane

#pragma once

// An animator's binding tables: the animation set's values bound to the transforms and
// properties below the animator's root, the value layout with the defaults the evaluation starts
// from, the avatar skeleton's bones and exposed transforms, and the write-back of evaluated
// values to their targets. Bound targets that are destroyed clear their entries.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/LayerEvaluation.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/Animation/Torvane/ValueArrayBlending.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"

class Transform;

namespace torvane
{
namespace animation
{
struct LeafBlendingWorkspace;

struct SkeletonValueIndex
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

// What the layer evaluation resolves once of the records layer 0 is summed into: the output, the
// defaults, layer 0's kept state and its mask and the untouched mask. Records keep the shape they
// were made with, so the plan holds until the evaluation meets other records, when it is made
// again.
struct LayerEvaluationPlan
{
    // What the avatar and the set decide of every evaluation, kept for the two it was made for:
    // the human of a humanoid (else null), whether the avatar has a root-motion bone and whether
    // the root moves by generic root motion.
    const AvatarConstant* avatar = nullptr;
    const AnimationSet* set = nullptr;
    const Human* human = nullptr;
    bool rootBone = false;
    bool genericRoot = false;
    // The set's mask of layer 0 the plan was made for, and the one summing the layer from its
    // curves takes: null when there is none or it lets every value through.
    const ValueArrayMask* firstLayerMaskSource = nullptr;
    const ValueArrayMask* firstLayerMask = nullptr;
    const ValueArray* output = nullptr;
    const ValueArray* defaults = nullptr;
    const ValueArray* kept = nullptr;
    const ValueArrayMask* keptMask = nullptr;
    const ValueArrayMask* untouched = nullptr;
    // The slot pool and its slot count, which the evaluation reads here rather than on the pool's
    // own line.
    const LeafBlendingWorkspace* pool = nullptr;
    uint32_t slotCount = 0;
    // Whether the five have one shape, as summing layer 0 from its curves needs.
    bool sameShape = false;
    // Whether the last evaluation summed layer 0 from two whole slots (BlendCurveSlots' true) and
    // evaluated nothing else: the kept and untouched masks still hold what that blend left.
    bool masksSettled = false;
    // Whether layer 0's kept values are the output's as it stands, left unstored by a blend of two
    // whole slots: the evaluation stores them before anything reads the kept state or changes the
    // output.
    bool keptInOutput = false;
    CurveBlendTargets targets;
    SteadyFirstLayer steady;
};

// What every evaluation reads comes first, the plan's every-frame part within the first lines.
struct ControllerBindings
{
    // What every property holds when no clip writes it; from the rarely read allocator when
    // m_DefaultsRarelyRead.
    ValueArray* m_Defaults = nullptr;
    // Per layer: whether it may move the generic root.
    bool* m_LayerMovesRoot = nullptr;
    uint32_t m_LayerCount = 0;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_Set = nullptr;
    // Made and used by this binding's own evaluation.
    LayerEvaluationPlan m_LayerPlan;
    // The set's values up to the last transform value the animator evaluates; from the rarely
    // read allocator.
    ValueArrayConstant* m_Values = nullptr;
    bool m_DefaultsRarelyRead = false;
    // Per avatar skeleton node; null without a skeleton.
    SkeletonValueIndex* m_SkeletonValueIndices = nullptr;
    uint32_t m_SkeletonNodeCount = 0;
};

struct AnimatorGenericBindings
{
    // Per transform curve written back: its target (null once destroyed), the positions first,
    // then the rotations, then the scales, each in the curves' order; m_TransformWriteCounts of
    // each. The index of each write's value among the values of its attribute is kept apart, so
    // that the write-back reads it only when some write's index is not its place in its group.
    Transform** m_TransformWriteTargets = nullptr;
    // What WriteAndSettleQuietChildren reads in place of the animator's own records, on the writes'
    // line (NoteQuietChildrenSources): the transform the writes are announced under and the
    // values of the paired writes; null until noted.
    const Transform* m_QuietChildrenParent = nullptr;
    const float4* m_PairedPositions = nullptr;
    const float4* m_PairedRotations = nullptr;
    uint32_t m_TransformWriteCounts[3] = {0, 0, 0};
    // Beside the writes, which the write-back reads with it.
    bool m_HasRectTransforms = false;
    bool m_TransformWritesInPlace = false;
    // In place, and the k-th rotation's target is the k-th position's: each transform's two
    // writes go together.
    bool m_TransformWritesPaired = false;
    // Paired, no transform in two pairs, no scale written, no rect transform and no target
    // destroyed: each write's target is a transform written once, through the plain stores.
    bool m_TransformWritesPairedOnce = false;
    // On the writes' line: every frame's evaluation reaches the controller through it.
    ControllerBindings* m_ControllerBindings = nullptr;
    size_t m_FloatCount = 0;
    // Read at bind, when a target goes and by the write-backs other than the settling one.
    size_t m_TransformCount = 0;
    BoundCurve* m_Transforms = nullptr;
    int32_t* m_TransformWriteIndices = nullptr;
    BoundCurve* m_Floats = nullptr;
    size_t m_IntCount = 0;
    BoundCurve* m_Ints = nullptr;
    // Without a transform hierarchy: per exposed transform, whether its scale is written.
    bool* m_ExposedScaleFlags = nullptr;
    size_t m_ExposedCount = 0;
    uint32_t m_TransformChangeMask = 0;
    bool m_ConstantsAreDefaults = false;
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;
};

struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t skeletonIndex = -1;
    // The node whose pose places the transform.
    int32_t poseSourceIndex = -1;
};

struct AvatarBindings
{
    uint32_t m_BoneCount = 0;
    // Per skeleton node, the transform the human pose drives, or null.
    Transform** m_Bones = nullptr;
    uint32_t m_BoneChangeMask = 0;
    InstanceID m_RootObject = 0;
    size_t m_ExposedCount = 0;
    ExposedTransform* m_Exposed = nullptr;
};

// One transform under and including the root, in pre-order.
struct TransformPath
{
    uint32_t hash;
    Transform* transform;
    int32_t skeletonIndex;
};

// Null when an allocator refuses (nothing is left behind). What a frame reads comes from
// allocator; the transform curves, the value layout and (when a frame would not read them) the
// defaults from rarelyRead.
AnimatorGenericBindings* CreateGenericBindings(const AnimationSetBindings& setBindings, Transform& root, const AvatarConstant& avatar,
                                               const ControllerConstant& controller, bool allowConstantOptimization,
                                               memory::Allocator& allocator, memory::Allocator& rarelyRead);
AnimatorGenericBindings* CreateGenericBindingsOptimized(const AnimationSetBindings& setBindings, Transform& root, const AvatarConstant& avatar,
                                                        const ControllerConstant& controller, const AvatarBindings& avatarBindings,
                                                        bool allowConstantOptimization, memory::Allocator& allocator,
                                                        memory::Allocator& rarelyRead);
// With the two allocators the bindings were made with.
void DestroyGenericBindings(AnimatorGenericBindings* bindings, memory::Allocator& allocator, memory::Allocator& rarelyRead);
AvatarBindings* CreateAvatarBindings(Transform& root, const AvatarConstant& avatar, memory::Allocator& allocator);
AvatarBindings* CreateAvatarBindingsOptimized(Transform& root, const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarBindings(AvatarBindings* bindings, memory::Allocator& allocator);

// The path list with each entry's skeleton index: with a hierarchy the avatar skeleton node with
// the path as ID, without one the position of the path in the skeleton name IDs.
void CollectTransformPaths(Transform& root, const AvatarConstant& avatar, bool hasHierarchy, dynamic_array<TransformPath>& paths);
size_t CountTransformBindingsToEvaluate(const AnimationSetBindings& setBindings, const dynamic_array<TransformPath>& paths,
                                        const int32_t* bindingToPathEntry, const AvatarConstant& avatar, bool hasHierarchy);

void WriteFloatBindings(const AnimatorGenericBindings& bindings, const ValueArray& values);
void WriteIntBindings(const AnimatorGenericBindings& bindings, const ValueArray& values);
// Every bound transform but the root, which WriteRootTransform writes.
void WriteTransformBindings(const AnimatorGenericBindings& bindings, const ValueArray& values);
// Notes for WriteAndSettleQuietChildren the transform the writes are announced under and the
// values they are written from; both are borrowed and must outlive the bindings. Values without
// room for every paired write leave nothing noted.
void NoteQuietChildrenSources(AnimatorGenericBindings& bindings, const ValueArray& values, const Transform& parent);
// When the noted parent has no changes pending, no transform above it listens for changes (a
// writer above may be writing below it) and its children are all written here, each once and
// each a quiet leaf (Transform::HasOnlyQuietLeafChildren): writes them from the noted values as
// WriteTransformBindings does, settles them as announcing the parent's changes then would, and
// returns true. False, writing nothing, otherwise and when nothing is noted.
bool WriteAndSettleQuietChildren(const AnimatorGenericBindings& bindings);
bool HasRootTransformWrite(const AnimatorGenericBindings& bindings, bool skipPositionRotation);
void WriteRootTransform(const AnimatorGenericBindings& bindings, const ValueArray& values, Transform& root, bool skipPositionRotation);
void WriteBoneTransforms(const AvatarBindings& bindings, const SkeletonPose& pose);
void WriteExposedTransforms(const AvatarBindings& avatarBindings, const AnimatorGenericBindings& bindings, const SkeletonPose& globalPose);
void SendTransformChanged(Transform& root);

void SkeletonPoseToValueArray(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonValueIndex* indices, ValueArray& values);
// The local pose of the nodes from firstNode on out of the values at each node's indices, the
// default pose's parts where a node has none; nodes a human mask entry other than -1 marks (the
// human skeleton drives them) keep what they hold.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const SkeletonValueIndex* indices, SkeletonPose& pose, const int32_t* humanMask, uint32_t humanMaskCount,
                            uint32_t firstNode);
void CopyMappedValues(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues, const ValueArrayConstant& destinationConstant,
                      ValueArray& destinationValues, const int32_t* map);
} // namespace animation
} // namespace torvane

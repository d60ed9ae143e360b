#pragma once

// The animation set: the union of a controller's clip bindings in one fixed layout of animated
// values, with per clip the curve feeding each value. Built once per controller and read by every
// animator that plays it; every record lives in the controller's allocator.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/PPtr.h"

class AnimationClip;

namespace torvane
{
namespace animation
{
struct TransformBinding
{
    uint32_t path = 0;
    // 1 position, 2 rotation, 3 scale.
    uint32_t attribute = 0;
};

// Curve maps hold the clip curve index of a value's first component, or -1.
struct AnimationSetClip
{
    const ClipMuscleConstant* m_Clip = nullptr;
    int32_t m_ClipIndex = -1;
    // Curves from the first that need sampling while the constants equal their defaults.
    int32_t m_TotalUsedOptimizedCurveCount = 0;
    int16_t* m_PositionCurveMap = nullptr;
    int16_t* m_RotationCurveMap = nullptr;
    int16_t* m_ScaleCurveMap = nullptr;
    int16_t* m_FloatCurveMap = nullptr;
    int16_t* m_IntCurveMap = nullptr;
    // One past the last curve a map reads; unknown (the largest count) unless the set's builder made
    // the maps.
    uint32_t m_MappedCurveEnd = UINT32_MAX;
    // Per vector kind (positions, rotations, scales): when the maps bind every value of the kind,
    // one past the last curve the four lanes of any of its values reach; UINT32_MAX when one is
    // unbound or the set's builder did not make the maps.
    uint32_t m_WholeVectorLanesEnd[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    // When the set has no integer values and the maps bind every float and vector value, one past
    // the last curve any of them reads (a vector's four lanes); UINT32_MAX otherwise.
    uint32_t m_EveryValueCurveEnd = UINT32_MAX;
    // Whether a blend reads the clip straight from two of its dense rows: it streams nothing, its
    // maps name curves, all of them dense, and every frame's row lies inside the samples.
    bool m_ReadsDenseRows = false;
    // The clip's "pptrCurveMapping": an integer value indexes it.
    const PPtr<Object>* m_ObjectReferences = nullptr;
    uint32_t m_ObjectReferenceCount = 0;
};

struct AnimationSet
{
    // Twice the most clips one blend tree blends at once, at least 2.
    uint32_t m_MaxBlendState = 2;
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_ClipArray = nullptr;
    uint32_t m_ParameterCount = 0;
    // Per controller parameter, the float value a curve drives it from, or -1.
    int32_t* m_AdditionalIndexArray = nullptr;
    // Whether any entry of m_AdditionalIndexArray names a value; true unless the set's builder
    // found none.
    bool m_HasCurveDrivenParameters = true;
    // Floats, then integers, then transforms.
    ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    // One per layer.
    ValueArrayMask** m_LayerMaskArray = nullptr;
    int32_t m_GravityWeightIndex = -1;
    uint32_t m_IntegerRemapStride = 4;
    bool m_GenericRootMotion = false;
};

struct AnimationSetBindings
{
    size_t floatBindingsCount = 0;
    GenericBinding* floatBindings = nullptr;
    size_t intBindingsCount = 0;
    GenericBinding* intBindings = nullptr;
    // The leading transform bindings that move in some clip; the constant ones follow.
    size_t animatedTransformCount = 0;
    size_t transformBindingsCount = 0;
    TransformBinding* transformBindings = nullptr;
    // The constant transform bindings' shared values: 3 floats a position or scale, 4 a rotation.
    size_t constantCurveValueCount = 0;
    float* constantCurveValues = nullptr;
    AnimationSet* animationSet = nullptr;
};

// One clip as the builder reads it; a null constant leaves the clip's entry empty.
struct AnimationSetClipSource
{
    const ClipMuscleConstant* constant = nullptr;
    const GenericBinding* bindings = nullptr;
    size_t bindingCount = 0;
    const PPtr<Object>* objectReferences = nullptr;
    uint32_t objectReferenceCount = 0;
    // For errors.
    const char* name = "";
    InstanceID instanceID = 0;
};

// One past the last curve the four lanes of a vector value reach, when the map binds each of its
// count values; UINT32_MAX when one is unbound or the map is null.
uint32_t WholeVectorLanesEnd(const int16_t* map, uint32_t count);
// m_EveryValueCurveEnd of an entry whose maps and m_WholeVectorLanesEnd are made, for a set of
// intCount integer and floatCount float values.
uint32_t EveryValueCurveEnd(const AnimationSetClip& entry, uint32_t intCount, uint32_t floatCount);
// m_ReadsDenseRows of an entry whose clip and m_MappedCurveEnd are set.
bool ReadsDenseRows(const AnimationSetClip& entry);

// Null for a null constant. Unresolved clips and clips without a muscle clip give empty entries.
AnimationSetBindings* BuildAnimationSetBindings(const ControllerConstant* constant, const dynamic_array<PPtr<AnimationClip>>& clips,
                                                memory::Allocator& allocator);
// The same over clips already read.
AnimationSetBindings* BuildAnimationSetBindings(const ControllerConstant* constant, const AnimationSetClipSource* clips, size_t clipCount,
                                                memory::Allocator& allocator);
// Null is ignored.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::Allocator& allocator);

AnimationSet* CreateAnimationSet(const ControllerConstant& constant, uint32_t clipCount, memory::Allocator& allocator);
// Null is ignored.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);
uint32_t GetBlendTreeMaxClipCount(const BlendTreeConstant& blendTree);
} // namespace animation
} // namespace torvane

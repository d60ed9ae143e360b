/*
 * Defines the records of a controller blob and how each is transferred. A record pairs its counts
 * with offset pointers, and its Transfer passes the fields in stored order, which need not be the
 * order of declaration. Control starts at ControllerConstant::Transfer and descends through the
 * nested records. Records refer to each other by index rather than by pointer, for instance a
 * layer to its state machine or a transition to its destination, so ValidateControllerConstant has
 * to pass before those indices are followed.
 */
#pragma once

// The controller blob: layers, state machines with their states, transitions, conditions and
// entry and exit nodes, the blend trees states play, the parameter table and the parameters'
// default values. Read-only once loaded; IDs are TorvaneCRC32 name hashes.

#include <cstdint>
#include <string>

#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/MathTypes.h"
#include "Runtime/CoreServices/Math/Vector2.h"

namespace torvane
{
enum : uint32_t
{
    // Lies above kSelectorStateEncoding, so destination code has to test for it before treating a
    // large value as a selector.
    kNoIndex = 0xFFFFFFFFu,
    // Destinations from this value on name selector nodes.
    kSelectorStateEncoding = 30000
};

// These numbers are compared with the m_Type stored in the parameter table, so changing one would
// make existing blobs select the wrong value array. ValueCount maps a type to its array and finds
// none for kLastType.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10
};

// Stored as a plain number in ConditionConstant::m_ConditionMode. The values skip 5, so they have
// to stay explicit rather than be counted up.
enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

// Stored as a number in TransitionConstant::m_InterruptionSource, so existing values have to keep
// their meaning.
enum InterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4
};

// The order matters as well as the values: CheckBlendNode recognises the two-dimensional types as
// the range from kSimpleDirectional2D to kFreeformCartesian2D. A new type placed inside that range
// would be held to the two-dimensional size rules.
enum BlendTreeType : uint32_t
{
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
    kDirect = 4
};

enum LayerBlendingMode : int32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1
};

// The vectors' fields come first, unlike in the stored order (Transfer): a record made on a cache
// line finds its vectors through its first line, and its floats through its third, which the
// floats made right after it share.
struct ValueArray
{
    // Each count belongs to the pointer after it, and both are handed to the transfer together. An
    // index into one of these arrays is valid only below its own count.
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;
    // Holds triggers as well as bools: ValueCount checks the indices of both types against this
    // count.
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Bools come first in the stored order. They take one byte each and can end at any byte,
        // so the stream is aligned before the ints; the arrays after them consist of four-byte
        // units and need no further alignment.
        TransferBlobArray(transfer, "m_BoolValues", m_BoolCount, m_BoolValues);
        transfer.Align();
        TransferBlobArray(transfer, "m_IntValues", m_IntCount, m_IntValues);
        TransferBlobArray(transfer, "m_FloatValues", m_FloatCount, m_FloatValues);
        TransferBlobArray(transfer, "m_PositionValues", m_PositionCount, m_PositionValues);
        TransferBlobArray(transfer, "m_QuaternionValues", m_QuaternionCount, m_QuaternionValues);
        TransferBlobArray(transfer, "m_ScaleValues", m_ScaleCount, m_ScaleValues);
    }
};

// Pairs a weight with the hash of a path, so an entry is identified by its hash and not by its
// position in the mask.
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

// A layer must point to one of these even when it has no elements: the validator tests the pointer
// and puts no lower limit on m_Count.
struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_Data", m_Count, m_Data);
    }
};

// 64 bits of humanoid body parts.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
    }
};

// Binds a state machine and one of its motion sets to the masks, weight and blending mode of a
// layer. Several layers may name the same state machine: with motion sets 0 and 1 they share its
// states but take different entries of each state's blend-tree indices.
struct LayerConstant
{
    // Index into ControllerConstant::m_StateMachineArray, or kNoIndex for a layer without a state
    // machine.
    uint32_t m_StateMachineIndex = 0;
    // Must be below the state machine's m_MotionSetCount; it has no meaning when the layer has no
    // state machine.
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    // Holds a LayerBlendingMode, kept as an int32_t so that it is transferred as a plain integer.
    int32_t m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        TransferOffsetPtr(transfer, "m_SkeletonMask", m_SkeletonMask);
        transfer.Transfer(m_Binding, "m_Binding");
        // The cast is part of the name given to the transfer. Tidying the string would name a
        // different field.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        // The two bools before it end off a word boundary, so the stream is aligned for whatever
        // follows the record.
        transfer.Align();
    }
};

// A record of four-byte fields alone, so unlike its neighbours it ends without an Align.
// Transitions and selector transitions both refer to conditions through arrays of offset pointers,
// in which no entry may be null.
struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionModeIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// One possible move to another state or selector, with the conditions attached to it. The same
// record serves a state's own transitions and the any-state transitions of a machine.
struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // A state index below kSelectorStateEncoding, a selector index added to it, or kNoIndex. With
    // the base of 30000, 7 is state 7 and 30001 is selector 1, both counted within the same state
    // machine.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_ConditionConstantArray", m_ConditionConstantCount, m_ConditionConstantArray);
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // Two bools precede the four-byte m_InterruptionSource, so the stream is aligned between
        // them. Moving a field across this point changes the stored layout.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

// A state keeps one of these for each motion set, parallel to its blend-tree indices. m_Count is
// the length of this record's own ID array and is independent of the number of motion sets.
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_IDArray", m_Count, m_IDArray);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// For a kSimple1D node m_ChildCount must equal the node's own child count, giving one threshold
// per child. For other blend types the record must still exist, but its count is not compared.
struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_ChildThresholdArray", m_ChildCount, m_ChildThresholdArray);
    }
};

// Entries are positions among the node's children, from 0 to the child count less one. They have
// to go through the node's m_ChildIndices to reach a node of the tree.
struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_NeighborArray", m_Count, m_NeighborArray);
    }
};

// Data of a two-dimensional node, sized by its number of children. Positions are required; the
// other arrays may be empty. For 4 children there are 4 positions, and when present 4 magnitudes,
// 4 neighbour lists and 16 entries in each pair array.
struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // Grows with the square of the child count, as does m_ChildPairAvgMagInvCount below.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_ChildPositionArray", m_ChildPositionCount, m_ChildPositionArray);
        TransferBlobArray(transfer, "m_ChildMagnitudeArray", m_ChildMagnitudeCount, m_ChildMagnitudeArray);
        TransferBlobArray(transfer, "m_ChildPairVectorArray", m_ChildPairVectorCount, m_ChildPairVectorArray);
        TransferBlobArray(transfer, "m_ChildPairAvgMagInvArray", m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray);
        TransferBlobArray(transfer, "m_ChildNeighborListArray", m_ChildNeighborListCount, m_ChildNeighborListArray);
    }
};

// For a kDirect node the count must equal the node's child count, so that each child has its own
// weight parameter ID at the same position.
struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_ChildBlendEventIDArray", m_ChildCount, m_ChildBlendEventIDArray);
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        // The single bool above leaves the stream off a word boundary.
        transfer.Align();
    }
};

struct BlendTreeNodeConstant
{
    enum
    {
        // Raised when the thresholds moved out of the node into Blend1dDataConstant; the end of
        // Transfer still reads the older form.
        kVersion = 2
    };

    // One of BlendTreeType. It selects which data record below has to agree with m_ChildCount.
    uint32_t m_BlendType = kSimple1D;
    uint32_t m_BlendEventID = kNoIndex;
    uint32_t m_BlendEventYID = kNoIndex;
    uint32_t m_ChildCount = 0;
    // Indices into the m_NodeArray of the same tree, each greater than this node's own index.
    OffsetPtr<uint32_t> m_ChildIndices;
    // All three records must be present whatever the blend type, also on a node without children,
    // so code may dereference them after validation without testing for null.
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoIndex;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A tree flattened into one array, its links held as indices in the nodes. Since a child must come
// after its parent, node 0 can never be a child, and a walk from high to low indices meets
// children before their parents.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_NodeArray", m_NodeCount, m_NodeArray);
    }
};

// The blend-tree indices and the leaf infos share one count, one entry per motion set.
struct StateConstant
{
    enum
    {
        // The end of Transfer clears m_CycleOffset for data of version 1, so raising this number
        // must leave that test as it is.
        kVersion = 2
    };

    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // Length of both m_BlendTreeConstantIndexArray and m_LeafInfoArray; it must also equal the
    // state machine's m_MotionSetCount.
    uint32_t m_MotionSetCount = 0;
    // Per motion set, an index into m_BlendTreeConstantArray, or -1 for no tree. Several sets may
    // share a tree: three sets with indices 0, -1 and 0 need just one, which is why
    // m_BlendTreeCount is a separate count.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    // Was called m_ID in older data; RegisterStateConstantRenames maps that name to this one.
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SelectorTransitionConstant
{
    // Encoded like TransitionConstant::m_DestinationState, so a selector can lead on to another
    // selector as well as to a state.
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferBlobArray(transfer, "m_ConditionConstantArray", m_ConditionConstantCount, m_ConditionConstantArray);
    }
};

// A node reached through an encoded destination, which leads on by its own transitions. These are
// lighter than a state's: a destination and conditions, without duration, offset or exit time.
struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_TransitionConstantArray", m_TransitionConstantCount, m_TransitionConstantArray);
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

// Owns the index spaces its transitions use: state and selector destinations count within this
// machine alone, so the same number names different states in different machines.
struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    // A plain state index without the selector encoding. It must be below m_StateConstantCount
    // unless the machine has no states.
    uint32_t m_DefaultState = 0;
    // The number each state must repeat in its own m_MotionSetCount, and the limit for the motion
    // set index of each layer using this machine.
    uint32_t m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_StateConstantArray", m_StateConstantCount, m_StateConstantArray);
        TransferBlobArray(transfer, "m_AnyStateTransitionConstantArray", m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray);
        TransferBlobArray(transfer, "m_SelectorStateConstantArray", m_SelectorStateConstantCount, m_SelectorStateConstantArray);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// The root of the blob. Layers refer to state machines by index, so the two arrays can differ in
// length and several layers can use one machine.
struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    // Describes the parameters, while m_DefaultValues holds their values by type. A parameter of
    // type kFloatType with index 2 has its default in m_FloatValues[2], so the two records must be
    // kept in step.
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_LayerArray", m_LayerCount, m_LayerArray);
        TransferBlobArray(transfer, "m_StateMachineArray", m_StateMachineCount, m_StateMachineArray);
        TransferOffsetPtr(transfer, "m_Values", m_Values);
        TransferOffsetPtr(transfer, "m_DefaultValues", m_DefaultValues);
    }
};

// The destination a transition's or selector's encoded value names.
inline bool IsSelectorDestination(uint32_t destination)
{
    // kNoIndex is also above the encoding base and would otherwise be taken for a selector with a
    // huge index.
    return destination != kNoIndex && destination >= kSelectorStateEncoding;
}
inline uint32_t GetSelectorIndex(uint32_t destination)
{
    // Meaningful only after IsSelectorDestination has returned true: 30002 gives 2, while a plain
    // state index would wrap around to a large number.
    return destination - kSelectorStateEncoding;
}

// The older names of controller and state fields, for the checked reader; once at class start-up.
void RegisterControllerConstantRenames();
void RegisterStateConstantRenames();

// Empty when the run time can follow every index of the blob; else the broken rule. Checks the
// paired counts a read met (from context), layers' state machines and motion sets, default states,
// destinations, blend-tree indices, child nodes (after their parent), parameter values and the
// blend data sized by each node's children.
std::string ValidateControllerConstant(const ControllerConstant& constant, const BlobTransferContext& context);

// Passes the fields in stored order, which sets the layout, so a field can't be moved or inserted
// here without changing the format.
template<class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    TransferBlobArray(transfer, "m_TransitionConstantArray", m_TransitionConstantCount, m_TransitionConstantArray);
    // Goes before the leaf infos because it sets m_MotionSetCount, the count they are paired with.
    // If the two stored counts differ, ValidateControllerConstant reports it through the context's
    // pairedCountsDiffer.
    TransferBlobArray(transfer, "m_BlendTreeConstantIndexArray", m_MotionSetCount, m_BlendTreeConstantIndexArray);
    TransferPairedBlobArray(transfer, "m_LeafInfoArray", m_MotionSetCount, m_LeafInfoArray);
    TransferBlobArray(transfer, "m_BlendTreeConstantArray", m_BlendTreeCount, m_BlendTreeConstantArray);
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    // One alignment after the four bools is enough, since they are stored together.
    transfer.Align();
    // The version query is compiled only for checked transfers; other transfer types need not
    // provide it and take the fields as they are.
    if constexpr (blob::kIsChecked<TransferFunction>)
    {
        // Runs after the fields have been read, so it replaces whatever version 1 data left in
        // m_CycleOffset.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_CycleOffset = 0.0f;
    }
}

// Transfers a node's links and its three data records between the scalar fields. Children are
// passed as indices, so transferring a node does not descend into other nodes.
template<class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    TransferBlobArray(transfer, "m_ChildIndices", m_ChildCount, m_ChildIndices);
    TransferOffsetPtr(transfer, "m_Blend1dData", m_Blend1dData);
    TransferOffsetPtr(transfer, "m_Blend2dData", m_Blend2dData);
    TransferOffsetPtr(transfer, "m_BlendDirectData", m_BlendDirectData);
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Has to follow the transfer of m_Blend1dData, because the old thresholds and their count are
    // read into that record. If the record is null there is nowhere to put them and the step is
    // skipped.
    if constexpr (blob::kIsChecked<TransferFunction>)
    {
        // Version 1 kept the thresholds in the node itself.
        if (transfer.IsOldVersion(1) && !m_Blend1dData.IsNull())
            TransferBlobArray(transfer, "m_ChildThresholdArray", m_Blend1dData->m_ChildCount, m_Blend1dData->m_ChildThresholdArray);
    }
}
} // namespace torvane

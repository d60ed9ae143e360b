#include "Runtime/Animation/AnimationClip.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TransferSlots.h"

// The six passes over one field order. A compressed clip keeps its rotation curves unpacked in
// memory and packed in files; the transfer flag CollectGarbage leaves the packed field out.

namespace
{
enum : uint32_t
{
    kListMetaFlags = 0x1,
    kSettingMetaFlags = 0x10
};

constexpr int kAnimatorClassID = 95;
constexpr int kTransformClassID = 4;

template<class TransferFunction>
inline constexpr bool kIsChecked = std::is_same_v<TransferFunction, CheckedReader>;
template<class TransferFunction>
inline constexpr bool kIsTypeTree = std::is_same_v<TransferFunction, TypeTreeBuilder>;

// Bytes of the object's stored data after the read position; none for the passes that do not read.
template<class TransferFunction>
uint64_t RemainingStoredBytes(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        BlockCacheReader& cache = transfer.GetCacheReader();
        return cache.GetRangeEnd() > cache.GetPosition() ? cache.GetRangeEnd() - cache.GetPosition() : 0;
    }
    else
        return UINT64_MAX;
}

// Clips stored before the root values were renamed call them motion values.
void RenameRootMotionCurves(AnimationVector<FloatCurve>& curves)
{
    static const char* const kRenames[][2] = {{"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"}, {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"}};
    for (FloatCurve& curve : curves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        for (const auto& rename : kRenames)
        {
            if (curve.attribute == rename[0])
            {
                curve.attribute = rename[1];
                break;
            }
        }
    }
}

// Clips stored before the binding constant existed name their values only in the muscle clip's
// value table: a transform's position, rotation and scale take three, four and three entries.
void AppendBindingsFromValueTable(const torvane::animation::ClipMuscleConstant* muscle, dynamic_array<GenericBinding>& bindings)
{
    if (muscle == nullptr || muscle->m_Clip.IsNull() || muscle->m_Clip->m_Binding.IsNull())
        return;
    const torvane::ValueArrayConstant& table = *muscle->m_Clip->m_Binding;
    const uint32_t positionX = torvane::TorvanePlugNameTable::GetHash(torvane::TorvanePlugNameTable::kPositionX);
    const uint32_t quaternionX = torvane::TorvanePlugNameTable::GetHash(torvane::TorvanePlugNameTable::kQuaternionX);
    const uint32_t scaleX = torvane::TorvanePlugNameTable::GetHash(torvane::TorvanePlugNameTable::kScaleX);
    for (uint32_t k = 0; k < table.m_Count;)
    {
        const torvane::ValueConstant& value = table.m_ValueArray[k];
        GenericBinding binding;
        if (value.m_TypeID == positionX || value.m_TypeID == quaternionX || value.m_TypeID == scaleX)
        {
            binding.path = value.m_ID;
            binding.classID = kTransformClassID;
            binding.attribute = value.m_TypeID == positionX ? 1 : value.m_TypeID == quaternionX ? 2
                                                                                                : 3;
            k += value.m_TypeID == quaternionX ? 4 : 3;
        }
        else
        {
            binding.attribute = value.m_ID;
            binding.classID = kAnimatorClassID;
            k += 1;
        }
        bindings.push_back(binding);
    }
}
} // namespace

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Motion::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kSettingMetaFlags);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kSettingMetaFlags);
    transfer.Align();

    const bool packedFieldLeftOut = (transfer.GetFlags() & TransferFlags::CollectGarbage) != 0;
    if (m_Compressed)
    {
        AnimationVector<QuaternionCurve> unpacked;
        transfer.Transfer(unpacked, "m_RotationCurves", kListMetaFlags);
        if (!packedFieldLeftOut)
        {
            AnimationVector<CompressedAnimationCurve> packed;
            if constexpr (!TransferFunction::IsReading() && !kIsTypeTree<TransferFunction>)
                CompressCurves(packed);
            transfer.Transfer(packed, "m_CompressedRotationCurves", kListMetaFlags);
            if constexpr (kIsChecked<TransferFunction>)
            {
                if (transfer.DidReadLastProperty())
                    DecompressCurves(packed);
            }
            else if constexpr (TransferFunction::IsReading())
                DecompressCurves(packed);
        }
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kListMetaFlags);
        AnimationVector<CompressedAnimationCurve> packed;
        transfer.Transfer(packed, "m_CompressedRotationCurves", kListMetaFlags);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kListMetaFlags);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kListMetaFlags);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kListMetaFlags);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kListMetaFlags);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");

    if constexpr (kIsChecked<TransferFunction>)
    {
        if (transfer.IsVersionSmallerOrEqual(4) && !HasHumanoidCurves())
            RenameRootMotionCurves(m_FloatCurves);
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }

    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    torvane::BlobTransferContext context;
    context.allocator = &m_BlobAllocator;
    void* const previousUserData = transfer.GetUserData();
    transfer.SetUserData(&context);
    if constexpr (kIsTypeTree<TransferFunction> || std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // The layout of a default record; the muscle clip holds no references.
        torvane::animation::ClipMuscleConstant layout;
        transfer.Transfer(layout, "m_MuscleClip");
    }
    else
    {
        // A stored size far beyond what the object's remaining bytes can describe reserves nothing:
        // the blob then grows in ordinary chunks.
        const uint64_t remaining = RemainingStoredBytes(transfer);
        EnsureMuscleClip(remaining > UINT64_MAX / 8 ? UINT64_MAX : remaining * 8);
        if (m_MuscleClip != nullptr)
        {
            transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
            if constexpr (TransferFunction::IsReading())
                DropDamagedMuscleCurves();
        }
        else
        {
            torvane::animation::ClipMuscleConstant dropped;
            transfer.Transfer(dropped, "m_MuscleClip");
        }
    }
    transfer.SetUserData(previousUserData);

    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Only data stored before the binding constant existed: a clip that stores one has its
    // bindings there already, and its value table would add every one a second time.
    if constexpr (kIsChecked<TransferFunction>)
    {
        if (!transfer.DidReadLastProperty())
            AppendBindingsFromValueTable(m_MuscleClip, m_ClipBindingConstant.genericBindings);
    }
    transfer.Transfer(m_Events, "m_Events", kListMetaFlags);
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AnimationClip)

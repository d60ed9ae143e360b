#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class AnimationState;
class MonoScript;

// The curves of a clip, per animated path. The hash caches the curve's binding ID; it is computed
// by the legacy binding and never stored.
// In memory the path comes first; files store the curve first.
template<class Curve, const char* (*TypeName)()>
struct PathCurve
{
    // Not an aggregate: the curve's constructor takes a memory label.
    PathCurve() = default;

    std::string path;
    Curve curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return TypeName(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

inline const char* QuaternionCurveTypeName() { return "QuaternionCurve"; }
inline const char* Vector3CurveTypeName() { return "Vector3Curve"; }
using QuaternionCurve = PathCurve<AnimationCurveQuat, &QuaternionCurveTypeName>;
using Vector3Curve = PathCurve<AnimationCurveVec3, &Vector3CurveTypeName>;

struct FloatCurve
{
    FloatCurve() = default;

    std::string path;
    std::string attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// What each animated value of the muscle clip drives, and the objects that reference curves switch
// between.
struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

template<class T>
using AnimationVector = std::vector<T, stl_allocator<T, kMemAnimationId, 16>>;

// A node of a clip's users list: the legacy states that play the clip. The list's head points to
// itself both ways when empty.
struct ClipUserNode
{
    ClipUserNode* previous = nullptr;
    ClipUserNode* next = nullptr;
    AnimationState* state = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

class ClipUserList
{
public:
    ClipUserList() { m_Head.previous = m_Head.next = &m_Head; }
    ClipUserList(const ClipUserList&) = delete;
    ClipUserList& operator=(const ClipUserList&) = delete;
    ~ClipUserList() { Clear(); }

    // Appends, unlinking the node from any list first.
    void PushBack(ClipUserNode& node);
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    // Unlinks every node.
    void Clear();
    ClipUserNode* First() { return IsEmpty() ? nullptr : m_Head.next; }
    // The node after that one, or null at the end.
    ClipUserNode* Next(ClipUserNode* node) { return node->next == &m_Head ? nullptr : node->next; }

private:
    ClipUserNode m_Head;
};

class AnimationClip;
// Called with the clip when it was loaded again, with null when it is going away; the users list is
// the clip's.
using ClipChangedCallback = void (*)(AnimationClip* clip, ClipUserList& users);

// Keyframed curves with their events (what the legacy component samples) and the muscle clip with
// its bindings (what the animator evaluates).
class AnimationClip final : public Motion
{
public:
    enum
    {
        kClassID = 74
    };

    explicit AnimationClip(MemLabelId label);
    ~AnimationClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetName(const char* name) override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    float GetMuscleClipLength() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetEffectiveSpeed() const override;
    bool IsLooping() const override;
    bool HasHumanoidCurves() const override;
    bool IsLegacy() const override { return m_Legacy; }
    // A new array (DynamicArray) holding this clip.
    virtual dynamic_array<PPtr<AnimationClip>> CollectAnimationClips();

    // (start, stop) in seconds from the curves' keys and the events, [0, 1] without either;
    // computed once after each load.
    std::pair<float, float> GetRange();
    bool HasEvents() const { return !m_Events.empty(); }
    // Fires every event crossed going from previousTime to currentTime (bit 0 of backward: playing
    // backwards; inclusiveStart: an event at previousTime fires too, when not wrapping).
    void FireAnimationEvents(Component& target, const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo,
                             bool inclusiveStart, int backward, float previousTime, float currentTime);
    // The muscle clip when the clip has one with a stored size, else null.
    torvane::animation::ClipMuscleConstant* GetRuntimeClip() const
    {
        return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
    }
    torvane::animation::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // The bytes the next read reserves for the muscle clip; 0 leaves the clip without runtime data.
    void SetMuscleClipSize(uint32_t size) { m_MuscleClipSize = size; }
    // Creates the default muscle clip when there is none: one chunk of the stored size reserved
    // first, so that the whole blob normally lies in it, unless that size is above reserveLimit.
    torvane::animation::ClipMuscleConstant* EnsureMuscleClip(uint64_t reserveLimit = UINT64_MAX);
    torvane::memory::ChainedAllocator& GetBlobAllocator() { return m_BlobAllocator; }

    static void SetClipChangedCallback(ClipChangedCallback callback);

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    AnimationVector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    AnimationVector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    AnimationVector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    AnimationVector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    AnimationVector<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    AnimationVector<AnimationEvent>& GetEvents() { return m_Events; }
    const AnimationVector<FloatCurve>& GetFloatCurves() const { return m_FloatCurves; }
    ClipUserList& GetClipUsers() { return m_ClipUsers; }
    dynamic_array<GenericBinding>& GetGenericBindings() { return m_ClipBindingConstant.genericBindings; }
    dynamic_array<PPtr<Object>>& GetPPtrCurveMapping() { return m_ClipBindingConstant.pptrCurveMapping; }
    // Packs the rotation curves into compressed, one per curve; logs once when a curve starts
    // before 0, which the packed form cannot hold.
    void CompressCurves(AnimationVector<CompressedAnimationCurve>& compressed) const;
    // Replaces the rotation curves by the unpacked ones; a packed curve that does not hold its keys
    // becomes a curve without keys, and the clip is reported damaged.
    void DecompressCurves(const AnimationVector<CompressedAnimationCurve>& compressed);

    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

private:
    // Logs that stored data of this clip cannot be used, naming the clip and its file.
    void ReportDamage(const char* damage) const;
    // Empties the muscle clip's curves when their counts are not backed by its arrays.
    void DropDamagedMuscleCurves();

    torvane::memory::ChainedAllocator m_BlobAllocator;
    ClipUserList m_ClipUsers;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    AnimationVector<QuaternionCurve> m_RotationCurves;
    AnimationVector<Vector3Curve> m_PositionCurves;
    AnimationVector<Vector3Curve> m_ScaleCurves;
    AnimationVector<FloatCurve> m_FloatCurves;
    AnimationVector<PPtrCurve> m_PPtrCurves;
    AnimationVector<AnimationEvent> m_Events;
    bool m_Legacy = false;
    torvane::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
};

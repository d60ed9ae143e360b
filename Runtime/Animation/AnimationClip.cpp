/*
 * Runs a clip's life in memory: waking after load, telling its users about changes, finding its
 * time range, firing events and guarding stored data that turns out to be damaged. The transfer
 * code drives part of it: it calls EnsureMuscleClip before reading the muscle clip and
 * DropDamagedMuscleCurves after, and packs or unpacks rotation curves through CompressCurves and
 * DecompressCurves. Keyframed curves and events feed GetRange and FireAnimationEvents, while the
 * length, speed and looping queries read only the muscle clip. Both range and event code expect
 * keys and events sorted by time.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <limits>

#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// One callback shared by all clips; null means nobody is told.
ClipChangedCallback s_ClipChanged = nullptr;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// An inverted range, so the first min and max against a real time replace both ends. It doubles as
// the mark for "not computed yet", since no finite keys can produce it.
constexpr std::pair<float, float> kRangeNotComputed{kInfinity, -kInfinity};
// Float curves past this index of the animator's binding table animate muscles and goals.
constexpr int32_t kLastRootBindingID = 13;
constexpr int kAnimatorClassID = 95;

template<class Curve>
void WidenByKeys(std::pair<float, float>& range, const Curve& curve)
{
    // An empty curve must leave the range alone; the last-key lookup below would otherwise ask for
    // index -1.
    if (curve.GetKeyCount() == 0)
        return;
    range.first = std::min(range.first, curve.GetKey(0).time);
    range.second = std::max(range.second, curve.GetKey(curve.GetKeyCount() - 1).time);
}
} // namespace

void ClipUserNode::Unlink()
{
    // A null next marks a node that is in no list, so unlinking twice is harmless.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void ClipUserList::PushBack(ClipUserNode& node)
{
    // A node has a single pair of links, so it can be in one list at a time; pushing it here takes
    // it out of the list it was in.
    node.Unlink();
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
}

void ClipUserList::Clear()
{
    // Unlink moves m_Head.next on to the following node, which ends the loop. Nodes are only
    // detached, not freed: the list does not own them.
    while (!IsEmpty())
        m_Head.next->Unlink();
}

AnimationClip::AnimationClip(MemLabelId label) : Motion(label),
                                                 m_BlobAllocator(4096)
{
}

AnimationClip::~AnimationClip()
{
    // The muscle clip was created in m_BlobAllocator, so it is not deleted on its own; the pointer
    // is dropped before the allocator releases its memory.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_BlobAllocator.Reset();
}

void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback)
{
    s_ClipChanged = callback;
}

void AnimationClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Motion::AwakeAfterLoad(mode);
    NotifyUsers();
    // Reset before the callback runs, so a callback that asks for the range gets it from the newly
    // loaded curves.
    m_CachedRange = kRangeNotComputed;
    if (s_ClipChanged != nullptr)
        s_ClipChanged(this, m_ClipUsers);
}

void AnimationClip::CleanupBeforeDestroy()
{
    // Must come before Clear: the callback still needs the linked users to find who plays this
    // clip.
    if (s_ClipChanged != nullptr)
        s_ClipChanged(nullptr, m_ClipUsers);
    m_ClipUsers.Clear();
    NotifyUsers();
    Motion::CleanupBeforeDestroy();
}

void AnimationClip::SetName(const char* name)
{
    // A copy, because the name's old text may not survive the base call. Setting the same name
    // again then notifies nobody.
    const std::string previous = GetName();
    Motion::SetName(name);
    if (previous != GetName())
        NotifyUsers();
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kRangeNotComputed)
        return m_CachedRange;
    std::pair<float, float> range = kRangeNotComputed;
    for (const QuaternionCurve& curve : m_RotationCurves)
        WidenByKeys(range, curve.curve);
    for (const Vector3Curve& curve : m_PositionCurves)
        WidenByKeys(range, curve.curve);
    for (const Vector3Curve& curve : m_ScaleCurves)
        WidenByKeys(range, curve.curve);
    for (const FloatCurve& curve : m_FloatCurves)
        WidenByKeys(range, curve.curve);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // An object stays shown for one frame after its last key.
        range.first = std::min(range.first, curve.curve.front().time);
        // With a last key at 2.0 and a sample rate of 60, the range ends at about 2.017.
        range.second = std::max(range.second, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    if (range == kRangeNotComputed)
        range = {0.0f, 1.0f};
    // The [0, 1] fallback is cached too. The value stays until AwakeAfterLoad resets it, so curve
    // edits in between do not show up here.
    m_CachedRange = range;
    return range;
}

// Playing forward covers (previousTime, currentTime], or includes the start with inclusiveStart.
// With events at 0.2, 0.5 and 0.9, going from 0.2 to 0.5 fires 0.5, and 0.2 as well when
// inclusive. A current time on the wrong side of the previous one for the direction means the clip
// wrapped, and the walk is split in two.
void AnimationClip::FireAnimationEvents(Component& target, const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo,
                                        bool inclusiveStart, int backward, float previousTime, float currentTime)
{
    const float from = previousTime;
    const float to = currentTime;
    // No time has passed, so nothing fires, even with inclusiveStart.
    if (from == to)
        return;
    // A handler may change the events: each step reads the array again and stops at its current
    // end, so one that empties the list ends the walk.
    auto count = [this] { return int(m_Events.size()); };
    auto fire = [&](int index) {
        FireAnimationEvent(m_Events[size_t(index)], target, nullptr, stateInfo, clipInfo);
    };
    if ((backward & 1) == 0)
    {
        if (from < to)
        {
            for (int i = 0; i < count(); ++i)
            {
                float t = m_Events[size_t(i)].time;
                if ((inclusiveStart ? from <= t : from < t) && t <= to)
                {
                    fire(i);
                    if (i >= count())
                        break;
                    // The handler may have put another event at this index, so the stop test below
                    // uses its time as it is now.
                    t = m_Events[size_t(i)].time;
                }
                // Later events are later in time, so none of them can be in the window.
                if (t > to)
                    break;
            }
        }
        else
        {
            // Wrapped forward: first the tail after from, then the head before to. Going from 0.8
            // to 0.3 with events at 0.2 and 0.9 fires 0.9, then 0.2.
            for (int i = 0; i < count(); ++i)
                if (m_Events[size_t(i)].time > from)
                    fire(i);
            for (int i = 0; i < count(); ++i)
                if (m_Events[size_t(i)].time < to)
                    fire(i);
        }
    }
    else
    {
        if (to < from)
        {
            // Walks from the end so that events fire in the order backward playback meets them,
            // latest first.
            for (int i = count() - 1; i >= 0; --i)
            {
                if (i >= count())
                    i = count() - 1;
                if (i < 0)
                    break;
                float t = m_Events[size_t(i)].time;
                if (to <= t && (inclusiveStart ? t <= from : t < from))
                {
                    fire(i);
                    if (i >= count())
                        break;
                    t = m_Events[size_t(i)].time;
                }
                if (t <= to)
                    break;
            }
        }
        else
        {
            // Wrapped backward: going from 0.2 to 0.8 fires events before 0.2, then those after
            // 0.8, each group latest first. The index is checked on every step because a handler
            // may have shortened the array.
            for (int i = count() - 1; i >= 0; --i)
                if (i < count() && m_Events[size_t(i)].time < from)
                    fire(i);
            for (int i = count() - 1; i >= 0; --i)
                if (i < count() && m_Events[size_t(i)].time > to)
                    fire(i);
        }
    }
}

torvane::animation::ClipMuscleConstant* AnimationClip::EnsureMuscleClip(uint64_t reserveLimit)
{
    if (m_MuscleClip == nullptr)
    {
        // The size comes from stored data, so it is checked before memory is set aside. With a
        // limit of 8000, a size of 5000 is reserved in one piece, while 1000000 reserves nothing
        // and the allocator grows as needed. A muscle clip that already exists is reused and
        // reserves nothing.
        if (m_MuscleClipSize <= reserveLimit)
            m_BlobAllocator.Reserve(m_MuscleClipSize);
        m_MuscleClip = torvane::animation::CreateClipMuscleConstant(m_BlobAllocator);
    }
    return m_MuscleClip;
}

void AnimationClip::CompressCurves(AnimationVector<CompressedAnimationCurve>& compressed) const
{
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& rotation = m_RotationCurves[i];
        compressed[i].CompressQuaternionCurve(rotation.path, rotation.curve);
        // The first key is the earliest, so it alone is tested. The small tolerance lets rounding
        // noise through: -0.000005 passes, -0.1 logs.
        if (!warned && rotation.curve.GetKeyCount() > 0 && rotation.curve.GetKey(0).time < -0.00001f)
        {
            LogMessageFormat(kLogModeLog, GetInstanceID(), 1969,
                             "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative "
                             "time keys are not supported in compressed animation clips!",
                             GetName());
            warned = true;
        }
    }
}

void AnimationClip::DecompressCurves(const AnimationVector<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.resize(compressed.size());
    size_t damaged = 0;
    const char* firstPath = nullptr;
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        QuaternionCurve& rotation = m_RotationCurves[i];
        if (!compressed[i].DecompressQuaternionCurve(rotation.path, rotation.curve))
        {
            // The post-increment makes this true for the first damaged curve only; the count goes
            // on for the report. The path pointer stays valid because compressed is not changed
            // here.
            if (damaged++ == 0)
                firstPath = compressed[i].m_Path.c_str();
        }
        // The keys have just been replaced, so nothing cached from earlier ones may be used.
        rotation.curve.InvalidateCache();
    }
    if (damaged != 0)
    {
        const std::string damage = Format("%zu compressed rotation curve(s), the first of path '%s', hold fewer keys than they count; "
                                          "they are left without keys",
                                          damaged, firstPath);
        ReportDamage(damage.c_str());
    }
}

void AnimationClip::DropDamagedMuscleCurves()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull())
        return;
    torvane::animation::Clip& clip = *m_MuscleClip->m_Clip;
    // Null means no damage was found; otherwise the text is worked into the report.
    const char* damage = torvane::animation::FindClipDamage(clip);
    if (damage == nullptr)
        return;
    const std::string message = Format("its muscle clip has %s; the clip's muscle curves are left empty", damage);
    ReportDamage(message.c_str());
    // Emptied in place: m_MuscleClip stays set, so the length and speed queries keep answering
    // from its other fields.
    torvane::animation::EmptyClipCurves(clip);
}

void AnimationClip::ReportDamage(const char* damage) const
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    FileIdentifier location;
    // The file is named only when the manager exists and knows this object; a clip made in memory
    // gets the shorter message.
    if (persistent != nullptr && persistent->GetFileIdentifier(GetInstanceID(), location))
        ErrorStringObjectMsg(GetInstanceID(), "AnimationClip '%s' in '%s' is damaged: %s", GetName(),
                             persistent->PathIndexToPathName(location.fileIndex).c_str(), damage);
    else
        ErrorStringObjectMsg(GetInstanceID(), "AnimationClip '%s' is damaged: %s", GetName(), damage);
}

float AnimationClip::GetMuscleClipLength() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const torvane::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetEffectiveSpeed() const
{
    return EffectiveSpeed(GetAverageSpeed(), GetAverageAngularSpeed());
}

bool AnimationClip::IsLooping() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

bool AnimationClip::HasHumanoidCurves() const
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        // The class test comes first and spares other curves the hash and lookup. An attribute at
        // table index 13 does not count, one at 14 does. The transfer code renames old root motion
        // curves only when this returns false.
        if (curve.classID == kAnimatorClassID &&
            torvane::TorvaneBindingIDTable::Find(torvane::TorvaneCRC32(curve.attribute.c_str())) > kLastRootBindingID)
            return true;
    }
    return false;
}

dynamic_array<PPtr<AnimationClip>> AnimationClip::CollectAnimationClips()
{
    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    clips.push_back(PPtr<AnimationClip>(this));
    return clips;
}

void AnimationClip::RegisterClass()
{
    // The base class record must exist before this class is registered under it.
    if (Object::GetClassRecord(kMotionClassID) == nullptr)
        Motion::RegisterClass();
    Object::RegisterClass(kClassID, kMotionClassID, "AnimationClip", sizeof(AnimationClip), &Object::ProduceHelper<AnimationClip>, false);
}

void AnimationClip::InitializeClass()
{
    // Transfer asks only for m_Compressed; this pair ties the name m_UseCompression to it.
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

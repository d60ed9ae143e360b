#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Animation;

// Wrap modes of clips, components and states.
enum WrapMode : int32_t
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8
};

// One clip's playback in a legacy Animation component: its time, speed, weight, layer, wrap mode
// and fade, and the clip curves that drive the component's bound curves. The component owns it.
class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kAutoCleanup = 0x8,
        kOwnsCurves = 0x10,
        kFadeOutStarted = 0x20,
        kDeleteRequested = 0x40,
        kClipHasEvents = 0x80,
        kIsClone = 0x100,
        kEventIndexDirty = 0x200,
        kEventIndexExhausted = 0x400
    };
    enum DirtyBits
    {
        kDirtyRebind = 1,
        kDirtySort = 2
    };
    enum BlendMode
    {
        kBlend = 0,
        kAdditive = 1
    };

    AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
    // Forgets the clip, frees owned curves, leaves the clip's users and releases the managed
    // wrapper, which then names no state.
    ~AnimationState();

    void Init(const std::string& name, AnimationClip* clip, int wrapMode, bool clone, double globalTime);
    // Enabling a disabled state starts its clock at the current time, so its time does not jump.
    void SetEnabled(bool enabled);
    void Stop();
    void SetTime(float time);
    void SetWrapMode(int wrapMode);
    void SetWeightTarget(float target, float fadeLength, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float seconds) { m_FadeOutLength = seconds; }
    // Moves the weight along the running fade (and starts the automatic fade-out of a once clip);
    // true when the state stopped because its fade ended.
    bool UpdateFading(float elapsed);
    // Around the extra sample of a state that just faded out: its pose at the moment it stopped.
    void SetupUnstoppedState();
    void CleanupUnstoppedState();

    // Advances the time to now, firing the clip's events crossed; true when the state stopped.
    bool UpdateTime(Animation& owner, double now);
    // Fires the events from the current event index to endTime; false when an event method set the
    // state's time or reversed it, which ends the firing of this advance.
    bool FireEvents(bool forward, Animation& owner, bool reverse, float endTime, float referenceTime, double referenceUnwrappedTime);
    // The state's own wrapping of a time into its clip range (single precision).
    float WrapTime(float time) const;
    static float WrapTime(float start, float stop, int wrapMode, float time);

    // The clip curves of the component's bound curves, one pointer each.
    void AllocateCurves(int count);
    void FreeCurves();
    // A copy of the other state's array (its own until the next binding), so that either state
    // may go first.
    void CopyCurvesFrom(const AnimationState& other);
    const void** GetCurves() const { return m_Curves; }
    // The clip curve of bound curve i, or null.
    const void* GetCurve(size_t i) const { return i < size_t(m_CurveCount) ? m_Curves[i] : nullptr; }
    int GetCurveCount() const { return m_CurveCount; }

    // The managed ZolvaEngine.AnimationState of this state, made on first use and kept while the
    // state lives; null without the managed runtime.
    ScriptingObject* GetScriptingObject();

    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool value) { m_Flags = value ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    bool IsEnabled() const { return HasFlag(kEnabled); }
    int TakeDirtyMask()
    {
        const int mask = m_DirtyMask;
        m_DirtyMask = 0;
        return mask;
    }
    void SetDirty(int bits) { m_DirtyMask |= bits; }
    void ClearDirty() { m_DirtyMask = 0; }

    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float time) { m_WrappedTime = time; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetStopTime() const { return m_StopTime; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    // Limits the transforms the state animates, from the next binding on: the transform alone, or
    // with everything below it.
    void AddMixingTransform(int32_t transformInstanceID, bool recursive) { m_MixingTransforms.emplace(transformInstanceID, recursive); }
    const std::set<std::pair<int32_t, bool>>& GetMixingTransforms() const { return m_MixingTransforms; }
    float GetClipStartTime() const { return m_ClipStartTime; }
    float GetClipStopTime() const { return m_ClipStopTime; }
    int GetEventIndex() const { return m_EventIndex; }
    void SetEventIndex(int index) { m_EventIndex = index; }
    // Takes the clip's range and event flag again, after the clip was loaded again.
    void OnClipReloaded();
    // The clip is going away.
    void OnClipDestroyed();
    ClipUserNode& GetClipUserNode() { return m_ClipUserNode; }

private:
    enum SearchState
    {
        kSearchValid,
        kSearchNeeded,
        kNoEventAhead,
        kHeldAtEvent
    };
    SearchState GetSearchState() const;
    void SetSearchState(SearchState state);
    void MarkTimeChanged();

    // First member: the managed wrapper's native pointer is this record's address.
    ScriptingGCHandle m_ScriptingHandle = 0;
    const void** m_Curves = nullptr;
    int m_CurveCount = 0;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyMask = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = kBlend;
    float m_FadeSpeed = 0.0f;
    float m_StoppedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipStartTime = 0.0f;
    float m_ClipStopTime = 0.0f;
    AnimationClip* m_Clip = nullptr;
    ClipUserNode m_ClipUserNode;
    std::string m_Name;
    std::string m_ParentName;
    // Transform instance ID and recursion: limits what the state animates when not empty.
    std::set<std::pair<int32_t, bool>> m_MixingTransforms;
};

// The order of a component's state list: higher layers first, then greater names first.
bool CompareAnimationStates(const AnimationState* a, const AnimationState* b);

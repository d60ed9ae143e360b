/*
 * Plays one clip for the legacy Animation component: it advances the time, fires the events passed
 * on the way and fades the weight. UpdateTime drives it all, calling FireEvents for each stretch
 * of clip time and UpdateFading last. Two times are kept side by side: m_Time runs on without
 * wrapping, and m_WrappedTime is its place in the clip. Event methods can change the state while
 * it is being updated, so the search state and FireEvents' result tell UpdateTime whether its plan
 * still holds.
 */
#include "Runtime/Animation/AnimationState.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/TimeManager.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The weight of a state sampled once more after it faded out: next to nothing beside other
// states, its whole pose alone. Given by its bits: the decimal 0.00010010001 rounds to the float
// one above it.
constexpr float kUnstoppedWeight = std::bit_cast<float>(std::uint32_t{0x38D1ECC8u});

// Gives 1, -1 or 0; FireEvents compares two of these to see whether a method turned or halted
// playback.
int SignOf(float value)
{
    return value > 0.0f ? 1 : value < 0.0f ? -1
                                           : 0;
}

double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The ping-pong cycle of an unwrapped time.
int PingPongCycle(double unwrapped, float start, float length)
{
    // The conversion to int cuts towards zero, so negative values are first moved down by almost
    // one. With start 0 and length 2, time 3 gives 1.5 and cycle 1, while time -1 gives -0.5 and
    // cycle -1 instead of 0. Odd cycles run through the clip in reverse.
    float cycle = float((unwrapped - double(start)) / double(length));
    if (cycle < 0.0f)
        cycle -= 0.99999994f;
    return int(cycle);
}
} // namespace

AnimationState::AnimationState() : m_ClipUserNode()
{
    // The node sits in the clip's user list, and this pointer leads from there back to the state.
    m_ClipUserNode.state = this;
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    FreeCurves();
    // Takes the state out of the clip's user list, which would otherwise keep a pointer to freed
    // memory.
    m_ClipUserNode.Unlink();
    if (m_ScriptingHandle == 0)
        return;
    // A script may still hold the wrapper, so its native pointer is cleared before the handle is
    // given up. The target is null when the wrapper has already been collected.
    if (ScriptingObject* wrapper = ScriptingGCHandleGetTarget(m_ScriptingHandle))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = nullptr;
    ScriptingGCHandleFree(m_ScriptingHandle);
}

ScriptingObject* AnimationState::GetScriptingObject()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->animationState == nullptr)
        return nullptr;
    return GetCachedScriptingObject(&m_ScriptingHandle, common->animationState);
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, bool clone, double globalTime)
{
    m_Clip = clip;
    SetFlag(kIsClone, clone);
    if (clip != nullptr)
    {
        // The range has to be known before SetWrapMode below, which wraps the time and picks the
        // stop time from it. Without a clip, the name and the range stay as they were.
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStartTime = range.first;
        m_ClipStopTime = range.second;
        clip->GetClipUsers().PushBack(m_ClipUserNode);
        m_Name = name;
        SetFlag(kClipHasEvents, clip->HasEvents());
    }
    m_BlendMode = kBlend;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    // Keeps the ownership flag, without which a curve array already allocated would leak, and the
    // two flags set above. The rest are dropped, and the first event pass is made to search for
    // its place.
    m_Flags = uint16_t((m_Flags & (kOwnsCurves | kClipHasEvents | kIsClone)) | kEventIndexDirty);
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    m_DirtyMask = kDirtyRebind | kDirtySort;
}

void AnimationState::SetEnabled(bool enabled)
{
    // The clock restarts only on the change from disabled to enabled. A state disabled at 10 s and
    // enabled at 15 s would otherwise jump by 5 s on its next update.
    if (enabled && !IsEnabled())
        m_LastGlobalTime = CurrentGlobalTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::MarkTimeChanged()
{
    SetSearchState(kSearchNeeded);
}

void AnimationState::Stop()
{
    // Has to come before the flags are cleared, since it asks whether the state was running.
    // Stopping a state that is already stopped requests no deletion.
    if (HasFlag(kEnabled) && HasFlag(kAutoCleanup))
        SetFlag(kDeleteRequested, true);
    m_Flags = uint16_t(m_Flags & ~(kFading | kEnabled | kStopWhenFaded));
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    MarkTimeChanged();
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    // Events between the old and the new time are not fired. The mark makes the next pass search
    // from the new time, and tells a FireEvents in progress that its position is out of date.
    MarkTimeChanged();
}

void AnimationState::SetSpeed(float speed)
{
    m_Speed = speed;
    m_SyncedSpeed = speed;
    // The stop time depends on the speed's sign, so the wrap mode is applied again.
    SetWrapMode(m_WrapMode);
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapTime(float(m_Time));
    // Once and default end at the clip's end, or at its start when played backwards: a clip from 0
    // to 2 at speed -1 stops at 0. The other modes have no end, hence the infinities.
    if (wrapMode == kWrapModeDefault || wrapMode == kWrapModeOnce)
        m_StopTime = m_Speed >= 0.0f ? m_ClipStopTime : m_ClipStartTime;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetWeightTarget(float target, float fadeLength, bool stopWhenFaded)
{
    // From weight 0.2 to 1 in 0.4 s gives 2 per second. Lengths up to a millisecond get a speed so
    // high that the next ordinary step finishes the fade.
    const float speed = double(fadeLength) > 0.001 ? (target - m_Weight) / fadeLength : (target - m_Weight) * 100000.0f;
    // A faster fade to the same target is kept. If a fade from 0 to 1 over 1 s is requested again
    // at weight 0.5, the new speed would be 0.5; repeating that each frame would slow the fade
    // down without end.
    const bool keepRunning = HasFlag(kFading) && std::fabs(m_TargetWeight - target) <= 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepRunning)
        m_FadeSpeed = speed;
    // With the weight already at the target the speed would be zero and the fade could not end,
    // nor a requested stop happen. The high speed overshoots at the next step, and that ends it.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = target;
    SetFlag(kFadeOutStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    SetFlag(kFading, false);
    SetFlag(kFadeOutStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

// Returns true only when the state was stopped by this call. A fade-out that begins here is
// stepped by the time since it was due, not by the whole elapsed time.
bool AnimationState::UpdateFading(float elapsed)
{
    auto fadeStep = [this](float dt, bool endNow) {
        m_Weight += m_FadeSpeed * dt;
        // A fade ends once the weight has passed its target on the side it was moving to; the
        // weight is then set to the target exactly.
        const bool ended = endNow || (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) || (m_FadeSpeed <= 0.0f && m_Weight < m_TargetWeight);
        if (!ended)
            return false;
        m_Weight = m_TargetWeight;
        // Read before Stop, which clears the flag.
        const bool stop = HasFlag(kStopWhenFaded);
        SetFlag(kFading, false);
        SetFlag(kFadeOutStarted, false);
        if (!stop)
            return false;
        // Stop rewinds the time, so the place where the state ended is saved first;
        // SetupUnstoppedState samples the pose there.
        m_StoppedTime = m_WrappedTime;
        Stop();
        return true;
    };
    if (!HasFlag(kFadeOutStarted) && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // With a stop time of 2 and a fade-out of 0.5 s the fade is due at 1.5. At time 1.6 the
        // overshoot is 0.1, and a weight of 1 falls at 2 per second to 0.8 in this step.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - double(m_FadeOutLength))
                                                 : (double(m_StopTime) + double(m_FadeOutLength)) - m_Time;
        if (overshoot > 0.0)
        {
            SetWeightTarget(0.0f, m_FadeOutLength, true);
            // Set after SetWeightTarget, which clears it. While it stands, later updates carry on
            // with this fade instead of starting it over.
            SetFlag(kFadeOutStarted, true);
            return fadeStep(float(overshoot), m_FadeOutLength == 0.0f);
        }
    }
    if (HasFlag(kFading))
        return fadeStep(elapsed, false);
    return false;
}

void AnimationState::SetupUnstoppedState()
{
    // The swap is its own inverse, so CleanupUnstoppedState repeats it to restore both times. The
    // two calls must come in pairs: a second set-up in a row would overwrite the saved weight.
    std::swap(m_WrappedTime, m_StoppedTime);
    m_SavedWeight = m_Weight;
    m_Weight = kUnstoppedWeight;
    // Set directly rather than through SetEnabled, which would restart the clock.
    SetFlag(kEnabled, true);
}

void AnimationState::CleanupUnstoppedState()
{
    std::swap(m_WrappedTime, m_StoppedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

float AnimationState::WrapTime(float time) const
{
    return WrapTime(m_ClipStartTime, m_ClipStopTime, m_WrapMode, time);
}

float AnimationState::WrapTime(float start, float stop, int wrapMode, float time)
{
    // The stop time itself is not inside the range: Once holds it at the stop, while Loop takes it
    // back to the start.
    if (time >= start && time < stop)
        return time;
    const float length = stop - start;
    switch (wrapMode)
    {
        case kWrapModeOnce:
        case kWrapModeClampForever:
            return time >= stop ? stop : start;
        case kWrapModeLoop:
        {
            // An empty range has nothing to repeat: its start.
            if (length <= 0.0f)
                return start;
            const float x = time - start;
            // Rounding down handles times before the start too. For a clip from 1 to 3, time 6
            // gives x = 5 and 1 + (5 - 4) = 2, and time 0 gives x = -1 and 1 + (-1 + 2) = 2.
            return start + (x - length * std::floor(x / length));
        }
        case kWrapModePingPong:
        {
            if (length <= 0.0f)
                return start;
            const float x = time - start;
            // A triangle wave with a period of two lengths. With start 0 and length 2, time 3
            // gives 2 - |3 - 2| = 1, on the way back down.
            return start + (length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length));
        }
        default:
            return time;
    }
}

AnimationState::SearchState AnimationState::GetSearchState() const
{
    // Two flags encode four states: dirty alone asks for a search, exhausted alone means none was
    // found, both together hold playback at an event, and neither means that m_EventIndex is
    // valid. SetSearchState writes the same code.
    const bool dirty = HasFlag(kEventIndexDirty);
    const bool exhausted = HasFlag(kEventIndexExhausted);
    return dirty && exhausted ? kHeldAtEvent : dirty   ? kSearchNeeded
                                           : exhausted ? kNoEventAhead
                                                       : kSearchValid;
}

void AnimationState::SetSearchState(SearchState state)
{
    SetFlag(kEventIndexDirty, state == kSearchNeeded || state == kHeldAtEvent);
    SetFlag(kEventIndexExhausted, state == kNoEventAhead || state == kHeldAtEvent);
}

bool AnimationState::UpdateTime(Animation& owner, double now)
{
    const float dt = float(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    const float delta = m_SyncedSpeed * dt;
    // At speed zero the time and the events rest, but the fade at the end still runs.
    if (delta != 0.0f)
    {
        const double before = m_Time;
        m_Time += delta;
        const double unwrapped = m_Time;
        // m_WrappedTime keeps this old value until the events have fired: FireEvents searches from
        // it, and a difference afterwards shows that a method changed the time.
        const float old = m_WrappedTime;
        float t = old + delta;
        const bool events = HasFlag(kClipHasEvents);
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_ClipStartTime;
        const float stop = m_ClipStopTime;
        const float length = stop - start;
        switch (m_WrapMode)
        {
            case kWrapModeDefault:
                if (events)
                    FireEvents(forward, owner, false, t, start, start);
                break;
            case kWrapModeOnce:
            case kWrapModeClampForever:
                t = float(std::min(std::max(unwrapped, double(start)), double(stop)));
                if (events)
                    FireEvents(forward, owner, false, float(unwrapped), start, start);
                break;
            case kWrapModeLoop:
                if (t >= start && t < stop)
                {
                    if (events)
                        FireEvents(forward, owner, false, t, start, unwrapped - double(t - start));
                }
                else if (length <= 0.0f)
                    t = start;
                else
                {
                    const double x = unwrapped - double(start);
                    // Wrapped from the unwrapped double rather than from t, so rounding errors of
                    // single steps do not add up in the float.
                    const float wrapped = float(double(start) + (x - double(length) * std::floor(x / double(length))));
                    if (t >= stop)
                    {
                        // The unwrapped time at which the loop now ending began. For a clip from 0
                        // to 2 going from 1.8 to 2.3, wrapped is 0.3 and e is 0; the first pass
                        // runs to 2, and the second runs from the first event to 0.3 with 2 as its
                        // base.
                        const double e = unwrapped - double(wrapped - start) - double(length);
                        if (events && FireEvents(forward, owner, false, stop, start, e))
                        {
                            m_EventIndex = 0;
                            SetSearchState(kSearchValid);
                            FireEvents(forward, owner, false, wrapped, start, double(length) + e);
                        }
                    }
                    else
                    {
                        // Backwards across the start: from 0.3 to -0.2 in a clip from 0 to 2,
                        // wrapped is 1.8 and e is 0. The second pass then begins at the last
                        // event, with -2 as its base.
                        const double e = unwrapped + double(stop - wrapped);
                        if (events && FireEvents(forward, owner, false, start, start, e))
                        {
                            m_EventIndex = m_Clip != nullptr ? int(m_Clip->GetEvents().size()) - 1 : -1;
                            SetSearchState(kSearchValid);
                            FireEvents(forward, owner, false, wrapped, start, e - double(length));
                        }
                    }
                    t = wrapped;
                }
                break;
            case kWrapModePingPong:
            {
                if (length <= 0.0f)
                {
                    t = start;
                    break;
                }
                const float x = float(unwrapped) - start;
                t = start + (length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length));
                if (!events)
                    break;
                const int c0 = PingPongCycle(before, start, length);
                const int c1 = PingPongCycle(unwrapped, start, length);
                // True when the wrapped time is rising: forward speed in an even cycle, or
                // backward speed in an odd one.
                const bool dir = (m_SyncedSpeed >= 0.0f) != ((c1 & 1) != 0);
                const int count = m_Clip != nullptr ? int(m_Clip->GetEvents().size()) : 0;
                if (c0 == c1)
                    FireEvents(dir, owner, false, t, start, unwrapped - double(t - start));
                else if (dir)
                {
                    const double e = m_SyncedSpeed < 0.0f ? unwrapped + double(t - start) : unwrapped - double(t - start);
                    if (FireEvents(false, owner, m_SyncedSpeed >= 0.0f, start, start, e) && count > 0)
                    {
                        // The first pass has already fired an event lying exactly on the turning
                        // point, so the second begins one past it. The branch below does the same
                        // at the clip's stop.
                        m_EventIndex = m_Clip->GetEvents()[0].time == start ? 1 : 0;
                        SetSearchState(kSearchValid);
                        FireEvents(true, owner, m_SyncedSpeed < 0.0f, t, stop, e);
                    }
                }
                else
                {
                    const double e = m_SyncedSpeed < 0.0f ? unwrapped + double(stop - t) : unwrapped - double(stop - t);
                    if (FireEvents(true, owner, m_SyncedSpeed < 0.0f, stop, stop, e) && count > 0)
                    {
                        m_EventIndex = m_Clip->GetEvents()[size_t(count - 1)].time == stop ? count - 2 : count - 1;
                        SetSearchState(kSearchValid);
                        FireEvents(false, owner, m_SyncedSpeed >= 0.0f, t, start, e);
                    }
                }
                break;
            }
            default:
                LogMessage("Unknown wrapMode", 0, "", 522, kLogModeError, 0);
                break;
        }
        // An event method that set the time keeps its time.
        if (m_WrappedTime == old)
            m_WrappedTime = t;
    }
    // Fades use the plain elapsed time, not the scaled one, so playback speed does not change
    // their length.
    return UpdateFading(dt);
}

// Fires events from the current one up to and including endTime. True means that the stretch was
// played through; false means that a method changed the time, so the caller must not go on to its
// next stretch. referenceUnwrappedTime is the unwrapped time that belongs to referenceTime.
bool AnimationState::FireEvents(bool forward, Animation& owner, bool reverse, float endTime, float referenceTime, double referenceUnwrappedTime)
{
    if (m_Clip == nullptr)
        return true;
    auto count = [this] { return m_Clip != nullptr ? int(m_Clip->GetEvents().size()) : 0; };
    if (GetSearchState() == kSearchNeeded)
    {
        int found = -1;
        for (int i = 0; i < count(); ++i)
        {
            const float time = m_Clip->GetEvents()[size_t(i)].time;
            // Relies on the events being sorted by time: forward takes the first at or after the
            // current time, backward the last at or before it. With events at 0.5, 1 and 1.5 and
            // the time at 1, both find index 1.
            if (forward && time >= m_WrappedTime)
            {
                found = i;
                break;
            }
            if (!forward && time <= m_WrappedTime)
                found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetSearchState(kSearchValid);
        }
        else
            SetSearchState(kNoEventAhead);
    }
    if (m_EventIndex < 0)
        return true;
    const int speedSign = SignOf(m_SyncedSpeed);
    const float wrappedAtStart = m_WrappedTime;
    // A method may change the events: each step reads them again and stops at their current end.
    while (m_EventIndex < count())
    {
        const int index = m_EventIndex;
        const float eventTime = m_Clip->GetEvents()[size_t(index)].time;
        // The index stays on this event, so the next update goes on from here without a search.
        if (forward ? eventTime > endTime : eventTime < endTime)
            return true;
        // The result is not used: with an inactive game object the event counts as passed, and the
        // loop moves on.
        FireAnimationEvent(m_Clip->GetEvents()[size_t(index)], owner, this, nullptr, nullptr);
        if (GetSearchState() == kSearchNeeded)
        {
            // The method moved the time or kept the direction, so the place in the events is left
            // to be searched for from the state's current time.
            if (SignOf(m_SyncedSpeed) == speedSign || m_WrappedTime != wrappedAtStart)
                return false;
            // The method reversed the speed and left the time: play on backwards from this event.
            const double offset = double(eventTime - referenceTime);
            m_Time = referenceUnwrappedTime + (reverse ? -offset : offset);
            m_WrappedTime = eventTime;
            if (m_SyncedSpeed == 0.0f)
            {
                m_EventIndex = index;
                SetSearchState(kHeldAtEvent);
            }
            else
            {
                // One step to the other side, so that the event just fired is not the first to
                // fire on the way back.
                m_EventIndex = index + (forward ? -1 : 1);
                SetSearchState(kSearchValid);
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
        if (m_EventIndex < 0)
            return true;
    }
    return true;
}

void AnimationState::AllocateCurves(int count)
{
    FreeCurves();
    // The empty parentheses set the entries to null, so a slot not yet filled can be told from a
    // bound curve.
    m_Curves = new const void*[size_t(count)]();
    m_CurveCount = count;
    SetFlag(kOwnsCurves, true);
}

void AnimationState::FreeCurves()
{
    // An array that the state does not own is just let go; deleting it is left to its owner.
    if (HasFlag(kOwnsCurves))
        delete[] m_Curves;
    m_Curves = nullptr;
    m_CurveCount = 0;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::CopyCurvesFrom(const AnimationState& other)
{
    // The old array goes even when the other state has none. The other must be a different state,
    // or its curves would be dropped before they are copied.
    FreeCurves();
    if (other.m_Curves == nullptr)
        return;
    AllocateCurves(other.m_CurveCount);
    // Copies the pointers, not the curves behind them; the new array belongs to this state even if
    // the source array was borrowed.
    std::copy(other.m_Curves, other.m_Curves + other.m_CurveCount, m_Curves);
}

void AnimationState::OnClipReloaded()
{
    // Needs a clip: m_Clip is used without a test.
    const std::pair<float, float> range = m_Clip->GetRange();
    m_ClipStartTime = range.first;
    m_ClipStopTime = range.second;
    SetFlag(kClipHasEvents, m_Clip->HasEvents());
    m_DirtyMask |= kDirtyRebind;
}

void AnimationState::OnClipDestroyed()
{
    m_Clip = nullptr;
    // With the flag cleared, UpdateTime no longer looks for events; the last known range stays, so
    // the time goes on wrapping as before.
    SetFlag(kClipHasEvents, false);
    m_DirtyMask |= kDirtyRebind;
}

bool CompareAnimationStates(const AnimationState* a, const AnimationState* b)
{
    // Higher layers come first, and within a layer names run in descending order, "b" before "a".
    // Equal states compare false both ways, as std::sort requires.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName() > b->GetName();
}

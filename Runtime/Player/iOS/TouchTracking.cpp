/*
 * Merges platform touch events into a pool of slots and publishes the pool once per frame.
 * UpdateTouches can run several times within a frame; AgeTouchesAndUpdateInput then settles the
 * slots that got no event, copies the pool into frameTouches and advances inputFrame. The getters
 * read that copy, so callbacks arriving later do not change what they report. Comparing a slot's
 * frameStamp with inputFrame tells whether the slot was already written this frame. InputInit must
 * run before the first touch, because it numbers the slots' finger ids.
 */
#include "Runtime/Player/iOS/TouchTracking.h"

#include <algorithm>
#include <memory>
#include <set>

#include "Platform/UIKit/UIView.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Player/iOS/MouseEmulation.h"
#include "Runtime/Player/iOS/SensorInput.h"

namespace
{
struct TouchSlot
{
    Touch touch;
    // Null marks the slot as free. While set, it keeps the platform object alive, so no other
    // touch can appear at the same address.
    std::shared_ptr<UITouch> platformTouch;
    uint32_t frameStamp;
    float timestamp;
    // An end or cancel that came in the same frame as the begin, held for the next frame; 0 means
    // none is held.
    int32_t pendingPhase;
};

struct TouchState
{
    TouchSlot pool[kMaxTouchCount];
    // One past the highest occupied slot; free slots may lie below it.
    uint32_t usedSlots = 0;
    TouchSlot frameTouches[kMaxTouchCount];
    uint32_t frameTouchCount = 0;
    // Starts at 1 so that the stamp 0 of a cleared slot counts as an earlier frame.
    uint32_t inputFrame = 1;
    // Both sets share ownership of their views, and ResetTouchPool leaves them as they are.
    std::set<std::shared_ptr<UIView>> ignoredViews;
    std::set<std::shared_ptr<UIView>> mainRelativeViews;
    HookTable<TouchEnvironment> environment;
};

TouchState& State()
{
    static TouchState state;
    return state;
}

bool IsFinished(int32_t phase)
{
    return phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled;
}

bool Contains(const std::set<std::shared_ptr<UIView>>& views, const UIView* view)
{
    return std::any_of(views.begin(), views.end(), [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
}

void RemoveView(std::set<std::shared_ptr<UIView>>& views, const UIView* view)
{
    std::erase_if(views, [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
}

Vector2f ViewPointToScreen(const UIView* view, CGPoint point)
{
    int width = 0, height = 0;
    State().environment.Get().screenSize(width, height);
    // Scales by the view's size and flips y: in a 400x800 view on an 800x1600 screen, point (100,
    // 200) becomes (200, 1200).
    const CGRect bounds = view->bounds();
    const float x = static_cast<float>(point.x) / static_cast<float>(bounds.size.width);
    const float y = static_cast<float>(point.y) / static_cast<float>(bounds.size.height);
    return Vector2f(static_cast<float>(width) * x, static_cast<float>(height) * (1.0f - y));
}
}

void SetTouchEnvironment(const TouchEnvironment& environment)
{
    State().environment.Set(environment);
}

void ResetTouchPool()
{
    TouchState& s = State();
    s.usedSlots = 0;
    s.frameTouchCount = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        s.pool[i] = TouchSlot{};
        s.pool[i].touch.fingerId = i;
        s.pool[i].touch.phase = UITouchPhaseCancelled;
        s.frameTouches[i].platformTouch.reset();
    }
}

void InputInit()
{
    State().inputFrame = 1;
    ResetTouchPool();
}

void InputShutdown()
{
    ResetTouchPool();
    ResetSensorInput();
}

void UpdateTouches(const UITouchSet& changed, const UITouchSet& all)
{
    TouchState& s = State();
    const uint32_t frame = s.inputFrame;

    // A finished touch keeps its slot for the rest of its last frame and is freed by the first
    // callback of a later one.
    for (uint32_t i = 0; i < s.usedSlots; ++i)
    {
        TouchSlot& slot = s.pool[i];
        if (slot.frameStamp < frame && (IsFinished(slot.touch.phase) || !slot.platformTouch))
            slot.platformTouch.reset();
    }
    // Only the tail is trimmed: with slots 0 to 2 in use, freeing 1 leaves the count at 3, and
    // freeing 2 as well drops it to 1.
    while (s.usedSlots > 0 && !s.pool[s.usedSlots - 1].platformTouch)
        --s.usedSlots;

    for (const std::shared_ptr<UITouch>& t : changed)
    {
        UIView* view = t->view();
        if (Contains(s.ignoredViews, view))
            continue;

        TouchSlot* slot = nullptr;
        for (uint32_t i = 0; i < s.usedSlots && !slot; ++i)
        {
            TouchSlot& candidate = s.pool[i];
            if (candidate.platformTouch != t)
                continue;
            // The same platform object can come back for a new touch. A slot that already has its
            // end, reported or held, must not take the new events, so the search goes on and a
            // fresh slot is used.
            const bool live = candidate.frameStamp < frame
                                  ? !IsFinished(candidate.pendingPhase)
                                  : !IsFinished(candidate.touch.phase) && !IsFinished(candidate.pendingPhase);
            if (live)
                slot = &candidate;
        }
        if (!slot)
        {
            // The lowest free slot wins, so finger ids, which are slot indices, are reused from
            // the bottom up.
            for (uint32_t i = 0; i < kMaxTouchCount && !slot; ++i)
            {
                if (!s.pool[i].platformTouch)
                {
                    slot = &s.pool[i];
                    slot->platformTouch = t;
                    s.usedSlots = std::max(s.usedSlots, i + 1);
                }
            }
            if (!slot)
            {
                ErrorString("Out of free touches!");
                continue;
            }
        }

        const int32_t phase = t->phase();
        if (phase == UITouchPhaseBegan)
        {
            // Taking the begin's own time here makes the time step computed below come out as
            // about zero.
            slot->timestamp = static_cast<float>(t->timestamp());
            slot->touch.deltaPosition = Vector2f(0, 0);
            slot->touch.deltaTime = 0;
            slot->touch.tapCount = 0;
            slot->touch.phase = UITouchPhaseBegan;
            slot->pendingPhase = 0;
        }
        else if (slot->frameStamp < frame)
        {
            // First event of this frame for the slot: the deltas restart, while later events in
            // the same frame add to them.
            slot->touch.deltaPosition = Vector2f(0, 0);
            slot->touch.deltaTime = 0;
            slot->touch.tapCount = 0;
            slot->touch.phase = phase;
            slot->pendingPhase = 0;
        }
        else if (phase == UITouchPhaseMoved)
        {
            // A begin stays a begin even if the finger also moves in that frame; the movement
            // still shows in deltaPosition.
            if (slot->touch.phase == UITouchPhaseStationary)
                slot->touch.phase = UITouchPhaseMoved;
        }
        else if (IsFinished(phase))
        {
            // Overwriting the begin would hide a quick tap from scripts. Begun and ended in frame
            // 5, it reads as began in 5 and ended in 6.
            if (slot->touch.phase != UITouchPhaseBegan)
                slot->touch.phase = phase;
            else
                slot->pendingPhase = phase;
        }

        // Position and previous position are measured in the same view, or the delta would mix two
        // coordinate systems.
        const UIView* reference = Contains(s.mainRelativeViews, view) ? s.environment.Get().mainView() : view;
        const CGPoint location = t->locationInView(reference);
        slot->touch.rawPosition = Vector2f(static_cast<float>(location.x), static_cast<float>(location.y));
        slot->touch.position = ViewPointToScreen(reference, location);
        slot->touch.deltaPosition =
            slot->touch.deltaPosition + (slot->touch.position - ViewPointToScreen(reference, t->previousLocationInView(reference)));
        slot->touch.tapCount = t->tapCount();
        // The stored time is a float and may have been rounded above the exact one, hence the
        // clamp.
        float dt = static_cast<float>(t->timestamp() - static_cast<double>(slot->timestamp));
        if (dt < 0)
            dt = 0;
        slot->touch.deltaTime = std::max(slot->touch.deltaTime + dt, 0.0f);
        slot->frameStamp = frame;
        const float stamp = static_cast<float>(t->timestamp());
        slot->timestamp = stamp < 0 ? 0 : stamp;
    }

    for (uint32_t i = 0; i < s.usedSlots; ++i)
    {
        TouchSlot& slot = s.pool[i];
        if (!slot.platformTouch || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        // A touch the event no longer lists will send no end, so it is cancelled here to let its
        // slot be freed later.
        if (std::find(all.begin(), all.end(), slot.platformTouch) == all.end())
        {
            slot.touch.phase = UITouchPhaseCancelled;
            ErrorString("Stale touch detected!");
        }
    }
}

void AgeTouchesAndUpdateInput()
{
    TouchState& s = State();
    const uint32_t frame = s.inputFrame;
    for (uint32_t i = 0; i < s.usedSlots; ++i)
    {
        TouchSlot& slot = s.pool[i];
        // Slots written this frame keep their phase and delta; finished ones keep their old stamp,
        // which hides them from GetTouch.
        if (slot.frameStamp >= frame || !slot.platformTouch || IsFinished(slot.touch.phase))
            continue;
        if (IsFinished(slot.pendingPhase))
        {
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
        }
        else
        {
            slot.touch.phase = UITouchPhaseStationary;
        }
        slot.touch.deltaPosition = Vector2f(0, 0);
        slot.frameStamp = frame;
    }
    s.frameTouchCount = s.usedSlots;
    for (uint32_t i = 0; i < s.usedSlots; ++i)
        s.frameTouches[i] = s.pool[i];
    // Advanced after the copy: the getters look for inputFrame - 1, the frame just frozen.
    s.inputFrame = frame + 1;
    FreezeAccelerationSamples();
    EmulateMouseWithTouches();
}

void SetViewTouchProcessing(UIView* view, int mode)
{
    TouchState& s = State();
    // Unregistering first keeps a view in at most one of the two sets.
    ResetViewTouchProcessing(view);
    if (mode == 0)
        s.ignoredViews.insert(view->shared_from_this());
    else if (mode == 1)
        s.mainRelativeViews.insert(view->shared_from_this());
}

void ResetViewTouchProcessing(UIView* view)
{
    RemoveView(State().ignoredViews, view);
    RemoveView(State().mainRelativeViews, view);
}

unsigned GetActiveTouchCount()
{
    const TouchState& s = State();
    unsigned count = 0;
    for (uint32_t i = 0; i < s.frameTouchCount; ++i)
    {
        if (s.frameTouches[i].platformTouch && s.frameTouches[i].frameStamp == s.inputFrame - 1)
            ++count;
    }
    return count;
}

bool GetTouch(unsigned index, Touch& touch)
{
    const TouchState& s = State();
    for (uint32_t i = 0; i < s.frameTouchCount; ++i)
    {
        const TouchSlot& slot = s.frameTouches[i];
        if (!slot.platformTouch || slot.frameStamp != s.inputFrame - 1)
            continue;
        // The index counts current touches, not slots: with slots 0 and 2 active, index 1 yields
        // slot 2. On false, touch is left unchanged.
        if (index-- == 0)
        {
            touch = slot.touch;
            return true;
        }
    }
    return false;
}

unsigned CountTouchesDown()
{
    const TouchState& s = State();
    unsigned count = 0;
    for (uint32_t i = 0; i < s.frameTouchCount; ++i)
    {
        // Touches that end this frame are left out here, though GetActiveTouchCount includes them.
        if (s.frameTouches[i].platformTouch && !IsFinished(s.frameTouches[i].touch.phase))
            ++count;
    }
    return count;
}

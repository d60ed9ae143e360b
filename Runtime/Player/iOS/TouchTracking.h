#pragma once

#include <cstdint>

#include "Platform/UIKit/UITouch.h"
#include "Runtime/CoreServices/Math/Vector2.h"

class UIView;

// Turns the platform's touch callbacks into the per-frame touch list scripts read: a pool of
// 128 slots with positions in engine pixels (origin bottom left), aged and frozen into a
// per-frame snapshot before each player loop, which then drives the mouse emulation and freezes
// the frame's accelerometer samples (SensorInput.h). Main thread only.

// The record scripts receive; its layout is shared with the managed side.
struct Touch
{
    int32_t fingerId;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f deltaPosition;
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};
static_assert(sizeof(Touch) == 40, "scripts read Touch with this layout");

enum
{
    kMaxTouchCount = 128
};

// What the pool reads of its surroundings: the main view (the reference view of mode-1 views)
// and the screen's current size in pixels. Both must be set before touches arrive.
struct TouchEnvironment
{
    UIView* (*mainView)() = nullptr;
    void (*screenSize)(int& width, int& height) = nullptr;
};
void SetTouchEnvironment(const TouchEnvironment& environment);

void InputInit();
void InputShutdown();
void ResetTouchPool();
// One touch callback of the main view: the changed touches and all touches of the event.
void UpdateTouches(const UITouchSet& changed, const UITouchSet& all);
// Once per frame before the player loop, only while the player is not paused; the shell polls
// the motion sensors before it and the game pads after it.
void AgeTouchesAndUpdateInput();

// Mode 0: the view's touches are ignored; 1: measured in the main view; other: unregistered.
void SetViewTouchProcessing(UIView* view, int mode);
void ResetViewTouchProcessing(UIView* view);

unsigned GetActiveTouchCount();
bool GetTouch(unsigned index, Touch& touch);
unsigned CountTouchesDown();

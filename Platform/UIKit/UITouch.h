#pragma once

#include <memory>
#include <vector>

#include "Platform/UIKit/UIGeometry.h"

class UIView;
class UIWindow;

enum UITouchPhase : int32_t
{
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

// One finger on the screen, from its first contact to its end. Owned by the application (and by
// anyone who keeps a reference); the view it began in is kept alive with it.
class UITouch
{
public:
    UITouchPhase phase() const { return m_Phase; }
    double timestamp() const { return m_Timestamp; }
    int tapCount() const { return m_TapCount; }
    UIView* view() const { return m_View.get(); }
    UIWindow* window() const { return m_Window; }
    // Location in the given view's coordinates (the window's when null).
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;

private:
    friend class UIApplication;
    UITouchPhase m_Phase = UITouchPhaseBegan;
    double m_Timestamp = 0;
    int m_TapCount = 1;
    std::shared_ptr<UIView> m_View;
    UIWindow* m_Window = nullptr;
    CGPoint m_Location;
    CGPoint m_PreviousLocation;
};

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

// The touch event being delivered: every touch currently on the screen, changed or not.
class UIEvent
{
public:
    const UITouchSet& allTouches() const { return m_AllTouches; }

private:
    friend class UIApplication;
    UITouchSet m_AllTouches;
};

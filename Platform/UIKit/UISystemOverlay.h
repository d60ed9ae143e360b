#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UIOverlayCanvas.h"
#include "Platform/UIKit/UIOverlayCompositor.h"

// One of the system's own views shown over the game: an alert, a sheet, an advertisement.
class UIOverlayPanel
{
public:
    virtual ~UIOverlayPanel() = default;
    // A modal panel takes every touch that begins while it is up, and Return; the game gets none.
    virtual bool IsModal() const { return true; }
    // Draws the panel on a canvas the size of the screen (points).
    virtual void Draw(UIOverlayCanvas& canvas) const = 0;
    // A finger went down at start and came up at end (screen points) on this panel, the top modal
    // one. The panel may take itself down here.
    virtual void Tap(CGPoint start, CGPoint end, CGSize screen) {}
    virtual void PressReturn() {}
    // Once a run-loop turn, with its time in seconds: true when the panel's picture changed.
    virtual bool Advance(double time) { return false; }
};

// The system's views over the game, oldest first: they are drawn in that order over each frame
// that is shown (in the window and in headless frames alike) and the newest modal one answers
// the user. The overlay keeps each panel until it is dismissed. Main thread only, except Compose.
class UISystemOverlay
{
public:
    static UISystemOverlay& Shared();

    // Puts the panel over everything shown; it appears in the next frame drawn.
    void Show(std::shared_ptr<UIOverlayPanel> panel);
    // Takes the panel down (nothing happens for one not shown).
    void Dismiss(const UIOverlayPanel* panel);
    bool IsShown(const UIOverlayPanel* panel) const;
    const std::vector<std::shared_ptr<UIOverlayPanel>>& panels() const { return m_Panels; }
    // Whether a modal panel is up, so touches and Return go to it.
    bool TakesInput() const;

    // Takes the touches that belong to the system's views out of a delivery: those that begin
    // while a modal panel is up, and their later phases. Answers the rest, for the game.
    std::vector<UITouchInput> RouteTouches(const std::vector<UITouchInput>& inputs);
    // Return was pressed: true when a modal panel took it.
    bool PressReturn();

    // Once per run-loop turn, before the frame is drawn: advances the panels and draws the
    // picture anew when a panel came, went or changed, at the screen's size in points.
    void Update(double time, CGSize screen);
    // Blends the latest picture over the framebuffer, in the context current on the calling
    // thread (the device's render thread, when it has one).
    void Compose(uint32_t framebuffer, uint32_t width, uint32_t height);
    // The latest picture (null while nothing is shown); for tests.
    std::shared_ptr<const UIOverlayCanvas> picture() const;

    // Every panel goes and every touch is forgotten (the application terminates).
    void Reset();

private:
    UISystemOverlay() = default;
    UIOverlayPanel* TopModal() const;

    std::vector<std::shared_ptr<UIOverlayPanel>> m_Panels;
    // Touches that went to the system's views: the panel and where the touch began.
    struct OwnedTouch
    {
        std::weak_ptr<UIOverlayPanel> panel;
        CGPoint start;
    };
    std::map<int, OwnedTouch> m_Touches;
    bool m_Dirty = false;
    CGSize m_Screen;

    mutable std::mutex m_PictureMutex;
    std::shared_ptr<const UIOverlayCanvas> m_Picture;
    UIOverlayRegion m_Region;
};

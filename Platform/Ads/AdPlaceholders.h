#pragma once

#include <functional>

#include "Platform/UIKit/UISystemOverlay.h"

// What the simulated advertising service draws in place of real advertisements.

// A banner of the size it was made with, centred at the top or the bottom of the screen. It does
// not take touches: the game keeps answering beneath and beside it.
class AdBannerPanel : public UIOverlayPanel
{
public:
    AdBannerPanel(int width, int height, int position) : m_Width(width),
                                                         m_Height(height),
                                                         m_Position(position) {}
    bool IsModal() const override { return false; }
    void Draw(UIOverlayCanvas& canvas) const override;

private:
    int m_Width;
    int m_Height;
    int m_Position;
};

// A full-screen advertisement over the game. An interstitial stays until its close button (the
// cross at the top right, or Return) is pressed; a rewarded video counts its seconds down and
// closes itself when they have run out. Either way the closed handler runs after it went.
class AdFullScreenPanel : public UIOverlayPanel
{
public:
    enum class Kind
    {
        Interstitial,
        Video
    };

    AdFullScreenPanel(Kind kind, double seconds, std::function<void()> closed);

    void Draw(UIOverlayCanvas& canvas) const override;
    void Tap(CGPoint start, CGPoint end, CGSize screen) override;
    void PressReturn() override;
    bool Advance(double time) override;

    // The close button's middle and radius on a screen of that size (interstitials only).
    static CGPoint CloseCenter(CGSize screen);
    static double CloseRadius(CGSize screen);
    // The whole seconds left of a video's countdown.
    int SecondsLeft() const;

private:
    void Close();

    Kind m_Kind;
    double m_Seconds;
    double m_Start = -1;
    double m_Now = 0;
    std::function<void()> m_Closed;
};

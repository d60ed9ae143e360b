#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/UIView.h"

// The platform's advertising views, apart from the game's own ads kits. No advertising service
// runs here: a test or a harness scripts what the service would do (a loaded ad, a failure, a
// tap and its end), and the views tell their delegates as the real ones do. Nothing is drawn.
// Main thread only.

class ADBannerView;

class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() = default;
    // Whether the tapped ad may run; willLeaveApplication when it opens another application.
    virtual bool bannerViewActionShouldBegin(ADBannerView& banner, bool willLeaveApplication) { return true; }
    virtual void bannerViewActionDidFinish(ADBannerView& banner) {}
    virtual void bannerViewDidLoadAd(ADBannerView& banner) {}
    virtual void bannerViewDidFailToReceiveAdWithError(ADBannerView& banner, const PlatformError& error) {}
};

enum : int
{
    ADAdTypeBanner = 0,
    ADAdTypeMediumRectangle = 1,
};

class ADBannerView : public UIView
{
public:
    explicit ADBannerView(int adType);

    int adType() const { return m_AdType; }
    // A banner fills the width at 50 points (66 on a tablet's width of 768 or more); a medium
    // rectangle is 300 by 250.
    CGSize sizeThatFits(CGSize size) const;
    // Not owned; null for none.
    ADBannerViewDelegate* delegate() const { return m_Delegate; }
    void setDelegate(ADBannerViewDelegate* delegate) { m_Delegate = delegate; }
    bool isBannerLoaded() const { return m_Loaded; }
    bool isBannerViewActionInProgress() const { return m_ActionInProgress; }

    // What the service does, scripted.
    void SimulateLoad();
    void SimulateFailure(const PlatformError& error);
    // A tap on a loaded ad: the action runs when the delegate allows it. False when it did not start.
    bool SimulateTap(bool willLeaveApplication);
    // The ad's action ends (the user closed it).
    void SimulateActionFinished();

private:
    int m_AdType;
    ADBannerViewDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    bool m_ActionInProgress = false;
};

/*
 * Puts an ad view over a parent view and moves it by recomputing its centre. The setters and the
 * failure callback store their change in a member and then call Layout, which derives the position
 * afresh from the parent, the layout code and the shown flag. The ad's callbacks pause or resume
 * the player and leave flags in the pending shell events. The constructor registers with the
 * notification centre, the touch tracking and the view, and the destructor undoes all three.
 */
#include "Classes/Ads/ZolvaADBanner.h"

#include <cstdio>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Player/ShellEvents.h"
#include "Runtime/Player/iOS/TouchTracking.h"

namespace
{
// Touches on the banner are measured in the main view.
const int kTouchesInMainView = 1;

enum
{
    kRuleLeadingEdge = 0,
    kRuleTrailingEdge = 1,
    kRuleCentre = 2,
    kRuleManual = 3,
};

// Gives the centre coordinate along one axis, so the edge rules work with half the extent: for a
// height of 50 in a parent of 480 the trailing edge gives 480 - 25 = 455.
double Place(int rule, double parentExtent, double extent, double manual)
{
    switch (rule)
    {
        case kRuleLeadingEdge:
            return extent / 2;
        case kRuleTrailingEdge:
            return parentExtent - extent / 2;
        case kRuleCentre:
            return parentExtent / 2;
        default:
            return manual;
    }
}
} // namespace

ZolvaADBanner::ZolvaADBanner(const std::shared_ptr<UIView>& parent, int32_t layout, int adType)
    : m_View(std::make_shared<ADBannerView>(adType)),
      m_BannerLayout(layout)
{
    NotificationCenter::Default().AddObserver(this, "kZolvaInterfaceWillChangeOrientation",
                                              [this](const Notification&) { m_View->hidden = true; });
    NotificationCenter::Default().AddObserver(this, "kZolvaInterfaceDidChangeOrientation", [this](const Notification&) {
        // A banner that is not showing stays hidden after the rotation, until showBanner clears
        // the flag.
        if (m_ShowingBanner)
            m_View->hidden = false;
        Layout();
    });
    m_View->setContentScaleFactor(UIScreen::mainScreen().scale());
    m_View->setBounds(parent->bounds());
    m_View->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_View->setDelegate(this);
    // Layout returns at once without a superview, so the view is attached before it is called.
    parent->addSubview(m_View);
    Layout();
    SetViewTouchProcessing(m_View.get(), kTouchesInMainView);
}

ZolvaADBanner::~ZolvaADBanner()
{
    NotificationCenter::Default().RemoveObserver(this);
    ResetViewTouchProcessing(m_View.get());
    m_View->setDelegate(nullptr);
    m_View->removeFromSuperview();
}

void ZolvaADBanner::layoutBanner(int32_t layout)
{
    m_BannerLayout = layout;
    Layout();
}

void ZolvaADBanner::positionForUserLayout(CGPoint center)
{
    m_UserLayoutCenter = center;
    Layout();
}

void ZolvaADBanner::showBanner(bool show)
{
    m_View->hidden = false;
    m_ShowingBanner = show;
    Layout();
}

void ZolvaADBanner::Layout()
{
    UIView* parent = m_View->superview();
    if (parent == nullptr)
        return;
    const CGSize outer = parent->bounds().size;
    const CGSize size = m_View->bounds().size;
    const bool banner = m_View->adType() == ADAdTypeBanner;
    double x = outer.width / 2;
    if (m_BannerLayout == -1)
        x = banner ? outer.width / 2 : m_UserLayoutCenter.x;
    else if (!banner)
        x = Place((m_BannerLayout >> 2) & 3, outer.width, size.width, m_UserLayoutCenter.x);
    // Not shown means moved out of the parent, not hidden: with heights 480 and 50 the centre is
    // 530 and the top edge 505.
    double y = outer.height + size.height;
    // -1 is tested first because for a standard banner -1 & 1 would pick the bottom edge.
    if (m_ShowingBanner)
        y = m_BannerLayout == -1 ? m_UserLayoutCenter.y : Place(m_BannerLayout & (banner ? 1 : 3), outer.height, size.height, m_UserLayoutCenter.y);
    // The size first: the stand-in's bounds keep the frame's origin, the platform's its centre.
    m_View->setBounds({{0, 0}, m_View->sizeThatFits(outer)});
    m_View->setCenter({double(float(x)), double(float(y))});
    parent->setNeedsLayout();
}

bool ZolvaADBanner::bannerViewActionShouldBegin(ADBannerView&, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        ZolvaPausePlayer(true);
    return true;
}

void ZolvaADBanner::bannerViewActionDidFinish(ADBannerView&)
{
    ZolvaPausePlayer(false);
    GetPendingShellEvents().bannerClicked = true;
}

void ZolvaADBanner::bannerViewDidLoadAd(ADBannerView&)
{
    GetPendingShellEvents().bannerLoaded = true;
}

void ZolvaADBanner::bannerViewDidFailToReceiveAdWithError(ADBannerView&, const PlatformError& error)
{
    printf("ADBannerView error: %s\n", error.localizedDescription.c_str());
    // A later load does not bring the banner back by itself; showBanner(true) has to be called
    // again.
    m_ShowingBanner = false;
    Layout();
}

/*
 * Plays a banner's life from scripted calls. State changes before the delegate hears of a load,
 * failure or finished action, so a handler reads the new values.
 */
#include "Platform/AdViews/ADBannerView.h"

ADBannerView::ADBannerView(int adType) : m_AdType(adType)
{
}

CGSize ADBannerView::sizeThatFits(CGSize size) const
{
    // The offered size is ignored for this type.
    if (m_AdType == ADAdTypeMediumRectangle)
        return {300, 250};
    return {size.width, size.width >= 768 ? 66.0 : 50.0};
}

void ADBannerView::SimulateLoad()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->bannerViewDidLoadAd(*this);
}

void ADBannerView::SimulateFailure(const PlatformError& error)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->bannerViewDidFailToReceiveAdWithError(*this, error);
}

bool ADBannerView::SimulateTap(bool willLeaveApplication)
{
    if (!m_Loaded || m_ActionInProgress)
        return false;
    // The delegate is asked before the flag is set, so a refusal leaves the banner idle; without a
    // delegate the action starts.
    if (m_Delegate != nullptr && !m_Delegate->bannerViewActionShouldBegin(*this, willLeaveApplication))
        return false;
    m_ActionInProgress = true;
    return true;
}

void ADBannerView::SimulateActionFinished()
{
    if (!m_ActionInProgress)
        return;
    m_ActionInProgress = false;
    if (m_Delegate != nullptr)
        m_Delegate->bannerViewActionDidFinish(*this);
}

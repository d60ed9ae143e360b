#pragma once

#include <cstdint>
#include <memory>

#include "Platform/AdViews/ADBannerView.h"

// A banner placed over a parent view by a layout code, for the application's native code (the
// engine creates none). -1 is manual (the centre given); otherwise bits 0-1 place it vertically
// (0 top, 1 bottom, 2 centre, 3 manual) and bits 2-3 horizontally (0 left, 1 right, 2 centre,
// 3 manual); a standard banner only reads bit 0 and is always centred horizontally. The banner
// stays below the parent's bottom edge until shown. Taps pause the player while the ad runs and
// queue the banner's script events. Main thread only.
class ZolvaADBanner : public ADBannerViewDelegate
{
public:
    ZolvaADBanner(const std::shared_ptr<UIView>& parent, int32_t layout, int adType = ADAdTypeBanner);
    ~ZolvaADBanner() override;
    ZolvaADBanner(const ZolvaADBanner&) = delete;
    ZolvaADBanner& operator=(const ZolvaADBanner&) = delete;

    ADBannerView* view() const { return m_View.get(); }
    bool adVisible() const { return m_ShowingBanner; }
    void layoutBanner(int32_t layout);
    void positionForUserLayout(CGPoint center);
    void showBanner(bool show);

    bool bannerViewActionShouldBegin(ADBannerView& banner, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(ADBannerView& banner) override;
    void bannerViewDidLoadAd(ADBannerView& banner) override;
    void bannerViewDidFailToReceiveAdWithError(ADBannerView& banner, const PlatformError& error) override;

private:
    void Layout();

    std::shared_ptr<ADBannerView> m_View;
    int32_t m_BannerLayout;
    bool m_ShowingBanner = false;
    CGPoint m_UserLayoutCenter{};
};

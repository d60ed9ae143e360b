#pragma once

#include <memory>

#include "Platform/AdViews/ADInterstitialAd.h"

class UIViewController;

// A full-screen ad presented from a controller. While it covers the game view the player is
// paused; the game view's reappearance resumes it. The presentation state (idle, presented,
// covered) is shared by all instances.
class ZolvaInterstitialAd : public ADInterstitialAdDelegate
{
public:
    ZolvaInterstitialAd(std::shared_ptr<UIViewController> presentController, bool autoReload);
    ~ZolvaInterstitialAd() override;
    ZolvaInterstitialAd(const ZolvaInterstitialAd&) = delete;
    ZolvaInterstitialAd& operator=(const ZolvaInterstitialAd&) = delete;

    ADInterstitialAd* view() const { return m_View.get(); }
    void show();
    void unloadAD();
    void reloadAD();

    void interstitialAdDidLoad(ADInterstitialAd& ad) override;
    void interstitialAdDidUnload(ADInterstitialAd& ad) override;
    void interstitialAdDidFailWithError(ADInterstitialAd& ad, const PlatformError& error) override;
    void interstitialAdActionDidFinish(ADInterstitialAd& ad) override;

    // 0 idle, 1 presented, 2 covered (the player paused).
    static int PresentationState();

private:
    void ReloadOrUnload();

    std::unique_ptr<ADInterstitialAd> m_View;
    std::shared_ptr<UIViewController> m_PresentController;
    bool m_AutoReload;
};

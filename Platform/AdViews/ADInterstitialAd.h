#pragma once

#include <memory>

#include "Platform/Foundation/PlatformError.h"

class ADInterstitialAd;
class UIViewController;

class ADInterstitialAdDelegate
{
public:
    virtual ~ADInterstitialAdDelegate() = default;
    virtual void interstitialAdDidLoad(ADInterstitialAd& ad) {}
    virtual void interstitialAdDidUnload(ADInterstitialAd& ad) {}
    virtual void interstitialAdDidFailWithError(ADInterstitialAd& ad, const PlatformError& error) {}
    virtual bool interstitialAdActionShouldBegin(ADInterstitialAd& ad, bool willLeaveApplication) { return true; }
    virtual void interstitialAdActionDidFinish(ADInterstitialAd& ad) {}
};

// A full-screen ad, presented over a view controller as a controller of its own. Loads, failures
// and the end of the ad are scripted (see ADBannerView.h). Every ad made is counted, so tests see
// reloads. Main thread only.
class ADInterstitialAd
{
public:
    ADInterstitialAd();
    ~ADInterstitialAd();
    ADInterstitialAd(const ADInterstitialAd&) = delete;
    ADInterstitialAd& operator=(const ADInterstitialAd&) = delete;

    // Not owned; null for none.
    ADInterstitialAdDelegate* delegate() const { return m_Delegate; }
    void setDelegate(ADInterstitialAdDelegate* delegate) { m_Delegate = delegate; }
    bool isLoaded() const { return m_Loaded; }
    // Presents the ad's controller over controller; false when it is not loaded or controller is null.
    bool presentFromViewController(UIViewController* controller);

    void SimulateLoad();
    void SimulateFailure(const PlatformError& error);
    // The user closes the ad: its controller is dismissed and the ad is used up.
    void SimulateActionFinished();

    // Ads made so far in this process.
    static int CreatedCount();

private:
    ADInterstitialAdDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    UIViewController* m_Presenter = nullptr;
};

/*
 * Plays a full-screen ad's life from scripted calls: a load permits presenting, and finishing
 * dismisses the controller and clears the loaded flag, so another load must come before the next
 * presentation.
 */
#include "Platform/AdViews/ADInterstitialAd.h"

#include "Platform/UIKit/UIViewController.h"

namespace
{
// Destruction does not lower this, so it counts ads made, not ads alive.
int s_Created = 0;
}

ADInterstitialAd::ADInterstitialAd()
{
    ++s_Created;
}

ADInterstitialAd::~ADInterstitialAd() = default;

int ADInterstitialAd::CreatedCount()
{
    return s_Created;
}

bool ADInterstitialAd::presentFromViewController(UIViewController* controller)
{
    if (!m_Loaded || controller == nullptr)
        return false;
    auto shown = std::make_shared<UIViewController>();
    shown->setView(std::make_shared<UIView>());
    // Kept so that finishing can dismiss through the same controller; null means nothing is
    // presented, and finishing then skips the dismissal.
    m_Presenter = controller;
    controller->presentViewController(shown, true, nullptr);
    return true;
}

// Each delegate message comes last: the delegate may destroy the ad while it runs.

void ADInterstitialAd::SimulateLoad()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdDidLoad(*this);
}

void ADInterstitialAd::SimulateFailure(const PlatformError& error)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdDidFailWithError(*this, error);
}

void ADInterstitialAd::SimulateActionFinished()
{
    if (m_Presenter != nullptr)
        m_Presenter->dismissViewControllerAnimated(true, nullptr);
    m_Presenter = nullptr;
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdActionDidFinish(*this);
}

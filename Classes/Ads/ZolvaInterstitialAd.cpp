/*
 * Runs a full-screen ad and pauses the player while it covers the game view. show() moves the
 * shared state from 0 to 1, the game view's disappearance pauses the player and moves it to 2, and
 * the reappearance resumes the player and returns it to 0. The ad's own callbacks leave that state
 * alone: they replace or drop the ad object, or set the loaded event.
 */
#include "Classes/Ads/ZolvaInterstitialAd.h"

#include <cstdio>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Player/ShellEvents.h"

namespace
{
int s_InterstitialState = 0;
}

ZolvaInterstitialAd::ZolvaInterstitialAd(std::shared_ptr<UIViewController> presentController, bool autoReload)
    : m_View(std::make_unique<ADInterstitialAd>()),
      m_PresentController(std::move(presentController)),
      m_AutoReload(autoReload)
{
    // Each instance adds these handlers, but the state is shared: the first to run moves it on and
    // the others return at the test, so the player is paused once.
    NotificationCenter::Default().AddObserver(this, "kZolvaViewDidDisappear", [](const Notification&) {
        if (s_InterstitialState != 1)
            return;
        ZolvaPausePlayer(true);
        s_InterstitialState = 2;
    });
    NotificationCenter::Default().AddObserver(this, "kZolvaViewWillAppear", [](const Notification&) {
        if (s_InterstitialState != 2)
            return;
        ZolvaPausePlayer(false);
        s_InterstitialState = 0;
    });
    m_View->setDelegate(this);
}

ZolvaInterstitialAd::~ZolvaInterstitialAd()
{
    NotificationCenter::Default().RemoveObserver(this);
    unloadAD();
}

int ZolvaInterstitialAd::PresentationState()
{
    return s_InterstitialState;
}

void ZolvaInterstitialAd::show()
{
    // Set before presenting, so that a disappearance reported during the call already counts.
    s_InterstitialState = 1;
    if (m_View)
        m_View->presentFromViewController(m_PresentController.get());
}

void ZolvaInterstitialAd::unloadAD()
{
    // The ad may already be gone, as when an unload is followed by the destructor.
    if (m_View)
        m_View->setDelegate(nullptr);
    m_View.reset();
}

void ZolvaInterstitialAd::reloadAD()
{
    unloadAD();
    m_View = std::make_unique<ADInterstitialAd>();
    m_View->setDelegate(this);
}

void ZolvaInterstitialAd::ReloadOrUnload()
{
    if (m_AutoReload)
        reloadAD();
    else
        unloadAD();
}

void ZolvaInterstitialAd::interstitialAdDidLoad(ADInterstitialAd&)
{
    GetPendingShellEvents().interstitialLoaded = true;
}

void ZolvaInterstitialAd::interstitialAdDidUnload(ADInterstitialAd&)
{
    ReloadOrUnload();
}

void ZolvaInterstitialAd::interstitialAdDidFailWithError(ADInterstitialAd&, const PlatformError& error)
{
    printf("ADInterstitialAd error: %s\n", error.localizedDescription.c_str());
    // A failed ad is replaced whatever m_AutoReload says.
    reloadAD();
}

void ZolvaInterstitialAd::interstitialAdActionDidFinish(ADInterstitialAd&)
{
    ReloadOrUnload();
}

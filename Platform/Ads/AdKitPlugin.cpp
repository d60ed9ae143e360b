/*
 * Exposes the ad service as plain C functions that managed code can bind by name. Calls go
 * straight to the shared AdService, and this layer keeps no state: banners and interstitials are
 * named by the integers the create calls return. Its own work is converting strings and flags at
 * the boundary.
 */
#include "Platform/Ads/AdKitPlugin.h"

#include <string>

#include "Platform/Ads/AdService.h"

namespace
{
std::string Text(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null is replaced here before the
    // service sees it.
    return text != nullptr ? text : "";
}

AdService& Service()
{
    return AdService::Shared();
}
}

extern "C"
{
    int ZolvaAdsCreateBanner(const char* unitId, int width, int height, int position)
    {
        return Service().CreateBanner(Text(unitId), width, height, position);
    }

    void ZolvaAdsLoadBanner(int banner)
    {
        Service().LoadBanner(banner);
    }

    void ZolvaAdsShowBanner(int banner)
    {
        Service().ShowBanner(banner);
    }

    void ZolvaAdsHideBanner(int banner)
    {
        Service().HideBanner(banner);
    }

    void ZolvaAdsDestroyBanner(int banner)
    {
        Service().DestroyBanner(banner);
    }

    int ZolvaAdsCreateInterstitial(const char* unitId)
    {
        return Service().CreateInterstitial(Text(unitId));
    }

    void ZolvaAdsLoadInterstitial(int interstitial)
    {
        Service().LoadInterstitial(interstitial);
    }

    int ZolvaAdsIsInterstitialLoaded(int interstitial)
    {
        return Service().IsInterstitialLoaded(interstitial) ? 1 : 0;
    }

    void ZolvaAdsShowInterstitial(int interstitial)
    {
        Service().ShowInterstitial(interstitial);
    }

    void ZolvaAdsDestroyInterstitial(int interstitial)
    {
        Service().DestroyInterstitial(interstitial);
    }

    int ZolvaVideoAdsIsSupported()
    {
        return Service().IsVideoSupported() ? 1 : 0;
    }

    void ZolvaVideoAdsInitialize(const char* gameId, int testMode)
    {
        // Any non-zero testMode counts as true.
        Service().InitializeVideo(Text(gameId), testMode != 0);
    }

    int ZolvaVideoAdsIsReady(const char* placement)
    {
        return Service().IsVideoReady(Text(placement)) ? 1 : 0;
    }

    void ZolvaVideoAdsShow(const char* placement)
    {
        Service().ShowVideo(Text(placement));
    }

    int ZolvaVideoAdsTakeShowResult(int* result)
    {
        int taken = 0;
        // The null test comes first, so a call without a place for the answer does not take a
        // waiting result. On a 0 return the caller's variable is left unwritten.
        if (result == nullptr || !Service().TakeVideoResult(taken))
            return 0;
        *result = taken;
        return 1;
    }
}

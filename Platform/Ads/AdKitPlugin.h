#pragma once

// The native halves of the two ads kits, bound by name from their managed halves in the process
// (the player and the game's tests link this library whole and export these). Strings are
// borrowed NUL-terminated UTF-8; null counts as empty. Flags answer 1 or 0. Main thread only.
#define ZOLVA_AD_KIT_EXPORT __attribute__((visibility("default")))

extern "C"
{
    // The banner and interstitial kit.
    ZOLVA_AD_KIT_EXPORT int ZolvaAdsCreateBanner(const char* unitId, int width, int height, int position);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsLoadBanner(int banner);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsShowBanner(int banner);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsHideBanner(int banner);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsDestroyBanner(int banner);
    ZOLVA_AD_KIT_EXPORT int ZolvaAdsCreateInterstitial(const char* unitId);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsLoadInterstitial(int interstitial);
    ZOLVA_AD_KIT_EXPORT int ZolvaAdsIsInterstitialLoaded(int interstitial);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsShowInterstitial(int interstitial);
    ZOLVA_AD_KIT_EXPORT void ZolvaAdsDestroyInterstitial(int interstitial);

    // The video kit.
    ZOLVA_AD_KIT_EXPORT int ZolvaVideoAdsIsSupported();
    ZOLVA_AD_KIT_EXPORT void ZolvaVideoAdsInitialize(const char* gameId, int testMode);
    ZOLVA_AD_KIT_EXPORT int ZolvaVideoAdsIsReady(const char* placement);
    ZOLVA_AD_KIT_EXPORT void ZolvaVideoAdsShow(const char* placement);
    // 1 and the oldest result that has arrived (0 failed, 1 skipped, 2 finished); 0 when none waits.
    ZOLVA_AD_KIT_EXPORT int ZolvaVideoAdsTakeShowResult(int* result);
}

using System.Runtime.InteropServices;

namespace AdKit
{
    // The kit's native half, bound by name in the process.
    static class AdKitNative
    {
        [DllImport("__Internal")]
        internal static extern int ZolvaAdsCreateBanner(string unitId, int width, int height, int position);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsLoadBanner(int banner);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsShowBanner(int banner);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsHideBanner(int banner);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsDestroyBanner(int banner);
        [DllImport("__Internal")]
        internal static extern int ZolvaAdsCreateInterstitial(string unitId);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsLoadInterstitial(int interstitial);
        [DllImport("__Internal")]
        internal static extern int ZolvaAdsIsInterstitialLoaded(int interstitial);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsShowInterstitial(int interstitial);
        [DllImport("__Internal")]
        internal static extern void ZolvaAdsDestroyInterstitial(int interstitial);
    }
}

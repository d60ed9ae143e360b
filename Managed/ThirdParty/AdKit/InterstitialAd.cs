namespace AdKit
{
    // A full-screen ad of one ad unit.
    public class InterstitialAd
    {
        int m_Handle;

        public InterstitialAd(string adUnitId)
        {
            m_Handle = AdKitNative.ZolvaAdsCreateInterstitial(adUnitId);
        }

        // The load completes, or fails, on a later frame; a failure is only logged.
        public void LoadAd(AdRequest request)
        {
            AdKitNative.ZolvaAdsLoadInterstitial(m_Handle);
        }

        public bool IsLoaded()
        {
            return AdKitNative.ZolvaAdsIsInterstitialLoaded(m_Handle) != 0;
        }

        // Shows the ad when it has loaded; otherwise nothing is shown.
        public void Show()
        {
            AdKitNative.ZolvaAdsShowInterstitial(m_Handle);
        }

        public void Destroy()
        {
            AdKitNative.ZolvaAdsDestroyInterstitial(m_Handle);
        }
    }
}

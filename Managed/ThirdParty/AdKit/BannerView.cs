namespace AdKit
{
    // A banner of one ad unit, at a size and position fixed when it is made.
    public class BannerView
    {
        int m_Handle;

        public BannerView(string adUnitId, AdSize size, AdPosition position)
        {
            m_Handle = AdKitNative.ZolvaAdsCreateBanner(adUnitId, size.Width, size.Height, (int)position);
        }

        // The load completes on a later frame.
        public void LoadAd(AdRequest request)
        {
            AdKitNative.ZolvaAdsLoadBanner(m_Handle);
        }

        public void Show()
        {
            AdKitNative.ZolvaAdsShowBanner(m_Handle);
        }

        public void Hide()
        {
            AdKitNative.ZolvaAdsHideBanner(m_Handle);
        }

        // The banner is gone; calls after this reach nothing.
        public void Destroy()
        {
            AdKitNative.ZolvaAdsDestroyBanner(m_Handle);
        }
    }
}

using AdKit;
using VideoAdKit;
using ZolvaEngine;

// The game's advertisements: a bottom banner and interstitials while the player data's
// advertisement flag is 1, and rewarded videos whatever the flag.
public class AdsManager : MonoBehaviour
{
    public delegate void OnCallBack();

    string m_BannerUnitId;
    string m_InterstitialUnitId;
    string m_VideoGameId;
    BannerView m_Banner;
    // Set from a request until the interstitial is shown. An interstitial that never loads keeps
    // it set, and no later request is made.
    bool m_InterstitialRequested;
    InterstitialAd m_Interstitial;

    public AdsManager()
    {
        m_BannerUnitId = GameSettings.BannerUnitId;
        m_InterstitialUnitId = GameSettings.InterstitialUnitId;
        m_VideoGameId = GameSettings.VideoGameId;
    }

    static bool AdsOn
    {
        get { return GameData.Instance.m_PlayerData.m_AdsOn == 1; }
    }

    public void ScheduleInit()
    {
        Invoke("Init", GameSettings.AdsInitDelay);
    }

    public void Init()
    {
        RequestInterstitial();
        ShowBanner();
        InitVideoAds();
    }

    public void RequestInterstitial()
    {
        if (m_InterstitialRequested)
            return;
        if (m_Interstitial != null)
        {
            m_Interstitial.Destroy();
            m_Interstitial = null;
        }
        if (!AdsOn)
            return;
        m_Interstitial = new InterstitialAd(m_InterstitialUnitId);
        m_Interstitial.LoadAd(new AdRequest.Builder().Build());
        m_InterstitialRequested = true;
        Debug.Log(GameSettings.InterstitialRequestLog);
    }

    public void ShowBanner()
    {
        if (!AdsOn || m_Banner != null)
            return;
        Debug.Log(GameSettings.BannerShowLog);
        m_Banner = new BannerView(m_BannerUnitId, AdSize.Banner, AdPosition.Bottom);
        m_Banner.LoadAd(new AdRequest.Builder().Build());
        m_Banner.Show();
    }

    public void InitVideoAds()
    {
        if (!VideoAds.isSupported)
        {
            Debug.Log(GameSettings.VideoUnsupportedLog);
            return;
        }
        VideoAds.Initialize(m_VideoGameId, false);
    }

    // Before the interstitial has loaded this does nothing and the request stands.
    public void ShowInterstitial()
    {
        if (!AdsOn || !m_InterstitialRequested || m_Interstitial == null || !m_Interstitial.IsLoaded())
            return;
        m_Interstitial.Show();
        m_InterstitialRequested = false;
        Debug.Log(GameSettings.InterstitialShowLog);
    }

    public bool IsVideoReady()
    {
        return VideoAds.IsReady();
    }

    // A finished video calls onFinished, any other result onNotFinished. Without a ready video
    // neither is called.
    public void ShowVideoAd(OnCallBack onFinished, OnCallBack onNotFinished)
    {
        VideoResultHandler handler = new VideoResultHandler(onFinished, onNotFinished);
        if (!VideoAds.IsReady())
            return;
        ShowOptions options = new ShowOptions();
        options.resultCallback = handler.OnResult;
        VideoAds.Show(options);
    }

    public void DestroyBanner()
    {
        if (m_Banner == null)
            return;
        Debug.Log(GameSettings.BannerDestroyLog);
        m_Banner.Hide();
        m_Banner.Destroy();
        m_Banner = null;
    }

    class VideoResultHandler
    {
        OnCallBack m_OnFinished;
        OnCallBack m_OnNotFinished;

        public VideoResultHandler(OnCallBack onFinished, OnCallBack onNotFinished)
        {
            m_OnFinished = onFinished;
            m_OnNotFinished = onNotFinished;
        }

        public void OnResult(ShowResult result)
        {
            OnCallBack callback = result == ShowResult.Finished ? m_OnFinished : m_OnNotFinished;
            if (callback != null)
                callback();
        }
    }
}

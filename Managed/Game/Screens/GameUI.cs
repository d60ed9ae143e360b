using System;
using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;
using ZolvaEngine.UI;

// The screen controller on the object named "Script", beside the gameplay controller, the native
// bridge and the advertisements: it starts the game's services, switches the panels of the
// screen-space UI, builds the game-over screen and its offers, paces the interstitials and saves
// when the application leaves. Its public operations are the targets of the scene's buttons. The
// reward and unlock boxes and the animal cards are in GameUIBoxes.cs.
public partial class GameUI : MonoBehaviour
{
    public GameObject m_TutorialPanel;
    public GameObject m_GameOverPanel;
    public GameObject m_BackPanel;
    public GameObject m_OverlayPanel;
    public GameObject m_RewardPanel;
    public GameObject m_GiftBar;
    public GameObject m_UnlockBar;
    public GameObject m_VideoBar;
    public GameObject m_ReviewBar;
    public GameObject m_ExtraBar;
    public GameObject m_RewardCoinPrefab;
    public GameObject m_OverPanel;
    public GameObject m_ShopPanel;
    public GameObject m_HomePanel;
    public GameObject m_UnlockPanel;
    public Sprite m_BuySprite;
    public Sprite m_OpenedSprite;
    public Sprite m_RewardBoxSprite;
    public Sprite m_UnlockBoxSprite;
    public Sprite m_SoundOffSprite;
    public Sprite m_SoundOnSprite;
    public Sprite[] m_Digits;

    [NonSerialized]
    public string m_OverlayReturn = "";
    [NonSerialized]
    public bool m_ShowGiftBar;
    [NonSerialized]
    public bool m_VideoReward;
    [NonSerialized]
    public bool m_VideoWatched;

    // The local clock of the interstitial pacing and the gift countdown; tests set their own.
    public static Func<DateTime> s_Now = () => DateTime.Now;

    const int k_FrameRate = 60;
    const float k_GameOverDelay = 1.0f;
    // Two interstitials are at least this many minutes of the hour apart.
    const int k_InterstitialMinutes = 2;
    const int k_GiftBarFrames = 30;
    const int k_ScoreDigits = 3;
    const float k_DigitWidth = 50f;
    const float k_BarSpacing = 60f;
    const float k_BarStartX = -500f;
    const float k_BarDelay = 0.3f;
    // The bars the random review and extra offers may still join.
    const int k_MaxBarsBeforeExtras = 2;
    // The unlock bar is offered above this balance.
    const int k_UnlockBarCoins = 499;

    static PlayerData Player
    {
        get { return GameData.Instance.m_PlayerData; }
    }

    Main Controller
    {
        get { return GetComponent<Main>(); }
    }

    AdsManager Ads
    {
        get { return GetComponent<AdsManager>(); }
    }

    ExternalManager Bridge
    {
        get { return GetComponent<ExternalManager>(); }
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    static string LanguageText(string key)
    {
        return GameData.Instance.m_Language.m_Table[key];
    }

    static string UpperLanguageText(string key)
    {
        return LanguageText(key).ToUpper(CultureInfo.InvariantCulture);
    }

    static Transform Child(GameObject panel, string name)
    {
        return panel.transform.Find(name);
    }

    static Text ChildText(GameObject panel, string name)
    {
        return Child(panel, name).GetComponent<Text>();
    }

    static Image ChildImage(GameObject panel, string name)
    {
        return Child(panel, name).GetComponent<Image>();
    }

    static GameObject ButtonOf(GameObject panel)
    {
        return Child(panel, GameSettings.ButtonName).gameObject;
    }

    void Start()
    {
        Application.targetFrameRate = k_FrameRate;
        GameData.Instance.Load();
        if (Player.m_AdsOn == 1)
            Ads.ScheduleInit();
        ExternalManager bridge = Bridge;
        bridge.InitLanguage();
        bridge.GetProducts();
        bridge.Login();
    }

    void OnApplicationPause(bool paused)
    {
        if (paused)
            GameData.Instance.Save();
        else
            GameData.Instance.Load();
    }

    void OnApplicationQuit()
    {
        GameData.Instance.Save();
    }

    void Update()
    {
        UpdateGiftBar();
    }

    public void ShowHome()
    {
        HideAllPanels();
        m_HomePanel.SetActive(true);
        Controller.ResetToHome();
    }

    public void OnHomeButton()
    {
        ShowHome();
    }

    public void OnShopBack()
    {
        ShowHome();
    }

    public void OnPlayButton()
    {
        Controller.StartRun(false);
        m_HomePanel.SetActive(false);
    }

    // The home panel and the review and extra bars are left as they are.
    public void HideAllPanels()
    {
        GameObject[] panels = {
            m_TutorialPanel, m_OverPanel, m_GiftBar, m_UnlockBar, m_VideoBar, m_GameOverPanel,
            m_RewardPanel, m_UnlockPanel, m_ShopPanel, m_OverlayPanel, m_BackPanel,
        };
        foreach (GameObject panel in panels)
            panel.SetActive(false);
    }

    public void PrepareRun()
    {
        Ads.ShowBanner();
        m_BackPanel.SetActive(false);
        if (Player.m_ShowTutorial == 1)
        {
            m_TutorialPanel.SetActive(true);
            Player.m_ShowTutorial = 0;
            GameData.Instance.Save();
        }
    }

    // Minutes of the hour only: runs ending in the same or the next minute share one
    // interstitial, and a stored minute 0 lets the next one through.
    public void PaceInterstitial()
    {
        m_VideoWatched = false;
        Invoke("ShowGameOver", k_GameOverDelay);
        int stored = PlayerPrefs.GetInt(GameSettings.InterstitialMinuteKey);
        int now = s_Now().Minute;
        if (stored != 0 && Math.Abs(now - stored) < k_InterstitialMinutes)
            Ads.RequestInterstitial();
        else
        {
            PlayerPrefs.SetInt(GameSettings.InterstitialMinuteKey, now);
            PlayerPrefs.Save();
            Ads.ShowInterstitial();
        }
        Ads.DestroyBanner();
    }

    // Every entry re-enters the run's score, so coming back from a box or the overlay can enter it
    // twice.
    public void ShowGameOver()
    {
        HideAllPanels();
        m_BackPanel.SetActive(true);
        m_OverPanel.SetActive(true);
        m_GameOverPanel.SetActive(true);
        int score = Controller.m_Score;
        ShowScoreDigits(score);

        if (Player.GetBestScore() < score)
            Bridge.SubmitScore(score);
        Player.AddScore(score);
        ChildText(m_GameOverPanel, GameSettings.BestScoreName).text = Number(Player.GetBestScore());

        Text counter = GameObject.Find(GameSettings.CoinCounterName).GetComponent<Text>();
        Player.m_Coins = int.Parse(counter.text, NumberStyles.Integer, CultureInfo.InvariantCulture);
        GameData.Instance.Save();
        ShowOffers();
    }

    // Centred, 50 units a digit; a score of 1000 or more shows its first three digits.
    void ShowScoreDigits(int score)
    {
        string digits = Number(score);
        int count = digits.Length;
        float offset = count == 2 ? -25f : count == 3 ? -50f : 0f;
        for (int i = 0; i < k_ScoreDigits; ++i)
        {
            GameObject digit = Child(m_GameOverPanel, GameSettings.ScoreDigitPrefix + Number(i)).gameObject;
            if (i >= count)
            {
                digit.SetActive(false);
                continue;
            }
            digit.SetActive(true);
            digit.GetComponent<Image>().sprite = m_Digits[digits[i] - '0'];
            digit.transform.localPosition = new Vector3(offset + k_DigitWidth * i, 0f, 0f);
        }
    }

    public void BackToGameOver()
    {
        ShowGameOver();
    }

    public void HideOffers()
    {
        m_VideoBar.SetActive(false);
        m_UnlockBar.SetActive(false);
        m_GiftBar.SetActive(false);
        m_ReviewBar.SetActive(false);
        m_ExtraBar.SetActive(false);
    }

    // At most five bars, stacked downwards 60 apart, sliding in one after the other. The gift bar,
    // ready or counting down, is offered when nothing else is.
    public void ShowOffers()
    {
        HideOffers();
        List<GameObject> bars = new List<GameObject>();
        if (Ads.IsVideoReady() && !m_VideoWatched)
        {
            ChildText(m_VideoBar, GameSettings.VideoKey).text = UpperLanguageText(GameSettings.VideoKey);
            ButtonOf(m_VideoBar).SetActive(true);
            bars.Add(m_VideoBar);
        }
        if (Player.m_Coins > k_UnlockBarCoins)
            bars.Add(m_UnlockBar);
        if (Player.m_GiftReady == 1 || m_ShowGiftBar)
        {
            bars.Add(m_GiftBar);
            m_ShowGiftBar = false;
        }
        if (bars.Count <= k_MaxBarsBeforeExtras && Player.m_AskReview == 1 && RandomDrawPasses())
            bars.Add(m_ReviewBar);
        if (bars.Count == 0)
            bars.Add(m_GiftBar);
        if (bars.Count <= k_MaxBarsBeforeExtras && RandomDrawPasses())
            bars.Add(m_ExtraBar);

        for (int i = 0; i < bars.Count; ++i)
        {
            GameObject bar = bars[i];
            GOBarMotion motion = bar.GetComponent<GOBarMotion>();
            motion.m_Delay = k_BarDelay * i;
            bar.transform.localPosition = new Vector3(k_BarStartX, k_BarSpacing - k_BarSpacing * i, 0f);
            bar.SetActive(true);
            motion.Show();
        }
    }

    static bool RandomDrawPasses()
    {
        return ZolvaEngine.Random.value > 0.5f;
    }

    // Twice a second at 60 frames a second, and on the first frame.
    public void UpdateGiftBar()
    {
        if (!m_GiftBar.activeSelf)
            return;
        int frame = Time.frameCount;
        if (frame % k_GiftBarFrames != 0 && frame != 1)
            return;
        Text text = ChildText(m_GiftBar, GameSettings.GiftReadyKey);
        GameObject button = ButtonOf(m_GiftBar);
        if (Player.m_GiftReady == 1)
        {
            text.text = UpperLanguageText(GameSettings.GiftReadyKey);
            button.SetActive(true);
            return;
        }
        button.SetActive(false);
        TimeSpan remaining = Player.m_GiftDue - s_Now();
        text.text = TwoDigits(remaining.Minutes) + ":" + TwoDigits(remaining.Seconds) + GameSettings.CountdownSeparator +
                    UpperLanguageText(GameSettings.GiftCountdownKey);
    }

    static string TwoDigits(int value)
    {
        string text = Number(value);
        return text.Length == 1 ? GameSettings.CountdownFill + text : text;
    }

    public void OpenOverlayFromGameOver()
    {
        m_OverlayReturn = GameSettings.GameOverTag;
        m_OverlayPanel.SetActive(true);
    }

    public void OpenOverlayFromHome()
    {
        m_OverlayReturn = GameSettings.HomeTag;
        m_OverlayPanel.SetActive(true);
    }

    public void CloseOverlay()
    {
        if (m_OverlayReturn == GameSettings.HomeTag)
            CloseOverlayToHome();
        else
            CloseOverlayToGameOver();
    }

    public void CloseOverlayToHome()
    {
        ShowHome();
        m_OverlayPanel.SetActive(false);
    }

    public void CloseOverlayToGameOver()
    {
        ShowGameOver();
        m_OverlayPanel.SetActive(false);
    }

    public void WatchRewardedVideo()
    {
        ButtonOf(m_VideoBar).SetActive(false);
        Ads.ShowVideoAd(OnRewardedVideoDone, OnRewardedVideoFailed);
    }

    public void OnRewardedVideoDone()
    {
        m_VideoReward = true;
        m_VideoWatched = true;
        ShowRewardBox();
    }

    public void OnRewardedVideoFailed()
    {
    }
}

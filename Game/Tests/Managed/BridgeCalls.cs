using System;
using System.Reflection;
using VideoAdKit;
using ZolvaEngine;

namespace GameTests
{
    // The game's manager object ("Script": bridge, advertisements, screens) and shop object ("Shop"
    // with its loading indicator) as the scene holds them, driven for the native tests.
    public static class BridgeCalls
    {
        static string s_VideoOutcome = "";

        static ExternalManager Bridge
        {
            get { return GameObject.Find(GameSettings.ManagerObjectName).GetComponent<ExternalManager>(); }
        }

        static AdsManager Ads
        {
            get { return GameObject.Find(GameSettings.ManagerObjectName).GetComponent<AdsManager>(); }
        }

        static ShopListener Shop
        {
            get { return GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>(); }
        }

        static PlayerData Player
        {
            get { return GameData.Instance.m_PlayerData; }
        }

        // A new process with its save file: the objects made, test mode as given, the indicator off.
        public static void Create(bool testMode)
        {
            GameDataCalls.Reset();
            GameData.Instance.m_TestMode = testMode;
            GameData.Instance.Load();
            GameObject manager = new GameObject(GameSettings.ManagerObjectName);
            manager.AddComponent<ExternalManager>();
            manager.AddComponent<AdsManager>();
            manager.AddComponent<GameUI>();
            GameObject loading = new GameObject("Loading");
            loading.SetActive(false);
            new GameObject(GameSettings.ShopObjectName).AddComponent<ShopListener>().m_Loading = loading;
            s_VideoOutcome = "";
        }

        public static void Destroy()
        {
            foreach (string name in new[] { GameSettings.ManagerObjectName, GameSettings.ShopObjectName, "Loading" })
            {
                GameObject found = GameObject.Find(name);
                if (found != null)
                    ZolvaEngine.Object.DestroyImmediate(found);
            }
            GameDataCalls.Reset();
        }

        public static void SetTestMode(bool on)
        {
            GameData.Instance.m_TestMode = on;
        }

        public static void Login() { Bridge.Login(); }
        public static void InitLanguage() { Bridge.InitLanguage(); }
        public static void SetLanguage(string code) { Bridge.SetLanguage(code); }
        public static void GetProducts() { Bridge.GetProducts(); }
        public static void Buy(string productId) { Bridge.Buy(productId); }
        public static void Restore() { Bridge.Restore(); }
        public static void SubmitScore(int score) { Bridge.SubmitScore(score); }
        public static void ShowRank() { Bridge.ShowRank(); }
        public static void Share(string text) { Bridge.Share(text); }
        public static void Review() { Bridge.Review(); }

        // Count, default-language flag and the text of a key ("<none>" when absent).
        public static string Language(string key)
        {
            LanguageData language = GameData.Instance.m_Language;
            string text;
            if (!language.m_Table.TryGetValue(key, out text))
                text = "<none>";
            return language.m_Table.Count + " " + language.m_PrimaryLanguage + " " + text;
        }

        public static int AskReview()
        {
            return Player.m_AskReview;
        }

        public static string Locks()
        {
            return string.Join(",", Player.m_Locks);
        }

        public static int AdsOn()
        {
            return Player.m_AdsOn;
        }

        public static void SetAdsOn(int adsOn)
        {
            Player.m_AdsOn = adsOn;
        }

        public static string SavePath()
        {
            return GameData.SavePath;
        }

        // The shop listener's items joined by "|"; "<null>" before the first product text.
        public static string Items()
        {
            return Shop.m_Items == null ? "<null>" : string.Join("|", Shop.m_Items);
        }

        public static bool LoadingActive()
        {
            return GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>().m_Loading.activeSelf;
        }

        public static void ShopProducts(string text) { Shop.Products(text); }
        public static void ShopTransaction(string productId) { Shop.Transaction(productId); }
        public static void ShopBuy(string productId) { Shop.Buy(productId); }
        public static void ShopRestore() { Shop.Restore(); }

        public static void AdsScheduleInit() { Ads.ScheduleInit(); }
        public static void AdsInit() { Ads.Init(); }
        public static void AdsRequestInterstitial() { Ads.RequestInterstitial(); }
        public static void AdsShowInterstitial() { Ads.ShowInterstitial(); }
        public static void AdsShowBanner() { Ads.ShowBanner(); }
        public static void AdsDestroyBanner() { Ads.DestroyBanner(); }
        public static bool AdsVideoReady() { return Ads.IsVideoReady(); }

        static object AdsField(string name)
        {
            return typeof(AdsManager).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(Ads);
        }

        // Banner, interstitial, requested flag: "banner interstitial requested" with "-" for each
        // that is absent or clear.
        public static string AdsState()
        {
            return (AdsField("m_Banner") != null ? "banner" : "-") + " " + (AdsField("m_Interstitial") != null ? "interstitial" : "-") + " " +
                   ((bool)AdsField("m_InterstitialRequested") ? "requested" : "-");
        }

        // Records which of the two callbacks a shown video calls.
        public static void AdsShowVideo()
        {
            Ads.ShowVideoAd(delegate { s_VideoOutcome += "finished;"; }, delegate { s_VideoOutcome += "not finished;"; });
        }

        // What the video dispatcher delivers on a frame.
        public static string DeliverVideoResults()
        {
            VideoAds.DeliverResults();
            return s_VideoOutcome;
        }
    }
}

using System;
using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace GameRunTests
{
    // What the screen tests do to the screens and read back from them, as text the tests compare.
    public static class ScreenCalls
    {
        static GameUI Screens
        {
            get { return RunWorld.Find(GameSettings.ManagerObjectName).GetComponent<GameUI>(); }
        }

        static PlayerData Player
        {
            get { return GameData.Instance.m_PlayerData; }
        }

        static string Number(int value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        static string SpriteName(Sprite sprite)
        {
            return sprite == null ? "none" : sprite.name;
        }

        // Calls a screen operation by name, as a button's persistent call does.
        public static void Do(string operation)
        {
            typeof(GameUI).GetMethod(operation).Invoke(Screens, null);
        }

        public static void SetScore(int score)
        {
            RunWorld.Controller.m_Score = score;
        }

        public static void ShowTutorialNextRun()
        {
            Player.m_ShowTutorial = 1;
        }

        public static bool ShowGiftBarPending()
        {
            return Screens.m_ShowGiftBar;
        }

        // The save file's field, from 0.
        public static string SavedField(int index)
        {
            return RunCalls.SaveText().Trim().Split(',')[index];
        }

        public static void SetTestMode(bool on)
        {
            GameData.Instance.m_TestMode = on;
        }

        // The score table holds only best, the rest zeros.
        public static void SetBest(int best)
        {
            List<int> scores = Player.m_Scores;
            for (int i = 0; i < scores.Count; ++i)
                scores[i] = i == 0 ? best : 0;
        }

        public static string BestText()
        {
            return Screens.m_GameOverPanel.transform.Find(GameSettings.BestScoreName).GetComponent<Text>().text;
        }

        // The three digit children: "sprite@x" when active, "-" when not.
        public static string Digits()
        {
            List<string> digits = new List<string>();
            for (int i = 0; i < 3; ++i)
            {
                Transform digit = Screens.m_GameOverPanel.transform.Find(GameSettings.ScoreDigitPrefix + Number(i));
                if (!digit.gameObject.activeSelf)
                    digits.Add("-");
                else
                    digits.Add(SpriteName(digit.GetComponent<Image>().sprite) + "@" + RunWorld.Text(digit.localPosition));
            }
            return string.Join(" ", digits.ToArray());
        }

        // Which panels are on, in the order of the screen controller's fields.
        public static string Panels()
        {
            GameUI screens = Screens;
            KeyValuePair<string, GameObject>[] panels = {
                Pair("home", screens.m_HomePanel), Pair("tutorial", screens.m_TutorialPanel), Pair("back", screens.m_BackPanel),
                Pair("over", screens.m_OverPanel), Pair("gameover", screens.m_GameOverPanel), Pair("overlay", screens.m_OverlayPanel),
                Pair("reward", screens.m_RewardPanel), Pair("unlock", screens.m_UnlockPanel), Pair("shop", screens.m_ShopPanel),
            };
            List<string> on = new List<string>();
            foreach (KeyValuePair<string, GameObject> panel in panels)
            {
                if (panel.Value.activeSelf)
                    on.Add(panel.Key);
            }
            return string.Join(",", on.ToArray());
        }

        static KeyValuePair<string, GameObject> Pair(string name, GameObject panel)
        {
            return new KeyValuePair<string, GameObject>(name, panel);
        }

        // The offer state: coins, gift ready, review asked, video watched.
        public static void SetOffers(int coins, int giftReady, int askReview, bool videoWatched, bool showGiftBar)
        {
            Player.m_Coins = coins;
            Player.m_GiftReady = giftReady;
            Player.m_AskReview = askReview;
            Screens.m_VideoWatched = videoWatched;
            Screens.m_ShowGiftBar = showGiftBar;
        }

        // The active bars in the order they were stacked (by y from the top), each as
        // "name@x,y,z+delay", with the video bar's text when it is shown.
        public static string Bars()
        {
            GameUI screens = Screens;
            List<GameObject> bars = new List<GameObject>();
            foreach (GameObject bar in new[] { screens.m_VideoBar, screens.m_UnlockBar, screens.m_GiftBar, screens.m_ReviewBar, screens.m_ExtraBar })
            {
                if (bar.activeSelf)
                    bars.Add(bar);
            }
            bars.Sort((a, b) => b.transform.localPosition.y.CompareTo(a.transform.localPosition.y));
            List<string> parts = new List<string>();
            foreach (GameObject bar in bars)
                parts.Add(bar.name + "@" + RunWorld.Text(bar.transform.localPosition) + "+" + RunWorld.Text(bar.GetComponent<GOBarMotion>().m_Delay));
            return string.Join(" ", parts.ToArray());
        }

        public static string VideoBarText()
        {
            return Screens.m_VideoBar.transform.Find(GameSettings.VideoKey).GetComponent<Text>().text;
        }

        // One of the screens' panels or bars by its object's name, shown or not.
        static GameObject Panel(string name)
        {
            foreach (System.Reflection.FieldInfo field in typeof(GameUI).GetFields())
            {
                GameObject panel = field.GetValue(Screens) as GameObject;
                if (panel != null && panel.name == name)
                    return panel;
            }
            throw new ArgumentException("no panel named " + name);
        }

        public static bool ButtonShown(string panel)
        {
            return Panel(panel).transform.Find(GameSettings.ButtonName).gameObject.activeSelf;
        }

        public static void SetActive(string name, bool on)
        {
            Panel(name).SetActive(on);
        }

        public static string GiftBarText()
        {
            return Screens.m_GiftBar.transform.Find(GameSettings.GiftReadyKey).GetComponent<Text>().text;
        }

        public static void SetGiftBarText(string text)
        {
            Screens.m_GiftBar.transform.Find(GameSettings.GiftReadyKey).GetComponent<Text>().text = text;
        }

        public static int FrameCount()
        {
            return Time.frameCount;
        }

        // The screens' clock stands at the given time of a fixed day; the gift is due at another.
        public static void SetClock(int hour, int minute, int second)
        {
            DateTime now = new DateTime(2026, 3, 14, hour, minute, second);
            GameUI.s_Now = () => now;
        }

        public static void ResetClock()
        {
            GameUI.s_Now = () => DateTime.Now;
        }

        public static void SetGiftDue(int hour, int minute, int second)
        {
            Player.m_GiftDue = new DateTime(2026, 3, 14, hour, minute, second);
        }

        // 0 is the preference's value before any interstitial.
        public static void SetInterstitialMinute(int minute)
        {
            PlayerPrefs.SetInt(GameSettings.InterstitialMinuteKey, minute);
        }

        public static int InterstitialMinute()
        {
            return PlayerPrefs.GetInt(GameSettings.InterstitialMinuteKey);
        }

        public static void RequestInterstitial()
        {
            RunWorld.Find(GameSettings.ManagerObjectName).GetComponent<AdsManager>().RequestInterstitial();
        }

        public static void InitVideoAds()
        {
            RunWorld.Find(GameSettings.ManagerObjectName).GetComponent<AdsManager>().InitVideoAds();
        }

        // The engine's messages, sent to the manager object as the player sends them.
        public static void Pause(bool paused)
        {
            RunWorld.Find(GameSettings.ManagerObjectName).SendMessage("OnApplicationPause", paused, SendMessageOptions.RequireReceiver);
        }

        public static void Quit()
        {
            RunWorld.Find(GameSettings.ManagerObjectName).SendMessage("OnApplicationQuit", null, SendMessageOptions.RequireReceiver);
        }

        public static int Coins()
        {
            return Player.m_Coins;
        }

        public static void SetCoins(int coins)
        {
            Player.m_Coins = coins;
        }

        public static string CoinCounter()
        {
            return RunWorld.Find(GameSettings.CoinCounterName).GetComponent<Text>().text;
        }

        public static void SetCoinCounter(string text)
        {
            RunWorld.Find(GameSettings.CoinCounterName).GetComponent<Text>().text = text;
        }

        static Transform Find(GameObject panel, string name)
        {
            return panel.transform.Find(name);
        }

        static string Shown(Transform child)
        {
            return child.gameObject.activeSelf ? "on" : "off";
        }

        // A box panel: the button's look and the box's pose, with the texts given.
        static string Box(GameObject panel, params string[] texts)
        {
            Transform button = Find(panel, GameSettings.ButtonName);
            Transform box = Find(panel, GameSettings.BoxName);
            List<string> parts = new List<string> {
                "button=" + Shown(button) + ":" + SpriteName(button.GetComponent<Image>().sprite),
                "box=" + RunWorld.Text(box.position) + "x" + RunWorld.Text(box.localScale.x),
            };
            foreach (string name in texts)
            {
                Transform text = Find(panel, name);
                parts.Add(name + "=" + Shown(text) + ":" + text.GetComponent<Text>().text);
            }
            return string.Join(" ", parts.ToArray());
        }

        public static string RewardBox()
        {
            return Box(Screens.m_RewardPanel, GameSettings.AmountName, GameSettings.AmountTotalName);
        }

        public static string UnlockBox()
        {
            GameObject panel = Screens.m_UnlockPanel;
            return Box(panel, GameSettings.PriceName, GameSettings.AnimalNameName) + " animal=" +
                   SpriteName(Find(panel, GameSettings.AnimalImageName).GetComponent<Image>().sprite);
        }

        // Every reward coin thrown so far is worth two.
        public static string RewardCoins()
        {
            int count = 0, total = 0;
            foreach (ZolvaEngine.Object found in ZolvaEngine.Object.FindObjectsOfType(typeof(Coin)))
            {
                Coin coin = (Coin)found;
                if (!coin.gameObject.name.EndsWith("(Clone)"))
                    continue;
                ++count;
                total += coin.m_Value;
            }
            return Number(count) + " worth " + Number(total);
        }

        public static void SetGift(int ready, bool videoReward)
        {
            Player.StopGiftTimer();
            Player.m_GiftReady = ready;
            Screens.m_VideoReward = videoReward;
        }

        public static string Gift()
        {
            return "ready=" + Number(Player.m_GiftReady) + " due=" + (Player.m_GiftDue.Ticks == 0 ? "none" : "set") +
                   " timer=" + (Player.m_GiftTimer != null ? "1" : "0") + " video=" + (Screens.m_VideoReward ? "1" : "0");
        }

        // The gift's due time in whole minutes from now.
        public static int GiftDueMinutes()
        {
            return (int)System.Math.Round((Player.m_GiftDue - DateTime.Now).TotalMinutes);
        }

        public static string Selection()
        {
            PlayerData player = Player;
            return "animal=" + Number(player.m_Animal) + " lock=" + Number(player.m_Locks[player.m_Animal]) + " coins=" + Number(player.m_Coins);
        }

        public static void SelectFirstAnimal()
        {
            Player.m_Animal = 0;
            RunWorld.Player.GetComponent<PlayerFace>().Refresh();
        }

        public static string Face()
        {
            return SpriteName(RunWorld.Player.GetComponent<SpriteRenderer>().sprite);
        }

        public static void SetLocks(bool allLocked)
        {
            List<int> locks = Player.m_Locks;
            for (int i = 0; i < locks.Count; ++i)
                locks[i] = i == 0 || !allLocked ? 0 : 1;
        }

        public static void SetLock(int animal, int value)
        {
            Player.m_Locks[animal] = value;
        }

        public static int Lock(int animal)
        {
            return Player.m_Locks[animal];
        }

        static Transform Strip
        {
            get { return Find(Screens.m_ShopPanel, GameSettings.PageViewName); }
        }

        public static int CardCount()
        {
            return Strip.childCount;
        }

        // Card i: "name: animal name / price / lock / button sprite / face @position xscale".
        public static string Card(int i)
        {
            Transform card = Find(Screens.m_ShopPanel, GameSettings.CardPath + Number(i));
            if (card == null)
                return "missing";
            return card.name + ": " + Find(card.gameObject, GameSettings.AnimalNameName).GetComponent<Text>().text + " / " +
                   Find(card.gameObject, GameSettings.PriceName).GetComponent<Text>().text + " / " +
                   (Find(card.gameObject, GameSettings.LockName).gameObject.activeSelf ? "locked" : "open") + " / " +
                   SpriteName(Find(card.gameObject, GameSettings.ButtonName).GetComponent<Image>().sprite) + " / " +
                   SpriteName(Find(card.gameObject, GameSettings.AnimalImageName).GetComponent<Image>().sprite) + " @" +
                   RunWorld.Text(card.localPosition) + " x" + RunWorld.Text(card.localScale.x);
        }

        public static void TapCard(int i)
        {
            Screens.OnAnimalCard(Find(Screens.m_ShopPanel, GameSettings.CardPath + Number(i)).gameObject);
        }

        public static void TapCardNamed(string name)
        {
            GameObject card = new GameObject(name);
            try
            {
                Screens.OnAnimalCard(card);
            }
            finally
            {
                ZolvaEngine.Object.DestroyImmediate(card);
            }
        }

        public static void SetProducts(string text)
        {
            ShopListener listener = RunWorld.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>();
            if (text == null)
                listener.m_Items = null;
            else
                listener.Products(text);
        }

        public static string Pages()
        {
            PageView view = Strip.GetComponent<PageView>();
            return "page " + Number(view.m_Page) + " of " + Number(view.m_PageCount);
        }

        public static void SetPages(int count, int page)
        {
            Strip.GetComponent<PageView>().SetPages(count, page);
        }
    }
}

using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace GameRunTests
{
    // The screens of the game scene made in code on the run world's manager object: the native
    // bridge and the advertisements beside the controllers, every panel, bar and box of the screen
    // controller with the children it finds by name, the shop object with its loading indicator,
    // the reward sound, and a language table. The save data is in test mode (the bridge answers
    // locally) with the tutorial already seen, so runs start playing. The sprites are made natively
    // once per process (AddSprite) and handed out by AssignSprites.
    public static class ScreenWorld
    {
        // The test language table: the keys the screens read, each text the key in lower case.
        static readonly string[] k_Keys = { GameSettings.VideoKey, GameSettings.GiftReadyKey, GameSettings.GiftCountdownKey };
        static readonly List<Sprite> s_Sprites = new List<Sprite>();

        static GameUI Screens
        {
            get { return RunWorld.Find(GameSettings.ManagerObjectName).GetComponent<GameUI>(); }
        }

        static GameObject Make(string name, Transform parent)
        {
            GameObject made = new GameObject(name);
            if (parent != null)
                made.transform.SetParent(parent, false);
            return made;
        }

        static GameObject MakeText(string name, Transform parent)
        {
            GameObject made = Make(name, parent);
            made.AddComponent<CanvasRenderer>();
            made.AddComponent<Text>();
            return made;
        }

        static GameObject MakeImage(string name, Transform parent)
        {
            GameObject made = Make(name, parent);
            made.AddComponent<CanvasRenderer>();
            made.AddComponent<Image>();
            return made;
        }

        // Top-level objects go to the run world's list of what it destroys after the test.
        static GameObject Panel(string name, List<GameObject> made)
        {
            GameObject panel = Make(name, null);
            made.Add(panel);
            return panel;
        }

        static GameObject Bar(string name, List<GameObject> made, string textName)
        {
            GameObject bar = Panel(name, made);
            bar.AddComponent<GOBarMotion>();
            MakeImage(GameSettings.ButtonName, bar.transform);
            if (textName != null)
                MakeText(textName, bar.transform);
            bar.SetActive(false);
            return bar;
        }

        public static void Build(GameObject manager, List<GameObject> made)
        {
            GameData data = GameData.Instance;
            data.m_TestMode = true;
            if (data.m_Language.m_Table.Count == 0)
                data.m_Language.Load(LanguageTable());
            data.m_PlayerData.m_ShowTutorial = 0;
            data.Save();

            manager.AddComponent<ExternalManager>();
            manager.AddComponent<AdsManager>();
            GameUI screens = manager.GetComponent<GameUI>();
            screens.m_HomePanel = Panel("Home", made);
            screens.m_BackPanel = Panel("Back", made);
            screens.m_OverPanel = Panel("Over", made);
            screens.m_OverlayPanel = Panel("Overlay", made);

            screens.m_GameOverPanel = Panel("GameOver", made);
            for (int i = 0; i < 3; ++i)
                MakeImage(GameSettings.ScoreDigitPrefix + i.ToString(CultureInfo.InvariantCulture), screens.m_GameOverPanel.transform);
            MakeText(GameSettings.BestScoreName, screens.m_GameOverPanel.transform);

            screens.m_GiftBar = Bar("GiftBar", made, GameSettings.GiftReadyKey);
            screens.m_UnlockBar = Bar("UnlockBar", made, null);
            screens.m_VideoBar = Bar("VideoBar", made, GameSettings.VideoKey);
            screens.m_ReviewBar = Bar("ReviewBar", made, null);
            screens.m_ExtraBar = Bar("ExtraBar", made, null);

            screens.m_RewardPanel = Panel("Reward", made);
            Transform reward = screens.m_RewardPanel.transform;
            Make(GameSettings.BoxName, reward);
            MakeImage(GameSettings.ButtonName, reward);
            MakeText(GameSettings.AmountName, reward);
            MakeText(GameSettings.AmountTotalName, reward);

            screens.m_UnlockPanel = Panel("Unlock", made);
            Transform unlock = screens.m_UnlockPanel.transform;
            Make(GameSettings.BoxName, unlock);
            MakeImage(GameSettings.ButtonName, unlock);
            MakeText(GameSettings.PriceName, unlock);
            MakeText(GameSettings.AnimalNameName, unlock);
            MakeImage(GameSettings.AnimalImageName, unlock);
            foreach (string burst in GameSettings.UnlockParticleNames)
                Make(burst, unlock).AddComponent<ParticleSystem>();

            screens.m_ShopPanel = Panel("ShopPanel", made);
            GameObject strip = Make(GameSettings.PageViewName, screens.m_ShopPanel.transform);
            strip.AddComponent<PageView>().m_PageLabel = MakeText("PageLabel", screens.m_ShopPanel.transform).GetComponent<Text>();
            GameObject card = Make(GameSettings.CardPrefix + "0", strip.transform);
            card.transform.localPosition = new Vector3(-20f, 30f, 0f);
            card.transform.localScale = new Vector3(0.5f, 0.5f, 1f);
            MakeImage(GameSettings.AnimalImageName, card.transform);
            MakeText(GameSettings.AnimalNameName, card.transform);
            MakeText(GameSettings.PriceName, card.transform);
            Make(GameSettings.LockName, card.transform);
            MakeImage(GameSettings.ButtonName, card.transform);

            // The shower's coin is the score lines' coin, as in the scene.
            screens.m_RewardCoinPrefab = manager.GetComponent<Main>().m_ScoreLinePrefab.GetComponent<ScoreLine>().m_CoinPrefab;

            Panel(GameSettings.RewardSoundName, made).AddComponent<AudioSource>();
            GameObject shop = Panel(GameSettings.ShopObjectName, made);
            ShopListener listener = shop.AddComponent<ShopListener>();
            listener.m_Loading = Make("Loading", shop.transform);
            AssignSprites();
            // Every panel starts hidden. The screens start only when a screen test enables them
            // (EnableScreens), so a run test's first frame loads no save file over its data.
            foreach (GameObject panel in new[] { screens.m_HomePanel, screens.m_BackPanel, screens.m_OverPanel, screens.m_OverlayPanel,
                                                 screens.m_GameOverPanel, screens.m_RewardPanel, screens.m_UnlockPanel, screens.m_ShopPanel })
                panel.SetActive(false);
            screens.enabled = false;
        }

        public static void EnableScreens()
        {
            Screens.enabled = true;
        }

        static string LanguageTable()
        {
            List<string> lines = new List<string>();
            foreach (string key in k_Keys)
                lines.Add(key + ":" + key.ToLowerInvariant());
            for (int i = 0; i < GameSettings.AnimalCount; ++i)
                lines.Add(GameSettings.AnimalNameKeyPrefix + i.ToString(CultureInfo.InvariantCulture) + ":animal " + i.ToString(CultureInfo.InvariantCulture));
            return string.Join("\n", lines.ToArray());
        }

        // Called natively with sprites named for their place: "Buy", "Opened", "RewardBox",
        // "UnlockBox", "SoundOff", "SoundOn", then "Digit0" to "Digit9", then "Face0" to "Face24".
        public static void AddSprite(Sprite sprite)
        {
            s_Sprites.Add(sprite);
        }

        public static int SpriteCount()
        {
            return s_Sprites.Count;
        }

        public static void AssignSprites()
        {
            if (s_Sprites.Count == 0)
                return;
            GameUI screens = Screens;
            screens.m_BuySprite = s_Sprites[0];
            screens.m_OpenedSprite = s_Sprites[1];
            screens.m_RewardBoxSprite = s_Sprites[2];
            screens.m_UnlockBoxSprite = s_Sprites[3];
            screens.m_SoundOffSprite = s_Sprites[4];
            screens.m_SoundOnSprite = s_Sprites[5];
            screens.m_Digits = s_Sprites.GetRange(6, 10).ToArray();
            RunWorld.Player.GetComponent<PlayerFace>().m_Faces = s_Sprites.GetRange(16, GameSettings.AnimalCount).ToArray();
        }
    }
}

using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace GameRunTests
{
    // The settings panel under the manager object's screen controller, with one sound-tagged audio
    // source (the test tags "Music" natively).
    public static class SettingCalls
    {
        static int s_Clicks;

        public static void Build(Sprite soundOff, Sprite soundOn)
        {
            GameObject manager = PanelParts.Make(GameSettings.ManagerObjectName);
            manager.AddComponent<AdsManager>();
            GameUI screens = manager.AddComponent<GameUI>();
            screens.m_SoundOffSprite = soundOff;
            screens.m_SoundOnSprite = soundOn;
            PanelParts.Make("Music").AddComponent<AudioSource>();
            GameObject panel = PanelParts.Make("Settings");
            panel.AddComponent<SettingUI>();
            GameObject icon = PanelParts.Make(GameSettings.SoundIconName, panel.transform);
            icon.AddComponent<CanvasRenderer>();
            icon.AddComponent<Image>().sprite = soundOn;
            Button removal = PanelParts.MakeButton(GameSettings.RemoveAdsButtonName, panel.transform);
            s_Clicks = 0;
            removal.onClick.AddListener(() => ++s_Clicks);
        }

        static SettingUI Panel
        {
            get { return PanelParts.Find("Settings").GetComponent<SettingUI>(); }
        }

        public static void ToggleSound()
        {
            Panel.ToggleSound();
        }

        // The two switches and the icon's sprite.
        public static string Sound()
        {
            GameData data = GameData.Instance;
            Sprite icon = PanelParts.Find("Settings").transform.Find(GameSettings.SoundIconName).GetComponent<Image>().sprite;
            return "off=" + data.m_SoundOff + " toggle=" + data.m_SoundToggle + " icon=" + icon.name;
        }

        // The store's answer to the advertisement-removal purchase, as the shop object receives it.
        public static void BuyAdsRemoval()
        {
            ShopListener listener = PanelParts.Make(GameSettings.ShopObjectName).AddComponent<ShopListener>();
            listener.m_Loading = PanelParts.Make("Loading");
            listener.Transaction("RADAnimal");
        }

        public static void RefreshAdsButton()
        {
            Panel.RefreshAdsButton();
        }

        // The button's colour, whether its button component is enabled, and the clicks a click on it
        // has made so far.
        public static string AdsButton()
        {
            Transform button = PanelParts.Find("Settings").transform.Find(GameSettings.RemoveAdsButtonName);
            Color colour = button.GetComponent<Image>().color;
            PointerEventData click = new PointerEventData(null);
            click.button = PointerEventData.InputButton.Left;
            ExecuteEvents.Execute(button.gameObject, click, ExecuteEvents.pointerClickHandler);
            return RunWorld.Text(colour.r) + "," + RunWorld.Text(colour.g) + "," + RunWorld.Text(colour.b) + "," + RunWorld.Text(colour.a) +
                   (button.GetComponent<Button>().enabled ? " enabled" : " disabled") + " clicks=" + s_Clicks;
        }

        public static void Destroy()
        {
            GameData data = GameData.Instance;
            data.m_SoundOff = false;
            data.m_SoundToggle = false;
            if (data.m_PlayerData.m_AdsOn != 1)
            {
                data.m_PlayerData.m_AdsOn = 1;
                data.Save();
            }
        }
    }
}

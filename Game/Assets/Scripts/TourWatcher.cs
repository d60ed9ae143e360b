using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;
using ZolvaEngine.UI;

// A fixture of the menu tour's end-to-end test. It reports what the shop shows when it opens, the
// selected animal, the sound switch, the store panel's labels, the settings panel's slides, the
// remove-ads button's state, each run's start and end (with the coins that landed during it and
// the frames whose view the backdrop left partly uncovered), and every score with the coins its
// line threw. Until the first run has passed eleven score lines it takes the harm out of the
// obstacles, so that scripted taps climb past ten lines whatever course the seed builds.
public class TourWatcher : MonoBehaviour
{
    const int k_ProtectedScores = 11;
    const float k_OffScreenX = -500f;

    int m_Runs;
    bool m_Playing;
    int m_Score;
    int m_CoinsAtStart;
    int m_SeamFrames;
    int m_ShopFrames;
    bool m_StoreShown;
    float m_SettingsX = k_OffScreenX;
    string m_AdsButton = "";
    int m_Animal;
    bool m_SoundOff;
    readonly HashSet<int> m_SeenCoins = new HashSet<int>();

    static string Number(float value)
    {
        return value.ToString("0.##", CultureInfo.InvariantCulture);
    }

    static void Log(string text)
    {
        Debug.Log("TourWatcher: " + text);
    }

    void Update()
    {
        GameObject manager = GameObject.Find(GameSettings.ManagerObjectName);
        Main controller = manager.GetComponent<Main>();
        GameUI screens = manager.GetComponent<GameUI>();
        int thrown = CountNewCoins();
        if (controller.m_Playing && !m_Playing)
        {
            ++m_Runs;
            m_Score = 0;
            m_CoinsAtStart = GameData.Instance.m_PlayerData.m_Coins;
            m_SeamFrames = 0;
            Log("run " + m_Runs + " started at frame " + Time.frameCount);
        }
        if (!controller.m_Playing && m_Playing)
            Log("run " + m_Runs + " ended at frame " + Time.frameCount + " with score " + controller.m_Score + ", " +
                (GameData.Instance.m_PlayerData.m_Coins - m_CoinsAtStart) + " coins landed, " + m_SeamFrames + " frames with a seam");
        m_Playing = controller.m_Playing;
        if (m_Playing && LeavesASeam())
            ++m_SeamFrames;
        if (m_Playing && controller.m_Score != m_Score)
        {
            m_Score = controller.m_Score;
            Log("score " + m_Score + ", coins thrown " + thrown);
        }
        if (m_Playing && m_Runs == 1 && controller.m_Score < k_ProtectedScores)
        {
            foreach (Object hinder in FindObjectsOfType(typeof(Hinder)))
                Destroy(hinder);
        }
        PlayerData player = GameData.Instance.m_PlayerData;
        if (player.m_Animal != m_Animal)
            Log("animal " + player.m_Animal + " selected");
        m_Animal = player.m_Animal;
        if (GameData.Instance.m_SoundOff != m_SoundOff)
            Log(GameData.Instance.m_SoundOff ? "sound off" : "sound on");
        m_SoundOff = GameData.Instance.m_SoundOff;
        WatchShop(screens.m_ShopPanel);
        WatchStore();
        WatchSettings();
    }

    // Whether the backdrop's segments, lowest to highest, leave a strip of the view uncovered, where
    // the camera's clear colour would show. The camera only climbs during a run, so the view as it
    // stood last frame is checked.
    static bool LeavesASeam()
    {
        Background backdrop = GameObject.Find(GameSettings.BackdropName).GetComponent<Background>();
        Camera camera = Camera.main;
        float covered = camera.transform.position.y - camera.orthographicSize;
        foreach (GameObject segment in new[] { backdrop.m_SegmentA, backdrop.m_SegmentB, backdrop.m_SegmentC })
        {
            Sprite sprite = segment.GetComponent<SpriteRenderer>().sprite;
            float half = sprite.rect.height / sprite.pixelsPerUnit * 0.5f;
            float y = segment.transform.position.y;
            if (y - half > covered)
                return true;
            covered = Mathf.Max(covered, y + half);
        }
        return covered < camera.transform.position.y + camera.orthographicSize;
    }

    int CountNewCoins()
    {
        int added = 0;
        foreach (Object coin in FindObjectsOfType(typeof(Coin)))
        {
            if (m_SeenCoins.Add(coin.GetInstanceID()))
                ++added;
        }
        return added;
    }

    // On the shop's second frame, once the cards are built.
    void WatchShop(GameObject shop)
    {
        m_ShopFrames = shop.activeSelf ? m_ShopFrames + 1 : 0;
        if (m_ShopFrames != 2)
            return;
        int cards = 0, named = 0, priced = 0, locked = 0;
        string owned = "";
        for (int i = 0; i < GameSettings.AnimalCount; ++i)
        {
            Transform card = shop.transform.Find(GameSettings.CardPath + i.ToString(CultureInfo.InvariantCulture));
            if (card == null)
                continue;
            ++cards;
            if (card.Find(GameSettings.AnimalNameName).GetComponent<Text>().text.Length > 0)
                ++named;
            if (card.Find(GameSettings.PriceName).GetComponent<Text>().text.Length > 0)
                ++priced;
            if (card.Find(GameSettings.LockName).gameObject.activeSelf)
                ++locked;
            else
                owned += " " + i.ToString(CultureInfo.InvariantCulture);
        }
        Log("shop shows " + cards + " cards, " + named + " named, " + priced + " priced, " + locked + " locked, owned" + owned);
    }

    void WatchStore()
    {
        GameObject store = GameObject.Find("StorePanel");
        bool shown = store != null;
        if (shown && !m_StoreShown)
        {
            string labels = "";
            for (int i = 1; i <= 4; ++i)
                labels += " " + store.transform.Find("StoreProduct" + i + "/" + GameSettings.StorePriceLabelName).GetComponent<Text>().text;
            string title = store.transform.Find("StoreProduct4/" + GameSettings.StoreTitleLabelName).GetComponent<Text>().text;
            Log("store shows" + labels + ", title " + title);
        }
        m_StoreShown = shown;
    }

    void WatchSettings()
    {
        GameObject settings = GameObject.Find("SettingPanel");
        if (settings == null)
            return;
        float x = settings.transform.localPosition.x;
        if (Mathf.Abs(x) < 0.5f && m_SettingsX <= k_OffScreenX + 0.5f)
            Log("settings slid in");
        if (Mathf.Abs(x) < 0.5f || x <= k_OffScreenX + 0.5f)
            m_SettingsX = x;
        Transform button = settings.transform.Find(GameSettings.RemoveAdsButtonName);
        string state = "alpha " + Number(button.GetComponent<Image>().color.a) + ", reacting " + button.GetComponent<Button>().enabled;
        if (state != m_AdsButton)
            Log("remove ads " + state);
        m_AdsButton = state;
    }
}

using System.Globalization;
using ChainTweenKit;
using ZolvaEngine;
using ZolvaEngine.UI;

// The screen controller's boxes and shop: the reward box of 200 to 249 coins (the timed free gift
// or a rewarded video), the unlock box that spends the gift price on a random animal, and the 25
// animal cards, where a locked animal is bought through the store and an unlocked one selected.
// A box is closed (its sprite), opening (shaken, then shrunk) and opened (its button shows the
// opened sprite, and the next tap goes back to the game-over screen).
public partial class GameUI
{
    // In front of the camera, a little right and down.
    static readonly Vector3 k_BoxOffset = new Vector3(0.1f, -0.1f, 1.0f);
    const float k_ShakeTime = 1f;
    const float k_ShakeStrength = 10f;
    const int k_ShakeVibrato = 20;
    const float k_ShakeRandomness = 90f;
    const float k_ShrinkTime = 0.3f;
    const float k_RewardDelay = 1.0f;
    const int k_RewardMin = 200;
    const int k_RewardEnd = 250;
    // Each coin of the reward shower is worth two, so an odd amount credits one more.
    const int k_RewardCoinValue = 2;
    const float k_CardSpacing = 150f;
    // The card prefix's length, removed to read a card's number back from its name.
    const int k_CardPrefixLength = 4;
    const int k_PageCount = 25;
    const int k_FirstPage = 1;

    Sprite[] Faces
    {
        get { return Controller.m_Player.GetComponent<PlayerFace>().m_Faces; }
    }

    static void PlaceBox(GameObject panel)
    {
        Transform box = Child(panel, GameSettings.BoxName);
        box.localScale = Vector3.one;
        box.position = Camera.main.transform.position + k_BoxOffset;
    }

    // Shaken for a second, then shrunk away.
    static void OpenBox(GameObject panel)
    {
        Transform box = Child(panel, GameSettings.BoxName);
        box.ShakePosition(k_ShakeTime, k_ShakeStrength, k_ShakeVibrato, k_ShakeRandomness);
        box.TweenScale(0f, k_ShrinkTime).SetDelay(k_ShakeTime);
    }

    bool IsOpened(GameObject panel)
    {
        return ChildImage(panel, GameSettings.ButtonName).sprite == m_OpenedSprite;
    }

    static void PlayRewardSound()
    {
        GameObject.Find(GameSettings.RewardSoundName).GetComponent<AudioSource>().Play();
    }

    public void ShowRewardBox()
    {
        m_OverPanel.SetActive(false);
        HideOffers();
        m_RewardPanel.SetActive(true);
        Child(m_RewardPanel, GameSettings.AmountName).gameObject.SetActive(false);
        PlaceBox(m_RewardPanel);
        ChildImage(m_RewardPanel, GameSettings.ButtonName).sprite = m_RewardBoxSprite;
    }

    public void OpenRewardBox()
    {
        if (IsOpened(m_RewardPanel))
        {
            ShowGameOver();
            return;
        }
        OpenBox(m_RewardPanel);
        GameObject button = ButtonOf(m_RewardPanel);
        button.SetActive(false);
        button.GetComponent<Image>().sprite = m_OpenedSprite;
        Invoke("ClaimReward", k_RewardDelay);
        m_ShowGiftBar = true;
    }

    // The coins burst and fly to the counter, which credits them as they arrive.
    public void ClaimReward()
    {
        int amount = ZolvaEngine.Random.Range(k_RewardMin, k_RewardEnd);
        string shown = GameSettings.RewardPrefix + Number(amount);
        Transform amountText = Child(m_RewardPanel, GameSettings.AmountName);
        amountText.gameObject.SetActive(true);
        amountText.GetComponent<Text>().text = shown;
        ChildText(m_RewardPanel, GameSettings.AmountTotalName).text = shown;
        ButtonOf(m_RewardPanel).SetActive(true);
        PlayRewardSound();

        Vector3 camera = Camera.main.transform.position;
        for (int i = 1; i - 1 < amount * 0.5f; ++i)
        {
            GameObject coin = Instantiate(m_RewardCoinPrefab);
            coin.GetComponent<Coin>().m_Value = k_RewardCoinValue;
            coin.transform.position = new Vector3(camera.x, camera.y, 0f);
        }

        // A video reward leaves the free gift's timer alone.
        if (m_VideoReward)
            m_VideoReward = false;
        else
        {
            Player.m_GiftReady = 0;
            Player.StartGiftTimer();
        }
        GameData.Instance.Save();
    }

    public void ShowUnlockBox()
    {
        HideAllPanels();
        m_BackPanel.SetActive(true);
        m_UnlockPanel.SetActive(true);
        ChildText(m_UnlockPanel, GameSettings.PriceName).text = GameSettings.UnlockPriceText;
        ChildImage(m_UnlockPanel, GameSettings.ButtonName).sprite = m_UnlockBoxSprite;
        PlaceBox(m_UnlockPanel);
    }

    // The balance is not checked here (the bar is offered only above it), and the draw may pick
    // an animal that is already unlocked.
    public void OpenUnlockBox()
    {
        if (IsOpened(m_UnlockPanel))
        {
            ShowGameOver();
            return;
        }
        OpenBox(m_UnlockPanel);
        PlayerData player = Player;
        player.m_Coins -= player.m_GiftPrice;
        int animal = ZolvaEngine.Random.Range(1, player.m_Locks.Count);
        player.m_Locks[animal] = 0;
        player.m_Animal = animal;
        GameData.Instance.Save();

        ChildText(m_UnlockPanel, GameSettings.AnimalNameName).text = LanguageText(GameSettings.AnimalNameKeyPrefix + Number(animal));
        ChildImage(m_UnlockPanel, GameSettings.AnimalImageName).sprite = Faces[animal];
        GameObject button = ButtonOf(m_UnlockPanel);
        button.GetComponent<Image>().sprite = m_OpenedSprite;
        ChildText(m_UnlockPanel, GameSettings.PriceName).text = "";
        button.SetActive(false);
        Invoke("CelebrateUnlock", k_RewardDelay);
    }

    public void CelebrateUnlock()
    {
        foreach (string name in GameSettings.UnlockParticleNames)
            Child(m_UnlockPanel, name).GetComponent<ParticleSystem>().Play();
        ButtonOf(m_UnlockPanel).SetActive(true);
        PlayRewardSound();
    }

    public void OpenShop()
    {
        HideAllPanels();
        m_ShopPanel.SetActive(true);
        Child(m_ShopPanel, GameSettings.PageViewName).GetComponent<PageView>().SetPages(k_PageCount, k_FirstPage);
        BuildAnimalCards();
    }

    // Card 0 is the template of the others, laid out 150 apart from it. Every animal shows the
    // price of the first product the store listed.
    public void BuildAnimalCards()
    {
        Transform template = Child(m_ShopPanel, GameSettings.CardTemplatePath);
        string[] items = GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>().m_Items;
        string price = items != null && items.Length > 1 ? items[1] : GameSettings.PricePlaceholder;
        Sprite[] faces = Faces;
        PlayerData player = Player;
        for (int i = 0; i < GameSettings.AnimalCount; ++i)
        {
            Transform card = Child(m_ShopPanel, GameSettings.CardPath + Number(i));
            if (i > 0 && card == null)
                card = CloneCard(template, i);
            GameObject cardObject = card.gameObject;
            ChildImage(cardObject, GameSettings.AnimalImageName).sprite = faces[i];
            ChildText(cardObject, GameSettings.AnimalNameName).text = LanguageText(GameSettings.AnimalNameKeyPrefix + Number(i));
            bool locked = player.m_Locks[i] != 0;
            ChildText(cardObject, GameSettings.PriceName).text = locked ? price : "";
            Child(cardObject, GameSettings.LockName).gameObject.SetActive(locked);
            ChildImage(cardObject, GameSettings.ButtonName).sprite = locked ? m_BuySprite : m_OpenedSprite;
        }
    }

    static Transform CloneCard(Transform template, int index)
    {
        Transform card = Instantiate(template.gameObject).transform;
        card.gameObject.name = GameSettings.CardPrefix + Number(index);
        card.SetParent(template.parent);
        card.localScale = template.localScale;
        Vector3 at = template.localPosition;
        card.localPosition = new Vector3(at.x + k_CardSpacing * index, at.y, at.z);
        return card;
    }

    // A locked card buys its animal (the store's transaction unlocks it and refreshes the cards);
    // an unlocked one is selected. A name whose remainder is not a number raises the format error
    // before anything is bought or selected.
    public void OnAnimalCard(GameObject card)
    {
        int animal = int.Parse(card.name.Substring(k_CardPrefixLength), NumberStyles.Integer, CultureInfo.InvariantCulture);
        PlayerData player = Player;
        if (player.m_Locks[animal] != 0)
        {
            string product = GameSettings.ProductIdentifiers[animal];
            print(GameSettings.BuyAnimalLog + product.Substring(product.Length - 3));
            GameObject.Find(GameSettings.ShopObjectName).GetComponent<ShopListener>().Buy(product);
            return;
        }
        player.m_Animal = animal;
        GameData.Instance.Save();
        ShowHome();
        Controller.m_Player.GetComponent<PlayerFace>().Refresh();
    }
}

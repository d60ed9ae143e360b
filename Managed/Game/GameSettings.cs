// The game's fixed names, paths and texts, in one place.
public static class GameSettings
{
    // Appended to Application.persistentDataPath with nothing in between, hence the leading "/".
    public const string SaveFileName = "/playerdata.txt";
    // Written beside the save file and renamed over it, so a save is never half written.
    public const string SaveTemporarySuffix = ".tmp";
    // A save line that could not be taken is renamed to this suffix (then a number from 2 when
    // taken) by the next save, rather than written over.
    public const string SaveDamagedSuffix = ".damaged";

    // The game's identifier in the application store, for its review page.
    public const string AppId = "1000000001";

    // Game objects whose audio source the sound switch mutes.
    public const string SoundTag = "Sound";

    // The object that carries the save data's per-frame work across scene loads.
    public const string GameDataHostName = "GameData";

    public const string SaveLog = "GameData: saving the player data";
    // {0}: the field's number in the save line, from 1.
    public const string BadSaveFieldLog = "GameData: field {0} of the save line is missing or not a number; the player data was left as it was";
    public const string SaveFieldRangeLog = "GameData: field {0} of the save line is out of its range; the player data was left as it was";
    // {0}: the file's path; {1}: the class library's reason.
    public const string SaveFailedLog = "GameData: could not save to {0} ({1}); the game goes on with the data in memory";
    public const string LoadFailedLog = "GameData: could not read {0} ({1}); the player data was left as it was";
    // {0}: the line number, from 1.
    public const string LanguageLineWithoutColonLog = "LanguageData: line {0} has no ':' and was skipped";
    // {0}: the line number, from 1; {1}: the key.
    public const string LanguageDuplicateKeyLog = "LanguageData: line {0} repeats the key '{1}' and was skipped";

    // The objects the native side addresses by name; the scripts find them by the same names.
    public const string ManagerObjectName = "Script";
    public const string ShopObjectName = "Shop";

    // The language a device must name exactly to get the default table, and the text resources of
    // the two tables (the default one's path is its code).
    public const string DefaultLanguage = "en";
    public const string DefaultLanguageTable = "en";
    public const string OtherLanguageTable = "de";

    // The store's answer in test mode, in the store's "identifier,price," form.
    public const string TestModeProducts = "Animal_001,$0.99,Animal_002,$0.99,RADAnimal,$1.99,";

    // The store's products by purchase index: 0 removes the advertisements, i from 1 to 24 unlocks
    // animal i. The nineteenth animal is sold as "Animal_025".
    public static readonly string[] ProductIdentifiers = {
        "RADAnimal",
        "Animal_001", "Animal_002", "Animal_003", "Animal_004", "Animal_005", "Animal_006",
        "Animal_007", "Animal_008", "Animal_009", "Animal_010", "Animal_011", "Animal_012",
        "Animal_013", "Animal_014", "Animal_015", "Animal_016", "Animal_017", "Animal_018",
        "Animal_025", "Animal_020", "Animal_021", "Animal_022", "Animal_023", "Animal_024",
    };

    // The store panel's products on its buttons 1 to 4, the children of a product button that show
    // its price and (button 4) its title, the title's language key, and the text shown while the
    // store has sent no products.
    public static readonly string[] StoreProducts = { "Animal_001", "Animal_002", "Animal_003", "RADAnimal" };
    public const string StorePriceLabelName = "Price";
    public const string StoreTitleLabelName = "Title";
    public const string StoreTitleKey = "RemoveAds";
    public const string StoreWaitingText = "Waiting for the store...";
    // Between the page and the page count on the animal shop's label.
    public const string PageSeparator = "/";

    // The children the panel motions move. The bottom bar's, in their order: the buttons right and
    // left of the middle, the two further out on the left and on the right, and the coin counter at
    // the top. The home screen's: the title, and the buttons left, middle and right, the left and
    // middle ones named as in the bottom bar.
    public static readonly string[] BottomChildNames = { "PlayButton", "HomeButton", "ShopButton", "RankButton", "CoinBar" };
    public static readonly string[] HomeChildNames = { "Title", "ShopButton", "PlayButton", "SettingsButton" };
    // Under the settings panel: the sound button's icon and the advertisement-removal button.
    public const string SoundIconName = "SoundIcon";
    public const string RemoveAdsButtonName = "RemoveAdsButton";

    public const string TransactionLog = "ShopListener: transaction ";
    public const string HideLoadingLog = "ShopListener: loading hidden";

    // The advertising units of the banner, the interstitial and the rewarded videos.
    public const string BannerUnitId = "zolva-banner-0001";
    public const string InterstitialUnitId = "zolva-interstitial-0001";
    public const string VideoGameId = "1000002";
    // Seconds between the screens' start and the advertisements' set-up.
    public const float AdsInitDelay = 2f;

    public const string InterstitialRequestLog = "AdsManager: interstitial requested";
    public const string InterstitialShowLog = "AdsManager: interstitial shown";
    public const string BannerShowLog = "AdsManager: banner requested";
    public const string BannerDestroyLog = "AdsManager: banner removed";
    public const string VideoUnsupportedLog = "AdsManager: rewarded videos are not supported here";

    // Names of a number display's digit children and of its popups, each followed by a number.
    public const string DigitPrefix = "Digit";
    public const string PopupPrefix = "NumberPopup";
    // The user-interface texts that take the loaded language's font and, by their object's name,
    // its entries.
    public const string TranslateTag = "Translate";

    // The player's tag, which is also the player object's name.
    public const string PlayerTag = "Player";
    public const string PlayerName = "Player";
    // The object whose sprite renderer the backdrop segments' themes recolour, and its two lights.
    public const string BackdropName = "Background";
    public const string FirstLightName = "LightA";
    public const string SecondLightName = "LightB";
    // The coin counter's text, and the object the flying coins head for.
    public const string CoinCounterName = "CoinText";
    public const string CoinTargetName = "CoinTarget";
    // A score line's stripes (each followed by 0 to 6) and its particle child.
    public const string StripePrefix = "Stripe";
    public const string ScoreParticleName = "Sparks";
    // The child a sprite's flat shadow draws in.
    public const string ShadowName = "Shadow";

    // The scene the loading scene loads, and the singleton holder's name and log texts (a type
    // name goes between the first or the removal text and the end).
    public const string GameSceneName = "game";
    // {0}: the game scene's name. The player's lines before it name the file that failed.
    public const string GameSceneLoadFailedText = "Loading: the game scene '{0}' could not be loaded; the game cannot start";
    public const string SingletonHolderName = "Singletons";
    public const string SingletonUnknownTypeLog = "Singleton: no script type named '";
    public const string SingletonRemovedLog = "Singleton: removed the component of type '";
    public const string SingletonLogEnd = "'";
    public const string SingletonQuitLog = "Singleton: application quitting, holder released";

    // The screens. The children of the panels, bars and boxes that the screen controller finds by
    // name below their panel.
    public const string ButtonName = "Button";
    public const string ScoreDigitPrefix = "ScoreDigit";
    public const string BestScoreName = "BestScore";
    public const string BoxName = "Box";
    public const string AmountName = "Amount";
    public const string AmountTotalName = "Total";
    public const string PriceName = "Price";
    public const string AnimalNameName = "Name";
    public const string AnimalImageName = "Animal";
    public const string LockName = "Lock";
    public static readonly string[] UnlockParticleNames = { "Burst0", "Burst1", "Burst2" };
    // The object whose audio source plays when a box gives its reward.
    public const string RewardSoundName = "RewardSound";
    // Which screen the overlay panel goes back to.
    public const string HomeTag = "home";
    public const string GameOverTag = "gameover";
    // Language keys, which also name the bar texts that show them.
    public const string VideoKey = "WatchVideo";
    public const string GiftReadyKey = "GiftReady";
    public const string GiftCountdownKey = "GiftCountdown";
    // Put before a one-digit minute or second of the gift countdown, and between the time and its
    // words.
    public const string CountdownFill = "0";
    public const string CountdownSeparator = " ";
    // The preference holding the minute of the hour of the last interstitial.
    public const string InterstitialMinuteKey = "InterstitialMinute";
    // The reward box's amount is shown after this prefix; the unlock box's price before it opens.
    public const string RewardPrefix = "+";
    public const string UnlockPriceText = "500";
    // The price a locked card shows until the store has sent its products.
    public const string PricePlaceholder = "...";
    // Followed by the product's three-digit number.
    public const string BuyAnimalLog = "GameUI: buying animal ";
    // The shop's paged strip and its cards: the path of a card below the shop panel is the card path
    // followed by the card's number; the card's name is the card prefix (four characters, read
    // back by their count) followed by the number. The first card is the template of the others.
    public const string PageViewName = "Strip";
    public const string CardPrefix = "Card";
    public const string CardPath = "Strip/Card";
    public const string CardTemplatePath = "Strip/Card0";
    public const int AnimalCount = 25;
    // The language key of animal i's name is this prefix followed by i.
    public const string AnimalNameKeyPrefix = "Animal_";
}

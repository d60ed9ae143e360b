#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Native/MorvikGCManager.h"
#include "Game/Native/Tests/NativeTestSupport.h"
#include "Game/Tests/GameTestSupport.h"
#include "Platform/Ads/AdService.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GameCenterService.h"
#include "Platform/StoreKit/StoreCatalogue.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"
#include "Runtime/Serialization/ResourceManager.h"

using namespace GameTest;

namespace
{
// Both tables have two entries with the same keys and different texts, so the text for "Play"
// shows which one was loaded. The second English line has a colon inside its text and still counts
// as one entry.
const char kEnglishTable[] = "Play:TAP TO PLAY\nBest:BEST: 10";
const char kOtherTable[] = "Play:TIPPEN\nBest:REKORD";

// The store's product of purchase index i: "RADAnimal" for 0, the animal's product otherwise.
std::string ProductOfIndex(int index)
{
    if (index == 0)
        return "RADAnimal";
    char name[16];
    // Index 19 is the exception: it maps to Animal_025, while 7 gives Animal_007. Animal_019 is
    // therefore no product, which the unknown-identifier test relies on.
    snprintf(name, sizeof(name), "Animal_%03d", index == 19 ? 25 : index);
    return name;
}

// A file that cannot be opened reads as an empty text.
std::string ReadWholeText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The lock list with entry index set to value.
std::string WithLock(const std::string& locks, int index, const char* value)
{
    // WithLock("1,1,1", 1, "0") gives "1,0,1". A comma at the end of the list would be lost, since
    // getline yields no entry after it.
    std::vector<std::string> entries;
    std::stringstream stream(locks);
    for (std::string entry; std::getline(stream, entry, ',');)
        entries.push_back(entry);
    // at() throws for an index past the end, so a lock list that is too short fails the test
    // instead of growing.
    entries.at(index) = value;
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i)
        joined += (i == 0 ? "" : ",") + entries[i];
    return joined;
}

// The log entries whose message (the entry's first line; a stack trace follows) is text.
int CountOf(const std::vector<std::string>& entries, const std::string& text)
{
    // An entry without a line break is compared whole, because find then returns npos and substr
    // takes everything. The match is exact, not a prefix.
    return int(std::count_if(entries.begin(), entries.end(),
                             [&](const std::string& entry) { return entry.substr(0, entry.find('\n')) == text; }));
}

// The scene's manager object ("Script") and shop object ("Shop"), the language tables as resources,
// the platform's run loop and the store, game-services and ads stand-ins, fresh for every test.
class BridgeTest : public testing::Test
{
protected:
    // The resource manager must be in its slot and filled before Create, so that the new scene
    // objects find the language tables from the start.
    void SetUp() override
    {
        GameCenterService::Shared().Reset();
        GKLocalPlayer::localPlayer().Reset();
        StoreCatalogue::Shared().Reset();
        AdService::Shared().Reset();
        m_Resources = static_cast<ResourceManager*>(Object::Produce(ResourceManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotResourceManager, m_Resources);
        AddText("en", kEnglishTable);
        AddText("de", kOtherTable);
        Create(false);
    }

    void TearDown() override
    {
        // The scene goes first; the turns then let native work that is still pending finish, and
        // its messages are dropped, so nothing reaches the next test.
        CallOkIn("BridgeCalls", "Destroy");
        runLoop.Turn(3);
        TakeScriptMessages();
        GameCenterService::Shared().Reset();
        GKLocalPlayer::localPlayer().Reset();
        // The manager is a process-wide instance, so a leaderboard loaded by SignIn would
        // otherwise still be set in the next test.
        MorvikGCManager::sharedInstance()->setLeaderboardIdentifier(std::nullopt);
        StoreCatalogue::Shared().Reset();
        AdService::Shared().Reset();
        // The slot is emptied before the manager is destroyed, so it never holds a dangling
        // pointer.
        SetGameManagerAt(kGameManagerSlotResourceManager, nullptr);
        DestroySingleObject(m_Resources);
        // Owned objects are looked up by instance ID because one may already be gone. Game objects
        // need their own destroy call; the other objects, such as the text assets, are destroyed
        // singly.
        for (InstanceID id : m_Owned)
        {
            if (Object* object = FindLiveObject(id))
                object->GetClassID() == kGameObjectClassID ? DestroyObjectImmediately(static_cast<GameObject*>(object), false)
                                                           : DestroySingleObject(object);
        }
    }

    // Replaces the scene objects, so a test may call it again for each case. It also discards the
    // log lines and messages that building caused, and later checks see only what the test itself
    // triggers.
    void Create(bool testMode)
    {
        CallOkIn("BridgeCalls", "Destroy");
        CallOkIn("BridgeCalls", "Create", {&testMode});
        log.Take();
        TakeScriptMessages();
    }

    void AddText(const char* path, const char* text)
    {
        auto* asset = static_cast<TextAsset*>(Object::Produce(TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptText(text);
        m_Owned.push_back(asset->GetInstanceID());
        // The container refers to the asset by path but does not own it; m_Owned is what gets it
        // destroyed, even if a test clears the container.
        m_Resources->m_Container.insert({path, PPtr<Object>(asset)});
    }

    std::string Bridge(const char* method, std::vector<void*> arguments = {})
    {
        ScriptingException* exception = nullptr;
        CallIn("BridgeCalls", method, std::move(arguments), &exception);
        return ExceptionClass(exception);
    }

    std::string Text(const char* method, std::vector<void*> arguments = {}) { return CallTextIn("BridgeCalls", method, std::move(arguments)); }
    bool Flag(const char* method) { return Unbox<bool>(CallOkIn("BridgeCalls", method)); }
    int Number(const char* method) { return Unbox<int>(CallOkIn("BridgeCalls", method)); }

    // Signs in through the bridge and lets the default leaderboard load.
    void SignIn()
    {
        Bridge("Login");
        runLoop.Turn(2);
        // A failed assertion here returns from SignIn only; the calling test is marked as failed
        // but runs on.
        ASSERT_EQ(std::optional<std::string>("001"), MorvikGCManager::sharedInstance()->leaderboardIdentifier());
        log.Take();
    }

    HeadlessRunLoop runLoop;
    DeviceLogRecorder log;
    ResourceManager* m_Resources = nullptr;
    std::vector<InstanceID> m_Owned;
};
}

// The language text is the number of entries, the default-language flag and the entry for the key
// asked for. The code is compared by case and in full, so "EN", "en-GB" and even an empty code all
// get the other table.
TEST_F(BridgeTest, OnlyTheExactDefaultCodeLoadsTheDefaultTable)
{
    struct Case
    {
        const char* code;
        const char* language;
    };
    const Case cases[] = {
        {"en", "2 True TAP TO PLAY"},
        {"en-GB", "2 False TIPPEN"},
        {"EN", "2 False TIPPEN"},
        {"de", "2 False TIPPEN"},
        {"", "2 False TIPPEN"},
    };
    for (const Case& c : cases)
    {
        Create(false);
        EXPECT_EQ("<none>", Bridge("SetLanguage", {Str(c.code)})) << c.code;
        EXPECT_EQ(c.language, Text("Language", {Str("Play")})) << c.code;
    }
}

// Whichever table is loaded first wins, whether the later request comes as a message or as a
// direct call. The test tries both routes with requests that would load the English table in a new
// scene.
TEST_F(BridgeTest, TheFirstLanguageLoadedStays)
{
    QueueScriptMessage("Script", "language", "de");
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    ASSERT_EQ("2 False TIPPEN", Text("Language", {Str("Play")}));

    QueueScriptMessage("Script", "language", "en");
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    EXPECT_EQ("2 False TIPPEN", Text("Language", {Str("Play")})) << "a second message";

    // The mode is switched on the existing bridge. Calling Create(true) instead would discard the
    // loaded table and the test would prove nothing.
    bool testMode = true;
    Bridge("SetTestMode", {&testMode});
    Bridge("InitLanguage");
    EXPECT_EQ("2 False TIPPEN", Text("Language", {Str("Play")})) << "a test-mode call after a real one";
}

// Clearing the container makes "en" a path with no asset, and "de" now leads to a game object.
// "fr" is not the default code, so it asks for "de" and meets the object of the wrong type. Both
// end in the same error, with no entries loaded.
TEST_F(BridgeTest, AMissingOrNonTextTableRaisesTheNullReferenceErrorAndLeavesTheTableEmpty)
{
    GameObject* notText = CreateGameObject("NotText", nullptr);
    m_Owned.push_back(notText->GetInstanceID());
    m_Resources->m_Container.clear();
    m_Resources->m_Container.insert({"de", PPtr<Object>(notText)});
    struct Case
    {
        const char* code;
        const char* language;
    };
    // The flag keeps the value it was just given.
    for (const Case& c : {Case{"en", "0 True <none>"}, Case{"fr", "0 False <none>"}})
    {
        Create(false);
        LogRecorder quiet;
        EXPECT_EQ("System.NullReferenceException", Bridge("SetLanguage", {Str(c.code)})) << c.code;
        EXPECT_EQ(c.language, Text("Language", {Str("Play")})) << c.code;
    }
}

// In test mode nothing reaches the native side; each operation does nothing or answers locally.
TEST_F(BridgeTest, TestModeAnswersLocally)
{
    Create(true);
    const char* silent[] = {"Login", "Restore", "ShowRank", "Review"};
    for (const char* method : silent)
        EXPECT_EQ("<none>", Bridge(method)) << method;
    // These calls pass an argument, so they stand outside the loop. Their effect is checked
    // through the log and message queue below.
    int score = 12;
    Bridge("SubmitScore", {&score});
    Bridge("Share", {Str("look")});
    Bridge("Buy", {Str("Animal_001")});
    // The turns give a native call time to answer; without them the empty log and queue would
    // prove little.
    runLoop.Turn(3);
    EXPECT_EQ(std::vector<std::string>(), log.Take());
    EXPECT_EQ(std::vector<std::string>(), TakeScriptMessages());
    EXPECT_EQ(1, Number("AskReview")) << "a test-mode review leaves the player data as it was";

    Bridge("InitLanguage");
    EXPECT_EQ("2 True TAP TO PLAY", Text("Language", {Str("Play")})) << "the default language at once";
    Bridge("GetProducts");
    EXPECT_EQ("Animal_001|$0.99|Animal_002|$0.99|RADAnimal|$1.99", Text("Items")) << "the fixed product text at once";
    EXPECT_FALSE(Flag("LoadingActive"));
}

// Outside test mode every operation reaches its native function.
TEST_F(BridgeTest, EachOperationReachesTheNativeSide)
{
    // A null deviceLine or message means that this side is not checked for the operation, not that
    // it must stay silent.
    struct Case
    {
        const char* method;
        std::function<void()> call;
        const char* deviceLine;
        const char* message;
    };
    const Case cases[] = {
        {"Login", [this] { Bridge("Login"); }, "self.leaderboardIdentifier:001", nullptr},
        {"ShowRank", [this] { Bridge("ShowRank"); }, "showLeaderboardAndAchievements", nullptr},
        {"Share", [this] { Bridge("Share", {Str("look at this")}); }, "share app", nullptr},
        {"Restore", [this] { Bridge("Restore"); }, "restoreTransaction", nullptr},
        {"Buy",
         [this] {
             // The store manager keeps the products it loaded for the process.
             Bridge("GetProducts");
             // Loading the products leaves its own log lines and message. They are removed here so
             // that the single message counted later is the purchase's.
             runLoop.Turn(2);
             TakeScriptMessages();
             log.Take();
             Bridge("Buy", {Str("Animal_004")});
         },
         "Animal_004", "Shop.Transaction(Animal_004)"},
        {"InitLanguage", [this] { Bridge("InitLanguage"); }, nullptr, "Script.language("},
        {"GetProducts", [this] { Bridge("GetProducts"); }, "---------Request product information------------", "Shop.Products("},
    };
    for (const Case& c : cases)
    {
        Create(false);
        c.call();
        runLoop.Turn(3);
        const std::vector<std::string> lines = log.Take();
        if (c.deviceLine != nullptr)
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.deviceLine)) << c.method;
        const std::vector<std::string> messages = TakeScriptMessages();
        if (c.message != nullptr)
        {
            // Exactly one message must have arrived. Only its beginning is compared, which leaves
            // the argument after the open bracket free.
            ASSERT_EQ(1u, messages.size()) << c.method;
            EXPECT_EQ(0u, messages[0].find(c.message)) << c.method << ": " << messages[0];
        }
    }
}

// The review page opens after the save that stops the game asking again.
TEST_F(BridgeTest, ReviewSavesTheAskReviewFlagBeforeOpeningThePage)
{
    // The observer lambda captures nothing, so the path and the text it reads have to be static.
    static std::string s_SavePath;
    static std::string s_SavedWhenOpened;
    s_SavePath = Text("SavePath");
    const std::string before = ReadWholeText(s_SavePath);
    SetDeviceLogObserver([](const std::string& line) {
        if (line.rfind("openURL: ", 0) == 0)
            s_SavedWhenOpened = ReadWholeText(s_SavePath);
    });
    Bridge("Review");
    // The observer is removed before the checks, so it cannot run for later tests' log lines.
    SetDeviceLogObserver(nullptr);

    EXPECT_EQ(0, Number("AskReview"));
    const std::string after = ReadWholeText(s_SavePath);
    EXPECT_NE(before, after);
    // The copy was taken at the moment the openURL line was logged. Had the save come second, the
    // copy would still equal the old file.
    EXPECT_EQ(after, s_SavedWhenOpened) << "the file already held the new flag when the page opened";
}

TEST_F(BridgeTest, SubmitScoreReportsTheDecimalText)
{
    // Signing in first gives the scores a leaderboard to go to.
    SignIn();
    // Zero, a negative score and the largest 32-bit integer would show a sign or digit lost on the
    // way through text.
    for (int score : {0, 1234567, -42, 2147483647})
        Bridge("SubmitScore", {&score});
    // Reports complete asynchronously, so they are read only after this wait. The comparison also
    // fixes their order.
    GameCenterService::Shared().WaitForCompletions();
    std::vector<int64_t> values;
    for (const GameCenterScoreReport& report : GameCenterService::Shared().ReportedScores())
        values.push_back(report.value);
    EXPECT_EQ((std::vector<int64_t>{0, 1234567, -42, 2147483647}), values);
}

// Index 0 is left out because it stands for the removal product, which has a test of its own.
// Index 19 goes through as Animal_025.
TEST_F(BridgeTest, EveryCardsIdentifierUnlocksItsOwnLockEntry)
{
    for (int index = 1; index <= 24; ++index)
    {
        Create(false);
        // The list is read anew for each card, so the check is that one entry changes and the rest
        // stay, whatever the list held before.
        const std::string locks = Text("Locks");
        Bridge("ShopTransaction", {Str(ProductOfIndex(index).c_str())});
        EXPECT_EQ(WithLock(locks, index, "0"), Text("Locks")) << ProductOfIndex(index);
        EXPECT_EQ(1, Number("AdsOn"));
    }
}

// The removal must not touch the locks, and the advertisement state has to read "- - -": no
// banner, no interstitial, no open request.
TEST_F(BridgeTest, TheRemovalProductTurnsAdvertisementsOffAndDestroysTheBanner)
{
    Bridge("AdsShowBanner");
    // Without a live banner at this point the later count of zero would say nothing about the
    // purchase.
    ASSERT_EQ(1, AdService::Shared().LiveBannerCount());
    const std::string locks = Text("Locks");
    Bridge("ShopTransaction", {Str("RADAnimal")});
    EXPECT_EQ(0, Number("AdsOn"));
    EXPECT_EQ("- - -", Text("AdsState"));
    EXPECT_EQ(0, AdService::Shared().LiveBannerCount());
    EXPECT_EQ(locks, Text("Locks"));
    // The restart followed by a load makes the flag come from the saved file and not from memory.
    CallOk("Restart");
    CallOk("Load");
    EXPECT_EQ(0, Number("AdsOn")) << "the saved file keeps the flag";
}

TEST_F(BridgeTest, AnUnknownIdentifierStillSavesAndHidesTheIndicator)
{
    const std::string locks = Text("Locks");
    // The purchase is started only to bring up the loading indicator, so that hiding it can be
    // observed.
    Bridge("ShopBuy", {Str("Animal_019")});
    ASSERT_TRUE(Flag("LoadingActive"));
    // The recorder starts after the purchase, so the counts cover the transaction alone.
    LogRecorder engineLog;
    Bridge("ShopTransaction", {Str("Animal_019")});
    EXPECT_FALSE(Flag("LoadingActive"));
    EXPECT_EQ(locks, Text("Locks"));
    EXPECT_EQ(1, CountOf(engineLog.entries, "GameData: saving the player data"));
    EXPECT_EQ(1, CountOf(engineLog.entries, "ShopListener: transaction Animal_019"));
}

TEST_F(BridgeTest, ThreeRestoredPurchasesApplySaveAndHideThreeTimes)
{
    StoreCatalogue::Shared().SetRestoredIdentifiers({"Animal_003", "Animal_025", "RADAnimal"});
    const std::string locks = Text("Locks");
    Bridge("ShopRestore");
    EXPECT_TRUE(Flag("LoadingActive"));
    // The turns only queue the three answers. Nothing is applied until they are delivered below,
    // which is why the recorder can start in between.
    runLoop.Turn(4);
    LogRecorder engineLog;
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    // Animal_025 unlocks entry 19, as in ProductOfIndex. RADAnimal changes the advertisement flag
    // and no lock.
    EXPECT_EQ(WithLock(WithLock(locks, 3, "0"), 19, "0"), Text("Locks"));
    EXPECT_EQ(0, Number("AdsOn"));
    EXPECT_FALSE(Flag("LoadingActive"));
    EXPECT_EQ(3, CountOf(engineLog.entries, "GameData: saving the player data"));
    EXPECT_EQ(3, CountOf(engineLog.entries, "ShopListener: loading hidden"));
}

// The shop's own buy grants the card in test mode, unlike the bridge's Buy, which does nothing
// there. Turning the loop afterwards shows that no second answer follows from the store.
TEST_F(BridgeTest, ATestModeBuyUnlocksAtOnce)
{
    Create(true);
    const std::string locks = Text("Locks");
    Bridge("ShopBuy", {Str("Animal_007")});
    EXPECT_EQ(WithLock(locks, 7, "0"), Text("Locks"));
    EXPECT_FALSE(Flag("LoadingActive"));
    runLoop.Turn(3);
    EXPECT_EQ(std::vector<std::string>(), TakeScriptMessages()) << "no store answer";
}

// The text is a flat list of identifier and price, each followed by a comma. The last comma adds
// no item, but an empty price is kept as an empty item. An empty text gives an empty list, which
// differs from the "<null>" seen before any text has arrived.
TEST_F(BridgeTest, ProductTextsBecomeItems)
{
    struct Case
    {
        const char* text;
        const char* items;
    };
    const Case cases[] = {
        {"Animal_001,$0.99,RADAnimal,$1.99,", "Animal_001|$0.99|RADAnimal|$1.99"},
        {"Animal_001,,", "Animal_001|"},
        {"", ""},
    };
    EXPECT_EQ("<null>", Text("Items")) << "before the first product text";
    for (const Case& c : cases)
    {
        // Restoring brings the indicator up again for each case, so each product text has to hide
        // it.
        Bridge("ShopRestore");
        ASSERT_TRUE(Flag("LoadingActive"));
        EXPECT_EQ("<none>", Bridge("ShopProducts", {Str(c.text)})) << c.text;
        EXPECT_EQ(c.items, Text("Items")) << c.text;
        EXPECT_FALSE(Flag("LoadingActive")) << c.text;
    }
}

// One table of advertisement flag, load outcome and video state, each run through the same steps:
// set-up, an early interstitial show, a show once loaded, a new request, then a rewarded video.
TEST_F(BridgeTest, AdvertisementsFollowTheFlagTheLoadsAndTheVideoKit)
{
    // The state texts name the banner, the interstitial and an open request, with a dash for each
    // that is absent. The video column does not depend on the flag: with advertisements off, the
    // rewarded video still plays and finishes.
    struct Case
    {
        int adsOn;
        const char* kit;
        const char* afterInit;
        bool videoInitialized;
        const char* afterLoadedShow;
        const char* afterNewRequest;
        const char* video;
    };
    const Case cases[] = {
        {1, "", "banner interstitial requested", true, "banner interstitial -", "banner interstitial requested", "finished;"},
        {0, "", "- - -", true, "- - -", "- - -", "finished;"},
        {1, "loads=fail show-result=1", "banner interstitial requested", true, "banner interstitial requested",
         "banner interstitial requested", "not finished;"},
        {1, "show-result=0", "banner interstitial requested", true, "banner interstitial -", "banner interstitial requested",
         "not finished;"},
        {1, "video=not-ready", "banner interstitial requested", true, "banner interstitial -", "banner interstitial requested", ""},
        {1, "video=unsupported", "banner interstitial requested", false, "banner interstitial -", "banner interstitial requested", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.adsOn) + " " + c.kit);
        Create(false);
        AdService& service = AdService::Shared();
        // The settings are shared, so they go back to their defaults before the case's text is
        // applied; otherwise one case's failing loads would carry over to the next.
        service.Reset();
        ASSERT_TRUE(AdService::ParseSettings(c.kit, service.settings()));
        Bridge("SetAdsOn", {const_cast<int*>(&c.adsOn)});

        Bridge("AdsInit");
        EXPECT_EQ(c.afterInit, Text("AdsState"));
        EXPECT_EQ(c.videoInitialized, service.IsVideoInitialized());
        // The flag doubles as the expected count: 1 means one live banner, 0 means none.
        EXPECT_EQ(c.adsOn, service.LiveBannerCount());
        if (c.adsOn == 1)
        {
            const std::vector<std::string> lines = log.Take();
            // The interstitial is created before the banner, so its line must be the first; the
            // banner's may be anywhere after it.
            const std::string created = lines.at(0);
            EXPECT_NE(std::string::npos, created.find("unit zolva-interstitial-0001")) << created;
            EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                          return line.find("unit zolva-banner-0001 size 320x50 position 1") != std::string::npos;
                      }));
        }

        Bridge("AdsShowInterstitial");
        EXPECT_EQ(c.afterInit, Text("AdsState")) << "a show before the load keeps the request";
        runLoop.Turn(service.settings().loadFrames);
        // A loaded interstitial is used up by the show and the request mark becomes a dash. When
        // loads fail there is nothing to show, and the request stays open.
        Bridge("AdsShowInterstitial");
        EXPECT_EQ(c.afterLoadedShow, Text("AdsState"));
        Bridge("AdsRequestInterstitial");
        EXPECT_EQ(c.afterNewRequest, Text("AdsState"));
        // After the new request only one may be alive, so the earlier interstitial must be gone.
        EXPECT_EQ(c.adsOn, service.LiveInterstitialCount()) << "the shown interstitial is destroyed";

        // A video that plays reports when its placeholder's countdown has run out (60 turns a second).
        Bridge("AdsShowVideo");
        runLoop.Turn(service.settings().videoSeconds * 60 + 1);
        // A video that is not ready or not supported delivers no result at all, which is different
        // from "not finished;".
        EXPECT_EQ(c.video, Text("DeliverVideoResults"));
        runLoop.Turn();
        // The text accumulates over deliveries, so a result delivered twice would make it longer,
        // as in "finished;finished;".
        EXPECT_EQ(c.video, Text("DeliverVideoResults")) << "each result is delivered once";
    }
}

TEST_F(BridgeTest, TheAdvertisementsStartTwoSecondsAfterTheyAreScheduled)
{
    Bridge("AdsScheduleInit");
    // Nineteen frames at ten a second reach 1.9 s, just short of the delay; the two below bring it
    // to 2.1 s. Staying a frame clear of 2.0 s on both sides keeps rounding out of the result.
    StepFrames(19, 10);
    EXPECT_EQ("- - -", Text("AdsState"));
    EXPECT_FALSE(AdService::Shared().IsVideoInitialized());
    StepFrames(2, 10);
    EXPECT_EQ("banner interstitial requested", Text("AdsState"));
    EXPECT_TRUE(AdService::Shared().IsVideoInitialized());
}

/*
 * Checks the game's screens from outside: each test sets state through ScreenCalls, runs an
 * operation by name and compares the screen, read back as text, with the expected string. Time and
 * chance are pinned, by a set clock and by seeds chosen for the wanted draws. Ads and the
 * leaderboard answer through shared services, so the tests that use them turn the run loop where
 * an answer is awaited and reset the service for the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Native/MorvikGCManager.h"
#include "Game/Native/MorvikPlugin.h"
#include "Game/RunTests/ScreenTestSupport.h"
#include "Platform/Ads/AdService.h"
#include "Platform/GameKit/GameCenterService.h"

using namespace ScreenTest;
using RunTest::CallOk;
using RunTest::StepFrames;
using RunTest::Str;

namespace
{
class GameScreensTest : public ScreenWorldTest
{
protected:
    static int CountLines(const UITest::LogRecorder& log, const std::string& text)
    {
        int count = 0;
        for (const auto& entry : log.entries)
            count += entry.text.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};
} // namespace

// Centred, 50 units a digit, three digits at most.
TEST_F(GameScreensTest, TheGameOverScreenShowsTheScoreDigits)
{
    struct Case
    {
        int score;
        const char* digits;
    };
    // Up to three digits, the row starts at -25 * (digits - 1), so 305 starts at -50; 1234 keeps
    // its first three digits, starting at 0. The single 8 comes last to prove that the slots
    // filled before it are emptied again.
    const Case cases[] = {
        {7, "Digit7@0,0,0 - -"},
        {42, "Digit4@-25,0,0 Digit2@25,0,0 -"},
        {305, "Digit3@-50,0,0 Digit0@0,0,0 Digit5@50,0,0"},
        {1234, "Digit1@0,0,0 Digit2@50,0,0 Digit3@100,0,0"},
        {8, "Digit8@0,0,0 - -"},
    };
    for (const Case& c : cases)
    {
        int score = c.score;
        CallOk("ScreenCalls", "SetScore", {&score});
        Do("ShowGameOver");
        EXPECT_EQ(Text("Digits"), c.digits) << c.score;
    }
    EXPECT_EQ(Text("Panels"), "back,over,gameover");
}

// The score goes to the leaderboard only when it beats the stored best; the table takes it and the
// best text shows the new best.
TEST_F(GameScreensTest, ANewBestIsReportedAndAnEqualScoreIsNot)
{
    GameCenterService& service = GameCenterService::Shared();
    // The service is shared by the process, so it is reset here and again at the end to keep
    // reports and the sign-in from reaching other tests.
    service.Reset();
    service.SetSignIn(GameCenterSignIn::SignedIn, true);
    bool testMode = false;
    CallOk("ScreenCalls", "SetTestMode", {&testMode});
    MorvikGameCenterLogin();
    TurnRunLoop(4);
    // Sign-in and the leaderboard's identifier arrive during the turns above. Without the
    // identifier the checks below would say nothing about the score rule, so the test stops here.
    ASSERT_TRUE(MorvikGCManager::sharedInstance()->leaderboardIdentifier().has_value());

    int best = 50;
    CallOk("ScreenCalls", "SetBest", {&best});
    // Only the first 60 beats 50; it becomes the stored best, so the second 60 is equal and 59 is
    // lower.
    for (int score : {60, 60, 59})
    {
        CallOk("ScreenCalls", "SetScore", {&score});
        Do("ShowGameOver");
    }
    service.WaitForCompletions();
    std::vector<int64_t> reported;
    for (const GameCenterScoreReport& report : service.ReportedScores())
        reported.push_back(report.value);
    EXPECT_EQ(reported, std::vector<int64_t>{60});
    EXPECT_EQ(Text("BestText"), "60");
    service.Reset();
}

// The offers as one table: which bars are shown, in which order, from where they start and with
// which delays. The random draws of the review and extra bars are pinned by the seed.
TEST_F(GameScreensTest, TheOffersFollowTheirRules)
{
    struct Case
    {
        const char* name;
        bool videoReady;
        bool videoWatched;
        int coins;
        int giftReady;
        bool showGiftBar;
        int askReview;
        std::vector<bool> draws;
        // A bar reads name@start+delay, in the order shown: the slots lie at y 60, 0 and -60, and
        // each bar starts 0.3 s after the one before.
        const char* bars;
    };
    // The bars stop at three, so the first case leaves no room for the draws. Where askReview is 0
    // the review bar takes no draw, and the single value given decides the extra bar. The gift bar
    // also stands in when nothing else is offered.
    const Case cases[] = {
        {"video, 600 coins and the gift", true, false, 600, 1, false, 1, {true, true}, "VideoBar@-500,60,0+0 UnlockBar@-500,0,0+0.3 GiftBar@-500,-60,0+0.6"},
        {"nothing to offer, the draws failing", false, false, 0, 0, false, 1, {false, false}, "GiftBar@-500,60,0+0"},
        {"a watched video is not offered again", true, true, 0, 0, false, 0, {false}, "GiftBar@-500,60,0+0"},
        {"unlock with both draws", false, false, 500, 0, false, 1, {true, true}, "UnlockBar@-500,60,0+0 ReviewBar@-500,0,0+0.3 ExtraBar@-500,-60,0+0.6"},
        {"499 coins do not unlock", false, false, 499, 0, false, 1, {true, false}, "ReviewBar@-500,60,0+0"},
        {"the review draw failing", false, false, 600, 0, false, 1, {false, true}, "UnlockBar@-500,60,0+0 ExtraBar@-500,0,0+0.3"},
        {"no review once asked", false, false, 600, 0, false, 0, {true}, "UnlockBar@-500,60,0+0 ExtraBar@-500,0,0+0.3"},
        {"an opened box brings the gift bar", false, false, 0, 0, true, 1, {false, true}, "GiftBar@-500,60,0+0 ExtraBar@-500,0,0+0.3"},
        {"video and gift leave room for one draw", true, false, 0, 1, false, 0, {true}, "VideoBar@-500,60,0+0 GiftBar@-500,0,0+0.3 ExtraBar@-500,-60,0+0.6"},
    };
    for (const Case& c : cases)
    {
        AdService::Shared().Reset();
        AdService::Shared().settings().videoReady = c.videoReady;
        CallOk("ScreenCalls", "InitVideoAds");
        int coins = c.coins, giftReady = c.giftReady, askReview = c.askReview;
        bool watched = c.videoWatched, showGiftBar = c.showGiftBar;
        CallOk("ScreenCalls", "SetOffers", {&coins, &giftReady, &askReview, &watched, &showGiftBar});
        SeedForValues(c.draws);
        Do("ShowOffers");
        EXPECT_EQ(Text("Bars"), c.bars) << c.name;
        if (c.videoReady && !c.videoWatched)
        {
            EXPECT_EQ(Text("VideoBarText"), "WATCHVIDEO") << c.name;
            EXPECT_TRUE(Flag("ButtonShown", {Str("VideoBar")})) << c.name;
        }
        // The request for the gift bar is used up by the showing that honours it, as the
        // opened-box case checks.
        EXPECT_FALSE(Flag("ShowGiftBarPending")) << c.name;
    }
    AdService::Shared().Reset();
}

// Refreshed on frames whose count is a multiple of 30: ready, or the minutes and seconds left.
TEST_F(GameScreensTest, TheGiftBarRefreshesEveryThirtyFrames)
{
    bool on = true;
    CallOk("ScreenCalls", "SetActive", {Str("GiftBar"), &on});
    int giftReady = 0, coins = 0, askReview = 0;
    bool watched = false, showGiftBar = false;
    CallOk("ScreenCalls", "SetOffers", {&coins, &giftReady, &askReview, &watched, &showGiftBar});
    int hour = 10, minute = 3, second = 0;
    CallOk("ScreenCalls", "SetClock", {&hour, &minute, &second});
    int dueMinute = 7, dueSecond = 5;
    // From 10:03:00 to 10:07:05 leaves 4 minutes and 5 seconds, shown as 04:05.
    CallOk("ScreenCalls", "SetGiftDue", {&hour, &dueMinute, &dueSecond});

    int refreshes = 0;
    for (int i = 0; i < 61; ++i)
    {
        // Overwritten before each frame, so a text still reading stale shows that this frame did
        // not refresh it.
        CallOk("ScreenCalls", "SetGiftBarText", {Str("stale")});
        StepFrames(1);
        const int frame = Number("FrameCount");
        const std::string text = Text("GiftBarText");
        if (frame % 30 == 0)
        {
            EXPECT_EQ(text, "04:05 GIFTCOUNTDOWN") << "frame " << frame;
            ++refreshes;
        }
        else
            EXPECT_EQ(text, "stale") << "frame " << frame;
    }
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(Flag("ButtonShown", {Str("GiftBar")}));

    struct Case
    {
        int dueHour, dueMinute, dueSecond;
        const char* text;
    };
    const Case cases[] = {{10, 15, 0, "12:00 GIFTCOUNTDOWN"}, {10, 3, 9, "00:09 GIFTCOUNTDOWN"}, {10, 13, 59, "10:59 GIFTCOUNTDOWN"}};
    for (const Case& c : cases)
    {
        int h = c.dueHour, m = c.dueMinute, s = c.dueSecond;
        CallOk("ScreenCalls", "SetGiftDue", {&h, &m, &s});
        // Any 30 frames in a row include one whose count is a multiple of 30, so the new due time
        // is shown by then. The clock still reads 10:03:00, so 10:13:59 leaves 10:59.
        StepFrames(30);
        EXPECT_EQ(Text("GiftBarText"), c.text);
    }

    // Only the flag changes: the due time last set is still ahead of the clock, yet the bar reads
    // ready.
    giftReady = 1;
    CallOk("ScreenCalls", "SetOffers", {&coins, &giftReady, &askReview, &watched, &showGiftBar});
    StepFrames(30);
    EXPECT_EQ(Text("GiftBarText"), "GIFTREADY");
    EXPECT_TRUE(Flag("ButtonShown", {Str("GiftBar")}));
}

// The interstitial is shown at a run's end unless the last one was shown in the same or the
// previous minute; then it is only loaded for later.
TEST_F(GameScreensTest, TwoRunEndsWithinAMinuteShowOneInterstitial)
{
    AdService::Shared().Reset();
    int none = -1;
    CallOk("ScreenCalls", "SetInterstitialMinute", {&none});
    CallOk("ScreenCalls", "RequestInterstitial");
    TurnRunLoop(4);

    // Recording starts after the first request, which is therefore not among the requests counted
    // below.
    UITest::LogRecorder log;
    int hour = 10, minute = 15, second = 0;
    CallOk("ScreenCalls", "SetClock", {&hour, &minute, &second});
    Do("PaceInterstitial");
    EXPECT_EQ(CountLines(log, "AdsManager: interstitial shown"), 1);
    EXPECT_EQ(Number("InterstitialMinute"), 15);

    second = 50;
    CallOk("ScreenCalls", "SetClock", {&hour, &minute, &second});
    Do("PaceInterstitial");
    TurnRunLoop(4);
    // 10:16:50 is 110 seconds after the showing at 10:15:00, but minute 16 directly follows 15, so
    // it is still too soon: the rule compares minute numbers, not seconds passed.
    minute = 16;
    CallOk("ScreenCalls", "SetClock", {&hour, &minute, &second});
    Do("PaceInterstitial");
    EXPECT_EQ(CountLines(log, "AdsManager: interstitial shown"), 1) << "the second and third ends only preload";
    // The second end asks for an ad and the turns load it; the third finds it waiting and asks for
    // none.
    EXPECT_EQ(CountLines(log, "AdsManager: interstitial requested"), 1);
    EXPECT_EQ(Number("InterstitialMinute"), 15);

    minute = 17;
    CallOk("ScreenCalls", "SetClock", {&hour, &minute, &second});
    Do("PaceInterstitial");
    EXPECT_EQ(CountLines(log, "AdsManager: interstitial shown"), 2) << "two minutes later the loaded one is shown";
    EXPECT_EQ(Number("InterstitialMinute"), 17);

    // A second after the game over screen follows.
    StepFrames(61);
    EXPECT_EQ(Text("Panels"), "back,over,gameover");
    AdService::Shared().Reset();
}

// Going to the background saves; coming back loads the file again. Quitting saves.
TEST_F(GameScreensTest, TheBackgroundSavesAndComingBackLoads)
{
    int coinsField = 1;
    int coins = 777;
    CallOk("ScreenCalls", "SetCoins", {&coins});
    bool paused = true;
    CallOk("ScreenCalls", "Pause", {&paused});
    EXPECT_EQ(Text("SavedField", {&coinsField}), "777");

    // Changed in memory only; reading 777 after the return proves that the value came from the
    // file.
    coins = 5;
    CallOk("ScreenCalls", "SetCoins", {&coins});
    paused = false;
    CallOk("ScreenCalls", "Pause", {&paused});
    EXPECT_EQ(Number("Coins"), 777);

    coins = 888;
    CallOk("ScreenCalls", "SetCoins", {&coins});
    CallOk("ScreenCalls", "Quit");
    EXPECT_EQ(Text("SavedField", {&coinsField}), "888");
}

// Home, play with the tutorial once, and the overlay back to where it was opened from.
TEST_F(GameScreensTest, TheScreensSwitchPanels)
{
    Do("ShowHome");
    EXPECT_EQ(Text("Panels"), "home");
    CallOk("ScreenCalls", "ShowTutorialNextRun");
    Do("OnPlayButton");
    EXPECT_EQ(Text("Panels"), "tutorial");
    EXPECT_EQ(RunTest::RunWorldTest::State().substr(0, 9), "playing=1");
    int tutorialField = 4;
    // The save file already holds the cleared flag while the first run is still being played.
    EXPECT_EQ(Text("SavedField", {&tutorialField}), "0");
    bool shown = false;
    CallOk("RunCalls", "SetTutorial", {&shown});
    CallOk("RunCalls", "GameOver");
    Do("OnPlayButton");
    EXPECT_EQ(Text("Panels"), "") << "the tutorial is shown once";
    CallOk("RunCalls", "GameOver");

    Do("ShowGameOver");
    Do("OpenOverlayFromGameOver");
    EXPECT_EQ(Text("Panels"), "back,over,gameover,overlay");
    Do("CloseOverlay");
    EXPECT_EQ(Text("Panels"), "back,over,gameover");
    // The game over panels were up until now, yet closing leads home: the way back follows the
    // operation that opened the overlay, not the panels shown before it.
    Do("OpenOverlayFromHome");
    Do("CloseOverlay");
    EXPECT_EQ(Text("Panels"), "home");
}

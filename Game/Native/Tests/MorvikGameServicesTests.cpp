/*
 * Drives the plugin's C functions and the shared Game Center manager against services whose
 * behaviour the tests set. Results are read from the recorded device log, the script message queue
 * and the service's lists of reports. Taking the log or the messages also empties them, so the
 * place of each take decides what the next expectation sees. The managers and services outlive a
 * single test, so the fixture resets them around each one, and run loop turns let delayed answers
 * arrive.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Native/MorvikGCManager.h"
#include "Game/Native/MorvikPlugin.h"
#include "Game/Native/Tests/NativeTestSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GameCenterService.h"
#include "Platform/StoreKit/StoreCatalogue.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UISystemOverlay.h"

namespace
{
using Lines = std::vector<std::string>;

// The application delegate of these tests: its root controller's view sits in a container view,
// as the game's view sits in the window.
class RootControllerDelegate : public UIApplicationDelegate
{
public:
    // The member initialisers below have already run here, so both views' owners exist. The root
    // view needs a superview because the share popover is anchored to it.
    RootControllerDelegate()
    {
        root->setView(std::make_shared<UIView>(CGRect{{0, 0}, {768, 1024}}));
        container->addSubview(root->view());
    }
    UIViewController* rootViewController() const override { return root.get(); }

    std::shared_ptr<UIView> container = std::make_shared<UIView>(CGRect{{0, 0}, {768, 1024}});
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
};

class MorvikServicesTest : public testing::Test
{
protected:
    // The run loop owns the delegate; the raw pointer set inside the argument only gives the tests
    // access to it.
    MorvikServicesTest() : runLoop(std::unique_ptr<UIApplicationDelegate>(delegate = new RootControllerDelegate())) {}

    void SetUp() override
    {
        GameCenterService::Shared().Reset();
        GKLocalPlayer::localPlayer().Reset();
        StoreCatalogue::Shared().Reset();
        gameCenter = MorvikGCManager::sharedInstance();
        // The manager is a singleton, so an identifier loaded by an earlier test would still be
        // there and make a signed-out case look signed in.
        gameCenter->setLeaderboardIdentifier(std::nullopt);
        TakeScriptMessages();
    }
    void TearDown() override
    {
        // Lets callbacks that are still due run while the delegate and its controllers are alive,
        // before the services are reset.
        runLoop.Turn(2);
        GameCenterService::Shared().Reset();
        GKLocalPlayer::localPlayer().Reset();
        gameCenter->setLeaderboardIdentifier(std::nullopt);
        // The manager outlives this fixture's delegate, so it must not keep a pointer to the
        // delegate's root controller.
        gameCenter->setGameController(nullptr);
        // The share test ends on the tablet idiom, which would otherwise carry over into later
        // tests.
        UIDevice::current().setUserInterfaceIdiom(UIUserInterfaceIdiomPhone);
        TakeScriptMessages();
    }

    // Signs in through the plugin and lets the default leaderboard load.
    void SignIn()
    {
        MorvikGameCenterLogin();
        // The first turn completes the sign-in and the second loads the leaderboard identifier.
        runLoop.Turn(2);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(std::optional<std::string>("001"), gameCenter->leaderboardIdentifier());
        // Drops the lines of the sign-in, so callers see only what their own steps log.
        log.Take();
    }

    // Must stay declared before runLoop. The constructor assigns it while runLoop is being
    // initialised, and a later place would let the null initialiser wipe the pointer.
    RootControllerDelegate* delegate = nullptr;
    HeadlessRunLoop runLoop;
    DeviceLogRecorder log;
    MorvikGCManager* gameCenter = nullptr;
};

// Waits for outstanding completions first, so the list is whole when it is read. The check inside
// is an EXPECT because a fatal assertion cannot be used in a function that returns a value.
std::vector<int64_t> ReportedValues()
{
    GameCenterService::Shared().WaitForCompletions();
    std::vector<int64_t> values;
    for (const GameCenterScoreReport& report : GameCenterService::Shared().ReportedScores())
    {
        EXPECT_EQ("001", report.leaderboardIdentifier);
        values.push_back(report.value);
    }
    return values;
}
}

TEST_F(MorvikServicesTest, AScoreBeforeSignInIsDroppedSilentlyAndAfterItGoesToTheLoadedLeaderboard)
{
    // No leaderboard identifier is known yet, so the score is neither sent nor logged.
    MorvikReportScore("12");
    EXPECT_TRUE(ReportedValues().empty());
    EXPECT_TRUE(log.Take().empty());

    MorvikGameCenterLogin();
    // A single turn, unlike SignIn's two, to stop between the sign-in and the loading of the
    // identifier.
    runLoop.Turn();
    EXPECT_FALSE(gameCenter->leaderboardIdentifier()) << "the identifier loads on the next turn";
    runLoop.Turn();
    EXPECT_EQ(Lines{"self.leaderboardIdentifier:001"}, log.Take());

    MorvikReportScore("345");
    // ReportedValues waits for the service, so the log on the next line is read after the report
    // has completed.
    EXPECT_EQ(std::vector<int64_t>{345}, ReportedValues());
    EXPECT_EQ((Lines{"reportScore:001", "Game services: score 345 on leaderboard \"001\", a new best"}), log.Take());
}

TEST_F(MorvikServicesTest, AScoreTextReportsItsLeadingNumber)
{
    SignIn();
    struct Case
    {
        const char* text;
        int64_t value;
    };
    // "  17 points" loses its blanks and stops at the space after 17. "seven", the empty text and
    // null have no digits and give 0. 99999999999 is above 2147483647 and is held at INT_MAX.
    const Case cases[] = {{"345", 345}, {"  17 points", 17}, {"-5", -5}, {"seven", 0}, {"", 0}, {nullptr, 0}, {"99999999999", INT_MAX}};
    std::vector<int64_t> expected;
    for (const Case& c : cases)
    {
        MorvikReportScore(c.text);
        expected.push_back(c.value);
    }
    // Compares the whole sequence, so a score that is lower than an earlier one must also have
    // been reported, and in order.
    EXPECT_EQ(expected, ReportedValues());
}

TEST_F(MorvikServicesTest, AFailedSignInLeavesTheLeaderboardUnknown)
{
    GameCenterService::Shared().SetSignIn(GameCenterSignIn::Failed);
    MorvikGameCenterLogin();
    // Two turns are what a good sign-in needs to load the identifier, so its absence afterwards is
    // not just lateness.
    runLoop.Turn(2);
    EXPECT_EQ(Lines{"GameCenter Failed"}, log.Take());
    EXPECT_FALSE(gameCenter->leaderboardIdentifier());
}

TEST_F(MorvikServicesTest, ASignInViewHandedOverAtOnceIsShownOnTheRootController)
{
    // With true as second argument the view is handed over during the login call itself, before
    // any turn of the loop.
    GameCenterService::Shared().SetSignIn(GameCenterSignIn::NeedsSignInView, true);
    MorvikGameCenterLogin();
    // Holds only if the plugin gave the manager its root controller before it started the sign-in.
    EXPECT_NE(nullptr, delegate->root->presentedViewController());
    runLoop.Turn(2);
    EXPECT_EQ(nullptr, delegate->root->presentedViewController());
    EXPECT_EQ(std::optional<std::string>("001"), gameCenter->leaderboardIdentifier());
}

TEST_F(MorvikServicesTest, TheGameCenterViewOpensInTheFlagsStateAndClosesWhenThePlayerIsDone)
{
    struct Case
    {
        const char* name;
        bool signedIn;
        bool leaderboard;
        int64_t state;
        const char* shown;
    };
    // The order matters: the first two cases need a manager without an identifier, and the sign-in
    // made for the third still holds for the fourth.
    const Case cases[] = {
        {"achievements before sign-in", false, false, GKGameCenterViewControllerStateAchievements, "Game Center view: achievements"},
        {"leaderboard before sign-in", false, true, GKGameCenterViewControllerStateLeaderboards, "Game Center view: leaderboard \"\""},
        {"leaderboard", true, true, GKGameCenterViewControllerStateLeaderboards, "Game Center view: leaderboard \"001\""},
        {"achievements", true, false, GKGameCenterViewControllerStateAchievements, "Game Center view: achievements"},
    };
    // The login normally sets this controller, but the first two cases run without one and still
    // need something to present on.
    gameCenter->setGameController(delegate->root.get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.signedIn && !gameCenter->leaderboardIdentifier())
            SignIn();
        if (c.leaderboard)
            MorvikShowLeaderboard();
        else
            gameCenter->showLeaderboardAndAchievements(false);
        // The cast gives null both for no presented controller and for one of another type; the
        // assertion below stops the test before the pointer is used.
        auto* view = dynamic_cast<GKGameCenterViewController*>(delegate->root->presentedViewController());
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(c.state, view->viewState());
        EXPECT_EQ(gameCenter, view->gameCenterDelegate());
        EXPECT_EQ((Lines{"showLeaderboardAndAchievements", c.shown}), log.Take());
        runLoop.Turn();
        ASSERT_EQ(view, delegate->root->presentedViewController()) << "up until the player is done";
        ASSERT_NE(nullptr, view->panel());
        // Pressing the panel's button plays the part of the player being done.
        view->panel()->PressButton(0);
        EXPECT_EQ(nullptr, delegate->root->presentedViewController());
    }
}

TEST_F(MorvikServicesTest, AchievementsReportTheCountAgainstEachThresholdUnclamped)
{
    gameCenter->updateStarAchievements(25);
    GameCenterService::Shared().WaitForCompletions();
    EXPECT_TRUE(GameCenterService::Shared().ReportedAchievements().empty()) << "dropped before sign-in";
    SignIn();
    struct Case
    {
        int32_t count;
        std::vector<double> percents;
    };
    // The percentages are count * 100 / threshold, with thresholds of 10, 50, 100, 200, 300, 450
    // and 600. A count of 25 gives 250 for the first and 4.16667 for the last; nothing is cut off
    // at 100.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {25, {250, 50, 25, 12.5, 8.33333, 5.55556, 4.16667}},
        {600, {6000, 1200, 600, 300, 200, 133.33333, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        // Clears the reports of the previous case, so exactly seven are expected each time. The
        // local player is not reset and stays signed in.
        GameCenterService::Shared().Reset();
        gameCenter->updateStarAchievements(c.count);
        GameCenterService::Shared().WaitForCompletions();
        const auto reports = GameCenterService::Shared().ReportedAchievements();
        ASSERT_EQ(7u, reports.size());
        for (size_t i = 0; i < reports.size(); ++i)
        {
            EXPECT_EQ("00" + std::to_string(i + 1), reports[i].identifier);
            // The expected values are rounded to five decimals, hence the tolerance.
            EXPECT_NEAR(c.percents[i], reports[i].percentComplete, 1e-4);
        }
        EXPECT_EQ(Lines{"updateAchievements"}, log.Take());
    }
}

TEST_F(MorvikServicesTest, TheProductListHasTwentyFiveIdentifiersAndNo019)
{
    MorvikRequestProducts();
    runLoop.Turn();
    const Lines messages = TakeScriptMessages();
    ASSERT_EQ(1u, messages.size());
    const std::string prefix = "Shop.Products(";
    ASSERT_EQ(0u, messages[0].find(prefix));
    // After the prefix the message reads identifier, price, identifier, price, and so on, with a
    // comma after the last price too. Identifiers therefore sit in the even fields, and the final
    // field is the closing bracket, which is skipped. The pairing needs prices that contain no
    // comma.
    std::istringstream fields(messages[0].substr(prefix.size()));
    std::set<std::string> identifiers;
    std::string field;
    for (int i = 0; std::getline(fields, field, ','); ++i)
    {
        if (i % 2 == 0 && field != ")")
            identifiers.insert(field);
    }
    std::set<std::string> expected = {"RADAnimal"};
    // The numbers 1 to 25 without 19 make 24 identifiers, and "RADAnimal" is the twenty-fifth.
    for (int number = 1; number <= 25; ++number)
    {
        if (number != 19)
            expected.insert((number < 10 ? "Animal_00" : "Animal_0") + std::to_string(number));
    }
    EXPECT_EQ(expected, identifiers);
    EXPECT_EQ(25u, identifiers.size());
}

TEST_F(MorvikServicesTest, TheReviewPageOpensForTheStoreIdOnTheConfiguredHost)
{
    MorvikOpenReviewPage("123456");
    Bundle::Main().SetInfoValue("MorvikReviewHost", "store.example");
    // A null id becomes empty text, so the address ends right after "id=".
    MorvikOpenReviewPage(nullptr);
    // The main bundle is shared by the whole process, so the setting is removed before other tests
    // run.
    Bundle::Main().ClearInfo();
    const std::string path = "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=";
    EXPECT_EQ((Lines{"openURL: itms-apps://itunes.apple.com" + path + "123456", "openURL: itms-apps://store.example" + path}),
              log.Take());
}

TEST_F(MorvikServicesTest, TheShareSheetExcludesTwoActivitiesAndAlertsWhenCompleted)
{
    struct Case
    {
        const char* name;
        int64_t idiom;
        bool completed;
        Lines logLines;
    };
    const std::string sheet = "Share sheet for \"Play with me\" excluding \"AssignToContact\", \"Print\"";
    // The tablet's popover position comes from the container: half of 768 is 384, and the bottom
    // edge is at 1024.
    const Case cases[] = {
        {"phone, completed", UIUserInterfaceIdiomPhone, true, {"share app", sheet, "completed", "Alert \"Completed\": \"Share succeed!\" [Close]"}},
        {"phone, cancelled", UIUserInterfaceIdiomPhone, false, {"share app", sheet, "cancel"}},
        {"tablet, completed", UIUserInterfaceIdiomPad, true, {"share app", sheet + " in a popover at (384, 1024, 1, 1)", "completed", "Alert \"Completed\": \"Share succeed!\" [Close]"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIDevice::current().setUserInterfaceIdiom(c.idiom);
        // The popover branch of the plugin turns this off. Setting it again for each case makes
        // the check below prove that this call did it.
        delegate->container->translatesAutoresizingMaskIntoConstraints = true;
        MorvikShareText("Play with me");
        auto* sheetController = dynamic_cast<UIActivityViewController*>(delegate->root->presentedViewController());
        ASSERT_NE(nullptr, sheetController);
        EXPECT_EQ((Lines{UIActivityTypeAssignToContact, UIActivityTypePrint}), sheetController->excludedActivityTypes());
        // A popover is expected for the tablet idiom alone; the other branch checks that its
        // absence means a phone.
        if (UIPopoverPresentationController* popover = sheetController->popoverPresentationController())
        {
            EXPECT_EQ(delegate->container.get(), popover->sourceView());
            EXPECT_EQ(uint64_t(UIPopoverArrowDirectionAny), popover->permittedArrowDirections());
            EXPECT_FALSE(delegate->container->translatesAutoresizingMaskIntoConstraints);
        }
        else
            EXPECT_EQ(UIUserInterfaceIdiomPhone, c.idiom);
        // The sheet waits over the game for the user's pick: Copy completes it, Cancel does not.
        runLoop.Turn();
        ASSERT_EQ(sheetController, delegate->root->presentedViewController());
        ASSERT_NE(nullptr, sheetController->panel());
        EXPECT_TRUE(UISystemOverlay::Shared().IsShown(sheetController->panel()));
        sheetController->panel()->PressButton(c.completed ? 1 : 0);
        EXPECT_EQ(nullptr, delegate->root->presentedViewController());
        EXPECT_EQ(c.logLines, log.Take());
        // The completed share's alert stays until its button is pressed.
        EXPECT_EQ(c.completed ? 1u : 0u, UISystemOverlay::Shared().panels().size());
        if (c.completed)
        {
            // Closes the alert, which would otherwise be counted among the panels of the next
            // case.
            EXPECT_TRUE(UISystemOverlay::Shared().PressReturn());
            EXPECT_EQ((Lines{"Alert \"Completed\" closed with [Close]"}), log.Take());
        }
        EXPECT_TRUE(UISystemOverlay::Shared().panels().empty());
    }
}

TEST_F(MorvikServicesTest, TheLanguageAndNullArgumentsReachTheScriptsAsMessages)
{
    const char* old = getenv("LANGUAGE");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    // The first entry of the list is the one reported, with the underscore turned into a hyphen:
    // en_GB becomes en-GB.
    setenv("LANGUAGE", "en_GB:de", 1);
    MorvikRequestLanguage();
    // A variable that was not set before is removed again instead of being left behind empty.
    if (old != nullptr)
        setenv("LANGUAGE", saved.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    // Null arrives at the manager as an empty identifier; no loaded product matches it, so buy
    // answers with HideLoading.
    MorvikBuyProduct(nullptr);
    EXPECT_EQ((Lines{"Script.language(en-GB)", "Shop.HideLoading()"}), TakeScriptMessages());
    EXPECT_EQ(Lines{""}, log.Take()) << "the store manager logs the empty identifier";
}

/*
 * Checks sign-in, the default leaderboard, reporting and the Game Center view against the scripted
 * GameCenterService. A test scripts the service, usually signs in through Authenticate, lets
 * pending work run and then compares what its callbacks or the device log recorded. Sign-in and
 * leaderboard answers arrive as the headless run loop is turned; reports complete on another
 * thread, so their results are read only after WaitForCompletions. The service and the local
 * player are shared by all tests, so the fixture resets both before and after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/GameKit/GKGameCenterViewController.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GKScore.h"
#include "Platform/GameKit/GameCenterService.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Platform/UIKit/UISystemOverlay.h"

namespace
{
using Lines = std::vector<std::string>;

class GameKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GameCenterService::Shared().Reset();
        GKLocalPlayer::localPlayer().Reset();
    }
    void TearDown() override
    {
        GKLocalPlayer::localPlayer().Reset();
        GameCenterService::Shared().Reset();
    }

    // Sets a handler that writes each call as a line and presents a sign-in view on root.
    void Authenticate(UIViewController* root)
    {
        // The handler captures the fixture and root by address, so it must not be called once
        // either is gone.
        GKLocalPlayer::localPlayer().setAuthenticateHandler(
            [this, root](const std::shared_ptr<UIViewController>& view, const PlatformError* error) {
                // A view wins over an error, and neither of them means success: an error with code
                // 3 is written as "error 3".
                calls.push_back(view ? "view" : error != nullptr ? "error " + std::to_string(error->code)
                                                                 : "signed in");
                // With a null root the view is recorded but never presented, which is how a test
                // leaves the sign-in unanswered.
                if (view && root != nullptr)
                    root->presentViewController(view, true, nullptr);
            });
    }

    HeadlessRunLoop runLoop;
    Lines calls;
};

class FinishRecorder : public GKGameCenterControllerDelegate
{
public:
    // Dismissing is the delegate's part: the view stays presented until this call takes it down.
    void gameCenterViewControllerDidFinish(GKGameCenterViewController& viewController) override
    {
        ++finished;
        viewController.dismissViewControllerAnimated(true, nullptr);
    }
    int finished = 0;
};
}

TEST_F(GameKitTest, SignInAnswersTheHandlerAsScripted)
{
    // The three lists are cumulative, since calls is cleared only at the start of a case: {"view",
    // "signed in"} after the second turn includes the "view" of the first.
    struct Case
    {
        const char* name;
        GameCenterSignIn signIn;
        // True expects the answer from inside setAuthenticateHandler, before the run loop turns at
        // all.
        bool atOnce;
        Lines whenSet;
        Lines afterTurn;
        Lines afterSecondTurn;
        bool authenticated;
    };
    const Case cases[] = {
        {"signed in", GameCenterSignIn::SignedIn, false, {}, {"signed in"}, {"signed in"}, true},
        {"signed in at once", GameCenterSignIn::SignedIn, true, {"signed in"}, {"signed in"}, {"signed in"}, true},
        {"failed", GameCenterSignIn::Failed, false, {}, {"error 3"}, {"error 3"}, false},
        {"sign-in view", GameCenterSignIn::NeedsSignInView, false, {}, {"view"}, {"view", "signed in"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per case, so the previous case's sign-in
        // has to be undone here.
        GKLocalPlayer::localPlayer().Reset();
        calls.clear();
        // The script must be in place before the handler is set, because an at-once answer comes
        // during that call.
        GameCenterService::Shared().SetSignIn(c.signIn, c.atOnce);
        UIViewController root;
        Authenticate(&root);
        EXPECT_EQ(c.whenSet, calls);
        runLoop.Turn();
        EXPECT_EQ(c.afterTurn, calls);
        runLoop.Turn();
        EXPECT_EQ(c.afterSecondTurn, calls);
        EXPECT_EQ(c.authenticated, GKLocalPlayer::localPlayer().isAuthenticated());
        EXPECT_EQ(nullptr, root.presentedViewController()) << "the sign-in view took itself down";
    }
}

TEST_F(GameKitTest, ASignInViewThatIsNeverShownSignsNobodyIn)
{
    GameCenterService::Shared().SetSignIn(GameCenterSignIn::NeedsSignInView);
    Authenticate(nullptr);
    // A view that is shown signs the player in by the second turn; a third turn leaves room for a
    // late answer.
    runLoop.Turn(3);
    EXPECT_EQ(Lines{"view"}, calls);
    EXPECT_FALSE(GKLocalPlayer::localPlayer().isAuthenticated());
}

TEST_F(GameKitTest, TheDefaultLeaderboardLoadsOnTheNextTurnForASignedInPlayer)
{
    Lines loads;
    auto load = [&loads] {
        GKLocalPlayer::localPlayer().loadDefaultLeaderboardIdentifierWithCompletionHandler(
            [&loads](const std::string& identifier, const PlatformError* error) {
                loads.push_back(error != nullptr ? "error " + std::to_string(error->code) : identifier);
            });
    };
    // Asked before anyone has signed in, so this load ends in error 6.
    load();
    runLoop.Turn();
    Authenticate(nullptr);
    runLoop.Turn();
    load();
    // The second load is still pending here: the list gains "001" only after the next turn.
    EXPECT_EQ(Lines{"error 6"}, loads);
    runLoop.Turn();
    // An empty identifier stands for no default leaderboard, and the load then reports error 17.
    GameCenterService::Shared().SetDefaultLeaderboard("");
    load();
    runLoop.Turn();
    EXPECT_EQ((Lines{"error 6", "001", "error 17"}), loads);
}

TEST_F(GameKitTest, ReportsAreKeptAndCompleteOnAnotherThread)
{
    Authenticate(nullptr);
    runLoop.Turn();
    auto score = std::make_shared<GKScore>("001");
    score->setValue(42);
    // A default-constructed id matches no running thread, so a changed value proves that the
    // completion ran.
    std::thread::id completedOn;
    GKScore::reportScores({score}, [&completedOn](const PlatformError* error) {
        EXPECT_EQ(nullptr, error);
        completedOn = std::this_thread::get_id();
    });
    auto achievement = std::make_shared<GKAchievement>("003");
    achievement->setPercentComplete(12.5);
    // A null completion is allowed, and the achievement is still kept.
    GKAchievement::reportAchievements({achievement}, nullptr);
    // The completion writes to a local variable from another thread, so it must have finished
    // before completedOn is read or goes out of scope.
    GameCenterService::Shared().WaitForCompletions();
    EXPECT_NE(std::thread::id(), completedOn);
    EXPECT_NE(std::this_thread::get_id(), completedOn);
    const auto scores = GameCenterService::Shared().ReportedScores();
    ASSERT_EQ(1u, scores.size());
    EXPECT_EQ("001", scores[0].leaderboardIdentifier);
    EXPECT_EQ(42, scores[0].value);
    const auto achievements = GameCenterService::Shared().ReportedAchievements();
    ASSERT_EQ(1u, achievements.size());
    EXPECT_EQ("003", achievements[0].identifier);
    EXPECT_DOUBLE_EQ(12.5, achievements[0].percentComplete);
}

// Each kept score says on the device log whether it beats the player's best on its board.
TEST_F(GameKitTest, AReportedScoreLogsWhetherItIsANewBest)
{
    Authenticate(nullptr);
    runLoop.Turn();
    DeviceLogRecorder log;
    // 7 is the first score and so a best, 12 beats it, and 9 leaves 12 standing. Waiting after
    // each report keeps the log lines in this order.
    for (int64_t value : {7, 12, 9})
    {
        auto score = std::make_shared<GKScore>("001");
        score->setValue(value);
        GKScore::reportScores({score}, nullptr);
        GameCenterService::Shared().WaitForCompletions();
    }
    EXPECT_EQ((Lines{"Game services: score 7 on leaderboard \"001\", a new best",
                     "Game services: score 12 on leaderboard \"001\", a new best",
                     "Game services: score 9 on leaderboard \"001\", the best stays 12"}),
              log.Take());
}

TEST_F(GameKitTest, AReportOfAPlayerNotSignedInFailsAndIsNotKept)
{
    // Starts at a value that is neither success (0) nor the expected 6, so a completion that never
    // runs fails the test.
    int64_t code = -1;
    GKScore::reportScores({std::make_shared<GKScore>("001")}, [&code](const PlatformError* error) {
        code = error != nullptr ? error->code : 0;
    });
    GameCenterService::Shared().WaitForCompletions();
    EXPECT_EQ(6, code);
    EXPECT_TRUE(GameCenterService::Shared().ReportedScores().empty());
}

TEST_F(GameKitTest, TheGameCenterViewLogsWhatItShowsAndStaysUntilItsDoneButton)
{
    DeviceLogRecorder log;
    FinishRecorder delegate;
    UIViewController root;
    for (int64_t state : {GKGameCenterViewControllerStateLeaderboards, GKGameCenterViewControllerStateAchievements})
    {
        SCOPED_TRACE(state);
        auto view = std::make_shared<GKGameCenterViewController>();
        view->setGameCenterDelegate(&delegate);
        view->setViewState(state);
        // Set for both states, yet only the leaderboards state names it in the log.
        view->setLeaderboardIdentifier("001");
        root.presentViewController(view, true, nullptr);
        EXPECT_EQ(view.get(), root.presentedViewController());
        runLoop.Turn(3);
        EXPECT_EQ(view.get(), root.presentedViewController()) << "up until the player is done";
        // Asserted rather than expected, because the lines below dereference the panel.
        ASSERT_NE(nullptr, view->panel());
        EXPECT_TRUE(UISystemOverlay::Shared().IsShown(view->panel()));
        EXPECT_EQ((std::vector<std::string>{"Done"}), view->panel()->buttons());
        // Return presses Done, which reaches the delegate, whose dismissal clears both the
        // presented controller and the overlay's panel.
        EXPECT_TRUE(UISystemOverlay::Shared().PressReturn());
        EXPECT_EQ(nullptr, root.presentedViewController());
        EXPECT_TRUE(UISystemOverlay::Shared().panels().empty());
    }
    EXPECT_EQ(2, delegate.finished);
    EXPECT_EQ((Lines{"Game Center view: leaderboard \"001\"", "Game Center view: achievements"}), log.Take());
}

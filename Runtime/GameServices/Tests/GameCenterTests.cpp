#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Platform/GameKit/GKGameCenterViewController.h"
#include "Platform/GameKit/GKLeaderboard.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GKScore.h"
#include "Platform/GameKit/GameCenterService.h"
#include "Runtime/GameServices/GameCenter.h"
#include "Runtime/GameServices/GameCenterCallbackQueue.h"
#include "Runtime/GameServices/GameCenterRecords.h"
#include "Runtime/GameServices/Tests/GameServicesTestSupport.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Textures/PngEncoder.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UISystemOverlay.h"
#include "Platform/UIKit/UIView.h"

using namespace GameServicesTest;

namespace
{
// Each test starts signed out, with the service answering sign-ins at once and a fresh glue.
class GameCenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        Service().Reset();
        GKLocalPlayer::localPlayer().Reset();
        Service().SetSignIn(GameCenterSignIn::SignedIn, true);
        ResetGameCenterForTests();
        Answers();
    }

    void TearDown() override
    {
        Service().WaitForCompletions();
        ResetGameCenterForTests();
        GKLocalPlayer::localPlayer().Reset();
        Service().Reset();
        SetGfxDevice(nullptr);
    }

    static GameCenterService& Service() { return GameCenterService::Shared(); }
    static std::string Answers() { return CallText("GameCenterCalls", "Answers"); }
    static void Call(const char* method, std::vector<void*> arguments = {}) { CallOk("GameCenterCalls", method, std::move(arguments)); }

    // The completions the service has started run, then the frames deliver what they queued,
    // one entry per frame, until the queue is empty (at most frames frames).
    static int Settle(int frames = 20)
    {
        int delivered = 0;
        for (int i = 0; i < frames; ++i)
        {
            Service().WaitForCompletions();
            if (GameCenterCallbackCount() == 0)
                break;
            DeliverGameCenterCallback();
            ++delivered;
        }
        return delivered;
    }

    void SignIn()
    {
        Call("Authenticate");
        Settle();
        ASSERT_EQ("auth:True", Answers());
    }

    TestGfxDevice m_Device;
};

// A photo of width x height grey texels, as the kit hands it out.
std::shared_ptr<UIImage> Photo(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width * height * 4), 128);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(EncodeImageToPNGBuffer(ImageReference(width, height, width * 4, kTexFormatRGBA32, pixels.data()), bytes));
    auto photo = std::make_shared<UIImage>();
    photo->size = {double(width), double(height)};
    photo->png.assign(bytes.begin(), bytes.end());
    return photo;
}

bool Bool(ScriptingObject* boxed)
{
    return *reinterpret_cast<bool*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}

// An application delegate with a root controller that the Game Center views are presented on.
class RootControllerDelegate : public UIApplicationDelegate
{
public:
    RootControllerDelegate() { root->setView(std::make_shared<UIView>(CGRect{{0, 0}, {768, 1024}})); }
    UIViewController* rootViewController() const override { return root.get(); }

    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
};

GameCenterScoreRecord ScoreBy(const std::string& category, const std::string& player, int64_t value)
{
    GameCenterScoreRecord score;
    score.category = category;
    score.value = value;
    score.formattedValue = std::to_string(value);
    score.playerID = player;
    return score;
}
} // namespace

// Sign-in answers in a later frame than the call: the photo is made into the user's image on the
// main thread first, then the authentication answer is delivered; the local user then reads the
// service's player.
TEST_F(GameCenterTest, SignInAnswersInALaterFrameAndPopulatesTheLocalUser)
{
    Call("Authenticate");
    EXPECT_EQ("", Answers()) << "nothing answers during the call";
    EXPECT_EQ(2, Settle()) << "the photo's texture, then the answer";
    EXPECT_EQ("auth:True", Answers());
    EXPECT_EQ("True Player G:1000 False", CallText("GameCenterCalls", "LocalUser"));
}

// Without the kit (framework not loadable) sign-in answers false at once; signed-out queries
// answer false or nothing.
TEST_F(GameCenterTest, AnUnavailableKitAnswersSignInWithFalseAtOnce)
{
    GameCenterSocial social;
    social.available = false;
    Service().SetSocial(social);
    ResetGameCenterForTests();
    Call("Authenticate");
    EXPECT_EQ("auth:False", Answers());
    EXPECT_EQ(0u, GameCenterCallbackCount());
    EXPECT_EQ("False   False", CallText("GameCenterCalls", "LocalUser")) << "the answer fills the local user from the kit: nobody";
}

// Queued entries reach the scripts one per frame, oldest first; an entry without argument calls
// the method without one. The answers go to the callbacks the last requests left.
TEST_F(GameCenterTest, QueuedEntriesAreDeliveredOnePerFrameInOrder)
{
    SignIn();
    double percent = 10.0;
    int64_t score = 5;
    Call("ReportProgress", {Str("first"), &percent});
    Call("ReportScore", {&score, Str("board")});
    Call("LoadUsers", {Str("")});
    Settle();
    Answers();

    QueueGameCenterCallback("ProgressCallbackWrapper", 1);
    QueueGameCenterCallback("ScoreCallbackWrapper", 0);
    QueueGameCenterCallback("TriggerUsersCallbackWrapper");
    const char* const expected[] = {"progress:True", "score:False", "users:0"};
    for (const char* answer : expected)
    {
        DeliverGameCenterCallback();
        EXPECT_EQ(answer, Answers());
    }
    DeliverGameCenterCallback();
    EXPECT_EQ("", Answers()) << "an empty queue delivers nothing";
}

// Friends asked before sign-in are answered false at once; an empty user list queues its
// trigger without asking the kit.
TEST_F(GameCenterTest, FriendsBeforeSignInAndAnEmptyUserListAnswerWithoutTheKit)
{
    Call("LoadFriends");
    EXPECT_EQ("friends:False", Answers());
    EXPECT_EQ(0u, GameCenterCallbackCount());

    SignIn();
    Call("LoadUsers", {Str("")});
    EXPECT_EQ(1u, GameCenterCallbackCount()) << "queued at once, before any completion";
    DeliverGameCenterCallback();
    EXPECT_EQ("users:0", Answers());
}

// Friends arrive as profiles with their photos (made into textures on the main thread), and the
// trigger comes after the last photo. A player without a photo gets the empty image.
TEST_F(GameCenterTest, FriendsArriveWithTheirPhotosBeforeTheTrigger)
{
    GameCenterSocial social;
    social.friendIDs = {"G:2", "G:3"};
    social.players = {{"G:2", "Ada", true, Photo(3, 2)}, {"G:3", "Bo", true, nullptr}};
    Service().SetSocial(social);
    SignIn();
    Call("LoadFriends");
    EXPECT_EQ(3, Settle()) << "two photos, then the trigger";
    EXPECT_EQ("friends:True Ada/3 Bo/76", Answers());
}

// A report is answered exactly once: lower or equal progress and completed achievements report
// nothing and answer false; higher progress and unknown achievements report and answer true.
TEST_F(GameCenterTest, ProgressReportsFollowTheCacheAndAnswerOnce)
{
    GameCenterSocial social;
    social.achievements = {{"runner", 60.0}, {"flyer", 100.0, true}};
    Service().SetSocial(social);
    SignIn();
    Call("LoadAchievements");
    Settle();
    EXPECT_EQ("achievements:2 runner=60 flyer=100!", Answers());

    struct Row
    {
        const char* identifier;
        double percent;
        const char* answer;
        size_t reportsAfter;
    };
    const Row rows[] = {
        {"runner", 50.0, "progress:False", 0},
        {"runner", 60.0, "progress:False", 0},
        {"runner", 80.0, "progress:True", 1},
        {"flyer", 100.0, "progress:False", 1},
        {"jumper", 30.0, "progress:True", 2},
    };
    // Achievements made for a report show the kit's banner as the scripts asked.
    bool banner = true;
    Call("SetBanner", {&banner});
    for (const Row& row : rows)
    {
        double percent = row.percent;
        Call("ReportProgress", {Str(row.identifier), &percent});
        Settle();
        EXPECT_EQ(row.answer, Answers()) << row.identifier << " at " << row.percent;
        EXPECT_EQ(row.reportsAfter, Service().ReportedAchievements().size()) << row.identifier << " at " << row.percent;
    }
    EXPECT_EQ(30.0, Service().ReportedAchievements().back().percentComplete);
    EXPECT_TRUE(Service().ReportedAchievements().back().showsCompletionBanner) << "a new achievement takes the flag";
    EXPECT_FALSE(Service().ReportedAchievements().front().showsCompletionBanner) << "a loaded one keeps its own";
}

// Without a loaded cache, the report waits for the reload and still answers once.
TEST_F(GameCenterTest, AReportWithoutACacheAnswersAfterTheReload)
{
    GameCenterSocial social;
    social.achievements = {{"runner", 60.0}};
    Service().SetSocial(social);
    SignIn();
    for (double percent : {40.0, 70.0})
    {
        Call("ReportProgress", {Str("runner"), &percent});
        Settle();
        EXPECT_EQ(percent < 60.0 ? "progress:False" : "progress:True", Answers()) << percent;
    }
}

// Resetting the achievements answers true and leaves the cache as it was: a report below the
// cached percentage still reports nothing until the next load.
TEST_F(GameCenterTest, ResetKeepsTheCacheUntilTheNextLoad)
{
    GameCenterSocial social;
    social.achievements = {{"runner", 60.0}};
    Service().SetSocial(social);
    SignIn();
    Call("LoadAchievements");
    Settle();
    Answers();
    Call("ResetAchievements");
    Settle();
    EXPECT_EQ("reset:True", Answers());
    EXPECT_EQ(0.0, Service().Social().achievements[0].percentComplete);

    double percent = 50.0;
    Call("ReportProgress", {Str("runner"), &percent});
    Settle();
    EXPECT_EQ("progress:False", Answers()) << "the cache still holds 60";
}

// A score's 64-bit value crosses in two 32-bit halves.
TEST_F(GameCenterTest, AScoreIsSplitIntoItsHalves)
{
    GKScore score("board");
    score.setValue(int64_t(1) << 40);
    const GcScoreData record = FillScoreData(score);
    EXPECT_EQ(0, record.valueLow);
    EXPECT_EQ(256, record.valueHigh);

    SignIn();
    int64_t value = (int64_t(1) << 40) + 0xFFFFFFFFll;
    Call("ReportScore", {&value, Str("board")});
    Settle();
    EXPECT_EQ("score:True", Answers());
    Call("LoadScores", {Str("board")});
    Settle();
    EXPECT_EQ("scores:1 board=" + std::to_string(value), Answers()) << "the low half read unsigned";
}

// Before sign-in a score report answers false at once and never reaches the kit.
TEST_F(GameCenterTest, AScoreReportBeforeSignInAnswersFalseAtOnce)
{
    // A failed sign-in leaves the scripts' local user signed out, whatever earlier tests did.
    Service().SetSignIn(GameCenterSignIn::Failed, true);
    Call("Authenticate");
    Settle();
    EXPECT_EQ("auth:False", Answers());
    int64_t value = 100;
    {
        LogLines log;
        Call("ReportScore", {&value, Str("board")});
        EXPECT_EQ(1u, log.lines.size()) << "the not-authenticated line";
    }
    EXPECT_EQ("score:False", Answers());
    Service().WaitForCompletions();
    EXPECT_TRUE(Service().ReportedScores().empty());
    EXPECT_EQ(0u, GameCenterCallbackCount());
}

// A null category is reported as the empty one.
TEST_F(GameCenterTest, ANullCategoryIsReportedAsEmpty)
{
    SignIn();
    int64_t value = 100;
    Call("ReportScore", {&value, nullptr});
    Settle();
    EXPECT_EQ("score:True", Answers());
    ASSERT_EQ(1u, Service().ReportedScores().size());
    EXPECT_EQ("", Service().ReportedScores()[0].leaderboardIdentifier);
}

// A leaderboard query fills the managed board (scores, title) before its answer. With a user
// filter it asks for positions 1 to 10 whatever the board's range: of twelve players, the filter's
// second and eleventh, only the second is within them.
TEST_F(GameCenterTest, LeaderboardQueriesFillTheBoardAndUserFiltersAskTheFixedRange)
{
    GameCenterSocial social;
    GameCenterLeaderboardRecord board{"runs", "Longest runs", 12, {}};
    for (int i = 1; i <= 12; ++i)
        board.scores.push_back(ScoreBy("runs", "P" + std::to_string(i), 1000 - i));
    social.leaderboards = {board};
    Service().SetSocial(social);
    SignIn();

    Call("LoadBoard", {Str("runs"), nullptr});
    EXPECT_EQ(1, Settle());
    EXPECT_EQ("board:True 2 995 994 title=Longest runs", Answers()) << "positions 5 and 6";

    Call("LoadBoard", {Str("runs"), Str("P11,P2")});
    Settle();
    EXPECT_EQ("board:True 1 998 title=Longest runs", Answers());
    EXPECT_FALSE(Bool(CallOk("GameCenterCalls", "BoardLoading")));
}

// Disposing a query twice is harmless, and a disposed query is not loading.
TEST_F(GameCenterTest, DisposingAQueryTwiceLeavesItNotLoading)
{
    SignIn();
    EXPECT_FALSE(Bool(CallOk("GameCenterCalls", "DisposeTwice")));
}

// Signed out, every request for the local user's image makes a new empty 76 x 76 texture.
TEST_F(GameCenterTest, TheUserImageWhenSignedOutIsANewEmptyTextureEachTime)
{
    EXPECT_EQ("76x76 False", CallText("GameCenterCalls", "UserImageTwice"));
}

// The entry points as the glue calls them: profile arrays are reused at the same size, an image
// beyond the array is logged twice and dropped, an empty achievement list logs once and only
// when a callback waits, and two loads of one board add two queries.
TEST_F(GameCenterTest, EntryPointsKeepArraysAndDropOutOfRangeEntries)
{
    EXPECT_EQ("True True|2 True", CallText("GameCenterCalls", "ClearFriendsTwice"));
    {
        LogLines log;
        EXPECT_TRUE(Bool(CallOk("GameCenterCalls", "FriendImageOutOfRange")));
        EXPECT_EQ(2u, log.lines.size());
    }
    for (bool withCallback : {true, false})
    {
        LogLines log;
        Call("EmptyAchievements", {&withCallback});
        EXPECT_EQ(withCallback ? 1u : 0u, log.lines.size()) << withCallback;
        EXPECT_EQ(withCallback ? "achievements:0" : "", Answers()) << withCallback;
    }
    const int64_t lowWord = *reinterpret_cast<int64_t*>(reinterpret_cast<char*>(CallOk("GameCenterCalls", "LowWordAllOnes")) + kScriptingBoxedValueOffset);
    EXPECT_EQ(4294967295ll, lowWord);

    SignIn();
    EXPECT_EQ(2, *reinterpret_cast<int*>(reinterpret_cast<char*>(CallOk("GameCenterCalls", "QueriesAfterTwoLoads")) + kScriptingBoxedValueOffset));
    Settle();
}

// New records hold their placeholders; the text forms join the fields.
TEST_F(GameCenterTest, NewRecordsHoldTheirDefaults)
{
    EXPECT_EQ("Uninitialized|0|False|3|32x32|0 False False|0 - Uninitialized - False - Offline|d1 - Title - done - not yet - 5 - True",
              CallText("GameCenterCalls", "NewRecords"));
}

// A script may show a view in every frame, each frame one run-loop turn, and the player close each
// with its Done button as the next turn starts: a view shown in the turn its predecessor closed
// gets a presenter of its own, which outlives that view.
TEST_F(GameCenterTest, AViewShownAsTheLastOneClosesIsFinishedWithByALivePresenter)
{
    auto* delegate = new RootControllerDelegate();
    HeadlessRunLoop runLoop{std::unique_ptr<UIApplicationDelegate>(delegate)};
    DeviceLogRecorder log;
    for (int turn = 0; turn < 3; ++turn)
    {
        GetGameCenter().ShowAchievementsUI();
        runLoop.Turn();
        EXPECT_TRUE(UISystemOverlay::Shared().PressReturn()) << "the view waits for its Done button";
    }
    runLoop.Turn(2);
    EXPECT_EQ(nullptr, delegate->root->presentedViewController());
    const std::vector<std::string> lines = log.Take();
    EXPECT_EQ(3, std::count(lines.begin(), lines.end(), "Game Center view: achievements"));
}

// A named leaderboard opens with the time scope asked for; the plain leaderboard view names none.
TEST_F(GameCenterTest, ANamedLeaderboardViewTakesItsTimeScope)
{
    auto* delegate = new RootControllerDelegate();
    HeadlessRunLoop runLoop{std::unique_ptr<UIApplicationDelegate>(delegate)};
    struct Case
    {
        const char* category;
        int32_t timeScope;
        int64_t shownScope;
    };
    for (const Case& c : {Case{"runs", 1, GKLeaderboardTimeScopeWeek}, Case{"", 2, GKLeaderboardTimeScopeToday}})
    {
        GetGameCenter().ShowLeaderboardUI(c.category, c.timeScope);
        auto* view = dynamic_cast<GKGameCenterViewController*>(delegate->root->presentedViewController());
        ASSERT_NE(nullptr, view) << c.category;
        EXPECT_EQ(c.category, view->leaderboardIdentifier());
        EXPECT_EQ(c.shownScope, view->leaderboardTimeScope()) << c.category;
        runLoop.Turn(2);
        ASSERT_NE(nullptr, view->panel());
        view->panel()->PressButton(0);
        runLoop.Turn(2);
    }
}

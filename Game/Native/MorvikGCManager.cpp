/*
 * Carries sign-in, scores and achievement progress from the game to GameKit. Sign-in comes first:
 * its chain of handlers ends by storing the default leaderboard identifier, and both report
 * methods return early while that is empty. Views go up through Present, so the presenting
 * controller has to be set before sign-in or before a view is shown. Failures handed to the
 * completions go to the device log and no further.
 */
#include "Game/Native/MorvikGCManager.h"

#include <memory>
#include <vector>

#include "Game/Native/MorvikSingleton.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/PlatformError.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GKScore.h"

namespace
{
MorvikSingleton<MorvikGCManager> s_Instance;

struct AchievementThreshold
{
    const char* identifier;
    int32_t threshold;
};

// Each threshold divides the star count, so none may be zero.
const AchievementThreshold kAchievements[] = {
    {"001", 10},
    {"002", 50},
    {"003", 100},
    {"004", 200},
    {"005", 300},
    {"006", 450},
    {"007", 600},
};
}

MorvikGCManager* MorvikGCManager::sharedInstance()
{
    return s_Instance.Get([] { return alloc(); });
}

MorvikGCManager* MorvikGCManager::alloc()
{
    return s_Instance.Record([] { return new MorvikGCManager(); });
}

void MorvikGCManager::Present(std::shared_ptr<UIViewController> controller)
{
    if (m_GameController != nullptr)
        m_GameController->presentViewController(std::move(controller), true, nullptr);
}

void MorvikGCManager::authenticateLocalPlayer()
{
    GKLocalPlayer& player = GKLocalPlayer::localPlayer();
    // Capturing the bare this is sound because the one instance is never destroyed, however late
    // GameKit calls back.
    player.setAuthenticateHandler([this](const std::shared_ptr<UIViewController>& viewController, const PlatformError*) {
        if (viewController)
        {
            // The player still has to sign in; GameKit calls the handler again when this view is
            // done with, so this pass stops here.
            Present(viewController);
            return;
        }
        GKLocalPlayer& localPlayer = GKLocalPlayer::localPlayer();
        if (!localPlayer.isAuthenticated())
        {
            DeviceLog("GameCenter Failed");
            return;
        }
        localPlayer.loadDefaultLeaderboardIdentifierWithCompletionHandler([this](const std::string& identifier, const PlatformError* error) {
            // On an error the identifier keeps its earlier value, so reports stay off if none was
            // ever set.
            if (error != nullptr)
                DeviceLog("%s", error->localizedDescription.c_str());
            else
                setLeaderboardIdentifier(identifier);
            DeviceLog("self.leaderboardIdentifier:%s", m_LeaderboardIdentifier ? m_LeaderboardIdentifier->c_str() : "(null)");
        });
    });
}

void MorvikGCManager::reportLeaderboardScore(int32_t score)
{
    if (!m_LeaderboardIdentifier)
        return;
    DeviceLog("reportScore:%s", m_LeaderboardIdentifier->c_str());
    auto report = std::make_shared<GKScore>(*m_LeaderboardIdentifier);
    report->setValue(score);
    GKScore::reportScores({report}, [](const PlatformError* error) {
        if (error != nullptr)
            DeviceLog("%s", error->localizedDescription.c_str());
    });
}

void MorvikGCManager::showLeaderboardAndAchievements(bool leaderboard)
{
    DeviceLog("showLeaderboardAndAchievements");
    auto controller = std::make_shared<GKGameCenterViewController>();
    controller->setGameCenterDelegate(this);
    if (leaderboard)
    {
        controller->setViewState(GKGameCenterViewControllerStateLeaderboards);
        // Unlike the reports, the view opens even when no identifier is known yet.
        controller->setLeaderboardIdentifier(m_LeaderboardIdentifier.value_or(""));
    }
    else
        controller->setViewState(GKGameCenterViewControllerStateAchievements);
    Present(std::move(controller));
}

void MorvikGCManager::updateStarAchievements(int32_t count)
{
    // The identifier is not used below; it only gates the report.
    if (!m_LeaderboardIdentifier)
        return;
    std::vector<std::shared_ptr<GKAchievement>> achievements;
    // Every entry goes out on each call, reached or not, as no progress is remembered here.
    for (const AchievementThreshold& entry : kAchievements)
    {
        auto achievement = std::make_shared<GKAchievement>(entry.identifier);
        // Casting first keeps the fraction: a count of 25 gives 250 for "001" and 50 for "002",
        // where integer division would give 0 for the latter.
        const float percent = static_cast<float>(count) / static_cast<float>(entry.threshold) * 100.0f;
        achievement->setPercentComplete(static_cast<double>(percent));
        achievements.push_back(std::move(achievement));
    }
    GKAchievement::reportAchievements(achievements, [](const PlatformError* error) {
        if (error != nullptr)
            DeviceLog("%s", error->localizedDescription.c_str());
        else
            DeviceLog("updateAchievements");
    });
}

void MorvikGCManager::gameCenterViewControllerDidFinish(GKGameCenterViewController& viewController)
{
    viewController.dismissViewControllerAnimated(true, nullptr);
}

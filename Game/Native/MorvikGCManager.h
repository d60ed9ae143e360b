#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/GameKit/GKGameCenterViewController.h"

class UIViewController;

// The game's native bridge to the game service: signs the local player in, learns the default
// leaderboard, reports scores to it, shows the Game Center view and can report the seven
// score-threshold achievements. It sends nothing to the scripts. One instance per process,
// created on first use and never destroyed. Main thread only, except sharedInstance; the report
// completions only log, on the service's thread.
class MorvikGCManager : public GKGameCenterControllerDelegate
{
public:
    static MorvikGCManager* sharedInstance();
    // Creates the one instance. A second is a programming error: the platform assertion
    // "Attempted to allocate a second instance of a singleton.\n" stops the process.
    static MorvikGCManager* alloc();

    // The player's default leaderboard once loaded after sign-in; empty until then.
    const std::optional<std::string>& leaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    void setLeaderboardIdentifier(std::optional<std::string> identifier) { m_LeaderboardIdentifier = std::move(identifier); }
    // The controller the sign-in view and the Game Center view are presented on (borrowed: the
    // application's root view controller, which outlives the manager's use of it). With none,
    // presenting does nothing.
    UIViewController* gameController() const { return m_GameController; }
    void setGameController(UIViewController* controller) { m_GameController = controller; }

    void authenticateLocalPlayer();
    // Dropped silently until the leaderboard identifier is known.
    void reportLeaderboardScore(int32_t score);
    // The leaderboard when the flag is set, the achievements otherwise.
    void showLeaderboardAndAchievements(bool leaderboard);
    // Reports count / threshold in percent (single precision, not clamped) for the seven
    // achievements; dropped until the leaderboard identifier is known.
    void updateStarAchievements(int32_t count);
    void gameCenterViewControllerDidFinish(GKGameCenterViewController& viewController) override;

private:
    MorvikGCManager() = default;
    ~MorvikGCManager() override = default;
    MorvikGCManager(const MorvikGCManager&) = delete;
    MorvikGCManager& operator=(const MorvikGCManager&) = delete;

    void Present(std::shared_ptr<UIViewController> controller);

    std::optional<std::string> m_LeaderboardIdentifier;
    UIViewController* m_GameController = nullptr;
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/PPtr.h"

class GKLeaderboard;
class Texture2D;

// The engine's half of the game-services platform for scripts: it starts the kit's requests and
// hands the answers to ZolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform. Data calls run
// at once on the thread the kit completes on (attached to the managed runtime for the call);
// the final result of a request is queued and reaches the scripts on the main thread, one per
// frame (GameCenterCallbackQueue). Textures are made on the main thread: image answers are queued
// as main-thread work that makes the texture, hands it over and then counts the load.
class GameCenter
{
public:
    void Authenticate();
    bool IsAuthenticated() const;
    std::string GetLocalUserName() const;
    std::string GetLocalUserID() const;
    bool IsUnderage() const;
    // The photo loaded at sign-in while signed in; otherwise a new empty image, kept.
    Texture2D* GetLocalUserImage();
    void LoadFriends();
    void LoadUsers(const std::vector<std::string>& playerIDs);
    void LoadAchievementDescriptions();
    void LoadAchievements();
    void ReportProgress(const std::string& identifier, double percent);
    void ReportScore(int64_t score, const std::string& category);
    void LoadScores(const std::string& category);
    void ShowAchievementsUI();
    // An empty category shows the default leaderboard.
    void ShowLeaderboardUI(const std::string& category, int32_t timeScope);
    void ResetAllAchievements();
    void SetShowCompletionBanner(bool show) { m_ShowCompletionBanner = show; }
    bool showCompletionBanner() const { return m_ShowCompletionBanner; }

    bool available() const { return m_Available; }
    // What GetGameCenter found at creation: the kit's framework and its local-player class on a
    // system of at least 4.1.
    void SetAvailable(bool available) { m_Available = available; }
    void SetLocalUserImage(Texture2D* image);

private:
    bool m_Available = false;
    PPtr<Texture2D> m_LocalUserImage;
    bool m_ShowCompletionBanner = false;
};

// Made on first use; a later call finds the kit as the first did.
GameCenter& GetGameCenter();
// Forgets the record, the kit's classes, the achievement cache and the UI presenters (tests).
void ResetGameCenterForTests();

// One leaderboard query of a managed GcLeaderboard, whose first field holds it.
class GameCenterLeaderboard
{
public:
    GameCenterLeaderboard();
    ~GameCenterLeaderboard();
    GameCenterLeaderboard(const GameCenterLeaderboard&) = delete;
    GameCenterLeaderboard& operator=(const GameCenterLeaderboard&) = delete;

    // A request for all players, or for the given players.
    void Create(const std::vector<std::string>* playerIDs);
    void SetCallbackTarget(ScriptingObject* target);
    // Sets the request's category, time scope, player scope and range, in that order, and loads.
    void SetQuery(const std::string& category, int32_t rangeStart, int32_t rangeLength, int32_t playerScope, int32_t timeScope);
    bool IsLoading() const;
    // Releases the request; an answer still on its way reaches nobody.
    void Clear();

    struct Target;

private:
    std::shared_ptr<GKLeaderboard> m_Leaderboard;
    std::shared_ptr<Target> m_Target;
};

// Whether the device's system version is v or later, compared number by number.
bool IsSystemVersionAtLeast(const char* version);

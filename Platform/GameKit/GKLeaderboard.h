#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PlatformError;
class GKScore;

enum
{
    GKLeaderboardPlayerScopeGlobal = 0,
    GKLeaderboardPlayerScopeFriendsOnly = 1,
};

enum
{
    GKLeaderboardTimeScopeToday = 0,
    GKLeaderboardTimeScopeWeek = 1,
    GKLeaderboardTimeScopeAllTime = 2,
};

struct NSRange
{
    uint64_t location = 1;
    uint64_t length = 10;
};

// A query of one leaderboard's scores: the positions of the range, for all players or for the
// players it was made with. The scores complete on the service's worker thread; the query counts
// as loading from the request until its completion has run.
class GKLeaderboard : public std::enable_shared_from_this<GKLeaderboard>
{
public:
    GKLeaderboard() = default;
    explicit GKLeaderboard(std::vector<std::string> playerIDs) : m_PlayerIDs(std::move(playerIDs)) {}

    const std::string& category() const { return m_Category; }
    void setCategory(std::string category) { m_Category = std::move(category); }
    int64_t playerScope() const { return m_PlayerScope; }
    void setPlayerScope(int64_t scope) { m_PlayerScope = scope; }
    int64_t timeScope() const { return m_TimeScope; }
    void setTimeScope(int64_t scope) { m_TimeScope = scope; }
    NSRange range() const { return m_Range; }
    void setRange(NSRange range) { m_Range = range; }

    bool isLoading() const { return m_Loading; }
    // Filled by a load: the local player's score (null when the player has none), the number of
    // scores on the board and its title.
    std::shared_ptr<GKScore> localPlayerScore() const { return m_LocalPlayerScore; }
    uint64_t maxRange() const { return m_MaxRange; }
    const std::string& title() const { return m_Title; }

    using ScoresHandler = std::function<void(const std::vector<std::shared_ptr<GKScore>>* scores, const PlatformError* error)>;
    void loadScoresWithCompletionHandler(ScoresHandler completion);

private:
    std::string m_Category;
    int64_t m_PlayerScope = GKLeaderboardPlayerScopeGlobal;
    int64_t m_TimeScope = GKLeaderboardTimeScopeAllTime;
    NSRange m_Range;
    std::vector<std::string> m_PlayerIDs;
    std::atomic<bool> m_Loading{false};
    std::shared_ptr<GKScore> m_LocalPlayerScore;
    uint64_t m_MaxRange = 0;
    std::string m_Title;
};

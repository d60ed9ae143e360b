#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKitSocial.h"

struct PlatformError;

// Completes a report on the service's worker thread: null, or the error.
using GKReportCompletion = std::function<void(const PlatformError* error)>;

// A score for one leaderboard.
class GKScore
{
public:
    explicit GKScore(std::string leaderboardIdentifier) : m_Leaderboard(std::move(leaderboardIdentifier)) {}
    const std::string& leaderboardIdentifier() const { return m_Leaderboard; }
    int64_t value() const { return m_Value; }
    void setValue(int64_t value) { m_Value = value; }
    // Filled for scores a leaderboard load returns.
    int64_t date() const { return m_Date; }
    const std::string& formattedValue() const { return m_FormattedValue; }
    const std::string& playerID() const { return m_PlayerID; }
    int64_t rank() const { return m_Rank; }
    void setLoaded(int64_t date, std::string formattedValue, std::string playerID, int64_t rank)
    {
        m_Date = date;
        m_FormattedValue = std::move(formattedValue);
        m_PlayerID = std::move(playerID);
        m_Rank = rank;
    }

    // Sends the scores; they are kept by the service. Fails for a player not signed in.
    static void reportScores(const std::vector<std::shared_ptr<GKScore>>& scores, GKReportCompletion completion);

private:
    std::string m_Leaderboard;
    int64_t m_Value = 0;
    int64_t m_Date = 0;
    std::string m_FormattedValue;
    std::string m_PlayerID;
    int64_t m_Rank = 0;
};

// Progress towards one achievement, in percent.
class GKAchievement
{
public:
    explicit GKAchievement(std::string identifier) : m_Identifier(std::move(identifier)) {}
    const std::string& identifier() const { return m_Identifier; }
    double percentComplete() const { return m_Percent; }
    void setPercentComplete(double percent) { m_Percent = percent; }
    bool isCompleted() const { return m_Percent >= 100.0; }
    bool isHidden() const { return m_Hidden; }
    // Whole seconds since 1970; 0 until reported.
    int64_t lastReportedDate() const { return m_LastReported; }
    bool showsCompletionBanner() const { return m_ShowsBanner; }
    void setShowsCompletionBanner(bool shows) { m_ShowsBanner = shows; }

    // Sends the achievements; they are kept by the service. Fails for a player not signed in.
    static void reportAchievements(const std::vector<std::shared_ptr<GKAchievement>>& achievements, GKReportCompletion completion);
    // The player's achievements as the service holds them; null with an error.
    using AchievementsHandler = std::function<void(const std::vector<std::shared_ptr<GKAchievement>>* achievements, const PlatformError* error)>;
    static void loadAchievementsWithCompletionHandler(AchievementsHandler completion);
    // Sets every achievement of the player back to 0 percent.
    static void resetAchievementsWithCompletionHandler(GKReportCompletion completion);

    static std::shared_ptr<GKAchievement> FromRecord(const GameCenterAchievementRecord& record);

private:
    std::string m_Identifier;
    double m_Percent = 0.0;
    bool m_Hidden = false;
    int64_t m_LastReported = 0;
    bool m_ShowsBanner = false;
};

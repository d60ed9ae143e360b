#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // Sends the scores; they are kept by the service. Fails for a player not signed in.
    static void reportScores(const std::vector<std::shared_ptr<GKScore>>& scores, GKReportCompletion completion);

private:
    std::string m_Leaderboard;
    int64_t m_Value = 0;
};

// Progress towards one achievement, in percent.
class GKAchievement
{
public:
    explicit GKAchievement(std::string identifier) : m_Identifier(std::move(identifier)) {}
    const std::string& identifier() const { return m_Identifier; }
    double percentComplete() const { return m_Percent; }
    void setPercentComplete(double percent) { m_Percent = percent; }

    // Sends the achievements; they are kept by the service. Fails for a player not signed in.
    static void reportAchievements(const std::vector<std::shared_ptr<GKAchievement>>& achievements, GKReportCompletion completion);

private:
    std::string m_Identifier;
    double m_Percent = 0.0;
};

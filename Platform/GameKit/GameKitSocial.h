#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct UIImage;

// What the simulated game service knows of players, achievements and leaderboards. Tests and
// ZOLVA_GAME_CENTER script it; the GameKit classes read a copy taken when a request starts.
struct GameCenterPlayerRecord
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
    std::shared_ptr<UIImage> photo;
};

struct GameCenterAchievementRecord
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    // Whole seconds since 1970.
    int64_t lastReportedDate = 0;
};

struct GameCenterDescriptionRecord
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int64_t maximumPoints = 0;
    std::shared_ptr<UIImage> image;
};

struct GameCenterScoreRecord
{
    std::string category;
    int64_t value = 0;
    int64_t date = 0;
    std::string formattedValue;
    std::string playerID;
    int64_t rank = 0;
};

struct GameCenterLeaderboardRecord
{
    std::string category;
    std::string title;
    uint32_t maxRange = 0;
    // In rank order.
    std::vector<GameCenterScoreRecord> scores;
};

// Requests that fail with an error when named in GameCenterSocial::failing.
namespace GameCenterRequest
{
inline constexpr const char* kFriends = "friends";
inline constexpr const char* kPlayers = "players";
inline constexpr const char* kPhotos = "photos";
inline constexpr const char* kAchievements = "achievements";
inline constexpr const char* kDescriptions = "descriptions";
inline constexpr const char* kImages = "images";
inline constexpr const char* kScores = "scores";
inline constexpr const char* kReset = "reset";
}

struct GameCenterSocial
{
    // False: the framework does not load, as on a device without the service.
    bool available = true;
    GameCenterPlayerRecord localPlayer{"G:1000", "Player", false, nullptr};
    bool underage = false;
    std::vector<std::string> friendIDs;
    // Every player the service can look up, friends among them.
    std::vector<GameCenterPlayerRecord> players;
    std::vector<GameCenterAchievementRecord> achievements;
    std::vector<GameCenterDescriptionRecord> descriptions;
    std::vector<GameCenterLeaderboardRecord> leaderboards;
    std::set<std::string> failing;
};

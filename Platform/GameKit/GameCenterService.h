#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/GameKit/GameKitSocial.h"

enum class GameCenterSignIn
{
    // The local player is signed in: the handler gets neither a view nor an error.
    SignedIn,
    // The handler gets a sign-in view; once shown, it signs the player in on the next turn and
    // calls the handler again.
    NeedsSignInView,
    // The handler gets an error; the player stays signed out.
    Failed,
};

struct GameCenterScoreReport
{
    std::string leaderboardIdentifier;
    int64_t value;
};

struct GameCenterAchievementReport
{
    std::string identifier;
    double percentComplete;
    bool showsCompletionBanner = false;
};

// The simulated game service behind the GameKit stand-in. Unscripted, the player signs in on the
// run-loop turn after the authentication handler is set, and the default leaderboard is "001".
// ZOLVA_GAME_CENTER ("signed-in", "sign-in-view" or "failed") sets the sign-in of a run; tests
// script it directly. Reports are kept for tests and completed on the service's worker thread, as
// the real service completes them on threads of its own. Scripting is main thread only; the
// records may be read from any thread.
class GameCenterService
{
public:
    static GameCenterService& Shared();
    ~GameCenterService();
    GameCenterService(const GameCenterService&) = delete;
    GameCenterService& operator=(const GameCenterService&) = delete;

    // Back to the unscripted service; the records are cleared. Waits for pending completions.
    void Reset();

    // How the next sign-in goes. atOnce hands the answer to the handler while it is being set,
    // instead of on the next run-loop turn.
    void SetSignIn(GameCenterSignIn signIn, bool atOnce = false);
    GameCenterSignIn signIn() const { return m_SignIn; }
    bool answersAtOnce() const { return m_AtOnce; }
    // Empty: the player has no default leaderboard, and loading it fails.
    void SetDefaultLeaderboard(std::string identifier) { m_Leaderboard = std::move(identifier); }
    const std::string& defaultLeaderboard() const { return m_Leaderboard; }

    // Players, achievements and leaderboards; reports made while signed in update them.
    void SetSocial(GameCenterSocial social);
    GameCenterSocial Social() const;

    std::vector<GameCenterScoreReport> ReportedScores() const;
    std::vector<GameCenterAchievementReport> ReportedAchievements() const;
    void RecordScore(GameCenterScoreReport report);
    void RecordAchievement(GameCenterAchievementReport report);

    // Runs work on the worker thread, in order.
    void Complete(std::function<void()> work);
    // Returns once every completion queued so far has run.
    void WaitForCompletions();

private:
    GameCenterService();
    void RunWorker();

    GameCenterSignIn m_SignIn = GameCenterSignIn::SignedIn;
    bool m_AtOnce = false;
    std::string m_Leaderboard = "001";

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<GameCenterScoreReport> m_Scores;
    std::vector<GameCenterAchievementReport> m_Achievements;
    GameCenterSocial m_Social;
    std::deque<std::function<void()>> m_Work;
    bool m_Running = false;
    bool m_Quit = false;
    std::thread m_Worker;
};

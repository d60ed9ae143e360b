/*
 * Simulates the game service inside the process: it holds the scripted sign-in answer, the social
 * records and a queue of completions. Reports update the records directly on the caller's thread,
 * while Complete hands work to a single worker thread that runs it in order. m_Mutex guards the
 * records, the reports and the queue state; the sign-in script and default leaderboard are outside
 * it. m_Changed serves both the worker waiting for work and callers waiting for the queue to
 * drain.
 */
#include "Platform/GameKit/GameCenterService.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Platform/Foundation/DeviceLog.h"

GameCenterService& GameCenterService::Shared()
{
    static GameCenterService service;
    return service;
}

GameCenterService::GameCenterService()
{
    // Unset, empty and "signed-in" all keep the member defaults. An unknown value is logged and
    // keeps them too.
    const char* script = getenv("ZOLVA_GAME_CENTER");
    if (script == nullptr || script[0] == '\0' || strcmp(script, "signed-in") == 0)
        return;
    if (strcmp(script, "sign-in-view") == 0)
        m_SignIn = GameCenterSignIn::NeedsSignInView;
    else if (strcmp(script, "failed") == 0)
        m_SignIn = GameCenterSignIn::Failed;
    else
        DeviceLog("ZOLVA_GAME_CENTER: \"%s\" is none of signed-in, sign-in-view, failed; signing in", script);
}

GameCenterService::~GameCenterService()
{
    {
        // Set under the lock, so the worker cannot test m_Quit, miss the change and then sleep
        // through the notification.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Changed.notify_all();
    // The thread exists only once Complete has been called; joining one that was never started
    // would throw.
    if (m_Worker.joinable())
        m_Worker.join();
}

void GameCenterService::Reset()
{
    // Must come before the lock is taken, because the worker needs the same mutex to finish its
    // queue.
    WaitForCompletions();
    m_SignIn = GameCenterSignIn::SignedIn;
    m_AtOnce = false;
    m_Leaderboard = "001";
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Scores.clear();
    m_Achievements.clear();
    m_Social = GameCenterSocial();
}

void GameCenterService::SetSocial(GameCenterSocial social)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Social = std::move(social);
}

GameCenterSocial GameCenterService::Social() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Social;
}

void GameCenterService::SetSignIn(GameCenterSignIn signIn, bool atOnce)
{
    m_SignIn = signIn;
    m_AtOnce = atOnce;
}

std::vector<GameCenterScoreReport> GameCenterService::ReportedScores() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Scores;
}

std::vector<GameCenterAchievementReport> GameCenterService::ReportedAchievements() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Achievements;
}

// A reported score joins its leaderboard (made when the service has none of that name).
void GameCenterService::RecordScore(GameCenterScoreReport report)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    GameCenterLeaderboardRecord* board = nullptr;
    for (GameCenterLeaderboardRecord& candidate : m_Social.leaderboards)
    {
        if (candidate.category == report.leaderboardIdentifier)
            board = &candidate;
    }
    if (board == nullptr)
    {
        m_Social.leaderboards.push_back({report.leaderboardIdentifier, report.leaderboardIdentifier, 0, {}});
        // Taken after push_back, which may move the elements and leave older pointers dangling.
        board = &m_Social.leaderboards.back();
    }
    // Tells no earlier score apart from a best of 0, so a first score of -5 still counts as a new
    // best.
    bool hadBest = false;
    int64_t best = 0;
    for (const GameCenterScoreRecord& earlier : board->scores)
    {
        if (earlier.playerID == m_Social.localPlayer.playerID && (!hadBest || earlier.value > best))
        {
            best = earlier.value;
            hadBest = true;
        }
    }
    if (!hadBest || report.value > best)
        DeviceLog("Game services: score %lld on leaderboard \"%s\", a new best", static_cast<long long>(report.value),
                  report.leaderboardIdentifier.c_str());
    else
        DeviceLog("Game services: score %lld on leaderboard \"%s\", the best stays %lld", static_cast<long long>(report.value),
                  report.leaderboardIdentifier.c_str(), static_cast<long long>(best));
    GameCenterScoreRecord score;
    score.category = report.leaderboardIdentifier;
    score.value = report.value;
    score.date = int64_t(time(nullptr));
    score.formattedValue = std::to_string(report.value);
    score.playerID = m_Social.localPlayer.playerID;
    // The score is kept whether or not it is a best. With 50 and 80 on the board, a 70 logs that
    // the best stays 80, yet is appended and raises maxRange to 3.
    board->scores.push_back(score);
    board->maxRange = uint32_t(board->scores.size());
    m_Scores.push_back(std::move(report));
}

// A reported achievement takes the new percentage; 100 completes it.
void GameCenterService::RecordAchievement(GameCenterAchievementReport report)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    GameCenterAchievementRecord* achievement = nullptr;
    for (GameCenterAchievementRecord& candidate : m_Social.achievements)
    {
        if (candidate.identifier == report.identifier)
            achievement = &candidate;
    }
    if (achievement == nullptr)
    {
        m_Social.achievements.push_back({report.identifier});
        achievement = &m_Social.achievements.back();
    }
    achievement->percentComplete = report.percentComplete;
    achievement->completed = report.percentComplete >= 100.0;
    achievement->lastReportedDate = int64_t(time(nullptr));
    m_Achievements.push_back(std::move(report));
}

void GameCenterService::Complete(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Work.push_back(std::move(work));
        // Started on first use and under the lock, so two callers cannot each start a worker. The
        // new thread waits for the mutex until this block ends.
        if (!m_Worker.joinable())
            m_Worker = std::thread([this] { RunWorker(); });
    }
    m_Changed.notify_all();
}

// Must not be called from work running on the worker: m_Running stays true until that work
// returns, so the wait would never end.
void GameCenterService::WaitForCompletions()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Work.empty() && !m_Running; });
}

void GameCenterService::RunWorker()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Quit || !m_Work.empty(); });
        // Quitting alone does not end the loop: work queued before the destructor ran is still
        // carried out.
        if (m_Work.empty())
            return;
        std::function<void()> work = std::move(m_Work.front());
        m_Work.pop_front();
        // The item has left the queue but is not finished; without this flag WaitForCompletions
        // would return while it still runs.
        m_Running = true;
        // Work may call back into the service, even Complete, and the mutex is not recursive, so
        // it has to be free here.
        lock.unlock();
        work();
        lock.lock();
        m_Running = false;
        m_Changed.notify_all();
    }
}

/*
 * Stores reported scores and achievements in the service on the calling thread through one shared
 * template, then queues the caller's completion on the service's worker.
 */
#include "Platform/GameKit/GKScore.h"

#include "Platform/Foundation/PlatformError.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GameCenterService.h"

namespace
{
// Keeps the reports when the player is signed in, then completes on the worker thread.
template<class Record>
void Report(Record record, GKReportCompletion completion)
{
    GameCenterService& service = GameCenterService::Shared();
    // Read once, so that what was stored and what the completion says agree even if the sign-in
    // state changes before the worker gets to it.
    const bool signedIn = GKLocalPlayer::localPlayer().isAuthenticated();
    // Runs before Report returns, which is why the lambdas below may hold the caller's vector by
    // reference. The closure queued next outlives this call and must not use record.
    if (signedIn)
        record(service);
    service.Complete([signedIn, completion = std::move(completion)] {
        if (!completion)
            return;
        if (signedIn)
        {
            completion(nullptr);
            return;
        }
        const PlatformError error{"GameKit", 6, "The local player has not been authenticated."};
        completion(&error);
    });
}
}

void GKScore::reportScores(const std::vector<std::shared_ptr<GKScore>>& scores, GKReportCompletion completion)
{
    Report(
        [&scores](GameCenterService& service) {
            for (const auto& score : scores)
                service.RecordScore({score->leaderboardIdentifier(), score->value()});
        },
        std::move(completion));
}

void GKAchievement::reportAchievements(const std::vector<std::shared_ptr<GKAchievement>>& achievements, GKReportCompletion completion)
{
    Report(
        [&achievements](GameCenterService& service) {
            for (const auto& achievement : achievements)
                service.RecordAchievement({achievement->identifier(), achievement->percentComplete(), achievement->showsCompletionBanner()});
        },
        std::move(completion));
}

/*
 * Answers the photo, friend, player, achievement, description and score requests of the GameKit
 * classes, and the run-time lookup of the framework's classes. Each load passes a lambda to
 * CompleteWithSocial, which pairs it with a copy of the service's records and queues it on the
 * worker. There the lambda checks Fails for a scripted failure and hands the completion either a
 * result built from the copy or an error. The vectors and errors are passed by pointer to objects
 * that last only for the call, so a completion must copy what it keeps.
 */
#include <algorithm>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/GameKit/GKAchievementDescription.h"
#include "Platform/GameKit/GKLeaderboard.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GKPlayer.h"
#include "Platform/GameKit/GKScore.h"
#include "Platform/GameKit/GameCenterService.h"
#include "Platform/GameKit/GameKitFramework.h"

// The social requests of the simulated service: each reads a copy of the service's records taken
// when it starts and completes on the service's worker thread.
namespace
{
const char kDomain[] = "GameKit";

bool Fails(const GameCenterSocial& social, const char* request)
{
    // A request is made to fail by putting its name in the failing set; the lookup goes by the
    // name's text.
    return social.failing.count(request) != 0;
}

PlatformError RequestError(const char* request)
{
    // One code and wording serve every cause: a scripted failure, a missing photo or image, an
    // unknown leaderboard, or friends asked for while signed out.
    return PlatformError{kDomain, 3, std::string("The ") + request + " request failed."};
}

// Runs done on the worker with the records as they stand now.
template<class Work>
void CompleteWithSocial(Work work)
{
    GameCenterService& service = GameCenterService::Shared();
    // Social() locks and releases the service's mutex while the closure is built, before Complete
    // locks it again. Records changed later do not reach a request already queued.
    service.Complete([social = service.Social(), work = std::move(work)] { work(social); });
}

// The address of an entry serves as the class token, so the array must stay static for tokens to
// remain valid and equal between lookups.
const char* const kClassNames[] = {
    "GKLeaderboardViewController",
    "GKScore",
    "GKAchievement",
    "GKAchievementDescription",
    "GKLeaderboard",
    "GKPlayer",
    "GKAchievementViewController",
    "GKLocalPlayer",
};

// Holds the result of the latest Load and gates ClassNamed. A later Load that finds the service
// unavailable closes the lookup again.
bool s_FrameworkLoaded = false;
}

// The path is ignored; the availability flag in the service's records alone decides.
bool GameKitFramework::Load(const char*)
{
    s_FrameworkLoaded = GameCenterService::Shared().Social().available;
    return s_FrameworkLoaded;
}

const void* GameKitFramework::ClassNamed(const char* name)
{
    if (!s_FrameworkLoaded || name == nullptr)
        return nullptr;
    // Bound by reference so that &known is the address of the array entry and not of a loop
    // variable that is about to vanish.
    for (const char* const& known : kClassNames)
    {
        if (std::string(known) == name)
            return &known;
    }
    return nullptr;
}

void CompletePhotoLoad(const GameCenterPlayerRecord& record, std::function<void(const std::shared_ptr<UIImage>&, const PlatformError*)> completion)
{
    // The photo comes from the record passed in, not from the service's current entry for that
    // player; the copied records only decide whether photo requests fail.
    const std::shared_ptr<UIImage> photo = record.photo;
    CompleteWithSocial([photo, completion = std::move(completion)](const GameCenterSocial& social) {
        if (!completion)
            return;
        if (Fails(social, GameCenterRequest::kPhotos) || photo == nullptr)
        {
            const PlatformError error = RequestError(GameCenterRequest::kPhotos);
            completion(nullptr, &error);
            return;
        }
        completion(photo, nullptr);
    });
}

std::string GKLocalPlayer::alias() const
{
    // Signed out, the service is not asked at all. Otherwise the name is taken from a temporary
    // copy of the records, hence the return by value.
    return m_Authenticated ? GameCenterService::Shared().Social().localPlayer.alias : std::string();
}

std::string GKLocalPlayer::playerID() const
{
    return m_Authenticated ? GameCenterService::Shared().Social().localPlayer.playerID : std::string();
}

bool GKLocalPlayer::isUnderage() const
{
    return m_Authenticated && GameCenterService::Shared().Social().underage;
}

void GKLocalPlayer::loadFriendsWithCompletionHandler(FriendsHandler completion)
{
    // Fixed when the load starts, so the worker does not read m_Authenticated, which belongs to
    // the main thread.
    const bool signedIn = m_Authenticated;
    CompleteWithSocial([signedIn, completion = std::move(completion)](const GameCenterSocial& social) {
        if (!completion)
            return;
        if (!signedIn || Fails(social, GameCenterRequest::kFriends))
        {
            const PlatformError error = RequestError(GameCenterRequest::kFriends);
            completion(nullptr, &error);
            return;
        }
        // Points into the copy held by the queued closure, which goes away after the call.
        completion(&social.friendIDs, nullptr);
    });
}

// The size is ignored: every size gets the same photo.
void GKLocalPlayer::loadPhotoForSize(int, PhotoHandler completion)
{
    CompletePhotoLoad(GameCenterService::Shared().Social().localPlayer, std::move(completion));
}

void GKPlayer::loadPhotoForSize(int, PhotoHandler completion) const
{
    CompletePhotoLoad(m_Record, std::move(completion));
}

void GKPlayer::loadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler completion)
{
    // The identifiers are copied because the caller's vector may be gone by the time the worker
    // runs.
    CompleteWithSocial([identifiers, completion = std::move(completion)](const GameCenterSocial& social) {
        if (!completion)
            return;
        if (Fails(social, GameCenterRequest::kPlayers))
        {
            const PlatformError error = RequestError(GameCenterRequest::kPlayers);
            completion(nullptr, &error);
            return;
        }
        std::vector<std::shared_ptr<GKPlayer>> players;
        for (const std::string& identifier : identifiers)
        {
            // Unknown identifiers are skipped and repeated ones are answered each time. Asking for
            // A, X, A with X unknown gives two players, so results cannot be matched to the
            // request by index.
            for (const GameCenterPlayerRecord& record : social.players)
            {
                if (record.playerID == identifier)
                {
                    players.push_back(std::make_shared<GKPlayer>(record));
                    break;
                }
            }
        }
        completion(&players, nullptr);
    });
}

std::shared_ptr<GKAchievement> GKAchievement::FromRecord(const GameCenterAchievementRecord& record)
{
    // The banner setting is not part of what is copied here, so it keeps its default of false.
    // Completion needs no copy either, since isCompleted works it out from the percentage.
    auto achievement = std::make_shared<GKAchievement>(record.identifier);
    achievement->m_Percent = record.percentComplete;
    achievement->m_Hidden = record.hidden;
    achievement->m_LastReported = record.lastReportedDate;
    return achievement;
}

void GKAchievement::loadAchievementsWithCompletionHandler(AchievementsHandler completion)
{
    CompleteWithSocial([completion = std::move(completion)](const GameCenterSocial& social) {
        if (!completion)
            return;
        if (Fails(social, GameCenterRequest::kAchievements))
        {
            const PlatformError error = RequestError(GameCenterRequest::kAchievements);
            completion(nullptr, &error);
            return;
        }
        std::vector<std::shared_ptr<GKAchievement>> achievements;
        for (const GameCenterAchievementRecord& record : social.achievements)
            achievements.push_back(FromRecord(record));
        completion(&achievements, nullptr);
    });
}

void GKAchievement::resetAchievementsWithCompletionHandler(GKReportCompletion completion)
{
    GameCenterService& service = GameCenterService::Shared();
    GameCenterSocial social = service.Social();
    // Decided on the calling thread, because the reset itself happens here and not on the worker.
    // A reset that fails leaves the records untouched.
    const bool fails = Fails(social, GameCenterRequest::kReset);
    if (!fails)
    {
        for (GameCenterAchievementRecord& record : social.achievements)
        {
            // Only the progress is cleared; the hidden flag and the last reported date stay as
            // they were.
            record.percentComplete = 0.0;
            record.completed = false;
        }
        // Written back before the completion is queued, so a load started from the completion
        // already sees the zeros.
        service.SetSocial(social);
    }
    service.Complete([fails, completion = std::move(completion)] {
        if (!completion)
            return;
        const PlatformError error = RequestError(GameCenterRequest::kReset);
        // The error is built either way, but success is signalled by null.
        completion(fails ? &error : nullptr);
    });
}

void GKAchievementDescription::loadImageWithCompletionHandler(ImageHandler completion) const
{
    // Held by the closure, so the image outlives this description if the caller lets it go. A
    // description without an image completes with an error, as a missing photo does.
    const std::shared_ptr<UIImage> image = m_Record.image;
    CompleteWithSocial([image, completion = std::move(completion)](const GameCenterSocial& social) {
        if (!completion)
            return;
        if (Fails(social, GameCenterRequest::kImages) || image == nullptr)
        {
            const PlatformError error = RequestError(GameCenterRequest::kImages);
            completion(nullptr, &error);
            return;
        }
        completion(image, nullptr);
    });
}

void GKAchievementDescription::loadAchievementDescriptionsWithCompletionHandler(DescriptionsHandler completion)
{
    CompleteWithSocial([completion = std::move(completion)](const GameCenterSocial& social) {
        if (!completion)
            return;
        if (Fails(social, GameCenterRequest::kDescriptions))
        {
            const PlatformError error = RequestError(GameCenterRequest::kDescriptions);
            completion(nullptr, &error);
            return;
        }
        std::vector<std::shared_ptr<GKAchievementDescription>> descriptions;
        // Each description wraps its own record, so the objects stay usable after the copied
        // records are gone.
        for (const GameCenterDescriptionRecord& record : social.descriptions)
            descriptions.push_back(std::make_shared<GKAchievementDescription>(record));
        completion(&descriptions, nullptr);
    });
}

// The range's positions of the board, of the query's players when it names some; the local
// player's best-ranked entry becomes its score.
void GKLeaderboard::loadScoresWithCompletionHandler(ScoresHandler completion)
{
    m_Loading = true;
    // Keeps the leaderboard alive until the worker is done with it. The object must already be
    // owned by a shared_ptr, or shared_from_this throws.
    std::shared_ptr<GKLeaderboard> self = shared_from_this();
    CompleteWithSocial([self, completion = std::move(completion)](const GameCenterSocial& social) {
        std::vector<std::shared_ptr<GKScore>> scores;
        const GameCenterLeaderboardRecord* board = nullptr;
        for (const GameCenterLeaderboardRecord& candidate : social.leaderboards)
        {
            if (candidate.category == self->m_Category)
                board = &candidate;
        }
        // A category the service does not know is reported as a failure, not as an empty list.
        const bool fails = Fails(social, GameCenterRequest::kScores) || board == nullptr;
        if (!fails)
        {
            // Reached only on success, so after a failed load the title, range and local score of
            // the previous load remain.
            self->m_Title = board->title;
            self->m_MaxRange = board->maxRange;
            self->m_LocalPlayerScore = nullptr;
            for (size_t i = 0; i < board->scores.size(); ++i)
            {
                const GameCenterScoreRecord& record = board->scores[i];
                // Positions and ranks count from 1. A range with location 2 and length 3 takes
                // positions 2, 3 and 4, which are indexes 1 to 3; position 5 is not below 2 + 3.
                const uint64_t position = i + 1;
                auto score = std::make_shared<GKScore>(record.category);
                score->setValue(record.value);
                score->setLoaded(record.date, record.formattedValue, record.playerID, int64_t(position));
                // Tested before the filters, so the local player's score is found even when it
                // lies outside the range or the player was not named. The first match is kept.
                if (record.playerID == social.localPlayer.playerID && self->m_LocalPlayerScore == nullptr)
                    self->m_LocalPlayerScore = score;
                // An empty list of players means no filter, so everyone counts as named.
                const bool named = self->m_PlayerIDs.empty() ||
                                   std::find(self->m_PlayerIDs.begin(), self->m_PlayerIDs.end(), record.playerID) != self->m_PlayerIDs.end();
                const bool inRange = position >= self->m_Range.location && position < self->m_Range.location + self->m_Range.length;
                if (named && inRange)
                    scores.push_back(score);
            }
        }
        if (completion)
        {
            const PlatformError error = RequestError(GameCenterRequest::kScores);
            completion(fails ? nullptr : &scores, fails ? &error : nullptr);
        }
        // Cleared after the completion has run, and also when there is none, so the load still
        // counts as in progress inside the completion.
        self->m_Loading = false;
    });
}

/*
 * Connects the engine's scripting layer to GameKit: signing in, friends and users, achievements,
 * scores and the kit's own views. A request goes to the kit with a completion; the completion
 * fills managed records or arrays and then invokes a callback or queues one by name. Work that
 * makes textures is passed on to the main thread. GetGameCenter creates the one shared instance
 * and fixes its availability, and kit classes are looked up on first need. The achievement cache,
 * shared by loads and progress reports, is guarded by its own mutex, as is the target of a
 * leaderboard query.
 */
#include "Runtime/GameServices/GameCenter.h"

#include <atomic>
#include <map>
#include <mutex>
#include <sstream>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/GameKit/GKAchievementDescription.h"
#include "Platform/GameKit/GKGameCenterViewController.h"
#include "Platform/GameKit/GKLeaderboard.h"
#include "Platform/GameKit/GKLocalPlayer.h"
#include "Platform/GameKit/GKPlayer.h"
#include "Platform/GameKit/GKScore.h"
#include "Platform/GameKit/GameKitFramework.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIImage.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GameServices/GameCenterCallbackQueue.h"
#include "Runtime/GameServices/GameCenterInvoke.h"
#include "Runtime/GameServices/GameCenterRecords.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Width and height in pixels of the image used when a player has no photo.
const int kEmptyUserImageSize = 76;
const char kGameKitPath[] = "/System/Library/Frameworks/GameKit.framework";

// The kit's classes, looked up once whatever the outcome.
enum GameKitClass
{
    kLeaderboardViewControllerClass,
    kScoreClass,
    kAchievementClass,
    kAchievementDescriptionClass,
    kLeaderboardClass,
    kPlayerClass,
    kAchievementViewControllerClass,
    kLocalPlayerClass,
    kGameKitClassCount
};
// Indexed by GameKitClass, so the two lists must keep the same order; a name put in the wrong
// place makes HasGameKitClass answer for another class.
const char* const kGameKitClassNames[kGameKitClassCount] = {
    "GKLeaderboardViewController",
    "GKScore",
    "GKAchievement",
    "GKAchievementDescription",
    "GKLeaderboard",
    "GKPlayer",
    "GKAchievementViewController",
    "GKLocalPlayer",
};
// An entry is null until the kit is loaded and stays null when the kit lacks that class.
const void* s_GameKitClasses[kGameKitClassCount] = {};
bool s_GameKitLoaded = false;

void LoadGameKit()
{
    if (s_GameKitLoaded)
        return;
    // Set before the load is tried, so a kit that fails to load is not tried again on every
    // request.
    s_GameKitLoaded = true;
    if (!GameKitFramework::Load(kGameKitPath))
        return;
    for (int i = 0; i < kGameKitClassCount; ++i)
        s_GameKitClasses[i] = GameKitFramework::ClassNamed(kGameKitClassNames[i]);
}

// Messages to a class the kit does not have do nothing, and their completions never run.
bool HasGameKitClass(GameKitClass klass)
{
    // After the first attempt LoadGameKit returns at once, so asking again about an absent class
    // costs little.
    if (s_GameKitClasses[klass] == nullptr)
        LoadGameKit();
    return s_GameKitClasses[klass] != nullptr;
}

std::unique_ptr<GameCenter> s_GameCenter;

// The achievements as last loaded, by identifier. Reports read it on the main thread and the
// kit's completions replace it on theirs, so it is locked.
std::mutex s_CacheMutex;
// Null means that no load has succeeded yet, which differs from an empty map, a player without
// progress. ReportProgress chooses its path by this.
std::unique_ptr<std::map<std::string, std::shared_ptr<GKAchievement>>> s_AchievementCache;

// Takes a pointer to member so that callers can name the class before it is known whether the
// common classes exist. Null comes back when they do not, and the completions then give up.
ScriptingClass* RecordClass(ScriptingClass* CommonScriptingClasses::*member)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    return classes != nullptr ? classes->*member : nullptr;
}

ScriptingString* NewString(const std::string& text)
{
    return ScriptingStringNew(text.c_str());
}

// Textures are made on the main thread only.
Texture2D* CreateUserTexture(int width, int height)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetDefaults();
    // A size the texture refuses (a zero-sized image) leaves it uninitialised; it is handed over so.
    if (texture->InitTexture(width, height, kTexFormatARGB32, 0, 1))
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}

Texture2D* CreateEmptyUserImage()
{
    return CreateUserTexture(kEmptyUserImageSize, kEmptyUserImageSize);
}

Texture2D* TextureFromUIImage(const UIImage& image)
{
    Texture2D* texture = CreateUserTexture(int(image.size.width), int(image.size.height));
    const std::vector<uint8_t>& png = UIImagePNGRepresentation(image);
    // The pixels travel as PNG data. A texture that refused its size has no width, and an image
    // that could not be encoded has no bytes; in both cases the texture is returned without pixels
    // loaded.
    if (texture->GetDataWidth() > 0 && !png.empty())
        texture->LoadImage(png.data(), png.size(), false, false);
    return texture;
}

// The photo's texture whether or not the load also reported an error; an empty image without one.
Texture2D* UserImageFromPhoto(const std::shared_ptr<UIImage>& photo)
{
    return photo != nullptr ? TextureFromUIImage(*photo) : CreateEmptyUserImage();
}

ScriptingObject* Wrap(Texture2D* texture)
{
    return GetOrCreateScriptingWrapper(texture);
}

std::string Describe(const PlatformError* error)
{
    return error != nullptr ? error->localizedDescription : std::string();
}

// Friends and other players.
void TriggerUsersCallback(bool isFriends)
{
    if (isFriends)
        QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterCallback("TriggerUsersCallbackWrapper");
}

// Runs on the kit's completion thread.
void ProcessUsers(const std::vector<std::shared_ptr<GKPlayer>>& players, bool isFriends)
{
    const int count = int(players.size());
    // Photos are requested from 5.0 on. Below that the users are delivered with no image and the
    // trigger comes at the end of this function.
    const bool photos = IsSystemVersionAtLeast("5.0");
    {
        GameCenterThreadScope scope;
        if (!scope.attached())
            return;
        // The count goes over before any record, and the records and images that follow refer to
        // positions from 0 to count - 1.
        InvokeGameCenterPlatform(isFriends ? "ClearFriends" : "ClearUsers", count);
        // Each load counts its own photos, so that overlapping loads each trigger once.
        auto loaded = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < count; ++i)
        {
            const GKPlayer& player = *players[size_t(i)];
            // The image starts as null; SetFriendImage or SetUserImage fills it in later under the
            // same index.
            GcUserProfileData record{NewString(player.alias()), NewString(player.playerID()), player.isFriend() ? 1 : 0, nullptr};
            InvokeGameCenterPlatformWithRecord(isFriends ? "SetFriends" : "SetUser", &record, i);
            if (!photos)
                continue;
            player.loadPhotoForSize(GKPhotoSizeSmall, [loaded, count, i, isFriends](const std::shared_ptr<UIImage>& photo, const PlatformError*) {
                // The completion only passes the photo on, because the texture has to be made on
                // the main thread. Capturing the shared pointer keeps the photo alive until then.
                QueueGameCenterMainThreadWork([photo, loaded, count, i, isFriends] {
                    Texture2D* texture = UserImageFromPhoto(photo);
                    InvokeGameCenterPlatform(isFriends ? "SetFriendImage" : "SetUserImage", Wrap(texture), i);
                    // Photos may arrive in any order, so the trigger hangs on the number finished,
                    // not on the index. With three players the third photo to finish sets it off,
                    // whichever player it belongs to.
                    if (++*loaded == count)
                        TriggerUsersCallback(isFriends);
                });
            });
        }
    }
    // In these two cases no photo completion will run, so nothing else would trigger the callback.
    // In the others it must not be triggered here, or it would come twice.
    if (count == 0 || !photos)
        TriggerUsersCallback(isFriends);
}

void LoadUsersWithCondition(const std::vector<std::string>& playerIDs, bool isFriends)
{
    // With nobody to look up the answer is queued at once and the kit is not asked. LoadFriends
    // relies on this for a player without friends.
    if (playerIDs.empty())
    {
        TriggerUsersCallback(isFriends);
        return;
    }
    GKPlayer::loadPlayersForIdentifiers(playerIDs, [isFriends](const std::vector<std::shared_ptr<GKPlayer>>* players, const PlatformError* error) {
        // A failed lookup still triggers the callback, without clearing or setting any user, so
        // that the waiting script gets an answer.
        if (error != nullptr || players == nullptr)
            TriggerUsersCallback(isFriends);
        else
            ProcessUsers(*players, isFriends);
    });
}

// Achievements.
std::unique_ptr<std::map<std::string, std::shared_ptr<GKAchievement>>> MakeCache(const std::vector<std::shared_ptr<GKAchievement>>& achievements)
{
    auto cache = std::make_unique<std::map<std::string, std::shared_ptr<GKAchievement>>>();
    // The map shares the kit's achievement objects instead of copying them, so a percentage raised
    // through the cache changes that same object. If an identifier occurs twice, the later one
    // wins.
    for (const std::shared_ptr<GKAchievement>& achievement : achievements)
        (*cache)[achievement->identifier()] = achievement;
    return cache;
}

// One pass of a progress report over the cache. answerWhenNothing: queue a failed answer when
// there is nothing to report; a pass that follows an answered one stays silent, so every report
// gets exactly one answer.
void ReportProgressWithCache(const std::string& identifier, double percent, bool answerWhenNothing)
{
    // Chosen while the lock is held but reported after it is released, so the kit is not asked to
    // send anything under s_CacheMutex.
    std::shared_ptr<GKAchievement> toReport;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        if (s_AchievementCache == nullptr)
            return;
        auto found = s_AchievementCache->find(identifier);
        if (found == s_AchievementCache->end())
        {
            ConsolePrintf("Looking for %s, cache count is %zu\n", identifier.c_str(), s_AchievementCache->size());
            found = s_AchievementCache->find(identifier);
        }
        if (found != s_AchievementCache->end())
        {
            GKAchievement& achievement = *found->second;
            // Progress only goes up. With 40 cached, a report of 60 goes out and one of 40 or 30
            // does not; once 100 is reached nothing more is sent.
            if (achievement.percentComplete() < 100.0 && achievement.percentComplete() < percent)
            {
                // The cached object is raised before the kit has answered, so a second pass with
                // the same percentage finds nothing left to report.
                achievement.setPercentComplete(percent);
                toReport = found->second;
            }
            else
                ConsolePrintf("Already reported %s\n", identifier.c_str());
        }
        else
        {
            // An identifier the cache does not know is reported as a new achievement and added, so
            // the next report compares against this percentage. The banner setting is applied from
            // 5.0 on.
            toReport = std::make_shared<GKAchievement>(identifier);
            toReport->setPercentComplete(percent);
            if (IsSystemVersionAtLeast("5.0"))
                toReport->setShowsCompletionBanner(GetGameCenter().showCompletionBanner());
            (*s_AchievementCache)[identifier] = toReport;
        }
    }
    if (toReport == nullptr)
    {
        if (answerWhenNothing)
            QueueGameCenterCallback("ProgressCallbackWrapper", 0);
        return;
    }
    // The answer is 1 for a report the kit accepted and 0 for one that came back with an error.
    GKAchievement::reportAchievements({toReport}, [](const PlatformError* error) {
        QueueGameCenterCallback("ProgressCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

// Scores.
void SetLeaderboardDetails(const GKLeaderboard& leaderboard, ScriptingObject* target)
{
    // A player who has no score on this board leaves the local score of the managed object
    // untouched; range and title are set regardless.
    if (std::shared_ptr<GKScore> local = leaderboard.localPlayerScore())
    {
        GcScoreData record = FillScoreData(*local);
        InvokeGameCenterObject(target, "SetLocalScore", &record);
    }
    InvokeGameCenterObjectWithUInt(target, "SetMaxRange", uint32_t(leaderboard.maxRange()));
    InvokeGameCenterObject(target, "SetTitle", NewString(leaderboard.title()));
}

// UI presenters: one of each at a time, released once the player has closed every view it showed.
class GameCenterViewPresenter : public GKGameCenterControllerDelegate
{
public:
    // The slot is the global pointer that owns this presenter. It is kept by reference so that the
    // presenter can take itself out once its last view has closed.
    explicit GameCenterViewPresenter(std::unique_ptr<GameCenterViewPresenter>& slot) : m_Slot(slot) {}

    // The category and time scope apply only to a named leaderboard.
    void Show(int64_t viewState, const std::string& leaderboard, int32_t timeScope)
    {
        UIApplicationDelegate* application = UIApplication::shared().delegate();
        UIViewController* root = application != nullptr ? application->rootViewController() : nullptr;
        // Without a root view controller there is nothing to present on, so no view is made or
        // counted.
        if (root == nullptr)
            return;
        auto view = std::make_shared<GKGameCenterViewController>();
        // The view reports its end to this object, so the presenter has to live until the view has
        // finished; the count of shown views sees to that.
        view->setGameCenterDelegate(this);
        view->setViewState(viewState);
        if (!leaderboard.empty())
        {
            view->setLeaderboardIdentifier(leaderboard);
            view->setLeaderboardTimeScope(timeScope);
        }
        // Holds the latest view only; a further Show replaces it, while the count still covers the
        // earlier ones.
        m_View = view;
        root->presentViewController(view, true, nullptr);
        // A view the root could not present never appears, so never finishes.
        if (view->presentingViewController() != nullptr)
            ++m_ShownViews;
    }

    void gameCenterViewControllerDidFinish(GKGameCenterViewController&) override
    {
        UIApplicationDelegate* application = UIApplication::shared().delegate();
        if (UIViewController* root = application != nullptr ? application->rootViewController() : nullptr)
            root->dismissViewControllerAnimated(true, nullptr);
        // With two views shown, the first to finish leaves a count of 1 and the presenter stays;
        // the second brings it to 0 and releases it. The slot test keeps a presenter that has
        // already left from emptying a slot that now belongs to another.
        if (--m_ShownViews > 0 || m_Slot.get() != this)
            return;
        // Leaves the slot at once, so that a show from now on makes a presenter of its own; freed
        // a turn later, since the view that tells it is still running.
        std::shared_ptr<GameCenterViewPresenter> released(std::move(m_Slot));
        // The lambda holds a reference of its own, so the presenter outlives this call and goes
        // away when the queued work has run. It is mutable because it resets its captured pointer.
        UIApplication::shared().performOnMainThread([released]() mutable { released.reset(); });
    }

private:
    std::unique_ptr<GameCenterViewPresenter>& m_Slot;
    std::shared_ptr<GKGameCenterViewController> m_View;
    // Views shown that have not yet finished.
    int m_ShownViews = 0;
};

// Achievements and leaderboards have separate slots, so closing the last view of one kind does not
// release the presenter of the other.
std::unique_ptr<GameCenterViewPresenter> s_AchievementPresenter;
std::unique_ptr<GameCenterViewPresenter> s_LeaderboardPresenter;
} // namespace

// The leaderboard query's link to its managed object. Dispose can come while an answer is on its
// way, so the answer reads the target under the lock and finds none once the query is cleared.
struct GameCenterLeaderboard::Target
{
    std::mutex mutex;
    // Zero means no managed object is attached. Read and changed only with the mutex held.
    ScriptingGCHandle handle = 0;
};

bool IsSystemVersionAtLeast(const char* version)
{
    // The parts are compared as numbers from left to right, so "10.0" is above "9.3", which a
    // comparison of text would get wrong.
    std::istringstream have(UIDevice::current().systemVersion());
    std::istringstream want(version);
    for (;;)
    {
        // A part that is missing counts as 0: "5" satisfies "5.0". The loop ends with true when
        // both texts run out without a difference.
        int a = 0, b = 0;
        const bool moreHave = static_cast<bool>(have >> a);
        const bool moreWant = static_cast<bool>(want >> b);
        if (!moreHave && !moreWant)
            return true;
        // The first differing part decides. For "4.0.2" against "4.1" the first parts match, then
        // 0 against 1 gives false and the rest is not read.
        if (a != b)
            return a > b;
        // Steps over the dot so that the next read starts at a digit.
        have.ignore(1);
        want.ignore(1);
    }
}

GameCenter& GetGameCenter()
{
    if (s_GameCenter == nullptr)
    {
        s_GameCenter = std::make_unique<GameCenter>();
        // Decided once, when the instance is made. Later calls return the same object without
        // looking at the kit or the system version again.
        s_GameCenter->SetAvailable(HasGameKitClass(kLocalPlayerClass) && IsSystemVersionAtLeast("4.1"));
    }
    return *s_GameCenter;
}

void ResetGameCenterForTests()
{
    s_GameCenter.reset();
    // The flag and the class table are cleared together: with the flag still set LoadGameKit would
    // return early and the table would stay empty.
    s_GameKitLoaded = false;
    for (const void*& klass : s_GameKitClasses)
        klass = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        s_AchievementCache.reset();
    }
    s_AchievementPresenter.reset();
    s_LeaderboardPresenter.reset();
    ClearGameCenterCallbacks();
}

GcScoreData FillScoreData(const GKScore& score)
{
    const uint64_t value = uint64_t(score.value());
    // The 64-bit value is stored as two 32-bit halves, the low one first: 4294967298 (0x100000002)
    // becomes 2 and 1. Going through unsigned types keeps the bits of a negative score, so -1
    // becomes -1 and -1.
    return GcScoreData{NewString(score.leaderboardIdentifier()), int32_t(uint32_t(value & 0xFFFFFFFFu)), int32_t(uint32_t(value >> 32)),
                       int32_t(score.date()), NewString(score.formattedValue()), NewString(score.playerID()), int32_t(score.rank())};
}

void GameCenter::SetLocalUserImage(Texture2D* image)
{
    m_LocalUserImage = image;
}

void GameCenter::Authenticate()
{
    // Outcomes known at once are invoked directly, here and for a player already signed in. Those
    // that come through the handler are queued instead.
    if (!m_Available)
    {
        InvokeGameCenterPlatform("AuthenticateCallbackWrapper", 0);
        return;
    }
    GKLocalPlayer& player = GKLocalPlayer::localPlayer();
    if (player.isAuthenticated())
    {
        InvokeGameCenterPlatform("AuthenticateCallbackWrapper", 1);
        return;
    }
    player.setAuthenticateHandler([](const std::shared_ptr<UIViewController>& viewController, const PlatformError*) {
        // A sign-in view is shown; the handler runs again once the player has signed in.
        if (viewController != nullptr)
        {
            UIApplicationDelegate* application = UIApplication::shared().delegate();
            // With nowhere to show the sign-in view the player cannot sign in, so the attempt is
            // answered as failed.
            if (UIViewController* root = application != nullptr ? application->rootViewController() : nullptr)
                root->presentViewController(viewController, true, nullptr);
            else
                QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
            return;
        }
        GKLocalPlayer& signedIn = GKLocalPlayer::localPlayer();
        if (!signedIn.isAuthenticated())
        {
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
            return;
        }
        if (!IsSystemVersionAtLeast("5.0"))
        {
            // Photos are not requested below 5.0, so a blank image is stored before success is
            // announced.
            GetGameCenter().SetLocalUserImage(CreateEmptyUserImage());
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
            return;
        }
        signedIn.loadPhotoForSize(GKPhotoSizeSmall, [](const std::shared_ptr<UIImage>& photo, const PlatformError*) {
            // Success is queued only after the image is stored, so a script that asks for the
            // local user's image in its callback finds the new one. A photo that failed to load
            // does not fail the sign-in; a blank image takes its place.
            QueueGameCenterMainThreadWork([photo] {
                GetGameCenter().SetLocalUserImage(UserImageFromPhoto(photo));
                QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
            });
        });
    });
}

bool GameCenter::IsAuthenticated() const
{
    // m_Available is tested first, so the kit's local player is not touched when the kit is absent
    // or too old. The getters below use the same order and answer with an empty string or false.
    return m_Available && GKLocalPlayer::localPlayer().isAuthenticated();
}

std::string GameCenter::GetLocalUserName() const
{
    return m_Available ? GKLocalPlayer::localPlayer().alias() : std::string();
}

std::string GameCenter::GetLocalUserID() const
{
    return m_Available ? GKLocalPlayer::localPlayer().playerID() : std::string();
}

bool GameCenter::IsUnderage() const
{
    return m_Available && GKLocalPlayer::localPlayer().isUnderage();
}

Texture2D* GameCenter::GetLocalUserImage()
{
    Texture2D* image = m_LocalUserImage;
    // The stored image is used only while the player is signed in. Otherwise a blank one is made
    // and stored in its place, so the caller always gets a texture; since this may create one, it
    // belongs on the main thread.
    if (IsAuthenticated() && image != nullptr)
        return image;
    image = CreateEmptyUserImage();
    SetLocalUserImage(image);
    return image;
}

void GameCenter::LoadFriends()
{
    if (!IsAuthenticated())
    {
        InvokeGameCenterPlatform("FriendsCallbackWrapper", 0);
        return;
    }
    GKLocalPlayer::localPlayer().loadFriendsWithCompletionHandler([](const std::vector<std::string>* identifiers, const PlatformError*) {
        // A null list is treated as an empty one, so a failed request also ends in the friends
        // callback. The identifiers are only the first step: a second request turns them into
        // players.
        LoadUsersWithCondition(identifiers != nullptr ? *identifiers : std::vector<std::string>(), true);
    });
}

void GameCenter::LoadUsers(const std::vector<std::string>& playerIDs)
{
    // Shares the whole path with LoadFriends; the flag alone decides which managed methods receive
    // the records, the images and the trigger.
    LoadUsersWithCondition(playerIDs, false);
}

void GameCenter::LoadAchievementDescriptions()
{
    if (!HasGameKitClass(kAchievementDescriptionClass))
        return;
    GKAchievementDescription::loadAchievementDescriptionsWithCompletionHandler(
        [](const std::vector<std::shared_ptr<GKAchievementDescription>>* descriptions, const PlatformError* error) {
            if (error != nullptr || descriptions == nullptr)
            {
                SystemLog("Failed to load achievement descriptions %s\n", Describe(error).c_str());
                // Queued in this order so that the old descriptions are cleared before the script
                // hears that loading is done.
                QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                return;
            }
            const int count = int(descriptions->size());
            GameCenterThreadScope scope;
            if (!scope.attached())
                return;
            InvokeGameCenterPlatform("ClearAchievementDescriptions", count);
            // Without descriptions no image completion will run, so the trigger has to be queued
            // here.
            if (count == 0)
            {
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                return;
            }
            auto loaded = std::make_shared<std::atomic<int>>(0);
            for (int i = 0; i < count; ++i)
            {
                const GKAchievementDescription& description = *(*descriptions)[size_t(i)];
                // The texts are delivered at once with a null image; the picture follows under the
                // same index when its own load completes.
                GcAchievementDescriptionData record{NewString(description.identifier()),
                                                    NewString(description.title()),
                                                    nullptr,
                                                    NewString(description.achievedDescription()),
                                                    NewString(description.unachievedDescription()),
                                                    description.isHidden() ? 1 : 0,
                                                    int32_t(description.maximumPoints())};
                InvokeGameCenterPlatformWithRecord("SetAchievementDescription", &record, i);
                description.loadImageWithCompletionHandler([loaded, count, i](const std::shared_ptr<UIImage>& image, const PlatformError* error) {
                    const bool failed = error != nullptr || image == nullptr;
                    QueueGameCenterMainThreadWork([image, failed, loaded, count, i] {
                        // An image that failed is skipped but still counted below. Were it left
                        // out, the count would never reach the total and the script would wait for
                        // good.
                        if (!failed)
                            InvokeGameCenterPlatform("SetAchievementDescriptionImage", Wrap(TextureFromUIImage(*image)), i);
                        if (++*loaded == count)
                            QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                    });
                });
            }
        });
}

void GameCenter::LoadAchievements()
{
    if (!HasGameKitClass(kAchievementClass))
        return;
    GKAchievement::loadAchievementsWithCompletionHandler([](const std::vector<std::shared_ptr<GKAchievement>>* achievements, const PlatformError* error) {
        GameCenterThreadScope scope;
        if (!scope.attached())
            return;
        // The array needs the managed record class for its elements; without it no array can be
        // built, so the completion ends here.
        ScriptingClass* recordClass = RecordClass(&CommonScriptingClasses::gcAchievementData);
        if (recordClass == nullptr)
            return;
        if (error != nullptr || achievements == nullptr)
        {
            SystemLog("Failed to load achievements %s\n", Describe(error).c_str());
            // A failed load is answered with an empty array, so the script sees no achievements
            // instead of waiting. The cache keeps what it held.
            InvokeGameCenterPlatform("AchievementCallbackWrapper", ScriptingArrayNew(recordClass, sizeof(GcAchievementData), 0));
            return;
        }
        const int count = int(achievements->size());
        ScriptingArray* array = ScriptingArrayNew(recordClass, sizeof(GcAchievementData), count);
        {
            std::lock_guard<std::mutex> lock(s_CacheMutex);
            // The cache is replaced as a whole and before the callback is invoked, so progress
            // reported from that callback already compares against the fresh values.
            s_AchievementCache = MakeCache(*achievements);
        }
        for (int i = 0; i < count; ++i)
        {
            const GKAchievement& achievement = *(*achievements)[size_t(i)];
            SystemLog("Nr %d: %s - %d - %s\n", i, achievement.identifier().c_str(), achievement.isCompleted() ? 1 : 0,
                      std::to_string(achievement.lastReportedDate()).c_str());
            GcAchievementData record{NewString(achievement.identifier()), achievement.percentComplete(), achievement.isCompleted() ? 1 : 0,
                                     achievement.isHidden() ? 1 : 0, int32_t(achievement.lastReportedDate())};
            *static_cast<GcAchievementData*>(ScriptingArrayElementAddress(array, i, sizeof(GcAchievementData))) = record;
        }
        InvokeGameCenterPlatform("AchievementCallbackWrapper", array);
    });
}

// Works in up to two passes. With a cache the report is compared and sent at once; the load
// requested after it then runs a second pass, which normally finds the percentage already
// recorded. Without a cache only the pass after the load takes place, and that one gives the
// answer.
void GameCenter::ReportProgress(const std::string& identifier, double percent)
{
    if (!HasGameKitClass(kAchievementClass))
        return;
    // Remembered from before the load, because by the time the completion runs another load may
    // have filled the cache.
    bool cacheExisted;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        cacheExisted = s_AchievementCache != nullptr;
    }
    if (cacheExisted)
        ReportProgressWithCache(identifier, percent, true);
    GKAchievement::loadAchievementsWithCompletionHandler(
        [identifier, percent, cacheExisted](const std::vector<std::shared_ptr<GKAchievement>>* achievements, const PlatformError* error) {
            if (error != nullptr || achievements == nullptr)
                return;
            {
                std::lock_guard<std::mutex> lock(s_CacheMutex);
                // A cache that is already there is kept, since it may hold progress recorded after
                // this load was requested.
                if (s_AchievementCache == nullptr)
                    s_AchievementCache = MakeCache(*achievements);
            }
            // The pass is told to answer only when the first one did not run.
            ReportProgressWithCache(identifier, percent, !cacheExisted);
        });
}

void GameCenter::ReportScore(int64_t score, const std::string& category)
{
    if (!HasGameKitClass(kScoreClass))
        return;
    auto report = std::make_shared<GKScore>(category);
    // The value is set before the report is handed over; the completion then answers 1 for success
    // and 0 for an error.
    report->setValue(score);
    GKScore::reportScores({report}, [](const PlatformError* error) { QueueGameCenterCallback("ScoreCallbackWrapper", error == nullptr ? 1 : 0); });
}

namespace
{
// Says where loaded scores go: to the platform callback as an array, or into the managed object of
// a leaderboard query.
enum class ScoreLoadMode
{
    kPlatform,
    kLeaderboard
};

// Declared ahead because LoadScores uses it before its definition further down.
void LoadLeaderboardScores(const std::shared_ptr<GKLeaderboard>& leaderboard, std::shared_ptr<GameCenterLeaderboard::Target> target, ScoreLoadMode mode);
}

void GameCenter::LoadScores(const std::string& category)
{
    if (!HasGameKitClass(kLeaderboardClass))
        return;
    auto leaderboard = std::make_shared<GKLeaderboard>();
    leaderboard->setCategory(category);
    leaderboard->setTimeScope(GKLeaderboardTimeScopeAllTime);
    // Starts at 1 with a length of 1, so the query asks for a single entry.
    leaderboard->setRange({1, 1});
    // No target is needed, since in platform mode the scores go to the callback as an array and
    // not into a managed object.
    LoadLeaderboardScores(leaderboard, nullptr, ScoreLoadMode::kPlatform);
}

void GameCenter::ShowAchievementsUI()
{
    if (!HasGameKitClass(kAchievementViewControllerClass))
        return;
    // The presenter is given a reference to the very slot that is about to own it. An existing one
    // is used again, and its count then covers the additional view.
    if (s_AchievementPresenter == nullptr)
        s_AchievementPresenter = std::make_unique<GameCenterViewPresenter>(s_AchievementPresenter);
    // With an empty leaderboard name Show does not apply the time scope, so the 0 has no effect.
    s_AchievementPresenter->Show(GKGameCenterViewControllerStateAchievements, std::string(), 0);
}

void GameCenter::ShowLeaderboardUI(const std::string& category, int32_t timeScope)
{
    if (!HasGameKitClass(kLeaderboardViewControllerClass))
        return;
    if (s_LeaderboardPresenter == nullptr)
        s_LeaderboardPresenter = std::make_unique<GameCenterViewPresenter>(s_LeaderboardPresenter);
    s_LeaderboardPresenter->Show(GKGameCenterViewControllerStateLeaderboards, category, timeScope);
}

void GameCenter::ResetAllAchievements()
{
    if (!HasGameKitClass(kAchievementClass))
        return;
    // The script learns the outcome through the queued callback, 1 for success and 0 for an error.
    GKAchievement::resetAchievementsWithCompletionHandler(
        [](const PlatformError* error) { QueueGameCenterCallback("TriggerResetAchievementCallback", error == nullptr ? 1 : 0); });
}

namespace
{
// Runs on the kit's completion thread.
void LoadLeaderboardScores(const std::shared_ptr<GKLeaderboard>& leaderboard, std::shared_ptr<GameCenterLeaderboard::Target> target, ScoreLoadMode mode)
{
    GKLeaderboard* board = leaderboard.get();
    board->loadScoresWithCompletionHandler([board, target, mode](const std::vector<std::shared_ptr<GKScore>>* scores, const PlatformError* error) {
        GameCenterThreadScope scope;
        if (!scope.attached())
            return;
        ScriptingClass* recordClass = RecordClass(&CommonScriptingClasses::gcScoreData);
        if (recordClass == nullptr)
            return;
        // Zero on any failure, so the array below is made in every case and platform mode can hand
        // over an empty one.
        const int count = scores != nullptr && error == nullptr ? int(scores->size()) : 0;
        ScriptingArray* array = ScriptingArrayNew(recordClass, sizeof(GcScoreData), count);
        if (error != nullptr || scores == nullptr)
        {
            SystemLog("Failed to load scores %s\n", Describe(error).c_str());
            // Only a leaderboard query needs a failure answer here; platform mode is answered at
            // the end with the empty array.
            if (mode == ScoreLoadMode::kLeaderboard)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const GKScore& score = *(*scores)[size_t(i)];
                SystemLog("Nr %d: %s - %s - %s\n", i, score.playerID().c_str(), score.formattedValue().c_str(), std::to_string(score.date()).c_str());
                *static_cast<GcScoreData*>(ScriptingArrayElementAddress(array, i, sizeof(GcScoreData))) = FillScoreData(score);
            }
            if (mode == ScoreLoadMode::kLeaderboard && target != nullptr)
            {
                // Held until the managed object has been filled, so Clear on another thread waits
                // and the handle cannot be freed halfway. The mutex is not recursive, so nothing
                // invoked here may come back to Clear or SetCallbackTarget for this query on the
                // same thread.
                std::lock_guard<std::mutex> lock(target->mutex);
                // A handle of 0 means the query was cleared while the scores were on their way;
                // they are dropped and no callback is queued.
                if (target->handle != 0)
                {
                    ScriptingObject* managed = ScriptingGCHandleGetTarget(target->handle);
                    InvokeGameCenterObject(managed, "SetScores", array);
                    SetLeaderboardDetails(*board, managed);
                    // Queued last, so that scores, range and title are in place when the script is
                    // told.
                    QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
                }
            }
        }
        if (mode == ScoreLoadMode::kPlatform)
            InvokeGameCenterPlatform("ScoreLoaderCallbackWrapper", array);
    });
}
} // namespace

// The target is shared with the completions, so it stays valid for an answer that arrives after
// this object is gone.
GameCenterLeaderboard::GameCenterLeaderboard() : m_Target(std::make_shared<Target>())
{
}

GameCenterLeaderboard::~GameCenterLeaderboard()
{
    // Frees the handle and sets it to 0, which is how a late completion learns that there is no
    // object left to fill.
    Clear();
}

void GameCenterLeaderboard::Create(const std::vector<std::string>* playerIDs)
{
    // Null means a board with no player list, which is not the same as passing an empty list. An
    // earlier board is replaced.
    m_Leaderboard = playerIDs != nullptr ? std::make_shared<GKLeaderboard>(*playerIDs) : std::make_shared<GKLeaderboard>();
}

void GameCenterLeaderboard::SetCallbackTarget(ScriptingObject* target)
{
    std::lock_guard<std::mutex> lock(m_Target->mutex);
    // The old handle is freed before it is overwritten, otherwise it would keep its object
    // referenced. Passing null just detaches the current one.
    if (m_Target->handle != 0)
        ScriptingGCHandleFree(m_Target->handle);
    m_Target->handle = target != nullptr ? ScriptingGCHandleNew(target) : 0;
}

void GameCenterLeaderboard::SetQuery(const std::string& category, int32_t rangeStart, int32_t rangeLength, int32_t playerScope, int32_t timeScope)
{
    // Create has to come first; without a board, or without the kit's class, the query is ignored
    // and no callback follows.
    if (m_Leaderboard == nullptr || !HasGameKitClass(kLeaderboardClass))
        return;
    m_Leaderboard->setCategory(category);
    m_Leaderboard->setTimeScope(timeScope);
    m_Leaderboard->setPlayerScope(playerScope);
    m_Leaderboard->setRange({uint64_t(rangeStart), uint64_t(rangeLength)});
    // Comes last because the load works from the settings made above.
    LoadLeaderboardScores(m_Leaderboard, m_Target, ScoreLoadMode::kLeaderboard);
}

bool GameCenterLeaderboard::IsLoading() const
{
    // False before Create and after Clear, when there is no board to ask.
    return m_Leaderboard != nullptr && m_Leaderboard->isLoading();
}

void GameCenterLeaderboard::Clear()
{
    m_Leaderboard.reset();
    std::lock_guard<std::mutex> lock(m_Target->mutex);
    if (m_Target->handle != 0)
        ScriptingGCHandleFree(m_Target->handle);
    // Set to 0 after the free so that a second Clear, such as the one from the destructor, does
    // not free it again. The target itself stays, so the object can be set up anew.
    m_Target->handle = 0;
}

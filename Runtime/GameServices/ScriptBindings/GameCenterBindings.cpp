/*
 * Connects the managed platform and leaderboard classes to the native code. The platform functions
 * convert their arguments and forward to the one GameCenter object. The leaderboard functions
 * instead manage a native query per managed object, whose pointer lives in that object's first
 * field: a load replaces it, Dispose frees it. Registration publishes the functions under their
 * managed names and installs the hook that delivers queued results.
 */
#include "Runtime/GameServices/ScriptBindings/GameCenterBindings.h"

#include <string>
#include <vector>

#include "Runtime/GameServices/GameCenter.h"
#include "Runtime/GameServices/GameCenterCallbackQueue.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Passes the length explicitly, so a zero character inside the text does not cut it short. The
// length counts bytes, not characters: a UTF-8 "é" counts as 2.
ScriptingString* ToManaged(const std::string& text)
{
    return ScriptingStringNewLength(text.data(), int(text.size()));
}

// Copies the managed strings into native ones, keeping order and duplicates, so the result no
// longer depends on the managed array. An array of length 0 gives an empty list.
std::vector<std::string> StringList(ScriptingArray* array)
{
    std::vector<std::string> strings;
    const int count = ScriptingArrayLength(array);
    for (int i = 0; i < count; ++i)
        strings.push_back(ScriptingStringArgToStdString(ScriptingArrayGetString(array, i)));
    return strings;
}

void GameCenterPlatform_Internal_Authenticate()
{
    GetGameCenter().Authenticate();
}

ScriptingBool GameCenterPlatform_Internal_Authenticated()
{
    return ToScriptingBool(GetGameCenter().IsAuthenticated());
}

ScriptingString* GameCenterPlatform_Internal_UserName()
{
    return ToManaged(GetGameCenter().GetLocalUserName());
}

ScriptingString* GameCenterPlatform_Internal_UserID()
{
    return ToManaged(GetGameCenter().GetLocalUserID());
}

ScriptingBool GameCenterPlatform_Internal_Underage()
{
    return ToScriptingBool(GetGameCenter().IsUnderage());
}

// Must run on the main thread, because the getter may have to make an empty texture. Scripts
// receive the texture's managed wrapper, not the native pointer.
ScriptingObject* GameCenterPlatform_Internal_UserImage()
{
    return GetOrCreateScriptingWrapper(GetGameCenter().GetLocalUserImage());
}

void GameCenterPlatform_Internal_LoadFriends()
{
    GetGameCenter().LoadFriends();
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    GetGameCenter().LoadAchievementDescriptions();
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    GetGameCenter().LoadAchievements();
}

void GameCenterPlatform_Internal_ReportProgress(ScriptingString* identifier, double percent)
{
    GetGameCenter().ReportProgress(ScriptingStringArgToStdString(identifier), percent);
}

void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingString* category)
{
    GetGameCenter().ReportScore(score, ScriptingStringArgToStdString(category));
}

void GameCenterPlatform_Internal_LoadScores(ScriptingString* category)
{
    GetGameCenter().LoadScores(ScriptingStringArgToStdString(category));
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GetGameCenter().ShowAchievementsUI();
}

// The script call carries no arguments, so the empty category selects the default leaderboard and
// the time scope is always 2. Internal_ShowSpecificLeaderboardUI takes both from the script.
void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GetGameCenter().ShowLeaderboardUI(std::string(), 2);
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArray* userIDs)
{
    GetGameCenter().LoadUsers(StringList(userIDs));
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    GetGameCenter().ResetAllAchievements();
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(ScriptingBool value)
{
    // Any nonzero value counts as true.
    GetGameCenter().SetShowCompletionBanner(value != 0);
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingString* leaderboardID, int32_t timeScope)
{
    GetGameCenter().ShowLeaderboardUI(ScriptingStringArgToStdString(leaderboardID), timeScope);
}

// The managed GcLeaderboard's first field holds its query.
GameCenterLeaderboard*& QueryField(ScriptingObject* self)
{
    // Skips the object header to reach the first field. The managed class must therefore keep the
    // pointer as its first field; another field placed before it would be read, and overwritten,
    // as a query pointer. Returning a reference lets callers store into the managed object
    // directly.
    return *reinterpret_cast<GameCenterLeaderboard**>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize);
}

// Frees the native query owned by the managed object. Calling it again, or before any load, does
// nothing, since the field is then null.
void ClearQuery(ScriptingObject* self)
{
    GameCenterLeaderboard*& query = QueryField(self);
    if (query != nullptr)
    {
        // Cleared before the delete, so that an answer still on its way finds nobody to report to.
        query->Clear();
        delete query;
    }
    // Without this reset, a later Loading or Dispose would use the deleted query.
    query = nullptr;
}

// A second load on one managed leaderboard releases the query of the first.
GameCenterLeaderboard& NewQuery(ScriptingObject* self, const std::vector<std::string>* playerIDs)
{
    ClearQuery(self);
    auto* query = new GameCenterLeaderboard();
    // Stored in the managed object at once, which owns it from here on: the next load or Dispose
    // deletes it.
    QueryField(self) = query;
    // The request has to exist and its target has to be set before the caller runs SetQuery, which
    // starts the load. The returned reference is good only until the next ClearQuery on the same
    // object.
    query->Create(playerIDs);
    query->SetCallbackTarget(self);
    return *query;
}

void GcLeaderboard_Internal_LoadScores(ScriptingObject* self, ScriptingString* category, int32_t from, int32_t count, int32_t userScope,
                                       int32_t timeScope)
{
    // The null list asks for all players. SetQuery takes the player scope before the time scope,
    // the same order as the script's arguments.
    NewQuery(self, nullptr).SetQuery(ScriptingStringArgToStdString(category), from, count, userScope, timeScope);
}

void GcLeaderboard_Internal_LoadScoresWithUsers(ScriptingObject* self, ScriptingString* category, int32_t timeScope, ScriptingArray* userIDs)
{
    // A named local, because NewQuery takes the list's address; it lives until this function
    // returns.
    const std::vector<std::string> playerIDs = StringList(userIDs);
    // The script supplies no range or player scope here, so they are fixed: start 1, length 10,
    // scope 0.
    NewQuery(self, &playerIDs).SetQuery(ScriptingStringArgToStdString(category), 1, 10, 0, timeScope);
}

ScriptingBool GcLeaderboard_Loading(ScriptingObject* self)
{
    // The field is null before the first load and after Dispose, and both cases report false.
    const GameCenterLeaderboard* query = QueryField(self);
    return ToScriptingBool(query != nullptr && query->IsLoading());
}

// Releases the native query, which the managed object holds only as a raw pointer. The object can
// load again afterwards, as NewQuery accepts an empty field.
void GcLeaderboard_Dispose(ScriptingObject* self)
{
    ClearQuery(self);
}

} // namespace

// Class prefixes that the compiler joins to the method name beside them, so each entry below is a
// single literal of the form "namespace.class::method".
#define GAME_CENTER_PLATFORM "ZolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "ZolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

// Appends one entry per internal call and leaves those already in the list in place. The text must
// match the managed class and method name exactly, and the function's parameters must match the
// managed declaration in order and type; a change on one side needs the same change on the other.
void AppendGameCenterBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {GAME_CENTER_PLATFORM "Internal_Authenticate", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_Authenticate>()},
                                        {GAME_CENTER_PLATFORM "Internal_Authenticated", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_Authenticated>()},
                                        {GAME_CENTER_PLATFORM "Internal_UserName", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_UserName>()},
                                        {GAME_CENTER_PLATFORM "Internal_UserID", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_UserID>()},
                                        {GAME_CENTER_PLATFORM "Internal_Underage", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_Underage>()},
                                        {GAME_CENTER_PLATFORM "Internal_UserImage", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_UserImage>()},
                                        {GAME_CENTER_PLATFORM "Internal_LoadFriends", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_LoadFriends>()},
                                        {GAME_CENTER_PLATFORM "Internal_LoadAchievementDescriptions",
                                         ScriptingInternalCallEntry<&GameCenterPlatform_Internal_LoadAchievementDescriptions>()},
                                        {GAME_CENTER_PLATFORM "Internal_LoadAchievements", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_LoadAchievements>()},
                                        {GAME_CENTER_PLATFORM "Internal_ReportProgress", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ReportProgress>()},
                                        {GAME_CENTER_PLATFORM "Internal_ReportScore", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ReportScore>()},
                                        {GAME_CENTER_PLATFORM "Internal_LoadScores", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_LoadScores>()},
                                        {GAME_CENTER_PLATFORM "Internal_ShowAchievementsUI", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ShowAchievementsUI>()},
                                        {GAME_CENTER_PLATFORM "Internal_ShowLeaderboardUI", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ShowLeaderboardUI>()},
                                        {GAME_CENTER_PLATFORM "Internal_LoadUsers", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_LoadUsers>()},
                                        {GAME_CENTER_PLATFORM "Internal_ResetAllAchievements", ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ResetAllAchievements>()},
                                        {GAME_CENTER_PLATFORM "Internal_ShowDefaultAchievementBanner",
                                         ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ShowDefaultAchievementBanner>()},
                                        {GAME_CENTER_PLATFORM "Internal_ShowSpecificLeaderboardUI",
                                         ScriptingInternalCallEntry<&GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>()},
                                        {GC_LEADERBOARD "Internal_LoadScores", ScriptingInternalCallEntry<&GcLeaderboard_Internal_LoadScores>()},
                                        {GC_LEADERBOARD "Internal_LoadScoresWithUsers", ScriptingInternalCallEntry<&GcLeaderboard_Internal_LoadScoresWithUsers>()},
                                        {GC_LEADERBOARD "Loading", ScriptingInternalCallEntry<&GcLeaderboard_Loading>()},
                                        {GC_LEADERBOARD "Dispose", ScriptingInternalCallEntry<&GcLeaderboard_Dispose>()},
                                    });
}

#undef GAME_CENTER_PLATFORM
#undef GC_LEADERBOARD

void RegisterGameServicesScriptingBindings()
{
    AddInternalCallFamilies<&AppendGameCenterBindings>();
    // Installs the consumer of the callback queue. Without this hook, results would be queued but
    // never reach the scripts. The current hooks are read, given this one entry and set back,
    // rather than built from nothing.
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::deliverGameServicesResult,
                                     &DeliverGameCenterCallback));
}

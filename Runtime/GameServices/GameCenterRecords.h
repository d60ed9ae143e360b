#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Mono/ScriptingTypes.h"

class GKScore;

// The managed records' layouts (ZolvaEngine.SocialPlatforms.GameCenter.Gc…Data), filled field by
// field on the native side.
struct GcUserProfileData
{
    ScriptingString* userName;
    ScriptingString* userID;
    int32_t isFriend;
    ScriptingObject* image;
};
static_assert(sizeof(GcUserProfileData) == 32, "GcUserProfileData is 32 bytes");

struct GcAchievementDescriptionData
{
    ScriptingString* identifier;
    ScriptingString* title;
    ScriptingObject* image;
    ScriptingString* achievedDescription;
    ScriptingString* unachievedDescription;
    int32_t hidden;
    int32_t points;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48, "GcAchievementDescriptionData is 48 bytes");

struct GcAchievementData
{
    ScriptingString* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
static_assert(sizeof(GcAchievementData) == 32, "GcAchievementData is 32 bytes");

struct GcScoreData
{
    ScriptingString* category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingString* formattedValue;
    ScriptingString* playerID;
    int32_t rank;
};
static_assert(sizeof(GcScoreData) == 48, "GcScoreData is 48 bytes");

// The 64-bit value in two halves, the dates in whole seconds. The thread must be attached.
GcScoreData FillScoreData(const GKScore& score);

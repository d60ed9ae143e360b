#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// Calls of the managed platform class (ZolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform)
// and of a leaderboard query's managed object, by method name, on the calling thread. A thread
// that is not attached to the managed runtime is attached for the call. An escaping exception is
// logged and ignored.
void InvokeGameCenterPlatform(const char* method);
void InvokeGameCenterPlatform(const char* method, int32_t argument);
void InvokeGameCenterPlatform(const char* method, ScriptingArray* array);
void InvokeGameCenterPlatform(const char* method, ScriptingObject* object, int32_t argument);
// The record's address is read during the call.
void InvokeGameCenterPlatformWithRecord(const char* method, void* record, int32_t argument);
void InvokeGameCenterObject(ScriptingObject* target, const char* method, void* record);
void InvokeGameCenterObject(ScriptingObject* target, const char* method, ScriptingArray* array);
void InvokeGameCenterObject(ScriptingObject* target, const char* method, ScriptingString* text);
void InvokeGameCenterObjectWithUInt(ScriptingObject* target, const char* method, uint32_t value);

// Attaches the calling thread to the managed runtime for the scope, unless it already is (the
// main thread). attached() is false when no attachment slot was free: no managed call may run.
class GameCenterThreadScope
{
public:
    GameCenterThreadScope();
    ~GameCenterThreadScope();
    GameCenterThreadScope(const GameCenterThreadScope&) = delete;
    GameCenterThreadScope& operator=(const GameCenterThreadScope&) = delete;
    bool attached() const { return m_Attached; }

private:
    bool m_Attached = false;
    bool m_Detach = false;
};

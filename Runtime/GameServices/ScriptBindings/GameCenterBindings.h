#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of ZolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard.
void AppendGameCenterBindings(InternalCallBindingList& bindings);

// Adds the calls' registration to the list the scripting runtime runs when it starts, and hands
// the player loop the per-frame delivery of queued results. Call once, before the runtime starts.
void RegisterGameServicesScriptingBindings();

#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"

#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/Player/PlayerStartup.h"

void RegisterImmediateGUIPlayerHooks()
{
    PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    hooks.initializeImmediateGUI = &InitializeGUIState;
    hooks.cleanupImmediateGUI = &CleanupGUIState;
    hooks.resetDefaultGUIFont = [] { GUIStyle::SetDefaultFont(0); };
}

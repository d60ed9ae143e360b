/*
 * Puts the immediate-mode GUI's functions into the player's hook table and, in a later case of the
 * same switch, adds its script calls. The per-frame hooks look the dispatcher up on every call
 * instead of capturing it, so they may run before it is made or after it is freed.
 */
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"

#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIBindings.h"
#include "Runtime/ImmediateGUI/ScriptGUI/ScriptGUIRegistration.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/Player/PlayerStartup.h"

void RegisterImmediateGUIPlayerHooks()
{
    // Start from the current table and change only the GUI's entries: the whole table is written
    // back below, and a fresh one would drop the other subsystems' hooks.
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.initializeImmediateGUI = &GUIDispatcher::Initialize;
    hooks.cleanupImmediateGUI = &GUIDispatcher::Cleanup;
    hooks.resetDefaultGUIFont = [] { GUIStyle::SetDefaultFont(0); };
    hooks.processGUIEvents = [] {
        if (GUIDispatcher* dispatcher = GUIDispatcher::Get())
            dispatcher->ProcessQueuedEvents();
    };
    hooks.guiUsedMouseEvent = [] {
        const GUIDispatcher* dispatcher = GUIDispatcher::Get();
        return dispatcher != nullptr && dispatcher->GetMouseUsed();
    };
    hooks.repaintGUI = [] {
        if (GUIDispatcher* dispatcher = GUIDispatcher::Get())
            dispatcher->Repaint();
    };
    SetPlayerSubsystemHooks(hooks);
}

void RegisterImmediateGUI(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kHooks:
            RegisterImmediateGUIPlayerHooks();
            RegisterScriptGUI();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterImmediateGUIScriptingBindings();
            break;
        case RegistrationStage::kClasses:
        case RegistrationStage::kModules:
            break;
    }
}

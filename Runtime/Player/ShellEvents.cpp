/*
 * Holds events flagged by the application shell until PumpPendingMainThreadEvents delivers them,
 * either to static managed methods or as pause messages to active game objects. Each event is a
 * flag, so repeats before a pump merge into one delivery.
 */
#include "Runtime/Player/ShellEvents.h"

#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/MessageHandler.h"

namespace
{
PendingShellEvents s_Events;
void (*s_InvokeManagedStatic)(const char*, const char*) = nullptr;

// Clears the flag even when no invoker is set, so such an event is dropped, not kept for later.
void InvokeIfSet(bool& flag, const char* className, const char* methodName)
{
    if (flag && s_InvokeManagedStatic != nullptr)
        s_InvokeManagedStatic(className, methodName);
    flag = false;
}

void SendApplicationPause(bool paused)
{
    MessageArgument argument = MessageArgument::Bool(paused);
    SendMessageToAllActiveGameObjects(kApplicationPause, argument);
}
} // namespace

PendingShellEvents& GetPendingShellEvents()
{
    return s_Events;
}

void SetManagedStaticInvoker(void (*invoke)(const char* className, const char* methodName))
{
    s_InvokeManagedStatic = invoke;
}

void PumpPendingMainThreadEvents()
{
    InvokeIfSet(s_Events.displaysChanged, "Display", "FireDisplaysUpdated");
    InvokeIfSet(s_Events.bannerClicked, "ADBannerView", "FireBannerWasClicked");
    InvokeIfSet(s_Events.bannerLoaded, "ADBannerView", "FireBannerWasLoaded");
    InvokeIfSet(s_Events.interstitialLoaded, "ADInterstitialAd", "FireInterstitialWasLoaded");
    // Pause goes before resume: if both are pending, objects receive true, then false, and end up
    // unpaused.
    if (s_Events.willPause)
    {
        SendApplicationPause(true);
        s_Events.willPause = false;
    }
    if (s_Events.didResume)
    {
        SendApplicationPause(false);
        s_Events.didResume = false;
    }
}

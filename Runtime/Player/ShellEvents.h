#pragma once

// Callbacks of the shell that must reach scripts only set a flag here; the player loop turns
// the flags into script calls at one fixed point of the frame. Main thread only.
struct PendingShellEvents
{
    bool displaysChanged = false;
    bool bannerClicked = false;
    bool bannerLoaded = false;
    bool interstitialLoaded = false;
    bool willPause = false;
    bool didResume = false;
};
PendingShellEvents& GetPendingShellEvents();

// Invokes a managed static method without arguments (class name, method name); installed by the
// scripting layer. Without it the display and advertising flags are only cleared.
void SetManagedStaticInvoker(void (*invoke)(const char* className, const char* methodName));

// The display and advertising flags invoke their managed methods; then "OnApplicationPause"
// with true for willPause and with false for didResume, in that order. Every flag is cleared.
void PumpPendingMainThreadEvents();

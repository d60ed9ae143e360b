/*
 * Keeps the screen's size, orientation, rotation mask and pending resolution request, and passes
 * changes on through a hook table. The base class holds a request in its own fields, while the
 * iPhone class also mirrors it into s_State, which is handed out by reference. A surface change
 * enters through OnSurfaceSizeChanged, which reconciles the reported orientation with the aspect
 * and then settles the rendering size. One manager instance exists between InitializeScreenManager
 * and CleanupScreenManager.
 */
#include "Runtime/Player/ScreenManager.h"

#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

namespace
{
// Lives outside the manager object, so CleanupScreenManager leaves it as it is;
// ResetIPhoneScreenState restores the defaults.
IPhoneScreenState s_State;
constinit HookTable<ScreenManagerHooks> s_Hooks;
ScreenManagerIPhone* s_ScreenManager = nullptr;
bool s_IdleTimerEnabled = true;

bool IsPortraitFamily(int32_t orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscapeFamily(int32_t orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

void ScreenManager::RequestResolution(int32_t newWidth, int32_t newHeight, int32_t newFullscreen, int32_t refreshRate)
{
    requestedWidth = newWidth;
    requestedHeight = newHeight;
    requestedFullscreen = newFullscreen;
    requestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    // In each field -1 means "keep the current value": a request of 1280, -1, -1, -1 on a 1136x640
    // screen calls ChangeResolution with 1280x640.
    if (requestedWidth == -1 && requestedHeight == -1 && requestedFullscreen == -1 && requestedRefreshRate == -1)
        return false;
    const int32_t newWidth = requestedWidth != -1 ? requestedWidth : GetWidth();
    const int32_t newHeight = requestedHeight != -1 ? requestedHeight : GetHeight();
    const bool newFullscreen = requestedFullscreen != -1 ? requestedFullscreen == 1 : IsFullscreen();
    const int32_t rate = requestedRefreshRate != -1 ? requestedRefreshRate : GetCurrentResolution().refreshRate;
    ChangeResolution(newWidth, newHeight, newFullscreen, rate);
    // Clearing all four marks the request as consumed, whatever ChangeResolution answered, so the
    // next call returns false.
    requestedWidth = requestedHeight = requestedFullscreen = requestedRefreshRate = -1;
    return true;
}

Resolution ScreenManager::GetCurrentResolution()
{
    return Resolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCursorInWindow(bool inWindow)
{
    cursorInWindow = inWindow;
    // Sends the unchanged visibility through the virtual setter again, so that an override can
    // react to the pointer entering or leaving.
    SetCursorVisible(IsCursorVisible());
}

void ScreenManager::SetScreenSize(float newWidth, float newHeight)
{
    // Adding one half before truncation rounds to the nearest pixel, 639.5 giving 640; sizes must
    // not be negative, since the conversion goes through an unsigned type.
    width = int32_t(uint32_t(newWidth + 0.5f));
    height = int32_t(uint32_t(newHeight + 0.5f));
}

void ScreenManager::SetOrientationAllowed(int32_t bits, bool allowed)
{
    if (allowed)
        autorotationMask |= bits;
    else
        autorotationMask &= ~bits;
    s_Hooks.Get().attemptRotation();
}

void ScreenManager::SetCursorLockAllowed(bool allowed)
{
    cursorLockAllowed = allowed;
    // Withdrawing the permission also drops a lock already held; granting it does not restore one.
    if (!allowed)
        SetCursorLockMode(0);
}

void ScreenManager::ApplyAutorotationFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    SetOrientationAllowed(1, settings->GetAllowedAutorotation(0));
    SetOrientationAllowed(2, settings->GetAllowedAutorotation(1));
    // The mask bit is 1 << (orientation - 1), so settings index 2 is landscape right (bit 8) and
    // index 3 landscape left (bit 4), the same crossed order as in
    // RequestOrientationFromPlayerSettings.
    SetOrientationAllowed(8, settings->GetAllowedAutorotation(2));
    SetOrientationAllowed(4, settings->GetAllowedAutorotation(3));
}

void ScreenManager::RequestOrientationFromPlayerSettings(int32_t value)
{
    switch (value)
    {
        case 0:
            RequestOrientation(kPortrait);
            break;
        case 1:
            RequestOrientation(kPortraitUpsideDown);
            break;
        case 2:
            RequestOrientation(kLandscapeRight);
            break;
        case 3:
            RequestOrientation(kLandscapeLeft);
            break;
        default:
            break;
    }
}

IPhoneScreenState& GetIPhoneScreenState()
{
    return s_State;
}

void ResetIPhoneScreenState()
{
    s_State = IPhoneScreenState();
}

void ScreenManagerIPhone::RequestResolution(int32_t newWidth, int32_t newHeight, int32_t newFullscreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(newWidth, newHeight, newFullscreen, refreshRate);
    s_State.requestedWidth = newWidth;
    s_State.requestedHeight = newHeight;
    // Only the copy in s_State is turned: 1280x720 requested in portrait becomes 720x1280 there,
    // while the base fields keep 1280x720.
    MatchRequestedSizeToOrientation(GetOrientationToApply());
}

Resolution ScreenManagerIPhone::GetCurrentResolution()
{
    return Resolution{s_State.width, s_State.height, 60};
}

int32_t ScreenManagerIPhone::GetSleepTimeout()
{
    // Only on or off is remembered, so a timeout set to 30 reads back as 15.
    return s_IdleTimerEnabled ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout)
{
    s_IdleTimerEnabled = timeout != -1;
    s_Hooks.Get().setIdleTimerEnabled(s_IdleTimerEnabled);
}

int32_t ScreenManagerIPhone::GetWidth()
{
    return s_State.width;
}

int32_t ScreenManagerIPhone::GetHeight()
{
    return s_State.height;
}

float ScreenManagerIPhone::GetDPI()
{
    return ZolvaGetScreenDPI();
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    s_State.requestedOrientation = orientation;
    // Autorotation belongs to neither the portrait nor the landscape family, so the size is
    // matched to the orientation the screen has now.
    MatchRequestedSizeToOrientation(orientation == kAutorotation ? s_State.orientation : orientation);
}

int32_t ScreenManagerIPhone::GetScreenOrientation()
{
    return s_State.orientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

int32_t ScreenManagerIPhone::GetOrientationToApply()
{
    return s_State.requestedOrientation == kAutorotation ? s_State.orientation : s_State.requestedOrientation;
}

bool ScreenManagerIPhone::IsAutorotationRequested()
{
    return s_State.requestedOrientation == kAutorotation;
}

int32_t ScreenManagerIPhone::OnSurfaceSizeChanged(uint32_t newWidth, uint32_t newHeight, int32_t orientation)
{
    s_State.surfaceWidth = int32_t(newWidth);
    s_State.surfaceHeight = int32_t(newHeight);
    s_State.orientation = orientation;
    // With an unknown orientation only the surface size and the orientation are recorded; the
    // rendering size and the requests stay as they were.
    if (orientation == kOrientationUnknown)
        return 0;
    // An orientation that contradicts the aspect moves one step along portrait, landscape left,
    // upside down, landscape right and back to portrait. A 1136x640 surface reported as portrait
    // becomes landscape left; a square one keeps what was reported.
    if (newHeight < newWidth)
    {
        if (orientation == kPortrait)
            orientation = kLandscapeLeft;
        else if (orientation == kPortraitUpsideDown)
            orientation = kLandscapeRight;
    }
    else if (newWidth < newHeight)
    {
        if (orientation == kLandscapeLeft)
            orientation = kPortraitUpsideDown;
        else if (orientation == kLandscapeRight)
            orientation = kPortrait;
    }
    s_State.orientation = orientation;
    MatchRequestedSizeToOrientation(orientation);
    // A fixed request follows the corrected orientation, but autorotation must stay in place or
    // the screen would stop following the device.
    if (s_State.requestedOrientation != kAutorotation)
        s_State.requestedOrientation = orientation;
    // Must come after the matching above, which may have swapped the requested sides; a side
    // without a positive request takes the surface's size.
    s_State.width = s_State.requestedWidth > 0 ? s_State.requestedWidth : int32_t(newWidth);
    s_State.height = s_State.requestedHeight > 0 ? s_State.requestedHeight : int32_t(newHeight);
    return orientation;
}

void ScreenManagerIPhone::SetCurrentSize(uint32_t newWidth, uint32_t newHeight)
{
    s_State.width = int32_t(newWidth);
    s_State.height = int32_t(newHeight);
    s_Hooks.Get().setWindowRect(0.0f, 0.0f, float(newWidth), float(newHeight));
}

void ScreenManagerIPhone::MatchRequestedSizeToOrientation(int32_t orientation)
{
    // Both sides must be set before they can be compared or swapped, which keeps the -1 defaults
    // out. Equal sides and an unknown orientation also leave the size alone.
    if (s_State.requestedWidth <= 0 || s_State.requestedHeight <= 0)
        return;
    if ((IsPortraitFamily(orientation) && s_State.requestedHeight < s_State.requestedWidth) ||
        (IsLandscapeFamily(orientation) && s_State.requestedWidth < s_State.requestedHeight))
        std::swap(s_State.requestedWidth, s_State.requestedHeight);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    // A null result is not remembered as final, so the next call asks the hook again.
    if (lowerResBlitTexture == nullptr)
        lowerResBlitTexture = s_Hooks.Get().createLowerResBlitTexture();
    return lowerResBlitTexture;
}

void SetScreenManagerHooks(const ScreenManagerHooks& hooks)
{
    s_Hooks.Set(hooks);
}

void InitializeScreenManager()
{
    // A repeated call keeps the existing instance and its state.
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManagerIPhone();
}

void CleanupScreenManager()
{
    delete s_ScreenManager;
    // Nulling the pointer makes a second clean-up harmless and lets InitializeScreenManager create
    // a new instance.
    s_ScreenManager = nullptr;
}

ScreenManagerIPhone& GetScreenManager()
{
    // Valid only while the instance exists; callers that may run before start-up or after clean-up
    // need GetScreenManagerPtr, which gives null then.
    return *s_ScreenManager;
}

ScreenManagerIPhone* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

void ApplyOrientationFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (s_ScreenManager == nullptr || settings == nullptr)
        return;
    // The allowed set goes first, so the mask is already filled when autorotation is requested.
    s_ScreenManager->ApplyAutorotationFromPlayerSettings();
    if (settings->defaultScreenOrientation == 4)
        s_ScreenManager->RequestOrientation(kAutorotation);
    else
        s_ScreenManager->RequestOrientationFromPlayerSettings(settings->defaultScreenOrientation);
}

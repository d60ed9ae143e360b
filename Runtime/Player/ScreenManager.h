#pragma once

#include <cstdint>
#include <vector>

class LowerResBlitTexture;

enum Orientation
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutorotation = 5
};

struct Resolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

// The engine's one record of the screen: the rendering size, orientation and what automatic
// rotation may choose, a pending resolution request and the cursor flags. Main thread only.
class ScreenManager
{
public:
    virtual ~ScreenManager() = default;

    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate);
    // Applies a pending request through ChangeResolution; false when nothing was pending.
    virtual bool ApplyRequestedResolution();
    virtual bool ChangeResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) { return false; }
    virtual std::vector<Resolution> GetSupportedResolutions() { return {}; }
    virtual Resolution GetDisplayResolution() { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution();
    virtual bool IsCursorVisible() { return true; }
    virtual void SetCursorVisible(bool visible) {}
    virtual int32_t GetCursorLockMode() { return 0; }
    virtual void SetCursorLockMode(int32_t mode) {}
    virtual int32_t GetSleepTimeout() { return -1; }
    virtual void SetSleepTimeout(int32_t timeout) {}
    virtual bool IsCursorInWindow() { return cursorInWindow; }
    virtual void SetCursorInWindow(bool inWindow);
    virtual int32_t GetWidth() { return width; }
    virtual int32_t GetHeight() { return height; }
    virtual float GetDPI() { return 0.0f; }
    virtual bool IsFullscreen() { return fullscreen; }
    virtual bool IsStereoscopic() { return false; }
    virtual void RequestOrientation(int32_t orientation) { requestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() { return screenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation) { screenOrientation = orientation; }
    virtual void SetScreenSize(float newWidth, float newHeight);
    // Sets (allowed) or clears the mask bits, then asks the shell to re-evaluate the orientation.
    virtual void SetOrientationAllowed(int32_t bits, bool allowed);

    void SetCursorLockAllowed(bool allowed);
    bool GetCursorLockAllowed() const { return cursorLockAllowed; }
    int32_t GetAutorotationMask() const { return autorotationMask; }
    int32_t GetRequestedOrientationValue() const { return requestedOrientation; }
    void ApplyAutorotationFromPlayerSettings();
    // 0, 1, 2, 3 request Portrait, PortraitUpsideDown, LandscapeRight, LandscapeLeft; other values
    // request nothing.
    void RequestOrientationFromPlayerSettings(int32_t value);
    // The texture a lower-resolution rendering is drawn onto the display with: made on the first
    // request (through the hooks; null while none is installed) and never destroyed.
    LowerResBlitTexture* GetLowerResBlitTexture();

protected:
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t requestedFullscreen = -1;
    int32_t requestedRefreshRate = -1;
    bool cursorLockAllowed = true;
    bool cursorInWindow = false;
    bool fullscreen = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t autorotationMask = 0;
    int32_t screenOrientation = kPortrait;
    int32_t requestedOrientation = 0;
    LowerResBlitTexture* lowerResBlitTexture = nullptr;
};

// The size and orientation record the shell reads and writes when its view changes.
struct IPhoneScreenState
{
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t orientation = 0;
    int32_t requestedOrientation = 0;
};
IPhoneScreenState& GetIPhoneScreenState();
void ResetIPhoneScreenState();

// The device screen: its size and orientation live in IPhoneScreenState, the shell builds its
// surface at the requested size and reports back.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override;
    bool ChangeResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override { return true; }
    Resolution GetCurrentResolution() override;
    int32_t GetSleepTimeout() override;
    void SetSleepTimeout(int32_t timeout) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetDPI() override;
    void RequestOrientation(int32_t orientation) override;
    int32_t GetScreenOrientation() override;
    // Only the shell changes the orientation; this prints a warning.
    void SetScreenOrientation(int32_t orientation) override;

    int32_t GetOrientationToApply();
    bool IsAutorotationRequested();
    // The view's new size in pixels and content orientation; answers the orientation corrected
    // for the aspect.
    int32_t OnSurfaceSizeChanged(uint32_t width, uint32_t height, int32_t orientation);
    void SetCurrentSize(uint32_t width, uint32_t height);
    void MatchRequestedSizeToOrientation(int32_t orientation);
};

// What the screen manager tells the shell and the cameras; null entries do nothing.
struct ScreenManagerHooks
{
    void (*attemptRotation)() = nullptr;
    void (*setIdleTimerEnabled)(bool enabled) = nullptr;
    void (*setWindowRect)(float x, float y, float width, float height) = nullptr;
    // Makes the blit texture (the texture classes sit above the screen manager).
    LowerResBlitTexture* (*createLowerResBlitTexture)() = nullptr;
};
void SetScreenManagerHooks(const ScreenManagerHooks& hooks);

void InitializeScreenManager();
void CleanupScreenManager();
ScreenManagerIPhone& GetScreenManager();
ScreenManagerIPhone* GetScreenManagerPtr();

// Start-up orientation: the allowed set from the player settings, then the default orientation
// (4 asks to follow the device).
void ApplyOrientationFromPlayerSettings();

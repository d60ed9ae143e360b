#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UITouch.h"

class UIApplication;

// A rendering context of the OpenGL ES kind the shell asks for at launch.
class GLESContext
{
public:
    virtual ~GLESContext() = default;
    virtual int GetAPI() const = 0;
    virtual bool MakeCurrent() = 0;
    // Makes no context current on the calling thread.
    virtual void ReleaseCurrent() = 0;
    // The platform context handle (opaque).
    virtual void* GetNativeHandle() const = 0;
};

// Where the stand-in gets its screen, its refresh, its input and its life-cycle events from.
// Back ends are listed in UIKitBackends.cpp and chosen there by name.
class UIKitBackend
{
public:
    virtual ~UIKitBackend() = default;
    virtual const char* GetName() const = 0;

    // Sets up the main screen (portrait size, scale) and the initial interface orientation.
    // False, with GetFailureReason set, when the back end cannot run here.
    virtual bool Open(UIApplication& app) = 0;
    virtual void Close() = 0;

    // Waits for the next display refresh and answers its time in seconds on the event clock.
    virtual double WaitForRefresh() = 0;
    // Hands this refresh's input and life-cycle events to the application.
    virtual void DeliverEvents(UIApplication& app) = 0;
    // The interface turned: a window follows with its size.
    virtual void OnInterfaceOrientationChanged(int64_t orientation) {}

    // Shows the frame held by the framebuffer (of the current context) on the screen; headless,
    // the frame is only handed to the driver and stays where it is for read-back. The framebuffer
    // bindings are left as they were found. A back end may hold the showing back until
    // FinishPresent, which it calls itself before the next present, before its refresh waits and
    // before the context or window goes; until then the framebuffer must keep the frame.
    virtual void PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) {}
    // Shows a frame held back by PresentFramebuffer, if any, and returns when it is on the screen.
    virtual void FinishPresent() {}

    // The application's idle timer changed: while disabled the screen saver is held off.
    virtual void OnIdleTimerChanged(bool disabled) {}

    // Shows an error the application cannot go on after and returns once the user dismissed it;
    // headless there is nobody to show it to and it returns at once.
    virtual void ShowFatalError(const char* title, const char* text) {}

    // An OpenGL ES context of major version 2 or 3, or null when none can be made.
    virtual std::unique_ptr<GLESContext> CreateGLESContext(int api) = 0;

    const std::string& GetFailureReason() const { return m_FailureReason; }

protected:
    bool Fail(std::string reason)
    {
        m_FailureReason = std::move(reason);
        return false;
    }

private:
    std::string m_FailureReason;
};

// The back end with that name ("headless" or "window"), or null when unknown.
std::unique_ptr<UIKitBackend> CreateUIKitBackend(const std::string& name);
// "window" when a display is available (DISPLAY or WAYLAND_DISPLAY set), else "headless".
const char* DefaultUIKitBackendName();

#pragma once

#include <cstdint>
#include <vector>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"

// No window: a fixed clock of 60 refreshes a second that never sleeps, so runs are
// deterministic, and input and life-cycle events from a script keyed by refresh number.
// The application becomes active at refresh 0 unless told otherwise. OpenGL ES contexts are
// surfaceless EGL contexts. The screen is 768x1024 points at scale 1, held in landscape right
// (1024x768) until the interface turns.
class HeadlessBackend : public UIKitBackend
{
public:
    HeadlessBackend() = default;
    const char* GetName() const override { return "headless"; }

    void SetScreen(CGSize portraitSize, double scale, int64_t initialOrientation);
    void SetActivateOnLaunch(bool activate) { m_ActivateOnLaunch = activate; }

    // A touch that begins at the refresh and ends at the next one, at the window point.
    void AddTap(uint64_t refresh, CGPoint location);
    void AddTouch(uint64_t refresh, int id, UITouchPhase phase, CGPoint location);
    void AddEvent(uint64_t refresh, UIApplicationEvent event);
    void AddDeviceOrientation(uint64_t refresh, int64_t orientation);

    bool Open(UIApplication& app) override;
    void Close() override {}
    double WaitForRefresh() override;
    void DeliverEvents(UIApplication& app) override;
    // Nothing is shown, but the frame is handed to the driver as a shown one would be: a driver
    // that only rasterises on a flush otherwise keeps every frame's commands and buffers.
    void PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height) override;
    std::unique_ptr<GLESContext> CreateGLESContext(int api) override;

private:
    struct ScriptedEvent
    {
        enum class Kind
        {
            Touch,
            LifeCycle,
            DeviceOrientation
        } kind;
        uint64_t refresh;
        UITouchInput touch;
        UIApplicationEvent event;
        int64_t orientation;
    };

    std::vector<ScriptedEvent> m_Script;
    CGSize m_PortraitSize{768, 1024};
    double m_Scale = 1.0;
    int64_t m_InitialOrientation = 3;
    bool m_ActivateOnLaunch = true;
    uint64_t m_Refresh = 0;
    int m_NextTapId = 1000;
};

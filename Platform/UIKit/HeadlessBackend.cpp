/*
 * Plays a scripted session against the application without a display. The setters and Add calls
 * only store values, so the screen settings must be made before Open applies them. Each refresh is
 * then a WaitForRefresh, which advances the clock, followed by a DeliverEvents, which sends the
 * script's entries for that refresh.
 */
#include "Platform/UIKit/HeadlessBackend.h"

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"

#include <GLES3/gl3.h>

namespace
{
class HeadlessContext : public GLESContext
{
public:
    explicit HeadlessContext(int api) : m_API(api) {}
    // Any API other than 2 gets an ES 3 context, while GetAPI still answers the number asked for.
    // The context is also made current here.
    bool Create() { return m_Context.Create(m_API == 2 ? 2 : 3) && m_Context.MakeCurrent(); }
    int GetAPI() const override { return m_API; }
    bool MakeCurrent() override { return m_Context.MakeCurrent(); }
    void ReleaseCurrent() override { m_Context.ReleaseCurrent(); }
    void* GetNativeHandle() const override { return m_Context.GetNativeContext(); }

private:
    int m_API;
    HeadlessGLESContext m_Context;
};
}

void HeadlessBackend::SetScreen(CGSize portraitSize, double scale, int64_t initialOrientation)
{
    m_PortraitSize = portraitSize;
    m_Scale = scale;
    m_InitialOrientation = initialOrientation;
}

void HeadlessBackend::AddTap(uint64_t refresh, CGPoint location)
{
    // Tap ids count up from 1000, so ids passed to AddTouch should stay below that to remain
    // distinct.
    const int id = m_NextTapId++;
    AddTouch(refresh, id, UITouchPhaseBegan, location);
    AddTouch(refresh + 1, id, UITouchPhaseEnded, location);
}

void HeadlessBackend::AddTouch(uint64_t refresh, int id, UITouchPhase phase, CGPoint location)
{
    ScriptedEvent e{ScriptedEvent::Kind::Touch, refresh, {id, phase, location}, UIApplicationEvent::BecomeActive, 0};
    m_Script.push_back(e);
}

void HeadlessBackend::AddEvent(uint64_t refresh, UIApplicationEvent event)
{
    m_Script.push_back({ScriptedEvent::Kind::LifeCycle, refresh, {}, event, 0});
}

void HeadlessBackend::AddDeviceOrientation(uint64_t refresh, int64_t orientation)
{
    m_Script.push_back({ScriptedEvent::Kind::DeviceOrientation, refresh, {}, UIApplicationEvent::BecomeActive, orientation});
}

bool HeadlessBackend::Open(UIApplication& app)
{
    m_Refresh = 0;
    UIScreen::mainScreen().Configure(m_PortraitSize, m_Scale);
    app.setStatusBarOrientation(m_InitialOrientation);
    UIDevice::current().setOrientation(m_InitialOrientation);
    // Put at the front so that activation precedes any other life-cycle event scripted for refresh
    // 0.
    if (m_ActivateOnLaunch)
        m_Script.insert(m_Script.begin(), {ScriptedEvent::Kind::LifeCycle, 0, {}, UIApplicationEvent::BecomeActive, 0});
    return true;
}

double HeadlessBackend::WaitForRefresh()
{
    // Returns the time of the current refresh, then steps on: the first call gives 0.0 and the
    // 61st gives 1.0.
    return static_cast<double>(m_Refresh++) / 60.0;
}

void HeadlessBackend::DeliverEvents(UIApplication& app)
{
    // WaitForRefresh has already stepped past the refresh being served, so it must have run first.
    const uint64_t refresh = m_Refresh - 1;
    std::vector<UITouchInput> touches;
    // The whole script is scanned each time, so entries need not be added in refresh order. Those
    // sharing a refresh run in script order, except touches, which are gathered and sent together
    // after the rest.
    for (const ScriptedEvent& e : m_Script)
    {
        if (e.refresh != refresh)
            continue;
        switch (e.kind)
        {
            case ScriptedEvent::Kind::Touch:
                touches.push_back(e.touch);
                break;
            case ScriptedEvent::Kind::LifeCycle:
                app.SendEvent(e.event);
                break;
            case ScriptedEvent::Kind::DeviceOrientation:
                UIDevice::current().setOrientation(e.orientation);
                break;
        }
    }
    if (!touches.empty())
        app.SendTouches(touches);
}

void HeadlessBackend::PresentFramebuffer(uint32_t, uint32_t, uint32_t)
{
    glFlush();
}

std::unique_ptr<GLESContext> HeadlessBackend::CreateGLESContext(int api)
{
    auto context = std::make_unique<HeadlessContext>(api);
    if (!context->Create())
        return nullptr;
    return context;
}

/*
 * Connects render plug-ins to application notifications and fans messages out to a group of them.
 * Registration reads a plug-in's handler mask, then subscribes the matching rows of a static table
 * through pointers to virtual methods. The plain plug-in registers itself when the main display is
 * initialised; the array version does the same, then relays that message and later ones through
 * one shared loop. A counter marks when that loop is running, so that replacing the array can be
 * refused.
 */
#include "Classes/Display/RenderPluginDelegate.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
struct LifecycleSubscription
{
    ZolvaLifecycleHandler handler;
    const char* notification;
    void (ZolvaRenderDelegate::*method)(const Notification&);
};

// Each row must pair a bit with its own notification and method, because registration tests the
// bit but calls the method. Row order is subscription order.
const LifecycleSubscription kSubscriptions[] = {
    {kHandlesDidFinishLaunching, UIApplicationDidFinishLaunchingNotification, &ZolvaRenderDelegate::didFinishLaunching},
    {kHandlesDidBecomeActive, UIApplicationDidBecomeActiveNotification, &ZolvaRenderDelegate::didBecomeActive},
    {kHandlesWillResignActive, UIApplicationWillResignActiveNotification, &ZolvaRenderDelegate::willResignActive},
    {kHandlesDidEnterBackground, UIApplicationDidEnterBackgroundNotification, &ZolvaRenderDelegate::didEnterBackground},
    {kHandlesWillEnterForeground, UIApplicationWillEnterForegroundNotification, &ZolvaRenderDelegate::willEnterForeground},
    {kHandlesWillTerminate, UIApplicationWillTerminateNotification, &ZolvaRenderDelegate::willTerminate},
};
}

ZolvaRenderDelegate::~ZolvaRenderDelegate()
{
    // The subscribed callbacks hold a raw pointer to this object, so they must not outlive it.
    NotificationCenter::Default().RemoveObserver(this);
}

void RegisterLifecycleListener(ZolvaRenderDelegate* object)
{
    // The mask is read once here, so a bit that appears in it later adds no subscription.
    const uint32_t handlers = object->lifecycleHandlers();
    for (const LifecycleSubscription& subscription : kSubscriptions)
    {
        if ((handlers & subscription.handler) == 0)
            continue;
        const auto method = subscription.method;
        NotificationCenter::Default().AddObserver(object, subscription.notification,
                                                  [object, method](const Notification& n) { (object->*method)(n); });
    }
}

void RenderPluginDelegate::mainDisplayInited(ZolvaDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    RegisterLifecycleListener(this);
}

void RenderPluginArrayDelegate::setDelegateArray(DelegateArray delegates)
{
    if (m_Forwarding > 0)
        PlatformAssertionFailure("Classes/Zolva/RenderPluginDelegate", "Collection was mutated while being enumerated.");
    m_DelegateArray = std::move(delegates);
}

template<class Call>
void RenderPluginArrayDelegate::Forward(uint32_t handler, Call call)
{
    // A count rather than a flag: if a delegate's handler triggers another forward, it goes 1, 2,
    // 1, and the array stays guarded until the outer loop ends.
    ++m_Forwarding;
    for (const std::shared_ptr<ZolvaRenderDelegate>& delegate : m_DelegateArray)
    {
        // Zero marks the display messages, which have no bit and go to every delegate. Otherwise
        // the delegate's current mask decides: 0x06 passes kHandlesWillResignActive (0x04) but not
        // kHandlesDidEnterBackground (0x08).
        if (handler == 0 || (delegate->lifecycleHandlers() & handler) != 0)
            call(*delegate);
    }
    --m_Forwarding;
}

void RenderPluginArrayDelegate::mainDisplayInited(ZolvaDisplaySurfaceBase* surface)
{
    // The qualified call stores the surface and registers the array itself before any delegate
    // hears of the display.
    RenderPluginDelegate::mainDisplayInited(surface);
    Forward(0, [surface](ZolvaRenderDelegate& d) { d.mainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Delegates share one params object, so a change made by one is seen by those after it.
    Forward(0, [params](ZolvaRenderDelegate& d) { d.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    Forward(0, [](ZolvaRenderDelegate& d) { d.onAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    Forward(0, [](ZolvaRenderDelegate& d) { d.onFrameResolved(); });
}

uint32_t RenderPluginArrayDelegate::lifecycleHandlers() const
{
    // Fixed whatever the array holds, so delegates set after registration still receive these
    // events.
    return kHandlesDidBecomeActive | kHandlesWillResignActive | kHandlesDidEnterBackground | kHandlesWillEnterForeground |
           kHandlesWillTerminate;
}

void RenderPluginArrayDelegate::didBecomeActive(const Notification& n)
{
    Forward(kHandlesDidBecomeActive, [&n](ZolvaRenderDelegate& d) { d.didBecomeActive(n); });
}

void RenderPluginArrayDelegate::willResignActive(const Notification& n)
{
    Forward(kHandlesWillResignActive, [&n](ZolvaRenderDelegate& d) { d.willResignActive(n); });
}

void RenderPluginArrayDelegate::didEnterBackground(const Notification& n)
{
    Forward(kHandlesDidEnterBackground, [&n](ZolvaRenderDelegate& d) { d.didEnterBackground(n); });
}

void RenderPluginArrayDelegate::willEnterForeground(const Notification& n)
{
    Forward(kHandlesWillEnterForeground, [&n](ZolvaRenderDelegate& d) { d.willEnterForeground(n); });
}

void RenderPluginArrayDelegate::willTerminate(const Notification& n)
{
    Forward(kHandlesWillTerminate, [&n](ZolvaRenderDelegate& d) { d.willTerminate(n); });
}

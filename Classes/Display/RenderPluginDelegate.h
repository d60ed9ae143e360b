#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Notification;
struct RenderingSurfaceParams;
struct ZolvaDisplaySurfaceBase;

// The application-lifecycle handlers of a render plug-in, as bits of lifecycleHandlers().
enum ZolvaLifecycleHandler : uint32_t
{
    kHandlesDidFinishLaunching = 1u << 0,
    kHandlesDidBecomeActive = 1u << 1,
    kHandlesWillResignActive = 1u << 2,
    kHandlesDidEnterBackground = 1u << 3,
    kHandlesWillEnterForeground = 1u << 4,
    kHandlesWillTerminate = 1u << 5,
};

// What a render plug-in may answer: the main display's messages, sent by the shell, and the
// application-lifecycle handlers, called by the notification centre once the plug-in is
// registered as a lifecycle listener. Every message is optional: the defaults do nothing. A
// plug-in names the lifecycle handlers it implements in lifecycleHandlers(); only those are
// subscribed. Main thread only. Destroying a delegate ends its subscriptions.
class ZolvaRenderDelegate
{
public:
    virtual ~ZolvaRenderDelegate();
    virtual void mainDisplayInited(ZolvaDisplaySurfaceBase* surface) {}
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}

    virtual uint32_t lifecycleHandlers() const { return 0; }
    virtual void didFinishLaunching(const Notification& notification) {}
    virtual void didBecomeActive(const Notification& notification) {}
    virtual void willResignActive(const Notification& notification) {}
    virtual void didEnterBackground(const Notification& notification) {}
    virtual void willEnterForeground(const Notification& notification) {}
    virtual void willTerminate(const Notification& notification) {}
};

// Subscribes each lifecycle handler the object implements, in the order of the enumeration, to
// the application notification of the same name on the default notification centre. The object
// is borrowed; its destructor removes the subscriptions.
void RegisterLifecycleListener(ZolvaRenderDelegate* object);

// The plain plug-in: remembers the main display's surface record (not owned) and, once the main
// display is initialised, registers itself as a lifecycle listener.
class RenderPluginDelegate : public ZolvaRenderDelegate
{
public:
    void mainDisplayInited(ZolvaDisplaySurfaceBase* surface) override;
    ZolvaDisplaySurfaceBase* mainDisplaySurface() const { return m_MainDisplaySurface; }

protected:
    ZolvaDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Forwards every message to each delegate of its array that implements it, in array order, with
// the same argument. didFinishLaunching is not forwarded: the array's own handlers are subscribed
// only when the main display is initialised, after launch. Changing the array while a message
// is being forwarded is a programming error.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    using DelegateArray = std::vector<std::shared_ptr<ZolvaRenderDelegate>>;

    const DelegateArray& delegateArray() const { return m_DelegateArray; }
    void setDelegateArray(DelegateArray delegates);

    void mainDisplayInited(ZolvaDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;

    uint32_t lifecycleHandlers() const override;
    void didBecomeActive(const Notification& notification) override;
    void willResignActive(const Notification& notification) override;
    void didEnterBackground(const Notification& notification) override;
    void willEnterForeground(const Notification& notification) override;
    void willTerminate(const Notification& notification) override;

private:
    template<class Call>
    void Forward(uint32_t handler, Call call);

    DelegateArray m_DelegateArray;
    int m_Forwarding = 0;
};

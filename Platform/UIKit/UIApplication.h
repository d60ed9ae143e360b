#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/FoundationValue.h"
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UILocalNotification.h"
#include "Platform/UIKit/UITouch.h"

class CADisplayLink;
class UIApplication;
class UIKitBackend;
class UIViewController;
class UIWindow;

// The application delegate: the life-cycle messages the shell answers. Defaults do nothing.
class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool applicationWillFinishLaunching(UIApplication& app) { return true; }
    virtual bool applicationDidFinishLaunching(UIApplication& app) { return true; }
    virtual void applicationDidBecomeActive(UIApplication& app) {}
    virtual void applicationWillResignActive(UIApplication& app) {}
    virtual void applicationDidEnterBackground(UIApplication& app) {}
    virtual void applicationWillEnterForeground(UIApplication& app) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication& app) {}
    virtual void applicationWillTerminate(UIApplication& app) {}
    virtual uint32_t supportedInterfaceOrientationsForWindow(UIApplication& app, UIWindow* window)
    {
        return UIInterfaceOrientationMaskAll;
    }
    // The controller the application presents its own screens on; none by default.
    virtual UIViewController* rootViewController() const { return nullptr; }
    // A local or remote notification that arrived while the application runs, the device token a
    // registration for remote notifications gave, or why that registration failed.
    virtual void applicationDidReceiveLocalNotification(UIApplication& app, const UILocalNotification& notification) {}
    virtual void applicationDidReceiveRemoteNotification(UIApplication& app, const FoundationValue::Dictionary& payload) {}
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app, const FoundationValue::Data& token) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication& app, const PlatformError& error) {}
};

// What the application was launched for: the notification the user opened, when one was.
struct UIApplicationLaunchOptions
{
    std::optional<UILocalNotification> localNotification;
    std::optional<FoundationValue::Dictionary> remoteNotification;
};

enum class UIApplicationEvent
{
    BecomeActive,
    ResignActive,
    EnterBackground,
    EnterForeground,
    MemoryWarning,
    Terminate,
};

// Posted on the default notification centre, with the application as object, right after the
// delegate received the matching message.
extern const char* const UIApplicationDidFinishLaunchingNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidEnterBackgroundNotification;
extern const char* const UIApplicationWillEnterForegroundNotification;
extern const char* const UIApplicationDidReceiveMemoryWarningNotification;
extern const char* const UIApplicationWillTerminateNotification;

// One finger's change as a back end reports it, in window points.
struct UITouchInput
{
    int id = 0;
    UITouchPhase phase = UITouchPhaseBegan;
    CGPoint location;
};

// The shared application: its delegate, key window, interface orientation and the main run loop.
// The run loop turns once per display refresh: the back end's events first, then the work queued
// for the main thread (zero-delay performs and main-queue blocks, in posting order; work queued
// while it runs waits for the next turn), a layout pass, then the display links.
// Main thread only, except performOnMainThread.
class UIApplication
{
public:
    static UIApplication& shared();

    UIApplicationDelegate* delegate() const { return m_Delegate.get(); }
    UIWindow* keyWindow() const { return m_KeyWindow; }
    void setKeyWindow(UIWindow* window) { m_KeyWindow = window; }
    int64_t statusBarOrientation() const { return m_Orientation; }
    // No status bar is drawn on this platform: its frame is empty.
    CGRect statusBarFrame() const { return {}; }
    // Turns the interface: the key window's bounds and its root view follow, then the back end.
    void setStatusBarOrientation(int64_t orientation);
    bool isActive() const { return m_Active; }
    // Stored only: no status bar is drawn here.
    bool isStatusBarHidden() const { return m_StatusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }
    // While disabled the display is kept from sleeping (the back end is told at once).
    bool isIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);
    // Read by the delegate while it finishes launching; set before Launch (by whoever starts the
    // application for a notification), cleared by Terminate.
    const UIApplicationLaunchOptions& launchOptions() const { return m_LaunchOptions; }
    void setLaunchOptions(UIApplicationLaunchOptions options) { m_LaunchOptions = std::move(options); }
    uint64_t refreshCount() const { return m_RefreshCount; }
    double currentTime() const { return m_Time; }

    // Work for a later turn of the main run loop (a zero-delay perform or a main-queue block), from
    // any thread. Foundation's main run loop posts here too.
    void performOnMainThread(std::function<void()> work);
    // Asks the system to open an address. No other application runs here: the address is
    // logged, which is all that opening it does, and the answer is true.
    bool openURL(const std::string& url);
    void AddDisplayLink(CADisplayLink* link);
    void RemoveDisplayLink(CADisplayLink* link);

    // Starts the application: the back end opens, the delegate receives the launch messages.
    // False when the back end cannot open.
    bool Launch(std::unique_ptr<UIApplicationDelegate> delegate, UIKitBackend* backend);
    // One turn of the run loop (one display refresh). False once the application was stopped.
    bool RunOneRefresh();
    // Runs turns until stopped.
    void Run();
    // Ends the run loop after the current turn.
    void Stop() { m_Stopped = true; }
    bool isStopped() const { return m_Stopped; }
    // Terminates: the delegate's termination message, the back end closes, the run loop ends
    // (URL transfers are stopped and the queued work dropped), state is cleared so a new Launch
    // can follow (tests launch many times in one process).
    void Terminate();

    // Shows a finished frame: the system's views (UISystemOverlay) are drawn over the
    // framebuffer of the current context, then the back end shows it. Any thread that draws.
    void PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height);

    // Entry points of the back ends.
    void SendEvent(UIApplicationEvent event);
    void SendTouches(const std::vector<UITouchInput>& inputs);
    UIKitBackend* backend() const { return m_Backend; }

private:
    UIApplication();
    // Ends the run loop at exit, for a process that ends without Terminate (a quit from a frame).
    ~UIApplication();
    void InstallRunLoopQueue();
    // Stops the URL transfers and uninstalls the queue they post to: nothing is queued after it.
    void EndRunLoop();
    void RunQueuedWork();
    // One touch event: each finger appears at most once.
    void DispatchTouches(const std::vector<UITouchInput>& inputs);

    std::unique_ptr<UIApplicationDelegate> m_Delegate;
    UIKitBackend* m_Backend = nullptr;
    UIWindow* m_KeyWindow = nullptr;
    int64_t m_Orientation = 1;
    bool m_Active = false;
    bool m_Stopped = false;
    bool m_Launched = false;
    bool m_IdleTimerDisabled = false;
    bool m_StatusBarHidden = false;
    UIApplicationLaunchOptions m_LaunchOptions;
    uint64_t m_RefreshCount = 0;
    double m_Time = 0;
    std::mutex m_QueueMutex;
    std::deque<std::function<void()>> m_Queue;
    std::vector<CADisplayLink*> m_DisplayLinks;
    std::map<int, std::shared_ptr<UITouch>> m_ActiveTouches;
};

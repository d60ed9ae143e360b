#pragma once

#include <cstdint>
#include <memory>

#include "Classes/Display/RenderPluginDelegate.h"
#include "Platform/UIKit/UIApplication.h"

class CADisplayLink;
class DisplayConnection;
class GLESContext;
class MTLCommandQueue;
class MTLDevice;
class UIView;
class UIViewController;
class UIWindow;
class ZolvaView;
struct RenderingSurfaceParams;
struct ZolvaDisplaySurfaceBase;
struct ZolvaFrameStats;

// The application delegate: owns the window, the main engine view, the root view and root
// controllers, the main display and the display link, starts the engine in two halves (without
// graphics at launch, with graphics on the run-loop turn after the first activation) and turns
// life-cycle messages into the engine's pause, focus and quit calls. Main thread only.
// Its rendering part (frame driver) is in ZolvaAppController+Rendering.cpp, its view handling
// in UI/ZolvaAppController+ViewHandling.cpp.
class ZolvaAppController : public UIApplicationDelegate
{
public:
    ZolvaAppController();
    ~ZolvaAppController() override;

    // Life cycle.
    bool applicationWillFinishLaunching(UIApplication& app) override { return true; }
    bool applicationDidFinishLaunching(UIApplication& app) override;
    void applicationDidBecomeActive(UIApplication& app) override;
    void applicationWillResignActive(UIApplication& app) override;
    void applicationDidEnterBackground(UIApplication& app) override;
    void applicationWillEnterForeground(UIApplication& app) override;
    void applicationDidReceiveMemoryWarning(UIApplication& app) override;
    void applicationWillTerminate(UIApplication& app) override;
    uint32_t supportedInterfaceOrientationsForWindow(UIApplication& app, UIWindow* window) override { return 30; }

    // Notifications, kept in the notification stores (so are those of the launch options).
    void applicationDidReceiveLocalNotification(UIApplication& app, const UILocalNotification& notification) override;
    void applicationDidReceiveRemoteNotification(UIApplication& app, const FoundationValue::Dictionary& payload) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app, const FoundationValue::Data& token) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication& app, const PlatformError& error) override;

    // Hooks for subclasses.
    virtual void shouldAttachRenderDelegate() {}
    virtual void preStartZolva() {}
    // The graphics start, scheduled by the first activation.
    void startZolva();

    ZolvaView* zolvaView() const { return m_ZolvaView.get(); }
    UIWindow* window() const { return m_Window.get(); }
    UIView* rootView() const { return m_RootView.get(); }
    UIViewController* rootViewController() const override { return m_RootController.get(); }
    UIView* snapshotView() const { return m_SnapshotView.get(); }
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    int64_t interfaceOrientation() const { return m_CurOrientation; }
    CADisplayLink* displayLink() const { return m_DisplayLink.get(); }
    ZolvaRenderDelegate* renderDelegate() const { return m_RenderDelegate.get(); }
    void setRenderDelegate(std::shared_ptr<ZolvaRenderDelegate> d) { m_RenderDelegate = std::move(d); }

    // Rendering (frame driver).
    void selectRenderingAPI();
    int32_t renderingAPI();
    void createDisplayLink();
    void repaintDisplayLink();
    void repaint();
    void callbackGfxInited();
    void callbackPresent(const ZolvaFrameStats* stats);
    void callbackFramerateChange(int32_t rate);
    bool paused();
    void setPaused(bool paused);

    // View handling.
    virtual std::shared_ptr<ZolvaView> createZolvaView();
    std::shared_ptr<UIViewController> createAutorotatingZolvaViewController();
    std::shared_ptr<UIViewController> createZolvaViewControllerForOrientation(int64_t orientation);
    std::shared_ptr<UIViewController> createRootViewControllerForOrientation(int64_t orientation);
    std::shared_ptr<UIViewController> createRootViewController();
    void willStartWithViewController(UIViewController* controller);
    void willTransitionToViewController(UIViewController* to, UIViewController* from);
    void transitionToViewController(const std::shared_ptr<UIViewController>& controller);
    void updateAppOrientation(int64_t orientation);
    void interfaceWillChangeOrientationTo(int64_t orientation);
    void interfaceDidChangeOrientationFrom(int64_t orientation);
    std::shared_ptr<UIView> createSnapshotView();
    void createUI();
    void showGameUI();
    void orientInterface(int64_t orientation);
    void orientZolva(int32_t orientation);
    void checkOrientationRequest();

private:
    std::shared_ptr<ZolvaView> m_ZolvaView;
    std::unique_ptr<CADisplayLink> m_DisplayLink;
    std::shared_ptr<UIWindow> m_Window;
    std::shared_ptr<UIView> m_RootView;
    std::shared_ptr<UIViewController> m_RootController;
    std::shared_ptr<UIView> m_SnapshotView;
    DisplayConnection* m_MainDisplay = nullptr;
    std::shared_ptr<UIViewController> m_ViewControllerForOrientation[5];
    int64_t m_CurOrientation = 0;
    std::shared_ptr<ZolvaRenderDelegate> m_RenderDelegate;
};

// The engine's per-frame present statistics; the layout is the engine's, the shell reads none.
struct ZolvaFrameStats
{
    uint64_t u64a[9];
    int32_t i32a[2];
    uint64_t u64b;
    int32_t i32b[3];
    uint64_t u64c;
    int32_t i32c[8];
};

// Shell functions the engine and the rest of the shell call.
ZolvaAppController* GetAppController();
void ZolvaRunFrame();
void ZolvaGfxInitedCallback();
void ZolvaPresentCallback(const ZolvaFrameStats* stats);
void ZolvaFramerateChangeCallback(int32_t rate);
void ZolvaGetScreenSizeAndGLContext(unsigned* width, unsigned* height);
int32_t ZolvaSelectedRenderingAPI();
GLESContext* ZolvaGetMainGLESContext();
// The Metal device made at API selection; null unless Metal was selected.
const std::shared_ptr<MTLDevice>& ZolvaGetMetalDevice();
// The main display's Metal command queue; null without a Metal surface record. Under OpenGL ES
// a programming error that stops the process.
MTLCommandQueue* ZolvaGetMainDisplayCommandQueue();
void* ZolvaGetMainDisplayColorSurface();
void* ZolvaGetMainDisplayDepthSurface();
UIViewController* ZolvaGetRootViewController();
ZolvaView* ZolvaGetMainView();
int32_t ZolvaGetContentOrientation();
void ZolvaPostAppNotification(const char* name, const void* payload);
void ZolvaPostViewNotification(const char* name);
void ZolvaAttemptRotation();

// Process entry of the shell (before the application starts): the uncaught-exception logger,
// the version flags and the console hook.
void ZolvaInitShell();
// Stops the run loop after that many engine frames (0: never); used by the player's --frames.
void ZolvaSetFrameLimit(uint64_t frames);
// Called at the start of every engine frame with its number (0 first); the player's scripted
// touches enter there. Null removes it.
void ZolvaSetFrameObserver(void (*observer)(uint64_t frame));
uint64_t ZolvaFrameCount();
// Clears the rendering state the frame driver keeps for the process (selected API, contexts,
// frame counter), so a test can launch again.
void ZolvaResetRenderingState();

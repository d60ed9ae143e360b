/*
 * Carries the application from process entry through launch, activation, suspension and
 * termination, translating each life-cycle message into engine calls. Launch starts the engine
 * without graphics, picks the API, then builds the window, view and display; the first activation
 * queues startZolva(), which adds graphics, the first scene and the display link. The flags
 * engineReady, startScheduled and resignedActive tell later messages which stage has been reached.
 * Notifications go to their stores whether they arrive at launch or later. The free functions at
 * the end reach the controller through the application's delegate and cope with its absence.
 */
#include "Classes/ZolvaAppController.h"

#include <csignal>
#include <cstdio>

#include "Classes/Display/CMVideoSampling.h"
#include "Classes/Display/DisplayManager.h"
#include "Classes/Input/Gamepads.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/MediaAuthorization.h"
#include "Classes/Notifications/Notifications.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/PlayerInterface/StartupMarks.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard/KeyboardDelegate.h"
#include "Classes/UI/ZolvaView.h"
#include "Platform/CameraKit/CameraCaptureController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/UIKit/CADisplayLink.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
const char* const kFile = "Classes/ZolvaAppController";
UncaughtExceptionHandler s_PreviousExceptionHandler = nullptr;

void LogUncaughtException(const PlatformException& exception)
{
    SystemLog("Uncaught exception: %s: %s\n%s", exception.name.c_str(), exception.reason.c_str(), exception.callStack.c_str());
    // Chains to the handler that was installed before, so logging here does not replace its work.
    if (s_PreviousExceptionHandler)
        s_PreviousExceptionHandler(exception);
}

// The level is ignored, so messages of every severity are forwarded alike.
int ZolvaLogToSystemLog(int level, const char* format, va_list args)
{
    SystemLogV(format, args);
    return 1;
}
}

void ZolvaInitShell()
{
    // Without this test a second call would save the logger as its own predecessor, and an
    // exception would make it call itself without end.
    if (GetUncaughtExceptionHandler() != LogUncaughtException)
    {
        s_PreviousExceptionHandler = GetUncaughtExceptionHandler();
        SetUncaughtExceptionHandler(LogUncaughtException);
    }
    ComputeOSVersionFlags();
    fputc('\n', stdout);
    fflush(stdout);
    // A console or a pipe has no position: the system log then gets a copy of every message.
    if (ftell(stdout) < 0)
        SetConsoleHook(ZolvaLogToSystemLog);
    ZolvaLoadGameControllerFramework();
}

ZolvaAppController* GetAppController()
{
    // Yields null when there is no delegate or it is of another class, so callers test the result
    // before using it.
    return dynamic_cast<ZolvaAppController*>(UIApplication::shared().delegate());
}

ZolvaAppController::ZolvaAppController() = default;

ZolvaAppController::~ZolvaAppController()
{
    // The link's callback captures this controller, so it is cut off before the members it uses
    // are destroyed.
    if (m_DisplayLink)
        m_DisplayLink->invalidate();
    // The keyboard lives with the launch that created it, so a new launch can create its own.
    KeyboardDelegate::DestroyInstance();
}

bool ZolvaAppController::applicationDidFinishLaunching(UIApplication& app)
{
    MarkStartupStage(StartupStage::kWindow);
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    // Notifications that launched the application are stored before the engine starts, through the
    // same functions as those received while running.
    if (app.launchOptions().localNotification)
        AddLocalNotification(*app.launchOptions().localNotification);
    if (app.launchOptions().remoteNotification)
        AddRemoteNotification(*app.launchOptions().remoteNotification);
    UIDevice& device = UIDevice::current();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();

    ZolvaStartEngineWithoutGraphics(GetPlatformFolder(kPlatformFolderData).c_str());
    MarkStartupStage(StartupStage::kEngine);
    // The order matters: renderingAPI() asserts until a selection is made, and the view class is
    // initialized for that API before createZolvaView() makes an instance.
    selectRenderingAPI();
    ZolvaRenderingView::InitializeForAPI(renderingAPI());

    m_Window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    m_ZolvaView = createZolvaView();

    DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance().mainDisplay();
    // The display receives plain pointers; the controller's shared pointers keep the window and
    // view alive.
    m_MainDisplay->createWithWindow(m_Window.get(), m_ZolvaView.get());
    MarkStartupStage(StartupStage::kDisplay);
    InstallCameraCaptureSampling();
    ZolvaCameraCaptureSetAuthorizationQuery(&ZolvaMediaAuthorizationStatus);

    createUI();
    // Subclass hook: window, display and UI exist by now, but the engine's graphics do not start
    // until the first activation.
    preStartZolva();
    KeyboardDelegate::Initialize();
    return true;
}

void ZolvaAppController::applicationDidReceiveLocalNotification(UIApplication&, const UILocalNotification& notification)
{
    AddLocalNotification(notification);
}

void ZolvaAppController::applicationDidReceiveRemoteNotification(UIApplication&, const FoundationValue::Dictionary& payload)
{
    AddRemoteNotification(payload);
}

void ZolvaAppController::applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const FoundationValue::Data& token)
{
    SetRemoteNotificationDeviceToken(token);
}

void ZolvaAppController::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&, const PlatformError& error)
{
    SetRemoteNotificationError(error);
}

void ZolvaAppController::applicationDidBecomeActive(UIApplication& app)
{
    ConsolePrintf("-> applicationDidBecomeActive()\n");
    // Undoes the cover added by applicationWillResignActive(), and brings the root view back to
    // the front of the window.
    if (m_SnapshotView)
    {
        m_SnapshotView->removeFromSuperview();
        m_SnapshotView.reset();
        m_Window->bringSubviewToFront(m_RootView.get());
    }

    if (engineReady)
    {
        // The resume event is queued just when the player was really paused. With a background
        // behaviour that keeps it running, regaining focus is all that happens.
        if (ZolvaPlayerIsPaused())
        {
            ZolvaPausePlayer(false);
            ZolvaQueueResumeEvent();
        }
        ZolvaChangeFocus(true);
    }
    else if (!startScheduled)
    {
        // Set before queuing, so a second activation that arrives ahead of the queued block does
        // not start the graphics twice.
        startScheduled = true;
        app.performOnMainThread([this] { startZolva(); });
    }
    resignedActive = false;
}

void ZolvaAppController::startZolva()
{
    if (engineReady)
        PlatformAssertionFailure(kFile, "[ZolvaAppController startZolva:] called after Zolva has been initialized");
    ZolvaStartEngineGraphics();
    MarkStartupStage(StartupStage::kGraphics);
    DisplayManager::Instance().updateDisplayListInZolva();
    ZolvaStartFirstScene();
    MarkStartupStage(StartupStage::kScene);
    showGameUI();
    // Created after the first scene has started, so no tick can ask for a frame before there is
    // one.
    createDisplayLink();
    ZolvaChangeFocus(true);
}

void ZolvaAppController::applicationWillResignActive(UIApplication& app)
{
    ConsolePrintf("-> applicationWillResignActive()\n");
    // Before the graphics start there is nothing to pause or cover, and just the flag below is
    // set.
    if (engineReady)
    {
        ZolvaFinishActiveMovie();
        ZolvaChangeFocus(false);
        // Compared unsigned, so negative behaviours keep the player running.
        if (static_cast<unsigned>(ZolvaBackgroundBehaviorSetting()) <= 1)
        {
            // Behaviours 0 and 1 get here; -1 converts to 4294967295 and does not. The sequence is
            // deliberate: the pause event is queued, one more frame lets the engine handle it, and
            // then the player is paused. Pausing first would make repaint() skip that frame.
            ZolvaQueuePauseEvent();
            repaint();
            ZolvaPausePlayer(true);
            m_SnapshotView = createSnapshotView();
            // There may be no snapshot; the window then stays uncovered, and the next activation
            // finds nothing to remove.
            if (m_SnapshotView)
            {
                m_Window->addSubview(m_SnapshotView);
                m_Window->bringSubviewToFront(m_SnapshotView.get());
            }
        }
    }
    // Set last, because callbackPresent() drops presents once it is true and the repaint above
    // would never reach the screen.
    resignedActive = true;
}

void ZolvaAppController::applicationDidEnterBackground(UIApplication& app)
{
    ConsolePrintf("-> applicationDidEnterBackground()\n");
}

void ZolvaAppController::applicationWillEnterForeground(UIApplication& app)
{
    ConsolePrintf("-> applicationWillEnterForeground()\n");
    // Prepares the surface ahead of the first repaint, which makes the same check again. Before
    // the engine is ready this is left out.
    if (engineReady)
        m_ZolvaView->recreateGLESSurfaceIfNeeded();
}

void ZolvaAppController::applicationDidReceiveMemoryWarning(UIApplication& app)
{
    ConsolePrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void ZolvaAppController::applicationWillTerminate(UIApplication& app)
{
    ConsolePrintf("-> applicationWillTerminate()\n");
    // The engine is shut down first, while the motion sensors are still running.
    ZolvaShutdownEngine();
    ZolvaStopMotionSensors();
}

void ZolvaPostAppNotification(const char* name, const void* payload)
{
    // The sender is the delegate itself, whatever its class, unlike the view notification below,
    // which names the root view controller.
    NotificationCenter::Default().Post(name, UIApplication::shared().delegate(), payload);
}

void ZolvaPostViewNotification(const char* name)
{
    ZolvaAppController* controller = GetAppController();
    // Without a controller the notification is still posted, with a null sender.
    NotificationCenter::Default().Post(name, controller ? controller->rootViewController() : nullptr);
}

UIViewController* ZolvaGetRootViewController()
{
    ZolvaAppController* controller = GetAppController();
    return controller ? controller->rootViewController() : nullptr;
}

ZolvaView* ZolvaGetMainView()
{
    ZolvaAppController* controller = GetAppController();
    return controller ? controller->zolvaView() : nullptr;
}

int32_t ZolvaGetContentOrientation()
{
    ZolvaView* view = ZolvaGetMainView();
    // Zero stands in when there is no main view, as before launch has created it.
    return view ? view->contentOrientation() : 0;
}

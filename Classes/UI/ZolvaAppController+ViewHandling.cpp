/*
 * Connects the engine view, the window and the root view controllers, from launch through later
 * orientation changes. createUI picks a root controller, hands it the engine view and covers the
 * window with the launch picture; showGameUI takes the picture away and runs the first frame.
 * Later requests arrive through checkOrientationRequest, which switches to the autorotating
 * controller or to one locked to the requested orientation. Controllers are cached in
 * m_ViewControllerForOrientation, where slot 0 is the autorotating one, and m_CurOrientation holds
 * the last orientation applied.
 */
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard/KeyboardDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/UI/ZolvaViewControllerBase.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

namespace
{
const char* const kFile = "Classes/UI/ZolvaAppController+ViewHandling";
}

std::shared_ptr<ZolvaView> ZolvaAppController::createZolvaView()
{
    return ZolvaView::initFromMainScreen();
}

std::shared_ptr<UIViewController> ZolvaAppController::createAutorotatingZolvaViewController()
{
    return std::make_shared<ZolvaDefaultViewController>();
}

std::shared_ptr<UIViewController> ZolvaAppController::createZolvaViewControllerForOrientation(int64_t orientation)
{
    switch (orientation)
    {
        case 1:
            return std::make_shared<ZolvaPortraitOnlyViewController>();
        case 2:
            return std::make_shared<ZolvaPortraitUpsideDownOnlyViewController>();
        case 3:
            return std::make_shared<ZolvaLandscapeRightOnlyViewController>();
        case 4:
            return std::make_shared<ZolvaLandscapeLeftOnlyViewController>();
        default:
            PlatformAssertionFailure(kFile, "bad UIInterfaceOrientation provided");
    }
}

std::shared_ptr<UIViewController> ZolvaAppController::createRootViewControllerForOrientation(int64_t orientation)
{
    // Slot 0 belongs to the autorotating controller, so orientation 0 must not reach the lookup
    // and cache a locked controller there.
    if (orientation == 0)
        PlatformAssertionFailure(kFile, "Bad UIInterfaceOrientation provided");
    std::shared_ptr<UIViewController>& slot = m_ViewControllerForOrientation[SanitizeInterfaceOrientation(orientation)];
    if (!slot)
        slot = createZolvaViewControllerForOrientation(orientation);
    return slot;
}

std::shared_ptr<UIViewController> ZolvaAppController::createRootViewController()
{
    std::shared_ptr<UIViewController> controller;
    if (ZolvaAutoRotationRequested())
    {
        if (!m_ViewControllerForOrientation[0])
            m_ViewControllerForOrientation[0] = createAutorotatingZolvaViewController();
        controller = m_ViewControllerForOrientation[0];
    }
    else
    {
        controller = createRootViewControllerForOrientation(SanitizeScreenOrientation(ZolvaGetRequestedOrientation()));
    }
    // On the first call no orientation is known yet, so the new controller's own is taken over.
    if (m_CurOrientation == 0)
        updateAppOrientation(controller->interfaceOrientation());
    return controller;
}

void ZolvaAppController::willStartWithViewController(UIViewController* controller)
{
    m_ZolvaView->setContentScaleFactor(ZolvaScreenScale());
    m_ZolvaView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_RootView = m_ZolvaView;
    controller->setView(m_RootView);
    controller->wantsFullScreenLayout = true;
}

void ZolvaAppController::willTransitionToViewController(UIViewController* to, UIViewController* from)
{
    // The controllers share one root view, and UIKit lets a view belong to one controller at a
    // time, so the old one gives it up first.
    if (from)
        from->setView(nullptr);
    to->setView(m_RootView);
}

void ZolvaAppController::transitionToViewController(const std::shared_ptr<UIViewController>& controller)
{
    willTransitionToViewController(controller.get(), m_RootController.get());
    m_RootController = controller;
    m_Window->setRootViewController(controller);
    // Laying out at once lets the view notice a changed size before
    // interfaceDidChangeOrientationFrom runs; didRotate then rebuilds the surface if needed.
    m_RootView->layoutSubviews();
}

void ZolvaAppController::updateAppOrientation(int64_t orientation)
{
    m_CurOrientation = orientation;
    // A previous orientation of 0 makes the view adopt this one directly instead of computing a
    // rotation.
    m_ZolvaView->willRotateToOrientation(orientation, 0);
    m_ZolvaView->didRotate();
}

void ZolvaAppController::interfaceWillChangeOrientationTo(int64_t orientation)
{
    const int64_t old = m_CurOrientation;
    m_CurOrientation = orientation;
    m_ZolvaView->willRotateToOrientation(orientation, old);
}

// The view already got the new orientation in the "will" step, so this just completes the rotation
// there.
void ZolvaAppController::interfaceDidChangeOrientationFrom(int64_t orientation)
{
    m_ZolvaView->didRotate();
}

std::shared_ptr<UIView> ZolvaAppController::createSnapshotView()
{
    return m_RootView ? m_RootView->snapshotViewAfterScreenUpdates(true) : nullptr;
}

void ZolvaAppController::createUI()
{
    if (!m_ZolvaView)
        PlatformAssertionFailure(kFile, "_zolvaView should be inited at this point");
    if (!m_Window)
        PlatformAssertionFailure(kFile, "_window should be inited at this point");

    // m_RootController is chosen here but becomes the window's root in showGameUI; until then the
    // splash controller has that place.
    m_RootController = createRootViewController();
    willStartWithViewController(m_RootController.get());

    if (!m_RootView)
        PlatformAssertionFailure(kFile, "_rootView  should be inited at this point");
    if (!m_RootController)
        PlatformAssertionFailure(kFile, "_rootController should be inited at this point");

    m_Window->makeKeyAndVisible();
    // Animations stay off through launch; showGameUI turns them on again as its last step.
    UIView::setAnimationsEnabled(false);

    PresentLaunchScreen(m_Window.get());
    const std::optional<long> style = Bundle::Main().GetInfoInteger("Zolva_LoadingActivityIndicatorStyle");
    // A missing key becomes -1, and a negative style means no indicator.
    StartLoadingIndicator(m_Window, style ? int(*style) : -1);
}

void ZolvaAppController::showGameUI()
{
    StopLoadingIndicator();
    DismissLaunchScreen();
    // While engineReady is still false this builds and binds the surface without running a frame;
    // that follows below.
    m_ZolvaView->recreateGLESSurface();

    m_Window->addSubview(m_RootView);
    m_Window->setRootViewController(m_RootController);
    m_Window->bringSubviewToFront(m_RootView.get());

    engineReady = true;
    // The frame runs with presentSuppressed set, and the flag is cleared before repaint. A paused
    // player skips the frame but still repaints.
    presentSuppressed = true;
    if (!ZolvaPlayerIsPaused())
        ZolvaRunFrame();
    presentSuppressed = false;

    repaint();
    UIView::setAnimationsEnabled(true);
}

void ZolvaAppController::orientInterface(int64_t orientation)
{
    // A matching orientation is not enough to stop here. With orientation 3 current under the
    // autorotating controller, a request for 3 still goes on, so that the locked controller
    // replaces it.
    if (orientation == m_CurOrientation && m_RootController != m_ViewControllerForOrientation[0])
        return;
    // Rendering must have finished before the view changes hands and its surface may be rebuilt.
    if (engineReady)
        ZolvaWaitForRenderingDone();

    KeyboardDelegate::StartReorientation();
    // Saved first because the next call overwrites m_CurOrientation. The order is will,
    // transition, did, all between the keyboard's start and finish calls.
    const int64_t old = m_CurOrientation;
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(old);
    UIApplication::shared().setStatusBarOrientation(orientation);
    KeyboardDelegate::FinishReorientation();
}

void ZolvaAppController::orientZolva(int32_t orientation)
{
    orientInterface(SanitizeScreenOrientation(orientation));
}

void ZolvaAppController::checkOrientationRequest()
{
    if (ZolvaAutoRotationRequested())
    {
        // Already autorotating: there is no controller to swap, so repeated checks cost little.
        if (m_RootController == m_ViewControllerForOrientation[0])
            return;
        transitionToViewController(createRootViewController());
        // The new controller allows more orientations than a locked one may have, so the system is
        // asked to turn to the device's present position.
        UIViewController::attemptRotationToDeviceOrientation();
        return;
    }
    orientZolva(ZolvaGetRequestedOrientation());
}

void ZolvaAttemptRotation()
{
    UIViewController::attemptRotationToDeviceOrientation();
}

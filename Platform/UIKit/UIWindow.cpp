/*
 * Swaps the window's root controller and turns the interface, working from the status bar
 * orientation that UIApplication holds. attemptRotation first asks the root controller, then wraps
 * applyInterfaceOrientation in either coordinator steps or the will/did pair.
 */
#include "Platform/UIKit/UIWindow.h"

#include "Platform/Foundation/SystemLog.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (controller == m_RootViewController)
        return;
    // Keeps the outgoing controller alive until its viewDidDisappear below, after the member has
    // been replaced.
    std::shared_ptr<UIViewController> old = m_RootViewController;
    if (old)
    {
        old->viewWillDisappear(false);
        if (old->view() && old->view()->superview() == this)
            old->view()->removeFromSuperview();
    }
    m_RootViewController = controller;
    if (controller)
    {
        const uint32_t mask = controller->supportedInterfaceOrientations();
        const int64_t current = UIApplication::shared().statusBarOrientation();
        // Orientation n is bit 1 << n, and an empty mask leaves the interface as it is. With mask
        // 24 and current 1, 24 & 2 is 0, so the loop passes 1 and 2 and applies 3.
        if (mask != 0 && !(mask & (1u << current)))
        {
            for (int64_t o = 1; o <= 4; ++o)
            {
                if (mask & (1u << o))
                {
                    applyInterfaceOrientation(o);
                    break;
                }
            }
        }
        if (controller->view())
        {
            // Read after a possible turn, so the view gets the size of the new orientation.
            controller->view()->setFrame(bounds());
            addSubview(controller->view());
        }
        controller->viewWillAppear(false);
    }
    if (old)
        old->viewDidDisappear(false);
    if (controller)
        controller->viewDidAppear(false);
}

void UIWindow::makeKeyAndVisible()
{
    m_Key = true;
    m_Visible = true;
    UIApplication::shared().setKeyWindow(this);
}

bool UIWindow::attemptRotation(int64_t deviceOrientation)
{
    // Other device orientations, such as lying flat, match no interface orientation.
    if (deviceOrientation < 1 || deviceOrientation > 4)
        return false;
    const int64_t from = UIApplication::shared().statusBarOrientation();
    UIViewController* controller = m_RootViewController.get();
    if (deviceOrientation == from || !controller || !controller->shouldAutorotate())
        return false;
    if (!(controller->supportedInterfaceOrientations() & (1u << deviceOrientation)))
        return false;

    const CGSize size = UIScreen::mainScreen().boundsForOrientation(deviceOrientation).size;
    if (CompareVersionStrings(UIDevice::current().systemVersion().c_str(), "8.0") >= 0)
    {
        UIViewControllerTransitionCoordinator coordinator(CGAffineTransformMakeRotation(
            UIInterfaceOrientationAngle(deviceOrientation) - UIInterfaceOrientationAngle(from)));
        // The controller adds its steps during this call. The coordinator lives on the stack, so
        // its pointer must not be kept beyond the completions.
        controller->viewWillTransitionToSize(size, &coordinator);
        applyInterfaceOrientation(deviceOrientation);
        coordinator.RunAnimations();
        layoutIfNeeded();
        coordinator.RunCompletions();
    }
    else
    {
        controller->willRotateToInterfaceOrientation(deviceOrientation, 0.3);
        applyInterfaceOrientation(deviceOrientation);
        layoutIfNeeded();
        controller->didRotateFromInterfaceOrientation(from);
    }
    return true;
}

void UIWindow::applyInterfaceOrientation(int64_t orientation)
{
    UIApplication::shared().setStatusBarOrientation(orientation);
}

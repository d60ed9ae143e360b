/*
 * Handles one controller presenting another, the steps queued around a rotation, and work deferred
 * to the main thread. A presenter owns what it presents through m_Presented, while the presented
 * controller points back through the raw m_Presenting, so the two links are set and cleared as a
 * pair. A dismissal may be asked of either end.
 */
#include "Platform/UIKit/UIViewController.h"

#include "Platform/Foundation/DeviceLog.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIWindow.h"

bool UIViewControllerTransitionCoordinator::animateAlongsideTransition(Step animation, Step completion)
{
    if (animation)
        m_Animations.push_back(std::move(animation));
    if (completion)
        m_Completions.push_back(std::move(completion));
    return true;
}

void UIViewControllerTransitionCoordinator::RunAnimations()
{
    for (auto& step : m_Animations)
        step(this);
}

void UIViewControllerTransitionCoordinator::RunCompletions()
{
    for (auto& step : m_Completions)
        step(this);
}

int64_t UIViewController::interfaceOrientation() const
{
    return UIApplication::shared().statusBarOrientation();
}

void UIViewController::attemptRotationToDeviceOrientation()
{
    if (UIWindow* window = UIApplication::shared().keyWindow())
        window->attemptRotation(UIDevice::current().orientation());
}

UIViewController::~UIViewController()
{
    // Another owner may keep the presented controller alive past this point, so its raw back
    // pointer is cleared here.
    if (m_Presented)
        m_Presented->m_Presenting = nullptr;
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion)
{
    if (!controller || controller->m_Presenting != nullptr || m_Presented)
    {
        // The completion is dropped on this path, so a caller can't count on it to continue.
        DeviceLog("Warning: attempt to present a view controller on one that cannot present it now");
        return;
    }
    m_Presented = std::move(controller);
    m_Presented->m_Presenting = this;
    m_Presented->viewWillAppear(animated);
    m_Presented->viewDidAppear(animated);
    if (completion)
        completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    if (!m_Presented)
    {
        // With A presenting B and B presenting C, a call on B or on C takes down C.
        if (m_Presenting != nullptr)
            m_Presenting->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    // Held until its disappearance messages are done.
    const std::shared_ptr<UIViewController> presented = std::move(m_Presented);
    // Both links are already cleared when the messages go out, so a handler or the completion may
    // present again.
    presented->m_Presenting = nullptr;
    presented->viewWillDisappear(animated);
    presented->viewDidDisappear(animated);
    if (completion)
        completion();
}

void UIViewController::performLater(std::function<void()> work)
{
    // The weak copy leaves the controller's lifetime alone, and it is tested when the work is due,
    // not when it is queued.
    std::weak_ptr<bool> alive = m_Alive;
    UIApplication::shared().performOnMainThread([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

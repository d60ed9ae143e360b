#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/UIKit/UIView.h"

// Reports an interface rotation in progress (the transition path of newer systems): the
// rotation it applies and the steps to run with it and after it.
class UIViewControllerTransitionCoordinator
{
public:
    using Step = std::function<void(UIViewControllerTransitionCoordinator*)>;

    explicit UIViewControllerTransitionCoordinator(CGAffineTransform target) : m_Target(target) {}
    CGAffineTransform targetTransform() const { return m_Target; }
    bool animateAlongsideTransition(Step animation, Step completion);

    // Run by the window: the animation steps while the interface changes, the completions after.
    void RunAnimations();
    void RunCompletions();

private:
    CGAffineTransform m_Target;
    std::vector<Step> m_Animations;
    std::vector<Step> m_Completions;
};

// Manages one view and answers the window's questions about orientations and the status bar.
// Which rotation messages arrive depends on the system version the device reports: from 8.0 on
// only viewWillTransitionToSize, before it the will/did rotate pair.
class UIViewController
{
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    const std::shared_ptr<UIView>& view() const { return m_View; }
    void setView(std::shared_ptr<UIView> view) { m_View = std::move(view); }
    bool wantsFullScreenLayout = false;

    // The application's current interface orientation.
    int64_t interfaceOrientation() const;

    virtual uint32_t supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAll; }
    virtual bool shouldAutorotate() { return true; }
    virtual bool prefersStatusBarHidden() { return false; }
    virtual int64_t preferredStatusBarStyle() { return 0; }

    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    virtual void willRotateToInterfaceOrientation(int64_t to, double duration) {}
    virtual void didRotateFromInterfaceOrientation(int64_t from) {}
    virtual void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
    {
        ++m_BaseTransitionCalls;
    }
    // How often this class's own transition handling ran (the subclasses' base calls).
    int baseTransitionCalls() const { return m_BaseTransitionCalls; }

    // Asks the key window to rotate the interface to the device's orientation when the root
    // controller allows it.
    static void attemptRotationToDeviceOrientation();

    // Shows controller over this one and keeps it until it is dismissed: it appears at once
    // (animated or not, the same here), then the completion runs. Refused with a log line when
    // controller is null, already shown, or this one already presents another.
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated, std::function<void()> completion);
    // Takes down what this controller presents; one that presents nothing asks its presenter to
    // take it down. The completion runs after it disappeared (not at all when nothing was shown).
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);
    UIViewController* presentedViewController() const { return m_Presented.get(); }
    UIViewController* presentingViewController() const { return m_Presenting; }

protected:
    // Runs work on a later turn of the main run loop, unless this controller is gone by then.
    void performLater(std::function<void()> work);

private:
    std::shared_ptr<UIView> m_View;
    int m_BaseTransitionCalls = 0;
    std::shared_ptr<UIViewController> m_Presented;
    UIViewController* m_Presenting = nullptr;
    // Expires with the controller, so work queued by performLater can tell.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

#pragma once

#include "Platform/UIKit/UIViewController.h"

// The controllers that host the main view: they decide the status bar, post their appearance
// as notifications and hand rotations to the application delegate.
class ZolvaViewControllerBase : public UIViewController
{
public:
    ZolvaViewControllerBase();

    bool shouldAutorotate() override { return true; }
    bool prefersStatusBarHidden() override;
    int64_t preferredStatusBarStyle() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void willRotateToInterfaceOrientation(int64_t to, double duration) override;
    void didRotateFromInterfaceOrientation(int64_t from) override;
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override;

    // Forgets the cached status-bar answers (a new launch in the same process).
    static void ResetCachedAnswers();
};

class ZolvaDefaultViewController : public ZolvaViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() override;
};

// A controller locked to one interface orientation.
template<int64_t Orientation>
class ZolvaLockedViewController : public ZolvaViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() override { return 1u << Orientation; }
    void viewWillAppear(bool animated) override;
};

using ZolvaPortraitOnlyViewController = ZolvaLockedViewController<1>;
using ZolvaPortraitUpsideDownOnlyViewController = ZolvaLockedViewController<2>;
using ZolvaLandscapeRightOnlyViewController = ZolvaLockedViewController<3>;
using ZolvaLandscapeLeftOnlyViewController = ZolvaLockedViewController<4>;

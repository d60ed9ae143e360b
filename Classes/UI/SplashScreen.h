#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes/UI/ZolvaViewControllerBase.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImageView.h"

class UIWindow;

// The launch picture that covers the window from launch until the game view shows: the
// launch-screen interface file, or the launch image for the device, screen size, scale and
// orientation. One per process while launching (Instance), owned by this file's state.
class SplashScreen : public UIImageView
{
public:
    explicit SplashScreen(CGRect frame);

    // Shows the picture for the interface orientation (1 to 4).
    void updateOrientation(int32_t orientation);
    void layoutSubviews() override;
    void FreeSubviews();

    // The image name the last update asked the bundle for; empty while the launch-screen file is used.
    const std::string& launchImageName() const { return m_LaunchImageName; }
    UIImageView* imageView() const { return m_ImageView.get(); }
    UIView* xibView() const { return m_XibView.get(); }

    static SplashScreen* Instance();

private:
    std::shared_ptr<UIImageView> m_ImageView;
    std::shared_ptr<UIView> m_XibView;
    std::string m_LaunchImageName;
};

// The root controller while the launch picture shows.
class SplashScreenController : public ZolvaViewControllerBase
{
public:
    // Builds the splash view over the window and makes this, the presented controller, the
    // window's root controller. launchStoryboardName is the Info.plist's (null when it names none).
    void create(UIWindow* window, const char* launchStoryboardName);

    bool shouldAutorotate() override { return true; }
    // The Info.plist's supported orientations as read by create.
    uint32_t supportedInterfaceOrientations() override;
    void willRotateToInterfaceOrientation(int64_t to, double duration) override;
    void didRotateFromInterfaceOrientation(int64_t from) override;
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override;

    static SplashScreenController* Instance();
};

// The spinning indicator in the middle of the launch picture.
class ActivityIndicator : public UIActivityIndicatorView
{
public:
    explicit ActivityIndicator(int64_t style) : UIActivityIndicatorView(style) {}

    // Adds the indicator to parent and starts it.
    void show(const std::shared_ptr<UIView>& parent);
    // Centres the indicator in its parent.
    void layoutSubviews() override;

    // The indicator shown; null when none.
    static ActivityIndicator* Instance();

private:
    std::shared_ptr<UIView> m_Parent;
};

// Replaces the splash controller by a new one that covers the window, with the Info.plist's launch
// storyboard or the one named.
void PresentLaunchScreen(UIWindow* window);
void PresentLaunchScreen(UIWindow* window, const char* launchStoryboardName);
// Removes the splash view and drops it and its controller.
void DismissLaunchScreen();
// Shows the indicator over parent unless one shows or the style is negative.
void StartLoadingIndicator(const std::shared_ptr<UIView>& parent, int style);
void StopLoadingIndicator();

/*
 * Covers the window with a launch picture or the LaunchScreen interface file until
 * DismissLaunchScreen, and runs a separate loading indicator. SplashScreenController::create reads
 * the supported orientations and the screen into file-wide flags, which image naming and the
 * rotation callbacks then follow. With oriented images a rotation swaps the picture; otherwise the
 * splash view is turned back to a fixed orientation afterwards.
 */
#include "Classes/UI/SplashScreen.h"

#include <algorithm>
#include <cstring>

#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

namespace
{
// These own the objects; the Instance functions give out plain pointers, which are null before
// creation and after the matching dismiss or stop.
std::shared_ptr<SplashScreen> s_Splash;
std::shared_ptr<SplashScreenController> s_Controller;
std::shared_ptr<ActivityIndicator> s_Indicator;

// What create read and decided; the flags keep these values after the launch.
bool s_Portrait = false;
bool s_PortraitUpsideDown = false;
bool s_LandscapeRight = false;
bool s_LandscapeLeft = false;
bool s_UsesOrientedLaunchImages = false;
bool s_UsesLaunchScreenFile = false;
bool s_LaunchScreenLandscapeOnly = false;

bool AnyPortrait()
{
    return s_Portrait || s_PortraitUpsideDown;
}

bool AnyLandscape()
{
    return s_LandscapeRight || s_LandscapeLeft;
}

bool IsPhone()
{
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiomPhone;
}

// Checks both sides because the screen bounds may be given in portrait or in landscape.
bool HasDimension(CGRect bounds, double points)
{
    return bounds.size.width == points || bounds.size.height == points;
}

// An orientation the app does not support falls back to a family it does: a landscape-only app
// asked for 1 gets "-Landscape".
std::string OrientationSuffix(int32_t orientation)
{
    if (!s_UsesOrientedLaunchImages)
        return "";
    if ((orientation == 1 || orientation == 2) && AnyPortrait())
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && AnyLandscape())
        return "-Landscape";
    return AnyPortrait() ? "-Portrait" : "-Landscape";
}

// Builds the name from version, orientation, size and scale, in that order for phones. A 667-point
// phone at scale 2 gives "LaunchImage-800-667h@2x", a 736-point one at scale 3 in portrait
// "LaunchImage-800-Portrait-736h@3x", and an iPad at scale 2 on iOS 7 or later in portrait
// "LaunchImage-700-Portrait@2x~ipad".
std::string LaunchImageName(int32_t orientation)
{
    const UIScreen& screen = UIScreen::mainScreen();
    const std::string version = osAtLeast7_0 ? "-700" : "";
    if (!IsPhone())
        return "LaunchImage" + version + OrientationSuffix(orientation) + (std::min(screen.scale(), 2.0) <= 1 ? "" : "@2x") + "~ipad";
    // Capped so that a denser screen still asks for the @3x picture; the iPad branch caps at @2x
    // in the same way.
    const double scale = std::min(screen.scale(), 3.0);
    std::string scaleSuffix = scale <= 1 ? "" : scale <= 2 ? "@2x"
                                                           : "@3x";
    std::string versionSuffix = version;
    std::string sizeSuffix;
    const CGRect bounds = screen.bounds();
    if (HasDimension(bounds, 568))
        sizeSuffix = "-568h";
    else if (HasDimension(bounds, 667))
    {
        // A zoomed display (scale 3 at 667 points) still uses the @2x picture.
        sizeSuffix = "-667h";
        versionSuffix = "-800";
        if (screen.scale() > 2)
            scaleSuffix = "@2x";
    }
    else if (HasDimension(bounds, 736))
    {
        sizeSuffix = "-736h";
        versionSuffix = "-800";
    }
    return "LaunchImage" + versionSuffix + OrientationSuffix(orientation) + sizeSuffix + scaleSuffix;
}

// The interface orientation the splash view is laid out for when the images are not oriented.
int64_t FixedOrientation()
{
    return s_LaunchScreenLandscapeOnly ? 3 : 1;
}
} // namespace

SplashScreen::SplashScreen(CGRect frame)
{
    setFrame(frame);
}

void SplashScreen::updateOrientation(int32_t orientation)
{
    if (s_UsesLaunchScreenFile)
    {
        // The interface file is loaded once and serves every orientation; later calls leave it as
        // it is and layoutSubviews fits it to the view.
        if (!m_XibView)
        {
            m_XibView = LoadInterfaceFile("LaunchScreen").front();
            addSubview(m_XibView);
        }
        return;
    }
    m_LaunchImageName = LaunchImageName(orientation);
    std::shared_ptr<UIImage> image = UIImageFromBundle(m_LaunchImageName, "png");
    // Later calls replace the picture in the same image view, so rotations do not stack up
    // subviews.
    if (m_ImageView)
        m_ImageView->setImage(std::move(image));
    else
    {
        m_ImageView = std::make_shared<UIImageView>(std::move(image));
        addSubview(m_ImageView);
    }
}

void SplashScreen::layoutSubviews()
{
    // At most one of the two exists, as updateOrientation fills one or the other; before its first
    // call there is nothing to lay out.
    if (UIView* content = m_XibView ? m_XibView.get() : m_ImageView.get())
        content->setFrame(bounds());
}

void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreen* SplashScreen::Instance()
{
    return s_Splash.get();
}

void SplashScreenController::create(UIWindow* window, const char* launchStoryboardName)
{
    const std::vector<std::string> supported = Bundle::Main().GetInfoList("UISupportedInterfaceOrientations");
    const auto supports = [&](const char* name) { return std::find(supported.begin(), supported.end(), name) != supported.end(); };
    s_Portrait = supports("UIInterfaceOrientationPortrait");
    s_PortraitUpsideDown = supports("UIInterfaceOrientationPortraitUpsideDown");
    s_LandscapeRight = supports("UIInterfaceOrientationLandscapeRight");
    s_LandscapeLeft = supports("UIInterfaceOrientationLandscapeLeft");

    const UIScreen& screen = UIScreen::mainScreen();
    const CGRect bounds = screen.bounds();
    // Only iPads and phones with a 736-point side use pictures named by orientation.
    s_UsesOrientedLaunchImages = bounds.size.height == 736 || !IsPhone() || bounds.size.width == 736;
    // The null test has to come before strcmp. Any other storyboard name, an iPad or a system
    // before iOS 8 falls back to the launch pictures.
    s_UsesLaunchScreenFile =
        launchStoryboardName != nullptr && osAtLeast8_0 && strcmp(launchStoryboardName, "LaunchScreen") == 0 && IsPhone();
    s_LaunchScreenLandscapeOnly = s_UsesLaunchScreenFile && !AnyPortrait();

    s_Splash = std::make_shared<SplashScreen>(bounds);
    s_Splash->setContentScaleFactor(screen.scale());
    if (s_UsesOrientedLaunchImages)
    {
        s_Splash->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        s_Splash->autoresizesSubviews = true;
    }
    else if (AnyPortrait())
    {
        s_LandscapeRight = false;
        s_LandscapeLeft = false;
    }
    // When both landscape sides are supported, the interface file keeps only the right one, which
    // is orientation 3, the one FixedOrientation answers for a landscape-only app.
    if (s_UsesLaunchScreenFile && s_LandscapeRight)
        s_LandscapeLeft = false;

    setView(s_Splash);
    wantsFullScreenLayout = true;
    window->addSubview(s_Splash);
    // The window takes the shared pointer, so s_Controller must already hold this object;
    // PresentLaunchScreen assigns it before calling create.
    window->setRootViewController(s_Controller);
    window->bringSubviewToFront(s_Splash.get());

    // The content is chosen for the current orientation first; the view's own rotation then uses
    // the fixed orientation if the pictures are not oriented.
    int64_t orientation = SanitizeInterfaceOrientation(interfaceOrientation());
    s_Splash->updateOrientation(int32_t(orientation));
    if (!s_UsesOrientedLaunchImages)
        orientation = FixedOrientation();
    ApplyOrientationToView(this, s_Splash.get(), orientation);
}

uint32_t SplashScreenController::supportedInterfaceOrientations()
{
    // Each bit is 1 shifted by the orientation number, so portrait (1) with landscape right (3)
    // gives 2 + 8 = 10. The flags are read after create has narrowed them, so the mask can hold
    // less than the app's declared list.
    return (s_Portrait ? 2u : 0u) | (s_PortraitUpsideDown ? 4u : 0u) | (s_LandscapeRight ? 8u : 0u) | (s_LandscapeLeft ? 16u : 0u);
}

void SplashScreenController::willRotateToInterfaceOrientation(int64_t to, double duration)
{
    // Swapped before the turn starts, so that the rotation already shows the picture for the new
    // side.
    if (s_UsesOrientedLaunchImages && s_Splash)
        s_Splash->updateOrientation(int32_t(SanitizeInterfaceOrientation(to)));
    UIViewController::willRotateToInterfaceOrientation(to, duration);
}

void SplashScreenController::didRotateFromInterfaceOrientation(int64_t from)
{
    // A picture without orientations must not follow the interface, so the view is turned back
    // once the controller's orientation has changed.
    if (!s_UsesOrientedLaunchImages && s_Splash)
        ApplyOrientationToView(this, s_Splash.get(), FixedOrientation());
    UIViewController::didRotateFromInterfaceOrientation(from);
}

void SplashScreenController::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // Without a coordinator the all-zero transform reads as no rotation, so the target equals the
    // current orientation.
    const CGAffineTransform transform = coordinator ? coordinator->targetTransform() : CGAffineTransform{0, 0, 0, 0, 0, 0};
    const int64_t target = OrientationAfterTransform(SanitizeInterfaceOrientation(interfaceOrientation()), transform);
    if (s_UsesOrientedLaunchImages && s_Splash)
        s_Splash->updateOrientation(int32_t(target));
    if (coordinator)
    {
        coordinator->animateAlongsideTransition([](UIViewControllerTransitionCoordinator*) {},
                                                [this](UIViewControllerTransitionCoordinator*) {
                                                    // The splash may be dismissed while the transition
                                                    // runs; s_Splash is then null and the view is left
                                                    // alone.
                                                    if (!s_UsesOrientedLaunchImages && s_Splash)
                                                        ApplyOrientationToView(this, s_Splash.get(), 1);
                                                });
    }
    UIViewController::viewWillTransitionToSize(size, coordinator);
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_Controller.get();
}

// The indicator must be owned by a shared pointer for shared_from_this to work, as
// StartLoadingIndicator arranges. It holds the parent through m_Parent, set before attaching so
// that a layout pass already finds it.
void ActivityIndicator::show(const std::shared_ptr<UIView>& parent)
{
    m_Parent = parent;
    parent->addSubview(shared_from_this());
    startAnimating();
}

void ActivityIndicator::layoutSubviews()
{
    // Centres in the parent's own coordinates: a 320x480 parent gives (160, 240).
    if (m_Parent)
        setCenter({m_Parent->bounds().size.width / 2, m_Parent->bounds().size.height / 2});
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return s_Indicator.get();
}

void PresentLaunchScreen(UIWindow* window)
{
    PresentLaunchScreen(window, GetLaunchStoryboardName());
}

void PresentLaunchScreen(UIWindow* window, const char* launchStoryboardName)
{
    s_Controller = std::make_shared<SplashScreenController>();
    s_Controller->create(window, launchStoryboardName);
}

// Detaches the splash view before dropping the last references held here. Without a splash it only
// clears the pointers, so repeated calls have no further effect.
void DismissLaunchScreen()
{
    if (s_Splash)
    {
        s_Splash->removeFromSuperview();
        s_Splash->FreeSubviews();
    }
    s_Splash.reset();
    s_Controller.reset();
}

void StartLoadingIndicator(const std::shared_ptr<UIView>& parent, int style)
{
    // One indicator at a time: a second start is ignored even with another parent or style, until
    // StopLoadingIndicator. A negative style means no indicator.
    if (s_Indicator || style < 0)
        return;
    s_Indicator = std::make_shared<ActivityIndicator>(style);
    s_Indicator->setContentScaleFactor(UIScreen::mainScreen().scale());
    s_Indicator->show(parent);
}

void StopLoadingIndicator()
{
    if (!s_Indicator)
        return;
    s_Indicator->stopAnimating();
    s_Indicator->removeFromSuperview();
    // Clearing the pointer is what lets the next StartLoadingIndicator create a new one.
    s_Indicator.reset();
}

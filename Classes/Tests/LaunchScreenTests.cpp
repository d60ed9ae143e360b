/*
 * A device is described by screen size, scale, idiom, system version, orientation and Info.plist
 * values, the launch screen is presented on a window of it, and the chosen image name, view or
 * orientation mask is checked. Those settings live in process-wide objects, so Present writes all
 * of them before it shows anything and TearDown puts most of them back. The last tests go through
 * a real launch instead and follow the launch screen and its activity indicator until the engine
 * is ready.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <png.h>
#include <unistd.h>

#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

namespace
{
const char kOrientationsKey[] = "UISupportedInterfaceOrientations";
const char kIndicatorKey[] = "Zolva_LoadingActivityIndicatorStyle";

// A device as the launch screen sees it, restored to the stand-in's defaults afterwards.
class LaunchScreenTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The launch screen and the indicator go first, while the window and the shell they were
        // shown on still exist.
        DismissLaunchScreen();
        StopLoadingIndicator();
        UIScreen::mainScreen().Configure({768, 1024}, 1.0);
        UIDevice::current().setUserInterfaceIdiom(UIUserInterfaceIdiomPhone);
        UIApplication::shared().setStatusBarOrientation(1);
        Bundle::Main().RemoveInfoValue(kOrientationsKey);
        Bundle::Main().RemoveInfoValue(kIndicatorKey);
        ShellTest::TearDown();
    }

    struct Device
    {
        CGSize portraitSize;
        double scale;
        int64_t idiom;
        const char* systemVersion;
        int64_t orientation;
        const char* orientations;
        // Null means that no storyboard is named.
        const char* storyboard;
    };

    // Presents the launch screen on a window of that device.
    SplashScreen* Present(const Device& device)
    {
        UIScreen::mainScreen().Configure(device.portraitSize, device.scale);
        UIDevice::current().setUserInterfaceIdiom(device.idiom);
        UIDevice::current().setSystemVersion(device.systemVersion);
        ResetShellFlags();
        // The flags are worked out from the version string, so this has to follow
        // setSystemVersion. Otherwise a "7.1" row would still be handled with the flags of the
        // "12.0" row before it.
        ComputeOSVersionFlags();
        UIApplication::shared().setStatusBarOrientation(device.orientation);
        Bundle::Main().SetInfoValue(kOrientationsKey, device.orientations);
        // The window takes the bounds of the screen configured above. The launch screen gets a
        // plain pointer to it, so the fixture keeps it alive until the next call or the end of the
        // test.
        m_Window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        PresentLaunchScreen(m_Window.get(), device.storyboard);
        return SplashScreen::Instance();
    }

    std::shared_ptr<UIWindow> m_Window;
};

const char kPortraitOnly[] = "UIInterfaceOrientationPortrait";
const char kAllLandscape[] = "UIInterfaceOrientationLandscapeRight, UIInterfaceOrientationLandscapeLeft";
} // namespace

// The launch image's name by device, screen size, scale, system and orientation; the launch-screen
// file instead of images only when the storyboard is called "LaunchScreen".
TEST_F(LaunchScreenTest, LaunchImageNames)
{
    struct Row
    {
        Device device;
        const char* name;
    };
    // The system version picks the first number: 12.0 gives 800 on a phone, 7.1 gives 700, and 6.1
    // gives none. The 667-point phone asks for @2x even at scale 3. The last pad is held in
    // portrait but supports landscape alone, so the supported orientations win and its name says
    // Landscape. A storyboard called "Main" changes nothing.
    const Row rows[] = {
        {{{375, 667}, 3.0, UIUserInterfaceIdiomPhone, "12.0", 1, kPortraitOnly, nullptr}, "LaunchImage-800-667h@2x"},
        {{{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, kPortraitOnly, "Main"}, "LaunchImage-800-667h@2x"},
        {{{320, 568}, 2.0, UIUserInterfaceIdiomPhone, "7.1", 1, kPortraitOnly, nullptr}, "LaunchImage-700-568h@2x"},
        {{{320, 480}, 1.0, UIUserInterfaceIdiomPhone, "6.1", 1, kPortraitOnly, nullptr}, "LaunchImage"},
        {{{414, 736}, 3.0, UIUserInterfaceIdiomPhone, "12.0", 1, kPortraitOnly, nullptr}, "LaunchImage-800-Portrait-736h@3x"},
        {{{768, 1024}, 2.0, UIUserInterfaceIdiomPad, "12.0", 3, kAllLandscape, nullptr}, "LaunchImage-700-Landscape@2x~ipad"},
        {{{768, 1024}, 1.0, UIUserInterfaceIdiomPad, "6.1", 1, kAllLandscape, nullptr}, "LaunchImage-Landscape~ipad"},
    };
    for (const Row& row : rows)
    {
        SplashScreen* splash = Present(row.device);
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->launchImageName(), row.name) << row.name;
        EXPECT_EQ(splash->xibView(), nullptr) << row.name;
        ASSERT_NE(splash->imageView(), nullptr) << row.name;
        // The name is worked out whether or not the bundle has such a file; here it has none, so
        // the view stays without an image.
        EXPECT_EQ(splash->imageView()->image(), nullptr) << row.name;
        EXPECT_EQ(splash->superview(), m_Window.get());
        EXPECT_EQ(m_Window->rootViewController(), SplashScreenController::Instance());
    }
    SplashScreen* file = Present({{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, kPortraitOnly, "LaunchScreen"});
    EXPECT_EQ(file->launchImageName(), "");
    EXPECT_EQ(file->imageView(), nullptr);
    ASSERT_NE(file->xibView(), nullptr);
    // The test asks for the layout itself, after which the loaded view fills the 667 points of the
    // screen's height.
    file->layoutSubviews();
    EXPECT_EQ(file->xibView()->frame().size.height, 667);
}

// A launch image in the bundle is read with its size.
TEST_F(LaunchScreenTest, ABundledLaunchImageIsShown)
{
    std::string folder = ScratchPath("zolva-launch-XXXXXX");
    // mkdtemp writes the unique letters into the string itself, so the paths below must be built
    // after this call.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = std::string(folder) + "/LaunchImage-800-667h@2x.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    // Three by two pixels of four bytes make 24 bytes. The row stride of 0 in the write call tells
    // libpng that the rows are tightly packed.
    const std::vector<uint8_t> pixels(3 * 2 * 4, 0x80);
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
    const std::string previous = Bundle::Main().GetPath();
    Bundle::Main().Open(folder);
    SplashScreen* splash = Present({{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, kPortraitOnly, nullptr});
    // The old bundle is restored and the files are deleted before the first check on the result,
    // because a failing ASSERT leaves the function at once. The file goes before its folder, since
    // rmdir removes only empty ones.
    Bundle::Main().Open(previous);
    unlink(path.c_str());
    rmdir(folder.c_str());
    ASSERT_NE(splash->imageView()->image(), nullptr);
    // The size is the pixel size of the file; the @2x in its name does not halve it.
    EXPECT_EQ(splash->imageView()->image()->size.width, 3);
    EXPECT_EQ(splash->imageView()->image()->size.height, 2);
}

// The controller allows the supported orientations left after the launch screen's rules.
TEST_F(LaunchScreenTest, ControllerOrientationMask)
{
    struct Row
    {
        Device device;
        uint32_t mask;
    };
    // Each orientation is one bit: portrait 2, upside down 4, landscape right 8, landscape left
    // 16. Portrait with landscape left therefore makes 18 on a pad, while a phone drops the
    // landscape bit and keeps 2. Both landscapes make 24, but a phone using the launch-screen file
    // is left with 8. An empty list gives 0.
    const Row rows[] = {
        {{{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, "UIInterfaceOrientationPortrait,UIInterfaceOrientationPortraitUpsideDown", nullptr}, 6},
        {{{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, "UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft", nullptr}, 2},
        {{{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, kAllLandscape, nullptr}, 24},
        {{{375, 667}, 2.0, UIUserInterfaceIdiomPhone, "12.0", 1, kAllLandscape, "LaunchScreen"}, 8},
        {{{768, 1024}, 2.0, UIUserInterfaceIdiomPad, "12.0", 1, "UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft", nullptr}, 18},
        {{{768, 1024}, 2.0, UIUserInterfaceIdiomPad, "12.0", 1, "", nullptr}, 0},
    };
    for (const Row& row : rows)
    {
        Present(row.device);
        EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), row.mask) << row.device.orientations;
    }
}

// createUI covers the window with the launch screen and the indicator of the Info.plist's style;
// showGameUI takes both away.
TEST_F(LaunchScreenTest, CreateUIShowsAndShowGameUIRemovesTheLaunchScreen)
{
    Bundle::Main().SetInfoValue(kIndicatorKey, "2");
    // Without activation the launch stops before the engine starts, so the launch screen is still
    // up when the checks below run.
    backend.SetActivateOnLaunch(false);
    Launch();
    // A weak pointer lets the test see the view destroyed later; a shared one would keep it alive
    // and the last check could not hold.
    std::weak_ptr<UIView> splash = SplashScreen::Instance() ? SplashScreen::Instance()->shared_from_this() : nullptr;
    ASSERT_FALSE(splash.expired());
    EXPECT_EQ(splash.lock()->superview(), controller->window());
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->activityIndicatorViewStyle(), 2);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->superview(), controller->window());
    indicator->layoutSubviews();
    EXPECT_EQ(indicator->center().x, controller->window()->bounds().size.width / 2);

    // Becoming active and one refresh are enough to start the engine, which then removes the
    // launch screen.
    UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
    RunRefreshes(1);
    ASSERT_TRUE(engineReady);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_TRUE(splash.expired());
}

TEST_F(LaunchScreenTest, NoIndicatorWithoutTheInfoKey)
{
    backend.SetActivateOnLaunch(false);
    Launch();
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
}

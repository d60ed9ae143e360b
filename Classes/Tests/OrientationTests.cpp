/*
 * Checks orientation handling from the mapping functions up to a running shell. The first tests
 * feed rotations to OrientationAfterTransform and use it to verify RotationBetweenOrientations.
 * The ShellTest cases launch the app, change the orientation through the engine or the device, and
 * compare the controller, status bar, view and engine screen size. Orientations are the numbers 1
 * to 4; going between 1 or 2 and 3 or 4 exchanges width and height. A request made through the
 * engine takes effect during later refreshes, while a device rotation is complete when
 * setOrientation returns.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <cmath>

#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Player/iOS/TouchTracking.h"

TEST(OrientationSupport, OrientationAfterTransformTable)
{
    struct Row
    {
        double degrees;
        // Slot 0 is a filler the loop skips, so after[n] is the result for orientation n. In the
        // 90 row after[1] is 3 and after[3] is 2, which agrees with the 180 row taking 1 straight
        // to 2.
        int64_t after[5]; // for n = 0..4
    };
    const Row rows[] = {
        {0, {0, 1, 2, 3, 4}},
        {90, {0, 3, 4, 2, 1}},
        {-90, {0, 4, 3, 1, 2}},
        {180, {0, 2, 1, 4, 3}},
        {-180, {0, 2, 1, 4, 3}},
    };
    for (const Row& row : rows)
    {
        const CGAffineTransform t = CGAffineTransformMakeRotation(row.degrees * M_PI / 180.0);
        // Starts at 1 because 0 is not a known orientation; the next test covers it.
        for (int64_t n = 1; n <= 4; ++n)
            EXPECT_EQ(row.after[n], OrientationAfterTransform(n, t)) << row.degrees << " degrees from " << n;
    }
}

TEST(OrientationSupport, UnknownOrientationIsAnsweredUnchangedWithALine)
{
    ConsoleText().clear();
    SetConsoleHook(CaptureConsole);
    // Only this call writes a line. The second one has a turn of 0, which returns 7 unchanged and
    // silently, so the console must hold exactly one message.
    EXPECT_EQ(0, OrientationAfterTransform(0, CGAffineTransformMakeRotation(M_PI / 2)));
    EXPECT_EQ(7, OrientationAfterTransform(7, CGAffineTransformMakeRotation(0)));
    SetConsoleHook(nullptr);
    EXPECT_EQ("rotation unhandled: 90\n", ConsoleText());
}

TEST(OrientationSupport, AnglesOffTheQuarterTurnsStopTheProgram)
{
    // 45 degrees is none of the accepted turns. The expected text is a regular expression, hence
    // the escaped bars; the failing call runs in a child process, so the test itself survives.
    EXPECT_DEATH(OrientationAfterTransform(1, CGAffineTransformMakeRotation(M_PI / 4)), "rotDeg == 0 \\|\\| rotDeg == 90");
}

TEST(OrientationSupport, RotationBetweenOrientationsTakesFromToTo)
{
    for (int64_t from = 1; from <= 4; ++from)
    {
        // Covers all 16 pairs, including from equal to to, where the rotation must leave the
        // orientation as it was.
        for (int64_t to = 1; to <= 4; ++to)
            EXPECT_EQ(to, OrientationAfterTransform(from, RotationBetweenOrientations(from, to))) << from << "->" << to;
    }
    // 5 lies outside 1 to 4 and falls back to 1, while 4 is in range and passes through.
    EXPECT_EQ(1, SanitizeScreenOrientation(5));
    EXPECT_EQ(4, SanitizeInterfaceOrientation(4));
}

TEST(OrientationSupport, ApplyOrientationKeepsASquareViewsSize)
{
    osAtLeast8_0 = false;
    UIViewController controller;
    auto view = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
    // The same view goes through all four orientations without a reset, so an error in one step
    // would carry into the next. The tolerance allows for rounding in the rotation.
    for (int64_t o = 1; o <= 4; ++o)
    {
        ApplyOrientationToView(&controller, view.get(), o);
        EXPECT_NEAR(100, view->bounds().size.width, 1e-9);
        EXPECT_NEAR(100, view->bounds().size.height, 1e-9);
    }
    auto wide = std::make_shared<UIView>(CGRect{{0, 0}, {200, 100}});
    // Orientation 3 is a quarter turn from upright, so 200 by 100 becomes 100 by 200.
    ApplyOrientationToView(&controller, wide.get(), 3);
    EXPECT_NEAR(100, wide->bounds().size.width, 1e-9);
    EXPECT_NEAR(200, wide->bounds().size.height, 1e-9);
}

TEST_F(ShellTest, ContentOrientationFollowsTheRotationNotTheInterface)
{
    LaunchAndStart();
    ZolvaView* view = controller->zolvaView();
    view->willRotateToOrientation(2, 0);
    EXPECT_EQ(2, view->contentOrientation());
    // The arguments are the new orientation, then the old one. Going from 3 to 1 is a turn of -90,
    // and the table above takes content at 2 to 3 under that turn; the interface itself would be
    // at 1.
    view->willRotateToOrientation(1, 3);
    EXPECT_EQ(3, view->contentOrientation());
}

TEST_F(ShellTest, LayoutWithUnchangedSizeReportsButDoesNotRecreate)
{
    LaunchAndStart();
    ZolvaView* view = controller->zolvaView();
    // Plants a wrong size in the engine, so the width check below passes only if the layout
    // reported the size again.
    engine.UpdateScreenSize(1, 1, 0);
    view->layoutSubviews();
    EXPECT_FALSE(view->needsSurfaceRecreation());
    EXPECT_EQ(static_cast<int>(view->bounds().size.width), engine.GetScreenWidth());

    // A size that differs from the surface's makes the next layout ask for a new surface as well
    // as report the size.
    view->setFrame({{0, 0}, {500, 300}});
    view->layoutSubviews();
    EXPECT_TRUE(view->needsSurfaceRecreation());
    EXPECT_EQ(500, engine.GetScreenWidth());
}

TEST_F(ShellTest, FixedOrientationRequestsSwapControllers)
{
    LaunchAndStart();
    EXPECT_EQ(3, controller->interfaceOrientation());
    // Switching from auto-rotation to the orientation already shown still swaps the controller.
    engine.SetRequestedOrientation(3);
    RunRefreshes(3);
    UIViewController* locked = controller->rootViewController();
    // A mask with a single orientation shows that this controller is locked and no longer the
    // auto-rotating one.
    EXPECT_EQ(UIInterfaceOrientationMaskLandscapeRight, locked->supportedInterfaceOrientations());

    engine.SetRequestedOrientation(1);
    RunRefreshes(3);
    EXPECT_EQ(1, controller->interfaceOrientation());
    EXPECT_EQ(1, UIApplication::shared().statusBarOrientation());
    EXPECT_EQ(768, engine.GetScreenWidth());
    EXPECT_EQ(1024, engine.GetScreenHeight());
    EXPECT_EQ(1, engine.GetScreenOrientation());
    UIViewController* portrait = controller->rootViewController();

    // The same request again changes nothing.
    const size_t mark = engine.calls.size();
    controller->orientInterface(1);
    EXPECT_TRUE(engine.Since(mark).empty());
    EXPECT_EQ(portrait, controller->rootViewController());

    // Back to landscape right reuses the controller kept in its slot.
    engine.SetRequestedOrientation(3);
    RunRefreshes(3);
    EXPECT_EQ(locked, controller->rootViewController());
    EXPECT_EQ(1024, engine.GetScreenWidth());
}

TEST_F(ShellTest, AutoRotationFollowsTheDeviceWithTheTransitionPath)
{
    LaunchAndStart();
    // Launching already bound surfaces, so the rotation is judged by the increase over this count.
    const size_t binds = static_cast<size_t>(engine.Count("BindRecreatedSurface"));
    UIDevice::current().setOrientation(1);
    EXPECT_EQ(1, UIApplication::shared().statusBarOrientation());
    EXPECT_EQ(1, controller->interfaceOrientation());
    EXPECT_EQ(768, engine.GetScreenWidth());
    EXPECT_EQ(1024, engine.GetScreenHeight());
    EXPECT_EQ(1, controller->zolvaView()->contentOrientation());
    EXPECT_GT(static_cast<size_t>(engine.Count("BindRecreatedSurface")), binds);
    EXPECT_EQ(768u, controller->mainDisplay()->surface()->renderWidth);
    EXPECT_EQ(1, controller->rootViewController()->baseTransitionCalls());

    // An orientation the engine does not allow leaves the base transition uncalled.
    engine.SetEnabledOrientations(0x1); // portrait only
    UIViewControllerTransitionCoordinator coordinator(RotationBetweenOrientations(1, 3));
    // Called directly with a 1-to-3 rotation. Only orientation 1 is enabled, so the count stays at
    // the 1 left by the real rotation above.
    controller->rootViewController()->viewWillTransitionToSize({1024, 768}, &coordinator);
    EXPECT_EQ(1, controller->rootViewController()->baseTransitionCalls());
}

class OlderSystemShellTest : public ShellTest
{
protected:
    // Set in the constructor because gtest builds the fixture before it calls SetUp, so the
    // version is in place before anything launches.
    OlderSystemShellTest() { systemVersion = "7.1"; }
};

TEST_F(OlderSystemShellTest, AutoRotationPostsTheOrientationNotifications)
{
    LaunchAndStart();
    std::vector<std::string> posted;
    // Only the address matters: it identifies the observer, so one RemoveObserver call ends every
    // subscription made with it.
    int marker = 0;
    for (const char* name : {"kZolvaInterfaceWillChangeOrientation", "kZolvaInterfaceDidChangeOrientation"})
    {
        NotificationCenter::Default().AddObserver(&marker, name, [&posted](const Notification& n) {
            EXPECT_EQ(ZolvaGetRootViewController(), n.object);
            posted.push_back(n.name);
        });
    }
    UIDevice::current().setOrientation(4);
    // Must happen before the test returns, because the callbacks hold a reference to the local
    // vector.
    NotificationCenter::Default().RemoveObserver(&marker);
    EXPECT_EQ((std::vector<std::string>{"kZolvaInterfaceWillChangeOrientation", "kZolvaInterfaceDidChangeOrientation"}), posted);
    EXPECT_EQ(4, controller->interfaceOrientation());
    EXPECT_EQ(4, controller->zolvaView()->contentOrientation());
    // Orientations 3 and 4 are both sideways, so the width stays 1024.
    EXPECT_EQ(1024, engine.GetScreenWidth());
}

TEST_F(ShellTest, TapArrivesAtTheEnginePixelFromTheBottomLeftInEveryOrientation)
{
    backend.SetScreen({320, 480}, 2.0, 1);
    LaunchAndStart();
    for (int64_t orientation = 1; orientation <= 4; ++orientation)
    {
        SCOPED_TRACE(orientation);
        engine.SetRequestedOrientation(static_cast<int>(orientation));
        RunRefreshes(3);
        ASSERT_EQ(orientation, UIApplication::shared().statusBarOrientation());
        const CGSize size = controller->window()->bounds().size;
        EXPECT_EQ(static_cast<int>(size.width * 2), engine.GetScreenWidth());
        EXPECT_EQ(static_cast<int>(size.height * 2), engine.GetScreenHeight());

        // The point is off centre on both axes, so a swapped or mirrored axis shows. In a 320 by
        // 480 window at scale 2 it is (80, 48), and the engine must see x = 160 and y = (480 - 48)
        // * 2 = 864.
        const CGPoint point{size.width * 0.25, size.height * 0.1};
        UIApplication::shared().SendTouches({{1, UITouchPhaseBegan, point}});
        RunRefreshes(3);
        Touch touch{};
        ASSERT_EQ(1u, GetActiveTouchCount());
        ASSERT_TRUE(GetTouch(0, touch));
        EXPECT_FLOAT_EQ(static_cast<float>(point.x * 2), touch.position.x);
        EXPECT_FLOAT_EQ(static_cast<float>((size.height - point.y) * 2), touch.position.y);
        UIApplication::shared().SendTouches({{1, UITouchPhaseEnded, point}});
        // Gives the ended touch time to leave the active list; the next round expects exactly one
        // touch.
        RunRefreshes(6);
    }
}

TEST_F(ShellTest, ExhaustedTouchPoolLogsItsMessage)
{
    LaunchAndStart();
    std::vector<UITouchInput> inputs;
    // The inclusive bound sends one touch more than kMaxTouchCount, each with its own id, so the
    // last finds no free slot.
    for (int i = 0; i <= kMaxTouchCount; ++i)
        inputs.push_back({i, UITouchPhaseBegan, {1.0 + i, 10}});
    UIApplication::shared().SendTouches(inputs);
    EXPECT_NE(std::string::npos, ConsoleText().find("Out of free touches!"));
}

TEST_F(ShellTest, ViewControllersPostTheirAppearance)
{
    std::vector<std::string> posted;
    int marker = 0;
    // Subscribed before the launch, or the launch screen's messages would be missed.
    for (const char* name : {"kZolvaViewWillAppear", "kZolvaViewDidAppear", "kZolvaViewWillDisappear", "kZolvaViewDidDisappear"})
        NotificationCenter::Default().AddObserver(&marker, name, [&posted](const Notification& n) { posted.push_back(n.name); });
    LaunchAndStart();
    // The launch screen's controller appears first; the game view's root controller replaces it.
    EXPECT_EQ((std::vector<std::string>{"kZolvaViewWillAppear", "kZolvaViewDidAppear", "kZolvaViewWillDisappear", "kZolvaViewWillAppear",
                                        "kZolvaViewDidDisappear", "kZolvaViewDidAppear"}),
              posted);
    posted.clear();
    engine.SetRequestedOrientation(1);
    RunRefreshes(3);
    NotificationCenter::Default().RemoveObserver(&marker);
    EXPECT_EQ((std::vector<std::string>{"kZolvaViewWillDisappear", "kZolvaViewWillAppear", "kZolvaViewDidDisappear",
                                        "kZolvaViewDidAppear"}),
              posted);
}

TEST_F(ShellTest, DefaultControllerOutsideAutoRotationIsAProgrammingError)
{
    LaunchAndStart();
    engine.SetRequestedOrientation(1);
    // No refresh has run since the request, so the auto-rotating controller is still the root
    // although the engine is now fixed to orientation 1.
    UIViewController* autorotating = controller->rootViewController();
    EXPECT_DEATH(autorotating->supportedInterfaceOrientations(), "should be used only if zolva is set to autorotate");
}

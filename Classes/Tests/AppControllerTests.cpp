/*
 * Runs the application controller against a recording engine and a scripted back end, and checks
 * which engine calls the application's events cause and in what order. Launch brings the shell up
 * without graphics, activation schedules the graphics start, and RunRefreshes turns the run loop
 * so that scheduled work and display-link frames happen; LaunchAndStart gives the tests a shell
 * that is already running. Tests that look at one event remember the length of the call list first
 * and compare only what was added. The shell flags, the selected rendering API and the
 * notification stores are process-wide, so tests that change them put them back or rely on the
 * fixture.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <utility>

#include "Classes/Notifications/Notifications.h"
#include "Classes/PlayerInterface/PlayerShellEngine.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/CADisplayLink.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

using testing::ElementsAre;

TEST_F(ShellTest, LaunchStartsTheEngineWithoutGraphicsAndGraphicsOnTheTurnAfterActivation)
{
    // Holds back the activation that would otherwise come with the launch, so the state between
    // the two can be checked.
    backend.SetActivateOnLaunch(false);
    Launch();
    EXPECT_THAT(engine.calls, ElementsAre("StartEngineWithoutGraphics"));
    EXPECT_FALSE(graphicsReady);
    EXPECT_EQ(apiOpenGLES2, ZolvaSelectedRenderingAPI());
    EXPECT_NE(nullptr, ZolvaGetMainGLESContext());

    UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
    // The graphics start waits for a later turn of the run loop.
    EXPECT_EQ(0, engine.Count("StartEngineGraphics"));
    EXPECT_TRUE(startScheduled);

    RunRefreshes(1);
    // The whole start happens within one refresh. The surfaces are bound before the first scene
    // starts and again before the two frames run, and focus is reported last, once the game view
    // is up.
    EXPECT_THAT(engine.calls, ElementsAre("StartEngineWithoutGraphics", "StartEngineGraphics", "BindRecreatedSurface",
                                          "StartFirstScene", "BindRecreatedSurface", "RunPlayerLoop", "RunPlayerLoop",
                                          "ChangeFocus(1)"));
    EXPECT_TRUE(graphicsReady);
    EXPECT_TRUE(engineReady);
    EXPECT_EQ(1, controller->mainDisplay()->surface()->screenshotSource);
    // Of the two frames the game view's start runs, only the second is presented.
    EXPECT_EQ(1u, controller->mainDisplay()->presentCount());
    EXPECT_NE(nullptr, controller->displayLink());
    EXPECT_NE(std::string::npos, ConsoleText().find("-> applicationDidFinishLaunching()\n"));
    EXPECT_NE(std::string::npos, ConsoleText().find("-> applicationDidBecomeActive()\n"));
}

// Two full resign and activate cycles, each followed by refreshes, so that a start scheduled by
// mistake would have time to run and be counted.
TEST_F(ShellTest, LaterActivationsNeverScheduleTheGraphicsStartAgain)
{
    LaunchAndStart();
    for (int i = 0; i < 2; ++i)
    {
        UIApplication::shared().SendEvent(UIApplicationEvent::ResignActive);
        UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
        RunRefreshes(2);
    }
    EXPECT_EQ(1, engine.Count("StartEngineGraphics"));
    EXPECT_EQ(1, engine.Count("StartFirstScene"));
}

// A resignation can arrive before there are graphics to pause: it must set resignedActive without
// reaching the engine, and the first activation must still start everything normally.
TEST_F(ShellTest, ResignationBeforeTheFirstActivationOnlyMarksTheApplicationInactive)
{
    backend.SetActivateOnLaunch(false);
    Launch();
    controller->applicationWillResignActive(UIApplication::shared());
    EXPECT_TRUE(resignedActive);
    EXPECT_THAT(engine.calls, ElementsAre("StartEngineWithoutGraphics"));
    // Refreshes alone must not start the graphics; that takes an activation.
    RunRefreshes(2);
    EXPECT_EQ(0, engine.Count("StartEngineGraphics"));

    UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
    RunRefreshes(1);
    EXPECT_FALSE(resignedActive);
    EXPECT_TRUE(engineReady);
}

TEST_F(ShellTest, ResignationPausesByBackgroundBehaviour)
{
    struct Row
    {
        int behaviour;
        bool pauses;
    };
    // Behaviours 0 and 1 pause the player; the values on either side, -1 and 2, leave it running
    // and take no snapshot.
    const Row rows[] = {{0, true}, {1, true}, {-1, false}, {2, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.behaviour);
        // Each row needs a fresh launch. The test framework has already run SetUp and will run
        // TearDown after the body, so calling them in this order keeps the pairs balanced, and the
        // engine is replaced in between to drop the calls and settings of the previous row.
        TearDown();
        engine = RecordingEngine();
        SetUp();
        engine.SetBackgroundBehavior(row.behaviour);
        LaunchAndStart();
        const size_t mark = engine.calls.size();
        UIApplication::shared().SendEvent(UIApplicationEvent::ResignActive);
        if (row.pauses)
        {
            // The last frame runs after the pause event is queued, so scripts hear of it.
            EXPECT_THAT(engine.Since(mark), ElementsAre("ChangeFocus(0)", "QueuePauseEvent", "RunPlayerLoop", "PausePlayer(1)"));
            EXPECT_NE(nullptr, controller->snapshotView());
        }
        else
        {
            EXPECT_THAT(engine.Since(mark), ElementsAre("ChangeFocus(0)"));
            EXPECT_EQ(nullptr, controller->snapshotView());
        }
        EXPECT_TRUE(resignedActive);

        // While inactive the display link runs no frame.
        const int frames = engine.Count("RunPlayerLoop");
        // Holds for the rows without a pause too: there the inactive application, not the player's
        // pause state, stops the frames.
        RunRefreshes(4);
        EXPECT_EQ(frames, engine.Count("RunPlayerLoop"));

        const size_t resumeMark = engine.calls.size();
        UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
        // The player is unpaused before the resume event is queued, and focus returns last;
        // without a pause only the focus changes.
        if (row.pauses)
            EXPECT_THAT(engine.Since(resumeMark), ElementsAre("PausePlayer(0)", "QueueResumeEvent", "ChangeFocus(1)"));
        else
            EXPECT_THAT(engine.Since(resumeMark), ElementsAre("ChangeFocus(1)"));
        EXPECT_EQ(nullptr, controller->snapshotView());
        EXPECT_FALSE(resignedActive);
    }
}

// The back end ends the run at the fifth refresh, and the second Terminate must not shut the
// engine down again.
TEST_F(ShellTest, QuitShutsTheEngineDownOnce)
{
    backend.AddEvent(5, UIApplicationEvent::Terminate);
    Launch();
    UIApplication::shared().Run();
    EXPECT_EQ(5u, UIApplication::shared().refreshCount());
    UIApplication::shared().Terminate();
    EXPECT_EQ(1, engine.Count("ShutdownEngine"));
    EXPECT_NE(std::string::npos, ConsoleText().find("-> applicationWillTerminate()\n"));
}

// These events only write console lines; the engine must not hear of the memory warning or the
// move to the background.
TEST_F(ShellTest, ForegroundAndMemoryWarningPrintTheirLines)
{
    LaunchAndStart();
    const size_t mark = engine.calls.size();
    UIApplication::shared().SendEvent(UIApplicationEvent::MemoryWarning);
    UIApplication::shared().SendEvent(UIApplicationEvent::EnterBackground);
    EXPECT_TRUE(engine.Since(mark).empty());
    EXPECT_NE(std::string::npos, ConsoleText().find("WARNING -> applicationDidReceiveMemoryWarning()\n"));
    EXPECT_NE(std::string::npos, ConsoleText().find("-> applicationDidEnterBackground()\n"));
    UIApplication::shared().SendEvent(UIApplicationEvent::EnterForeground);
    EXPECT_NE(std::string::npos, ConsoleText().find("-> applicationWillEnterForeground()\n"));
}

TEST_F(ShellTest, DisplayLinkIntervalAtCreationAndOnLaterChanges)
{
    struct Row
    {
        int rate;
        int64_t atCreation;
        int64_t onChange;
    };
    // The intervals fit 60 / rate rounded down, but at least 1: 45 gives 1, 25 gives 2, 120 gives
    // 1. The columns differ for -1 and 0, because creation takes the adjusted rate, where 0 or
    // less means 30 and so interval 2, while a change hands over the raw value, which ends at 1.
    const Row rows[] = {{60, 1, 1}, {45, 1, 1}, {30, 2, 2}, {25, 2, 2}, {20, 3, 3}, {120, 1, 1}, {-1, 2, 1}, {0, 2, 1}, {1, 60, 60}};
    LaunchAndStart();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.rate);
        engine.SetTargetFrameRate(row.rate);
        // Checked before createDisplayLink, which sets the interval anew from the adjusted rate.
        EXPECT_EQ(row.onChange, controller->displayLink()->frameInterval());
        controller->createDisplayLink();
        EXPECT_EQ(row.atCreation, controller->displayLink()->frameInterval());
    }
}

// The player's engine hands the rate a game sets (the scripts' target frame rate) to the display
// link, as the stand-in does.
TEST_F(ShellTest, TheGamesTargetFrameRateSetsTheDisplayLinkInterval)
{
    LaunchAndStart();
    PlayerShellEngine player;
    for (const auto& [rate, interval] : {std::pair{60, 1}, std::pair{30, 2}, std::pair{20, 3}, std::pair{-1, 1}})
    {
        // The free function that scripts reach, not the engine's method of the same name; -1
        // arrives raw and gives 1, as in the change column of the test above.
        SetTargetFrameRate(rate);
        EXPECT_EQ(interval, controller->displayLink()->frameInterval()) << rate;
    }
    // The observer is process-wide, so it is removed before another test sets a rate.
    SetTargetFrameRateObserver(nullptr);
}

TEST_F(ShellTest, DisplayLinkPacesFramesByItsInterval)
{
    LaunchAndStart();
    engine.SetTargetFrameRate(20); // every third refresh
    const int before = engine.Count("RunPlayerLoop");
    RunRefreshes(30);
    const int frames = engine.Count("RunPlayerLoop") - before;
    // At interval 3, thirty refreshes hold at most 10 frames; the lower bound leaves room for a
    // few that do not run.
    EXPECT_GE(frames, 7);
    EXPECT_LE(frames, 10);
}

// The engine is paused directly while the application stays active, so the player's own pause
// state, not resignedActive, has to hold the frames back.
TEST_F(ShellTest, PausedPlayerRunsNoFrameButTheShellSteps)
{
    LaunchAndStart();
    engine.PausePlayer(true);
    const int before = engine.Count("RunPlayerLoop");
    RunRefreshes(6);
    EXPECT_EQ(before, engine.Count("RunPlayerLoop"));
}

TEST_F(ShellTest, RenderingApiSelection)
{
    struct Row
    {
        const char* version;
        std::vector<int32_t> candidates;
        int32_t selected;
        // Whether a test's headless factory stands in for the back end's (the shell installs its
        // own either way).
        bool forcedDevice = false;
    };
    // Candidates are taken in order and the first one the system version allows wins: at 7.1 the
    // list {4, 2} passes over 4 and selects 2, at 12.0 it selects 4. When none is allowed the
    // result is apiNone.
    const Row rows[] = {
        {"7.1", {4, 2}, apiOpenGLES2}, // Metal needs 8.0
        {"6.0", {3}, apiNone}, // OpenGL ES 3 needs 7.0
        {"12.0", {3, 2}, apiOpenGLES3},
        {"12.0", {4}, apiMetal}, // Metal on the back end's OpenGL ES 3 context
        {"12.0", {4, 2}, apiMetal},
        {"12.0", {4, 2}, apiMetal, true},
        {"7.1", {4, 2}, apiOpenGLES2, true},
    };
    Launch();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.version);
        MTLForceSystemDefaultDevice(row.forcedDevice);
        UIDevice::current().setSystemVersion(row.version);
        // Order matters here: the flags must follow the new version, and the previous row's
        // selection must be dropped, before selectRenderingAPI runs again.
        ComputeOSVersionFlags();
        ZolvaResetRenderingState();
        engine.candidateCount = static_cast<int>(row.candidates.size());
        for (size_t i = 0; i < row.candidates.size(); ++i)
            engine.candidates[i] = row.candidates[i];
        controller->selectRenderingAPI();
        EXPECT_EQ(row.selected, ZolvaSelectedRenderingAPI());
        // The main OpenGL ES context and the Metal device exclude each other, and with apiNone
        // neither exists.
        EXPECT_EQ(row.selected == apiOpenGLES2 || row.selected == apiOpenGLES3, ZolvaGetMainGLESContext() != nullptr);
        EXPECT_EQ(row.selected == apiMetal, ZolvaGetMetalDevice() != nullptr);
    }
    // Process-wide, so it must not stay set for later tests.
    MTLForceSystemDefaultDevice(false);
}

// Candidate 3 is not allowed on 6.0, which leaves nothing to select. The launch dies in the child
// process that EXPECT_DEATH starts, so this process never launches; the message is a regular
// expression, hence the escaped bracket.
TEST_F(ShellTest, NoRenderingApiEndsTheLaunch)
{
    engine.candidates[0] = 3;
    UIDevice::current().setSystemVersion("6.0");
    ComputeOSVersionFlags();
    EXPECT_DEATH(Launch(), "renderingAPI\\] called before \\[ZolvaAppController selectRenderingApi\\]");
}

// A second start must abort rather than set the engine up again; the abort happens in a child
// process, so the running shell here is unaffected.
TEST_F(ShellTest, StartingTwiceIsAProgrammingError)
{
    LaunchAndStart();
    EXPECT_DEATH(controller->startZolva(), "startZolva:\\] called after Zolva has been initialized");
}

// Each flag is set alone, so either one must be enough to skip the present; the last call, with
// both cleared, shows that presenting still works.
TEST_F(ShellTest, PresentIsSkippedWhileSuppressedOrInactive)
{
    LaunchAndStart();
    const uint64_t before = controller->mainDisplay()->presentCount();
    ZolvaFrameStats stats{};
    presentSuppressed = true;
    controller->callbackPresent(&stats);
    presentSuppressed = false;
    resignedActive = true;
    controller->callbackPresent(&stats);
    resignedActive = false;
    EXPECT_EQ(before, controller->mainDisplay()->presentCount());
    controller->callbackPresent(&stats);
    EXPECT_EQ(before + 1, controller->mainDisplay()->presentCount());
}

// The application delegate keeps every notification in the stores: those it was launched for,
// those arriving while it runs, the remote-notification device token and a registration failure.
TEST_F(ShellTest, NotificationsReachTheStores)
{
    using Dictionary = FoundationValue::Dictionary;
    UILocalNotification reminder;
    reminder.alertBody = "Run again";
    UIApplicationLaunchOptions options;
    options.localNotification = reminder;
    options.remoteNotification = Dictionary{{"aps", Dictionary{{"alert", "Welcome back"}}}};
    // The options have to be in place before Launch, which hands them to the delegate.
    UIApplication::shared().setLaunchOptions(options);
    Launch();
    ASSERT_EQ(GetLocalNotifications().size(), 1u);
    EXPECT_EQ(GetLocalNotifications()[0].alertBody, "Run again");
    ASSERT_EQ(GetRemoteNotifications().size(), 1u);
    EXPECT_EQ(GetRemoteNotifications()[0].alertBody, "Welcome back");

    UIApplication& app = UIApplication::shared();
    UIApplicationDelegate& delegate = *app.delegate();
    // The options hold their own copy, so changing reminder here does not touch the entry stored
    // at launch.
    reminder.alertBody = "Your score waits";
    delegate.applicationDidReceiveLocalNotification(app, reminder);
    delegate.applicationDidReceiveRemoteNotification(app, Dictionary{{"aps", Dictionary{{"badge", 2}}}});
    delegate.applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, FoundationValue::Data{7, 8});
    delegate.applicationDidFailToRegisterForRemoteNotificationsWithError(app, PlatformError{"APNs", 3000, "no entitlement"});
    ASSERT_EQ(GetLocalNotifications().size(), 2u);
    // Later arrivals are appended, so the launch entry stays at index 0.
    EXPECT_EQ(GetLocalNotifications()[1].alertBody, "Your score waits");
    ASSERT_EQ(GetRemoteNotifications().size(), 2u);
    EXPECT_EQ(GetRemoteNotifications()[1].badge, 2);
    // The token outlasts the registration failure reported after it; both can be read side by
    // side.
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), (FoundationValue::Data{7, 8}));
    EXPECT_EQ(GetRemoteNotificationError(), "no entitlement");

    UIApplication::shared().Terminate();
    // Termination drops the launch options, so a later launch in this process does not deliver
    // them again.
    EXPECT_FALSE(UIApplication::shared().launchOptions().localNotification.has_value());
    // The stores outlive the application object, so they are emptied for the next test.
    ClearNotifications();
}

/*
 * Checks how render plug-ins receive display and lifecycle messages, alone and through
 * RenderPluginArrayDelegate. Small delegates write what they hear to one shared log, and the tests
 * compare its entries and the notification centre's observer count. A delegate is set on the
 * controller after Launch and before the engine is ready, so that it is present when the main
 * display is initialised. The last two tests use the array without a shell.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include "Classes/Display/RenderPluginDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace
{
// One log for the whole process, shared by all plug-ins, so each test that reads it has to start
// from an empty one.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Answers every message, writing "<name>:<message>" to the log.
class RecordingPlugin : public RenderPluginDelegate
{
public:
    explicit RecordingPlugin(std::string name) : m_Name(std::move(name)) {}
    void mainDisplayInited(ZolvaDisplaySurfaceBase* surface) override
    {
        // The override replaces the base class's handling, so that is called explicitly before the
        // message is noted.
        RenderPluginDelegate::mainDisplayInited(surface);
        Note("mainDisplayInited");
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { Note("before"); }
    void onAfterMainDisplaySurfaceRecreate() override { Note("after"); }
    void onFrameResolved() override { Note("resolved"); }
    uint32_t lifecycleHandlers() const override
    {
        // This mask selects the notifications the plug-in is subscribed to; overriding a handler
        // without setting its bit would not be enough.
        return kHandlesDidFinishLaunching | kHandlesDidBecomeActive | kHandlesWillResignActive | kHandlesDidEnterBackground |
               kHandlesWillEnterForeground | kHandlesWillTerminate;
    }
    void didFinishLaunching(const Notification&) override { Note("didFinishLaunching"); }
    void didBecomeActive(const Notification&) override { Note("didBecomeActive"); }
    void willResignActive(const Notification&) override { Note("willResignActive"); }
    void didEnterBackground(const Notification&) override { Note("didEnterBackground"); }
    void willEnterForeground(const Notification&) override { Note("willEnterForeground"); }
    void willTerminate(const Notification&) override { Note("willTerminate"); }

private:
    void Note(const char* message) { Log().push_back(m_Name + ":" + message); }
    std::string m_Name;
};

// A plug-in that adds only the activation handler.
class ActivationPlugin : public RenderPluginDelegate
{
public:
    uint32_t lifecycleHandlers() const override { return kHandlesDidBecomeActive; }
    void didBecomeActive(const Notification&) override { Log().push_back("activation:didBecomeActive"); }
};

// A delegate that implements none of the messages.
class SilentDelegate : public ZolvaRenderDelegate
{
};

// Counts whole entries, so the plug-in's name and the message must both match.
size_t Count(const std::string& entry)
{
    return size_t(std::count(Log().begin(), Log().end(), entry));
}

class RenderPluginTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Log().clear();
    }
};
}

TEST_F(RenderPluginTest, PluginAddingOneHandlerIsSubscribedToThatNotificationOnly)
{
    auto plugin = std::make_shared<ActivationPlugin>();
    Launch();
    // Taken after the launch and before the plug-in is set, so the difference is the plug-in's own
    // subscriptions.
    const size_t before = NotificationCenter::Default().ObserverCount();
    controller->setRenderDelegate(plugin);
    // Stops as soon as the engine is ready and gives up after three refreshes, so a failed start
    // ends in the assertion below instead of an endless loop.
    for (int i = 0; i < 3 && !engineReady; ++i)
        UIApplication::shared().RunOneRefresh();
    ASSERT_TRUE(engineReady);
    EXPECT_EQ(controller->mainDisplay()->surface(), plugin->mainDisplaySurface());
    EXPECT_EQ(before + 1, NotificationCenter::Default().ObserverCount());

    // A full trip to the background and back sends four events, of which only the last has its bit
    // set in the plug-in's mask.
    UIApplication::shared().SendEvent(UIApplicationEvent::ResignActive);
    UIApplication::shared().SendEvent(UIApplicationEvent::EnterBackground);
    UIApplication::shared().SendEvent(UIApplicationEvent::EnterForeground);
    UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
    EXPECT_EQ((std::vector<std::string>{"activation:didBecomeActive"}), Log());

    // A destroyed plug-in is no longer called.
    controller->setRenderDelegate(nullptr);
    // The controller has let go of its reference, so this drops the last one and destroys the
    // plug-in, which ends its subscription.
    plugin.reset();
    EXPECT_EQ(before, NotificationCenter::Default().ObserverCount());
    UIApplication::shared().SendEvent(UIApplicationEvent::ResignActive);
    UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
    EXPECT_EQ(1u, Log().size());
}

TEST_F(RenderPluginTest, ArrayForwardsInOrderToTheDelegatesThatAnswer)
{
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    // The silent delegate stands between the two recorders to show that forwarding passes over it
    // and still reaches "b".
    array->setDelegateArray({std::make_shared<RecordingPlugin>("a"), std::make_shared<SilentDelegate>(),
                             std::make_shared<RecordingPlugin>("b")});
    Launch();
    controller->setRenderDelegate(array);
    for (int i = 0; i < 3 && !engineReady; ++i)
        UIApplication::shared().RunOneRefresh();
    ASSERT_TRUE(engineReady);
    EXPECT_EQ(controller->mainDisplay()->surface(), array->mainDisplaySurface());
    // The elements were initialised through the array, and recreating the surface at start went
    // through it too.
    EXPECT_EQ(1u, Count("a:mainDisplayInited"));
    EXPECT_EQ(1u, Count("b:mainDisplayInited"));
    EXPECT_GE(Count("a:before"), 1u);
    // Equal counts across the two elements show that each recreation reached both and that every
    // "before" had its "after".
    EXPECT_EQ(Count("a:before"), Count("b:after"));
    // Launch came before the main display: nobody heard of it.
    EXPECT_EQ(0u, Count("a:didFinishLaunching"));

    Log().clear();
    RunRefreshes(2);
    ASSERT_GE(Log().size(), 2u);
    // Both elements log each resolved frame, so the entries come in pairs, "a" first as in the
    // array.
    EXPECT_EQ(0u, Log().size() % 2);
    EXPECT_EQ("a:resolved", Log()[0]);
    EXPECT_EQ("b:resolved", Log()[1]);

    // Each element registered itself and is also called through the array: twice per event.
    Log().clear();
    UIApplication::shared().SendEvent(UIApplicationEvent::ResignActive);
    EXPECT_EQ(2u, Count("a:willResignActive"));
    EXPECT_EQ(2u, Count("b:willResignActive"));
    UIApplication::shared().SendEvent(UIApplicationEvent::BecomeActive);
    EXPECT_EQ(2u, Count("b:didBecomeActive"));
}

TEST(RenderPluginArray, EmptyArrayAndSilentDelegatesForwardNothing)
{
    Log().clear();
    RenderPluginArrayDelegate empty;
    empty.onFrameResolved();
    empty.onAfterMainDisplaySurfaceRecreate();
    Notification notification{UIApplicationDidBecomeActiveNotification};
    empty.didBecomeActive(notification);

    auto silent = std::make_shared<SilentDelegate>();
    RenderPluginArrayDelegate array;
    array.setDelegateArray({silent});
    array.didBecomeActive(notification);
    array.willTerminate(notification);
    EXPECT_TRUE(Log().empty());
    // A delegate that answers nothing still keeps its place in the array.
    EXPECT_EQ(1u, array.delegateArray().size());
}

TEST(RenderPluginArrayDeathTest, ChangingTheArrayWhileForwardingIsAnError)
{
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    class Mutator : public ZolvaRenderDelegate
    {
    public:
        RenderPluginArrayDelegate* array = nullptr;
        // Replaces the array from inside the loop that is walking it, which would pull the
        // elements away from under that loop; the array stops the program instead.
        void onFrameResolved() override { array->setDelegateArray({}); }
    };
    // The objects are built inside the statement, so they exist only in the child process that is
    // expected to die.
    EXPECT_DEATH(
        {
            auto mutator = std::make_shared<Mutator>();
            RenderPluginArrayDelegate array;
            mutator->array = &array;
            array.setDelegateArray({mutator});
            array.onFrameResolved();
        },
        "mutated while being enumerated");
}

/*
 * Runs whole frames of the player loop and compares the order of its calls with a written-out
 * list. Each entry of the callback table gets a recorder that appends its own name to one shared
 * list; audio, mouse and console hooks append to the same list, which places their steps between
 * the entries. Time comes from a fake clock or a fixed capture rate, so the number of fixed steps
 * does not depend on the machine. The table, hooks, manager slots and play mode are global, so
 * tests put back what they change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/ShellEvents.h"

namespace
{
// The hooks are plain function pointers and cannot carry state, so what they record has to live at
// file scope.
std::vector<std::string> s_Calls;
std::string s_Console;
// Seconds reported by FakeClock; time stands still unless a test moves it.
double s_Now = 0.0;

double FakeClock()
{
    return s_Now;
}

// Appends the formatted text, cut to 511 characters, without a separator, so tests search it for a
// part of a message.
int RecordConsole(int, const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    s_Console += line;
    return 0;
}

// Each name must be a member of PlayerLoopCallbacks, because it is pasted into an assignment to
// that member. The order here has no meaning; ExpectedFrame holds the order of calls. A new entry
// has to be added in both places to be checked.
#define ZOLVA_LOOP_ENTRIES(X)     \
    X(navigationUpdate)           \
    X(navigationPostUpdate)       \
    X(animatorFixedSecondPass)    \
    X(animatorSecondPass)         \
    X(animatorFirstPass)          \
    X(animatorFixedFirstPass)     \
    X(physicsSimulate)            \
    X(physicsInterpolate)         \
    X(physicsZeroTimeScale)       \
    X(physicsClothPrepare)        \
    X(physicsFirstFixedStep)      \
    X(physics2DInterpolate)       \
    X(physics2DFixedUpdate)       \
    X(legacyAnimationSpare)       \
    X(legacyAnimationUpdate)      \
    X(canvasBatchesRenderModeTwo) \
    X(canvasBatchesRenderModeOne) \
    X(canvasRenderOverlays)       \
    X(canvasPreUpdate)            \
    X(canvasUpdateRenderModeOne)  \
    X(canvasSendWillRender)       \
    X(frameStartA)                \
    X(frameStartB)                \
    X(textPreUpdate)              \
    X(particlesScheduleJobs)      \
    X(particlesCompleteJobs)      \
    X(legacyParticlesUpdate)      \
    X(windUpdate)                 \
    X(globalIlluminationUpdate)   \
    X(cloudServicesUpdate)        \
    X(spareEntry)                 \
    X(afterLateUpdateA)           \
    X(vrFrameStart)               \
    X(afterLateUpdateB)           \
    X(endOfFrame)

// The # operator turns the member name into the recorded text, so log and table cannot drift
// apart.
#define ZOLVA_DEFINE_RECORDER(name) \
    void Record_##name() { s_Calls.push_back(#name); }
ZOLVA_LOOP_ENTRIES(ZOLVA_DEFINE_RECORDER)
#undef ZOLVA_DEFINE_RECORDER

void FillInstrumentedTable()
{
    // Starts from the installed table, so an entry that is not in the list keeps its present
    // callback.
    PlayerLoopCallbacks callbacks = GetPlayerLoopCallbacks();
#define ZOLVA_INSTALL_RECORDER(name) callbacks.name = &Record_##name;
    ZOLVA_LOOP_ENTRIES(ZOLVA_INSTALL_RECORDER)
#undef ZOLVA_INSTALL_RECORDER
    SetPlayerLoopCallbacks(callbacks);
}

// Records the audio module's fixed-step and per-frame updates in the call list.
class RecordingAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    void SetApplicationPause(bool) override {}
    // Only the three updates that the loop tests place in the frame are recorded; the other
    // overrides do nothing or return an empty result.
    void FixedUpdate() override { s_Calls.push_back("audioFixedUpdate"); }
    void Update() override { s_Calls.push_back("audioUpdate"); }
    AudioClip* CreateAudioClipFromWWW(AudioDownload*, bool, bool, int) override { return nullptr; }
    bool IsFormatSupported(const char*) override { return false; }
    SoundKit::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DestroyAudioCustomFilter(AudioCustomFilter*) override {}
    SoundKit::DSP* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    SoundKit::Result SetDSPBypass(SoundKit::DSP*, bool) override { return SoundKit::kResultOK; }
    void ApplyAudioManagerSettings(int) override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override { s_Calls.push_back("audioUpdateVideoTextures"); }
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
};

// Brings up the object system once for the whole test program, since the classes registered here
// are shared by all tests.
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitCallbacks::ExecuteInitializations();
        GameObject::InstallClassCallbacks();
        Component::InstallClassCallbacks();
        GlobalGameManager::InstallClassCallbacks();
        GameManager::InstallClassCallbacks();
        EditorExtension::InstallClassCallbacks();
        TimeManager::InstallClassCallbacks();
        DelayedCallManager::InstallClassCallbacks();
        Behaviour::InstallClassCallbacks();
        // The class callbacks above are installed before this call. The message handler is then
        // created before the classes' own initialization runs, and built only after it.
        Object::InitializeAllClasses();
        MessageHandler::Create();
        ResolveGameManagerTableClassIDs();
        Object::CallInitializeClass();
        GetMessageHandler()->Build();
    }
    void TearDown() override
    {
        Object::CleanupAllClasses();
        MessageHandler::Destroy();
        RuntimeInitCallbacks::ExecuteCleanup();
    }
};
// Runs during static initialization, before main starts the tests. The framework takes ownership
// of the environment and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

// Gives each test its own time manager in the global slot the loop reads, together with the fake
// clock, empty records and a console hook. The callback table starts empty, and tests that need
// recorders install them.
class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Console.clear();
        s_Now = 100.0;
        // Set before the manager is produced and reset, so its start time already comes from the
        // fake clock.
        TimeManager::SetRealtimeClock(&FakeClock);
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Time);
        SetGameManagerAt(7, m_Time);
        m_Time->ResetTime(true);
        // Hooked last, so output from the setup itself is not recorded.
        SetConsoleHook(&RecordConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        SetPlayerLoopCallbacks({});
        // The slot is emptied before the object is destroyed, so that it never points to a dead
        // manager.
        SetGameManagerAt(7, nullptr);
        DestroySingleObject(m_Time);
        TimeManager::SetRealtimeClock(nullptr);
    }

    static std::vector<std::string> Repeat(const std::vector<std::string>& part, int times)
    {
        std::vector<std::string> result;
        for (int i = 0; i < times; ++i)
            result.insert(result.end(), part.begin(), part.end());
        return result;
    }

    // The entries one frame calls, given its fixed steps and arguments.
    static std::vector<std::string> ExpectedFrame(int fixedSteps, bool zeroTimeScale, bool updateScene)
    {
        // B comes before A here. These two also run in a refused recursive call, while everything
        // from "vrFrameStart" on does not.
        std::vector<std::string> calls = {"frameStartB", "frameStartA", "vrFrameStart", "cloudServicesUpdate",
                                          "textPreUpdate", "canvasPreUpdate"};
        if (zeroTimeScale)
            calls.push_back("physicsZeroTimeScale");
        // Called once ahead of the first step, not once per step, and left out when the frame
        // grants none.
        if (fixedSteps > 0)
            calls.push_back("physicsFirstFixedStep");
        // "legacyAnimationUpdate" occurs here and again in the per-frame part below, so a frame
        // with three fixed steps records it four times.
        const std::vector<std::string> fixedStep = {"animatorFixedFirstPass", "legacyAnimationUpdate", "physicsSimulate",
                                                    "physics2DFixedUpdate", "animatorFixedSecondPass"};
        for (const std::string& call : Repeat(fixedStep, fixedSteps))
            calls.push_back(call);
        for (const char* call : {"physicsInterpolate", "physics2DInterpolate", "navigationUpdate", "windUpdate",
                                 "navigationPostUpdate", "animatorFirstPass", "legacyAnimationUpdate",
                                 "animatorSecondPass", "particlesScheduleJobs", "afterLateUpdateA", "afterLateUpdateB",
                                 "legacyParticlesUpdate"})
            calls.push_back(call);
        // A scene update adds two entries, this one before the particle jobs are completed and
        // "endOfFrame" as the very last.
        if (updateScene)
            calls.push_back("physicsClothPrepare");
        for (const char* call : {"particlesCompleteJobs", "globalIlluminationUpdate", "canvasUpdateRenderModeOne",
                                 "canvasSendWillRender", "canvasBatchesRenderModeTwo", "canvasBatchesRenderModeOne"})
            calls.push_back(call);
        if (updateScene)
            calls.push_back("endOfFrame");
        return calls;
    }

    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(PlayerLoopTest, EntriesRunInTheFixedOrderWithTheGrantedFixedSteps)
{
    struct Case
    {
        const char* name;
        int captureFramerate;
        float timeScale;
        bool updateScene;
        bool framesBefore;
        int fixedSteps;
    };
    // The fixed step is 0.02 s: a 1/20 s frame after a reset takes three steps; once the fixed
    // clock has caught up, a frozen frame clock grants none.
    const Case cases[] = {
        {"three steps", 20, 1.0f, false, false, 3},
        {"three steps, scene update", 20, 1.0f, true, false, 3},
        {"frozen clock", 20, 0.0f, false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Calls.clear();
        // Puts the clock back to its start, so the step count of a case does not depend on the
        // case before.
        m_Time->ResetTime(true);
        m_Time->SetCaptureFramerate(c.captureFramerate);
        SetPlayerLoopCallbacks({});
        // Uses up the steps that are due after a reset. The table is still empty at this point, so
        // nothing of this frame is recorded.
        if (c.framesBefore)
            PlayerLoop(true, false);
        // Set only after the warm-up frame, which has to run at normal speed for the fixed clock
        // to catch up.
        m_Time->SetTimeScale(c.timeScale);
        FillInstrumentedTable();

        PlayerLoop(true, c.updateScene);

        EXPECT_EQ(ExpectedFrame(c.fixedSteps, c.timeScale == 0.0f, c.updateScene), s_Calls);
        EXPECT_EQ(static_cast<uint32_t>(c.fixedSteps), GetFrameTimingStats().fixedStepCount);
        EXPECT_FALSE(IsPlayerInLoop());
    }
}

TEST_F(PlayerLoopTest, AnEmptyTableIsSkippedAndTheFrameStillAdvancesTheClock)
{
    m_Time->SetCaptureFramerate(20);
    const int frames = m_Time->GetFrameCount();
    PlayerLoop(true, true);
    PlayerLoop(true, true);
    EXPECT_EQ(frames + 2, m_Time->GetFrameCount());
    // 0.05 s holds two and a half steps, so the count cannot be the same in every frame. This
    // checks the second frame after the reset; tests with no fixed expectation read the count from
    // the statistics instead.
    EXPECT_EQ(3u, GetFrameTimingStats().fixedStepCount) << "1/20 s per frame at 0.02 s steps";
    EXPECT_FALSE(IsPlayerInLoop());
}

TEST_F(PlayerLoopTest, ARecursiveCallRunsTheFrameStartOnlyAndLogsTheError)
{
    m_Time->SetCaptureFramerate(20);
    FillInstrumentedTable();
    // Static, because a lambda with captures does not convert to the function pointer the table
    // needs. It is set to false separately so that a repeated run of the test starts afresh.
    static bool s_Reentered;
    s_Reentered = false;
    // Replaces a single entry of the instrumented table; the others go on recording.
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::navigationUpdate, [] {
        s_Calls.push_back("navigationUpdate");
        // The inner call is expected to stop before it reaches this entry. Should it get here
        // after all, the flag ends the recursion and the test fails instead of overflowing the
        // stack.
        if (s_Reentered)
            return;
        s_Reentered = true;
        const size_t before = s_Calls.size();
        PlayerLoop(true, false);
        // Cuts out only what the inner call added, leaving aside the calls the outer frame had
        // already made.
        const std::vector<std::string> inner(s_Calls.begin() + static_cast<std::ptrdiff_t>(before), s_Calls.end());
        EXPECT_EQ((std::vector<std::string>{"frameStartB", "frameStartA"}), inner);
        EXPECT_TRUE(IsPlayerInLoop()) << "the guard stays set for the outer frame";
    }));
    const int frames = m_Time->GetFrameCount();

    PlayerLoop(true, false);

    EXPECT_TRUE(s_Reentered);
    EXPECT_NE(std::string::npos, s_Console.find("PlayerLoop called recursively!")) << s_Console;
    EXPECT_EQ(frames + 2, m_Time->GetFrameCount()) << "the refused call still advanced the frame clock";
    // Without a scene update there is no "endOfFrame", so this is the last entry of a complete
    // frame.
    EXPECT_EQ("canvasBatchesRenderModeOne", s_Calls.back()) << "the outer frame ran to its end";
    EXPECT_FALSE(IsPlayerInLoop());
}

TEST_F(PlayerLoopTest, TheTargetFrameRateDefaultsToUnlimited)
{
    // Holds in any test order only because tests that change the rate set it back to -1.
    EXPECT_EQ(-1, GetTargetFrameRate());
}

std::vector<int> s_ObservedRates;

TEST_F(PlayerLoopTest, TheObserverHearsEveryTargetFrameRateAsGiven)
{
    s_ObservedRates.clear();
    SetTargetFrameRateObserver([](int rate) { s_ObservedRates.push_back(rate); });
    // The repeated 60 and the special values 0 and -1 must arrive unfiltered; the observer is told
    // of each call, not of each change.
    for (int rate : {60, 60, 0, -1, 240})
        SetTargetFrameRate(rate);
    SetTargetFrameRateObserver(nullptr);
    // Neither of these two calls may appear in the list, as the observer is gone. The second also
    // restores the default.
    SetTargetFrameRate(30);
    SetTargetFrameRate(-1);
    EXPECT_EQ((std::vector<int>{60, 60, 0, -1, 240}), s_ObservedRates);
}

// With vertical sync on, the rate is the refresh rate divided by the count, 60 / 2 = 30, and the
// target is ignored. With it off, the target counts, where 0 and negative values mean unlimited
// and 1000 is the upper limit, so 5000 gives 1000.
TEST(PlayerLoopFrameRate, SyncedRateFollowsVSyncOrTheTarget)
{
    struct Case
    {
        int vSyncCount, refreshRate, target;
        float rate;
    };
    const Case cases[] = {
        {0, 60, -1, 1000.0f}, // unlimited
        {2, 60, -1, 30.0f}, // every second refresh of a 60 Hz screen
        {1, 0, 45, 60.0f}, // unknown refresh rate counts as 60
        {1, 120, 30, 120.0f}, // vertical sync wins over the target
        {0, 60, 30, 30.0f},
        {0, 60, 0, 1000.0f},
        {0, 60, 5000, 1000.0f},
        {0, 60, 1000, 1000.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.rate, ComputeSyncedFrameRate(c.vSyncCount, c.refreshRate, c.target))
            << c.vSyncCount << " " << c.refreshRate << " " << c.target;
}

// The loop updates the axes at its start, delivers the shell's pause events, and forgets the
// frame's presses at its end.
TEST_F(PlayerLoopTest, InputAxesUpdateAtTheStartAndPressesEndWithTheFrame)
{
    if (Object::GetClassRecord(kInputManagerClassID) == nullptr)
        InputManager::RegisterClass();
    InputManager::InitializeClass();
    auto* input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotInputManager, input);
    // A first frame without input, so that the next one measures its delta time from here.
    PlayerLoop(true, false);

    // Pressed between two frames, as shell input would be; the next frame must both use the press
    // and forget it.
    input->SetKeyState(StringToKey("space"), true);
    s_Now += 1.0 / 60.0;
    // With both flags set, one frame has to deliver the pause and the resume and leave neither for
    // the next.
    GetPendingShellEvents().willPause = true;
    GetPendingShellEvents().didResume = true;
    PlayerLoop(true, false);
    // One frame of 1/60 s is enough for "Jump" to reach 1, unlike the slow ramp of "Horizontal".
    EXPECT_FLOAT_EQ(1.0f, input->GetAxis("Jump")) << "updated with the frame's delta time";
    EXPECT_FALSE(input->GetKeyDown(StringToKey("space"))) << "the press ended with the frame";
    EXPECT_TRUE(input->GetKey(StringToKey("space")));
    EXPECT_FALSE(GetPendingShellEvents().willPause);
    EXPECT_FALSE(GetPendingShellEvents().didResume);

    // A GUI that asks for an input reset during a frame gets every key released at its end.
    input->SetGUIRequestsInputReset(false);
    // The request is made late in the frame, after the axes were updated, so only a check at the
    // end of the frame can honour it.
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::canvasSendWillRender,
                                    [] { GetInputManager()->SetGUIRequestsInputReset(true); }));
    PlayerLoop(true, false);
    // Space was still held after the previous frame and nobody released it, so only the requested
    // reset can have done so.
    EXPECT_FALSE(input->GetKey(StringToKey("space")));

    SetGameManagerAt(kGameManagerSlotInputManager, nullptr);
    DestroySingleObject(input);
}

TEST_F(PlayerLoopTest, TheAudioModuleUpdatesBeforeEachFixedStepsScriptsAndAfterTheLateUpdate)
{
    m_Time->SetCaptureFramerate(20);
    FillInstrumentedTable();
    RecordingAudio audio;
    // The loop keeps a pointer to a local object, so it has to be taken out again before the test
    // returns.
    SetIAudio(&audio);
    PlayerLoop(true, false);
    SetIAudio(nullptr);

    std::vector<std::string> expected;
    // Three steps give three fixed audio updates, each ahead of that step's first entry, but only
    // one per-frame update.
    for (const std::string& call : ExpectedFrame(3, false, false))
    {
        if (call == "animatorFixedFirstPass")
            expected.push_back("audioFixedUpdate");
        expected.push_back(call);
        if (call == "afterLateUpdateB")
            expected.push_back("audioUpdate");
    }
    EXPECT_EQ(expected, s_Calls);
}

TEST_F(PlayerLoopTest, VideoTexturesUpdateAfterTheUpdateManagerWhenTheSceneUpdates)
{
    RecordingAudio audio;
    for (bool updateScene : {false, true})
    {
        SCOPED_TRACE(updateScene);
        s_Calls.clear();
        m_Time->ResetTime(true);
        m_Time->SetCaptureFramerate(20);
        // The fill starts from the installed table, so it is emptied first to give both rounds the
        // same start.
        SetPlayerLoopCallbacks({});
        FillInstrumentedTable();
        SetIAudio(&audio);
        PlayerLoop(true, updateScene);
        SetIAudio(nullptr);

        std::vector<std::string> expected;
        for (const std::string& call : ExpectedFrame(3, false, updateScene))
        {
            if (call == "animatorFixedFirstPass")
                expected.push_back("audioFixedUpdate");
            // The video update falls between "globalIlluminationUpdate" and the first canvas
            // update, and is missing when the scene does not update.
            if (call == "canvasUpdateRenderModeOne" && updateScene)
                expected.push_back("audioUpdateVideoTextures");
            expected.push_back(call);
            if (call == "afterLateUpdateB")
                expected.push_back("audioUpdate");
        }
        EXPECT_EQ(expected, s_Calls);
    }
}

TEST_F(PlayerLoopTest, MouseEventsGoToScriptsAfterTheInterpolationWhilePlayingWithMouseEventsOn)
{
    if (Object::GetClassRecord(kBuildSettingsClassID) == nullptr)
        BuildSettings::RegisterClass();
    auto* build = static_cast<BuildSettings*>(Object::Produce(kBuildSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotBuildSettings, build);
    // Copies the installed hooks and changes two of them, so the others stay as they are.
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.sendMouseEvents = [](int mouseUsedByGui, int skipRenderTextureCameras) {
        s_Calls.push_back("mouse " + std::to_string(mouseUsedByGui) + " " + std::to_string(skipRenderTextureCameras));
    };
    // Read by a hook that cannot capture, hence static.
    static bool s_GuiUsedMouse = false;
    struct Case
    {
        const char* name;
        bool playing;
        bool usesOnMouseEvents;
        bool guiHook;
        bool guiUsedMouse;
        const char* expected;
    };
    // The first number says whether the GUI used the mouse, and counts as 0 when no GUI hook is
    // installed. The second is 1 in all calls made here. A null expectation means that the hook
    // must not be called at all.
    const Case cases[] = {
        {"playing", true, true, false, false, "mouse 0 1"},
        {"the GUI used the mouse", true, true, true, true, "mouse 1 1"},
        {"the GUI left the mouse", true, true, true, false, "mouse 0 1"},
        {"not playing", false, true, false, false, nullptr},
        {"mouse events off", true, false, false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetIsPlayMode(c.playing);
        build->usesOnMouseEvents = c.usesOnMouseEvents;
        s_GuiUsedMouse = c.guiUsedMouse;
        // Cleared for each case, or the hook of an earlier case would still answer in a later one.
        hooks.guiUsedMouseEvent = nullptr;
        if (c.guiHook)
            hooks.guiUsedMouseEvent = [] { return s_GuiUsedMouse; };
        SetPlayerSubsystemHooks(hooks);
        FillInstrumentedTable();
        s_Calls.clear();
        PlayerLoop(true, false);
        // The step count is taken from the frame just run: the fake clock stands still here, and
        // the test is about the place of the mouse call, not about the steps.
        std::vector<std::string> expected = ExpectedFrame(GetFrameTimingStats().fixedStepCount, false, false);
        if (c.expected != nullptr)
        {
            const auto interpolation = std::find(expected.begin(), expected.end(), "physics2DInterpolate");
            // Right after the 2D interpolation and before "navigationUpdate".
            expected.insert(interpolation + 1, c.expected);
        }
        EXPECT_EQ(expected, s_Calls);
    }
    // Hooks and play mode outlive the fixture, so they are restored by hand, and the slot is
    // emptied before the object goes.
    hooks.sendMouseEvents = nullptr;
    hooks.guiUsedMouseEvent = nullptr;
    SetPlayerSubsystemHooks(hooks);
    SetIsPlayMode(true);
    SetGameManagerAt(kGameManagerSlotBuildSettings, nullptr);
    DestroySingleObject(build);
}

TEST_F(PlayerLoopTest, MessagesFromNativePluginsAreDeliveredOnceBeforeTheCanvasesUpdate)
{
    // Delivering to a missing object prints a line, which places the step in the frame.
    SetConsoleHook([](int, const char* format, va_list args) {
        char line[256];
        vsnprintf(line, sizeof(line), format, args);
        // Whole console lines go into the call list, so an unexpected message in this frame would
        // fail the comparison as well.
        s_Calls.push_back(line);
        return 0;
    });
    m_Time->SetCaptureFramerate(20);
    FillInstrumentedTable();
    // No object named "Script" exists in this test, which is what makes the delivery visible as a
    // printed line.
    QueueScriptMessage("Script", "language", "en");
    PlayerLoop(true, false);
    std::vector<std::string> expected = ExpectedFrame(GetFrameTimingStats().fixedStepCount, false, false);
    expected.insert(std::find(expected.begin(), expected.end(), "canvasUpdateRenderModeOne"), "SendMessage: object Script not found!\n");
    EXPECT_EQ(expected, s_Calls);

    // A second frame without a new message: the line must be absent, which shows that delivery
    // empties the queue even when the target was not found.
    s_Calls.clear();
    PlayerLoop(true, false);
    EXPECT_EQ(ExpectedFrame(GetFrameTimingStats().fixedStepCount, false, false), s_Calls) << "delivered once";
}

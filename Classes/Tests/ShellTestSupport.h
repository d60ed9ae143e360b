/*
 * Launches the app on a headless back end with an engine that writes down the shell's calls, so
 * tests can check their order and the pixels that result. SetUp resets process-wide state and
 * installs the engine and console hook; Launch then starts the application, and refreshes drive it
 * from there. TearDown terminates the application before it detaches the engine, which lives in
 * the fixture.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <cstdarg>
#include <string>
#include <vector>

#include "Classes/Display/DisplayManager.h"
#include "Classes/PlayerInterface/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/UI/ZolvaViewControllerBase.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

// An engine that records the shell's calls and presents every frame it runs, as the graphics
// device's present does.
class RecordingEngine : public ShellEngine
{
public:
    std::vector<std::string> calls;
    // Only the first candidateCount entries are offered, so with the default of 1 a test picks the
    // API by setting candidates[0] before it launches.
    int32_t candidates[3] = {2, 0, 0};
    // Each frame clears the bound framebuffer to the colour, and the top half (by scissor) to
    // topColor, as a renderer would.
    bool clearEachFrame = false;
    // Read back as 8-bit values these are 51, 102 and 153 (0.2, 0.4 and 0.6 times 255), the
    // numbers the pixel tests expect.
    float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    float topColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    void ClearFrame();
    int candidateCount = 1;

    void StartEngineWithoutGraphics(const char* dataFolder) override
    {
        calls.push_back("StartEngineWithoutGraphics");
        ShellEngine::StartEngineWithoutGraphics(dataFolder);
    }
    void StartEngineGraphics() override
    {
        calls.push_back("StartEngineGraphics");
        ShellEngine::StartEngineGraphics();
    }
    // Recorded without calling the base class. The overrides that do forward record first, which
    // keeps an outer call ahead of anything logged inside it.
    void StartFirstScene() override { calls.push_back("StartFirstScene"); }
    void RunPlayerLoop() override
    {
        calls.push_back("RunPlayerLoop");
        if (clearEachFrame)
            ClearFrame();
        ZolvaFrameStats stats{};
        ZolvaPresentCallback(&stats);
    }
    void ShutdownEngine() override { calls.push_back("ShutdownEngine"); }
    void PausePlayer(bool paused) override
    {
        calls.push_back(paused ? "PausePlayer(1)" : "PausePlayer(0)");
        ShellEngine::PausePlayer(paused);
    }
    void ChangeFocus(bool focus) override { calls.push_back(focus ? "ChangeFocus(1)" : "ChangeFocus(0)"); }
    void QueuePauseEvent() override { calls.push_back("QueuePauseEvent"); }
    void QueueResumeEvent() override { calls.push_back("QueueResumeEvent"); }
    void BindRecreatedSurface(void*, void*) override { calls.push_back("BindRecreatedSurface"); }
    int CandidateRenderingAPIs(int capacity, int32_t* apis) override
    {
        // Keeps the writes inside the caller's array: with candidateCount 3 and capacity 2, two
        // entries are written and 2 is returned.
        const int n = candidateCount < capacity ? candidateCount : capacity;
        for (int i = 0; i < n; ++i)
            apis[i] = candidates[i];
        return n;
    }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
    // The calls made since the mark.
    std::vector<std::string> Since(size_t mark) const { return {calls.begin() + static_cast<long>(mark), calls.end()}; }
};

inline void RecordingEngine::ClearFrame()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so the band from half height up is the top of the picture. A
    // height of 5 gives a start of 2 and 3 rows, leaving no gap for odd sizes.
    glScissor(0, viewport[3] / 2, viewport[2], viewport[3] - viewport[3] / 2);
    glClearColor(topColor[0], topColor[1], topColor[2], topColor[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear obeys the scissor test; left on, it would confine the next frame's full clear to the
    // top half.
    glDisable(GL_SCISSOR_TEST);
}

inline std::string& ConsoleText()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    ConsoleText() += buffer;
    return 0;
}

// A launched shell on the headless back end with the recording engine.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Preferences written on pause stay out of the user's folders.
        setenv("XDG_DATA_HOME", ProcessScratchFolder().c_str(), 1);
        ConsoleText().clear();
        SetConsoleHook(CaptureConsole);
        UIDevice::current().setSystemVersion(systemVersion);
        ResetShellFlags();
        ComputeOSVersionFlags();
        ZolvaResetRenderingState();
        ZolvaViewControllerBase::ResetCachedAnswers();
        DisplayManager::Destroy();
        SetShellEngine(&engine);
    }
    void TearDown() override
    {
        UIApplication::shared().Terminate();
        controller = nullptr;
        SetShellEngine(nullptr);
        SetConsoleHook(nullptr);
    }

    void Launch()
    {
        auto delegate = std::make_unique<ZolvaAppController>();
        // The raw pointer is taken before the move, which empties the unique_ptr.
        controller = delegate.get();
        ASSERT_TRUE(UIApplication::shared().Launch(std::move(delegate), &backend));
    }
    // Launches and runs until the game view is shown.
    void LaunchAndStart()
    {
        Launch();
        // The bound of three refreshes turns a start that never finishes into a failed assertion
        // instead of a hang.
        for (int i = 0; i < 3 && !engineReady; ++i)
            UIApplication::shared().RunOneRefresh();
        ASSERT_TRUE(engineReady);
    }
    void RunRefreshes(int count)
    {
        for (int i = 0; i < count; ++i)
            UIApplication::shared().RunOneRefresh();
    }

    // SetUp applies this, so a value assigned in a test body comes too late; a derived fixture can
    // set it before calling ShellTest::SetUp.
    std::string systemVersion = "12.0";
    RecordingEngine engine;
    HeadlessBackend backend;
    ZolvaAppController* controller = nullptr;
};

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Game/RunTests/RunTestSupport.h"

// The screen tests: the run world with the screens of GameRunTests.ScreenWorld, its sprites named
// for their place ("Buy", "Opened", ..., "Digit0".., "Face0"..), and one frame stepped so the
// screen controller has started.
namespace ScreenTest
{
class ScreenWorldTest : public RunTest::RunWorldTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static void Do(const char* operation) { RunTest::CallOk("ScreenCalls", "Do", {RunTest::Str(operation)}); }
    static std::string Text(const char* method, std::vector<void*> arguments = {})
    {
        return RunTest::CallText("ScreenCalls", method, std::move(arguments));
    }
    static int Number(const char* method, std::vector<void*> arguments = {})
    {
        return RunTest::Unbox<int>(RunTest::CallOk("ScreenCalls", method, std::move(arguments)));
    }
    static bool Flag(const char* method, std::vector<void*> arguments = {})
    {
        return RunTest::Unbox<bool>(RunTest::CallOk("ScreenCalls", method, std::move(arguments)));
    }
    static std::string SaveFile() { return RunTest::CallText("RunCalls", "SaveText"); }

    // Seeds the engine's shared random numbers so that the next draws meet the wishes, each
    // given the draw's raw 32-bit value.
    static void SeedForDraws(const std::vector<std::function<bool(uint32_t)>>& wishes);
    // The next draws of ZolvaEngine.Random.value are above 0.5 or not, as given.
    static void SeedForValues(const std::vector<bool>& above);
    // The next Random.Range(min, end) gives value.
    static void SeedForRange(int min, int end, int value);

    // Turns the platform's main run loop, where the ads and game-services stand-ins answer.
    static void TurnRunLoop(int turns);
};
} // namespace ScreenTest

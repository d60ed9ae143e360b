#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"

class GameObject;
class Rigidbody2D;

// The game's run tests: the player's engine (the UI library's test host) over ZolvaEngine.dll,
// ZolvaEngine.UI.dll, ThirdParty.dll, GameScripts.dll and GameRunTests.dll, with the 2D physics settings in place and
// the save file in a temporary folder. Each test gets the world of GameRunTests.RunWorld: made in
// code, given its colliders and tags here, and destroyed after the test.
namespace RunTest
{
using UITest::CallOk;
using UITest::CallText;
using UITest::StepFrames;
using UITest::Str;
using UITest::Unbox;

class RunWorldTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world's game object of that name; null when there is none.
    static GameObject* Find(const char* name);
    static Rigidbody2D& PlayerBody();
    // A finger goes down on the screen's middle and the frame that sees the tap runs; the release
    // and its frame.
    static void TapFrame();
    static void ReleaseFrame();
    static std::string State() { return CallText("RunCalls", "State"); }
    static float CallFloat(const char* method, std::vector<void*> arguments = {})
    {
        return Unbox<float>(CallOk("RunCalls", method, std::move(arguments)));
    }
};
} // namespace RunTest

#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/RunTests/RunTestSupport.h"

class GameObject;
class Object;

// The display, shop and panel tests: screen elements made in code (GameRunTests.PanelParts) and
// destroyed after each test, with the game's user tags defined in the host's tag manager.
namespace PanelTest
{
using UITest::Call;
using UITest::CallOk;
using UITest::CallText;
using UITest::StepFrames;
using UITest::Str;
using UITest::Unbox;
using UITest::Wrap;

// The made object of that name; null when there is none.
GameObject* FindMade(const char* name);
// Tags the object, defining the tag when the host does not know it yet; the active list follows.
void TagObject(const char* objectName, const char* tag);
// An engine object that lives until the test ends.
Object* MakeAsset(int classID, const char* name);

class PanelPartsTest : public testing::Test
{
protected:
    void TearDown() override;
};
} // namespace PanelTest

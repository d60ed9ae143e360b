/*
 * Runs the managed PoolScenarios methods and compares the text they return, and the log they
 * leave, with expected strings.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

TEST(ObjectPool, CountsFollowGetAndReleaseAndTheReleasedElementComesBack)
{
    EXPECT_EQ(CallText("PoolScenarios", "GetReleaseGet"),
              "all=0 active=0 inactive=0 | all=1 active=1 inactive=0 | all=1 active=0 inactive=1 | "
              "all=1 active=1 inactive=0 | same=True gets=2 releases=1");
}

TEST(ObjectPool, ReleasingTheTopElementAgainIsLoggedAndRefused)
{
    // The recorder has to exist before the scenario runs, or the error logged by the second
    // release would be missed.
    LogRecorder recorder;
    EXPECT_EQ(CallText("PoolScenarios", "DoubleRelease"), "all=1 active=0 inactive=1 releases=1 | distinct=True all=2 active=2 inactive=0");
    ASSERT_EQ(recorder.entries.size(), 1u);
    const std::string& text = recorder.entries[0].text;
    // Only the first line is compared, as more lines may follow it; without a line break the whole
    // text is taken.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Internal error. Trying to release an object that is already released to the pool.");
}

TEST(ObjectPool, TheSharedListPoolsLendTheirListsBackEmpty)
{
    SceneFixture scene;
    GameObject* holder = scene.Make("Holder");
    EXPECT_EQ(CallText("PoolScenarios", "ListPoolsHandBackEmptyLists", {Wrap(holder->GetTransform())}),
              "components same=True count=0 | canvases same=True count=0");
}

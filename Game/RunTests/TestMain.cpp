/*
 * Runs the test program around one script host: main registers the environment, whose set-up
 * starts the host, the job queue and the 2D physics settings before the first test, and whose
 * tear-down stops it after the last. Within that host each RunWorldTest has the scripts build a
 * scene, then adds the colliders and tags from native code. The touch helpers press and release in
 * separate frames, so a test decides how long a tap is held.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Game/RunTests/RunTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
std::string s_DataHome;

class RunEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the trailing X characters, so the path must be a
        // mutable string and is kept for tear-down only afterwards.
        std::string folder = ScratchPath("zolva-run-tests-XXXXXX");
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        s_DataHome = folder;
        // Set before the host starts, so whatever looks up the data folder from then on finds the
        // scratch one.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ASSERT_TRUE(UITest::StartHost({"ZolvaEngine.dll", "ZolvaEngine.UI.dll", "ThirdParty.dll", "GameScripts.dll", "GameRunTests.dll"}, "GameRunTests"));
        // The score lines' particle systems step on the job queue, as graphics start-up makes it.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        // The 2D world a data folder's settings would make: default gravity.
        auto* physics = static_cast<Physics2DSettings*>(Object::Produce(kPhysics2DSettingsClassID, 0, kMemManager, kCreateObjectDefault));
        physics->AwakeAfterLoad(kDefaultAwakeFromLoad);
        SetGameManagerAt(kGameManagerSlotPhysics2DSettings, physics);
    }

    void TearDown() override
    {
        UITest::StopHost();
        // With an error code remove_all reports a failure instead of throwing, and a leftover
        // folder fails no test.
        std::error_code ignored;
        std::filesystem::remove_all(s_DataHome, ignored);
    }
};

int Tag(const char* name)
{
    return static_cast<TagManager*>(GetGameManagerAt(kGameManagerSlotTagManager))->StringToTag(name);
}

// The tag, and the active list following it.
void SetTag(GameObject& gameObject, const char* name)
{
    gameObject.SetTag(uint32_t(Tag(name)));
    gameObject.UpdateActiveGONode();
}
} // namespace

namespace RunTest
{
void RunWorldTest::SetUp()
{
    CallOk("RunWorld", "Build");
    const std::string names = CallText("RunWorld", "ColliderNames");
    size_t start = 0;
    while (start < names.size())
    {
        // The last name has no comma after it: for "A,BC" the second search finds none, the end
        // becomes the size 4, and start = 5 ends the loop.
        const size_t comma = std::min(names.find(',', start), names.size());
        GameObject* holder = Find(names.substr(start, comma - start).c_str());
        ASSERT_NE(holder, nullptr) << names.substr(start, comma - start);
        // Only the first name in the list gets the small solid circle; the others get trigger
        // boxes, so the script's order matters.
        if (start == 0)
        {
            auto* circle = static_cast<CircleCollider2D*>(AddComponentByName(*holder, "CircleCollider2D", nullptr));
            ASSERT_NE(circle, nullptr);
            circle->SetRadius(0.1f);
        }
        else
        {
            auto* box = static_cast<BoxCollider2D*>(AddComponentByName(*holder, "BoxCollider2D", nullptr));
            ASSERT_NE(box, nullptr);
            box->SetIsTrigger(true);
        }
        start = comma + 1;
    }
    SetTag(*Find("Player"), "Player");
    SetTag(*Find("Main Camera"), "MainCamera");
}

void RunWorldTest::TearDown()
{
    CallOk("RunWorld", "Destroy");
    // Destructions asked for during the test.
    StepFrames(1);
}

// Null when the script finds no object of that name.
GameObject* RunWorldTest::Find(const char* name)
{
    ScriptingObject* found = CallOk("RunWorld", "Find", {Str(name)});
    return found != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(found)) : nullptr;
}

Rigidbody2D& RunWorldTest::PlayerBody()
{
    return *static_cast<Rigidbody2D*>(Find("Player")->QueryComponentByType(kRigidbody2DClassID));
}

void RunWorldTest::TapFrame()
{
    // The finger stays down at the centre of the screen until ReleaseFrame lifts it.
    UITest::TouchBegin(0, float(UITest::kScreenWidth) * 0.5f, float(UITest::kScreenHeight) * 0.5f);
    StepFrames(1);
}

void RunWorldTest::ReleaseFrame()
{
    UITest::TouchEnd(0, float(UITest::kScreenWidth) * 0.5f, float(UITest::kScreenHeight) * 0.5f);
    StepFrames(1);
}
} // namespace RunTest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it.
    testing::AddGlobalTestEnvironment(new RunEnvironment);
    return RUN_ALL_TESTS();
}

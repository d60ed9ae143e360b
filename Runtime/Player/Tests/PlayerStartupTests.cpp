// Start-up and shut-down run once per process, so every scenario runs in a child process of
// its own (a death test re-executing this binary): one child writes the fixture "mainData" with
// the engine's own write pass, another starts the player on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerTransfers.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/TouchTracking.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Stand-ins for the project managers of subsystems that are not part of this library; a real
// class of the same number replaces each through the registration list.
template<int kClassID>
class StandInManager : public GlobalGameManager
{
public:
    explicit StandInManager(MemLabelId label) : GlobalGameManager(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    static const char* GetTypeString() { return "StandInManager"; }
    void TransferWrite(NativeStreamWriter& transfer) override { transfer.Transfer(m_Value, "m_Value"); }
    void TransferRead(NativeStreamReader& transfer) override { transfer.Transfer(m_Value, "m_Value"); }
    void TransferReadSwapped(SwappedStreamReader& transfer) override { transfer.Transfer(m_Value, "m_Value"); }
    // The only field is an int and there are no object references, so nothing needs remapping.
    void TransferRemap(PPtrRemapper&) override {}
    void TransferTypeTree(TypeTreeBuilder& transfer) override { transfer.Transfer(m_Value, "m_Value"); }
    void TransferChecked(CheckedReader& transfer) override { transfer.Transfer(m_Value, "m_Value"); }

    static void Install()
    {
        // Only the registering callback is given. The lambdas need no captures because kClassID is
        // a template argument, which lets them pass as plain function pointers.
        Object::RegisterClassCallbacks(
            kClassID,
            [] {
                Object::RegisterClass(kClassID, kGlobalGameManagerClassID, GetEngineClassName(), sizeof(StandInManager),
                                      &Object::ProduceHelper<StandInManager>, false);
            },
            nullptr, nullptr, nullptr);
    }
    static const char* GetEngineClassName()
    {
        for (int i = 0; i < GetEngineClassCount(); ++i)
        {
            if (GetEngineClassEntry(i).classID == kClassID)
                return GetEngineClassEntry(i).className;
        }
        return "";
    }

    int32_t m_Value = 0;
};

// These must equal the numbers in the engine's class table, because GetEngineClassName finds each
// name by them.
enum
{
    kGraphicsSettingsID = 30,
    kQualitySettingsID = 47,
    kRuntimeInitializeOnLoadManagerID = 300,
    kCloudWebServicesManagerID = 301
};

// The registration list of these tests: the player's classes and stand-ins for the managers of
// other subsystems, except the class left out.
void RegisterTestProject(int omittedClassID)
{
    SetClassInstaller(kInputManagerClassID, &InputManager::InstallClassCallbacks);
    SetClassInstaller(kPlayerSettingsClassID, &PlayerSettings::InstallClassCallbacks);
    SetClassInstaller(kBuildSettingsClassID, &BuildSettings::InstallClassCallbacks);
    const std::pair<int, ClassCallback> standIns[] = {
        {kGraphicsSettingsID, &StandInManager<kGraphicsSettingsID>::Install},
        {kQualitySettingsID, &StandInManager<kQualitySettingsID>::Install},
        {kRuntimeInitializeOnLoadManagerID, &StandInManager<kRuntimeInitializeOnLoadManagerID>::Install},
        {kCloudWebServicesManagerID, &StandInManager<kCloudWebServicesManagerID>::Install}};
    // A null installer stands for a class that is not in the build, and -1 matches no entry and so
    // leaves none out. The list must be filled before the classes are registered.
    for (const auto& [classID, install] : standIns)
        SetClassInstaller(classID, classID == omittedClassID ? nullptr : install);
}

int ConsoleToStandardError(int, const char* format, va_list args)
{
    // A death test matches its pattern against the child's standard error only, so console output
    // has to be sent there to be checked.
    vfprintf(stderr, format, args);
    return 0;
}

// The folder of the bundles, made by the process that found none and removed when it ends.
std::string s_StartupTestRoot;

class StartupTestRootRemoval : public testing::Environment
{
public:
    void TearDown() override
    {
        // The name is set only in the process that made the folder. A child finds the folder
        // through the environment and leaves this empty, so it cannot delete files the parent
        // still needs.
        if (!s_StartupTestRoot.empty())
            std::filesystem::remove_all(s_StartupTestRoot);
    }
};

// Registered while globals are constructed, because environments must be known before the tests
// run. The test framework takes ownership of the object and deletes it.
testing::Environment* const g_StartupTestRootRemoval = testing::AddGlobalTestEnvironment(new StartupTestRootRemoval);

// The test's bundle folder, the same in the parent and in every child it starts.
std::string BundleFolder()
{
    // A threadsafe death test runs the test body again from the top in the child, so this function
    // runs there too. The environment variable, which children inherit, makes them reuse the
    // parent's folder instead of creating a new one.
    const char* existing = getenv("ZOLVA_STARTUP_TEST_ROOT");
    std::string root;
    if (existing != nullptr)
        root = existing;
    else
    {
        std::string pattern = ScratchPath("zolva-startup-XXXXXX");
        root = mkdtemp(pattern.data());
        s_StartupTestRoot = root;
        setenv("ZOLVA_STARTUP_TEST_ROOT", root.c_str(), 1);
    }
    // Each test gets a subfolder with its own name, so a mainData or level file of one test is not
    // seen by another.
    const std::string bundle = root + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    // In a child both folders already exist. The failure of mkdir is expected there, and the
    // results are ignored.
    mkdir(bundle.c_str(), 0755);
    mkdir((bundle + "/Data").c_str(), 0755);
    return bundle;
}

struct FixtureOptions
{
    // -1 matches no class, so the default fixture contains every manager.
    int omittedObjectClassID = -1;
    // Stored as 1 but loaded as 6, which the full start-up test uses to show that the settings
    // came through the converting read.
    int targetResolution = 1;
    int backgroundBehavior = 1;
    std::vector<std::string> scenes = {"Assets/Main.scene", "Assets/Game.scene"};
    std::string projectVersion = kEngineVersion;
};

// Child process: the engine's classes and passes, then "mainData" with the project managers.
void WriteMainData(const std::string& path, const FixtureOptions& options)
{
    // The order matters: installers are set before RegisterAllClasses, classes are registered
    // before any object is produced, and the transfer passes are installed before the first type
    // tree is generated.
    InitializeRuntime();
    RegisterTestProject(-1);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    MessageHandler::Create();
    Object::CallInitializeClass();
    InstallObjectModelTransfers();
    InstallPlayerTransfers();

    SerializedFileWriter writer;
    // Objects are numbered from 1 in the order they are added. A class that is left out uses no
    // number, so the ones after it move down by one.
    int64_t pathID = 1;
    auto add = [&](Object& object) {
        TypeTree tree;
        GenerateTypeTreeForObject(object, tree, 0);
        // The type and its tree are added before the object data that refers to them by class ID.
        writer.AddType(object.GetClassID(), &tree);
        BlockMemoryCacheWriter memory(kMemSerialization);
        NativeStreamWriter stream(TransferFlags::None);
        stream.GetCacheWriter().InitWrite(memory);
        object.TransferWrite(stream);
        // Ends the write before GetFileLength is asked for, so that the length covers the last
        // bytes as well.
        stream.GetCacheWriter().CompleteWriting();
        std::vector<uint8_t> bytes(memory.GetFileLength());
        // The memory writer keeps its data in separate blocks, so the bytes are joined here into
        // one array. The last copy is cut to what remains: with two full blocks and 10 bytes more,
        // the third copy takes 10 and does not read or write past the end.
        for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
            memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
                   std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));
        writer.AddObjectData(pathID++, object.GetClassID(), object.GetClassID(), bytes.data(), bytes.size());
    };
    const int classIDs[] = {kPlayerSettingsClassID, kInputManagerClassID,
                            kBuildSettingsClassID, kGraphicsSettingsID,
                            kQualitySettingsID, kRuntimeInitializeOnLoadManagerID,
                            kCloudWebServicesManagerID, kTimeManagerClassID};
    for (int classID : classIDs)
    {
        if (classID == options.omittedObjectClassID)
            continue;
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        // The cast gives null for other classes, so one loop can handle them all and adjust just
        // the two kinds that need fixture values. The others are stored with their defaults.
        if (auto* settings = dynamic_cast<PlayerSettings*>(object))
        {
            settings->targetResolution = options.targetResolution;
            settings->iosAppInBackgroundBehavior = options.backgroundBehavior;
            settings->productName = "Fixture";
            // Orientation 0 becomes a request for portrait at start-up, which the full start-up
            // test checks.
            settings->defaultScreenOrientation = 0;
        }
        if (auto* build = dynamic_cast<BuildSettings*>(object))
        {
            build->scenes = options.scenes;
            build->m_Version = options.projectVersion;
            build->m_GraphicsAPIs = {17, 11, 8};
        }
        add(*object);
    }
    // Does not return, because the engine in this process has been set up and must not be used for
    // another scenario. Exit code 3 marks a file that could not be written, and WriteFixture then
    // fails since it expects 0.
    exit(writer.WriteToFile(path.c_str()) ? 0 : 3);
}

void StartChild(int omittedClassID)
{
    // Set first, so that messages printed during the following steps reach the pattern too.
    SetConsoleHook(&ConsoleToStandardError);
    InitializeRuntime();
    RegisterTestProject(omittedClassID);
}

void WriteFixture(const std::string& bundle, const FixtureOptions& options = FixtureOptions())
{
    // The fixture is written in a child of its own because writing it starts the runtime. Only the
    // file on disk outlives that child, and the next one starts the player on it.
    EXPECT_EXIT(WriteMainData(bundle + "/Data/mainData", options), testing::ExitedWithCode(0), "");
}

class PlayerStartupTest : public testing::Test
{
protected:
    // In this style the child is the test program started afresh instead of a bare fork, so it
    // begins without engine state or threads from the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
} // namespace

TEST_F(PlayerStartupTest, MissingMainDataPrintsBothLinesAndExitsWithOne)
{
    const std::string bundle = BundleFolder();
    // Start-up is expected to end the process itself with code 1. The exit(0) after it is reached
    // only if start-up carries on, and it then fails the expectation. The pattern is a regular
    // expression that needs to match only part of the output.
    EXPECT_EXIT(
        {
            StartChild(-1);
            PlayerStartEngineNoGraphics(bundle + "/Data");
            exit(0);
        },
        testing::ExitedWithCode(1), "No mainData file was found, quitting player!\n   engine intialization failed\n");
}

TEST_F(PlayerStartupTest, MissingProjectManagerOrClassStopsStartup)
{
    const std::string bundle = BundleFolder();
    struct Case
    {
        // Leaves the manager's object out of the file while its class stays registered. The field
        // below does the opposite: the file holds the object, but this run has no class for it.
        int omittedObjectClassID;
        int omittedClassID;
        // A regular expression, which is why the dots of the message are escaped. The i values 2
        // and 4 agree with the positions of the two managers in the classIDs list of
        // WriteMainData.
        const char* expected;
    };
    // A manager missing from the file, and a manager whose class is not in the build; the refusal
    // pair follows a line naming the file and the cause.
    const Case cases[] = {
        {kBuildSettingsClassID, -1,
         "mainData: the file holds no BuildSettings\n"
         "PlayerInitEngineNoGraphics settings: Could\\.\\.\\.\\.\\. not preload global game manager #10   i=2\n   engine "
         "intialization failed\n"},
        {-1, kQualitySettingsID,
         "mainData: the manager of slot 11 has no class in this build\n"
         "PlayerInitEngineNoGraphics settings: Could\\.\\.\\.\\.\\. not preload global game manager #11   i=4\n   engine "
         "intialization failed\n"},
    };
    for (const Case& row : cases)
    {
        FixtureOptions options;
        options.omittedObjectClassID = row.omittedObjectClassID;
        // Overwrites the mainData of the previous case. For the second case omittedObjectClassID
        // is -1, so BuildSettings is back in the file and only the missing class can stop the
        // start.
        WriteFixture(bundle, options);
        EXPECT_EXIT(
            {
                StartChild(row.omittedClassID);
                PlayerStartEngineNoGraphics(bundle + "/Data");
                exit(0);
            },
            testing::ExitedWithCode(1), row.expected);
    }
}

// A failed start-up reaches the shell's reporter (a window's error box) before the exit, with a
// line for each file that could not be loaded and then the message.
TEST_F(PlayerStartupTest, FailedStartupIsReportedWithTheFilesItCouldNotLoad)
{
    const std::string bundle = BundleFolder();
    WriteFixture(bundle);
    // No mainData is missing here: the failure recorded beforehand is enough to stop the start.
    // The reporter puts brackets around its text, so the pattern can tell it from the console
    // copy, and the message is indented by three spaces on the console but not in the report.
    EXPECT_EXIT(
        {
            StartChild(-1);
            SetStartupFailureReporter([](const char* text) { fprintf(stderr, "reported [%s]\n", text); });
            RecordFileLoadFailure("sharedassets7.assets");
            PlayerStartEngineNoGraphics(bundle + "/Data");
            exit(0);
        },
        testing::ExitedWithCode(1),
        "The file 'sharedassets7.assets' could not be loaded.\n   engine intialization failed\n"
        "reported \\[The file 'sharedassets7.assets' could not be loaded.\n"
        "engine intialization failed\\]\n");
}

// A failed quit asked for during a frame ends the run after that frame with exit code 1, reported
// as a failed start-up is: the files that could not be loaded (those of the scene that did not
// load among them), then the first request's message.
TEST_F(PlayerStartupTest, AFailedQuitEndsTheRunAfterTheFrameWithTheFirstMessage)
{
    const std::string bundle = BundleFolder();
    WriteFixture(bundle);
    // The first frame passes normally, and both the failures and the quit requests come after it,
    // so "frame done" has to come first. The second PlayerRunFrame must end the process, and
    // exit(20) marks a run that went on. The scene file is given as "Data/sharedassets1.assets"
    // but listed without its folder. "a later reason" is missing from the expected text because
    // the first request wins.
    EXPECT_EXIT(
        {
            StartChild(-1);
            SetStartupFailureReporter([](const char* text) { fprintf(stderr, "reported [%s]\n", text); });
            PlayerStartEngineNoGraphics(bundle + "/Data");
            InputInit();
            PlayerLoadFirstSceneAndBeginStats();
            PlayerRunFrame(true);
            fprintf(stderr, "frame done\n");
            RecordFileLoadFailure("level0");
            SetFailedSceneFiles({"Data/sharedassets1.assets"});
            RequestFailedQuit("the game scene could not be loaded");
            RequestFailedQuit("a later reason");
            PlayerRunFrame(true);
            exit(20);
        },
        testing::ExitedWithCode(1),
        "frame done\nThe file 'level0' could not be loaded.\nThe file 'sharedassets1.assets' could not be loaded.\n"
        "   the game scene could not be loaded\n"
        "reported \\[The file 'level0' could not be loaded.\nThe file 'sharedassets1.assets' could not be loaded.\n"
        "the game scene could not be loaded\\]\n");
}

// The whole life: engine, graphics stage (without a device), first scene, frames, a quit
// requested during a frame, exit code 0 after that frame.
TEST_F(PlayerStartupTest, StartsLoadsTheManagersRunsFramesAndQuitsAfterTheFrame)
{
    const std::string bundle = BundleFolder();
    WriteFixture(bundle);
    // Each check leaves with its own code from 10 to 16, so the exit status tells which step
    // failed, and 20 means that the quit frame returned. The fixture stores an unchanged
    // InputManager, so the 18 axes are its defaults. The shader steps are kept in a static string
    // because the hooks are lambdas without captures and cannot reach a local. The closing $ in
    // the pattern demands that nothing is printed after frame 2, so the quitting frame must not
    // print either.
    EXPECT_EXIT(
        {
            StartChild(-1);
            // The graphics stage warms the preloaded shaders once, after the always-included ones.
            static std::string s_ShaderSteps;
            SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::loadAlwaysIncludedShaders,
                                             [] { s_ShaderSteps += "included "; }));
            SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::warmUpPreloadedShaders,
                                             [] { s_ShaderSteps += "warm-up "; }));
            PlayerStartEngineNoGraphics(bundle + "/Data");
            PlayerSettings* settings = GetPlayerSettingsPtr();
            if (settings == nullptr || settings->productName != "Fixture" || settings->targetResolution != 6)
                exit(10);
            if (GetInputManager() == nullptr || GetInputManager()->GetAxes().size() != 18)
                exit(11);
            // Default orientation 0 requests Portrait; every orientation is allowed.
            if (GetScreenManager().GetOrientationToApply() != kPortrait || GetScreenManager().GetAutorotationMask() != 15)
                exit(12);
            if (!PlayerInitEngineGraphics())
                exit(13);
            if (s_ShaderSteps != "included warm-up ")
                exit(16);
            if (GetTimeManager() == nullptr || !HasGameManagerAt(kGameManagerSlotTagManager))
                exit(14);
            InputInit();
            PlayerLoadFirstSceneAndBeginStats();
            if (GetPlayerLevelState().levelIndex != 0 || GetLoadedLevelName() != "Main")
                exit(15);
            fprintf(stderr, "first scene loaded\n");
            for (int frame = 0; frame < 3; ++frame)
            {
                PlayerRunFrame(true);
                // Printed after the frame returns, so a frame that ended the run too early would
                // leave its line out.
                fprintf(stderr, "frame %d done\n", frame);
            }
            GetInputManager()->SetQuitRequested(true);
            PlayerRunFrame(true);
            exit(20);
        },
        testing::ExitedWithCode(0), "first scene loaded\nframe 0 done\nframe 1 done\nframe 2 done\n$");
}

TEST_F(PlayerStartupTest, PauseFocusAndLevelsFollowTheBuildSettings)
{
    const std::string bundle = BundleFolder();
    WriteFixture(bundle);
    // An empty file is enough, as resolving a level here depends on the file being present and not
    // on its contents. It is level0 because Assets/Game.scene is scene 1 and the first scene is in
    // mainData.
    FILE* level = fopen((bundle + "/Data/level0").c_str(), "wb");
    ASSERT_NE(nullptr, level);
    fclose(level);
    // Pausing at 2, again at 2 and then at 1 leaves the state at 2 with a single audio call, so
    // neither a repeat nor a weaker pause has an effect. Only 0 resumes, which makes the second
    // call. "game" then resolves to level0, sharedassets1.assets and index 1. "Shop" fails because
    // it is not in the scene list, and "game" fails once level0 is removed, each with its own
    // message. Codes 10 and 11 mark the pause checks and 12 to 14 the level checks.
    EXPECT_EXIT(
        {
            StartChild(-1);
            static int s_AudioPauses = 0;
            SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::setAudioApplicationPause,
                                             [](bool) { ++s_AudioPauses; }));
            PlayerStartEngineNoGraphics(bundle + "/Data");
            SetPlayerPause(2);
            SetPlayerPause(2);
            SetPlayerPause(1);
            if (GetPlayerPause() != 2 || s_AudioPauses != 1)
                exit(10);
            SetPlayerPause(0);
            if (GetPlayerPause() != 0 || s_AudioPauses != 2)
                exit(11);

            std::string scene;
            std::string assets;
            int index = -1;
            if (!ResolveLevel("game", -1, scene, assets, index))
                exit(12);
            fprintf(stderr, "%s|%s|%d\n", scene.c_str(), assets.c_str(), index);
            fflush(stderr);
            if (ResolveLevel("Shop", -1, scene, assets, index))
                exit(13);
            remove((bundle + "/Data/level0").c_str());
            if (ResolveLevel("game", -1, scene, assets, index))
                exit(14);
            PlayerShutdown();
            exit(0);
        },
        testing::ExitedWithCode(0),
        "level0\\|sharedassets1.assets\\|1\n.*Level 'Shop' \\(-1\\) couldn't be loaded because it has not been "
        "added to the build settings.\nTo add a level to the build settings use the menu File->Build Settings..."
        ".*The scene 'game' is in the build, but its file 'level0' is missing.");
}

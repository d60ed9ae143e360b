/*
 * Runs a whole headless player in a death-test child and checks that a scene carried by an asset
 * bundle can be loaded by its name. The frame observer does the work at frame 1: it makes the
 * bundle, registers the scene, maps its files, resolves the name and starts the load. Once the
 * player has reached its frame limit, the level state and the live objects show whether the load
 * took effect. Exit code and stderr carry the verdict to the parent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Tests/SceneObjectQueries.h"
#include "Classes/Tests/ShellRuntimeStart.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/LoadSceneOperation.h"

namespace
{
// The bundle's archive holds the data folder's second scene ("level0"); the name is known to no
// build setting.
const char* const kSceneName = "FromBundle";
const BundleFileStream kBundleFiles{{"CAB-scenes", "CAB-scenes.resS"}};
InstanceID s_Bundle = 0;
// Stays false when a setup step returns early, so a failed registration, mapping or lookup is
// reported after the run.
bool s_LoadStarted = false;

std::string DataFolder()
{
    return std::string(ZOLVA_BUNDLE_SCENE_DIR) + "/Data";
}

// Before frame 1: a bundle read from "CAB-scenes" registers as the carrier of the scene, whose
// files its archive maps, and the scene is loaded by name as a script would.
void LoadBundleSceneByName(uint64_t frame)
{
    if (frame != 1)
        return;
    auto* bundle = static_cast<AssetBundle*>(Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    bundle->SetFileLink(&kBundleFiles);
    s_Bundle = bundle->GetInstanceID();
    AssetBundleFileSystem* archive = GetAssetBundleFileSystem();
    // Gives "archive:/CAB-scenes/BuildPlayer-FromBundle"; the shared assets use the same path plus
    // ".sharedAssets", and the test expects both spellings on stderr.
    const std::string scenePath = std::string("archive:/CAB-scenes/BuildPlayer-") + kSceneName;
    if (!GetAssetBundleManager()->AddBundleScene(kSceneName, bundle) ||
        !archive->MapPath(scenePath.c_str(), (DataFolder() + "/level0").c_str()) ||
        !archive->MapPath((scenePath + ".sharedAssets").c_str(), (DataFolder() + "/sharedassets1.assets").c_str()))
        return;
    std::string scene, assets;
    int buildIndex = 0;
    // Index -1 leaves the name as the only key, and -1 must come back too, as the scene has no
    // build index.
    if (!ResolveLevel(kSceneName, -1, scene, assets, buildIndex))
        return;
    fprintf(stderr, "resolved %s|%s|%d\n", scene.c_str(), assets.c_str(), buildIndex);
    CreateLoadSceneOperation(scene, assets, buildIndex, LoadSceneOperation::kSingle, true)->Release();
    s_LoadStarted = true;
}

int FailBundleScene(const char* what)
{
    fprintf(stderr, "failed: %s\n", what);
    return 1;
}

int RunPlayerOnBundleScene()
{
    StartShellRuntimeOverBundle(ZOLVA_BUNDLE_SCENE_DIR);
    SetPlatformFolder(kPlatformFolderData, DataFolder());
    ZolvaSetFrameObserver(LoadBundleSceneByName);
    // The load starts at frame 1, so the remaining frames are its time to finish before Run
    // returns.
    ZolvaSetFrameLimit(6);

    std::unique_ptr<UIKitBackend> backend = CreateUIKitBackend("headless");
    UIApplication& app = UIApplication::shared();
    if (!app.Launch(std::make_unique<ZolvaAppController>(), backend.get()))
        return FailBundleScene("launch");
    app.Run();
    if (!s_LoadStarted)
        return FailBundleScene("the scene was not found by name");
    if (GetPlayerLevelState().levelIndex != -1 || GetLoadedLevelName() != kSceneName)
        return FailBundleScene("the loaded level is not the bundle's scene");
    if (!HasGameObjectNamed("CarriedMarker") || HasGameObjectNamed("Eye"))
        return FailBundleScene("the scene's objects did not replace the first scene's");
    // Looked up by id, so a bundle that is already gone is skipped; this has to happen before
    // Terminate.
    if (Object* bundle = Object::IDToPointer(s_Bundle, 0))
        DestroySingleObject(bundle);
    app.Terminate();
    fprintf(stderr, "bundle scene loaded\n");
    return 0;
}
} // namespace

TEST(BundleScene, PlayerLoadsABundlesSceneByName)
{
    // The threadsafe style runs the test binary anew for the child, which so starts with fresh
    // statics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(RunPlayerOnBundleScene()), testing::ExitedWithCode(0),
                "resolved archive:/CAB-scenes/BuildPlayer-FromBundle\\|archive:/CAB-scenes/BuildPlayer-FromBundle.sharedAssets\\|-1\n"
                "(.|\n)*bundle scene loaded");
}

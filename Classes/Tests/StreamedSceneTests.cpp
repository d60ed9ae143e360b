/*
 * Runs a whole player in a child process and checks that a scene arriving as a web stream replaces
 * the first one. RunPlayerOnStreamedScene prepares the server, the runtime and the hooks, then
 * hands control to the application; the frame observer moves from download to bundle to scene
 * load, keeping its progress in the namespace's globals. A failure seen by the observer is only
 * stored as text and becomes the exit code after the run. The globals are not all reset, so the
 * code holds for one run per process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/Display/DisplayManager.h"
#include "Classes/Tests/SceneObjectQueries.h"
#include "Classes/Tests/ShellRuntimeStart.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WebStreams/WebStream.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/LoadSceneOperation.h"

// The bundle-scene test's second scene, downloaded as a compressed streamed web file from the
// loopback server while the player runs, and loaded by name from the bundle made of the stream.
namespace StreamedSceneTest
{
const char* const kSceneName = "FromStream";
// The in-memory path is used to ask whether the stream's files still exist; the scene itself
// resolves to an archive:/ path with the same folder and file names.
const char* const kStreamedScene = "mem:/CAB-stream/BuildPlayer-FromStream";

WWW* s_Download = nullptr;
std::string s_Url;
InstanceID s_Bundle = 0;
bool s_LoadStarted = false;
std::string s_Failure;
int s_Errors = 0;

std::string DataFolder()
{
    return std::string(ZOLVA_BUNDLE_SCENE_DIR) + "/Data";
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Two levels: the first ready once the scene file is there, the second with its shared assets.
std::string StreamedFile()
{
    using namespace WebStreamFiles;
    const std::vector<StreamFile> files = {
        {"CAB-stream", {'b', 'u', 'n', 'd', 'l', 'e'}},
        {"BuildPlayer-FromStream", ReadBytes(DataFolder() + "/level0")},
        {"BuildPlayer-FromStream.sharedAssets", ReadBytes(DataFolder() + "/sharedassets1.assets")},
    };
    const std::vector<uint8_t> body = BuildBody(files);
    HeaderOptions options;
    options.compressed = true;
    // The first level ends where the shared assets' data begins, which needs that file to stay
    // last in the list. With a body of 1000 bytes and 300 bytes of shared assets the levels end at
    // 700 and 1000, both counted before compression.
    options.levels = {{1, uint32_t(body.size() - files[2].data.size())}, {2, uint32_t(body.size())}};
    options.levelsBeforeStreaming = 2;
    const std::vector<uint8_t> file = BuildWebStreamFromBody(CompressBody(body), options);
    return std::string(file.begin(), file.end());
}

// Counts what is logged as an error from the start of the download on.
void CountErrors(LogType type, const char* format, va_list arguments)
{
    // A null download also means the test has released it, so errors logged during the final
    // teardown are not counted.
    if (s_Download == nullptr || (type != kLogTypeError && type != kLogTypeAssert && type != kLogTypeException))
        return;
    ++s_Errors;
    fprintf(stderr, "error logged: ");
    vfprintf(stderr, format, arguments);
}

// Frame 1 starts the download; once it is done, a bundle made with the stream carries the scene,
// which is loaded by name as a script would.
void Observe(uint64_t frame)
{
    if (frame == 1)
    {
        s_Download = CreateWWW(s_Url.c_str(), nullptr, 0, {});
        return;
    }
    // Once a load has started or a failure is stored, later frames do nothing, so the bundle is
    // made at most once.
    if (s_Download == nullptr || s_LoadStarted || !s_Failure.empty() || !s_Download->IsDoneOrStreamed())
        return;
    if (s_Download->GetError() != nullptr || s_Download->GetWebStream() == nullptr)
    {
        s_Failure = std::string("the download did not stream: ") + (s_Download->GetError() ? s_Download->GetError() : "no stream");
        return;
    }
    WebStream* stream = s_Download->GetWebStream();
    auto* bundle = static_cast<AssetBundle*>(Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The bundle needs a reference of its own, because the download is released while the bundle
    // must still keep the stream's files.
    stream->Retain();
    bundle->SetWebStream(stream);
    s_Bundle = bundle->GetInstanceID();
    if (bundle->GetSourceFileName() != "CAB-stream" || !GetAssetBundleManager()->AddBundleScene(kSceneName, bundle))
    {
        s_Failure = "the bundle does not carry the stream's files";
        return;
    }
    std::string scene, assets;
    int buildIndex = 0;
    if (!ResolveLevel(kSceneName, -1, scene, assets, buildIndex))
    {
        s_Failure = "the scene was not found by name";
        return;
    }
    // The death test matches this line in the child's stderr, so its format and the expected
    // pattern must change together. The expected index of -1 replaces the 0 set above.
    fprintf(stderr, "resolved %s|%s|%d\n", scene.c_str(), assets.c_str(), buildIndex);
    CreateLoadSceneOperation(scene, assets, buildIndex, LoadSceneOperation::kSingle, true)->Release();
    s_LoadStarted = true;
    // Replaces the long bound set before the run: a load started at frame 40 moves the limit to
    // 46, leaving a few frames for the scene to load and be drawn.
    ZolvaSetFrameLimit(frame + 6);
}

// The pixel at the middle of a written screenshot.
bool MiddlePixel(const std::string& path, uint8_t rgba[4])
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    // The requested RGBA format makes each pixel 4 bytes with no row padding. For a 1024 by 768
    // image the offset is (384 * 1024 + 512) * 4 = 1574912.
    memcpy(rgba, &pixels[(size_t(image.height / 2) * image.width + image.width / 2) * 4], 4);
    return true;
}

int Fail(const std::string& what)
{
    fprintf(stderr, "failed: %s\n", what.c_str());
    return 1;
}

int RunPlayerOnStreamedScene()
{
    LoopbackHttpServer server({{200, StreamedFile()}}, 4);
    s_Url = server.Url("/CAB-stream.zolva");
    StartShellRuntimeOverBundle(ZOLVA_BUNDLE_SCENE_DIR);
    SetPlatformFolder(kPlatformFolderData, DataFolder());
    RegisterLogHandler(&CountErrors);
    ZolvaSetFrameObserver(Observe);
    // A bound for a download that never completes; the load shortens the run.
    ZolvaSetFrameLimit(3000);

    std::unique_ptr<UIKitBackend> backend = CreateUIKitBackend("headless");
    UIApplication& app = UIApplication::shared();
    if (!app.Launch(std::make_unique<ZolvaAppController>(), backend.get()))
        return Fail("launch");
    app.Run();
    // Checked before s_LoadStarted, which also stays false after a stored failure; the other order
    // would report a download that was never done and hide the real reason.
    if (!s_Failure.empty())
        return Fail(s_Failure);
    if (!s_LoadStarted)
        return Fail("the download was never done");
    if (GetLoadedLevelName() != kSceneName)
        return Fail("the loaded level is not the streamed scene");
    if (!HasGameObjectNamed("CarriedMarker") || HasGameObjectNamed("Eye"))
        return Fail("the streamed scene's objects did not replace the first scene's");
    std::string shot = ScratchPath("zolva-streamed-XXXXXX");
    // mkstemp fills in the X characters inside the string itself, so shot names the created file
    // from here on.
    const int descriptor = mkstemp(shot.data());
    if (descriptor < 0)
        return Fail("no screenshot file");
    close(descriptor);
    uint8_t rgba[4] = {};
    const bool written = ZolvaWriteLastFrame(shot.c_str()) && MiddlePixel(shot, rgba);
    // Removed before the result is judged, so a failed read leaves no file behind either.
    unlink(shot.c_str());
    if (!written)
        return Fail("no screenshot");
    fprintf(stderr, "middle pixel %d %d %d\n", rgba[0], rgba[1], rgba[2]);
    // The expected colour is about 0.8, 0.4 and 0.1 of full scale; the margin of 3 accepts a red
    // of 201 to 207, for example. The bytes are promoted to int, so a difference below zero is
    // handled too.
    if (std::abs(rgba[0] - 204) > 3 || std::abs(rgba[1] - 102) > 3 || std::abs(rgba[2] - 26) > 3)
        return Fail("the screenshot does not show the streamed scene's colour");
    if (s_Errors != 0)
        return Fail("the log has errors");

    // The download lets go of the stream; its files then live as long as the bundle.
    s_Download->Release();
    s_Download = nullptr;
    if (!IsFileCreated(kStreamedScene))
        return Fail("the stream's files left before the bundle");
    if (Object* bundle = Object::IDToPointer(s_Bundle, 0))
        DestroySingleObject(bundle);
    if (IsFileCreated(kStreamedScene) || IsDirectoryCreated("mem:/CAB-stream"))
        return Fail("the stream's files outlived the bundle");
    app.Terminate();
    fprintf(stderr, "streamed scene loaded\n");
    return 0;
}
} // namespace StreamedSceneTest

TEST(StreamedScene, PlayerLoadsASceneFromAStreamedDownload)
{
    // The threadsafe style runs the test binary anew for the child, which therefore starts with
    // fresh globals.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(StreamedSceneTest::RunPlayerOnStreamedScene()), testing::ExitedWithCode(0),
                "resolved archive:/CAB-stream/BuildPlayer-FromStream\\|archive:/CAB-stream/BuildPlayer-FromStream.sharedAssets\\|-1\n"
                "(.|\n)*streamed scene loaded");
}

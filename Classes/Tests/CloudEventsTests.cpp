#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Tests/ShellRuntimeStart.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Networking/CloudServices/DataBlock.h"
#include "Runtime/Networking/CloudServices/DataBlockStore.h"
#include "Runtime/Networking/CloudServices/DataDispatcher.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"

// A running player posts blocks of events through the scene's cloud service handler: the handler
// is set up at frame 1 through its C++ interface, as a script-facing layer would, its store is
// ticked by the player loop's cloud-services step, and it shuts down when the player quits.
namespace CloudEventsTest
{
using namespace ZolvaEngine::CloudWebService;
using Clock = std::chrono::steady_clock;

const int kIdleSeconds = 1;

enum class Run
{
    // A closed block of 5 events is posted 2 at a time once idle for a second.
    kPostsWhenIdle,
    // Its post gets no answer: the block stays saved.
    kLeavesBlockUnanswered,
    // A later run posts the saved block at start, never the block it fills.
    kPostsLeftBlock,
    // The player quits while the post waits on a stalled server.
    kQuitsDuringStalledPost,
};

Run s_Run;
LoopbackHttpServer* s_Server = nullptr;
std::string s_BlockFolder;
CloudServiceHandlerBehaviour* s_Handler = nullptr;
InstanceID s_HandlerID = 0;
Clock::time_point s_Changed;
Clock::time_point s_QuitAsked;
double s_FirstPostAfter = -1.0;
std::string s_LiveBlock;
bool s_Watching = false;
std::string s_Failure;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

// The data folder holds nothing but block folders of an "e" and an "s" file.
bool OnlyBlockFiles(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "e" && name != "s")
            return false;
    }
    return true;
}

void PostPendingBlocks(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->SendPendingBlocks();
}

// The handler starts with 2 events a request, its store (idle time 1 s) and dispatcher go
// active; in every run but the one that fills a block of its own, a block with a header and 5
// events is started, marked changed and closed.
bool StartHandler()
{
    s_Changed = Clock::now();
    std::vector<Object*> handlers;
    Object::FindObjectsOfType(kCloudServiceHandlerBehaviourClassID, &handlers, false);
    s_Handler = handlers.empty() ? nullptr : static_cast<CloudServiceHandlerBehaviour*>(handlers.front());
    s_HandlerID = s_Handler != nullptr ? s_Handler->GetInstanceID() : 0;
    CloudServiceHandlerConfig config;
    config.maxEventsPerRequest = 2;
    if (s_Handler == nullptr || !s_Handler->Initialize(7, s_BlockFolder + "-downloads", config))
        return false;
    DataDispatcher::Setup setup;
    setup.config = config;
    setup.dataFolder = s_BlockFolder;
    setup.scheduler = &s_Handler->GetScheduler();
    setup.sender = &s_Handler->GetSender();
    setup.url = s_Server->Url("/events");
    setup.services = &GetDefaultCloudRequestServices();
    DataDispatcher& dispatcher = s_Handler->GetDataDispatcher();
    dispatcher.Configure(setup);
    dispatcher.SetState(DataDispatcher::kActive);
    DataBlockStore& store = s_Handler->GetDataBlockStore();
    store.Configure(s_BlockFolder, kIdleSeconds, &s_Handler->GetScheduler(), &dispatcher);
    store.SetState(DataBlockStore::kActive);
    DataBlock& block = store.GetBlock(0);
    block.header = "{\"h\":1}";
    if (s_Run == Run::kPostsLeftBlock)
    {
        // The block being filled is on disk too, under the id the dispatcher is told of.
        block.header = "{\"h\":2}";
        block.AddEvent("{\"live\":1}", 0);
        if (!block.Save())
            return false;
        store.StartBlock(0);
        s_LiveBlock = block.blockId;
        s_Handler->GetScheduler().ScheduleJob(CloudJobScheduler::kFileSystemQueue, &PostPendingBlocks, &dispatcher);
        return true;
    }
    store.StartBlock(0);
    for (int i = 0; i < 5; ++i)
        block.AddEvent("{\"e\":" + std::to_string(i) + "}", 0);
    block.closed = true;
    store.MarkChanged(0);
    s_Changed = Clock::now();
    return true;
}

// Whether the run has seen what it waits for.
bool RunComplete()
{
    switch (s_Run)
    {
        case Run::kPostsWhenIdle:
            return s_Server->Served() >= 3 && FolderNames(s_BlockFolder).empty();
        case Run::kLeavesBlockUnanswered:
            return s_Server->Served() >= 1 && s_Handler->GetDataDispatcher().IsIdle();
        case Run::kPostsLeftBlock:
            return s_Server->Served() >= 3 && FolderNames(s_BlockFolder) == std::vector<std::string>{s_LiveBlock};
        case Run::kQuitsDuringStalledPost:
            return !s_Server->Requests().empty();
    }
    return true;
}

void Observe(uint64_t frame)
{
    if (frame == 1)
    {
        s_Watching = StartHandler();
        if (!s_Watching)
            s_Failure = "the handler did not start";
        return;
    }
    if (!s_Watching)
        return;
    if (s_FirstPostAfter < 0.0 && s_Server->Served() > 0)
        s_FirstPostAfter = SecondsSince(s_Changed);
    // The player quits as soon as the server has what the run expects.
    const bool timedOut = SecondsSince(s_Changed) > 20.0;
    if (RunComplete() || timedOut)
    {
        if (timedOut)
            s_Failure = "the server never got what the run expects";
        s_Watching = false;
        s_QuitAsked = Clock::now();
        ZolvaSetFrameLimit(frame + 1);
    }
}

const std::vector<std::string> kBlockPosts = {
    "{\"header\":{\"h\":1},\"events\":[{\"e\":0},{\"e\":1}]}",
    "{\"header\":{\"h\":1},\"events\":[{\"e\":2},{\"e\":3}]}",
    "{\"header\":{\"h\":1},\"events\":[{\"e\":4}]}",
};

int Fail(const std::string& what)
{
    fprintf(stderr, "failed: %s\n", what.c_str());
    return 1;
}

std::vector<LoopbackHttpServer::Response> ServerScript(Run run)
{
    LoopbackHttpServer::Response answer{200, "{}"};
    if (run == Run::kLeavesBlockUnanswered)
        answer.delivery = LoopbackHttpServer::Delivery::kResetMidBody;
    if (run == Run::kQuitsDuringStalledPost)
    {
        answer.delivery = LoopbackHttpServer::Delivery::kStallMidBody;
        answer.stallMilliseconds = 15000;
    }
    return {answer};
}

int RunPlayer(Run run, const std::string& dataFolder)
{
    s_Run = run;
    LoopbackHttpServer server(ServerScript(run), 3);
    s_Server = &server;
    s_BlockFolder = dataFolder + "/blocks";
    std::filesystem::create_directories(s_BlockFolder);
    StartShellRuntimeOverBundle(ZOLVA_CLOUD_EVENTS_DIR);
    SetPlatformFolder(kPlatformFolderData, std::string(ZOLVA_CLOUD_EVENTS_DIR) + "/Data");
    ZolvaSetFrameObserver(Observe);
    ZolvaSetFrameLimit(10000000);

    std::unique_ptr<UIKitBackend> backend = CreateUIKitBackend("headless");
    UIApplication& app = UIApplication::shared();
    if (!app.Launch(std::make_unique<ZolvaAppController>(), backend.get()))
        return Fail("launch");
    app.Run();
    app.Terminate();
    const double quitSeconds = SecondsSince(s_QuitAsked);
    fprintf(stderr, "quit took %.2f s\n", quitSeconds);
    if (!s_Failure.empty())
        return Fail(s_Failure);
    // Terminating destroys every object, and the handler stops its threads as it goes: one still
    // alive would still run.
    if (s_HandlerID == 0 || FindLiveObject(s_HandlerID) != nullptr)
        return Fail("the handler still runs after the quit");
    if (!OnlyBlockFiles(s_BlockFolder))
        return Fail("a file other than a block's is left in the data folder");
    const std::vector<std::string> bodies = server.RequestBodies();
    const std::vector<std::string> heads = server.Requests();
    for (size_t i = 0; i < heads.size() && i < bodies.size(); ++i)
    {
        if (heads[i].find("data_block_id: " + DataBlockBodyId(bodies[i]) + "\r\n") == std::string::npos)
            return Fail("post " + std::to_string(i) + " lacks its data_block_id: " + heads[i]);
    }
    switch (run)
    {
        case Run::kPostsWhenIdle:
            fprintf(stderr, "first post %.2f s after the change\n", s_FirstPostAfter);
            if (bodies != kBlockPosts)
                return Fail("the posts are not the block's events, two a request");
            if (s_FirstPostAfter < kIdleSeconds)
                return Fail("a post came before the block had been idle for a second");
            break;
        case Run::kLeavesBlockUnanswered:
            if (FolderNames(s_BlockFolder).size() != 1)
                return Fail("the unanswered block is not kept");
            break;
        case Run::kPostsLeftBlock:
            if (bodies != kBlockPosts)
                return Fail("the saved block was not posted, or the live one was");
            break;
        case Run::kQuitsDuringStalledPost:
            fprintf(stderr, "quit %.2f s after it was asked for\n", quitSeconds);
            if (quitSeconds > 1.0)
                return Fail("the quit waited for the stalled post");
            break;
    }
    fprintf(stderr, "run complete\n");
    return 0;
}

// A data folder the death-test children share with their parent.
std::string SharedDataFolder(const char* variable)
{
    if (const char* folder = getenv(variable))
        return folder;
    std::string pattern = ScratchPath("zolva-cloud-events-XXXXXX");
    const std::string folder = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    setenv(variable, folder.c_str(), 1);
    return folder;
}
} // namespace CloudEventsTest

using CloudEventsTest::Run;

TEST(CloudEvents, APlayerPostsABlockOfEventsOnceItIsIdle)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = CloudEventsTest::SharedDataFolder("ZOLVA_CLOUD_EVENTS_IDLE");
    EXPECT_EXIT(exit(CloudEventsTest::RunPlayer(Run::kPostsWhenIdle, folder)), testing::ExitedWithCode(0),
                "first post [0-9.]+ s after the change\n(.|\n)*run complete");
    std::filesystem::remove_all(folder);
}

TEST(CloudEvents, ALaterRunPostsTheBlockLeftUnanswered)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = CloudEventsTest::SharedDataFolder("ZOLVA_CLOUD_EVENTS_LEFT");
    EXPECT_EXIT(exit(CloudEventsTest::RunPlayer(Run::kLeavesBlockUnanswered, folder)), testing::ExitedWithCode(0), "run complete");
    // Block ids start with the second they were made in: the later run's live block then sorts
    // after the saved one, whose post it would otherwise hold back.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EXIT(exit(CloudEventsTest::RunPlayer(Run::kPostsLeftBlock, folder)), testing::ExitedWithCode(0), "run complete");
    std::filesystem::remove_all(folder);
}

TEST(CloudEvents, APlayerQuitsDuringAStalledPost)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = CloudEventsTest::SharedDataFolder("ZOLVA_CLOUD_EVENTS_STALLED");
    EXPECT_EXIT(exit(CloudEventsTest::RunPlayer(Run::kQuitsDuringStalledPost, folder)), testing::ExitedWithCode(0),
                "quit [0-9.]+ s after it was asked for\n(.|\n)*run complete");
    std::filesystem::remove_all(folder);
}

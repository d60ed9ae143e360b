#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Networking/CloudServices/DataBlock.h"
#include "Runtime/Networking/CloudServices/DataDispatcher.h"
#include "Runtime/Networking/Tests/BlockSaverChild.h"
#include "Runtime/Networking/Tests/DispatchTestSupport.h"

extern char** environ;

using namespace ZolvaEngine::CloudWebService;
using namespace DispatchTest;

namespace CloudTest
{
int RunBlockSaver(const char* folder)
{
    InitializeRuntime();
    for (uint64_t n = 1;; ++n)
    {
        DataBlock block;
        block.folder = folder;
        block.idNumber = n;
        block.header = "{\"run\":" + std::to_string(n) + "}";
        for (int k = 0; k < kBlockSaverEvents; ++k)
            block.AddEvent("{\"block\":" + std::to_string(n) + ",\"event\":" + std::to_string(k) + "}", 0);
        if (!block.Save())
            return 1;
        printf("saved %llu\n", static_cast<unsigned long long>(n));
        fflush(stdout);
    }
}
} // namespace CloudTest

namespace
{
// Starts the saver, kills it once it reported savedBefore blocks and then a little later, and
// returns the numbers it reported saved.
std::set<uint64_t> SaveUntilKilled(const std::string& folder, int savedBefore, int delayMicroseconds)
{
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char self[] = "/proc/self/exe";
    std::string mode = CloudTest::kBlockSaverMode;
    std::string target = folder;
    char* argv[] = {self, mode.data(), target.data(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, self, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    std::set<uint64_t> saved;
    FILE* output = fdopen(pipeEnds[0], "r");
    unsigned long long number = 0;
    while (int(saved.size()) < savedBefore && fscanf(output, "saved %llu\n", &number) == 1)
        saved.insert(number);
    usleep(static_cast<useconds_t>(delayMicroseconds));
    kill(child, SIGKILL);
    // Lines written before the kill still count.
    while (fscanf(output, "saved %llu\n", &number) == 1)
        saved.insert(number);
    fclose(output);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the saver ended on its own";
    return saved;
}

TEST(DataBlockKill, AKilledSaveLosesNoCompleteBlockAndEachIsPostedOnce)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        std::string folderName = ScratchPath("zolva-kill-XXXXXX");
        ASSERT_NE(mkdtemp(folderName.data()), nullptr);
        const std::string folder = folderName;
        const std::set<uint64_t> reported = SaveUntilKilled(folder, round % 3, int(random() % 3000));

        // Every block the saver finished reads back whole; one it was writing when killed either
        // reads back whole too or not at all.
        std::set<std::string> entries;
        GetFolderContentsAtPath(folder.c_str(), entries);
        std::set<std::string> expectedPosts;
        char buffer[4096];
        for (const std::string& entry : entries)
        {
            const std::string name = GetLastPathNameComponent(entry);
            DataBlock block;
            block.folder = folder;
            const uint64_t number = std::stoull(name);
            if (!block.Load(name, buffer, sizeof(buffer)))
            {
                EXPECT_EQ(reported.count(number), 0u) << name;
                continue;
            }
            EXPECT_EQ(block.GetEventCount(), size_t(CloudTest::kBlockSaverEvents)) << name;
            EXPECT_EQ(block.header, "{\"run\":" + std::to_string(number) + "}");
            uint32_t flagged = 0;
            expectedPosts.insert(block.BuildRequestBody(block.GetEventCount(), CloudServiceHandlerConfig(), flagged));
        }
        EXPECT_GE(expectedPosts.size(), reported.size());

        // The next run posts each complete block once.
        s_Posts = PostLog();
        ManualScheduler scheduler;
        CloudServiceSender sender;
        sender.scheduler = &scheduler;
        sender.running = 1;
        DataDispatcher dispatcher;
        DataDispatcher::Setup setup;
        setup.config.maxEventsPerRequest = CloudTest::kBlockSaverEvents;
        setup.dataFolder = folder;
        setup.scheduler = &scheduler;
        setup.sender = &sender;
        setup.services = &kRecordingServices;
        dispatcher.Configure(setup);
        dispatcher.SetState(DataDispatcher::kActive);
        dispatcher.SendPendingBlocks();
        scheduler.RunAll();
        EXPECT_EQ(std::set<std::string>(s_Posts.bodies.begin(), s_Posts.bodies.end()), expectedPosts);
        EXPECT_EQ(s_Posts.bodies.size(), expectedPosts.size());
        DeleteFileOrDirectory(folder.c_str());
    }
}
} // namespace

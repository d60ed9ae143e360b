/*
 * Exercises the asynchronous read manager from the caller's side: a command is filled in, queued,
 * waited for, and then judged by its final status, its buffer and the manager's count of file
 * opens. The fixture starts a manager for each test and destroys it afterwards, so open counts
 * begin at zero. Commands and buffers belong to the test and are shared with the read thread until
 * the status leaves pending, so they must stay in place until then.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Tests/FileTestFixture.h"

namespace
{
class AsyncReadTests : public FileSystemTest
{
protected:
    // The base fixture is set up before the manager exists, and TearDown undoes the two in the
    // opposite order.
    void SetUp() override
    {
        FileSystemTest::SetUp();
        CreateAsyncReadManager();
    }

    // The shutdown test has already destroyed the manager when it gets here, so destroying it a
    // second time has to be harmless.
    void TearDown() override
    {
        DestroyAsyncReadManager();
        FileSystemTest::TearDown();
    }

    // The command lives on this stack frame, so the wait must finish before the return. The buffer
    // is sized first and filled with zeros, which means a short read leaves zeros after the bytes
    // it got.
    int Read(const std::string& path, uint64_t offset, uint64_t size, std::string& out)
    {
        out.assign(size, 0);
        AsyncReadCommand command;
        command.path = path;
        command.buffer = out.data();
        command.offset = offset;
        command.size = size;
        AsyncReadRequest(command);
        AsyncReadWaitDone(command);
        return command.status;
    }
};

TEST_F(AsyncReadTests, ReadsQueuedCommandsOnItsNamedThread)
{
    EXPECT_STREQ(GetAsyncReadManager()->GetThread().GetName(), "AsyncReadManager");
    WriteDiskFile("data", "0123456789");
    std::string out;
    EXPECT_EQ(Read(Path("data"), 2, 5, out), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(out, "23456");

    // Ten reads of one file open it once.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Read(Path("data"), i, 1, out), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), 1u);
}

TEST_F(AsyncReadTests, StatusValuesForIdleShortAndMissing)
{
    // A command that was never queued is not pending, so waiting on it returns at once and leaves
    // it idle.
    AsyncReadCommand idle;
    EXPECT_EQ(idle.status, AsyncReadCommand::kStatusIdle);
    AsyncReadWaitDone(idle);
    EXPECT_EQ(idle.status, AsyncReadCommand::kStatusIdle);

    WriteDiskFile("short", "abc");
    std::string out;
    // A read that ends early is a failure; what was read is in the buffer.
    EXPECT_EQ(Read(Path("short"), 0, 10, out), AsyncReadCommand::kStatusFailed);
    EXPECT_EQ(out.substr(0, 3), "abc");

    // A missing file fails at once (no open retries) and logs once.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read(Path("missing"), 0, 1, out), AsyncReadCommand::kStatusFailed);
    std::string log = testing::internal::GetCapturedStdout();
    std::string message = "Could not open file " + Path("missing") + " for read";
    size_t first = log.find(message);
    ASSERT_NE(first, std::string::npos);
    // The search resumes one character after the first hit, so a second copy of the message
    // anywhere later in the log would be found.
    EXPECT_EQ(log.find(message, first + 1), std::string::npos);

    // An operation number the manager does not know must still reach a final status, or the wait
    // below would never end.
    AsyncReadCommand unknown;
    unknown.operation = 9;
    AsyncReadRequest(unknown);
    AsyncReadWaitDone(unknown);
    EXPECT_EQ(unknown.status, AsyncReadCommand::kStatusFailed);
}

TEST_F(AsyncReadTests, FiveSlotCacheEvictsTheLeastRecentlyUsed)
{
    for (int i = 0; i < 6; ++i)
        WriteDiskFile("f" + std::to_string(i), "x");
    std::string out;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Read(Path("f" + std::to_string(i)), 0, 1, out), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), 5u);
    for (int i = 0; i < 5; ++i)
        Read(Path("f" + std::to_string(i)), 0, 1, out);
    EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), 5u);

    // Six files in a cycle: every command reopens once the cache is full.
    for (int round = 0; round < 2; ++round)
    {
        // The order is f5, f0, f1, f2, f3, f4. Opening f5 evicts f0, the next file asked for, and
        // so on round the cycle, so all 12 reads miss: 5 + 12 = 17 opens. The cycle ends with f0
        // to f4 cached, which the close of f4 below relies on.
        for (int i = 0; i < 6; ++i)
            Read(Path("f" + std::to_string((i + 5) % 6)), 0, 1, out);
    }
    EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), 17u);

    // Closing a cached file forces a reopen; closing an unknown one does nothing.
    AsyncReadCloseFile(Path("f4").c_str());
    AsyncReadCloseFile(Path("not-cached").c_str());
    // Closing does not change the count, only opening does: it is 17 here, 18 after f4 is reopened
    // and 19 after the close of all files.
    uint32_t before = GetAsyncReadManager()->GetOpenCount();
    Read(Path("f4"), 0, 1, out);
    EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), before + 1);

    AsyncReadCommand closeAll;
    closeAll.operation = AsyncReadCommand::kOperationCloseAllFiles;
    AsyncReadRequest(closeAll);
    AsyncReadWaitDone(closeAll);
    EXPECT_EQ(closeAll.status, AsyncReadCommand::kStatusDone);
    Read(Path("f4"), 0, 1, out);
    EXPECT_EQ(GetAsyncReadManager()->GetOpenCount(), before + 2);
}

TEST_F(AsyncReadTests, ManyThreadsQueueAndWait)
{
    WriteDiskFile("data", std::string(4096, 'q'));
    std::vector<std::thread> threads;
    // Shared by the four threads, hence atomic; each read has its own command and buffer. The
    // furthest read covers bytes 49 to 112 of 4096, so none is short and the total is 4 × 50 =
    // 200.
    std::atomic<int> done{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&]() {
            for (int i = 0; i < 50; ++i)
            {
                std::string out;
                if (Read(Path("data"), i, 64, out) == AsyncReadCommand::kStatusDone && out == std::string(64, 'q'))
                    ++done;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done.load(), 200);
}

TEST_F(AsyncReadTests, ShutdownNeverLeavesACommandPending)
{
    WriteDiskFile("data", std::string(1024, 'a'));
    const int kCommands = 64;
    // Both vectors get their full size before the first request, because growing them later could
    // move commands and buffers that queued reads still refer to.
    std::vector<AsyncReadCommand> commands(kCommands);
    std::vector<std::string> buffers(kCommands, std::string(16, 0));
    for (int i = 0; i < kCommands; ++i)
    {
        commands[i].path = Path("data");
        commands[i].buffer = buffers[i].data();
        commands[i].size = 16;
        AsyncReadRequest(commands[i]);
    }
    // Reads may still be queued at this point. Whether each one ends as done or failed is left
    // open; it only must not stay pending, since a caller waiting on it would hang.
    DestroyAsyncReadManager();
    for (AsyncReadCommand& command : commands)
        EXPECT_NE(command.status, AsyncReadCommand::kStatusPending);

    // With no manager, requests fail at once instead of waiting forever.
    AsyncReadCommand late;
    late.path = Path("data");
    AsyncReadRequest(late);
    AsyncReadWaitDone(late);
    EXPECT_EQ(late.status, AsyncReadCommand::kStatusFailed);
}

TEST_F(AsyncReadTests, CommandFreedAsSoonAsItsStatusLeavesPending)
{
    // The owner may free a command the moment it sees a final status; the read thread must not
    // touch it afterwards (the address sanitizer build turns a late access into a failure).
    for (int i = 0; i < 2000; ++i)
    {
        // A separate heap block for each round lets the sanitizer catch a touch after the delete.
        // Closing a path that is not cached succeeds, so every round ends as done.
        AsyncReadCommand* command = new AsyncReadCommand();
        command->path = Path("never-cached");
        command->operation = AsyncReadCommand::kOperationCloseFile;
        AsyncReadRequest(*command);
        // Polling the status directly, without the manager's wait call, puts the delete as close
        // as possible to the moment the read thread stores the final status.
        while (command->status == AsyncReadCommand::kStatusPending)
            std::this_thread::yield();
        ASSERT_EQ(command->status, AsyncReadCommand::kStatusDone);
        delete command;
    }
}
}

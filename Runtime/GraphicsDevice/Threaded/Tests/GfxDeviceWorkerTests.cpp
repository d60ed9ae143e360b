/*
 * Tests the render thread's half: commands written by hand are executed by a worker and checked
 * against the calls its recording device logged. WorkerTest gives the worker no thread, so Execute
 * publishes what was written and runs one command on the test's own thread. The display list tests
 * loop over the worker's current stream instead, because a list call switches it to the list's
 * body and the end of the list switches it back. WorkerFrameStatsTest moves the replay to a second
 * thread, since a sleep can only be measured if someone else writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/FakePropertyLookup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/Tests/RecordingRealDevice.h"

namespace
{
RecordingRealDevice* s_WorkerDevice = nullptr;

GfxDevice* MakeWorkerDevice(int)
{
    s_WorkerDevice = new RecordingRealDevice();
    return s_WorkerDevice;
}

// A worker without a thread over a ring the test writes: each command is executed in step.
class WorkerTest : public testing::Test
{
protected:
    WorkerTest() : ring(ThreadedStreamBuffer::kModeThreaded, 64 * 1024),
                   worker(4, &ring)
    {
        worker.CreateRealDeviceAndThread(kGfxRendererOpenGLES3x, false, false, &MakeWorkerDevice);
        real = s_WorkerDevice;
    }
    // Publishes everything written so far but runs a single command, so a test that wrote two
    // needs two calls.
    void Execute()
    {
        ring.PublishWritePosition();
        worker.ExecuteCommand(ring);
    }

    // Declared before the worker, which takes its address: members are built in this order and
    // destroyed in reverse, so the ring outlives its reader.
    ThreadedStreamBuffer ring;
    GfxDeviceWorker worker;
    RecordingRealDevice* real = nullptr;
};

// A list over a body written here, for the worker's side of display lists.
ThreadedDisplayList* MakeList(GfxDeviceClient& client, ThreadedStreamBuffer& body)
{
    // Each body has to end with this command, which sends the worker back to the calling stream.
    // The returned list carries one reference, which the caller releases.
    WriteGfxCommand(body, kGfxCmd_EndDisplayList);
    RecordingLevel level;
    return ZOLVA_NEW(ThreadedDisplayList, kMemGfxThread)(client, body.GetBuffer(), body.GetDataSize(), level);
}

void WriteCall(ThreadedStreamBuffer& stream, ThreadedDisplayList* list)
{
    // A call written to the ring carries its own reference, so the list can't die before it is
    // replayed. The worker gives it back after the replay. Calls inside a list body are written
    // without one.
    list->Retain();
    WriteGfxCommand(stream, kGfxCmd_CallDisplayList);
    WriteGfxRecord(stream, GfxCmdCallDisplayList{list});
}
}

TEST_F(WorkerTest, UnhandledCommandNamesItAndTheCommandBefore)
{
    WriteGfxCommand(ring, kGfxCmd_DisableScissor);
    Execute();
    LogCapture log;
    // An id without a handler. It has no record behind it, so once it is logged the stream is
    // still in step and the next command runs normally.
    ring.WriteValue(10002);
    Execute();
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Gfx command not handled: 10002 (Last command: 10030)"));
    WriteGfxCommand(ring, kGfxCmd_BlendBarrier);
    Execute();
    EXPECT_EQ(1, real->Count("BlendBarrier"));
}

TEST_F(WorkerTest, OutOfRangeVertexWriteIsRefusedAndTheStreamStaysInStep)
{
    ThreadedVertexBuffer* proxy = ZOLVA_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    WriteGfxCommand(ring, kGfxCmd_CreateVertexBuffer);
    WriteGfxRecord(ring, GfxCmdPointer{proxy});
    Execute();
    WriteGfxCommand(ring, kGfxCmd_UpdateVertexBuffer);
    WriteGfxRecord(ring, GfxCmdUpdateBuffer{proxy, 0, 0, 16, 0, 0});
    Execute();

    const uint8_t bytes[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    WriteGfxCommand(ring, kGfxCmd_EndVertexBufferWrite);
    // Offset 8 plus 16 bytes ends at 24, beyond the 16-byte buffer.
    WriteGfxRecord(ring, GfxCmdEndBufferWrite{proxy, 8, 16});
    WriteGfxDataBlock(ring, bytes, 16, false, false);
    // Queued behind the refused write to prove that its 16 data bytes were still consumed. If they
    // were left in the ring, the worker would take them for the next command id.
    WriteGfxCommand(ring, kGfxCmd_DisableScissor);
    {
        LogCapture log;
        Execute();
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Illegal offset/size in BeginWriteVertices()"));
    }
    Execute();
    EXPECT_EQ(1, real->Count("DisableScissor"));
    EXPECT_EQ(0, real->Count("BeginVertexBufferWrite"));
    const auto* memory = static_cast<MemoryGfxDevice::MemoryVertexBuffer*>(proxy->realBuffer);
    // The refusal is complete: not even the 8 bytes that would have fitted were written.
    EXPECT_EQ(std::vector<uint8_t>(16, 0), memory->data);

    WriteGfxCommand(ring, kGfxCmd_DeleteVertexBuffer);
    WriteGfxRecord(ring, GfxCmdPointer{proxy});
    Execute();
}

TEST_F(WorkerTest, PresentWithoutItsSignalBitOnlyRecordsTheFrame)
{
    WriteGfxCommand(ring, kGfxCmd_PresentFrame);
    WriteGfxRecord(ring, GfxCmdPresentFrame{0, 0, {0, 0}, 7});
    Execute();
    // The frame number is stored with or without the signal, and both frames reach the device.
    // Only the record whose first field is 1 makes WaitPresent succeed.
    EXPECT_EQ(7u, worker.GetPresentedFrame());
    EXPECT_FALSE(worker.WaitPresent(0.0));
    WriteGfxCommand(ring, kGfxCmd_PresentFrame);
    WriteGfxRecord(ring, GfxCmdPresentFrame{1, 0, {0, 0}, 8});
    Execute();
    EXPECT_TRUE(worker.WaitPresent(0.0));
    EXPECT_EQ(2, real->Count("PresentFrame"));
}

TEST_F(WorkerTest, FenceWaitReturnsOnceTheWorkerReachedTheFence)
{
    WriteGfxCommand(ring, kGfxCmd_InsertCPUFence);
    WriteGfxCommand(ring, kGfxCmd_InsertCPUFence);
    // Runs only the first of the two fences, so the counter is 1 and the wait for fence 1 has to
    // return at once; nobody else could advance the worker.
    Execute();
    worker.WaitOnCPUFence(1);
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        worker.WaitOnCPUFence(2);
        waited.store(true);
    });
    // Holds whether or not the waiter has started yet, since only this thread executes commands.
    // The second fence releases it in either order.
    EXPECT_EQ(1u, worker.GetFenceCounter());
    Execute();
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_EQ(2u, worker.GetFenceCounter());
}

TEST_F(WorkerTest, NestedListsReturnToTheStreamThatCalledThem)
{
    GfxDeviceClient owner(false, true);
    ThreadedStreamBuffer innerBody(ThreadedStreamBuffer::kModeGrowable, 0);
    WriteGfxCommand(innerBody, kGfxCmd_DisableScissor);
    ThreadedDisplayList* inner = MakeList(owner, innerBody);

    ThreadedStreamBuffer outerBody(ThreadedStreamBuffer::kModeGrowable, 0);
    WriteGfxCommand(outerBody, kGfxCmd_SetViewport);
    WriteGfxRecord(outerBody, GfxCmdRect{{0, 0, 11, 0}});
    WriteGfxCommand(outerBody, kGfxCmd_CallDisplayList);
    WriteGfxRecord(outerBody, GfxCmdCallDisplayList{inner});
    WriteGfxCommand(outerBody, kGfxCmd_SetScissorRect);
    WriteGfxRecord(outerBody, GfxCmdRect{{0, 0, 1, 1}});
    ThreadedDisplayList* outer = MakeList(owner, outerBody);

    // Calls the list twice to show that a replay leaves the body intact and starts again from its
    // beginning.
    for (int call = 0; call < 2; ++call)
    {
        WriteCall(ring, outer);
        WriteGfxCommand(ring, kGfxCmd_BlendBarrier);
        ring.PublishWritePosition();
        // Runs until the barrier behind the call is reached. Reading from the ring directly would
        // execute that barrier while the list was still being replayed.
        while (real->Count("BlendBarrier") == call)
            worker.ExecuteCommand(worker.GetCurrentStream());
    }
    const std::vector<std::string> expected = {"SetViewport 11", "DisableScissor", "SetScissorRect", "BlendBarrier",
                                               "SetViewport 11", "DisableScissor", "SetScissorRect", "BlendBarrier"};
    EXPECT_EQ(expected, real->Calls());
    // Both lists are back to the one reference from MakeList: the ring's calls returned theirs,
    // and the nested calls took none.
    EXPECT_EQ(1, outer->GetRefCount());
    EXPECT_EQ(1, inner->GetRefCount());
    outer->Release();
    inner->Release();
}

TEST_F(WorkerTest, ListNestedDeeperThanFourLevelsIsRefused)
{
    GfxDeviceClient owner(false, true);
    ThreadedStreamBuffer body(ThreadedStreamBuffer::kModeGrowable, 0);
    // The list calls itself: four levels replay, the fifth is refused. Its address goes into the
    // body after the list exists, at the call's record (8: after the two ids).
    WriteGfxCommand(body, kGfxCmd_BlendBarrier);
    WriteGfxCommand(body, kGfxCmd_CallDisplayList);
    WriteGfxRecord(body, GfxCmdCallDisplayList{nullptr});
    ThreadedDisplayList* recursive = MakeList(owner, body);
    // Patches the list's own body, not the stream it was built from. Copying 8 bytes takes
    // pointers to be 64 bits wide.
    memcpy(const_cast<uint8_t*>(recursive->GetBody().data()) + 8, &recursive, 8);

    LogCapture log;
    WriteCall(ring, recursive);
    WriteGfxCommand(ring, kGfxCmd_DisableScissor);
    ring.PublishWritePosition();
    // Ends only if the refused call lets the four open levels unwind back to the ring, where this
    // last command waits.
    while (real->Count("DisableScissor") == 0)
        worker.ExecuteCommand(worker.GetCurrentStream());
    // Each level runs its barrier before it calls itself, so levels one to four give 4 and the
    // refused fifth adds none.
    EXPECT_EQ(4, real->Count("BlendBarrier"));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("nested deeper than 4 levels"));
    EXPECT_EQ(1, recursive->GetRefCount());
    recursive->Release();
}

namespace
{
std::atomic<bool> s_WorkerSleeping{false};
void OnWorkerSleep(bool startsWaiting)
{
    if (!startsWaiting)
        return;
    s_WorkerSleeping.store(true);
    s_WorkerSleeping.notify_all();
}
}

// The worker replays the frame statistics on a thread of the test's while the test writes the
// commands: before the command the wait falls in, the test waits until the worker sleeps and a
// while longer, so the worker sleeps far longer than its replay takes.
class WorkerFrameStatsTest : public WorkerTest
{
protected:
    // For the end command, the begin command is published up front and the worker sleeps inside
    // the frame. For the begin command, the ring is empty at first, so it sleeps before the frame;
    // both commands are then published together, which leaves nothing to wait for in between.
    void ReplayWithASleepBefore(GfxCommand sleptFor)
    {
        s_WorkerSleeping.store(false);
        ring.SetReaderWaitCallback(&OnWorkerSleep);
        if (sleptFor == kGfxCmd_EndFrameStats)
        {
            WriteGfxCommand(ring, kGfxCmd_BeginFrameStats);
            ring.PublishWritePosition();
        }
        // Two executions, one for each statistics command; with a third the thread would wait for
        // ever and the join would hang.
        std::thread renderThread([&] {
            worker.ExecuteCommand(ring);
            worker.ExecuteCommand(ring);
        });
        s_WorkerSleeping.wait(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (sleptFor == kGfxCmd_BeginFrameStats)
            WriteGfxCommand(ring, kGfxCmd_BeginFrameStats);
        WriteGfxCommand(ring, kGfxCmd_EndFrameStats);
        ring.PublishWritePosition();
        renderThread.join();
        ring.SetReaderWaitCallback(nullptr);
    }
};

TEST_F(WorkerFrameStatsTest, SleepWaitingForCommandsIsLeftOutOfTheRenderThreadFrameTime)
{
    ReplayWithASleepBefore(kGfxCmd_EndFrameStats);
    const double slept = ring.GetReaderSleepSeconds();
    const GfxDeviceStats& stats = real->GetFrameStats();
    ASSERT_GT(slept, 0.0);
    // The two clocks differ by the sleep: the device's frame time includes it, while the render
    // thread time has it taken out and so must come out shorter.
    EXPECT_GE(stats.frameTime, slept) << "the real device's own clock spans the sleep";
    EXPECT_GT(stats.renderThreadTime, 0.0f);
    EXPECT_LT(stats.renderThreadTime, slept) << "the replay itself is far shorter than the sleep";
}

TEST_F(WorkerFrameStatsTest, SleepBeforeTheFrameIsNotTakenFromIt)
{
    ReplayWithASleepBefore(kGfxCmd_BeginFrameStats);
    // The sleep did happen, but the begin command reset the counter after it, so nothing is
    // subtracted from the frame and its time can't go negative.
    EXPECT_EQ(0.0, ring.GetReaderSleepSeconds());
    EXPECT_GE(real->GetFrameStats().renderThreadTime, 0.0f);
}

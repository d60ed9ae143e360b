/*
 * Tests the client half of threaded rendering from two ends. ThreadedClientTest pairs a client
 * with a recording device: a test issues calls, uses Sync to let the render thread catch up, then
 * counts what reached the device. ClientStreamTest starts the client without a thread, and the
 * test plays the reader, taking ids and records off the stream in the order they were written.
 * Start has to run before a test uses client or real, and the statistics tests add a reader thread
 * of their own to make the writer sleep.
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
// The factory callback can only return a GfxDevice pointer, so the typed device is handed to Start
// through this variable. It holds the device made last.
RecordingRealDevice* s_MadeDevice = nullptr;

GfxDevice* MakeRecordingDevice(int)
{
    s_MadeDevice = new RecordingRealDevice();
    return s_MadeDevice;
}

GfxDevice* MakeNoDevice(int)
{
    return nullptr;
}

Matrix4x4f TranslationX(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Element 12 is the x translation, so one number tells the test matrices apart.
    m[12] = x;
    return m;
}

// A client over a recording real device, current while the test runs.
class ThreadedClientTest : public testing::Test
{
protected:
    // The static_cast is only valid for flags that build a client; with kClientDeviceRealOnly the
    // returned pointer is the real device itself.
    void Start(uint32_t flags)
    {
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags, &MakeRecordingDevice));
        ASSERT_NE(nullptr, client);
        real = s_MadeDevice;
        SetGfxDevice(client);
    }
    void TearDown() override
    {
        // The global device pointer is cleared before the delete so that it never points at a
        // destroyed client. The threading mode is a global too and is put back for the next test.
        SetGfxDevice(nullptr);
        ZOLVA_DELETE(client, kMemGfxDevice);
        SetGfxThreadingMode(0);
    }
    // Every command written so far has run on the render thread.
    void Sync() { client->FinishRendering(); }

    GfxDeviceClient* client = nullptr;
    // Borrowed: the fixture reads its call log but never deletes it.
    RecordingRealDevice* real = nullptr;
};

// A threaded client whose stream nobody reads: the test reads the commands itself.
class ClientStreamTest : public ThreadedClientTest
{
protected:
    void SetUp() override { Start(kClientDeviceThreaded | kClientDeviceNoThread); }
    ThreadedStreamBuffer& Stream() { return client->GetCurrentStream(); }
    // Publishes first, because the reader sees only published data and the test is writer and
    // reader on one thread. It takes just the id; the caller must read the record that follows
    // before asking for the next command, or record bytes would be taken for an id.
    uint32_t NextCommand()
    {
        Stream().PublishWritePosition();
        return Stream().ReadValue();
    }
};
}

TEST_F(ThreadedClientTest, ByteIdenticalDescriptorsAndLayoutsAreCreatedOnceOnTheRenderThread)
{
    Start(kClientDeviceThreaded);
    GfxBlendState alpha;
    alpha.srcBlend = kBlendSrcAlpha;
    const DeviceBlendState* first = client->CreateBlendState(alpha);
    // A copy at another address, so a match has to come from comparing contents and not pointers.
    const GfxBlendState same = alpha;
    EXPECT_EQ(first, client->CreateBlendState(same));
    EXPECT_NE(first, client->CreateBlendState(GfxBlendState()));

    VertexChannelsLayout layout{};
    layout.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = client->GetVertexDeclaration(layout);
    EXPECT_EQ(declaration, client->GetVertexDeclaration(layout));
    Sync();
    // Three calls but two distinct descriptors: alpha and the default one.
    EXPECT_EQ(2, real->Count("CreateBlendState"));
    EXPECT_EQ(1, real->Count("GetVertexDeclaration"));
    // The proxy is returned to the caller before the render thread has created the real state, so
    // this field may be read only after Sync.
    EXPECT_NE(nullptr, static_cast<const ClientBlendState*>(first)->realState);
}

TEST_F(ThreadedClientTest, SkinPoseProxyWithoutARealBufferIsFreedWithoutADeviceCall)
{
    Start(kClientDeviceThreaded);
    GPUSkinPoseBuffer* pose = client->CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    // Nothing was ever written to the pose buffer, so its proxy has no real buffer behind it and
    // the delete has nothing to pass on to the device.
    client->DeleteGPUSkinPoseBuffer(pose);
    Sync();
    EXPECT_EQ(0, real->Count("DeleteGPUSkinPoseBuffer"));
}

TEST_F(ThreadedClientTest, ScissorStateAndViewMatrixAreAnsweredOnTheClient)
{
    // No Sync appears in this test: each answer has to come from state the client keeps, without
    // waiting for the render thread.
    Start(kClientDeviceThreaded);
    EXPECT_FALSE(client->IsScissorEnabled());
    const int rect[4] = {1, 2, 3, 4};
    client->SetScissorRect(rect);
    EXPECT_TRUE(client->IsScissorEnabled());
    client->DisableScissor();
    EXPECT_FALSE(client->IsScissorEnabled());

    client->SetWorldMatrix(TranslationX(5.0f));
    EXPECT_EQ(5.0f, client->GetWorldMatrix()[12]);
    // Setting the view also resets the world matrix to identity, so the earlier 5 is gone and
    // world-view equals the view's 2. The world set afterwards adds to it: 2 + 3 = 5.
    client->SetViewMatrix(TranslationX(2.0f));
    EXPECT_EQ(0.0f, client->GetWorldMatrix()[12]);
    EXPECT_EQ(2.0f, client->GetWorldViewMatrix()[12]);
    client->SetWorldMatrix(TranslationX(3.0f));
    EXPECT_EQ(5.0f, client->GetWorldViewMatrix()[12]);
}

TEST_F(ClientStreamTest, SecondPresentBeforeABeginOfFrameCarriesNoSignal)
{
    client->PresentFrame();
    client->PresentFrame();
    ASSERT_EQ(uint32_t(kGfxCmd_PresentFrame), NextCommand());
    const GfxCmdPresentFrame first = ReadGfxRecord<GfxCmdPresentFrame>(Stream());
    ASSERT_EQ(uint32_t(kGfxCmd_PresentFrame), NextCommand());
    const GfxCmdPresentFrame second = ReadGfxRecord<GfxCmdPresentFrame>(Stream());
    // Only the first present asks for a signal, since no BeginFrame has come between to take it.
    // The frame number goes up with both presents regardless.
    EXPECT_EQ(1, first.signal);
    EXPECT_EQ(0, second.signal);
    EXPECT_EQ(1u, first.frameNumber);
    EXPECT_EQ(2u, second.frameNumber);
}

TEST_F(ThreadedClientTest, BeginFrameAfterTwoPresentsWaitsOnce)
{
    Start(kClientDeviceThreaded);
    client->PresentFrame();
    client->PresentFrame();
    Sync();
    // Takes the signal of the first present. Had the second present signalled as well, one would
    // be left over, and the wait with a zero timeout below would succeed.
    client->BeginFrame();
    // The one signal owed was taken; none is left.
    EXPECT_FALSE(client->GetWorker()->WaitPresent(0.0));
    EXPECT_EQ(2, real->Count("PresentFrame"));
    EXPECT_EQ(2u, client->GetWorker()->GetPresentedFrame());
    client->EndFrame();
}

TEST_F(ThreadedClientTest, FencesWaitForTheWorkerAndRefuseOneNotYetInserted)
{
    Start(kClientDeviceThreaded);
    const uint32_t fence = client->InsertCPUFence();
    EXPECT_EQ(1u, fence);
    {
        LogCapture log;
        // The next fence number has been announced but not inserted, so no command in the stream
        // would ever reach it. The client logs and returns; a real wait here would hang the test.
        client->WaitOnCPUFence(client->GetNextCPUFence());
        EXPECT_NE(std::string::npos, LogCapture::Text().find("CPU fence is invalid or very old!"));
    }
    client->WaitOnCPUFence(fence);
    // The counter may already have moved past the fence, so the guarantee after the wait is at
    // least, not equal.
    EXPECT_GE(client->GetWorker()->GetFenceCounter(), fence);

    // A client that is not threaded has no fences to count: both calls give 0.
    GfxDeviceClient unthreaded(false, true);
    EXPECT_EQ(0u, unthreaded.GetNextCPUFence());
    EXPECT_EQ(0u, unthreaded.InsertCPUFence());
}

TEST_F(ThreadedClientTest, NestedAcquiresHandTheContextOverOnce)
{
    Start(kClientDeviceThreaded);
    // Lets the start-up work finish first, so that its context calls are part of the baseline and
    // not of the difference measured below.
    Sync();
    const int acquires = real->Count("AcquireGraphicsContext");
    const int releases = real->Count("ReleaseGraphicsContext");
    client->AcquireGraphicsContext();
    // The inner pair must only change the nesting depth. If it reached the device, the counts
    // would rise by more than 2.
    client->AcquireGraphicsContext();
    client->ReleaseGraphicsContext();
    client->ReleaseGraphicsContext();
    Sync();
    // The render thread gives it up once and takes it back once; the main thread the same.
    EXPECT_EQ(acquires + 2, real->Count("AcquireGraphicsContext"));
    EXPECT_EQ(releases + 2, real->Count("ReleaseGraphicsContext"));
}

TEST_F(ThreadedClientTest, WholeBufferWriteIsStagedAndAnEmptyWriteSendsNothing)
{
    Start(kClientDeviceThreaded);
    IndexBuffer* buffer = client->CreateIndexBuffer();
    // Gives the buffer its size of 64 bytes without data. The write below passes size 0, which
    // stands for the whole buffer, so the block has room for all 64.
    client->UpdateIndexBuffer(buffer, 0, 0, 64, nullptr);
    uint8_t* block = static_cast<uint8_t*>(client->BeginIndexBufferWrite(buffer, 0, 0));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 64; ++i)
        block[i] = uint8_t(i + 1);
    client->EndIndexBufferWrite(buffer, 64);
    ASSERT_NE(nullptr, client->BeginIndexBufferWrite(buffer, 0, 0));
    // Ending with 0 bytes written drops the write: no command goes out for it.
    client->EndIndexBufferWrite(buffer, 0);
    Sync();
    // The first count checks offset 0 and length 64, the second that no other write reached the
    // device.
    EXPECT_EQ(1, real->Count("BeginIndexBufferWrite 0 64"));
    EXPECT_EQ(1, real->Count("BeginIndexBufferWrite"));
    const auto* memory = static_cast<MemoryGfxDevice::MemoryIndexBuffer*>(static_cast<ThreadedIndexBuffer*>(buffer)->realBuffer);
    ASSERT_EQ(64u, memory->data.size());
    // The last byte, index 63, was written as 63 + 1 = 64.
    EXPECT_EQ(64, memory->data[63]);
    client->DeleteIndexBuffer(buffer);
}

TEST_F(ThreadedClientTest, MismatchedColorAndDepthSizesAreReportedAndBothBound)
{
    Start(kClientDeviceThreaded);
    RenderSurfaceBase* color = client->CreateRenderColorSurface(20, 512, 512, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = client->CreateRenderDepthSurface(21, 256, 256, 1, kTexDim2D, 1, 0);
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    {
        LogCapture log;
        // The mismatch is found and logged on the calling thread, inside the capture's scope and
        // before any Sync. It is only a report: the command is still sent with both surfaces, 512
        // and 256 wide.
        client->SetRenderTargets(setup);
        EXPECT_NE(std::string::npos,
                  LogCapture::Text().find("Dimensions of color surface does not match dimensions of depth surface"));
    }
    Sync();
    EXPECT_EQ(1, real->Count("SetRenderTargets 512 256"));
    // The getters answer with the client's own surfaces, the same pointers the caller passed in.
    EXPECT_EQ(color, client->GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, client->GetActiveRenderDepthSurface());
    // Takes the pointer by reference and sets the caller's variable to null, so the handle can't
    // be reused by mistake.
    client->DestroyRenderSurface(color);
    client->DestroyRenderSurface(depth);
    EXPECT_EQ(nullptr, color);
    Sync();
}

TEST_F(ClientStreamTest, LightEightWritesNothing)
{
    const uint32_t before = Stream().GetWritePosition();
    // Valid light indices are 0 to 7. Index 8 is dropped before anything is written, while 7, the
    // last valid one, still moves the write position.
    client->SetLight(8, GfxVertexLight{});
    EXPECT_EQ(before, Stream().GetWritePosition());
    client->SetLight(7, GfxVertexLight{});
    EXPECT_LT(before, Stream().GetWritePosition());
}

TEST_F(ThreadedClientTest, RecordingThatUploadsFailsButItsUploadRuns)
{
    Start(kClientDeviceThreaded);
    const uint8_t pixels[16] = {};
    ASSERT_TRUE(client->BeginRecording());
    // An upload can't be part of a list: it goes to the device as usual and makes the recording
    // fail, so the texture data isn't lost with the list.
    client->UploadTexture2D(33, kTexDim2D, pixels, 16, 2, 2, 4, 1, 0, 0, 0);
    // A non-null dummy that is never dereferenced. It shows that a failed EndRecording overwrites
    // the caller's pointer with null; starting from null would prove nothing.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
    FakePropertyLookup properties;
    EXPECT_FALSE(client->EndRecording(&list, properties));
    EXPECT_EQ(nullptr, list);
    Sync();
    EXPECT_EQ(1, real->Count("UploadTexture2D 33 2x2"));
}

TEST_F(ThreadedClientTest, RecordingCannotNestAndEndingNoneGivesNoList)
{
    Start(kClientDeviceThreaded);
    FakePropertyLookup properties;
    GfxDisplayList* list = nullptr;
    LogCapture log;
    EXPECT_FALSE(client->EndRecording(&list, properties));
    EXPECT_EQ(nullptr, list);
    ASSERT_TRUE(client->BeginRecording());
    // The refused call leaves the first recording running, which is why the EndRecording below
    // still succeeds and gives a list, even though nothing was recorded.
    EXPECT_FALSE(client->BeginRecording());
    EXPECT_NE(std::string::npos, LogCapture::Text().find("already being recorded"));
    EXPECT_TRUE(client->EndRecording(&list, properties));
    ASSERT_NE(nullptr, list);
    // The caller owns a reference to the finished list and has to give it back.
    list->Release();
}

TEST_F(ThreadedClientTest, ComputeConstantBufferCallsOfMoreThanSixteenAreRefused)
{
    Start(kClientDeviceThreaded);
    int sizes[17] = {};
    ComputeConstantBuffer* buffers[17] = {};
    LogCapture log;
    // One more than the limit. The call is refused as a whole and not cut down to the first 16, so
    // even buffers[0] stays null.
    client->CreateComputeConstantBuffers(17, sizes, buffers);
    EXPECT_EQ(nullptr, buffers[0]);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("at most 16"));
}

TEST_F(ThreadedClientTest, FailedRealDeviceLeavesNoClient)
{
    // Start would assert on the null result, so the factory function is called directly and the
    // fixture's client stays null. The threading mode must not be left set when there is no device
    // behind it.
    EXPECT_EQ(nullptr, CreateClientGfxDevice(kGfxRendererOpenGLES3x, kClientDeviceThreaded, &MakeNoDevice));
    EXPECT_EQ(0, GetGfxThreadingMode());
}

TEST_F(ThreadedClientTest, RealOnlyFlagBuildsNoClient)
{
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kClientDeviceRealOnly, &MakeRecordingDevice);
    EXPECT_EQ(static_cast<GfxDevice*>(s_MadeDevice), device);
    EXPECT_EQ(nullptr, dynamic_cast<GfxDeviceClient*>(device));
    // No client wraps the device here, so the test owns it and deletes it with plain delete,
    // matching the new in MakeRecordingDevice.
    delete device;
}

// Vertex streams are read as one array: written one record at a time, an array that passes the
// end of the ring would be split, its tail at offset 0 and its head where the reader never looks.
TEST_F(ClientStreamTest, DrawStreamsPassingTheEndOfTheRingStayOneArray)
{
    // The id at the ring's end less 84 puts the 64-byte record 80 bytes before the end and the
    // two 16-byte streams across it.
    ThreadedStreamBuffer& ring = Stream();
    const uint32_t fill = kGfxMainStreamSize - 84;
    for (uint32_t i = 0; i < fill / 4; ++i)
        ring.WriteValue(0);
    // The filler is also read and its space given back. Otherwise the start of the ring would
    // still count as occupied, and the array that has to move there would wait for a reader that
    // doesn't exist.
    ring.PublishWritePosition();
    for (uint32_t i = 0; i < fill / 4; ++i)
        ring.ReadValue();
    ring.PublishReadPosition();

    ThreadedVertexBuffer first;
    ThreadedVertexBuffer second;
    const VertexStreamSource streams[2] = {{&first, 12}, {&second, 20}};
    const DrawBuffersRange range{};
    client->DrawBuffers(nullptr, streams, 2, &range, 1, nullptr, ChannelAssigns{});

    ASSERT_EQ(uint32_t(kGfxCmd_DrawBuffers), NextCommand());
    const GfxCmdDrawBuffers record = ReadGfxRecord<GfxCmdDrawBuffers>(ring);
    ASSERT_EQ(2, record.streamCount);
    // After the id and the record 16 bytes are left at the end, but the two streams need 32. The
    // writer has to skip the rest and put the whole array at the start, and the reader has to make
    // the same jump.
    const GfxCmdDrawStream* read = ReadGfxArray<GfxCmdDrawStream>(ring, 2);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(&first, read[0].buffer);
    EXPECT_EQ(12u, read[0].stride);
    EXPECT_EQ(&second, read[1].buffer);
    EXPECT_EQ(20u, read[1].stride);
}

namespace
{
std::atomic<bool> s_MainStreamWriterSleeping{false};
void OnMainStreamWriterSleep(bool startsWaiting)
{
    // Only the start of a wait matters. The flag then stays set until the next run clears it.
    if (!startsWaiting)
        return;
    s_MainStreamWriterSleeping.store(true);
    s_MainStreamWriterSleeping.notify_all();
}

// Fills the ring nearly to its end, then writes a block that only fits once the reader, on
// another thread, has taken what was there. The reader holds off until the writer sleeps and a
// while longer, so the writer sleeps far longer than the rest of the transfer takes. Everything
// written before is consumed with the fill; the two sides end in step.
void WriteBehindAFullRing(ThreadedStreamBuffer& ring)
{
    const uint32_t pending = ring.GetWritePosition() - ring.GetReadPosition();
    // Leaves 64 bytes at the end of the ring, too few for the 1024-byte block. With a write
    // position of 4 in a ring of S bytes, the fill is S - 68 and ends at S - 64. The block must
    // therefore go to the start, which stays occupied until the reader publishes.
    const uint32_t fill = 2 * ring.GetHalfSize() - ring.GetWritePosition() - 64;
    // Cleared before the reader starts; a flag left over from an earlier run would let it go at
    // once, and the writer might not sleep at all.
    s_MainStreamWriterSleeping.store(false);
    ring.SetWriterWaitCallback(&OnMainStreamWriterSleep);
    std::thread reader([&] {
        // Returns at once if the flag is already true, so a notification sent before this thread
        // gets here is not missed.
        s_MainStreamWriterSleeping.wait(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ring.GetReadDataPointer(pending + fill, 4);
        ring.PublishReadPosition();
        ring.GetReadDataPointer(1024, 4);
        ring.PublishReadPosition();
    });
    ring.PublishWritePosition();
    ring.GetWriteDataPointer(fill, 4);
    ring.PublishWritePosition();
    ring.GetWriteDataPointer(1024, 4);
    ring.PublishWritePosition();
    // The reader uses locals of this function by reference, so it has to end before they do.
    reader.join();
    ring.SetWriterWaitCallback(nullptr);
}
}

TEST_F(ClientStreamTest, SleepOnAFullMainStreamIsLeftOutOfTheMainThreadFrameTime)
{
    client->BeginFrameStats();
    WriteBehindAFullRing(Stream());
    client->EndFrameStats();
    // The id of BeginFrameStats was consumed together with the fill, so the end command is the
    // next one in the stream.
    EXPECT_EQ(uint32_t(kGfxCmd_EndFrameStats), NextCommand());

    const double slept = Stream().GetWriterSleepSeconds();
    const float frameTime = client->GetFrameStats().frameTime;
    ASSERT_GT(slept, 0.0);
    // If the sleep were counted, the frame time could not be shorter than it.
    EXPECT_LT(frameTime, slept) << "the frame's own work is far shorter than the sleep";
    EXPECT_GE(frameTime, 0.0f);
}

TEST_F(ClientStreamTest, SleepOnAFullMainStreamBeforeTheFrameIsNotTakenFromIt)
{
    WriteBehindAFullRing(Stream());
    ASSERT_GT(Stream().GetWriterSleepSeconds(), 0.0);
    client->BeginFrameStats();
    // Beginning the frame resets the sleep counter. Without that, the earlier sleep would be
    // subtracted from a frame it wasn't part of and the time could turn negative.
    EXPECT_EQ(0.0, Stream().GetWriterSleepSeconds());
    client->EndFrameStats();
    EXPECT_GE(client->GetFrameStats().frameTime, 0.0f);
    EXPECT_EQ(uint32_t(kGfxCmd_BeginFrameStats), NextCommand());
    EXPECT_EQ(uint32_t(kGfxCmd_EndFrameStats), NextCommand());
}

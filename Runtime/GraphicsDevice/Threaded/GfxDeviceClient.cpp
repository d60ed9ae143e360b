/*
 * Runs the client's life cycle and decides where its operations go. Send either performs a command
 * on the real device at once or posts it, mostly according to m_Serializing, while Post always
 * writes it to a stream. Recording redirects the current level and stream to the second level, and
 * taking the graphics context lets the main thread call the real device itself; both update
 * m_Serializing and have to restore it. The factory at the end ties client, worker and real device
 * together in a fixed order.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

// Construction, recording, frames, statistics, stereo and the synchronization with the worker.

namespace
{
// Returns an identity matrix by value so that the constructor can use it in its initializer list.
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
}

GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Threaded(threaded),
      m_Serializing(threaded),
      m_WorldMatrix(Identity()),
      m_ProjectionMatrix(Identity()),
      m_WorldViewMatrix(Identity())
{
    // Without threading the main stream is not created, as m_Serializing is then false and
    // commands are performed directly.
    if (threaded)
        m_Levels[0].stream->Create(ThreadedStreamBuffer::kModeThreaded, kGfxMainStreamSize);
    // Recording is possible in both modes, so this stream is created regardless; it grows as the
    // list does.
    m_Levels[1].stream->Create(ThreadedStreamBuffer::kModeGrowable, 0);
    m_CurrentLevel = &m_Levels[0];
    m_CurrentStream = m_Levels[0].stream;
    if (!noWorker)
        m_Worker = ZOLVA_NEW(GfxDeviceWorker, kMemGfxThread)(4, m_Levels[0].stream);
    m_BackBufferColorRecord = NewSurfaceRecord(true, true);
    m_BackBufferDepthRecord = NewSurfaceRecord(false, true);
    m_OwnSurfaces.insert(m_BackBufferColorRecord);
    m_OwnSurfaces.insert(m_BackBufferDepthRecord);
    SetBackBufferColorSurface(m_BackBufferColorRecord);
    SetBackBufferDepthSurface(m_BackBufferDepthRecord);
    // The back buffer is the initial target, which agrees with m_ColorTargetCount starting at 1.
    m_ColorTargets[0] = m_BackBufferColorRecord;
    m_DepthTarget = m_BackBufferDepthRecord;
}

GfxDeviceClient::~GfxDeviceClient()
{
    // These releases come before Quit and while the stream and worker still exist.
    ReleaseHelperBuffers();
    ReleaseDynamicVBO();
    // Quit is only posted if a thread is there to receive it. m_RealDevice is tested before
    // m_Worker is used because the factory gives a client without a worker no real device either.
    if (m_Threaded && m_RealDevice != nullptr && m_Worker->HasThread())
        Post<kGfxCmd_Quit>();
    delete m_BackBufferColorRecord;
    delete m_BackBufferDepthRecord;
    for (auto& entry : m_ForeignSurfaces)
        delete entry.second;
    m_DeclarationCache.Clear();
    m_CurrentStream = nullptr;
    ZOLVA_DELETE(m_Worker, kMemGfxThread);
}

// Copies the device's answers so that the client can give them itself. m_DeviceStateKey is
// refreshed by BeginFrame.
void GfxDeviceClient::SetRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    m_Renderer = device->GetRenderer();
    m_UsesOpenGLConventions = device->UsesOpenGLConventions();
    m_UsesHalfTexelOffset = device->UsesHalfTexelOffset();
    m_WindowOriginBottomLeft = device->IsWindowOriginBottomLeft();
    m_DeviceSetting = device->GetDeviceSetting();
    m_DeviceStateKey = device->GetDeviceStateKey();
    m_Initialised = device->IsInitialised();
}

void GfxDeviceClient::SubmitAndWait()
{
    // Publishing has to come first: the worker does not see commands beyond the published
    // position, so it could never reach the one being waited for.
    m_Levels[0].stream->PublishWritePosition();
    m_Worker->WaitForSignal();
}

// Must be called before the command is written and must agree with how the stream aligns. At write
// position 5 with alignment 8, the id is rounded up to 8 and ends at 12, and the payload starts at
// 16.
uint64_t GfxDeviceClient::PayloadOffset(uint32_t alignment) const
{
    const uint64_t id = (m_CurrentStream->GetWritePosition() + 3) / 4 * 4;
    return (id + 4 + alignment - 1) / alignment * alignment;
}

float GfxDeviceClient::RecordFloat(const GfxFloatProperty& property, const GfxPropertyLookup& properties,
                                   uint64_t offset)
{
    // A nameIndex of -1 means a plain value. A named one gets a patch while recording, so a replay
    // can put another value at that offset; the value returned is the one that holds now.
    if (property.nameIndex != -1 && m_RecordingDepth != 0)
        m_CurrentLevel->patches.floats.push_back(GfxValuePatch{property.nameIndex, offset});
    return ResolveFloatProperty(property, properties);
}

Vector4f GfxDeviceClient::RecordColor(const GfxColorProperty& color, const GfxPropertyLookup& properties,
                                      uint64_t offset)
{
    if (m_RecordingDepth != 0)
    {
        // A named vector needs one patch for all four components. Otherwise each named component
        // gets its own, 4 bytes apart: with offset 16, component 2 is patched at 24.
        if (color.vectorName != -1)
            m_CurrentLevel->patches.vectors.push_back(GfxValuePatch{color.vectorName, offset});
        else
        {
            for (int i = 0; i < 4; ++i)
            {
                if (color.components[i].nameIndex != -1)
                    m_CurrentLevel->patches.floats.push_back(GfxValuePatch{color.components[i].nameIndex, offset + 4 * i});
            }
        }
    }
    return ResolveColorProperty(color, properties);
}

// ---- Recording ----

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth != 0)
    {
        ErrorString("A display list is already being recorded");
        return false;
    }
    RecordingLevel& outer = m_Levels[0];
    m_RecordingDepth = 1;
    m_CurrentLevel = &m_Levels[1];
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        m_CurrentLevel->activeStages[i] = outer.activeStages[i];
    m_CurrentLevel->stagesKnown = false;
    m_CurrentLevel->stencilRefBits = 0;
    m_CurrentStream = m_CurrentLevel->stream;
    // Set even for an unthreaded client, so that its operations are written to the recording
    // stream and not performed on the real device.
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const GfxPropertyLookup& properties)
{
    *outList = nullptr;
    if (m_RecordingDepth == 0)
    {
        ErrorString("No display list is being recorded");
        return false;
    }
    RecordingLevel& level = *m_CurrentLevel;
    const bool failed = level.failed;
    // The end marker has to be posted while the current stream is still the recording's.
    Post<kGfxCmd_EndDisplayList>();
    // The list is built from the level's buffer and contents, so this has to happen before the
    // level is reset; the failed flag was saved earlier for the same reason.
    ThreadedDisplayList* list = ZOLVA_NEW(ThreadedDisplayList, kMemGfxThread)(
        *this, level.stream->GetBuffer(), level.stream->GetDataSize(), level);
    level.Reset();
    // Leaves recording before the list is called, so that the call acts on the main stream or the
    // real device and not on the level just closed.
    m_RecordingDepth = 0;
    m_Serializing = m_Threaded && m_ContextNesting == 0;
    m_CurrentLevel = &m_Levels[0];
    m_CurrentStream = m_Levels[0].stream;
    // A failed recording is called too, and only then released, with the caller's pointer left
    // null.
    list->Call(properties);
    if (failed)
    {
        list->Release();
        return false;
    }
    *outList = list;
    return true;
}

void GfxDeviceClient::SetCachedShaderStages(const bool stages[kGpuProgramSlotCount])
{
    // Writes to the current level, so a list called during a recording changes the recording's
    // stages and not the outer ones.
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        m_CurrentLevel->activeStages[i] = stages[i];
}

// ---- Frames ----

bool GfxDeviceClient::IsDeviceReady() const
{
    // A threaded client reports ready without asking the real device.
    return m_Threaded || m_RealDevice->IsDeviceReady();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    // Waits for the one present that was asked to signal, which keeps the main thread from running
    // further ahead than that.
    if (m_Serializing && m_PresentPending)
    {
        m_Worker->WaitPresent();
        m_PresentPending = false;
    }
    Send<kGfxCmd_BeginFrame>();
    m_DeviceStateKey = m_RealDevice->GetDeviceStateKey();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    Send<kGfxCmd_EndFrame>();
}

void GfxDeviceClient::PresentFrame()
{
    m_BackBufferColorRecord->usage = 0;
    m_BackBufferDepthRecord->usage = 0;
    if (!m_Serializing)
    {
        GfxCommandEntry<kGfxCmd_PresentFrame>::Perform(*m_RealDevice, {});
        return;
    }
    // Only the first present since the last wait asks for a signal. Two presents without a
    // BeginFrame between them send 1 and then 0, so the single WaitPresent matches a single
    // signal.
    const bool signal = !m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    Post<kGfxCmd_PresentFrame>(GfxCmdPresentFrame{uint8_t(signal ? 1 : 0), 0, {0, 0}, m_PresentCount});
}

bool GfxDeviceClient::IsValidState()
{
    // Without a real device nothing can be invalid, so the answer is true.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // An open frame is closed before the recovery and reopened only if it succeeds; after a
    // failure the client stays outside a frame.
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    // The recovery is called directly on the real device, so this thread needs the context for its
    // duration.
    AcquireGraphicsContext();
    const bool recovered = m_RealDevice->HandleInvalidState();
    ReleaseGraphicsContext();
    if (wasInsideFrame && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::FinishRendering()
{
    Send<kGfxCmd_FinishRendering>();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Post<kGfxCmd_InsertCPUFence>();
    // The fence's number is the count of fences posted so far: the first is 1. Unthreaded clients
    // use 0.
    return ++m_FenceCounter;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? m_FenceCounter + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference survives wrapping of the counter. With the counter at 5, fence 6 gives
    // 1 and is rejected; with the counter wrapped to 2, fence 0xFFFFFFFF gives -3 and counts as an
    // earlier one.
    if (int32_t(fence - m_FenceCounter) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

void GfxDeviceClient::AcquireGraphicsContext()
{
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    // Only the outermost acquire moves the context; nested ones just count.
    if (m_ContextNesting++ != 0)
        return;
    // The worker has to give the context up before this thread takes it. Afterwards operations go
    // directly to the real device, unless a recording is open and they still belong in its stream.
    Post<kGfxCmd_GiveContextUp>();
    m_RealDevice->AcquireGraphicsContext();
    SetRealGfxDeviceThread();
    m_Serializing = m_RecordingDepth != 0;
}

void GfxDeviceClient::ReleaseGraphicsContext()
{
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    if (--m_ContextNesting > 0)
        return;
    m_ContextNesting = 0;
    // The reverse order of acquiring: this thread lets go before the worker is told to take the
    // context back.
    m_RealDevice->ReleaseGraphicsContext();
    m_Serializing = true;
    Post<kGfxCmd_TakeContextBack>();
}

void GfxDeviceClient::RestoreDefaultState(uintptr_t contextKey)
{
    Send<kGfxCmd_RestoreDefaultState>(GfxCmdU64{contextKey});
}

// Synchronous reads go through the main stream: the wait keeps the destination and the slot.
bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // Stays false unless the performed command sets it through the address it carries.
    bool result = false;
    Send<kGfxCmd_CaptureScreenshot>(GfxCmdCaptureScreenshot{left, bottom, width, height, rgba32, &result});
    return result;
}

bool GfxDeviceClient::ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height,
                                    int destinationX, int destinationY)
{
    bool result = false;
    Send<kGfxCmd_ReadbackImage>(
        GfxCmdReadbackImage{&image, left, bottom, width, height, destinationX, destinationY, &result});
    return result;
}

// ---- Statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetFrameStats();
    Send<kGfxCmd_ResetFrameStats>();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_BackBufferColorRecord->usage = 0;
    m_BackBufferDepthRecord->usage = 0;
    m_Stats.BeginFrameStats();
    // Clears the sleep time so that EndFrameStats subtracts only what was slept during this frame.
    if (m_Serializing)
        m_Levels[0].stream->ResetWriterSleepSeconds();
    Send<kGfxCmd_BeginFrameStats>();
}

// Time the main thread slept on a full main stream is the render thread's, not this frame's work.
void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndFrameStats();
    if (m_Serializing)
        m_Stats.frameTime -= float(m_Levels[0].stream->GetWriterSleepSeconds());
    Send<kGfxCmd_EndFrameStats>();
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    Send<kGfxCmd_SaveStats>();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    Send<kGfxCmd_RestoreStats>();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        m_Stats = m_RealDevice->GetFrameStats();
        return;
    }
    // Fetched before the next synchronization is requested, so the figures come from an earlier
    // one and the main thread does not wait for the new one.
    m_Worker->GetStats(m_Stats);
    Post<kGfxCmd_SynchronizeStats>();
}

// ---- Stereo ----

void GfxDeviceClient::SetStereoActiveEye(int eye)
{
    Send<kGfxCmd_SetStereoActiveEye>(GfxCmdInt{eye});
}

void GfxDeviceClient::StereoHookA(int value)
{
    Send<kGfxCmd_StereoHookA>(GfxCmdInt{value});
}

void GfxDeviceClient::StereoHookB(int value)
{
    Send<kGfxCmd_StereoHookB>(GfxCmdInt{value});
}

void GfxDeviceClient::StereoHookC(int value)
{
    Send<kGfxCmd_StereoHookC>(GfxCmdInt{value});
}

bool GfxDeviceClient::StereoHookD()
{
    return m_RealDevice->StereoHookD();
}

bool GfxDeviceClient::StereoHookF(int value)
{
    if (!m_Serializing)
        return GfxCommandEntry<kGfxCmd_StereoHookF>::Perform(*m_RealDevice, GfxCmdInt{value});
    // The device's own answer is not available when the command is queued, so true is returned in
    // its place.
    Post<kGfxCmd_StereoHookF>(GfxCmdInt{value});
    return true;
}

// ---- The factory ----

GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags, RealGfxDeviceFactory factory)
{
    if ((flags & kClientDeviceRealOnly) != 0)
        return factory(renderer);
    const bool threaded = (flags & kClientDeviceThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? 1 : 2);
    GfxDeviceClient* client =
        ZOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(threaded, (flags & kClientDeviceNoWorker) != 0);
    // Returns before a real device exists, so m_RealDevice stays null in such a client.
    if ((flags & kClientDeviceNoWorker) != 0)
        return client;
    // The thread needs kClientDeviceThreaded without kClientDeviceNoThread: flags 1 ask for it,
    // while 17 (1 + 16) give a main stream but no thread.
    GfxDevice* real = client->GetWorker()->CreateRealDeviceAndThread(
        renderer, threaded && (flags & kClientDeviceNoThread) == 0, (flags & kClientDeviceOption) != 0, factory);
    if (real == nullptr)
    {
        SetGfxThreadingMode(0);
        ZOLVA_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    // Has to precede the acquire, which does nothing while the client has no real device.
    client->SetRealDevice(real);
    client->AcquireGraphicsContext();
    static_cast<GfxThreadableDevice*>(real)->OnClientCreated(0);
    client->ReleaseGraphicsContext();
    return client;
}

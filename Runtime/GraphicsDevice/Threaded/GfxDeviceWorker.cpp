/*
 * Runs the consuming side of the command stream: creates the real device, starts the render thread
 * and replays commands until a quit arrives. RunLoop feeds m_CurrentStream to ExecuteCommand,
 * which dispatches through the command table; list calls and list ends push and pop m_ListStreams,
 * so the same loop enters a list body and comes back without recursion. Commands call back into
 * the worker to signal semaphores, pass fences, copy statistics or hand the graphics context over.
 * The quit command has to run before the destructor's wait for the thread can finish.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandTable.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

namespace
{
// The last command any worker executed, for the unhandled-command message.
std::atomic<uint32_t> s_LastCommand{0};
}

// The stream array has its final size from the start, so m_CurrentStream can point into it without
// growth ever moving the target.
GfxDeviceWorker::GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* mainStream)
    : m_CurrentStream(mainStream),
      m_MainStream(mainStream),
      m_MaxDepth(maxDepth)
{
    m_ListStreams = static_cast<ThreadedStreamBuffer*>(
        ZOLVA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedStreamBuffer) * size_t(maxDepth), 64));
    m_ListStack = static_cast<ThreadedDisplayList**>(
        ZOLVA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList*) * size_t(maxDepth), 16));
    for (int i = 0; i < maxDepth; ++i)
    {
        // The aligned block is raw memory, so each stream is constructed in place; the destructor
        // mirrors this with explicit destructor calls before the free.
        new (&m_ListStreams[i]) ThreadedStreamBuffer();
        m_ListStack[i] = nullptr;
    }
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // Remembered because m_Thread is cleared below, while the device teardown still has to know
    // whether this thread must acquire the context.
    const bool threadStarted = m_Thread != nullptr;
    if (threadStarted)
    {
        // The thread is joined before the device is deleted, since its loop uses m_RealDevice
        // until it ends.
        m_Thread->WaitForExit(true);
        ZOLVA_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        // The render thread let the context go with the quit command; the device is destroyed here.
        if (threadStarted)
            m_RealDevice->AcquireGraphicsContext();
        SetRealGfxDeviceThread();
        ZOLVA_DELETE(m_RealDevice, kMemGfxDevice);
        m_RealDevice = nullptr;
        SetRealGfxDevice(nullptr);
    }
    for (int i = 0; i < m_MaxDepth; ++i)
    {
        // A level still filled here was never popped, so the reference PopList would have dropped
        // is dropped now.
        if (m_ListStack[i] != nullptr)
            m_ListStack[i]->Release();
        m_ListStreams[i].~ThreadedStreamBuffer();
    }
    ZOLVA_FREE(kMemGfxThread, m_ListStreams);
    ZOLVA_FREE(kMemGfxThread, m_ListStack);
}

GfxDevice* GfxDeviceWorker::CreateRealDeviceAndThread(int renderer, bool startThread, bool deviceOption,
                                                      RealGfxDeviceFactory factory)
{
    GfxDevice* device = factory(renderer);
    if (device == nullptr)
        return nullptr;
    // Stored before the thread starts, because RenderThreadEntry reads m_RealDevice straight away.
    m_RealDevice = device;
    SetRealGfxDevice(device);
    if (startThread)
    {
        m_Thread = ZOLVA_NEW(Thread, kMemGfxThread)();
        m_Thread->SetName("ZolvaGfxDeviceWorker");
        // Released before Run, as the new thread begins by acquiring this same context.
        device->ReleaseGraphicsContext();
        m_Thread->Run(&GfxDeviceWorker::RenderThreadEntry, this, 0, uint32_t(GetThreadProcessorMask()));
        m_Thread->SetPriority(ThreadPriority(GetThreadPriority()));
    }
    return device;
}

void* GfxDeviceWorker::RenderThreadEntry(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_RealDevice->AcquireGraphicsContext();
    SetRealGfxDeviceThread();
    static_cast<GfxThreadableDevice*>(worker->m_RealDevice)->OnClientCreated(1);
    worker->RunLoop();
    return nullptr;
}

void GfxDeviceWorker::RunLoop()
{
    // The current stream is looked up again for each command, since the one just run may have
    // entered or left a list.
    while (!m_Quit)
        ExecuteCommand(*m_CurrentStream);
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command)
{
    ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", int(command), int(lastCommand));
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // The signed difference keeps the comparison right when the counter wraps: fence 2 against
    // counter 0xFFFFFFFF gives 3, so it still waits. An equal counter gives 0 and returns at once.
    // The loop tests again after each wake, as a signal may belong to an earlier fence.
    while (int32_t(fence - m_FenceCounter.load(std::memory_order_acquire)) > 0)
        m_FenceSemaphore.WaitForSignal();
}

void GfxDeviceWorker::GetStats(GfxDeviceStats& out)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    out = m_StatsCopy;
}

void GfxDeviceWorker::PushList(ThreadedDisplayList* list)
{
    // A refused list gets no pop, so the reference that came with it is dropped here.
    if (m_Depth >= m_MaxDepth)
    {
        ErrorStringMsg("Display list nested deeper than %d levels is not replayed", m_MaxDepth);
        list->Release();
        return;
    }
    m_ListStack[m_Depth] = list;
    const dynamic_array<uint8_t>& body = list->GetBody();
    m_ListStreams[m_Depth].CreateFromMemory(body.data(), uint32_t(body.size()));
    m_CurrentStream = &m_ListStreams[m_Depth];
    ++m_Depth;
}

void GfxDeviceWorker::PopList()
{
    if (m_Depth == 0)
    {
        ErrorString("End of a display list read outside any list");
        return;
    }
    --m_Depth;
    ThreadedDisplayList* list = m_ListStack[m_Depth];
    m_ListStack[m_Depth] = nullptr;
    // The stream is torn down before the list's release, which may free the body it was reading.
    m_ListStreams[m_Depth].Destroy();
    m_CurrentStream = m_Depth > 0 ? &m_ListStreams[m_Depth - 1] : m_MainStream;
    list->Release();
}

void GfxDeviceWorker::ReplayDisplayListNow(ThreadedDisplayList* list)
{
    // The pop drops one reference, so one is taken here and the caller keeps its own. If PushList
    // refuses the list, the depth stays 0 and the loop does not run.
    list->Retain();
    PushList(list);
    while (m_Depth > 0)
        ExecuteCommand(*m_CurrentStream);
}

void GfxDeviceWorker::FreeScratch()
{
    m_Scratch = dynamic_array<uint8_t>(kMemDynamicArray);
}

void GfxDeviceWorker::MarkPresented(uint32_t frameNumber, bool signal)
{
    if (signal)
        m_PresentSemaphore.Signal();
    m_PresentedFrame.store(frameNumber, std::memory_order_release);
}

void GfxDeviceWorker::PassFence()
{
    // Counted before the signal, so a waiter that wakes finds the new value.
    m_FenceCounter.fetch_add(1, std::memory_order_acq_rel);
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::CopyStats()
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    m_StatsCopy = m_RealDevice->GetFrameStats();
}

void GfxDeviceWorker::BeginRenderThreadStats()
{
    m_MainStream->ResetReaderSleepSeconds();
}

void GfxDeviceWorker::EndRenderThreadStats()
{
    GfxDeviceStats& stats = m_RealDevice->GetFrameStats();
    stats.EndRenderThreadStats();
    // The frame time must be closed first, as the sleep is taken off its result: 0.016 s with
    // 0.006 s asleep leaves 0.010 s.
    stats.renderThreadTime -= float(m_MainStream->GetReaderSleepSeconds());
}

void GfxDeviceWorker::GiveContextUp()
{
    m_RealDevice->ReleaseGraphicsContext();
    m_OwnsContext = false;
}

void GfxDeviceWorker::TakeContextBack()
{
    m_RealDevice->AcquireGraphicsContext();
    SetRealGfxDeviceThread();
    m_OwnsContext = true;
}

void GfxDeviceWorker::Quit()
{
    // After GiveContextUp this thread no longer holds the context, so it is not released a second
    // time.
    if (m_OwnsContext)
        m_RealDevice->ReleaseGraphicsContext();
    m_OwnsContext = false;
    m_Quit = true;
}

void GfxDeviceWorker::CallList(ThreadedDisplayList* list)
{
    // A call inside a list body is replayed at every replay of that body, which holds the call's
    // reference: each replay takes one for its pop.
    if (m_Depth > 0)
        list->Retain();
    PushList(list);
}

void GfxDeviceWorker::ExecuteCommand(ThreadedStreamBuffer& stream)
{
    const uint32_t command = stream.ReadValue();
    // The depth is sampled before the command runs, so a list call is read as part of the stream
    // it stands in, not of the list it enters.
    GfxCommandReader reader{stream, m_Depth > 0, m_Scratch};
    switch (command)
    {
#define ZOLVA_GFX_REPLAY_TABLE_COMMAND(name)                  \
    case kGfxCmd_##name:                                      \
        ReplayGfxCommandEntry<kGfxCmd_##name>(*this, reader); \
        break;
        ZOLVA_GFX_TABLE_COMMANDS(ZOLVA_GFX_REPLAY_TABLE_COMMAND)
#undef ZOLVA_GFX_REPLAY_TABLE_COMMAND
        default:
            ReportUnhandledCommand(s_LastCommand.load(std::memory_order_relaxed), command);
            s_LastCommand.store(command, std::memory_order_relaxed);
            return;
    }
    // A chunked block the command collected is let go with it.
    if (m_Scratch.capacity() != 0)
        FreeScratch();
    s_LastCommand.store(command, std::memory_order_relaxed);
}

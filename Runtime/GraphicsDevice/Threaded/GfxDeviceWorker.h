#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/GraphicsDevice/GfxDeviceStats.h"

class GfxDevice;
class Thread;
class ThreadedDisplayList;
class ThreadedStreamBuffer;

// Creates the real device of a renderer kind; CreateRealGfxDevice unless a test installs its own.
using RealGfxDeviceFactory = GfxDevice* (*)(int renderer);

// The consumer of the threaded client's command stream: reads one command at a time and performs
// it on the real device, on the render thread "ZolvaGfxDeviceWorker" (or, without that thread,
// replays display lists on the calling thread). Owned by the client; owns the real device.
class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(uint32_t lastCommand, uint32_t command);
    virtual int GetThreadProcessorMask() const { return -1; }
    virtual int GetThreadPriority() const { return 2; }
    virtual void RunLoop();

    // Null when the real device cannot be made (no thread is started then). With startThread
    // the calling thread gives the graphics context up to the render thread.
    GfxDevice* CreateRealDeviceAndThread(int renderer, bool startThread, bool deviceOption,
                                         RealGfxDeviceFactory factory);
    void ExecuteCommand(ThreadedStreamBuffer& stream);
    // The main stream, or the body of the innermost list being replayed.
    ThreadedStreamBuffer& GetCurrentStream() const { return *m_CurrentStream; }
    // Replays a list on the calling thread from the main stream's level (depth 0).
    void ReplayDisplayListNow(ThreadedDisplayList* list);

    void WaitForSignal() { m_DoneSemaphore.WaitForSignal(); }
    void WaitPresent() { m_PresentSemaphore.WaitForSignal(); }
    // False when no present signal came within the time.
    bool WaitPresent(double timeoutSeconds) { return m_PresentSemaphore.WaitForSignal(timeoutSeconds); }
    void WaitOnCPUFence(uint32_t fence);
    void GetStats(GfxDeviceStats& out);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    uint32_t GetPresentedFrame() const { return m_PresentedFrame.load(std::memory_order_acquire); }
    uint32_t GetFenceCounter() const { return m_FenceCounter.load(std::memory_order_acquire); }
    bool HasThread() const { return m_Thread != nullptr; }

    // What the worker's own commands do (GfxFrameCommands.h), on the thread that replays them.
    // Wakes the client's wait for a waited command.
    void SignalDone() { m_DoneSemaphore.Signal(); }
    // A present ran; signal wakes the client's next begin of frame.
    void MarkPresented(uint32_t frameNumber, bool signal);
    void PassFence();
    // The real device's statistics, for the client's next synchronization.
    void CopyStats();
    // The render thread's frame time on the real device's statistics, begun and ended with the
    // frame statistics: the time it slept waiting for commands is not work and is left out.
    void BeginRenderThreadStats();
    void EndRenderThreadStats();
    void GiveContextUp();
    void TakeContextBack();
    // Lets the context go and ends the loop.
    void Quit();
    // Replays the list's body next, then returns to the stream that called it.
    void CallList(ThreadedDisplayList* list);
    void EndList() { PopList(); }

private:
    static void* RenderThreadEntry(void* worker);
    void PushList(ThreadedDisplayList* list);
    void PopList();
    void FreeScratch();

    dynamic_array<uint8_t> m_Scratch;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_DoneSemaphore;
    std::mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CurrentStream;
    ThreadedStreamBuffer* m_MainStream;
    ThreadedStreamBuffer* m_ListStreams;
    ThreadedDisplayList** m_ListStack;
    int m_Depth = 0;
    int m_MaxDepth;
    std::atomic<uint32_t> m_FenceCounter{0};
    std::atomic<uint32_t> m_PresentedFrame{0};
    bool m_OwnsContext = true;
    bool m_Quit = false;
};

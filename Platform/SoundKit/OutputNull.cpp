#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/SoundKit/KitObjects.h"
#include "Platform/SoundKit/Output.h"

namespace SoundKit
{
namespace
{
// Mixes block after block on its own thread, each when real time reaches it, and discards the
// result: sounds "play" silently and the DSP clock advances at the output rate.
class NullOutput : public OutputBackend
{
public:
    ~NullOutput() override { Stop(); }

    int GetDriverCount() override { return 1; }

    Result Start(SystemObject& system, int sampleRate, int channels, unsigned blockLength) override
    {
        m_Quit.store(false);
        m_Buffer.assign(size_t(blockLength) * size_t(channels), 0.0f);
        m_Thread = std::thread([this, &system, sampleRate, blockLength] { Run(system, sampleRate, blockLength); });
        return kResultOK;
    }

    void Stop() override
    {
        m_Quit.store(true);
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    void Run(SystemObject& system, int sampleRate, unsigned blockLength)
    {
        using Clock = std::chrono::steady_clock;
        const auto blockDuration = std::chrono::duration<double>(double(blockLength) / double(sampleRate));
        auto due = Clock::now();
        while (!m_Quit.load())
        {
            system.Mix(m_Buffer.data(), blockLength);
            due += std::chrono::duration_cast<Clock::duration>(blockDuration);
            std::this_thread::sleep_until(due);
        }
    }

    std::atomic<bool> m_Quit{false};
    std::thread m_Thread;
    KitVector<float> m_Buffer;
};
} // namespace

OutputBackend* CreateNullOutput()
{
    return KitNew<NullOutput>(kMemoryNormal);
}
} // namespace SoundKit

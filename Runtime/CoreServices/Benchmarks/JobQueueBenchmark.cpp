#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/System/SystemInfo.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

namespace
{
void EmptyJob(void*) {}

// As many workers as the player starts: one for each processor the process may run on but one
// (hardware_concurrency counts the whole machine, so a pinned run would start more workers than
// it has processors).
unsigned BenchmarkWorkerCount()
{
    return unsigned(std::max(GetPhysicalCPUCount(), 2)) - 1;
}

void BM_TenThousandEmptyJobs(benchmark::State& state)
{
    JobQueue queue(BenchmarkWorkerCount(), -1, 0, "ZolvaWorker");
    std::vector<JobFence> fences(10000);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            queue.ScheduleJob(fence, EmptyJob, nullptr);
        for (JobFence& fence : fences)
            queue.SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(fences.size()));
}
BENCHMARK(BM_TenThousandEmptyJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// One group of 1,000 different empty jobs, scheduled with high priority and synced, the way the
// animators' passes schedule one job per animator. arg: workers (0: the calling thread runs them
// all, the reference; -1: as many as the player starts). "schedule_us" is the scheduling call's
// share of an iteration.
void BM_ThousandEmptyJobsInOneBatch(benchmark::State& state)
{
    JobQueue queue(state.range(0) < 0 ? BenchmarkWorkerCount() : unsigned(state.range(0)), -1, 0, "ZolvaWorker");
    const std::vector<JobBatchEntry> entries(1000, JobBatchEntry{EmptyJob, nullptr});
    double scheduleSeconds = 0;
    for (auto _ : state)
    {
        JobFence fence;
        const auto start = std::chrono::steady_clock::now();
        queue.ScheduleJobBatch(fence, entries.data(), unsigned(entries.size()), kJobHighPriority);
        scheduleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        queue.SyncFence(fence);
    }
    state.counters["schedule_us"] = scheduleSeconds / double(std::max<int64_t>(state.iterations(), 1)) * 1e6;
    state.counters["workers"] = double(queue.GetWorkerCount());
}
BENCHMARK(BM_ThousandEmptyJobsInOneBatch)->Arg(0)->Arg(-1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Latency of one job: scheduled, then synced at once.
void BM_OneEmptyJobScheduledAndSynced(benchmark::State& state)
{
    JobQueue queue(BenchmarkWorkerCount(), -1, 0, "ZolvaWorker");
    for (auto _ : state)
    {
        JobFence fence;
        queue.ScheduleJob(fence, EmptyJob, nullptr);
        queue.SyncFence(fence);
    }
}
BENCHMARK(BM_OneEmptyJobScheduledAndSynced)->UseRealTime();

// Fixed arithmetic standing for work: dependent steps, so its time is the processor's and grows
// when the thread shares its processor.
float Work(float value, int steps)
{
    for (int step = 0; step < steps; ++step)
        value = value * 1.0000001f + 1e-7f;
    return value;
}

struct FrameJob
{
    float value = 1.0f;
};

void RunFrameJob(void* data)
{
    FrameJob* job = static_cast<FrameJob*>(data);
    job->value = Work(job->value, 100);
}

// A frame the way the animators' passes make one: the calling thread's own steps, a group of
// 1,000 short jobs (a few hundred ns each), more steps, a second group, synced each time; the
// steps are long enough for idle workers to give up polling between the groups. arg: workers
// beside the calling thread (0: the calling thread alone). "steps_us" is the time of the steps
// alone on the calling thread, measured before the loop.
void BM_FrameOfTwoGroupsWithStepsBetween(benchmark::State& state)
{
    JobQueue queue(unsigned(state.range(0)), -1, 0, "ZolvaWorker");
    std::vector<FrameJob> jobs(1000);
    std::vector<JobBatchEntry> entries;
    for (FrameJob& job : jobs)
        entries.push_back(JobBatchEntry{RunFrameJob, &job});
    const int firstSteps = 50000;
    const int secondSteps = 20000;
    float carried = 1.0f;
    const auto stepsStart = std::chrono::steady_clock::now();
    carried = Work(carried, firstSteps + secondSteps);
    const double stepsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stepsStart).count();
    for (auto _ : state)
    {
        for (int steps : {firstSteps, secondSteps})
        {
            carried = Work(carried, steps);
            JobFence fence;
            queue.ScheduleJobBatch(fence, entries.data(), unsigned(entries.size()), kJobHighPriority);
            queue.SyncFence(fence);
        }
    }
    benchmark::DoNotOptimize(carried);
    state.counters["steps_us"] = stepsSeconds * 1e6;
    state.counters["workers"] = double(queue.GetWorkerCount());
}
BENCHMARK(BM_FrameOfTwoGroupsWithStepsBetween)->Arg(0)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor for the row above: one cache line handed to a second thread and back, the least a
// job that another thread may take has to cost. Each iteration is one round trip.
void BM_CacheLineToAnotherThreadAndBack(benchmark::State& state)
{
    alignas(64) std::atomic<uint64_t> ball{0};
    std::atomic<bool> quit{false};
    std::thread partner([&] {
        uint64_t seen = 0;
        while (!quit.load(std::memory_order_relaxed))
        {
            const uint64_t value = ball.load(std::memory_order_acquire);
            if ((value & 1) == 0 || value == seen)
            {
                CpuPause();
                continue;
            }
            seen = value + 1;
            ball.store(seen, std::memory_order_release);
        }
    });
    uint64_t value = 0;
    for (auto _ : state)
    {
        ball.store(++value, std::memory_order_release);
        while (ball.load(std::memory_order_acquire) != value + 1)
            CpuPause();
        ++value;
    }
    quit.store(true);
    partner.join();
}
BENCHMARK(BM_CacheLineToAnotherThreadAndBack)->UseRealTime();

struct ParallelForData
{
    float* values;
    JobRange ranges[16];
};

inline float Scale(float value)
{
    return value * 1.0001f + 0.5f;
}

// Eight dependent steps per element: the same 4 MB pass with eight times the arithmetic, so
// the dispatch cost and the memory traffic weigh far less than in the one-step loop.
inline float ScaleEightTimes(float value)
{
    for (int step = 0; step < 8; ++step)
        value = Scale(value);
    return value;
}

template<float (*Step)(float)>
void ScaleRange(void* data, unsigned index)
{
    ParallelForData* forData = static_cast<ParallelForData*>(data);
    const JobRange& range = forData->ranges[index];
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
        forData->values[i] = Step(forData->values[i]);
}

const unsigned kParallelItems = 1000000;

// Split the way engine code splits its loops: CalculateJobCount (16 jobs with 7 workers).
template<float (*Step)(float)>
void ParallelFor(benchmark::State& state)
{
    JobQueue queue(BenchmarkWorkerCount(), -1, 0, "ZolvaWorker");
    std::vector<float> values(kParallelItems, 1.0f);
    ParallelForData data{values.data(), {}};
    unsigned jobs = SplitJobRanges(data.ranges, kParallelItems, CalculateJobCount(queue.GetWorkerCount(), kParallelItems, 1024));
    for (auto _ : state)
    {
        JobFence fence;
        queue.ScheduleJobForEach(fence, ScaleRange<Step>, &data, jobs, nullptr);
        queue.SyncFence(fence);
        benchmark::DoNotOptimize(values.data());
    }
}

template<float (*Step)(float)>
void PlainLoop(benchmark::State& state)
{
    std::vector<float> values(kParallelItems, 1.0f);
    for (auto _ : state)
    {
        for (float& value : values)
            value = Step(value);
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_ParallelForMillionElements(benchmark::State& state)
{
    ParallelFor<Scale>(state);
}
BENCHMARK(BM_ParallelForMillionElements)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainLoopMillionElements(benchmark::State& state)
{
    PlainLoop<Scale>(state);
}
BENCHMARK(BM_PlainLoopMillionElements)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the machine gives at best: the same 16 ranges over the calling thread and as many threads
// as the queue has workers, polling without ever sleeping, each thread running the same ranges
// every round (range i on thread i modulo the thread count), so every range finds its data in the
// cache of the core that ran it last. No job system can beat it. Each thread also times its own
// ranges: "thread_mean_us" is their time averaged over the threads and rounds, "thread_slowest_us"
// that of the slowest thread of each round, averaged over the rounds; a round lasts at least as
// long as its slowest thread. "thread_alone_us" is the calling thread's time for its ranges while
// the other threads wait.
void BM_ParallelForMillionElementsPollingThreads(benchmark::State& state)
{
    std::vector<float> values(kParallelItems, 1.0f);
    ParallelForData data{values.data(), {}};
    const unsigned workers = BenchmarkWorkerCount();
    const unsigned threadCount = workers + 1;
    const unsigned jobs = SplitJobRanges(data.ranges, kParallelItems, CalculateJobCount(workers, kParallelItems, 1024));
    std::atomic<int> round{0};
    std::atomic<unsigned> threadsDone{0};
    std::atomic<bool> quit{false};
    // Each thread's time for its ranges in the current round, on a line of its own.
    struct alignas(64) ThreadTime
    {
        double seconds = 0;
    };
    std::vector<ThreadTime> times(threadCount);
    auto runRanges = [&](unsigned thread) {
        const auto start = std::chrono::steady_clock::now();
        for (unsigned job = thread; job < jobs; job += threadCount)
            ScaleRange<Scale>(&data, job);
        times[thread].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i <= workers; ++i)
    {
        threads.emplace_back([&, i] {
            int seen = 0;
            while (!quit.load(std::memory_order_relaxed))
            {
                if (round.load(std::memory_order_acquire) == seen)
                {
                    CpuPause();
                    continue;
                }
                ++seen;
                runRanges(i);
                threadsDone.fetch_add(1, std::memory_order_release);
            }
        });
    }
    const int aloneRounds = 200;
    double aloneSum = 0;
    for (int i = 0; i < aloneRounds; ++i)
    {
        runRanges(0);
        aloneSum += times[0].seconds;
    }
    double meanSum = 0;
    double slowestSum = 0;
    for (auto _ : state)
    {
        threadsDone.store(0, std::memory_order_relaxed);
        round.fetch_add(1, std::memory_order_release);
        runRanges(0);
        while (threadsDone.load(std::memory_order_acquire) < workers)
            CpuPause();
        benchmark::DoNotOptimize(values.data());
        double sum = 0;
        double slowest = 0;
        for (const ThreadTime& time : times)
        {
            sum += time.seconds;
            slowest = std::max(slowest, time.seconds);
        }
        meanSum += sum / threadCount;
        slowestSum += slowest;
    }
    quit.store(true);
    for (std::thread& thread : threads)
        thread.join();
    const double rounds = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["thread_mean_us"] = meanSum / rounds * 1e6;
    state.counters["thread_slowest_us"] = slowestSum / rounds * 1e6;
    state.counters["thread_alone_us"] = aloneSum / aloneRounds * 1e6;
}
BENCHMARK(BM_ParallelForMillionElementsPollingThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParallelForMillionElementsEightSteps(benchmark::State& state)
{
    ParallelFor<ScaleEightTimes>(state);
}
BENCHMARK(BM_ParallelForMillionElementsEightSteps)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainLoopMillionElementsEightSteps(benchmark::State& state)
{
    PlainLoop<ScaleEightTimes>(state);
}
BENCHMARK(BM_PlainLoopMillionElementsEightSteps)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 64 MB of messages of the row's size written through a 1 MB ring and read by a second thread.
// make gives a new ring, write sends one message and read takes one.
template<class Make, class Write, class Read>
void MeasureRingThroughput(benchmark::State& state, Make make, Write write, Read read)
{
    const uint32_t messageSize = uint32_t(state.range(0));
    const uint32_t ringSize = 1 << 20;
    const uint64_t bytesPerIteration = 64ull << 20;
    const uint32_t messages = uint32_t(bytesPerIteration / messageSize);
    std::vector<char> message(messageSize, 'z');
    for (auto _ : state)
    {
        auto ring = make(ringSize);
        std::thread reader([&] {
            for (uint32_t i = 0; i < messages; ++i)
                read(*ring, messageSize);
        });
        for (uint32_t i = 0; i < messages; ++i)
            write(*ring, message.data(), messageSize);
        reader.join();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytesPerIteration));
}

void BM_StreamBufferThroughput(benchmark::State& state)
{
    MeasureRingThroughput(
        state, [](uint32_t size) { return std::make_unique<ThreadedStreamBuffer>(ThreadedStreamBuffer::kModeThreaded, size); },
        [](ThreadedStreamBuffer& buffer, const char* data, uint32_t size) {
            memcpy(buffer.GetWriteDataPointer(size, 4), data, size);
            buffer.PublishWritePosition();
        },
        [](ThreadedStreamBuffer& buffer, uint32_t size) {
            benchmark::DoNotOptimize(buffer.GetReadDataPointer(size, 4));
            buffer.PublishReadPosition();
        });
}
BENCHMARK(BM_StreamBufferThroughput)->Arg(64)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for the stream buffer: a bare single-producer, single-consumer ring of the same size
// carrying the same messages, each side publishing after every message and spinning (never
// sleeping) when it runs out, its position on a line of its own and the other's cached. The
// message sizes divide the ring, so no message straddles its end.
class BareRing
{
public:
    explicit BareRing(uint32_t size) : m_Buffer(size),
                                       m_Mask(size - 1) {}

    void Write(const char* data, uint32_t size)
    {
        while (m_WriteTotal + size - m_SeenReadTotal > m_Buffer.size())
        {
            m_SeenReadTotal = m_ReadTotal.load(std::memory_order_acquire);
            CpuPause();
        }
        memcpy(&m_Buffer[m_WriteTotal & m_Mask], data, size);
        m_WriteTotal += size;
        m_PublishedWriteTotal.store(m_WriteTotal, std::memory_order_release);
    }

    const char* Read(uint32_t size)
    {
        while (m_SeenWriteTotal - m_ReadPosition < size)
        {
            m_SeenWriteTotal = m_PublishedWriteTotal.load(std::memory_order_acquire);
            CpuPause();
        }
        const char* data = &m_Buffer[m_ReadPosition & m_Mask];
        m_ReadPosition += size;
        return data;
    }

    void PublishRead() { m_ReadTotal.store(m_ReadPosition, std::memory_order_release); }

private:
    std::vector<char> m_Buffer;
    uint64_t m_Mask;
    alignas(64) std::atomic<uint64_t> m_PublishedWriteTotal{0};
    alignas(64) std::atomic<uint64_t> m_ReadTotal{0};
    alignas(64) uint64_t m_WriteTotal = 0;
    uint64_t m_SeenReadTotal = 0;
    alignas(64) uint64_t m_ReadPosition = 0;
    uint64_t m_SeenWriteTotal = 0;
};

void BM_BareRingThroughput(benchmark::State& state)
{
    MeasureRingThroughput(
        state, [](uint32_t size) { return std::make_unique<BareRing>(size); },
        [](BareRing& ring, const char* data, uint32_t size) { ring.Write(data, size); },
        [](BareRing& ring, uint32_t size) {
            benchmark::DoNotOptimize(ring.Read(size));
            ring.PublishRead();
        });
}
BENCHMARK(BM_BareRingThroughput)->Arg(64)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both rings by turns within every iteration, 16 MB of the row's messages each, between the
// same two threads: where the two threads land decides the throughput of both rings (by up to
// four times from one placement to another here), so the ratio is taken within one placement.
// "stream_to_bare" is the stream buffer's throughput over the bare ring's.
void BM_StreamBufferToBareRing(benchmark::State& state)
{
    const uint32_t messageSize = uint32_t(state.range(0));
    const uint32_t ringSize = 1 << 20;
    const uint32_t messages = uint32_t((16ull << 20) / messageSize);
    std::vector<char> message(messageSize, 'z');

    // One reader thread for the whole row, handed one ring at a time.
    std::function<void()> readAll;
    std::atomic<int> handedOver{0};
    std::atomic<int> finished{0};
    std::atomic<bool> quit{false};
    std::thread reader([&] {
        int seen = 0;
        while (!quit.load(std::memory_order_acquire))
        {
            if (handedOver.load(std::memory_order_acquire) == seen)
            {
                CpuPause();
                continue;
            }
            ++seen;
            readAll();
            finished.store(seen, std::memory_order_release);
        }
    });
    auto timeRun = [&](auto& ring, auto write, auto read) {
        readAll = [&] {
            for (uint32_t i = 0; i < messages; ++i)
                read(ring, messageSize);
        };
        const auto start = std::chrono::steady_clock::now();
        const int turn = handedOver.fetch_add(1, std::memory_order_acq_rel) + 1;
        for (uint32_t i = 0; i < messages; ++i)
            write(ring, message.data(), messageSize);
        while (finished.load(std::memory_order_acquire) != turn)
            CpuPause();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto runStream = [&] {
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, ringSize);
        return timeRun(
            buffer,
            [](ThreadedStreamBuffer& ring, const char* data, uint32_t size) {
                memcpy(ring.GetWriteDataPointer(size, 4), data, size);
                ring.PublishWritePosition();
            },
            [](ThreadedStreamBuffer& ring, uint32_t size) {
                benchmark::DoNotOptimize(ring.GetReadDataPointer(size, 4));
                ring.PublishReadPosition();
            });
    };
    auto runBare = [&] {
        BareRing ring(ringSize);
        return timeRun(
            ring, [](BareRing& bare, const char* data, uint32_t size) { bare.Write(data, size); },
            [](BareRing& bare, uint32_t size) {
                benchmark::DoNotOptimize(bare.Read(size));
                bare.PublishRead();
            });
    };
    double streamSeconds = 0;
    double bareSeconds = 0;
    bool streamFirst = true;
    for (auto _ : state)
    {
        if (streamFirst)
        {
            streamSeconds += runStream();
            bareSeconds += runBare();
        }
        else
        {
            bareSeconds += runBare();
            streamSeconds += runStream();
        }
        streamFirst = !streamFirst;
    }
    quit.store(true, std::memory_order_release);
    reader.join();
    const double bytes = double(state.iterations()) * double(messages) * messageSize;
    state.counters["stream_GBps"] = bytes / streamSeconds * 1e-9;
    state.counters["bare_GBps"] = bytes / bareSeconds * 1e-9;
    state.counters["stream_to_bare"] = bareSeconds / streamSeconds;
}
BENCHMARK(BM_StreamBufferToBareRing)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_MAIN();

// Allocation throughput of the fallback heap (TLSF pools; also freed after an ownership query,
// as the memory manager frees before start-up) and of a thread's temporary stack against the
// system malloc, for small (16-256 B) and medium (4-64 KB) blocks, on one thread and on four; and
// of the paths the engine takes (AllocateWithLabel under the default, the temporary and the
// temporary-job labels, and the global new and delete) on 1, 4 and 8 threads. Each iteration
// allocates a batch of blocks and frees it in reverse order; the small rows of malloc, the global
// new and delete and the default label are also timed freeing in a random order, and with every
// thread's batches freed by a consumer thread of its own, and by turns with malloc on each thread.
// The fallback heap is also timed by turns with malloc on one thread, and four threads sharing it by
// turns with one of them alone.
// Run with the system heap's trim and mmap thresholds raised, so malloc does not hand memory
// back to the system after every batch:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

namespace
{
const int kBatch = 64;

std::vector<size_t> MakeSizes(size_t minimum, size_t maximum)
{
    std::mt19937 random(7);
    std::vector<size_t> sizes(kBatch);
    for (size_t& size : sizes)
        size = minimum + random() % (maximum - minimum + 1);
    return sizes;
}

template<class Allocate, class Free>
void RunBatch(const std::vector<size_t>& sizes, Allocate allocate, Free free)
{
    void* blocks[kBatch];
    for (int i = 0; i < kBatch; ++i)
        blocks[i] = allocate(sizes[i]);
    benchmark::DoNotOptimize(blocks);
    for (int i = kBatch - 1; i >= 0; --i)
        free(blocks[i]);
}

template<class Allocate, class Free>
void RunBatches(benchmark::State& state, const std::vector<size_t>& sizes, Allocate allocate, Free free)
{
    for (auto _ : state)
        RunBatch(sizes, allocate, free);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

double NowInNanoseconds()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A spin barrier: the rows timed by turns hand over in microseconds, which waking sleepers would
// swamp.
class SpinBarrier
{
public:
    explicit SpinBarrier(int threads) : m_Threads(threads) {}

    void Wait()
    {
        int generation = m_Generation.load(std::memory_order_acquire);
        if (m_Arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == m_Threads)
        {
            m_Arrived.store(0, std::memory_order_relaxed);
            m_Generation.store(generation + 1, std::memory_order_release);
            return;
        }
        while (m_Generation.load(std::memory_order_acquire) == generation)
            CpuPause();
    }

private:
    const int m_Threads;
    alignas(64) std::atomic<int> m_Arrived{0};
    alignas(64) std::atomic<int> m_Generation{0};
};

// One heap shared by all benchmark threads, with locking on as the fallback heap has it.
DynamicHeapAllocator<LowLevelAllocator>& SharedHeap()
{
    static DynamicHeapAllocator<LowLevelAllocator> heap(1024 * 1024, 0, true, "ALLOC_BENCHMARK");
    return heap;
}

void SystemMalloc(benchmark::State& state)
{
    std::vector<size_t> sizes = MakeSizes(size_t(state.range(0)), size_t(state.range(1)));
    RunBatches(
        state, sizes, [](size_t size) { return malloc(size); }, [](void* ptr) { free(ptr); });
}

void DynamicHeap(benchmark::State& state)
{
    std::vector<size_t> sizes = MakeSizes(size_t(state.range(0)), size_t(state.range(1)));
    DynamicHeapAllocator<LowLevelAllocator>& heap = SharedHeap();
    RunBatches(
        state, sizes, [&](size_t size) { return heap.Allocate(size, 16); }, [&](void* ptr) { heap.Deallocate(ptr); });
}

// Each iteration runs 16 batches of 16-256 B through allocate and free, then 16 through malloc, and
// times both; reports each one's time a batch ("<name>_ns", "malloc_ns") and their ratio
// ("<name>_to_malloc"), averaged over the benchmark's threads.
template<class Allocate, class Free>
void TimeBySystemMallocTurns(benchmark::State& state, const std::string& name, Allocate allocate, Free deallocate)
{
    const int kTurn = 16;
    std::vector<size_t> sizes = MakeSizes(16, 256);
    auto mallocBlock = [](size_t size) { return malloc(size); };
    auto freeBlock = [](void* ptr) { free(ptr); };
    double ownTime = 0, mallocTime = 0;
    for (auto _ : state)
    {
        double start = NowInNanoseconds();
        for (int turn = 0; turn < kTurn; ++turn)
            RunBatch(sizes, allocate, deallocate);
        double middle = NowInNanoseconds();
        for (int turn = 0; turn < kTurn; ++turn)
            RunBatch(sizes, mallocBlock, freeBlock);
        double end = NowInNanoseconds();
        ownTime += middle - start;
        mallocTime += end - middle;
    }
    double batches = double(state.iterations()) * kTurn;
    state.counters[name + "_ns"] = benchmark::Counter(ownTime / batches, benchmark::Counter::kAvgThreads);
    state.counters["malloc_ns"] = benchmark::Counter(mallocTime / batches, benchmark::Counter::kAvgThreads);
    state.counters[name + "_to_malloc"] = benchmark::Counter(ownTime / mallocTime, benchmark::Counter::kAvgThreads);
}

// The fallback heap and malloc by turns on one thread, so that
// both see the processor alike: on a shared virtual machine a processor's speed for such loops can
// change a lot from one process or minute to the next, and two rows of one run can land apart.
// Counters: each one's time a batch and the heap's time over malloc's.
void DynamicHeapBySystemMallocTurns(benchmark::State& state)
{
    DynamicHeapAllocator<LowLevelAllocator>& heap = SharedHeap();
    TimeBySystemMallocTurns(
        state, "heap", [&](size_t size) { return heap.Allocate(size, 16); }, [&](void* ptr) { heap.Deallocate(ptr); });
}

// Four threads sharing the fallback heap against one of them alone, by turns: each iteration the
// first thread runs kTurn batches while the others wait, then all four run kTurn batches each, each
// timing its own. Counters: the first thread's time a batch alone, the four threads' mean time a
// batch together (as the rows on several threads time them), and the four threads' rate over the
// one thread's.
void DynamicHeapFourThreadsByOneTurns(benchmark::State& state)
{
    const int kTurn = 16;
    const int kThreads = 4;
    static SpinBarrier barrier(kThreads);
    static double togetherTimes[kThreads];
    std::vector<size_t> sizes = MakeSizes(16, 256);
    DynamicHeapAllocator<LowLevelAllocator>& heap = SharedHeap();
    auto allocate = [&](size_t size) { return heap.Allocate(size, 16); };
    auto deallocate = [&](void* ptr) { heap.Deallocate(ptr); };
    bool first = state.thread_index() == 0;
    double aloneTime = 0, togetherTime = 0;
    for (auto _ : state)
    {
        barrier.Wait();
        if (first)
        {
            double start = NowInNanoseconds();
            for (int turn = 0; turn < kTurn; ++turn)
                RunBatch(sizes, allocate, deallocate);
            aloneTime += NowInNanoseconds() - start;
        }
        barrier.Wait();
        double start = NowInNanoseconds();
        for (int turn = 0; turn < kTurn; ++turn)
            RunBatch(sizes, allocate, deallocate);
        togetherTime += NowInNanoseconds() - start;
    }
    togetherTimes[state.thread_index()] = togetherTime;
    barrier.Wait();
    if (first)
    {
        double together = 0;
        for (double time : togetherTimes)
            together += time / kThreads;
        double batches = double(state.iterations()) * kTurn;
        state.counters["alone_ns"] = aloneTime / batches;
        state.counters["four_ns"] = together / batches;
        state.counters["four_to_one_rate"] = kThreads * aloneTime / together;
    }
}

// The same blocks freed as the memory manager frees a block whose label it cannot trust (before
// start-up, every block): the owner is asked for first.
void DynamicHeapFreedByOwnerSearch(benchmark::State& state)
{
    std::vector<size_t> sizes = MakeSizes(size_t(state.range(0)), size_t(state.range(1)));
    DynamicHeapAllocator<LowLevelAllocator>& heap = SharedHeap();
    RunBatches(
        state, sizes, [&](size_t size) { return heap.Allocate(size, 16); }, [&](void* ptr) {
        if (heap.Contains(ptr))
            heap.Deallocate(ptr); });
}

// Each thread has its own stack, as every engine thread does; 8 MB holds a medium batch.
void ThreadStack(benchmark::State& state)
{
    std::vector<size_t> sizes = MakeSizes(size_t(state.range(0)), size_t(state.range(1)));
    StackAllocator stack(8 * 1024 * 1024, "ALLOC_TEMP_THREAD");
    RunBatches(
        state, sizes, [&](size_t size) { return stack.Allocate(size, 16); }, [&](void* ptr) { stack.TryDeallocate(ptr); });
}

void Ranges(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({16, 256})->Args({4096, 65536})->Threads(1)->Threads(4)->UseRealTime();
}

// Gives a benchmark thread its temporary allocator for the run, as every engine thread has one.
class EngineThreadScope
{
public:
    EngineThreadScope() : m_Joined(!GetMemoryManager().GetAllocator(kMemTempAlloc)->IsAvailable())
    {
        if (m_Joined)
            GetMemoryManager().ThreadInitialize(0);
    }
    ~EngineThreadScope()
    {
        if (m_Joined)
            GetMemoryManager().ThreadCleanup();
    }

private:
    bool m_Joined;
};

template<MemLabelId Label>
void AllocateWithLabelSmall(benchmark::State& state)
{
    EngineThreadScope scope;
    std::vector<size_t> sizes = MakeSizes(16, 256);
    MemLabelId label = Label;
    RunBatches(
        state, sizes, [label](size_t size) { return AllocateWithLabel(size, 16, label, kAllocateOptionNone, "", __LINE__); },
        [label](void* ptr) { FreeWithLabel(ptr, label); });
}

void GlobalNewDeleteSmall(benchmark::State& state)
{
    std::vector<size_t> sizes = MakeSizes(16, 256);
    RunBatches(
        state, sizes, [](size_t size) { return ::operator new(size); }, [](void* ptr) { ::operator delete(ptr); });
}

void SystemMallocSmall(benchmark::State& state)
{
    std::vector<size_t> sizes = MakeSizes(16, 256);
    RunBatches(
        state, sizes, [](size_t size) { return malloc(size); }, [](void* ptr) { free(ptr); });
}

// The floor of an allocator that records every block in state any thread may touch: malloc and
// free plus one uncontended atomic read-modify-write per call (a lock taken free, or one bit set).
void SystemMallocWithOneAtomicPerCall(benchmark::State& state)
{
    alignas(64) static thread_local std::atomic<uint32_t> record{0};
    std::vector<size_t> sizes = MakeSizes(16, 256);
    RunBatches(
        state, sizes,
        [](size_t size) {
            record.fetch_add(1, std::memory_order_acquire);
            return malloc(size);
        },
        [](void* ptr) {
            record.fetch_sub(1, std::memory_order_acquire);
            free(ptr);
        });
}

void EngineThreads(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
}

void OneAndEightThreads(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Threads(1)->Threads(8)->UseRealTime();
}

struct SystemHeapCalls
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* ptr) { free(ptr); }
};

struct NewDeleteCalls
{
    static void* Allocate(size_t size) { return ::operator new(size); }
    static void Free(void* ptr) { ::operator delete(ptr); }
};

struct DefaultLabelCalls
{
    static void* Allocate(size_t size) { return AllocateWithLabel(size, 16, kMemDefault, kAllocateOptionNone, "", __LINE__); }
    static void Free(void* ptr) { FreeWithLabel(ptr, kMemDefault); }
};

// 16-256 B batches freed in a shuffled order (one order for the run).
template<class Calls>
void SmallRandomOrder(benchmark::State& state)
{
    EngineThreadScope scope;
    std::vector<size_t> sizes = MakeSizes(16, 256);
    int order[kBatch];
    for (int i = 0; i < kBatch; ++i)
        order[i] = i;
    std::shuffle(order, order + kBatch, std::mt19937(11 + state.thread_index()));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = Calls::Allocate(sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            Calls::Free(blocks[order[i]]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// 16-256 B batches by turns with malloc's on each thread: kTurn batches of the one, then of the
// other, each timed, so that both are compared on the same processor in the same state. Counters,
// the threads' mean: each one's time a batch and their ratio.
template<class Calls>
void SmallBySystemMallocTurns(benchmark::State& state)
{
    EngineThreadScope scope;
    TimeBySystemMallocTurns(
        state, "engine", [](size_t size) { return Calls::Allocate(size); }, [](void* ptr) { Calls::Free(ptr); });
}

// Each benchmark thread allocates 16-256 B batches and hands them through a ring to a consumer
// thread of its own, which frees them: every free is on another thread than the allocation.
template<class Calls>
void SmallProducerConsumer(benchmark::State& state)
{
    EngineThreadScope scope;
    std::vector<size_t> sizes = MakeSizes(16, 256);
    const int kRing = 16;
    struct Batch
    {
        void* blocks[kBatch];
    };
    std::vector<Batch> ring(kRing);
    std::atomic<uint64_t> produced{0};
    std::atomic<uint64_t> consumed{0};
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        EngineThreadScope consumerScope;
        uint64_t next = 0;
        for (;;)
        {
            if (next == produced.load(std::memory_order_acquire))
            {
                if (stop.load(std::memory_order_acquire) && next == produced.load(std::memory_order_acquire))
                    return;
                std::this_thread::yield();
                continue;
            }
            Batch& batch = ring[next % kRing];
            for (void* block : batch.blocks)
                Calls::Free(block);
            consumed.store(++next, std::memory_order_release);
        }
    });
    uint64_t next = 0;
    for (auto _ : state)
    {
        while (next - consumed.load(std::memory_order_acquire) == uint64_t(kRing))
            std::this_thread::yield();
        Batch& batch = ring[next % kRing];
        for (int i = 0; i < kBatch; ++i)
            batch.blocks[i] = Calls::Allocate(sizes[i]);
        produced.store(++next, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
}

BENCHMARK(SystemMalloc)->Apply(Ranges);
BENCHMARK(DynamicHeap)->Apply(Ranges);
BENCHMARK(DynamicHeapFreedByOwnerSearch)->Apply(Ranges);
BENCHMARK(DynamicHeapBySystemMallocTurns)->UseRealTime();
BENCHMARK(DynamicHeapFourThreadsByOneTurns)->Threads(4)->UseRealTime();
BENCHMARK(ThreadStack)->Apply(Ranges);
BENCHMARK(SystemMallocSmall)->Apply(EngineThreads);
BENCHMARK(SystemMallocWithOneAtomicPerCall)->Apply(EngineThreads);
BENCHMARK(GlobalNewDeleteSmall)->Apply(EngineThreads);
BENCHMARK_TEMPLATE(AllocateWithLabelSmall, kMemDefault)->Name("AllocateWithLabelSmall/Default")->Apply(EngineThreads);
BENCHMARK_TEMPLATE(AllocateWithLabelSmall, kMemTempAlloc)->Name("AllocateWithLabelSmall/TempAlloc")->Apply(EngineThreads);
BENCHMARK_TEMPLATE(AllocateWithLabelSmall, kMemTempJobAlloc)->Name("AllocateWithLabelSmall/TempJobAlloc")->Apply(EngineThreads);
BENCHMARK_TEMPLATE(SmallRandomOrder, SystemHeapCalls)->Name("SmallRandomOrder/SystemMalloc")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallRandomOrder, NewDeleteCalls)->Name("SmallRandomOrder/GlobalNewDelete")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallRandomOrder, DefaultLabelCalls)->Name("SmallRandomOrder/DefaultLabel")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallProducerConsumer, SystemHeapCalls)->Name("SmallProducerConsumer/SystemMalloc")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallProducerConsumer, NewDeleteCalls)->Name("SmallProducerConsumer/GlobalNewDelete")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallProducerConsumer, DefaultLabelCalls)->Name("SmallProducerConsumer/DefaultLabel")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallBySystemMallocTurns, NewDeleteCalls)->Name("SmallBySystemMallocTurns/GlobalNewDelete")->Apply(OneAndEightThreads);
BENCHMARK_TEMPLATE(SmallBySystemMallocTurns, DefaultLabelCalls)->Name("SmallBySystemMallocTurns/DefaultLabel")->Apply(OneAndEightThreads);

int main(int argc, char** argv)
{
    InitializeRuntime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupRuntime();
    return 0;
}

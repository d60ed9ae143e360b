#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// Options word of an allocation request.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // A failure returns null silently, without the out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

enum
{
    kDefaultMemoryAlignment = 16
};

class BaseAllocator;
class SmallBlockHeap;
class StackAllocator;
template<class Allocator>
class TLSAllocator;
struct LowLevelAllocator;
template<class LowLevel>
class DynamicHeapAllocator;

// Routes every allocation to the allocator that serves its label and frees a block through
// the allocator that owns it. The process-wide instance (GetMemoryManager) is built on first
// use in static storage and never destroyed; until the runtime start-up installs the default
// allocators, and again after the final shutdown, everything goes to its fallback heap.
// Any thread may allocate and free under any label: the router takes no lock and each
// allocator locks itself. The label table is written only by the main thread at start-up and
// final shutdown, while no other engine thread runs. Other instances may be built (tests);
// each owns its allocators and its thread-temporary slot.
class MemoryManager
{
public:
    enum
    {
        kMaxRegisteredAllocators = 16,
        kFallbackPoolSize = 1024 * 1024,
        kMainThreadTempSize = 1024 * 1024,
        kThreadTempSize = 64 * 1024,
        kTempJobBlockSize = 256 * 1024,
        kTempJobMaxBlocks = 64,
        kReportCapacity = 30720,
        // Label-table flag: frees under the label go straight to its allocator.
        kLabelFlagTemporary = 2
    };

    MemoryManager();
    // Only for instances other than the process-wide one: tears down what they still hold.
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Null on failure; the out-of-memory report is printed first unless options bit 0 is set.
    void* Allocate(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelId label);
    // On failure returns null and leaves the old block valid and owned as before.
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
    // A pointer no allocator claims is logged and leaked (never given to the system heap).
    void DeallocateFromOwner(void* ptr);
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr) const;
    BaseAllocator* GetAllocator(MemLabelId label) const;

    // Per-thread set-up and release of the temporary allocator (label 94). On the main thread
    // the first set-up installs the default allocators and the last clean-up tears them down.
    void ThreadInitialize(size_t size = 0);
    void ThreadCleanup();
    // Only while the calling thread's temporary allocator holds nothing.
    bool ResizeThreadTempAllocator(size_t size);
    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();

    void OutOfMemoryError(size_t size, size_t alignment, MemLabelId label, int line, const char* file);
    // Appends the per-allocator overview to the zero-terminated text in `text` (capacity bytes).
    void AppendMemoryOverview(char* text, size_t capacity) const;

    // Notifications around an unused-object sweep; nothing to do for these allocators.
    void CollectionStarted() {}
    void CollectionFinished() {}

    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    int GetRegisteredAllocatorCount() const { return m_RegisteredCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Registered[index]; }
    BaseAllocator* GetFallbackAllocator() const;
    TLSAllocator<StackAllocator>* GetThreadTempAllocator() const { return m_ThreadTemp; }

private:
    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t flags;
    };

    // The process-wide instance keeps its label routes in `smallRoutes`, where the global
    // operators read them without the manager's address.
    explicit MemoryManager(std::atomic<uint8_t>* smallRoutes);

    // The path of most calls: a small block under a label of a built-in default or new/delete
    // allocator, from its small-block heap without a call, through a manager's routes. Null
    // (false) when the request is not one of those or the heap has no slot at hand; the general
    // path then serves it.
    static void* TryAllocateSmall(const std::atomic<uint8_t>* routes, size_t size, size_t alignment, MemLabelId label);
    static bool TryDeallocateSmall(const std::atomic<uint8_t>* routes, void* ptr, MemLabelId label);
    // Allocate and Deallocate past that path; the engine-wide helpers and the global operators
    // (MemoryManagerEntry) reach them without the manager's own frame.
    void* AllocateGeneral(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
    void DeallocateGeneral(void* ptr, MemLabelId label);
    friend struct MemoryManagerEntry;
    void InitializeDefaultAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    // Fills in the labels' small-block routes once their allocators are set.
    void LinkSmallBlockHeaps();
    void ResetLabelTable();
    void DestroyAllocators();
    void LogUnownedPointer(const void* ptr, const char* action) const;
    template<class T, class... Args>
    T* CreateBuiltIn(Args&&... args);

    int m_RegisteredCount = 0;
    BaseAllocator* m_Registered[kMaxRegisteredAllocators] = {};
    bool m_DefaultAllocatorsCreated = false;
    std::atomic<bool> m_Ready{false};
    TLSAllocator<StackAllocator>* m_ThreadTemp = nullptr;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackHeap = nullptr;
    LabelEntry m_Labels[kMemLabelCount];
    // Per label, the route of its allocator's small-block heap, which most calls go to directly
    // (SmallBlockHeap::kNoRoute, 0, when it has none): m_OwnSmallRoutes, or the process-wide
    // instance's table.
    std::atomic<uint8_t>* m_SmallRoutes;
    std::atomic<uint8_t> m_OwnSmallRoutes[kMemLabelCount] = {};

    Mutex m_ReportMutex;
    char m_ReportText[kReportCapacity];

    // The built-in allocators are placed here, one after the other, never on the heap (the
    // heap may not exist yet). The size covers the fallback heap and the seven defaults.
    enum
    {
        kBuiltInAreaSize = 16384
    };
    size_t m_BuiltInUsed = 0;
    alignas(64) unsigned char m_BuiltInArea[kBuiltInAreaSize];
};

// The process-wide manager: built on the first request, in static storage; never destroyed.
MemoryManager& GetMemoryManager();

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
void* AllocateWithLabelNew(size_t size, MemLabelId label, bool unused, size_t alignment, const char* file, int line);
void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelId label);
void FreeWithLabelNoexcept(void* ptr, MemLabelId label) noexcept;

void InitializeThreadTempAllocator();
void CleanupThreadTempAllocator();

// Call sites pass an empty file name and their own line number.
#define ZOLVA_MALLOC(label, size) AllocateWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define ZOLVA_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define ZOLVA_MALLOC_NULL(label, size) AllocateWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define ZOLVA_REALLOC(label, ptr, size) ReallocateWithLabel((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define ZOLVA_REALLOC_ALIGNED(label, ptr, size, align) ReallocateWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define ZOLVA_FREE(label, ptr) FreeWithLabel((ptr), (label))

// The engine's labelled new: ZOLVA_NEW(Type, label)(constructor arguments).
inline void* operator new(size_t size, MemLabelId label, bool unused, size_t alignment, const char* file, int line)
{
    void* ptr = AllocateWithLabelNew(size, label, unused, alignment, file, line);
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}
inline void operator delete(void* ptr, MemLabelId label, bool, size_t, const char*, int)
{
    FreeWithLabelNoexcept(ptr, label);
}

#define ZOLVA_NEW(type, label) new ((label), false, alignof(type) < kDefaultMemoryAlignment ? size_t(kDefaultMemoryAlignment) : alignof(type), "", __LINE__) type
#define ZOLVA_DELETE(ptr, label) DeleteWithLabel((ptr), (label))

template<class T>
void DeleteWithLabel(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    void* memory;
    if constexpr (std::is_polymorphic_v<T>)
        memory = dynamic_cast<void*>(object);
    else
        memory = object;
    object->~T();
    FreeWithLabel(memory, label);
}

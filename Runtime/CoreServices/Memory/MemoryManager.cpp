/*
 * Routes the engine's allocations and the global operators new and delete to one of several
 * allocators, chosen by label. A request first tries the small-block path, which needs only the
 * label's route byte; what that path declines goes to the general path, which reads the label
 * table. A block freed under a label whose allocator does not own it is looked up by address
 * instead. The first ThreadInitialize on the main thread builds the allocators and ThreadCleanup
 * there destroys them; before and after, the fallback heap serves the requests.
 */
#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Memory/HeapSanitizer.h"
#include "Runtime/CoreServices/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Memory/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/CoreServices/Memory/ZolvaDefaultAllocator.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace
{
using FallbackHeap = DynamicHeapAllocator<LowLevelAllocator>;
using DefaultAllocator = ZolvaDefaultAllocator<LowLevelAllocator>;
using ThreadTempAllocator = TLSAllocator<StackAllocator>;

// Set while this thread prints an out-of-memory report: a failure inside the report (a log
// hook may allocate) stays silent instead of recursing.
thread_local bool t_ReportingOutOfMemory = false;

// Raw bytes rather than a MemoryManager object, so no destructor is run at process exit and a
// delete during static destruction still finds a manager.
alignas(MemoryManager) unsigned char g_ManagerStorage[sizeof(MemoryManager)];
// Set once the manager is built.
constinit std::atomic<MemoryManager*> g_Manager{nullptr};
// The process-wide manager's label routes (see MemoryManager::m_SmallRoutes): kNoRoute until it
// installs its allocators. Every allocation of the engine-wide helpers and the global operators
// reads them.
constinit std::atomic<uint8_t> g_SmallRoutes[kMemLabelCount] = {};
static_assert(SmallBlockHeap::kNoRoute == 0, "a zero-filled route table routes nothing");

uint32_t LoadRoute(const std::atomic<uint8_t>& stored)
{
    return stored.load(std::memory_order_relaxed);
}

void StoreRoute(std::atomic<uint8_t>& stored, uint32_t route)
{
    // The route is cut to eight bits, so only values from 0 to 255 survive the store.
    stored.store(uint8_t(route), std::memory_order_relaxed);
}
}

// The engine-wide helpers and the global operators: the small-block path, without a frame of
// its own (every other way out is a jump), then the general path of the process-wide manager
// in a function of its own, which also builds the manager on the first request.
struct MemoryManagerEntry
{
    static __attribute__((always_inline)) void* TryAllocateSmall(size_t size, size_t alignment, MemLabelId label)
    {
        return MemoryManager::TryAllocateSmall(g_SmallRoutes, size, alignment, label);
    }
    static __attribute__((always_inline)) bool TryDeallocateSmall(void* ptr, MemLabelId label)
    {
        return MemoryManager::TryDeallocateSmall(g_SmallRoutes, ptr, label);
    }
    static __attribute__((noinline)) void* Allocate(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
    {
        // Enters at the general path because the callers have already tried the small path with
        // the same route table.
        return GetMemoryManager().AllocateGeneral(size, alignment, label, options, file, line);
    }
    static __attribute__((noinline)) void Deallocate(void* ptr, MemLabelId label) noexcept { GetMemoryManager().DeallocateGeneral(ptr, label); }
    static __attribute__((noinline)) MemoryManager& CreateProcessWide()
    {
        // Construction takes no heap memory, so the first allocation of the process may build it.
        static MemoryManager* manager = new (g_ManagerStorage) MemoryManager(g_SmallRoutes);
        // A static local is initialized once even when several threads arrive together, so each of
        // them stores the same pointer here. The release order pairs with the acquire load in
        // GetMemoryManager: a thread that sees the pointer also sees the finished manager.
        g_Manager.store(manager, std::memory_order_release);
        return *manager;
    }
};

MemoryManager& GetMemoryManager()
{
    if (MemoryManager* manager = g_Manager.load(std::memory_order_acquire))
        return *manager;
    return MemoryManagerEntry::CreateProcessWide();
}

// Places a built-in allocator in the manager's own area by moving m_BuiltInUsed forward. With 100
// bytes used, a type of 64 bytes aligned to 16 starts at 112 and leaves m_BuiltInUsed at 176. The
// space is not handed back when an allocator is destroyed, so the area must hold everything the
// manager ever creates.
template<class T, class... Args>
T* MemoryManager::CreateBuiltIn(Args&&... args)
{
    size_t offset = AlignSize(m_BuiltInUsed, alignof(T));
    if (offset + sizeof(T) > kBuiltInAreaSize)
    {
        fprintf(stderr, "MemoryManager: the built-in allocator area (%d bytes) is too small.\n", int(kBuiltInAreaSize));
        abort();
    }
    m_BuiltInUsed = offset + sizeof(T);
    return new (m_BuiltInArea + offset) T(static_cast<Args&&>(args)...);
}

// A manager built this way keeps its routes to itself, so its label changes do not reach the
// engine-wide helpers, which read g_SmallRoutes. Only the member's address is passed on here;
// ResetLabelTable writes the contents later.
MemoryManager::MemoryManager() : MemoryManager(m_OwnSmallRoutes)
{
}

MemoryManager::MemoryManager(std::atomic<uint8_t>* smallRoutes) : m_SmallRoutes(smallRoutes)
{
    m_ReportText[0] = '\0';
    // Must come before ResetLabelTable, which points every label at this heap.
    m_FallbackHeap = CreateBuiltIn<FallbackHeap>(size_t(kFallbackPoolSize), size_t(0), true, "ALLOC_FALLBACK");
    ResetLabelTable();
}

// The calling thread's temporary memory is cleaned up while its allocator still exists, and the
// fallback heap goes last because DestroyAllocators turns the labels back to it. After a final
// ThreadCleanup on the main thread, m_ThreadTemp is already null and no allocator is registered,
// so the first two steps find nothing to do.
MemoryManager::~MemoryManager()
{
    if (m_ThreadTemp != nullptr)
        m_ThreadTemp->ThreadCleanup();
    DestroyAllocators();
    m_FallbackHeap->~FallbackHeap();
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackHeap;
}

// Resets labels and routes together. A route left behind would let the small path go on using a
// heap whose allocator is about to be destroyed. Flags of 0 make AllocateFrom and
// TryDeallocateFrom use the virtual call, which suits the fallback heap's class.
void MemoryManager::ResetLabelTable()
{
    for (LabelEntry& entry : m_Labels)
        entry = LabelEntry{m_FallbackHeap, 0};
    for (int label = 0; label < kMemLabelCount; ++label)
        StoreRoute(m_SmallRoutes[label], SmallBlockHeap::kNoRoute);
}

// Label-table flags private to the manager: the built-in allocator class serving the label. The
// classes are final, so naming one makes the hot calls direct and lets them inline.
enum
{
    // Separate bits, since they are tested with a mask. A flag must match the real class of the
    // allocator in the same entry: the static_cast that relies on it is not checked at run time.
    kLabelFlagDefaultAllocator = 4,
    kLabelFlagNewDeleteAllocator = 8
};

namespace
{
void* AllocateFrom(BaseAllocator* allocator, int32_t flags, size_t size, size_t alignment)
{
    if ((flags & kLabelFlagDefaultAllocator) != 0)
        return static_cast<DefaultAllocator*>(allocator)->Allocate(size, alignment);
    if ((flags & kLabelFlagNewDeleteAllocator) != 0)
        return static_cast<IphoneNewLabelAllocator*>(allocator)->Allocate(size, alignment);
    return allocator->Allocate(size, alignment);
}

bool TryDeallocateFrom(BaseAllocator* allocator, int32_t flags, void* ptr)
{
    if ((flags & kLabelFlagDefaultAllocator) != 0)
        return static_cast<DefaultAllocator*>(allocator)->TryDeallocate(ptr);
    if ((flags & kLabelFlagNewDeleteAllocator) != 0)
        return static_cast<IphoneNewLabelAllocator*>(allocator)->TryDeallocate(ptr);
    return allocator->TryDeallocate(ptr);
}

// Nothing registers custom allocators: custom labels are served like label 0.
MemLabelId TableLabel(MemLabelId label)
{
    // Labels 110 and -1 both become kMemDefault, so the result can index m_Labels directly.
    return label < 0 || label >= kMemLabelCount ? kMemDefault : label;
}
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    return m_Labels[TableLabel(label)].allocator;
}

// Until start-up and after the final shutdown no label names the built-in default or new/delete
// allocators, nor do the temporary labels.
// Custom labels take the general path, which serves them like label 0.
__attribute__((always_inline)) void* MemoryManager::TryAllocateSmall(const std::atomic<uint8_t>* routes, size_t size, size_t alignment, MemLabelId label)
{
    // One comparison covers both ends of the size range: a size of 0 wraps to the largest size_t
    // and is turned away, while kMaxBlockSize itself still passes. The unsigned cast does the same
    // for the label, as a negative one becomes a huge number.
    if (size - 1 >= SmallBlockHeap::kMaxBlockSize || alignment > SmallBlockHeap::kGranule || unsigned(label) >= unsigned(kMemLabelCount))
        return nullptr;
    return SmallBlockHeap::TryAllocateRouted(LoadRoute(routes[label]), size);
}

__attribute__((always_inline)) bool MemoryManager::TryDeallocateSmall(const std::atomic<uint8_t>* routes, void* ptr, MemLabelId label)
{
    // The range check has to stand first, because it guards the index into routes. False means
    // that nothing was freed, and the callers then go on to the general path.
    return unsigned(label) < unsigned(kMemLabelCount) && SmallBlockHeap::TryDeallocateRouted(ptr, LoadRoute(routes[label]));
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    if (void* ptr = TryAllocateSmall(m_SmallRoutes, size, alignment, label))
        return ptr;
    return AllocateGeneral(size, alignment, label, options, file, line);
}

// Serves what the small path declined, in any phase of the manager. The label table is read only
// once the manager is ready, so a request that comes while the table is being filled gets its
// memory from the fallback heap.
__attribute__((always_inline)) void* MemoryManager::AllocateGeneral(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    // An empty request asks for one byte, so that a null result can be read as failure.
    if (size == 0)
        size = 1;
    alignment = NormalizeAlignment(alignment);
    void* ptr;
    if (!IsReady())
    {
        ptr = m_FallbackHeap->Allocate(size, alignment);
    }
    else
    {
        if (label == kMemTempAlloc)
        {
            if (void* temp = m_ThreadTemp->Allocate(size, alignment))
                return temp;
            // The thread's stack could not serve the request, so default memory does. The caller
            // will still free the block under kMemTempAlloc; the stack then refuses it and the
            // owner search finds it. An out-of-memory report names the changed label, too.
            label = kMemDefault;
        }
        const LabelEntry& entry = m_Labels[TableLabel(label)];
        ptr = AllocateFrom(entry.allocator, entry.flags, size, alignment);
    }
    // With the option set, the caller gets null and no report. Without it the report comes first,
    // and null is still returned if the report comes back.
    if (ptr == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, alignment, label, line, file);
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (!TryDeallocateSmall(m_SmallRoutes, ptr, label))
        DeallocateGeneral(ptr, label);
}

// Tries the allocator that the label names and falls back to a search by address. A block
// allocated under kMemTexture but freed here under kMemBaseObject is refused by the game object
// allocator and then found in the graphics one.
__attribute__((always_inline)) void MemoryManager::DeallocateGeneral(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    if (!IsReady())
    {
        // Outside the ready phase the label does not tell who holds the block, so the address
        // decides.
        DeallocateFromOwner(ptr);
        return;
    }
    if (label == kMemTempAlloc)
    {
        // A block of another thread's stack is refused here and reported by the owner search.
        if (m_ThreadTemp->IsAvailable())
        {
            if (!m_ThreadTemp->TryDeallocate(ptr))
                DeallocateFromOwner(ptr);
            return;
        }
        // A thread without a temporary stack had its request served as kMemDefault, so that
        // allocator is asked first.
        label = kMemDefault;
    }
    // Temporary labels too are checked for ownership, so a block freed under a wrong one is
    // never read as one of their headers.
    const LabelEntry& entry = m_Labels[TableLabel(label)];
    if (!TryDeallocateFrom(entry.allocator, entry.flags, ptr))
        DeallocateFromOwner(ptr);
}

void MemoryManager::DeallocateFromOwner(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // Before start-up and after the final shutdown an unknown block may come from an
    // allocator that is gone; it is left alone.
    if (IsReady())
        LogUnownedPointer(ptr, "freed");
}

void MemoryManager::LogUnownedPointer(const void* ptr, const char* action) const
{
    // The null check matters because Reallocate can report a pointer before start-up or after
    // shutdown, when there is no temporary allocator.
    if (m_ThreadTemp != nullptr && m_ThreadTemp->IsInAnotherThreadsBlock(ptr))
        ErrorStringMsg("A temporary allocation (%p) was %s on a thread that does not own it; it is left alone.", ptr, action);
    else
        ErrorStringMsg("A pointer (%p) that no allocator owns was %s; it is left alone.", ptr, action);
}

// Asks one allocator after another, in order of registration. The fallback heap and the thread
// temporary allocator are not in m_Registered, so they are asked separately at the end. Null means
// that none of them claims the address.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr) const
{
    for (int i = 0; i < m_RegisteredCount; ++i)
    {
        BaseAllocator* allocator = m_Registered[i];
        if (allocator->IsAvailable() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_FallbackHeap->Contains(ptr))
        return m_FallbackHeap;
    if (m_ThreadTemp != nullptr && m_ThreadTemp->Contains(ptr))
        return m_ThreadTemp;
    return nullptr;
}

// Resizes within the allocator that holds the block when the label leads to it; otherwise
// allocates under the label, copies and frees the old block through its owner. Null has two
// meanings: the block was freed because size was 0, or the resize did not happen.
void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    alignment = NormalizeAlignment(alignment);
    bool reportFailure = (options & kAllocateOptionReturnNullIfOutOfMemory) == 0;

    if (!IsReady())
    {
        // Only blocks of the fallback heap can be resized in this phase. Others are reported and
        // left as they are.
        if (!m_FallbackHeap->Contains(ptr))
        {
            LogUnownedPointer(ptr, "reallocated");
            return nullptr;
        }
        void* result = m_FallbackHeap->Reallocate(ptr, size, alignment);
        if (result == nullptr && reportFailure)
            OutOfMemoryError(size, alignment, label, line, file);
        return result;
    }

    // The range check guards the index, as the label has not gone through TableLabel here. Custom
    // labels skip this branch.
    if (label >= 0 && label < kMemLabelCount && (m_Labels[label].flags & kLabelFlagTemporary) != 0)
    {
        BaseAllocator* temporary = label == kMemTempAlloc ? m_ThreadTemp : GetAllocator(label);
        if (temporary->Contains(ptr))
        {
            if (void* result = temporary->Reallocate(ptr, size, alignment))
                return result;
        }
        // Either the block lives elsewhere or the temporary allocator could not resize it. A block
        // on the thread's stack is then moved to default memory by the steps below. This relies on
        // a failed Reallocate leaving the old block intact, since its contents are still to be
        // copied.
        label = kMemDefault;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator->Contains(ptr))
    {
        void* result = allocator->Reallocate(ptr, size, alignment);
        if (result == nullptr && reportFailure)
            OutOfMemoryError(size, alignment, label, line, file);
        return result;
    }

    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    if (owner == nullptr)
    {
        LogUnownedPointer(ptr, "reallocated");
        return nullptr;
    }
    // Allocate makes its own out-of-memory report, so none is made here. On failure the old block
    // has not been touched and still belongs to the caller.
    void* result = Allocate(size, alignment, label, options, file, line);
    if (result == nullptr)
        return nullptr;
    // Copies the smaller of both sizes: moving a 64-byte block to 256 bytes copies 64, and to 16
    // bytes copies 16. The owner may free the old block only after this.
    memcpy(result, ptr, std::min(owner->GetPtrSize(ptr), size));
    owner->Deallocate(ptr);
    return result;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_RegisteredCount >= kMaxRegisteredAllocators)
    {
        fprintf(stderr, "MemoryManager: more than %d allocators registered.\n", int(kMaxRegisteredAllocators));
        abort();
    }
    // The position counts twice: the owner search goes through the array from the front, and
    // DestroyAllocators takes it down from the back.
    m_Registered[m_RegisteredCount++] = allocator;
}

// Gives every label the default allocator first and then overrides the exceptions, so the order of
// the assignments matters. The general path does not use the table until m_Ready is set at the
// end.
void MemoryManager::InitializeDefaultAllocators()
{
    BaseAllocator* defaultAllocator = CreateBuiltIn<DefaultAllocator>("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    for (LabelEntry& entry : m_Labels)
        entry = LabelEntry{defaultAllocator, kLabelFlagDefaultAllocator};

    m_ThreadTemp = CreateBuiltIn<ThreadTempAllocator>("ALLOC_TEMP_THREAD", this);
    // This allocator is not registered, which is why the owner search, frame maintenance and
    // shutdown each handle m_ThreadTemp by itself.
    m_Labels[kMemTempAlloc] = LabelEntry{m_ThreadTemp, kLabelFlagTemporary};

    BaseAllocator* tempJob = CreateBuiltIn<ThreadsafeLinearAllocator>(int32_t(kTempJobBlockSize), int32_t(kTempJobMaxBlocks), "ALLOC_TEMP_JOB", this);
    RegisterAllocator(tempJob);
    m_Labels[kMemTempJobAlloc] = LabelEntry{tempJob, kLabelFlagTemporary};
    // The label keeps the default allocator, but replacing the flags drops
    // kLabelFlagDefaultAllocator. It therefore gets no small-block route, and its calls are
    // virtual.
    m_Labels[kMemTempOverflow].flags = kLabelFlagTemporary;

    BaseAllocator* newDelete = CreateBuiltIn<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    m_Labels[kMemNewDelete] = LabelEntry{newDelete, kLabelFlagNewDeleteAllocator};

    BaseAllocator* gameObject = CreateBuiltIn<DefaultAllocator>("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = CreateBuiltIn<DefaultAllocator>("ALLOC_GFX");
    BaseAllocator* profiler = CreateBuiltIn<DefaultAllocator>("ALLOC_PROFILER");
    RegisterAllocator(gameObject);
    RegisterAllocator(gfx);
    RegisterAllocator(profiler);
    // Only the allocator changes in these loops. The flag set at the top stays right because the
    // replacements are of the same DefaultAllocator class.
    for (MemLabelId label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_Labels[label].allocator = gfx;
    m_Labels[kMemBaseObject].allocator = gameObject;
    for (MemLabelId label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_Labels[label].allocator = profiler;

    // Reads the finished table, so it has to follow the last change to a label.
    LinkSmallBlockHeaps();

    m_DefaultAllocatorsCreated = true;
    // The release store comes last, so that a thread which sees the flag through an acquire load
    // also sees the complete table.
    m_Ready.store(true, std::memory_order_release);
}

void MemoryManager::LinkSmallBlockHeaps()
{
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        const LabelEntry& entry = m_Labels[label];
        SmallBlockHeap* small = nullptr;
        if ((entry.flags & kLabelFlagDefaultAllocator) != 0)
            small = &static_cast<DefaultAllocator*>(entry.allocator)->GetSmallBlockHeap();
        else if ((entry.flags & kLabelFlagNewDeleteAllocator) != 0)
            small = &static_cast<IphoneNewLabelAllocator*>(entry.allocator)->GetSmallBlockHeap();
        // Labels with neither class flag, such as the temporary ones, get kNoRoute and are left to
        // the general path.
        StoreRoute(m_SmallRoutes[label], small != nullptr ? small->GetRoute() : uint32_t(SmallBlockHeap::kNoRoute));
    }
}

// Gives the calling thread its temporary stack, after building the allocators if this is the main
// thread's first call. A second call on the same thread returns early. A worker that calls before
// the main thread has done so gets no stack and has to call again later.
void MemoryManager::ThreadInitialize(size_t size)
{
    size_t defaultSize = kThreadTempSize;
    // m_DefaultAllocatorsCreated stays true after shutdown, so a later call does not build the
    // allocators a second time.
    if (Thread::CurrentThreadIsMainThread() && !m_DefaultAllocatorsCreated)
    {
        InitializeDefaultAllocators();
        defaultSize = kMainThreadTempSize;
    }
    // Before start-up and after the final shutdown there is no temporary allocator to join.
    if (m_ThreadTemp == nullptr || m_ThreadTemp->IsAvailable())
        return;
    if (size == 0)
        size = defaultSize;
    // If this fails, the thread goes on without a stack and its temporary requests are served from
    // default memory.
    void* memory = Allocate(sizeof(StackAllocator), kDefaultMemoryAlignment, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return;
    m_ThreadTemp->ThreadInitialize(new (memory) StackAllocator(size, "ALLOC_TEMP_THREAD", this));
}

// On a worker thread this ends only that thread's use of the allocators. On the main thread it
// also destroys them for the whole process, so it must be the last such call there.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->ThreadCleanup();
    if (m_ThreadTemp == nullptr)
        return;
    m_ThreadTemp->ThreadCleanup();
    if (Thread::CurrentThreadIsMainThread())
        DestroyAllocators();
}

// Final shutdown: every label goes back to the fallback heap. Blocks still held by the
// destroyed allocators are left alone when freed later.
void MemoryManager::DestroyAllocators()
{
    // The flag is cleared and the labels reset before anything is destroyed, so that new requests
    // already go to the fallback heap.
    m_Ready.store(false, std::memory_order_release);
    ResetLabelTable();
    if (m_ThreadTemp != nullptr)
    {
        m_ThreadTemp->~ThreadTempAllocator();
        m_ThreadTemp = nullptr;
    }
    while (m_RegisteredCount > 0)
    {
        // The entry leaves the array before its destructor runs, so an owner search started from
        // within the destructor does not ask a half-destroyed allocator. Only the destructor is
        // called, as the memory is part of the built-in area.
        BaseAllocator* allocator = m_Registered[--m_RegisteredCount];
        m_Registered[m_RegisteredCount] = nullptr;
        allocator->~BaseAllocator();
    }
}

// False also when there is no temporary allocator or the calling thread has no stack.
bool MemoryManager::ResizeThreadTempAllocator(size_t size)
{
    StackAllocator* stack = m_ThreadTemp != nullptr ? m_ThreadTemp->GetThreadAllocator() : nullptr;
    return stack != nullptr && stack->ResizeBlock(size);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_ThreadTemp != nullptr)
        m_ThreadTemp->FrameMaintenance(cleanup);
    for (int i = 0; i < m_RegisteredCount; ++i)
        m_Registered[i]->FrameMaintenance(cleanup);
}

// Leaves out the registered allocators, which FrameMaintenance covers.
void MemoryManager::ThreadFrameMaintenance()
{
    if (m_ThreadTemp != nullptr)
        m_ThreadTemp->FrameMaintenance(false);
}

// Adds to the text already in the buffer and cuts off what does not fit. The fallback heap and the
// thread temporary allocator are not registered and so are not listed.
void MemoryManager::AppendMemoryOverview(char* text, size_t capacity) const
{
    size_t length = strnlen(text, capacity);
    auto append = [&](const char* format, auto... args) {
        if (length + 1 >= capacity)
            return;
        int written = snprintf(text + length, capacity - length, format, args...);
        // snprintf returns the length the full text would have had, so the sum is clamped. With
        // capacity 100, length 90 and 30 characters to write, length becomes 99 and further calls
        // return at once.
        if (written > 0)
            length = std::min(capacity - 1, length + size_t(written));
    };
    append("%s", "Memory overview\n\n");
    for (int i = 0; i < m_RegisteredCount; ++i)
    {
        const BaseAllocator* allocator = m_Registered[i];
        append("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(), allocator->GetAllocatedMemorySize(),
               allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
    }
}

// Composed in the manager's own buffer, so reporting needs no memory while memory runs out.
void MemoryManager::OutOfMemoryError(size_t size, size_t alignment, MemLabelId label, int line, const char* file)
{
    if (t_ReportingOutOfMemory)
        return;
    struct ReportingGuard
    {
        ReportingGuard() { t_ReportingOutOfMemory = true; }
        ~ReportingGuard() { t_ReportingOutOfMemory = false; }
    } reporting;
    {
        // All threads share m_ReportText, so the lock is held until the text has been printed and
        // logged. The thread's flag is set before this, which keeps a nested failure from locking
        // the mutex again.
        MutexLock lock(m_ReportMutex);
        snprintf(m_ReportText, sizeof(m_ReportText),
                 "Could not allocate memory: System out of memory!\n"
                 "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                 "Allocation happend at: Line:%d in %s\n",
                 size, int(alignment), GetMemLabelName(label), line, file);
        AppendMemoryOverview(m_ReportText, sizeof(m_ReportText));
        ConsolePrintf("%s", m_ReportText);
        LogMessage(m_ReportText, 0, "", line, kLogModeFatal, 0);
    }
}

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    // Works even before a manager exists: g_SmallRoutes is zero from the start, so the request
    // moves on to the call that builds one.
    if (void* ptr = MemoryManagerEntry::TryAllocateSmall(size, alignment, label))
        return ptr;
    return MemoryManagerEntry::Allocate(size, alignment, label, options, file, line);
}

void* AllocateWithLabelNew(size_t size, MemLabelId label, bool, size_t alignment, const char* file, int line)
{
    return AllocateWithLabel(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    // Has no small-block shortcut: Reallocate must first find out which allocator holds the block.
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelId label)
{
    if (!MemoryManagerEntry::TryDeallocateSmall(ptr, label))
        MemoryManagerEntry::Deallocate(ptr, label);
}

void FreeWithLabelNoexcept(void* ptr, MemLabelId label) noexcept
{
    FreeWithLabel(ptr, label);
}

void InitializeThreadTempAllocator()
{
    GetMemoryManager().ThreadInitialize(0);
}

void CleanupThreadTempAllocator()
{
    GetMemoryManager().ThreadCleanup();
}

// The global operators new and delete of the whole process (every C++ library in it included)
// go through the memory manager under kMemNewDelete; they may run before main and after static
// destruction, on any thread. They live beside GetMemoryManager so that every program using
// the manager links them, even when another library on the link line also defines them. Under
// ThreadSanitizer the sanitizer's own operators, which it needs, serve instead.
#if !defined(ZOLVA_THREAD_SANITIZED)
namespace
{
size_t NewSize(size_t size)
{
    return size == 0 ? 4 : size;
}

__attribute__((noinline)) void* AllocateNewGeneral(size_t size, size_t alignment, const char* file)
{
    // The operators know no source position, so the report shows the operator's name as the file
    // and 0 as the line.
    void* ptr = MemoryManagerEntry::Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    // The out-of-memory report has been printed; a throwing new may not return null.
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

// An empty request takes the general path.
__attribute__((always_inline)) inline void* AllocateNew(size_t size, size_t alignment, const char* file)
{
    if (void* ptr = MemoryManagerEntry::TryAllocateSmall(size, alignment, kMemNewDelete))
        return ptr;
    return AllocateNewGeneral(NewSize(size), alignment, file);
}

__attribute__((always_inline)) inline void* AllocateNewNothrow(size_t size, size_t alignment) noexcept
{
    if (void* ptr = MemoryManagerEntry::TryAllocateSmall(size, alignment, kMemNewDelete))
        return ptr;
    // A size of 0 may be passed on as it is, since AllocateGeneral raises it to 1. Failure returns
    // null as nothrow callers expect, but the out-of-memory report is still made.
    return MemoryManagerEntry::Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

__attribute__((always_inline)) inline void DeleteBlock(void* ptr) noexcept
{
    if (!MemoryManagerEntry::TryDeallocateSmall(ptr, kMemNewDelete))
        MemoryManagerEntry::Deallocate(ptr, kMemNewDelete);
}
}

void* operator new(size_t size) { return AllocateNew(size, kDefaultMemoryAlignment, "Overloaded New"); }
void* operator new[](size_t size) { return AllocateNew(size, kDefaultMemoryAlignment, "Overloaded New[]"); }
// An alignment above SmallBlockHeap::kGranule is declined by the small path, however small the
// size.
void* operator new(size_t size, std::align_val_t alignment) { return AllocateNew(size, size_t(alignment), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateNew(size, size_t(alignment), "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, kDefaultMemoryAlignment); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, kDefaultMemoryAlignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return AllocateNewNothrow(size, size_t(alignment)); }

// All forms of delete end in DeleteBlock. The size and alignment that some of them receive are
// ignored, because the block is found by its address.
void operator delete(void* ptr) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, size_t) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, size_t) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(ptr); }
#endif

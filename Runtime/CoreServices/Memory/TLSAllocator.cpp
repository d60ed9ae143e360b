#include "Runtime/CoreServices/Memory/TLSAllocator.h"

#include <atomic>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"

namespace
{
std::atomic<int> g_LiveTLSAllocators{0};
}

template<class Allocator>
TLSAllocator<Allocator>::TLSAllocator(const char* name, MemoryManager* manager) : BaseAllocator(name),
                                                                                  m_Manager(manager)
{
    if (g_LiveTLSAllocators.fetch_add(1) > 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
    pthread_key_create(&m_Slot, nullptr);
}

template<class Allocator>
TLSAllocator<Allocator>::~TLSAllocator()
{
    pthread_key_delete(m_Slot);
    g_LiveTLSAllocators.fetch_sub(1);
}

template<class Allocator>
void* TLSAllocator<Allocator>::Allocate(size_t size, size_t alignment)
{
    Allocator* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

template<class Allocator>
void* TLSAllocator<Allocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    Allocator* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Reallocate(ptr, size, alignment) : nullptr;
}

template<class Allocator>
void TLSAllocator<Allocator>::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

template<class Allocator>
bool TLSAllocator<Allocator>::TryDeallocate(void* ptr)
{
    Allocator* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->TryDeallocate(ptr);
}

template<class Allocator>
bool TLSAllocator<Allocator>::Contains(const void* ptr) const
{
    Allocator* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->Contains(ptr);
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetPtrSize(const void* ptr) const
{
    Allocator* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->GetPtrSize(ptr) : 0;
}

template<class Allocator>
template<class Value, class Getter>
Value TLSAllocator<Allocator>::Sum(Getter getter) const
{
    MutexLock lock(m_TableMutex);
    Value total = 0;
    for (Allocator* allocator : m_ThreadAllocators)
    {
        if (allocator != nullptr)
            total += getter(allocator);
    }
    return total;
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetAllocatedMemorySize() const
{
    return Sum<size_t>([](Allocator* a) { return a->GetAllocatedMemorySize(); });
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetReservedMemorySize() const
{
    return Sum<size_t>([](Allocator* a) { return a->GetReservedMemorySize(); });
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetAllocatorOverheadSize() const
{
    return Sum<size_t>([](Allocator* a) { return a->GetAllocatorOverheadSize(); });
}

template<class Allocator>
uint32_t TLSAllocator<Allocator>::GetNumberOfAllocations() const
{
    return Sum<uint32_t>([](Allocator* a) { return a->GetNumberOfAllocations(); });
}

template<class Allocator>
void TLSAllocator<Allocator>::ThreadInitialize(BaseAllocator* allocator)
{
    Allocator* threadAllocator = static_cast<Allocator*>(allocator);
    pthread_setspecific(m_Slot, threadAllocator);
    MutexLock lock(m_TableMutex);
    for (Allocator*& entry : m_ThreadAllocators)
    {
        if (entry == nullptr)
        {
            entry = threadAllocator;
            break;
        }
    }
}

template<class Allocator>
void TLSAllocator<Allocator>::ThreadCleanup()
{
    Allocator* allocator = GetThreadAllocator();
    if (allocator == nullptr)
        return;
    pthread_setspecific(m_Slot, nullptr);
    {
        MutexLock lock(m_TableMutex);
        for (Allocator*& entry : m_ThreadAllocators)
        {
            if (entry == allocator)
                entry = nullptr;
        }
    }
    allocator->~Allocator();
    m_Manager->Deallocate(allocator, kMemManager);
}

template<class Allocator>
void TLSAllocator<Allocator>::FrameMaintenance(bool cleanup)
{
    if (Allocator* allocator = GetThreadAllocator())
        allocator->FrameMaintenance(cleanup);
}

template<class Allocator>
bool TLSAllocator<Allocator>::IsInAnotherThreadsBlock(const void* ptr) const
{
    Allocator* own = GetThreadAllocator();
    MutexLock lock(m_TableMutex);
    for (Allocator* allocator : m_ThreadAllocators)
    {
        if (allocator != nullptr && allocator != own && allocator->IsInBlockOfOtherThread(ptr))
            return true;
    }
    return false;
}

template class TLSAllocator<StackAllocator>;

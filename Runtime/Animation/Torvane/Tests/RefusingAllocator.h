#pragma once

// The allocator failure tests hand to runtime records.

#include <gtest/gtest.h>

#include <set>

#include "Runtime/Animation/Torvane/Memory.h"

namespace torvanetest
{
// Serves from the memory manager and refuses from the refuseAt-th request on; tracks live blocks.
class RefusingAllocator final : public torvane::memory::Allocator
{
public:
    explicit RefusingAllocator(int refuseAt = -1) : m_RefuseAt(refuseAt) {}
    ~RefusingAllocator() { EXPECT_TRUE(live.empty()); }

    void* Allocate(size_t size, size_t alignment) override
    {
        if (m_RefuseAt >= 0 && m_Requests++ >= m_RefuseAt)
            return nullptr;
        void* block = m_Backing.Allocate(size, alignment);
        live.insert(block);
        return block;
    }
    void Deallocate(void* address) override
    {
        if (address != nullptr)
            EXPECT_EQ(live.erase(address), 1u);
        m_Backing.Deallocate(address);
    }

    std::set<void*> live;

private:
    torvane::memory::TorvaneAllocator m_Backing{kMemAnimation};
    int m_RefuseAt;
    int m_Requests = 0;
};
} // namespace torvanetest

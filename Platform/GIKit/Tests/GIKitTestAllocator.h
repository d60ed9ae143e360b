#pragma once

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitMemory.h"

// An allocation hook over the system heap that records every request's description, counts the
// live blocks other than containers', and refuses requests while failing is set. Installed while in scope.
class RecordingGIKitAllocator final : public GIKit::IAllocator
{
public:
    RecordingGIKitAllocator() { GIKit::SetAllocator(this); }
    ~RecordingGIKitAllocator() { GIKit::SetAllocator(nullptr); }

    void* Allocate(size_t size, size_t alignment, const char*, int, const char* description) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Descriptions.push_back(description);
        m_Largest = size > m_Largest ? size : m_Largest;
        if (failing)
            return nullptr;
        const size_t align = alignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : alignment;
        void* block = std::aligned_alloc(align, (size + align - 1) / align * align + align);
        if (block != nullptr && !IsContainer(description))
            ++m_Live;
        return block;
    }
    void Free(void* pointer, const char*, int, const char* description) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!IsContainer(description))
            --m_Live;
        std::free(pointer);
    }

    std::vector<std::string> Descriptions() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Descriptions;
    }
    // The largest size asked for.
    size_t Largest() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Largest;
    }
    int Live() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live;
    }

    bool failing = false;

private:
    // Kit containers (streams, queues) come and go with their owners.
    static bool IsContainer(const char* description) { return std::string(description) == "GIKit container"; }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Descriptions;
    int m_Live = 0;
    size_t m_Largest = 0;
};

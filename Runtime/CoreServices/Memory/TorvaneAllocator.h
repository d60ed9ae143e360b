#pragma once

#include <cstddef>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

// The allocator of constant blobs: every block under one memory label. Copies share the label;
// blocks are freed through any allocator bound to the same label.
class TorvaneAllocator
{
public:
    explicit TorvaneAllocator(MemLabelId label) : m_Label(label) {}

    // Null when memory ran out.
    void* Allocate(size_t size, size_t alignment)
    {
        return AllocateWithLabel(size, alignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    }
    // Null is ignored.
    void Deallocate(void* pointer)
    {
        if (pointer != nullptr)
            FreeWithLabel(pointer, m_Label);
    }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

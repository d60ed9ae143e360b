#pragma once

#include "Platform/GIKit/GIKitMemory.h"

// The engine's allocation hook for the GI kit: every kit block is an engine block with memory
// label "GI". Install it (GIKit::SetAllocator) before the first kit object is made and keep it
// until the last is freed.
class GIKitAllocator final : public GIKit::IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) override;
    void Free(void* pointer, const char* file, int line, const char* description) override;
};

#include "Runtime/Lighting/RealtimeGI/GIKitAllocator.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

void* GIKitAllocator::Allocate(size_t size, size_t alignment, const char* file, int line, const char*)
{
    // The kit handles a failed allocation itself, so no out-of-memory report here.
    return AllocateWithLabel(size, alignment < kDefaultMemoryAlignment ? size_t(kDefaultMemoryAlignment) : alignment, kMemGI,
                             kAllocateOptionReturnNullIfOutOfMemory, file, line);
}

void GIKitAllocator::Free(void* pointer, const char*, int, const char*)
{
    FreeWithLabel(pointer, kMemGI);
}

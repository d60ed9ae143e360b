#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

// Options word of an allocation request.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // A failure returns null silently, without the out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

enum { kDefaultMemoryAlignment = 16 };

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
    return AllocateWithLabelNew(size, label, unused, alignment, file, line);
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

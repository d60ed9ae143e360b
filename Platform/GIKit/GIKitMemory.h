#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Every block the kit allocates, and every kit object the host allocates for it, goes through
// one allocation hook, so the host accounts for all of it.
namespace GIKit
{
class IAllocator
{
public:
    // Null when the block cannot be had. file, line and description name the request.
    virtual void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) = 0;
    // Null does nothing.
    virtual void Free(void* pointer, const char* file, int line, const char* description) = 0;

protected:
    ~IAllocator() = default;
};

// Installs the hook; null puts back the kit's own (the system heap). The host installs its hook
// before it makes any kit object and keeps it until the last one is freed. The hook is borrowed.
void SetAllocator(IAllocator* allocator);
IAllocator& GetAllocator();

void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description);
void Free(void* pointer, const char* file, int line, const char* description);

// Constructs a T in a hook block; null when the block cannot be had.
template<class T, class... Args>
T* New(const char* file, int line, const char* description, Args&&... args)
{
    void* memory = Allocate(sizeof(T), alignof(T), file, line, description);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void Delete(T* object, const char* file, int line, const char* description)
{
    if (object == nullptr)
        return;
    object->~T();
    Free(object, file, line, description);
}

// Standard-container allocator over the hook.
template<class T>
struct StlAllocator
{
    using value_type = T;

    StlAllocator() = default;
    template<class U>
    StlAllocator(const StlAllocator<U>&)
    {}

    T* allocate(size_t count)
    {
        void* memory = Allocate(count * sizeof(T), alignof(T), __FILE__, __LINE__, "GIKit container");
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { Free(pointer, __FILE__, __LINE__, "GIKit container"); }

    template<class U>
    bool operator==(const StlAllocator<U>&) const
    {
        return true;
    }
    template<class U>
    bool operator!=(const StlAllocator<U>&) const
    {
        return false;
    }
};
} // namespace GIKit

#define GIKIT_NEW(Type, description, ...) GIKit::New<Type>(__FILE__, __LINE__, description __VA_OPT__(, ) __VA_ARGS__)
#define GIKIT_DELETE(object, description) GIKit::Delete(object, __FILE__, __LINE__, description)

#pragma once

// The heaps' hooks into AddressSanitizer, empty in other builds. gcc says the sanitizer is on
// through __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZOLVA_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_HEAP_SANITIZED 1
#endif
#endif

#if defined(ZOLVA_HEAP_SANITIZED)
#include <sanitizer/asan_interface.h>
// For code that keeps its own records inside memory it poisons.
#define ZOLVA_HEAP_UNCHECKED __attribute__((no_sanitize("address")))
// For the smallest accesses to poisoned memory from code that may be inlined: out of line here,
// as code inlined into an instrumented function is instrumented there.
#define ZOLVA_HEAP_UNCHECKED_ACCESS __attribute__((no_sanitize("address"), noinline))
#define ZOLVA_HEAP_POISON(ptr, size) ASAN_POISON_MEMORY_REGION((ptr), (size))
#define ZOLVA_HEAP_UNPOISON(ptr, size) ASAN_UNPOISON_MEMORY_REGION((ptr), (size))
#else
#define ZOLVA_HEAP_UNCHECKED
#define ZOLVA_HEAP_UNCHECKED_ACCESS __attribute__((always_inline))
// Unevaluated: a size read from memory would otherwise still be loaded.
#define ZOLVA_HEAP_POISON(ptr, size) ((void)sizeof(ptr), (void)sizeof(size))
#define ZOLVA_HEAP_UNPOISON(ptr, size) ((void)sizeof(ptr), (void)sizeof(size))
#endif

// ThreadSanitizer replaces the operators new and delete itself: the engine's global ones then give
// way (MemoryManager.cpp).
#if defined(__SANITIZE_THREAD__)
#define ZOLVA_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZOLVA_THREAD_SANITIZED 1
#endif
#endif

// Whether the engine's global operators new and delete serve the process.
#if defined(ZOLVA_THREAD_SANITIZED)
inline constexpr bool kEngineServesGlobalNew = false;
#else
inline constexpr bool kEngineServesGlobalNew = true;
#endif

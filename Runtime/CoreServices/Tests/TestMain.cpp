#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/HeapSanitizer.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZOLVA_ADDRESS_SANITIZER)
// The out-of-memory tests ask for impossible sizes and expect null, not a sanitizer stop.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
#if defined(ZOLVA_THREAD_SANITIZED)
// The same for ThreadSanitizer's allocator.
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The default allocators, as the runtime start-up installs them; the start-up table is left
    // to the tests that exercise it. No clean-up: gtest's statics are destroyed after main,
    // and blocks freed once the allocators are torn down are left alone (reported as leaks).
    InitializeThreadTempAllocator();
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"

#if defined(__SANITIZE_ADDRESS__)
// The out-of-memory tests ask for impossible sizes and expect null, not a sanitizer stop.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeRuntime();
    // No CleanupRuntime: gtest's statics are destroyed after main, and blocks freed once the
    // allocators are torn down are left alone, which the leak checker would report.
    return RUN_ALL_TESTS();
}

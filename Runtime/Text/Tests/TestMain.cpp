#include <gtest/gtest.h>

#include "Runtime/Text/Tests/FontTestSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZOLVA_ADDRESS_SANITIZER)
// The font memory test asks for an impossible size and expects null, not a sanitizer stop.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartFontClasses();
    const int result = RUN_ALL_TESTS();
    StopFontClasses();
    return result;
}

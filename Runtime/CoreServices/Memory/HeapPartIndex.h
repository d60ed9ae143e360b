#pragma once

#include <cstdint>

// Which part of a parted heap (DynamicHeapAllocator) the calling thread works in. A thread is
// given a part no other live thread holds while there is one, and gives it back when it exits, so
// threads that come and go do not end up sharing a part with a long-lived one; past
// kHeapPartCount live threads the parts are shared round robin.
enum
{
    kHeapPartCount = 8
};

// Initial-exec, as the small-block heap's thread slots: the engine's code lives in executables, and
// the general model's lookup is a call on every allocation.
inline thread_local uint32_t t_HeapPart __attribute__((tls_model("initial-exec"))) = UINT32_MAX;

// The first call of a thread: picks its part.
uint32_t ClaimHeapPart();

inline uint32_t GetHeapPart()
{
    uint32_t part = t_HeapPart;
    return part != UINT32_MAX ? part : ClaimHeapPart();
}

#pragma once

#include <cstdint>

namespace GIKit
{
// The identity of every kit object: two unsigned 64-bit words, ordered by the first word, then
// the second.
struct Guid
{
    uint64_t a = 0;
    uint64_t b = 0;

    friend bool operator==(const Guid& l, const Guid& r) { return l.a == r.a && l.b == r.b; }
    friend bool operator!=(const Guid& l, const Guid& r) { return !(l == r); }
    friend bool operator<(const Guid& l, const Guid& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; }
};

// Kit objects handed across the interface are released, never deleted, by their holder: the
// object frees itself through whatever allocated it.
class IReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IReleasable() = default;
};

class NonCopyable
{
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};
} // namespace GIKit

#pragma once

// PhysicsKit's base: the version, error codes, the allocator and error callbacks, the kit object
// every kit allocation derives from, the process's one foundation, and the value types of poses.
//
// Memory. Creating the foundation routes every Bullet block and every kit object through the
// allocator callback; the routing stays until the foundation is released, which the kit refuses
// while any other kit block is alive.
//
// Errors. Bullet reports nothing, so the kit checks its inputs where they enter (non-finite
// values, negative friction, the material limit, calls that change a scene during a step) and
// reports to the error callback with the codes below; the call then does nothing and returns
// null or false.

#include <cstddef>
#include <cstdint>

namespace PhysicsKit
{
constexpr uint32_t kVersion = 0x03030100;

enum ErrorCode : int
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128
};

// Every kit allocation; blocks must be 16-byte aligned.
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

// Every kit report; may be called from any thread that runs kit code.
class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(ErrorCode code, const char* message, const char* file, int line) = 0;
};

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// A rigid pose: rotate by q, then translate by p.
struct Transform
{
    Quat q;
    Vec3 p;
};

struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

// Kit objects come from the kit's allocator; release them through their own release call.
class KitObject
{
public:
    // Null when the allocator fails; the new-expression then constructs nothing.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pointer);

protected:
    KitObject() = default;
    ~KitObject() = default;
};

// The process's one foundation: holds the callbacks until released.
class Foundation : public KitObject
{
public:
    // Refuses (and reports, when possible) a second foundation or another version.
    static Foundation* create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
    // Refused while another kit block is alive: Bullet would free it through the wrong allocator.
    bool release();
    AllocatorCallback& getAllocatorCallback() const { return m_Allocator; }
    ErrorCallback& getErrorCallback() const { return m_Errors; }

private:
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator),
                                                                      m_Errors(errors) {}
    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
};

// Reports through the foundation's error callback (nothing without a foundation).
void ReportError(ErrorCode code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
} // namespace PhysicsKit

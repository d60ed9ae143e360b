#pragma once

#include <exception>
#include <type_traits>

#include "Runtime/CoreServices/Logging/LogAssert.h"

// Managed exceptions raised by engine code for the managed caller of an internal call.
//
// A raise formats its message into a kScriptingExceptionMessageSize buffer (longer messages are cut at a
// character boundary), makes the exception pending on the thread and unwinds to the internal call's
// shim with a ScriptingExceptionMarker: destructors of the engine function's locals run on the way, and
// the runtime throws the pending exception once the shim returns to managed code. No C++ exception ever
// crosses managed frames. A raise therefore only works inside a function registered through
// ScriptingInternalCallShim, and holds no lock and no raw allocation at that point.

enum
{
    kScriptingExceptionMessageSize = 5120
};

struct ScriptingExceptionMarker
{};

// Any class of the core library, given by namespace and name.
[[noreturn]] void RaiseExceptionByName(const char* nameSpace, const char* name, const char* format, ...) ZOLVA_PRINTF_FORMAT(3, 4);
// ZolvaEngine.ZolvaException of the loaded ZolvaEngine assembly.
[[noreturn]] void RaiseZolvaException(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseArgumentException(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseSecurityException(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);
// A null-reference exception with an empty message, for a null or destroyed engine object.
[[noreturn]] void RaiseNullReferenceForWrapper();

// Raise a null-reference exception "(null)" when the argument is null; otherwise return it.
template<class T>
T* ThrowIfNullPointer(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}

template<class T>
T ThrowIfNullHandle(T handle)
{
    if (!handle)
        RaiseNullReferenceException("(null)");
    return handle;
}

// Makes a native exception that reached an internal call's shim pending as a managed one:
// std::bad_alloc as System.OutOfMemoryException, any other std::exception as ZolvaException with its
// what() text, and anything else (null) as a ZolvaException saying so. Does not throw.
void SetPendingExceptionForNativeFailure(const std::exception* error) noexcept;

// The entry point the runtime calls for an internal call bound to Function: it catches the raise marker
// and every other C++ exception (std::bad_alloc from operator new included), since none may unwind
// into managed frames, and returns a zero result, after which the runtime throws the pending managed
// exception.
template<auto Function>
struct ScriptingInternalCallShim;

template<class Result, class... Args, Result (*Function)(Args...)>
struct ScriptingInternalCallShim<Function>
{
    static Result Call(Args... args)
    {
        try
        {
            return Function(args...);
        }
        catch (const ScriptingExceptionMarker&)
        {
        }
        catch (const std::exception& error)
        {
            SetPendingExceptionForNativeFailure(&error);
        }
        catch (...)
        {
            SetPendingExceptionForNativeFailure(nullptr);
        }
        if constexpr (!std::is_void_v<Result>)
            return Result();
    }
};

// The function to hand to ScriptingRegisterInternalCall for an engine function.
template<auto Function>
const void* ScriptingInternalCallEntry()
{
    return reinterpret_cast<const void*>(&ScriptingInternalCallShim<Function>::Call);
}

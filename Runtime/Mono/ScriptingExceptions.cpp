/*
 * Raises managed exceptions from native code. The raising functions format a message into a
 * fixed-size buffer, make the exception pending in the Mono runtime, then throw a C++ marker that
 * unwinds the native frames. SetPendingExceptionForNativeFailure covers the reverse case, a C++
 * exception already caught, so it only sets the pending exception and returns.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Cuts a trailing partial UTF-8 sequence: the runtime refuses invalid UTF-8 and would drop the message.
void TrimPartialCharacter(char* message)
{
    // Walks back over continuation bytes to the last lead byte, then compares the length it
    // announces with the bytes present. A message ending in E2 82 has a lead announcing 3 bytes
    // but holds 2, so it is cut before E2. A complete last character is left alone.
    size_t length = strlen(message);
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(message[start - 1]) & 0xc0) == 0x80)
        --start;
    // Reached for an empty message or one made of continuation bytes alone; there is no lead byte
    // to judge by.
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(message[start - 1]);
    size_t expected = 1;
    if ((lead & 0xe0) == 0xc0)
        expected = 2;
    else if ((lead & 0xf0) == 0xe0)
        expected = 3;
    else if ((lead & 0xf8) == 0xf0)
        expected = 4;
    if (lead >= 0x80 && length - (start - 1) < expected)
        message[start - 1] = '\0';
}

// The buffer is taken by reference to array, so sizeof gives its full size and not that of a
// pointer. vsnprintf cuts a long message by bytes, possibly inside a character, so the trim has to
// follow it.
void FormatMessage(char (&message)[kScriptingExceptionMessageSize], const char* format, va_list args)
{
    vsnprintf(message, sizeof(message), format, args);
    TrimPartialCharacter(message);
}

void SetPendingWithMessage(ScriptingImage* image, const char* nameSpace, const char* name, const char* message)
{
    // The null test comes first because the class lookup needs an image. The fallback keeps the
    // message and changes just the exception's type.
    if (image == nullptr || mono_class_from_name(image, nameSpace, name) == nullptr)
    {
        ErrorStringMsg("Exception class %s.%s not found; raising System.Exception", nameSpace, name);
        image = mono_get_corlib();
        nameSpace = "System";
        name = "Exception";
    }
    ScriptingException* exception = mono_exception_from_name_msg(image, nameSpace, name, message);
    // The 1 lets this exception replace one that is already pending.
    mono_runtime_set_pending_exception(exception, 1);
}

[[noreturn]] void RaiseWithMessage(ScriptingImage* image, const char* nameSpace, const char* name, const char* message)
{
    // Must come before the throw, as the marker is thrown with neither type nor message.
    SetPendingWithMessage(image, nameSpace, name, message);
    throw ScriptingExceptionMarker();
}

// Finds the engine assembly only if it is already loaded; it does not load it. A found image is
// kept for later calls, while a miss is looked up again next time and meanwhile falls back to
// System.Exception.
ScriptingImage* EngineImage()
{
    static ScriptingImage* s_Image = nullptr;
    if (s_Image == nullptr)
    {
        MonoAssemblyName* name = mono_assembly_name_new("ZolvaEngine");
        ScriptingAssembly* assembly = mono_assembly_loaded(name);
        mono_assembly_name_free(name);
        s_Image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    return s_Image;
}
}

// Expands to declarations in the calling function, so message is still there for the raise that
// follows. It needs a last named parameter called format, and va_end has run before anything
// throws.
#define FORMAT_EXCEPTION_MESSAGE(message)         \
    char message[kScriptingExceptionMessageSize]; \
    va_list args;                                 \
    va_start(args, format);                       \
    FormatMessage(message, format, args);         \
    va_end(args)

void RaiseExceptionByName(const char* nameSpace, const char* name, const char* format, ...)
{
    FORMAT_EXCEPTION_MESSAGE(message);
    // The class is searched in the core library alone; a name from another assembly ends up as
    // System.Exception.
    RaiseWithMessage(mono_get_corlib(), nameSpace, name, message);
}

void RaiseZolvaException(const char* format, ...)
{
    FORMAT_EXCEPTION_MESSAGE(message);
    RaiseWithMessage(EngineImage(), "ZolvaEngine", "ZolvaException", message);
}

void RaiseNullReferenceException(const char* format, ...)
{
    FORMAT_EXCEPTION_MESSAGE(message);
    RaiseWithMessage(mono_get_corlib(), "System", "NullReferenceException", message);
}

void RaiseArgumentException(const char* format, ...)
{
    FORMAT_EXCEPTION_MESSAGE(message);
    RaiseWithMessage(mono_get_corlib(), "System", "ArgumentException", message);
}

void RaiseSecurityException(const char* format, ...)
{
    FORMAT_EXCEPTION_MESSAGE(message);
    RaiseWithMessage(mono_get_corlib(), "System.Security", "SecurityException", message);
}

void SetPendingExceptionForNativeFailure(const std::exception* error) noexcept
{
    // Tested first because bad_alloc is a std::exception as well and would otherwise be reported
    // as a ZolvaException. A null error makes the cast null too and falls through to the last
    // case.
    if (dynamic_cast<const std::bad_alloc*>(error) != nullptr)
        SetPendingWithMessage(mono_get_corlib(), "System", "OutOfMemoryException", error->what());
    else if (error != nullptr)
        SetPendingWithMessage(EngineImage(), "ZolvaEngine", "ZolvaException", error->what());
    else
        SetPendingWithMessage(EngineImage(), "ZolvaEngine", "ZolvaException", "An internal call failed with a native exception of unknown type");
}

void RaiseNullReferenceForWrapper()
{
    RaiseWithMessage(mono_get_corlib(), "System", "NullReferenceException", "");
}

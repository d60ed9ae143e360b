#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Mono/ScriptingTypes.h"

class AsyncOperation;
class Object;

// The one managed runtime of the bindings test process: booted with every binding registered,
// ZolvaEngine.dll and BindingsTests.dll open and a scripting manager awake.
namespace BindingsTest
{
ScriptingImage* EngineImage();
ScriptingImage* TestImage();

// Calls a static method of a class in BindingsTests.dll's "BindingsTests" namespace; the managed
// exception, when one escapes, goes to exception (the result is then null).
ScriptingObject* Call(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception);
// The same, failing the test on an exception.
ScriptingObject* CallOk(const char* className, const char* method, std::vector<void*> arguments);

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}

// The unboxed result of a static call that must not throw.
template<class R>
R Value(const char* klass, const char* method, std::vector<void*> arguments)
{
    return Unbox<R>(CallOk(klass, method, std::move(arguments)));
}

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The native operation an AsyncOperation wrapper points at.
inline AsyncOperation*& OperationField(ScriptingObject* wrapper)
{
    return *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}

// The object's managed wrapper, made on first use.
ScriptingObject* Wrap(Object* object);
// A new managed string of the text; null for null.
ScriptingString* Str(const char* text);
std::string ToString(ScriptingObject* string);

// Equal bit for bit, or both NaN.
inline bool Same(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    uint32_t ba, bb;
    memcpy(&ba, &a, 4);
    memcpy(&bb, &b, 4);
    return ba == bb;
}

// A matrix from its 16 floats in storage order (column by column).
inline Matrix4x4f MatrixFrom(std::initializer_list<float> values)
{
    Matrix4x4f m;
    size_t i = 0;
    for (float v : values)
        m.m_Data[i++] = v;
    return m;
}

// Every float of two records the same by Same.
template<class T>
::testing::AssertionResult SameFloats(const T& actual, const T& expected)
{
    constexpr size_t count = sizeof(T) / sizeof(float);
    float a[count], e[count];
    memcpy(a, &actual, sizeof(T));
    memcpy(e, &expected, sizeof(T));
    for (size_t i = 0; i < count; ++i)
    {
        if (!Same(a[i], e[i]))
            return ::testing::AssertionFailure() << "float " << i << ": " << a[i] << " != " << e[i];
    }
    return ::testing::AssertionSuccess();
}
// "Namespace.Class: message" of an exception; "<none>" for null.
std::string Describe(ScriptingException* exception);
}

// One recorded log entry.
struct BindingsLogEntry
{
    std::string text;
    std::string file;
    int line;
    int mode;
    int instanceID;
};

// Records every log entry and silences the console while it lives. One at a time.
class BindingsLogRecorder
{
public:
    BindingsLogRecorder();
    ~BindingsLogRecorder();
    BindingsLogRecorder(const BindingsLogRecorder&) = delete;
    BindingsLogRecorder& operator=(const BindingsLogRecorder&) = delete;

    std::vector<BindingsLogEntry> entries;
};

#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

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

std::string ToString(ScriptingObject* string);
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

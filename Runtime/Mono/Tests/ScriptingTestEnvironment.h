#pragma once

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

// The one runtime of the test process: booted before the first test, shut down after the last.
namespace ScriptingTest
{
ScriptingImage* Image();
ScriptingImage* EngineImage();
// A class of the engine assembly's "ZolvaEngine" namespace, or null.
ScriptingClass* EngineClass(const char* name);
// A class of the test assembly's "ScriptingTests" namespace; fails the test when absent.
ScriptingClass* Class(const char* name);
ScriptingClass* CoreClass(const char* nameSpace, const char* name);
// Invokes a static method of a test class by name and parameter count.
ScriptingObject* InvokeStatic(const char* className, const char* method, int parameterCount, void** arguments, ScriptingException** exception);
template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}
// The exception's Message property.
std::string ExceptionMessage(ScriptingException* exception);
}

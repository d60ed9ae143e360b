#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// The one managed runtime of the UI bindings' tests: the canvas classes with the object model,
// every internal call registered, ZolvaEngine.dll and UIBindingsTests.dll open. It boots once per
// process (see TestMain.cpp).
namespace UIBindingsHost
{
// Calls a static method of UIBindingsTests.UICalls; an escaping managed exception goes to exception.
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception);
// The same, failing the test on an exception.
ScriptingObject* CallOk(const char* method, std::vector<void*> arguments = {});
// "Namespace.Class: message" of an exception; "<none>" for null.
std::string Describe(ScriptingException* exception);
ScriptingImage* EngineImage();

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}
} // namespace UIBindingsHost

#pragma once

#include <string>
#include <vector>

#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace AudioBindingsHost
{
// Calls a static method of AudioBindingsTests.AudioCalls; an escaping managed exception goes to
// exception (the result is then null).
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception);
// The same for a static method of another class of the "AudioBindingsTests" namespace.
ScriptingObject* CallIn(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception);
// A class of the "AudioBindingsTests" namespace.
ScriptingClass* TestClass(const char* className);
// "Namespace.Class" of an exception; "<none>" for null.
std::string ExceptionClass(ScriptingException* exception);

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}
} // namespace AudioBindingsHost

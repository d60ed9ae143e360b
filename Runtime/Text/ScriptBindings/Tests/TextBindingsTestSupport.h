#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace TextBindingsTest
{
// Calls a static method of TextBindingsTests.TextCalls; an escaping managed exception goes to
// exception (the result is then null).
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception);
// ZolvaEngine.dll, opened by the runtime.
ScriptingImage* EngineImage();

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}
} // namespace TextBindingsTest

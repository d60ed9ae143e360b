#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The one managed runtime of the GUI bindings' tests: the scripting, texture, shader and font
// classes, every internal call registered, the GUI state up, ZolvaEngine.dll and GUIBindingsTests.dll
// open, and the built game bundle's built-in resources (the default skin among them) loadable. It
// boots once per process (see TestMain.cpp).
namespace GUIBindingsHost
{
// Calls a static method of a class of GUIBindingsTests, failing the test on an escaping exception.
ScriptingObject* Call(const char* method, std::vector<void*> arguments = {}, const char* className = "GUICalls");
std::string CallForString(const char* method, std::vector<void*> arguments = {}, const char* className = "GUICalls");
ScriptingImage* EngineImage();
// While set, the style line-height call answers this height instead of measuring.
void OverrideLineHeight(const float* height);

template<class T>
T Unbox(ScriptingObject* boxed)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}

// The native record a managed GUI wrapper holds in its first field.
template<class Record>
Record* RecordOf(ScriptingObject* wrapper)
{
    return *reinterpret_cast<Record**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}
} // namespace GUIBindingsHost

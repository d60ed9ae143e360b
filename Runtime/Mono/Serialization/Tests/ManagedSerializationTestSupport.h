#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
class MonoManager;

// The one runtime of the test process, with a scripting manager whose assemblies are
// "ZolvaEngine.dll" and "ManagedSerializationTests.dll". The field rules compare against the
// fixture assembly's value types and attributes (namespace SerializationFixtures).
namespace FieldTest
{
MonoManager& Manager();
ScriptingClass* Class(const char* name);
// Invokes a static method of a fixture class with object arguments.
ScriptingObject* InvokeStatic(const char* className, const char* method, std::vector<void*> arguments);
std::string StringResult(ScriptingObject* result);
bool BoolResult(ScriptingObject* result);

// A standalone script component of the fixture class with its constructed managed instance;
// destroyed by DestroyBehaviour.
MonoBehaviour* NewBehaviour(const char* className);
void DestroyBehaviour(MonoBehaviour* behaviour);

// The address of a field of a managed object, searched through its bases.
uint8_t* FieldAddress(ScriptingObject* object, const char* name);
template<class T>
T& Field(ScriptingObject* object, const char* name)
{
    return *reinterpret_cast<T*>(FieldAddress(object, name));
}
}

#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

// Managed objects, strings, arrays, method invocation and GC handles.
//
// Engine code stores references into managed fields and array slots with plain stores: the collector
// scans conservatively, never moves objects and needs no write barrier.

// Invocation. The arguments are the pointer array of a ScriptingArguments block (a value-type argument
// is passed as a pointer to its value, a by-reference one as a pointer the callee writes through). A
// managed exception that escapes is caught and returned through exception (the call then returns
// null); a value-type result comes back boxed (value at kScriptingBoxedValueOffset).
ScriptingObject* ScriptingMethodInvoke(ScriptingMethod* method, ScriptingObject* object, void** arguments, ScriptingException** exception);
ScriptingObject* ScriptingInvokeMethodArgs(ScriptingMethod* method, ScriptingObject* object, void** arguments, ScriptingException** exception);

// Allocates a zeroed object without running a constructor; null when the runtime throws.
ScriptingObject* ScriptingObjectNew(ScriptingClass* klass);
// Runs the parameterless constructor the object's class declares (nothing when it has none).
void ScriptingObjectInvokeCtor(ScriptingObject* object, ScriptingException** exception);
ScriptingClass* ScriptingObjectGetClass(ScriptingObject* object);
inline ScriptingObject* ScriptingObjectNull() { return nullptr; }

// The instance ID and native pointer an engine-object wrapper holds; 0 / null for a null wrapper.
int32_t ScriptingObjectGetInstanceID(ScriptingObject* wrapper);
void ScriptingObjectSetInstanceID(ScriptingObject* wrapper, int32_t instanceID);
void* ScriptingObjectGetCachedPtr(ScriptingObject* wrapper);
void ScriptingObjectSetCachedPtr(ScriptingObject* wrapper, void* cachedPtr);

// Strings. Texts are UTF-8; managed strings hold UTF-16 code units.
ScriptingString* ScriptingStringNew(const char* text);
ScriptingString* ScriptingStringNewLength(const char* text, int byteCount);
// "" for null.
std::string ScriptingStringToStdString(ScriptingString* string);
inline std::string ScriptingStringFieldToStdString(ScriptingString* string) { return ScriptingStringToStdString(string); }
inline std::string ScriptingStringArgToStdString(ScriptingString* string) { return ScriptingStringToStdString(string); }
inline bool ScriptingStringIsNull(ScriptingString* string) { return string == nullptr; }

// Arrays (single dimension). The element size argument of ScriptingArrayNew is not used.
ScriptingArray* ScriptingArrayNew(ScriptingClass* elementClass, int elementSize, int length);
// 0 for null.
int ScriptingArrayLength(ScriptingArray* array);
// No range check.
inline void* ScriptingArrayElementAddress(ScriptingArray* array, int index, int elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayHeaderSize + static_cast<intptr_t>(index) * elementSize;
}
inline ScriptingObject** ScriptingArrayElementRef(ScriptingArray* array, int index)
{
    return static_cast<ScriptingObject**>(ScriptingArrayElementAddress(array, index, kScriptingReferenceSize));
}
inline void ScriptingArraySetRef(ScriptingArray* array, int index, ScriptingObject* object)
{
    *ScriptingArrayElementRef(array, index) = object;
}
inline ScriptingString* ScriptingArrayGetString(ScriptingArray* array, int index)
{
    return static_cast<ScriptingString*>(*ScriptingArrayElementRef(array, index));
}
inline ScriptingObject* ScriptingArrayGetSystemType(ScriptingArray* array, int index)
{
    return *ScriptingArrayElementRef(array, index);
}
ScriptingArray* ScriptingArrayFromObjects(ScriptingObject* const* objects, int count, ScriptingClass* klass);

// Prepares a System.Collections.Generic.List to receive count results in place: its item array is
// replaced by a new array of elementClass when shorter than count, its count is set and its version
// advanced. Answers the item array, whose elements 0 to count - 1 the caller then writes; null, after
// logging "<caller>: the result list of class <name> is not a System.Collections.Generic.List",
// for an object of any other class. The list's fields are found by name: their offsets differ
// between class libraries.
ScriptingArray* PrepareScriptingListForResults(ScriptingObject* list, ScriptingClass* elementClass, int elementSize, int count,
                                               const char* caller);

// GC handles. A handle keeps its object alive and in place until freed; it may be created and freed
// from any attached thread.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObject* object);
ScriptingObject* ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
// A full collection.
void ScriptingCollectGarbage();

// The managed object cached in a native record's handle slot. The slot must be the first member of the
// record: a new object's first field is set to the record's address. A live target is returned as is;
// a dead handle is freed, then a new object of the class is allocated and a handle to it stored in the
// slot. Null slot gives null.
ScriptingObject* GetCachedScriptingObject(ScriptingGCHandle* slot, ScriptingClass* klass);

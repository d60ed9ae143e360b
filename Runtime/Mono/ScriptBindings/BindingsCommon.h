#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/ScriptingWrappers.h"

class Object;

// The shared shape of the engine functions behind the managed API's internal calls.
//
// An engine function receives the managed arguments as they are: engine objects as their wrappers,
// value types through pointers into managed memory (by-reference parameters) or by value, strings and
// arrays as managed references, booleans as bytes. It is registered through ScriptingInternalCallEntry,
// whose shim turns a raise into the managed exception the caller sees, so a binding holds no lock and
// no raw allocation at the point of a raise: engine strings and scratch arrays live in locals.
// Bindings run on the main thread, where scripts run.

// A managed boolean crossing a call: any non-zero byte is true; results are 0 or 1.
using ScriptingBool = uint8_t;

inline ScriptingBool ToScriptingBool(bool value)
{
    return value ? 1 : 0;
}

// The engine object behind a wrapper, read from its cached native pointer. A null wrapper, or the
// wrapper of a destroyed object, raises the null-reference exception with an empty message and does
// not return. The wrapper's managed type vouches for the class; it is not checked again.
template<class T>
T& ScriptingObjectToEngineObject(ScriptingObject* wrapper)
{
    void* native = ScriptingObjectGetCachedPtr(wrapper);
    if (native == nullptr)
        RaiseNullReferenceForWrapper();
    return *static_cast<T*>(static_cast<Object*>(native));
}

// The engine object behind an optional argument: null for a null or destroyed wrapper.
template<class T>
T* ScriptingObjectToEngineObjectOrNull(ScriptingObject* wrapper)
{
    return static_cast<T*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(wrapper)));
}

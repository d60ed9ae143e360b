#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Gradient.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"

// AnimationCurve, Gradient, RectOffset and GUIStyle are managed classes whose data lives in an engine
// value the managed object owns: its first field, right after the object header, points at it (the
// constructor makes it). Script fields of these types are transferred through a temporary engine
// value that these conversions fill from, and copy back into, the managed object.

template<class T>
inline constexpr bool kIsEngineBackedValue = std::is_same_v<T, AnimationCurve> || std::is_same_v<T, Gradient> ||
                                             std::is_same_v<T, RectOffset> || std::is_same_v<T, GUIStyle>;

// A new instance of klass with its parameterless constructor run; an escaped exception is logged.
ScriptingObject* NewConstructedManagedObject(ScriptingClass* klass);

// The engine value behind a managed object; null for a null object or one without its engine value
// (its constructor failed).
template<class Value>
Value* GetEngineValue(ScriptingObject* object)
{
    if (object == nullptr)
        return nullptr;
    return *reinterpret_cast<Value**>(reinterpret_cast<uint8_t*>(object) + kScriptingObjectHeaderSize);
}

// value = the engine value behind slot. A null slot first receives a new constructed object of klass;
// slot is the caller's copy, so a field it was read from stays null.
template<class Value>
void ManagedToEngineValue(ScriptingClass* klass, ScriptingObject*& slot, Value& value)
{
    if (slot == nullptr)
        slot = NewConstructedManagedObject(klass);
    if (const Value* engine = GetEngineValue<Value>(slot))
        value = *engine;
}

// The engine value behind slot = value. A null slot first receives a new constructed object of
// klass, which the caller stores.
template<class Value>
void EngineToManagedValue(ScriptingClass* klass, const Value& value, ScriptingObject*& slot)
{
    if (slot == nullptr)
        slot = NewConstructedManagedObject(klass);
    if (Value* engine = GetEngineValue<Value>(slot))
        *engine = value;
}

// Tells a style filled from data that its engine record changed: "InternalOnAfterDeserialize" of
// styleClass or a base, when it has one; an escaped exception is logged.
void InvokeOnAfterDeserialize(ScriptingObject* style, ScriptingClass* styleClass);

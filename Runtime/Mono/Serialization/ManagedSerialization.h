#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/InstanceID.h"

class CheckedReader;
class MonoScriptCache;
class NativeStreamReader;
class NativeStreamWriter;
class PPtrRemapper;
class SwappedStreamReader;
class TypeTreeBuilder;

// Serialization of the fields of managed objects: every transfer pass reaches the serialized fields
// of a script's managed instance through one flat command list per script class and pass. The lists
// are built from the class's fields once, cached in the class's MonoScriptCache and replayed for
// every object of the class.
//
// Which fields are serialized: instance fields that are public, or carry SerializeField, or belong to
// a class marked SerializePrivateVariables; never static, readonly or NonSerialized ones, delegates or
// names holding '.'. Types: the primitives, strings, enums over int and byte, the engine value types
// (Vector2/3/4, Rect, Quaternion, Matrix4x4, Bounds, Color, Color32, LayerMask), the engine-backed
// classes (AnimationCurve, Gradient, RectOffset, GUIStyle: stored as the engine value they own),
// references to engine objects, serializable classes and structs of the project's assemblies (nested
// up to depth 8), and single-dimension arrays and List<T> of all of these.

// One entry point per pass, called by MonoBehaviour's transfers after the behaviour's own fields,
// with its managed instance, the script class and the class's script cache (may be null: the list is
// then built for this run only). Every field is transferred in place inside instance.
void RunManagedCommands(NativeStreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache);
void RunManagedCommands(SwappedStreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache);
void RunManagedCommands(NativeStreamWriter& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache);
void RunManagedCommands(CheckedReader& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache);
void RunManagedCommands(TypeTreeBuilder& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache);
void RunManagedCommands(PPtrRemapper& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache);

// The managed wrapper of the object with this instance ID, or null (0, or an object that cannot be
// found). With transferFlags 0 the ID is resolved like a PPtr on the main thread; with any flag set
// (a read from a file, possibly on the loading thread) only the live objects and the persistent
// manager's threaded load are consulted.
ScriptingObject* GetScriptingWrapperForInstanceID(InstanceID instanceID, uint32_t transferFlags);

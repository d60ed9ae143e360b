#pragma once

#include "Runtime/ObjectModel/InstanceID.h"

class Object;
struct ScriptingObject;

// What the collection needs of the managed runtime's heap, installed by the scripting layer.
// Without it no managed object is scanned, so only native roots keep assets alive.
struct ManagedLivenessHooks
{
    using MarkCallback = void (*)(ScriptingObject* wrapper, void* userData);

    // Starts a scan that reports every engine-object wrapper it reaches through callback; the
    // result is the scan's state, passed to the calls below.
    void* (*begin)(int maxCount, MarkCallback callback, void* userData) = nullptr;
    void (*scanStatics)(void* state) = nullptr;
    void (*scanFromRoot)(ScriptingObject* root, void* state) = nullptr;
    void (*finish)(void* state) = nullptr;
    InstanceID (*getInstanceID)(ScriptingObject* wrapper) = nullptr;
    // Scans from the managed objects a script component references besides its own instance.
    void (*scanAdditionalReferences)(Object& scriptComponent, void* state) = nullptr;
    // Lets a script component that is about to be unloaded react.
    void (*notifyBeforeUnload)(Object& scriptComponent) = nullptr;
};
void SetManagedLivenessHooks(const ManagedLivenessHooks& hooks);

// A class's own list of the references the collection follows from its objects, in place of every
// reference its remap pass reports. The visit calls mark(instanceID, scan) once per reference; for
// a component the collection itself first follows the game object of a persistent one. Classes of
// higher subsystems register theirs when their class initialises and unregister when it cleans
// up. Main thread, outside a collection.
using UnusedObjectMarkFunction = void (*)(InstanceID instanceID, void* scan);
using UnusedObjectVisitFunction = void (*)(Object& object, UnusedObjectMarkFunction mark, void* scan);
void RegisterUnusedObjectVisit(int classID, UnusedObjectVisitFunction visit);
void UnregisterUnusedObjectVisit(int classID);

// Deletes every engine object that nothing in use reaches: roots are the scene's components, the
// project managers, objects whose hide flag 32 is set, what managed code reaches (with
// managedScan) and the objects held by a ScopedUnloadRoot. Main thread only, while no load runs.
// A collection during which objects appear (a load) reports it and deletes nothing.
void UnloadUnusedObjects(bool managedScan);

// Keeps an object alive across collections while native code holds it by pointer: the scan sees
// references stored in objects and in managed memory, never a C++ local. Main thread.
class ScopedUnloadRoot
{
public:
    explicit ScopedUnloadRoot(const Object* object);
    ~ScopedUnloadRoot();
    ScopedUnloadRoot(const ScopedUnloadRoot&) = delete;
    ScopedUnloadRoot& operator=(const ScopedUnloadRoot&) = delete;

private:
    InstanceID m_InstanceID;
};

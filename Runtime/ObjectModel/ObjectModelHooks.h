#pragma once

#include <cstdint>
#include <string>

#include "Runtime/ObjectModel/InstanceID.h"

class Object;
struct ScriptingObject;

// The object model's view of the persistent manager. The loading layer installs these at
// start-up; until then (and in programs without it) no object belongs to a file, so every
// query answers "unknown" and nothing is loaded: an entry left empty does nothing.
struct PersistentManagerHooks
{
    // Forgets the ID's file identity; mode 1 also records the object as destroyed in its file.
    void (*makeObjectUnpersistent)(InstanceID instanceID, int mode) = nullptr;
    // Loads (and integrates) the object of a positive ID; null when it names no file object.
    Object* (*loadObjectChecked)(InstanceID instanceID) = nullptr;
    // Loads without integrating, for use off the main thread.
    Object* (*loadObjectThreaded)(InstanceID instanceID) = nullptr;
    Object* (*findObjectAwaitingIntegration)(InstanceID instanceID) = nullptr;
    bool (*isObjectAvailable)(InstanceID instanceID) = nullptr;
    void (*instanceIDToFileIdentifier)(InstanceID instanceID, SerializedLocation& out) = nullptr;
    void (*fileIDToInstanceID)(const SerializedLocation& location, InstanceID& out) = nullptr;
    // The path name of the file holding the ID's object and its path ID; false when none does.
    bool (*instanceIDToPathName)(InstanceID instanceID, std::string& pathName, int64_t& pathID) = nullptr;
};

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks);
const PersistentManagerHooks& GetPersistentManagerHooks();
// Whether loadObjectThreaded is installed; without it a threaded lookup finds only the objects in
// memory.
bool CanLoadObjectsThreaded();

// The object model's view of the managed runtime, installed by the scripting layer. Without it
// no object ever gets a managed wrapper, so the unbind path is never reached.
struct ScriptingHooks
{
    uint32_t (*gcHandleNew)(ScriptingObject* object) = nullptr;
    void (*gcHandleFree)(uint32_t handle) = nullptr;
    void (*setCachedPtr)(ScriptingObject* wrapper, Object* native) = nullptr;
    void (*setInstanceID)(ScriptingObject* wrapper, InstanceID instanceID) = nullptr;
};

void SetScriptingHooks(const ScriptingHooks& hooks);
const ScriptingHooks& GetScriptingHooks();

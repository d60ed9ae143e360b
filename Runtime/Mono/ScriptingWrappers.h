#pragma once

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// Managed wrappers of engine objects. A wrapper holds its object's instance ID and native pointer;
// the object holds the wrapper through a strong GC handle until it is destroyed, when the wrapper's
// pointer and ID are cleared so that managed code sees the object as null.

// The object's wrapper, created and bound on first demand; null for a null object, for a script
// component (which makes its own) and for a class without any managed class up its base chain.
ScriptingObject* GetOrCreateScriptingWrapper(Object* object);
// A new, unbound object of the managed class of classID or of its nearest base that has one.
ScriptingObject* InstantiateWrapperForClassID(int classID);
// Binds wrapper to object under the object lock; when the object got a wrapper meanwhile that one
// is returned and the new one is left to the collector.
ScriptingObject* BindScriptingWrapper(ScriptingObject* wrapper, Object* object);
// 0 gives null; otherwise the object (loaded when needed) and its wrapper.
ScriptingObject* InstanceIDToScriptingObject(InstanceID instanceID);

// Gives the object model the runtime calls it needs to keep and release wrappers. Installed while
// a scripting manager is awake.
void InstallScriptingObjectHooks();
void RemoveScriptingObjectHooks();

// Lets the unused-asset collection see which engine objects managed code still reaches, and tell
// script objects it is about to unload them. Installed while a scripting manager is awake.
void InstallManagedLivenessHooks();
void RemoveManagedLivenessHooks();

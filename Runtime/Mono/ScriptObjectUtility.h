#pragma once

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/InstanceID.h"

class GameObject;
class Object;

// Script objects made, found and destroyed on behalf of managed code. Main thread only.

// A new scriptable object of the System.Type's class (bound to its script asset when one is
// loaded), finished as created from code; its managed instance, or null for a null type.
ScriptingObject* CreateScriptableObjectFromType(ScriptingObject* systemType);
// The same for the loaded script asset of that class name; null (logged) when there is no such
// script, it did not compile or it is not a scriptable object.
ScriptingObject* CreateScriptableObjectFromName(const char* className);
// Gives a scriptable object made with the managed constructor its engine object, warning that
// CreateInstance should have been used; nothing for one that already has an engine object.
void CreateScriptableObjectForWrapper(ScriptingObject* wrapper);

// The wrappers of the live objects of the managed type, in instance-ID order: scene objects that
// are active (scriptable objects need no game object), never objects loaded from files or hidden
// from lookups. Null (logged) for a null type or one that does not derive from ZolvaEngine.Object.
ScriptingArray* FindObjectsOfType(ScriptingObject* systemType);
// The object's wrapper (made on first use) when its class is the type or derives from it; null
// otherwise or for a null type.
ScriptingObject* GetScriptingWrapperOfType(Object& object, ScriptingClass* type);

// Destroys the object after delay seconds; with no delay its behaviours stop at once (a game
// object's and its direct children's). Nothing for an ID that resolves to no object.
void DestroyObjectFromScript(InstanceID instanceID, float delay);
void DestroyObjectImmediateFromScript(Object* object);
// Disables every behaviour of the game object, re-reading the component list after each one.
void DisableBehavioursOfGameObject(GameObject& gameObject);

#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;

// A search for components by managed type, filled by the scripting API's GetComponent family.
struct ComponentSearchRequest
{
    GameObject* gameObject = nullptr;
    // The requested System.Type object.
    ScriptingObject* type = nullptr;
    // A System.Collections.Generic.List to fill instead of returning an array; null for none.
    ScriptingObject* resultList = nullptr;
    bool recursive = false;
    bool firstOnly = false;
    bool includeInactive = false;
    // 0 searches the children, 1 the parents (when recursive).
    int32_t direction = 0;
    // The element class of a result array is the requested type; otherwise ZolvaEngine.Component.
    bool typedResult = false;
};

// An engine type matches components of its engine class and subclasses; any other managed type (a
// script class or an interface) matches script components whose class is, derives from or
// implements it. Answers the first match's wrapper (first only), null after filling a result list,
// or else a new array of the matches in visiting order (empty, never null, without a match).
// A null type raises System.ArgumentException, so this runs inside an internal call only.
// Main thread only.
ScriptingObject* GetComponentsImplementation(const ComponentSearchRequest& request);

// The first component of the game object of the type's engine class (or a subclass); types
// without an engine class take the first-only search. Null when nothing matches.
ScriptingObject* GetComponentFastPathImplementation(GameObject& gameObject, ScriptingObject* type);

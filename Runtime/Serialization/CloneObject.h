#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"

class Component;
class Object;

// Deep copies of objects. A game object is copied with its whole transform hierarchy and every
// component; a component is copied with the whole game object that owns it (the answer is the
// copy of that component); any other object is copied alone. Every copy receives its source's
// serialized state through the clone passes, and every reference inside the copies that names a
// copied source names its copy instead; references to anything outside the copied set (assets)
// keep their targets. The hierarchy links are rebuilt directly, never streamed. Main thread only.

// Pairs of {source instance ID, copy instance ID} of one instantiate call; sorted by source ID
// once every copy exists.
using CloneRemapTable = RemapFunctorTempRemapTable::Table;

// Copies source, names the copy "<name>(Clone)" (a component's copy renames its game object) and
// awakens all copies. Null gives null.
Object* InstantiateObject(Object* source);

// Copies and names as InstantiateObject, then places the transform of the copy's game object at
// the world pose. The copies are not awakened: the caller runs AwakeAndActivateClones with the
// same table once it has finished with them.
Object* InstantiateWithPose(Object* source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table);

// Produces the copies, streams and remaps their state; fills table. Null gives null.
Object* CloneObjectImpl(Object* source, CloneRemapTable& table);

// Clears the copies' hide flags and awakens them in one batch, game objects joining their active
// lists; copies destroyed meanwhile are skipped.
void AwakeAndActivateClones(const CloneRemapTable& table);

// The scripting layer binds a script component's copy to its source's script before any state
// is streamed into it. Without it script components are copied as plain components.
using CopyScriptFromFunction = void (*)(Component& copy, Component& source);
void SetCopyScriptFromHook(CopyScriptFromFunction hook);

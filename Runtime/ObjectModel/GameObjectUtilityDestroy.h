#pragma once

#include <string>

#include "Runtime/ObjectModel/GameObject.h"

class Behaviour;

// The deletion of whole hierarchies. The loading layer installs its batched deletion here;
// without it the collected objects are deleted at once on the calling thread, in the order
// given (components before their game object, children before their parent).
struct DestroyHooks
{
    // Takes over at most 256 objects; they must not be used by the caller afterwards.
    void (*commitDeletionBatch)(Object** objects, int count) = nullptr;
    // Called for every game object of a hierarchy that is about to be destroyed.
    void (*willDestroyGameObject)(GameObject& gameObject) = nullptr;
};

void SetDestroyHooks(const DestroyHooks& hooks);
const DestroyHooks& GetDestroyHooks();

// The single entry for destroying an object at once. Refusals (a component others depend on,
// a transform, objects in the middle of activation, a second destruction, destruction inside
// physics or animation callbacks) are logged and leave the object untouched. Null does
// nothing. Main thread only.
void DestroyObjectImmediately(Object* object, bool skipDependencyCheck);
// False (with the reason in error, when given) while another component of its game object
// requires this one, or for a transform.
bool CanRemoveComponent(Component& component, std::string* error);
// Deactivates, marks and deletes the game object with all its children, bottom-up.
void DestroyGameObjectHierarchy(GameObject& gameObject);
// The object as a script component (its class derives from 114), else null.
Behaviour* CastToMonoBehaviour(Object* object);

#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"

class Behaviour;
class MonoScript;
class Transform;

// Searches over the transform tree, the active game-object lists and the component lists.
// Names compare byte-wise and case-sensitively. Main thread only.

// Resolves a "/"-separated path below from: ".." is the parent, a leading "/" searches from
// the roots (GameObject::Find); activeOnly filters only the first level below from. Nesting
// deeper than 2000 resolves to null.
Transform* FindRelativeTransformWithPath(Transform& from, const char* path, bool activeOnly);
// The names from below ancestor down to t joined by "/"; from the root when ancestor is not
// above t; empty for a null t or t == ancestor.
std::string GetPathTo(Transform* t, Transform* ancestor);
// "root/a/b" for a game object or a component; empty for anything else and for null.
std::string GetHierarchyPath(Object* object);
// Scene hierarchy path "root/a/b", or empty when there is no path.
std::string GetHierarchyPathForMessage(Object* object);

// Appends the active game objects with the tag, in the order of the active tagged list.
void CollectActiveGameObjectsWithTag(int tag, std::vector<GameObject*>& result);
// The enabled camera of the first active game object tagged "MainCamera"; null when none.
Behaviour* FindMainCameraComponent();

// Component queries: component-list order; children in sibling order, a game object before its
// children.
Component* GetComponentWithScriptClass(GameObject& gameObject, int classID, MonoScript* script);
Component* GetComponentInParents(GameObject& gameObject, int classID);
void GetComponentsInChildrenActiveOnly(GameObject& gameObject, bool includeInactive, int classID, std::vector<Component*>& result);
void GetComponentsInChildrenByType(GameObject& gameObject, int classID, std::vector<Component*>& result);
void GetComponentsInChildrenExactType(GameObject& gameObject, int classID, std::vector<Component*>& result);

// Sends the message to every game object active when the call starts, by ascending instance
// ID; one that a receiver destroys or deactivates first gets nothing.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageArgument& data);

// "null", or "name (type)" with the script's full name or "ZolvaEngine.<class>".
std::string ObjectToString(Object* object);

struct RemainingTimeEstimate
{
    double seconds;
    double remaining;
    double difference;
};
// From the progress so far and the real-time clock; infinite (or not a number) when done is 0.
RemainingTimeEstimate EstimateRemainingTime(int64_t done, int64_t total, double startSeconds);
// The real-time clock EstimateRemainingTime reads, in seconds.
double GetRealTimeSeconds();

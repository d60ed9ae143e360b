/*
 * Looks up game objects, transforms and components, and builds readable names and paths for them.
 * Path searches start in GameObject::Find, which tries each active game object as the beginning of
 * the path and passes the rest to FindRelativeTransformWithPath; that function recurses through
 * children and parents and can return to Find on a slash, with a shared counter bounding the
 * depth. Component searches walk down through children or up through parents, comparing either
 * exact or derived classes. The rest delivers a message to all active game objects and estimates
 * remaining time.
 */
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
const int kMaxPathNesting = 2000;
const int kMainCameraTag = 5;

// Shared by every path search in progress, including those that pass through Find again. It is a
// plain int, so path searches belong on one thread.
int s_PathNesting = 0;

// Ties the count to scope, so each of the many returns in the path search gives its level back.
struct PathNestingScope
{
    PathNestingScope() { ++s_PathNesting; }
    ~PathNestingScope() { --s_PathNesting; }
};

// The name must be a prefix of the path; no "/" or end is required after it, so "Ab/c" also
// tries "A" with the child path "b/c". An unnamed game object would be a prefix of every path
// and let any path resolve below it, so it matches none.
Transform* MatchGameObject(GameObject& gameObject, const char* path, bool rootsOnly)
{
    const char* name = gameObject.GetName();
    size_t length = strlen(name);
    if (length == 0 || strncmp(name, path, length) != 0)
        return nullptr;
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
        return nullptr;
    // Because the name is compared as a whole, a name containing a slash can match here: "A/B"
    // against "A/B/c" leaves "/c", then "c".
    const char* rest = path + length;
    if (*rest == '/')
        ++rest;
    if (*rest == '\0')
        return transform;
    // True limits just the first level below to active children; deeper levels are searched
    // whether active or not.
    return FindRelativeTransformWithPath(*transform, rest, true);
}

// Appends matches in pre-order, a game object's own components before those of its children.
// result is not cleared, so callers can gather from several hierarchies.
template<class Predicate>
void CollectInChildren(GameObject& gameObject, int classID, bool includeInactive, Predicate matches, std::vector<Component*>& result)
{
    // Skips the components of an inactive game object but not its children, which are visited and
    // tested for themselves.
    if (includeInactive || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (matches(gameObject.GetComponentClassIDAtIndex(i), classID))
                result.push_back(&gameObject.GetComponentAtIndex(i));
        }
    }
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectInChildren(*child, classID, includeInactive, matches, result);
    }
}

// The order of arguments matters: the component's class comes first, the wanted base second, as
// CollectInChildren passes them.
bool DerivesFrom(int classID, int baseClassID)
{
    return Object::IsDerivedFromClassID(classID, baseClassID);
}

bool IsExactly(int classID, int otherClassID)
{
    return classID == otherClassID;
}
} // namespace

Transform* GameObject::Find(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // A leading slash restricts the first name to game objects without a parent: "/A/b" looks for
    // a root A, "A/b" accepts an A at any depth.
    bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (*path == '\0' || lists == nullptr)
        return nullptr;
    // Tagged game objects are tried before untagged ones, which decides the winner among equal
    // names. Both lists are circular, with the head as an end mark that owns no game object.
    for (ActiveGameObjectNode* head : {&lists->tagged, &lists->untagged})
    {
        for (ActiveGameObjectNode* node = head->next; node != head; node = node->next)
        {
            // A game object whose name fits but whose children do not yields null, and the search
            // goes on with the next one.
            if (Transform* found = MatchGameObject(*node->owner, path, rootsOnly))
                return found;
        }
    }
    return nullptr;
}

// Resolves one path segment per call and recurses with the rest. An empty path means the starting
// transform itself, which is why a trailing slash is harmless: "a/" finds a and then resolves ""
// from it.
Transform* FindRelativeTransformWithPath(Transform& from, const char* path, bool activeOnly)
{
    PathNestingScope nesting;
    if (s_PathNesting > kMaxPathNesting)
        return nullptr;
    if (*path == '\0')
        return &from;
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* parent = from.GetParent();
        // A ".." above a root gives null rather than staying at the root.
        if (path[2] == '\0' || parent == nullptr)
            return parent;
        // The 3 skips "../". From c in a/b/c, "../d" continues at b with "d".
        return FindRelativeTransformWithPath(*parent, path + 3, false);
    }
    // Reached after a doubled slash too: "a//b" resolves a, then searches for a root named b
    // instead of a child of a.
    if (path[0] == '/')
        return GameObject::Find(path);

    const char* end = strchr(path, '/');
    size_t length = end != nullptr ? size_t(end - path) : strlen(path);
    for (int i = 0; i < from.GetChildrenCount(); ++i)
    {
        Transform& child = from.GetChild(i);
        GameObject* childObject = child.GetGameObjectPtr();
        if (activeOnly && (childObject == nullptr || !childObject->IsActive()))
            continue;
        const char* name = child.GetName();
        // Comparing the length first makes the match exact: "hand/x" gives length 4, so a child
        // named "handle" is passed over.
        if (strlen(name) != length || memcmp(name, path, length) != 0)
            continue;
        if (path[length] == '\0')
            return &child;
        // Siblings may share a name, so a failed branch moves on to the next sibling instead of
        // ending the search.
        if (Transform* found = FindRelativeTransformWithPath(child, path + length + 1, false))
            return found;
    }
    return nullptr;
}

// Joins the names from just below ancestor down to t: for root/a/b with ancestor root the result
// is "a/b". It is empty when t is the ancestor, and starts at the root when ancestor is null or
// not above t.
std::string GetPathTo(Transform* t, Transform* ancestor)
{
    std::vector<const char*> names;
    for (Transform* walk = t; walk != nullptr && walk != ancestor; walk = walk->GetParent())
        names.push_back(walk->GetName());
    std::string path;
    // The walk collected names from the bottom up, so they are joined in reverse.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
    {
        if (!path.empty())
            path += '/';
        path += *name;
    }
    return path;
}

std::string GetHierarchyPath(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->IsDerivedFrom(kGameObjectClassID))
        gameObject = static_cast<GameObject*>(object);
    else if (object != nullptr && object->IsDerivedFrom(kComponentClassID))
        gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    // Null, objects that are neither game object nor component, and components without a game
    // object all end up here.
    if (gameObject == nullptr)
        return std::string();
    Transform* transform = gameObject->GetTransform();
    return transform != nullptr ? GetPathTo(transform, nullptr) : std::string(gameObject->GetName());
}

std::string GetHierarchyPathForMessage(Object* object)
{
    std::string path = GetHierarchyPath(object);
    // Stays empty rather than returning a prefix with empty quotes, so callers can append the
    // result unconditionally.
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}

// Walks the tagged list alone and appends to result without clearing it.
void CollectActiveGameObjectsWithTag(int tag, std::vector<GameObject*>& result)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    for (ActiveGameObjectNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        if (int(node->owner->GetTag()) == tag)
            result.push_back(node->owner);
    }
}

Behaviour* FindMainCameraComponent()
{
    std::vector<GameObject*> tagged;
    CollectActiveGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Behaviour* camera = static_cast<Behaviour*>(gameObject->QueryComponentExactType(kCameraClassID));
        // A tagged game object with no camera, or with a disabled one, does not end the search;
        // the first enabled camera in list order wins.
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// For any class other than the script class, script is ignored and the lookup goes by class ID.
// For scripts, the managed class decides, so a component whose script derives from the requested
// one matches; a null script or one without a class gives null.
Component* GetComponentWithScriptClass(GameObject& gameObject, int classID, MonoScript* script)
{
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponentByType(classID);
    const ScriptComponentHooks& hooks = GetScriptComponentHooks();
    ScriptingClass* scriptClass = script != nullptr ? hooks.getScriptClass(script) : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
            continue;
        Component& component = gameObject.GetComponentAtIndex(i);
        ScriptingClass* instanceClass = hooks.getComponentScriptClass(&component);
        if (instanceClass != nullptr && hooks.isSubclassOf(instanceClass, scriptClass))
            return &component;
    }
    return nullptr;
}

// Starts with the game object itself and takes the nearest match of exactly this class; derived
// classes do not count, and neither does it matter whether a game object is active.
Component* GetComponentInParents(GameObject& gameObject, int classID)
{
    for (GameObject* walk = &gameObject; walk != nullptr;)
    {
        if (Component* found = walk->QueryComponentExactType(classID))
            return found;
        Transform* transform = walk->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        walk = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void GetComponentsInChildrenActiveOnly(GameObject& gameObject, bool includeInactive, int classID, std::vector<Component*>& result)
{
    CollectInChildren(gameObject, classID, includeInactive, DerivesFrom, result);
}

void GetComponentsInChildrenByType(GameObject& gameObject, int classID, std::vector<Component*>& result)
{
    CollectInChildren(gameObject, classID, true, DerivesFrom, result);
}

void GetComponentsInChildrenExactType(GameObject& gameObject, int classID, std::vector<Component*>& result)
{
    CollectInChildren(gameObject, classID, true, IsExactly, result);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageArgument& data)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(kGameObjectClassID, &gameObjects, false);
    // Holds IDs instead of pointers because a message handler may destroy game objects still
    // waiting their turn. The ordered set also makes delivery run in ascending ID order,
    // independent of the hierarchy.
    std::set<InstanceID, std::less<InstanceID>, stl_allocator<InstanceID, kMemTempAllocId>> active;
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            active.insert(object->GetInstanceID());
    }
    for (InstanceID id : active)
    {
        Object* object = FindLiveObject(id);
        // Checked again right before sending: an earlier handler may have destroyed or deactivated
        // this one. Game objects created during delivery are not in the set and get no message.
        if (object != nullptr && static_cast<GameObject*>(object)->IsActive())
            static_cast<GameObject*>(object)->SendMessageAny(message, data);
    }
}

std::string ObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    // Exact comparison; everything else is described by its engine class name.
    if (object->GetClassID() == kMonoBehaviourClassID)
    {
        const ScriptComponentHooks& hooks = GetScriptComponentHooks();
        std::string fullName = hooks.getScriptFullName(static_cast<Component*>(object));
        return Format("%s (%s)", object->GetName(), fullName.c_str());
    }
    return Format("%s (ZolvaEngine.%s)", object->GetName(), object->GetClassName());
}

double GetRealTimeSeconds()
{
    return double(TicksToNanoseconds(GetTicks())) * 1e-9;
}

// Extrapolates from the average rate so far. With 25 of 100 done after 5 seconds, the rate is 5
// per second, 75 remain and seconds is 15. startSeconds must come from GetRealTimeSeconds, since
// the two are subtracted.
RemainingTimeEstimate EstimateRemainingTime(int64_t done, int64_t total, double startSeconds)
{
    RemainingTimeEstimate estimate;
    estimate.difference = double(total - done);
    // When done exceeds total, difference stays negative to show the overshoot, while remaining
    // and seconds become 0.
    estimate.remaining = estimate.difference < 0.0 ? 0.0 : estimate.difference;
    // The floor of 0.1 seconds avoids dividing by zero or by a tiny interval just after the start.
    double elapsed = std::max(GetRealTimeSeconds() - startSeconds, 0.1);
    double rate = double(done) / elapsed;
    estimate.seconds = estimate.remaining / rate;
    return estimate;
}

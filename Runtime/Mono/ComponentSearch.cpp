/*
 * Finds components for scripts by managed type, on one game object or along its children or
 * parents, and returns a wrapper or an array, or fills a list. The System.Type becomes a class,
 * the class becomes a query on native class IDs or script classes, and a collector applies that
 * query to each game object the walk reaches. Wrappers are made only after the walk has ended. The
 * fast path asks the game object directly for engine types and uses the same search for the rest.
 */
#include "Runtime/Mono/ComponentSearch.h"

#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
using ComponentList = std::vector<Component*, stl_allocator<Component*, kMemTempAllocId>>;

// Layout and event code search the same few script classes for the same few interfaces many
// times a frame, and every runtime query costs a thread-state transition. The runtime has one
// domain for the life of the process: a System.Type object and its class are never freed and
// never change, and neither does whether one class derives from another, so both answers are
// kept in small direct-mapped tables, per thread since searches may run off the main thread in
// tests.
constexpr size_t kSearchCacheSize = 64;

// Mixes two pointers into a slot number. The low four bits are dropped because alignment leaves
// them mostly equal, and shifting b keeps a pair of equal pointers from cancelling to zero. With a
// = 0x1230 and b null, 0x123 ^ 0x1 = 0x122, or 290, and 290 % 64 gives slot 34.
size_t SlotOf(const void* a, const void* b)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(a) ^ (reinterpret_cast<uintptr_t>(b) >> 3);
    return ((key >> 4) ^ (key >> 12)) % kSearchCacheSize;
}

ScriptingClass* ClassOfSearchType(ScriptingObject* type)
{
    struct Entry
    {
        ScriptingObject* type = nullptr;
        ScriptingClass* klass = nullptr;
    };
    thread_local Entry cache[kSearchCacheSize];
    // Keeps null away from the runtime query and out of the table, where null marks an unused
    // entry.
    if (type == nullptr)
        return nullptr;
    Entry& entry = cache[SlotOf(type, nullptr)];
    // Two types can share a slot, so the full pointer is compared. A collision merely replaces the
    // entry and costs another query later; it cannot give a wrong class.
    if (entry.type != type)
        entry = {type, ScriptingClassFromSystemType(type)};
    return entry.klass;
}

bool DerivesFrom(ScriptingClass* klass, ScriptingClass* base)
{
    struct Entry
    {
        ScriptingClass* klass = nullptr;
        ScriptingClass* base = nullptr;
        bool derives = false;
    };
    thread_local Entry cache[kSearchCacheSize];
    Entry& entry = cache[SlotOf(klass, base)];
    // The pair is ordered: both pointers must match in their own roles. An unused entry cannot
    // match, since the caller has already ruled out a null klass.
    if (entry.klass != klass || entry.base != base)
        entry = {klass, base, ScriptingClassIsSubclassOf(klass, base)};
    return entry.derives;
}

// Engine classes match by class ID; every other managed type by the script's class.
struct ComponentQuery
{
    int classID = -1;
    ScriptingClass* scriptClass = nullptr;

    bool Matches(GameObject& gameObject, int index) const
    {
        const int componentClassID = gameObject.GetComponentClassIDAtIndex(index);
        // Decided from the ID alone, without touching the component. Classes deriving from the
        // requested one match too.
        if (classID != -1)
            return Object::IsDerivedFromClassID(componentClassID, classID);
        // Only a MonoBehaviour carries a script class, so this check is also what makes the cast
        // below valid.
        if (componentClassID != MonoBehaviour::kClassID)
            return false;
        ScriptingClass* klass = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass();
        // A behaviour may have no class, for instance when its script cannot be resolved; it then
        // matches nothing.
        return klass != nullptr && DerivesFrom(klass, scriptClass);
    }
};

class ComponentCollector
{
public:
    // Keeps references to both arguments, so the request and the query must outlive the collector.
    ComponentCollector(const ComponentSearchRequest& request, const ComponentQuery& query) : m_Request(request),
                                                                                             m_Query(query) {}

    // False once a first-only search has its match.
    bool Visit(GameObject& gameObject)
    {
        // Skips this object's components but reports true, so the walk goes on and objects beyond
        // an inactive one are still examined.
        if (!m_Request.includeInactive && !gameObject.IsActive())
            return true;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!m_Query.Matches(gameObject, i))
                continue;
            // Reserving at the first match means that a search without results allocates nothing.
            if (m_Found.empty())
                m_Found.reserve(10);
            m_Found.push_back(&gameObject.GetComponentAtIndex(i));
            if (m_Request.firstOnly)
                return false;
        }
        return true;
    }

    // Depth first, each game object before its children.
    bool VisitChildren(Transform& transform)
    {
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
        {
            Transform& child = transform.GetChild(i);
            GameObject* childObject = child.GetGameObjectPtr();
            // A transform without a game object is passed over, yet its children are still walked
            // below.
            if (childObject != nullptr && !Visit(*childObject))
                return false;
            if (!VisitChildren(child))
                return false;
        }
        return true;
    }

    const ComponentList& Found() const { return m_Found; }

private:
    const ComponentSearchRequest& m_Request;
    const ComponentQuery& m_Query;
    ComponentList m_Found;
};

ComponentQuery MakeQuery(ScriptingClass* klass)
{
    ComponentQuery query;
    ScriptingManager* manager = GetScriptingManagerPtr();
    // -1 means the type is not an engine class, which includes a missing manager, and switches the
    // query to comparing script classes.
    query.classID = manager != nullptr ? manager->GetClassIDForClass(klass) : -1;
    if (query.classID == -1)
        query.scriptClass = klass;
    return query;
}

void Search(const ComponentSearchRequest& request, ComponentCollector& collector)
{
    GameObject& start = *request.gameObject;
    // The starting object is tested first in both directions, so with firstOnly its own component
    // wins over one on a child or parent.
    if (!collector.Visit(start) || !request.recursive)
        return;
    Transform* transform = start.GetTransform();
    if (transform == nullptr)
        return;
    // Zero walks down through the children; other values walk up through the parents, nearest
    // first.
    if (request.direction == 0)
    {
        collector.VisitChildren(*transform);
        return;
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr();
        if (parentObject != nullptr && !collector.Visit(*parentObject))
            return;
    }
}

ScriptingClass* ResultElementClass(const ComponentSearchRequest& request, ScriptingClass* requested)
{
    // A typed result is an array of the requested class; otherwise the elements are of the
    // Component class.
    if (request.typedResult)
        return requested;
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetClassForClassID(kComponentClassID) : nullptr;
}

void FillList(ScriptingObject* list, const ComponentList& found, ScriptingClass* elementClass)
{
    const int count = int(found.size());
    ScriptingArray* items = PrepareScriptingListForResults(list, elementClass, kScriptingReferenceSize, count, "GetComponents");
    if (items == nullptr)
        return;
    // The backing array may be longer than the number of matches. With 3 matches in an array of 8,
    // slots 3 to 7 are set to null so that results of an earlier search are not kept alive.
    const int length = ScriptingArrayLength(items);
    for (int i = 0; i < length; ++i)
        ScriptingArraySetRef(items, i, i < count ? GetOrCreateScriptingWrapper(found[size_t(i)]) : nullptr);
}
}

ScriptingObject* GetComponentsImplementation(const ComponentSearchRequest& request)
{
    ScriptingClass* klass = ClassOfSearchType(request.type);
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");

    const ComponentQuery query = MakeQuery(klass);
    ComponentCollector collector(request, query);
    Search(request, collector);
    const ComponentList& found = collector.Found();

    if (request.firstOnly)
        return found.empty() ? nullptr : GetOrCreateScriptingWrapper(found.front());

    ScriptingClass* elementClass = ResultElementClass(request, klass);
    if (request.resultList != nullptr)
    {
        // The results go into the caller's list, so the null returned next does not mean that
        // nothing was found.
        FillList(request.resultList, found, elementClass);
        return nullptr;
    }
    ScriptingArray* result = ScriptingArrayNew(elementClass, kScriptingReferenceSize, int(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetRef(result, int(i), GetOrCreateScriptingWrapper(found[i]));
    return result;
}

ScriptingObject* GetComponentFastPathImplementation(GameObject& gameObject, ScriptingObject* type)
{
    ScriptingClass* klass = ClassOfSearchType(type);
    ScriptingManager* manager = GetScriptingManagerPtr();
    // A null type also ends up as -1 and so reaches the full search, which raises the argument
    // exception.
    const int classID = klass != nullptr && manager != nullptr ? manager->GetClassIDForClass(klass) : -1;
    if (classID != -1)
        return GetOrCreateScriptingWrapper(gameObject.QueryComponentByType(classID));

    ComponentSearchRequest request;
    request.gameObject = &gameObject;
    request.type = type;
    request.firstOnly = true;
    // Lets a component on an inactive game object be found; Visit would otherwise skip the object.
    request.includeInactive = true;
    request.typedResult = true;
    return GetComponentsImplementation(request);
}

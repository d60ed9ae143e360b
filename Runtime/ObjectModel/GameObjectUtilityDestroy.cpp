/*
 * Destroys objects at once, after checking that nothing forbids it. DestroyObjectImmediately sorts
 * an object by class: a component goes through dependency and callback checks, a game object takes
 * its whole hierarchy with it, and other kinds are deleted singly, except asset bundles, which are
 * refused. A hierarchy is destroyed in two passes, first marking every game object it can and
 * counting, then collecting components and children ahead of their owners into a DeletionBatch.
 * Script components are recognised and queried through the script hooks, and batches go to the
 * installed destroy hook or are deleted on the spot.
 */
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"

#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// constinit guarantees the table is ready before any dynamic initialiser runs, so hooks can be
// installed from start-up code in any order.
constinit HookTable<DestroyHooks> s_DestroyHooks;

const char kDestroyedTwice[] = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";
// Upper limit of what commitDeletionBatch receives in one call; DeletionBatch flushes itself to
// stay within it.
const int kDeletionBatchCapacity = 256;

void LogError(const char* message, InstanceID context)
{
    LogMessage(message, 0, "", __LINE__, kLogModeError, context);
}

// Null for a root, and also when either the game object or its parent transform lacks its
// counterpart.
GameObject* ParentGameObject(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

// Collects objects for deletion in batches of at most 256.
class DeletionBatch
{
public:
    // Reserves for the expected count but no more than one batch: 40 objects reserve 40 slots,
    // 1000 reserve 256. The count is a sizing hint; Add works whatever it was.
    explicit DeletionBatch(int count) { m_Objects.reserve(count < kDeletionBatchCapacity ? count : kDeletionBatchCapacity); }

    // Queues an object, first cutting its tie to the persistent manager while it is still alive.
    // Once queued, the object may be deleted by any later Add, so callers must be finished with
    // it.
    void Add(Object& object)
    {
        if (object.IsPersistent())
        {
            const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
            persistent.makeObjectUnpersistent(object.GetInstanceID(), 1);
        }
        // Flushing before the push means the 257th object sends off the first 256 and starts the
        // next batch. With 300 objects, 256 go here and the last 44 wait for the final Commit.
        if (int(m_Objects.size()) == kDeletionBatchCapacity)
        {
            Commit();
            m_Objects.reserve(kDeletionBatchCapacity);
        }
        m_Objects.push_back(&object);
    }

    // Hands over or deletes everything queued, in queue order, and leaves the batch empty for
    // reuse. There is no destructor doing this, so the caller must finish with a Commit or the
    // last objects stay undeleted.
    void Commit()
    {
        if (s_DestroyHooks.IsSet(&DestroyHooks::commitDeletionBatch))
        {
            s_DestroyHooks.Get().commitDeletionBatch(m_Objects.data(), int(m_Objects.size()));
        }
        else
        {
            // One lock spans the whole loop, so object creation stays blocked until the entire
            // batch is gone.
            LockObjectCreation();
            for (Object* object : m_Objects)
                Object::DeleteObject(object);
            UnlockObjectCreation();
        }
        // The pointers are no longer ours to use after either branch; clearing also keeps a second
        // Commit from deleting them again.
        m_Objects.clear();
    }

private:
    std::vector<Object*> m_Objects;
};

// First pass: tells the hook and the game object itself, parent before children, while the whole
// hierarchy is still intact. count grows by each game object plus its components: a root with
// three components and a child with one give 4 + 2 = 6.
void MarkForDestruction(GameObject& gameObject, int& count)
{
    if (gameObject.IsActivating())
    {
        LogError(kGameObjectActivating, gameObject.GetInstanceID());
        return;
    }
    s_DestroyHooks.Get().willDestroyGameObject(gameObject);
    gameObject.WillDestroyGameObject();
    count += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.GetTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                MarkForDestruction(*child, count);
        }
    }
}

// Second pass, depth first: children are queued before their parent, and components before their
// game object. A full batch can be deleted in the middle of this walk, so nothing already queued
// may be needed by what follows.
void Collect(GameObject& gameObject, DeletionBatch& batch)
{
    if (Transform* transform = gameObject.GetTransform())
    {
        // A child still being activated leaves its parent's list below, so walk a copy.
        std::vector<Transform*> children;
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            children.push_back(&transform->GetChild(i));
        for (Transform* child : children)
        {
            if (GameObject* childObject = child->GetGameObjectPtr())
                Collect(*childObject, batch);
        }
    }
    if (gameObject.IsActivating())
    {
        if (Transform* transform = gameObject.GetTransform())
            transform->RemoveFromParent(true);
        LogError(kGameObjectActivating, gameObject.GetInstanceID());
        return;
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        batch.Add(gameObject.GetComponentAtIndex(i));
    // Must come last, because the loop above still reads the component list from the game object.
    batch.Add(gameObject);
}

bool IsScriptBeingDestroyed(Component& component)
{
    const ScriptComponentHooks& hooks = GetScriptComponentHooks();
    // The cast test comes first so that the hook is asked about script components alone.
    return CastToMonoBehaviour(&component) != nullptr && hooks.isBeingDestroyed(&component);
}

// Runs the refusals first, then the callbacks, then detaches and deletes. Every refusal returns
// before Deactivate or WillBeDestroyed, so a refused component has seen no side effects.
void DestroyComponentImmediately(Component& component, bool skipDependencyCheck)
{
    if (IsScriptBeingDestroyed(component))
    {
        LogError(kDestroyedTwice, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component without a game object has no siblings that could depend on it and no list to
    // leave, so the remaining checks do not apply.
    if (gameObject == nullptr)
    {
        component.WillBeDestroyed();
        DestroySingleObject(&component);
        return;
    }
    if (GetDisableImmediateDestroy())
    {
        LogError("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
                 component.GetInstanceID());
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        LogError(kDestroyedTwice, 0);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogError("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject->GetInstanceID());
        return;
    }
    std::string error;
    if (!skipDependencyCheck && !CanRemoveComponent(component, &error))
    {
        // The text stays empty when the component is missing from its game object's list; that
        // refusal returns without logging.
        if (!error.empty())
            LogError(error.c_str(), component.GetInstanceID());
        return;
    }
    // Tested separately because CanRemoveComponent compares with the exact Transform class ID. It
    // also holds when the dependency check is skipped.
    if (component.GetClassID() == kRectTransformClassID)
    {
        std::string message = Format("Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
                                     gameObject->GetName());
        LogError(message.c_str(), component.GetInstanceID());
        return;
    }

    // The callbacks below may destroy the component themselves; that ends the operation.
    InstanceID componentID = component.GetInstanceID();
    if (gameObject->IsActive())
    {
        component.Deactivate(1);
        // Looks the object up by the saved ID, since the reference itself may already dangle and
        // must not be touched.
        if (FindLiveObject(componentID) == nullptr)
            return;
    }
    component.WillBeDestroyed();
    if (FindLiveObject(componentID) == nullptr)
        return;

    // Owner and index are read again after the callbacks, which may have changed the component
    // list; an index taken earlier could remove the wrong component.
    GameObject* owner = component.GetGameObjectPtr();
    int index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    // A missing entry is logged but does not stop the deletion below.
    if (index == -1)
        LogError("Component Removing internal failure", 0);
    else
        owner->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

void DestroyGameObjectImmediately(GameObject& gameObject)
{
    if (GetDisableImmediateDestroy())
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
                 gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsBeingDestroyed())
    {
        LogError(kDestroyedTwice, 0);
        return;
    }
    GameObject* parent = ParentGameObject(gameObject);
    // The parent counts too: removing a child while the parent is being activated would change the
    // child list in the middle of that operation.
    if (gameObject.IsActivating() || (parent != nullptr && parent->IsActivating()))
    {
        LogError(kGameObjectActivating, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}
} // namespace

void SetDestroyHooks(const DestroyHooks& hooks)
{
    s_DestroyHooks.Set(hooks);
}

const DestroyHooks& GetDestroyHooks()
{
    return s_DestroyHooks.Get();
}

// The static_cast relies on the class ID test just before it, so the two must stay together.
Behaviour* CastToMonoBehaviour(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(kMonoBehaviourClassID))
        return nullptr;
    return static_cast<Behaviour*>(object);
}

// Component and game object are matched by derivation, so subclasses such as transforms take the
// component path; the asset bundle test compares the exact class. skipDependencyCheck affects
// components alone.
void DestroyObjectImmediately(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(kComponentClassID))
    {
        DestroyComponentImmediately(*static_cast<Component*>(object), skipDependencyCheck);
        return;
    }
    if (object->IsDerivedFrom(kGameObjectClassID))
    {
        DestroyGameObjectImmediately(*static_cast<GameObject*>(object));
        return;
    }
    if (object->GetClassID() == kAssetBundleClassID)
    {
        LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.",
                 object->GetInstanceID());
        return;
    }
    DestroySingleObject(object);
}

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // Returns false without writing to error, so a caller that wants to tell this case apart must
    // pass in an empty string.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    if (component.GetClassID() == kTransformClassID)
    {
        if (error != nullptr)
            *error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            gameObject->GetName());
        return false;
    }

    const ScriptComponentHooks& hooks = GetScriptComponentHooks();
    bool isScript = CastToMonoBehaviour(&component) != nullptr;
    ScriptingClass* scriptClass = isScript ? hooks.getComponentScriptClass(&component) : nullptr;
    int classID = component.GetClassID();
    std::string dependents;
    // Counts components of the same kind, including the one being removed. Scripts are compared by
    // managed class, because different scripts can share one engine class ID; others are compared
    // by class ID.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& other = gameObject->GetComponentAtIndex(i);
        int otherClassID = gameObject->GetComponentClassIDAtIndex(i);
        const ComponentRequirements::ClassList& required = ComponentRequirements::GetRequired(otherClassID);
        if (std::find(required.begin(), required.end(), classID) != required.end())
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += other.GetClassName();
        }
        if (isScript)
        {
            ScriptingClass* otherClass = CastToMonoBehaviour(&other) != nullptr ? hooks.getComponentScriptClass(&other)
                                                                                : nullptr;
            sameKind += scriptClass != nullptr && otherClass == scriptClass ? 1 : 0;
        }
        else
        {
            sameKind += otherClassID == classID ? 1 : 0;
        }
    }

    // A requirement stays satisfied while another of the same kind remains. If B requires A and
    // the game object holds two A components, sameKind is 2 and one may go; with a single A it is
    // 1 and the removal is refused, naming B.
    if (sameKind < 2 && !dependents.empty())
    {
        if (error != nullptr)
        {
            std::string name = component.GetClassName();
            if (isScript)
                name = hooks.getScriptClassName(&component) + " (Script)";
            *error = Format("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str());
        }
        return false;
    }
    // Clears text left from an earlier call, so an empty error goes with success.
    if (error != nullptr)
        error->clear();
    return true;
}

// The order matters: deactivation runs while everything still exists, marking finishes before the
// first deletion, and the root leaves its parent before it is deleted so the surviving parent
// keeps no link to it.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(2);
    int count = 0;
    MarkForDestruction(gameObject, count);
    if (Transform* transform = gameObject.GetTransform())
        transform->RemoveFromParent(true);
    // Nothing was marked when the root is still being activated, so there is nothing to delete.
    if (count <= 0)
        return;
    DeletionBatch batch(count);
    Collect(gameObject, batch);
    batch.Commit();
}

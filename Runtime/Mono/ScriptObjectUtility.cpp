/*
 * Creates, finds and destroys engine objects for scripts. The creating functions share one
 * sequence: produce a bare MonoBehaviour, bind it to a managed class or script asset, then finish
 * it as created from code. Finding searches by native class first and narrows by managed type
 * afterwards. Destroying first disables the affected behaviours, which runs scripts, so the object
 * is looked up again by its ID before it is queued.
 */
#include "Runtime/Mono/ScriptObjectUtility.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// Hide flag that keeps an object out of lookups by type.
const int kHideFlagsDontFind = 0x4;

// The result has no managed class yet. Callers must bind it, with CreateScriptableObjectInstance
// or SetScript, before calling FinishObjectCreatedFromCode.
MonoBehaviour* ProduceScriptObject()
{
    return static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Decides whether FindObjectsOfType may report an object. The order of tests matters, because each
// cast relies on the class check before it.
bool IsFindable(Object& object)
{
    if ((object.GetHideFlags() & kHideFlagsDontFind) != 0 || object.IsPersistent())
        return false;
    if (object.GetClassID() == kGameObjectClassID)
        return static_cast<GameObject&>(object).IsActive();
    // Objects that are neither game objects nor components have no active state, so they pass.
    if (!object.IsDerivedFrom(kComponentClassID))
        return true;
    // A scriptable object is natively a MonoBehaviour, and so a component, but has no game object.
    // Without this case the test below would reject it.
    if (object.IsDerivedFrom(MonoBehaviour::kClassID) && static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
        return true;
    GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
}

ScriptingObject* CreateScriptableObjectFromType(ScriptingObject* systemType)
{
    ScriptingClass* klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceScriptObject();
    // No managed instance exists yet, hence the null; CreateScriptableObjectForWrapper passes its
    // own instead.
    CreateScriptableObjectInstance(*behaviour, klass, nullptr);
    FinishObjectCreatedFromCode(*behaviour);
    return behaviour->GetInstance();
}

ScriptingObject* CreateScriptableObjectFromName(const char* className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a scripting manager the script stays null and is reported as a missing one.
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    if (script == nullptr)
    {
        ErrorStringMsg("Instance of %s couldn't be created because there is no script with that name.", className);
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        ErrorStringMsg("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className);
        return nullptr;
    }
    // A script asset can be known by name and type and still have no class, so this is checked
    // before an object is produced that could not be bound.
    if (script->GetClass() == nullptr)
    {
        ErrorStringMsg("Instance of %s couldn't be created. All script needs to successfully compile first!", className);
        return nullptr;
    }
    MonoBehaviour* behaviour = ProduceScriptObject();
    // Binds through the script asset rather than a bare class, so the object keeps a reference to
    // its script.
    behaviour->SetScript(PPtr<MonoScript>(script));
    FinishObjectCreatedFromCode(*behaviour);
    return behaviour->GetInstance();
}

void CreateScriptableObjectForWrapper(ScriptingObject* wrapper)
{
    // A nonzero ID means an engine object is already attached; making a second one would leave two
    // for one managed instance.
    if (ScriptingObjectGetInstanceID(wrapper) != 0)
        return;
    ScriptingClass* klass = ScriptingObjectGetClass(wrapper);
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // The separator appears only with a namespace: Game.Loot logs "Game.Loot must be instantiated
    // ... instead of new Loot.", while a Loot outside any namespace logs no leading dot.
    LogMessageFormat(kLogModeWarning, 0, __LINE__, "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     nameSpace.c_str(), nameSpace.empty() ? "" : ".", name, name);
    MonoBehaviour* behaviour = ProduceScriptObject();
    // Binds the new engine object to the instance the script already holds, so that reference
    // stays good.
    CreateScriptableObjectInstance(*behaviour, klass, wrapper);
    FinishObjectCreatedFromCode(*behaviour);
}

ScriptingArray* FindObjectsOfType(ScriptingObject* systemType)
{
    ScriptingClass* klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // Scripts share the native MonoBehaviour class, so the search by this ID can return objects of
    // unrelated managed types; GetScriptingWrapperOfType sorts them out below.
    const int classID = ScriptClassToNativeClassID(klass);
    if (classID == -1)
    {
        const std::string message =
            std::string("FindAllObjectsOfType: The type has to be derived from ZolvaEngine.Object. Type is ") + ScriptingClassGetName(klass) + ".";
        ErrorString(message.c_str());
        return nullptr;
    }

    std::vector<InstanceID> ids;
    Object::FindInstanceIDsOfType(classID, &ids, true);
    std::vector<ScriptingObject*, stl_allocator<ScriptingObject*, kMemTempAllocId>> kept;
    for (InstanceID id : ids)
    {
        // IDs are resolved one at a time, so an object that no longer exists gives null and is
        // skipped.
        Object* object = PPtr<Object>(id).Resolve();
        if (object == nullptr || !IsFindable(*object))
            continue;
        // Runs after IsFindable, so rejected objects do not get a wrapper made for them.
        if (ScriptingObject* wrapper = GetScriptingWrapperOfType(*object, klass))
            kept.push_back(wrapper);
    }
    // No matches give an array of length 0, so null stays reserved for a bad type.
    return ScriptingArrayFromObjects(kept.data(), int(kept.size()), klass);
}

ScriptingObject* GetScriptingWrapperOfType(Object& object, ScriptingClass* type)
{
    if (type == nullptr)
        return nullptr;
    // The check needs the wrapper's actual class, so the wrapper is made even when the type turns
    // out not to match.
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(&object);
    if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), type))
        return nullptr;
    return wrapper;
}

void DisableBehavioursOfGameObject(GameObject& gameObject)
{
    // Disabling runs scripts, which may add or remove components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID is tested by index before the component is cast, so other components, such
        // as a Transform, are passed over.
        if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kBehaviourClassID))
            static_cast<Behaviour&>(gameObject.GetComponentAtIndex(i)).SetEnabled(false);
    }
}

void DestroyObjectFromScript(InstanceID instanceID, float delay)
{
    if (!IsPlayMode())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy "
                    "something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = PPtr<Object>(instanceID).Resolve();
    if (object == nullptr)
        return;
    // A positive delay disables nothing now: with 2 seconds the behaviours keep running until the
    // object goes. A zero or negative delay stops them at once.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(kBehaviourClassID))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->GetClassID() == kGameObjectClassID)
        {
            auto& gameObject = static_cast<GameObject&>(*object);
            DisableBehavioursOfGameObject(gameObject);
            if (Transform* transform = gameObject.GetTransform())
            {
                // The count is read again on each turn, since disabling a child's behaviours may
                // change the hierarchy. Grandchildren are not visited.
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehavioursOfGameObject(*child);
                }
            }
        }
    }
    // Disabling ran scripts, which may have destroyed the object already.
    if (Object* alive = FindLiveObject(instanceID))
        DestroyObjectDelayed(alive, delay);
}

// Makes no play-mode check of its own and disables nothing beforehand, unlike
// DestroyObjectFromScript, whose edit-mode error sends callers to the immediate form.
void DestroyObjectImmediateFromScript(Object* object)
{
    DestroyObjectImmediately(object, false);
}

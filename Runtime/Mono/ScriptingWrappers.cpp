/*
 * Pairs engine objects with their managed wrappers and gives the object model the callbacks
 * through which it reaches the managed runtime. A request takes the wrapper cached on the object,
 * or else creates one by class ID and binds it; an instance ID is first resolved to an object and
 * then follows the same path. The install functions fill callback tables, and the remove functions
 * put default-constructed ones in their place.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectUtility.h"
#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/UnloadUnusedAssets.h"

namespace
{
void SetWrapperCachedPtr(ScriptingObject* wrapper, Object* native)
{
    ScriptingObjectSetCachedPtr(wrapper, native);
}

void SetWrapperInstanceID(ScriptingObject* wrapper, InstanceID instanceID)
{
    ScriptingObjectSetInstanceID(wrapper, instanceID);
}
}

ScriptingObject* GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObject* cached = object->GetCachedScriptingObject())
        return cached;
    // The cache was tried first, so a script component that already has its managed object was
    // answered above; one without gets null, not a plain wrapper.
    if (object->GetClassID() == kMonoBehaviourClassID)
        return nullptr;
    ScriptingObject* wrapper = InstantiateWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    // The result of the binding counts, not the wrapper made here, because another thread may have
    // bound its own in between.
    return BindScriptingWrapper(wrapper, object);
}

ScriptingObject* InstantiateWrapperForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Climbs the base chain until a class ID has a managed class: if 7 has none and its base 3 has
    // one, class 3's is instantiated. An ID outside the table ends the walk with null, and the
    // root class ends it before its own base is asked for.
    for (int current = classID; current >= 0 && current < manager->GetClassTableSize();)
    {
        if (ScriptingClass* klass = manager->GetClassForClassID(current))
            return ScriptingObjectNew(klass);
        if (current == kObjectClassID)
            break;
        current = Object::GetSuperClassID(current);
    }
    return nullptr;
}

// Wrappers are created outside the lock, so the cache is looked at again under it. If threads A
// and B both made one and A binds first, B finds A's wrapper here and returns that, which keeps
// one wrapper per object.
ScriptingObject* BindScriptingWrapper(ScriptingObject* wrapper, Object* object)
{
    LockObjectCreation();
    ScriptingObject* bound = object->GetCachedScriptingObject();
    if (bound == nullptr)
    {
        // The wrapper gets its pointer and ID before the object takes it, so a wrapper bound here
        // is complete once cached.
        ScriptingObjectSetCachedPtr(wrapper, object);
        ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
        object->SetCachedScriptingObject(wrapper);
        bound = wrapper;
    }
    UnlockObjectCreation();
    return bound;
}

ScriptingObject* InstanceIDToScriptingObject(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // An ID that resolves to no object ends as null through the null check of the called function.
    return GetOrCreateScriptingWrapper(PPtr<Object>(instanceID).Resolve());
}

namespace
{
// An object fits a managed type through its wrapper's class.
bool WrapperIsOfType(Object& object, ScriptingClass* type)
{
    return GetScriptingWrapperOfType(object, type) != nullptr;
}
}

void InstallScriptingObjectHooks()
{
    ScriptingHooks hooks;
    hooks.gcHandleNew = &ScriptingGCHandleNew;
    hooks.gcHandleFree = &ScriptingGCHandleFree;
    hooks.setCachedPtr = &SetWrapperCachedPtr;
    hooks.setInstanceID = &SetWrapperInstanceID;
    SetScriptingHooks(hooks);
    SetAssetTypeTestFunction(&WrapperIsOfType);
}

void RemoveScriptingObjectHooks()
{
    SetScriptingHooks(ScriptingHooks());
    SetAssetTypeTestFunction(nullptr);
}

void InstallManagedLivenessHooks()
{
    ManagedLivenessHooks hooks;
    // Gives null without a manager or without the engine object class, as the scan needs that
    // class to tell wrappers from other managed objects.
    hooks.begin = [](int maxCount, ManagedLivenessHooks::MarkCallback callback, void* userData) -> void* {
        ScriptingManager* manager = GetScriptingManagerPtr();
        ScriptingClass* wrapperClass = manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
        return wrapperClass != nullptr ? ScriptingLivenessBegin(wrapperClass, maxCount, callback, userData) : nullptr;
    };
    // The state crosses the hooks as a void pointer; the casts back hold only for a state that
    // begin returned.
    hooks.scanStatics = [](void* state) { ScriptingLivenessScanStatics(static_cast<ScriptingLivenessState*>(state)); };
    hooks.scanFromRoot = [](ScriptingObject* root, void* state) { ScriptingLivenessScanFromRoot(root, static_cast<ScriptingLivenessState*>(state)); };
    hooks.finish = [](void* state) { ScriptingLivenessFinish(static_cast<ScriptingLivenessState*>(state)); };
    hooks.getInstanceID = [](ScriptingObject* wrapper) -> InstanceID { return ScriptingObjectGetInstanceID(wrapper); };
    // The cast is unchecked: the caller must pass a MonoBehaviour.
    hooks.notifyBeforeUnload = [](Object& scriptComponent) { static_cast<MonoBehaviour&>(scriptComponent).WillUnloadScriptObject(); };
    SetManagedLivenessHooks(hooks);
}

void RemoveManagedLivenessHooks()
{
    SetManagedLivenessHooks(ManagedLivenessHooks());
}

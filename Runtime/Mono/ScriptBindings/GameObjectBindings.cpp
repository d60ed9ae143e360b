/*
 * Answers the managed calls on components, behaviours, game objects, tags and layers. A call on an
 * existing object typically resolves its wrapper first, which raises if the object is gone, then
 * converts its arguments, asks the engine and wraps the answer. Tag calls share CheckTagName,
 * transform accessors share TransformWrapperOf, and component searches either fill a
 * ComponentSearchRequest or take the fast path, which writes its answer into a slot supplied by
 * the caller.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <string>
#include <vector>

#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// The tag number of a tag name for a script; a null or undefined name raises.
int CheckTagName(ScriptingString* name)
{
    // Tested on the managed string itself, so a null name gets its own message and not the one for
    // an undefined tag.
    if (ScriptingStringIsNull(name))
        RaiseNullReferenceException("Tag: tag name is null.");
    const std::string text = ScriptingStringArgToStdString(name);
    TagManager* tags = GetTagManager();
    // Without a tag manager each name counts as undefined: the -1 leads to the same raise as an
    // unknown tag. Callers therefore never receive -1 and need not test for it.
    const int tag = tags != nullptr ? tags->StringToTag(text) : -1;
    if (tag == -1)
        RaiseZolvaException("Tag: %s is not defined.", text.c_str());
    return tag;
}

// The wrapper of a game object's transform: the frequent accessors read the cached one first.
ScriptingObject* TransformWrapperOf(GameObject& gameObject)
{
    // Guards the read of index 0 below; a game object with no components yields a null transform,
    // not an exception.
    if (gameObject.GetComponentCount() == 0)
        return nullptr;
    // The transform is expected at index 0 and its class is not tested here, so code that reorders
    // components has to keep it first.
    Component& transform = gameObject.GetComponentAtIndex(0);
    // A wrapper that already exists is returned directly; GetOrCreateScriptingWrapper is reached
    // only while the component has none cached.
    if (ScriptingObject* cached = transform.GetCachedScriptingObject())
        return cached;
    return GetOrCreateScriptingWrapper(&transform);
}

ScriptingObject* Component_get_transform(ScriptingObject* self)
{
    Component& component = ScriptingObjectToEngineObject<Component>(self);
    GameObject* gameObject = component.GetGameObjectPtr();
    // A live component without a game object gets this message, whereas a null or destroyed
    // component has already raised the null-reference error above.
    if (gameObject == nullptr)
        RaiseZolvaException("The component is not attached to any game object!");
    return TransformWrapperOf(*gameObject);
}

ScriptingObject* Component_get_gameObject(ScriptingObject* self)
{
    return GetOrCreateScriptingWrapper(ScriptingObjectToEngineObject<Component>(self).GetGameObjectPtr());
}

// The generic accessors pass the address just past a result slot of their own: the answer goes into
// the 8 bytes before it, so the managed side reads it without a cast or an allocation. The slot is
// cleared before a null receiver raises, so the caller never sees a stale value there.
void StoreFastPathResult(void* slotEnd, ScriptingObject* result)
{
    *(reinterpret_cast<ScriptingObject**>(slotEnd) - 1) = result;
}

// Common end of the component and game object variants. Both hand over a null game object when the
// receiver is unusable, so the clearing and the raise are written once.
ScriptingObject* GetComponentFastPath(GameObject* gameObject, ScriptingObject* type, void* slotEnd)
{
    if (gameObject == nullptr)
    {
        // Has to come first, because the raise below does not return.
        StoreFastPathResult(slotEnd, nullptr);
        RaiseNullReferenceForWrapper();
    }
    ScriptingObject* result = GetComponentFastPathImplementation(*gameObject, type);
    // The slot lies one pointer below slotEnd: with slotEnd at 0x1010 the result is written at
    // 0x1008. It is written even when the search found nothing, which overwrites whatever the slot
    // held.
    StoreFastPathResult(slotEnd, result);
    return result;
}

void Component_GetComponentFastPath(ScriptingObject* self, ScriptingObject* type, void* slotEnd)
{
    // The lookup that tolerates null is needed here: the raising one would leave before the slot
    // is cleared. A dead component and a detached one both turn into a null game object and end in
    // the same raise.
    Component* component = ScriptingObjectToEngineObjectOrNull<Component>(self);
    GetComponentFastPath(component != nullptr ? component->GetGameObjectPtr() : nullptr, type, slotEnd);
}

void Component_GetComponentsForListInternal(ScriptingObject* self, ScriptingObject* type, ScriptingObject* list)
{
    ComponentSearchRequest request;
    // The search covers the component's game object, so the component itself can be among the
    // results.
    request.gameObject = ScriptingObjectToEngineObject<Component>(self).GetGameObjectPtr();
    if (request.gameObject == nullptr)
        RaiseNullReferenceForWrapper();
    request.type = type;
    request.resultList = list;
    request.includeInactive = true;
    // The results go into the caller's list, so the return value is not used.
    GetComponentsImplementation(request);
}

ScriptingBool Component_CompareTag(ScriptingObject* self, ScriptingString* tag)
{
    Component& component = ScriptingObjectToEngineObject<Component>(self);
    // Checked before the game object is looked at, so an undefined tag raises even for a detached
    // component. A dead component raises earlier still, whatever the tag is.
    const int number = CheckTagName(tag);
    GameObject* gameObject = component.GetGameObjectPtr();
    // A detached component matches no tag and gives false.
    return ToScriptingBool(gameObject != nullptr && int(gameObject->GetTag()) == number);
}

ScriptingBool Behaviour_get_enabled(ScriptingObject* self)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<Behaviour>(self).GetEnabled());
}

void Behaviour_set_enabled(ScriptingObject* self, ScriptingBool enabled)
{
    ScriptingObjectToEngineObject<Behaviour>(self).SetEnabled(enabled != 0);
}

ScriptingBool Behaviour_get_isActiveAndEnabled(ScriptingObject* self)
{
    // Reads whether the behaviour is currently added to its manager, not the enabled flag, so it
    // can be false while get_enabled returns true.
    return ToScriptingBool(ScriptingObjectToEngineObject<Behaviour>(self).IsAddedToManager());
}

ScriptingObject* GameObject_GetComponent(ScriptingObject* self, ScriptingObject* type)
{
    ComponentSearchRequest request;
    request.gameObject = &ScriptingObjectToEngineObject<GameObject>(self);
    request.type = type;
    // Asks for a single component. No resultList is set, so the answer comes back as the return
    // value.
    request.firstOnly = true;
    request.includeInactive = true;
    request.typedResult = true;
    return GetComponentsImplementation(request);
}

void GameObject_GetComponentFastPath(ScriptingObject* self, ScriptingObject* type, void* slotEnd)
{
    // As in the component variant, a null or destroyed receiver is passed on as null so that the
    // slot is cleared before the raise.
    GetComponentFastPath(ScriptingObjectToEngineObjectOrNull<GameObject>(self), type, slotEnd);
}

// The switches in the managed parameter order; with a list the list is filled and null returned.
ScriptingObject* GameObject_GetComponentsInternal(ScriptingObject* self, ScriptingObject* type, ScriptingBool typedResult,
                                                  ScriptingBool recursive, ScriptingBool includeInactive, ScriptingBool reverse,
                                                  ScriptingObject* resultList)
{
    ComponentSearchRequest request;
    // Taking the address is fine without a null test: the lookup raises and does not return when
    // there is no object.
    request.gameObject = &ScriptingObjectToEngineObject<GameObject>(self);
    request.type = type;
    request.resultList = resultList;
    request.typedResult = typedResult != 0;
    request.recursive = recursive != 0;
    request.includeInactive = includeInactive != 0;
    // The direction is a number, so the managed byte is reduced to 0 or 1 first; a byte of 5 gives
    // 1.
    request.direction = reverse != 0 ? 1 : 0;
    return GetComponentsImplementation(request);
}

ScriptingObject* GameObject_get_transform(ScriptingObject* self)
{
    // Null for a game object without components, as TransformWrapperOf decides.
    return TransformWrapperOf(ScriptingObjectToEngineObject<GameObject>(self));
}

int GameObject_get_layer(ScriptingObject* self)
{
    return int(ScriptingObjectToEngineObject<GameObject>(self).GetLayer());
}

void GameObject_set_layer(ScriptingObject* self, int layer)
{
    // The layer is passed on as unsigned with no range test here: 5 stays 5, while -1 reaches
    // SetLayer as 4294967295.
    ScriptingObjectToEngineObject<GameObject>(self).SetLayer(uint32_t(layer));
}

void GameObject_SetActive(ScriptingObject* self, ScriptingBool active)
{
    ScriptingObjectToEngineObject<GameObject>(self).SetActive(active != 0);
}

ScriptingBool GameObject_get_activeSelf(ScriptingObject* self)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<GameObject>(self).IsSelfActive());
}

ScriptingBool GameObject_get_activeInHierarchy(ScriptingObject* self)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<GameObject>(self).IsActive());
}

ScriptingArray* GameObject_FindGameObjectsWithTag(ScriptingString* tag)
{
    // Comes before the search, so an undefined tag raises, while a defined tag that nobody carries
    // gives an empty array.
    const int number = CheckTagName(tag);
    std::vector<GameObject*> found;
    CollectActiveGameObjectsWithTag(number, found);
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClass* elementClass = manager != nullptr ? manager->GetClassForClassID(kGameObjectClassID) : nullptr;
    // Sized from the finished search, so the array has exactly one slot per object found and
    // length 0 when there are none, never null by choice of this function.
    ScriptingArray* result = ScriptingArrayNew(elementClass, kScriptingReferenceSize, int(found.size()));
    // Slot i takes found[i], which keeps the order of the search.
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetRef(result, int(i), GetOrCreateScriptingWrapper(found[i]));
    return result;
}

// The options value is not used: a message that nobody receives is not reported.
void GameObject_SendMessage(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value, int)
{
    GameObject& gameObject = ScriptingObjectToEngineObject<GameObject>(self);
    // The name is copied into a local, so the pointer given to SendMessageToScripts stays valid
    // until that call returns, whatever the receiving scripts do.
    const std::string name = ScriptingStringArgToStdString(methodName);
    SendMessageToScripts(gameObject, name.c_str(), value);
}

ScriptingObject* GameObject_Internal_AddComponentWithType(ScriptingObject* self, ScriptingObject* type)
{
    return ScriptingAddComponent(ScriptingObjectToEngineObject<GameObject>(self), type);
}

void GameObject_Internal_CreateGameObject(ScriptingObject* self, ScriptingString* name)
{
    // self is not resolved to an engine object as in the other calls, because this call is what
    // gives it one.
    const std::string text = ScriptingStringArgToStdString(name);
    // The null test is made on the managed string because c_str() is never null: text alone could
    // not tell a missing name from an empty one. A null name arrives as a null pointer, an empty
    // one as a pointer to an empty string.
    GameObject* gameObject = CreateGameObjectWithTransform(ScriptingStringIsNull(name) ? nullptr : text.c_str());
    // Ties the caller's own wrapper to the new game object; fetching one through
    // GetOrCreateScriptingWrapper would not connect self.
    BindScriptingWrapper(self, gameObject);
}

ScriptingObject* GameObject_Find(ScriptingString* path)
{
    const std::string text = ScriptingStringArgToStdString(path);
    // The search yields a transform, so its game object is what gets wrapped. A path that matches
    // nothing returns null without raising.
    Transform* found = GameObject::Find(text.c_str());
    return found != nullptr ? GetOrCreateScriptingWrapper(found->GetGameObjectPtr()) : nullptr;
}

ScriptingString* LayerMask_LayerToName(int layer)
{
    TagManager* tags = GetTagManager();
    // Without a tag manager the script receives an empty string, not null.
    const std::string name = tags != nullptr ? tags->GetLayerName(layer) : std::string();
    return ScriptingStringNewLength(name.data(), int(name.size()));
}

int LayerMask_NameToLayer(ScriptingString* name)
{
    TagManager* tags = GetTagManager();
    // Unlike CheckTagName this does not raise when the tag manager is missing; the script gets -1
    // and has to test for it.
    return tags != nullptr ? tags->LayerNameToIndex(ScriptingStringArgToStdString(name)) : -1;
}
}

void AppendGameObjectBindings(InternalCallBindingList& bindings)
{
    // Each text is the key a managed declaration is matched by, written as namespace, class and
    // method, so it must change together with the managed side. Appending at the end keeps the
    // entries other binding files have added. Helpers such as CheckTagName and
    // GetComponentFastPath are absent because scripts do not call them directly.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Behaviour::get_enabled", ScriptingInternalCallEntry<&Behaviour_get_enabled>()},
                                        {"ZolvaEngine.Behaviour::set_enabled", ScriptingInternalCallEntry<&Behaviour_set_enabled>()},
                                        {"ZolvaEngine.Behaviour::get_isActiveAndEnabled", ScriptingInternalCallEntry<&Behaviour_get_isActiveAndEnabled>()},
                                        {"ZolvaEngine.Component::get_transform", ScriptingInternalCallEntry<&Component_get_transform>()},
                                        {"ZolvaEngine.Component::get_gameObject", ScriptingInternalCallEntry<&Component_get_gameObject>()},
                                        {"ZolvaEngine.Component::CompareTag", ScriptingInternalCallEntry<&Component_CompareTag>()},
                                        {"ZolvaEngine.Component::GetComponentFastPath", ScriptingInternalCallEntry<&Component_GetComponentFastPath>()},
                                        {"ZolvaEngine.Component::GetComponentsForListInternal", ScriptingInternalCallEntry<&Component_GetComponentsForListInternal>()},
                                        {"ZolvaEngine.GameObject::GetComponent", ScriptingInternalCallEntry<&GameObject_GetComponent>()},
                                        {"ZolvaEngine.GameObject::GetComponentFastPath", ScriptingInternalCallEntry<&GameObject_GetComponentFastPath>()},
                                        {"ZolvaEngine.GameObject::GetComponentsInternal", ScriptingInternalCallEntry<&GameObject_GetComponentsInternal>()},
                                        {"ZolvaEngine.GameObject::get_transform", ScriptingInternalCallEntry<&GameObject_get_transform>()},
                                        {"ZolvaEngine.GameObject::get_layer", ScriptingInternalCallEntry<&GameObject_get_layer>()},
                                        {"ZolvaEngine.GameObject::set_layer", ScriptingInternalCallEntry<&GameObject_set_layer>()},
                                        {"ZolvaEngine.GameObject::SetActive", ScriptingInternalCallEntry<&GameObject_SetActive>()},
                                        {"ZolvaEngine.GameObject::get_activeSelf", ScriptingInternalCallEntry<&GameObject_get_activeSelf>()},
                                        {"ZolvaEngine.GameObject::get_activeInHierarchy", ScriptingInternalCallEntry<&GameObject_get_activeInHierarchy>()},
                                        {"ZolvaEngine.GameObject::FindGameObjectsWithTag", ScriptingInternalCallEntry<&GameObject_FindGameObjectsWithTag>()},
                                        {"ZolvaEngine.GameObject::SendMessage", ScriptingInternalCallEntry<&GameObject_SendMessage>()},
                                        {"ZolvaEngine.GameObject::Internal_AddComponentWithType", ScriptingInternalCallEntry<&GameObject_Internal_AddComponentWithType>()},
                                        {"ZolvaEngine.GameObject::Internal_CreateGameObject", ScriptingInternalCallEntry<&GameObject_Internal_CreateGameObject>()},
                                        {"ZolvaEngine.GameObject::Find", ScriptingInternalCallEntry<&GameObject_Find>()},
                                        {"ZolvaEngine.LayerMask::LayerToName", ScriptingInternalCallEntry<&LayerMask_LayerToName>()},
                                        {"ZolvaEngine.LayerMask::NameToLayer", ScriptingInternalCallEntry<&LayerMask_NameToLayer>()},
                                    });
}

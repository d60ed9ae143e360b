#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <string>

#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/ResourceManager.h"

// Resources by path and type, and the text of text assets, for scripts.
namespace
{
// The object itself when its wrapper is of the type, else the first component of the type on a
// game object; null when neither fits.
ScriptingObject* ResourceOfType(Object& object, ScriptingObject* type, ScriptingClass* klass)
{
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(&object);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return wrapper;
    if (!object.IsDerivedFrom(kGameObjectClassID))
        return nullptr;
    ComponentSearchRequest request;
    request.gameObject = static_cast<GameObject*>(&object);
    request.type = type;
    request.firstOnly = true;
    request.includeInactive = true;
    request.typedResult = true;
    return GetComponentsImplementation(request);
}

ScriptingObject* Resources_Load(ScriptingString* path, ScriptingObject* type)
{
    ScriptingClass* klass = ScriptingClassFromSystemType(ThrowIfNullPointer(type));
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    // The path folds A-Z only, as the build folded the stored keys.
    const ResourceManager::Range range = resources->FindPath(ScriptingStringArgToStdString(path));
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        Object* object = entry->second.Resolve();
        if (object == nullptr)
            continue;
        resources->PreloadDependencies(object->GetInstanceID());
        if (ScriptingObject* found = ResourceOfType(*object, type, klass))
            return found;
    }
    return nullptr;
}

// Ends at the first zero byte, as the text of a string the engine hands out always does.
ScriptingString* TextAsset_get_text(ScriptingObject* self)
{
    return ScriptingStringNew(ScriptingObjectToEngineObject<TextAsset>(self).GetScriptText().c_str());
}
}

void AppendResourcesBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Resources::Load", ScriptingInternalCallEntry<&Resources_Load>()},
                                        {"ZolvaEngine.TextAsset::get_text", ScriptingInternalCallEntry<&TextAsset_get_text>()},
                                    });
}

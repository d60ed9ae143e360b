/*
 * Connects the managed asset bundle loads to the engine's AssetBundle. Both calls resolve the
 * bundle behind the wrapper, convert the name and type, let the bundle search, and hand the result
 * back as wrappers. They differ in the answer: one object, or an array holding the asset and its
 * sub-assets.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Serialization/AssetBundle.h"

namespace
{
// A null type fits nothing, so nothing is loaded for it.
ScriptingClass* ClassOfType(ScriptingObject* type)
{
    return type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
}

ScriptingObject* AssetBundle_LoadAsset_Internal(ScriptingObject* self, ScriptingString* name, ScriptingObject* type)
{
    // Resolved before anything else, so a null or destroyed bundle raises before the name or type
    // is looked at.
    AssetBundle& bundle = ScriptingObjectToEngineObject<AssetBundle>(self);
    return GetOrCreateScriptingWrapper(bundle.LoadAsset(ScriptingStringArgToStdString(name), ClassOfType(type)));
}

ScriptingArray* AssetBundle_LoadAssetWithSubAssets_Internal(ScriptingObject* self, ScriptingString* name, ScriptingObject* type)
{
    AssetBundle& bundle = ScriptingObjectToEngineObject<AssetBundle>(self);
    std::vector<Object*> assets;
    bundle.LoadAssetWithSubAssets(ScriptingStringArgToStdString(name), ClassOfType(type), assets);
    std::vector<ScriptingObject*> wrappers;
    // One wrapper is made per asset in the same order, so three assets give an array of three.
    wrappers.reserve(assets.size());
    for (Object* asset : assets)
        wrappers.push_back(GetOrCreateScriptingWrapper(asset));
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The array is typed with the common engineObject class whatever type was asked for, so its
    // static element type says nothing about the request.
    ScriptingClass* elementClass = manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
    return ScriptingArrayFromObjects(wrappers.data(), int(wrappers.size()), elementClass);
}
}

void AppendAssetBundleBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.AssetBundle::LoadAsset_Internal", ScriptingInternalCallEntry<&AssetBundle_LoadAsset_Internal>()},
                                        {"ZolvaEngine.AssetBundle::LoadAssetWithSubAssets_Internal", ScriptingInternalCallEntry<&AssetBundle_LoadAssetWithSubAssets_Internal>()},
                                    });
}

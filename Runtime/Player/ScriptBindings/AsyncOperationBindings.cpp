#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleCreateOperation.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/LoadSceneOperation.h"
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"

// Scene loads and unloads of unused assets for scripts, bundle creation requests, and the release of
// the operations behind ZolvaEngine.AsyncOperation, which keeps its native operation in the first
// field and one reference to it.
namespace
{
struct AsyncOperationWrapper
{
    char header[kScriptingObjectHeaderSize];
    AsyncOperation* operation;
};

AsyncOperationWrapper* AsWrapper(ScriptingObject* object)
{
    return reinterpret_cast<AsyncOperationWrapper*>(object);
}

void ReleaseOperation(void* operation)
{
    static_cast<AsyncOperation*>(operation)->Release();
}

// A new ZolvaEngine.AsyncOperation to hold the operation that make creates; make runs only once the
// wrapper exists, so a failed allocation leaves no operation behind.
template<class Make>
ScriptingObject* NewOperationWrapper(const char* what, Make make)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClass* klass = manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr;
    ScriptingObject* wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
        RaiseZolvaException("Failed to create the operation of %s", what);
    AsWrapper(wrapper)->operation = make();
    return wrapper;
}

ScriptingObject* Application_LoadLevelAsync(ScriptingString* levelName, int index, ScriptingBool additive, ScriptingBool mustCompleteNextFrame)
{
    const std::string name = ScriptingStringArgToStdString(levelName);
    std::string scenePath, assetPath;
    int buildIndex = -1;
    if (!ResolveLevel(name, index, scenePath, assetPath, buildIndex))
        return nullptr;
    const int mode = additive != 0 ? LoadSceneOperation::kAdditive : LoadSceneOperation::kSingle;
    const std::string what = "loading level '" + name + "'";
    return NewOperationWrapper(what.c_str(), [&] {
        return CreateLoadSceneOperation(scenePath, assetPath, buildIndex, mode, mustCompleteNextFrame != 0);
    });
}

// The collection also scans the managed heap.
ScriptingObject* Resources_UnloadUnusedAssets()
{
    return NewOperationWrapper("unloading unused assets", [] { return CreateUnloadUnusedAssetsOperation(1); });
}

// The request's managed class vouches that its operation creates a bundle.
AssetBundleCreateOperation* CreateOperationOf(ScriptingObject* request)
{
    return static_cast<AssetBundleCreateOperation*>(AsWrapper(ThrowIfNullPointer(request))->operation);
}

ScriptingObject* AssetBundleCreateRequest_get_assetBundle(ScriptingObject* self)
{
    AssetBundleCreateOperation* operation = CreateOperationOf(self);
    return operation != nullptr ? GetOrCreateScriptingWrapper(operation->m_AssetBundle.Resolve()) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObject* self)
{
    if (AssetBundleCreateOperation* operation = CreateOperationOf(self))
        operation->m_CompatibilityChecks = false;
}

// Runs from the finalizer, so it never raises: a handle without an operation has nothing to
// release. The field is cleared first so that the reference is dropped once, and the release
// itself, which may delete the operation, happens on the main thread.
void AsyncOperation_InternalDestroy(ScriptingObject* self)
{
    if (self == nullptr)
        return;
    AsyncOperation* operation = AsWrapper(self)->operation;
    AsWrapper(self)->operation = nullptr;
    ReleaseOnMainThread(&ReleaseOperation, operation);
}
}

void AppendAsyncOperationBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Application::LoadLevelAsync", ScriptingInternalCallEntry<&Application_LoadLevelAsync>()},
                                        {"ZolvaEngine.AsyncOperation::InternalDestroy", ScriptingInternalCallEntry<&AsyncOperation_InternalDestroy>()},
                                        {"ZolvaEngine.AssetBundleCreateRequest::get_assetBundle", ScriptingInternalCallEntry<&AssetBundleCreateRequest_get_assetBundle>()},
                                        {"ZolvaEngine.AssetBundleCreateRequest::DisableCompatibilityChecks", ScriptingInternalCallEntry<&AssetBundleCreateRequest_DisableCompatibilityChecks>()},
                                        {"ZolvaEngine.Resources::UnloadUnusedAssets", ScriptingInternalCallEntry<&Resources_UnloadUnusedAssets>()},
                                    });
}

#include "Runtime/Mono/Bindings/BindingsCommon.h"
#include "Runtime/Mono/Bindings/DeferredNativeRelease.h"
#include "Runtime/Mono/Bindings/InternalCallBindings.h"

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/LoadSceneOperation.h"

// Scene loads for scripts and the release of the operations behind ZolvaEngine.AsyncOperation,
// which keeps its native operation in the first field and one reference to it.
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

ScriptingObject* Application_LoadLevelAsync(ScriptingString* levelName, int index, ScriptingBool additive, ScriptingBool mustCompleteNextFrame)
{
    const std::string name = ScriptingStringArgToStdString(levelName);
    std::string scenePath, assetPath;
    int buildIndex = -1;
    if (!ResolveLevel(name, index, scenePath, assetPath, buildIndex))
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClass* klass = manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr;
    ScriptingObject* wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
        RaiseZolvaException("Failed to create the operation of loading level '%s'", name.c_str());
    const int mode = additive != 0 ? LoadSceneOperation::kAdditive : LoadSceneOperation::kSingle;
    AsWrapper(wrapper)->operation = CreateLoadSceneOperation(scenePath, assetPath, buildIndex, mode, mustCompleteNextFrame != 0);
    return wrapper;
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
        { "ZolvaEngine.Application::LoadLevelAsync", ScriptingInternalCallEntry<&Application_LoadLevelAsync>() },
        { "ZolvaEngine.AsyncOperation::InternalDestroy", ScriptingInternalCallEntry<&AsyncOperation_InternalDestroy>() },
    });
}

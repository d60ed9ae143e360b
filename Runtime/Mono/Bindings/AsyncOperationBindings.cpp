#include "Runtime/Mono/Bindings/BindingsCommon.h"
#include "Runtime/Mono/Bindings/InternalCallBindings.h"

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/LoadSceneOperation.h"

// Scene loads for scripts. The ZolvaEngine.AsyncOperation returned keeps the operation in its first
// field, with the reference its creation gave.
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
}

void AppendAsyncOperationBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
        { "ZolvaEngine.Application::LoadLevelAsync", ScriptingInternalCallEntry<&Application_LoadLevelAsync>() },
    });
}

#include "Runtime/Serialization/SceneLoading.h"

#include <set>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManagerLoading.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/IDCollectorFunctor.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"

namespace
{
constinit HookTable<SceneLoadHooks> s_Hooks;

// The hide flag a single-mode load puts on the objects it keeps.
const int kKeepMark = 4;
// Delayed calls that wait for a level load.
const int kAfterLevelLoadDelayedCalls = 16;
const int kSingleMode = 0;
const int kFirstSceneMode = 2;

void RunDelayedCallsAfterLevelLoad()
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(kAfterLevelLoadDelayedCalls);
}

void SendLevelWasLoaded(int buildIndex)
{
    std::vector<InstanceID> active;
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(kGameObjectClassID, &gameObjects, false);
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            active.push_back(object->GetInstanceID());
    }
    // Receivers may destroy or deactivate others: each is looked up again.
    for (InstanceID instanceID : active)
    {
        auto* gameObject = static_cast<GameObject*>(FindLiveObject(instanceID));
        if (gameObject == nullptr || !gameObject->IsActive())
            continue;
        MessageArgument argument;
        argument.parameterType = kMessageParameterInt;
        argument.intValue = buildIndex;
        gameObject->SendMessageAny(kLevelWasLoaded, argument);
    }
}
} // namespace

void SetSceneLoadHooks(const SceneLoadHooks& hooks)
{
    s_Hooks.Set(hooks);
}

const SceneLoadHooks& GetSceneLoadHooks()
{
    return s_Hooks.Get();
}

void IntegrateSceneObjects(const char* path, LoadedObjectQueue& queue, int mode)
{
    s_Hooks.Get().beforeSceneIntegration(path, queue, mode);
    queue.IntegrateAll();
    s_Hooks.Get().afterSceneIntegration(path, queue, mode);
}

void IntegrateAdditiveLevel(const char* path, LoadedObjectQueue& queue, int mode)
{
    queue.RegisterInstanceIDs();
    IntegrateSceneObjects(path, queue, mode);
}

void UnloadCurrentScene()
{
    const uint64_t start = GetTicks();
    std::vector<InstanceID> doomed;
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(kGameObjectClassID, &gameObjects, false);
    for (Object* object : gameObjects)
    {
        if (!object->IsPersistent() && (object->GetHideFlags() & kKeepMark) == 0)
            doomed.push_back(object->GetInstanceID());
    }
    // Roots first: destroying a root takes its children with it.
    for (InstanceID instanceID : doomed)
    {
        auto* gameObject = static_cast<GameObject*>(FindLiveObject(instanceID));
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->GetTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediately(gameObject, false);
    }
    for (InstanceID instanceID : doomed)
    {
        if (Object* object = FindLiveObject(instanceID))
            DestroyObjectImmediately(object, false);
    }
    DestroyLevelGameManagers();
    s_Hooks.Get().afterSceneUnload();
    ConsolePrintf("UnloadTime: %f ms\n", double(TicksToNanoseconds(GetTicks() - start)) / 1000000.0);
}

void FinishLevelLoad()
{
    s_Hooks.Get().levelLoaded();
    s_Hooks.Get().releaseUnusedTemporaryRenderTextures();
    s_Hooks.Get().invalidateDeviceState();
    ClearLogMessagesOnce();
    s_Hooks.Get().collectManagedGarbage();
    s_Hooks.Get().updatePendingRenderers();
    s_Hooks.Get().awakePhysicsManager();
    RunDelayedCallsAfterLevelLoad();
    s_Hooks.Get().reapplyQualityLevel();
}

void IntegrateSingleLevel(const char* path, LoadedObjectQueue& queue)
{
    queue.RegisterInstanceIDs();
    CollectLevelGameManagersFromScene(queue);
    IntegrateSceneObjects(path, queue, kSingleMode);
    FinishLevelLoad();
}

void PlayerLoadLevel(int buildIndex, const std::string& path, LoadedObjectQueue& queue)
{
    s_Hooks.Get().hideTouchScreenKeyboard();

    std::set<InstanceID> kept;
    if (std::vector<InstanceID>* dontDestroy = s_Hooks.Get().dontDestroyOnLoadList())
    {
        for (size_t i = 0; i < dontDestroy->size();)
        {
            Object* object = FindLiveObject((*dontDestroy)[i]);
            if (object == nullptr)
            {
                (*dontDestroy)[i] = dontDestroy->back();
                dontDestroy->pop_back();
                continue;
            }
            CollectReferencedInstanceIDs(object, kept);
            ++i;
        }
    }
    std::vector<InstanceID> markedHere;
    for (InstanceID instanceID : kept)
    {
        Object* object = FindLiveObject(instanceID);
        if (object == nullptr || (object->GetHideFlags() & kKeepMark) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kKeepMark);
        markedHere.push_back(instanceID);
    }

    s_Hooks.Get().pauseVideoTextures();
    UnloadCurrentScene();
    for (InstanceID instanceID : markedHere)
    {
        if (Object* object = FindLiveObject(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kKeepMark);
    }

    s_Hooks.Get().setLoadedLevel(buildIndex, path);
    IntegrateSingleLevel(path.c_str(), queue);
    SendLevelWasLoaded(buildIndex);
    s_Hooks.Get().setGlobalIlluminationScenePath(path.c_str());
    s_Hooks.Get().afterLevelLoadCompleted();
    if (TimeManager* time = GetTimeManager())
        time->DidFinishLoadingLevel();
}

void PlayerIntegrateLoadedLevel(LoadedObjectQueue& queue)
{
    DestroyLevelGameManagers();
    queue.RegisterInstanceIDs();
    CollectLevelGameManagersFromScene(queue);
    IntegrateSceneObjects("mainData", queue, kFirstSceneMode);
    s_Hooks.Get().awakePhysicsManager();
    RunDelayedCallsAfterLevelLoad();
    s_Hooks.Get().reapplyQualityLevel();
    s_Hooks.Get().updatePendingRenderers();
    s_Hooks.Get().setGlobalIlluminationScenePath("mainData");
}

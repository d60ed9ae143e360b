/*
 * Loads a scene file and its asset file on the preload thread, then puts the scene in place on the
 * main thread. Perform gathers the preload list, picks the scene's objects by class, and reads
 * preloads, asset file and scene in that order, so the assets are read before the scene that
 * refers to them. Objects that are not assets are collected in m_LoadedObjects, which
 * IntegrateMainThread hands to the level code chosen by m_LoadMode. A failure is passed between
 * the two through m_Failed and m_FailedFile.
 */
#include "Runtime/Serialization/LoadSceneOperation.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/SceneLoading.h"
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"

namespace
{
const int64_t kPreloadDataPathID = 1;
const int kLightmapSettingsClassID = 157;
const int kNavMeshSettingsClassID = 196;
const int kMaterialClassID = 21;
const int kSpriteClassID = 213;

bool IsAssetClass(int classID)
{
    // The int casts give the braced list a single element type, which the loop needs to deduce it.
    for (int asset : {kMaterialClassID, kSpriteClassID, int(kAnimationClipClassID), int(kTextureClassID), int(kMeshClassID)})
    {
        if (Object::IsDerivedFromClassID(classID, asset))
            return true;
    }
    return false;
}
} // namespace

LoadSceneOperation::LoadSceneOperation(const std::string& scenePath, const std::string& assetPath, int buildIndex,
                                       int loadMode, bool mustCompleteNextFrame)
    : m_BuildIndex(buildIndex),
      m_ScenePath(scenePath),
      m_AssetPath(assetPath),
      m_LoadMode(loadMode),
      m_MustCompleteNextFrame(mustCompleteNextFrame),
      m_LoadedObjects(kMemSerialization)
{
}

LoadSceneOperation::~LoadSceneOperation() = default;

void LoadSceneOperation::Perform()
{
    BeginProceduralLoad();
    PersistentManager& manager = GetPersistentManager();

    // The scene's references into its asset file would otherwise be followed from inside the
    // scene's own read, where they cannot load: the scene is refused with the file it lacks.
    if (!m_AssetPath.empty() && !m_ScenePath.empty() && manager.FileReferences(m_ScenePath.c_str(), m_AssetPath.c_str()))
    {
        // The error text only chooses between "missing" and "unreadable" in the message; whether
        // the file is open decides the refusal.
        const std::string error = manager.GetLoadError(m_AssetPath.c_str());
        if (!manager.IsFileOpen(m_AssetPath.c_str()))
        {
            // The name is set before the atomic flag, so a thread that sees m_Failed set also sees
            // the name.
            m_FailedFile = m_AssetPath;
            m_Failed.store(true);
            ErrorStringMsg("The scene '%s' needs '%s', which is %s; the scene is not loaded.", m_ScenePath.c_str(),
                           m_AssetPath.c_str(), error.empty() ? "missing" : "unreadable");
            // The same value the full path ends with. The operation still goes through
            // IntegrateMainThread, which skips the level, reports the file and sets 1.0.
            m_Progress = 0.9f;
            return;
        }
    }

    if (!m_AssetPath.empty())
    {
        const InstanceID preloadID = manager.GetInstanceIDForPath(m_AssetPath.c_str(), kPreloadDataPathID);
        LockObjectCreation();
        // Looks for an object already in memory first, with object creation locked during the
        // search, and reads it from the file only if there is none.
        Object* preload = FindLiveObject(preloadID);
        UnlockObjectCreation();
        if (preload == nullptr)
        {
            manager.Lock();
            preload = manager.LoadObjectCore(preloadID);
            manager.Unlock();
        }
        // The class is checked before the cast, since path ID 1 of the file may hold some other
        // object or none.
        if (preload != nullptr && preload->GetClassID() == PreloadData::kClassID)
        {
            const PreloadData& data = *static_cast<PreloadData*>(preload);
            for (const PPtr<Object>& asset : data.m_Assets)
                m_PreloadIDs.push_back(asset.GetInstanceID());
            // Adds the objects of the bundles this file depends on to the same list, so they are
            // read along with its own preloads. Without a bundle manager only the listed assets
            // are loaded.
            if (AssetBundleManager* bundles = GetAssetBundleManager())
                bundles->CollectPreloadObjects(data.m_Dependencies, m_PreloadIDs, false);
        }
    }

    std::vector<int64_t> kept;
    // Indexes into kept, not path IDs. If the file holds 3, 5, 7 and 9, where 5 is a global
    // manager and 7 an asset, kept is {3, 7, 9} and queuedPositions is {0, 2}.
    std::vector<size_t> queuedPositions;
    if (!m_ScenePath.empty())
    {
        const std::string error = manager.GetLoadError(m_ScenePath.c_str());
        if (!error.empty())
            ErrorString(error.c_str());
        if (!manager.IsFileOpen(m_ScenePath.c_str()))
        {
            m_FailedFile = m_ScenePath;
            m_Failed.store(true);
            ErrorStringMsg("The scene '%s' could not be loaded; the current scene is kept.", m_ScenePath.c_str());
        }

        std::vector<int64_t> pathIDs;
        std::vector<int32_t> classIDs;
        manager.Lock();
        manager.GetPathIDsAndClassIDsOfFile(m_ScenePath.c_str(), pathIDs, classIDs);
        manager.Unlock();
        const bool additive = m_LoadMode == kAdditive || m_LoadMode == kAdditiveAlike;
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            const int classID = classIDs[i];
            // Global managers are skipped in every load mode.
            if (Object::IsDerivedFromClassID(classID, kGlobalGameManagerClassID))
                continue;
            // Of the level managers, an additive load takes only the lightmap and nav-mesh
            // settings; the other modes take them all.
            if (additive && Object::IsDerivedFromClassID(classID, kLevelGameManagerClassID) &&
                classID != kLightmapSettingsClassID && classID != kNavMeshSettingsClassID)
                continue;
            if (!IsAssetClass(classID))
                queuedPositions.push_back(kept.size());
            kept.push_back(pathIDs[i]);
        }
    }

    LoadProgress progress;
    progress.output = &m_Progress;
    progress.scale = 0.9f;
    // One LoadProgress serves all three reads, so the total has to cover them together. The asset
    // file's objects are not counted yet and are added below, before they are read.
    progress.total = float(kept.size() + m_PreloadIDs.size());
    progress.callback = &LoadOperation::PushIfSlicedAsset;
    progress.userData = &GetIntegrationQueue();

    manager.LoadObjectsThreaded(m_PreloadIDs.data(), int(m_PreloadIDs.size()), progress);
    if (!m_AssetPath.empty())
    {
        // The asset file holds assets only: a manager in it would be awoken beside the project's
        // own (a second scripting manager reloads the assemblies) and could take its slot when
        // the scene is integrated.
        std::vector<int64_t> assets;
        std::vector<int32_t> classIDs;
        manager.Lock();
        manager.GetPathIDsAndClassIDsOfFile(m_AssetPath.c_str(), assets, classIDs);
        manager.Unlock();
        // A count that hides the scene's vector of the same name until this block ends.
        size_t kept = 0;
        for (size_t i = 0; i < assets.size(); ++i)
        {
            if (!Object::IsDerivedFromClassID(classIDs[i], kGameManagerClassID))
                assets[kept++] = assets[i];
        }
        assets.resize(kept);
        progress.total += float(kept);
        std::vector<InstanceID> ids(kept, 0);
        manager.LoadFileCompletelyThreaded(m_AssetPath.c_str(), assets.data(), ids.data(), int(kept), 0, progress);
    }
    // Queues what the preloads and the asset file left for activation before the scene is read, so
    // it goes ahead of the scene's own objects.
    manager.CopyActivationIDsToQueue(GetIntegrationQueue());

    // One lock spans the scene's read, the queuing of its objects and the stream unloading, so no
    // other holder of the lock can act between these steps.
    manager.Lock();
    if (!kept.empty())
    {
        std::vector<InstanceID> ids(kept.size(), 0);
        manager.LoadFileCompletelyThreaded(m_ScenePath.c_str(), kept.data(), ids.data(), int(kept.size()),
                                           PersistentManager::kLoadAsSceneObjects, progress);
        std::vector<InstanceID> queued;
        queued.reserve(queuedPositions.size());
        // The read fills ids in the order of kept, so the saved positions pick out the objects
        // that are not assets. In the example above these are ids[0] and ids[2].
        for (size_t position : queuedPositions)
            queued.push_back(ids[position]);
        manager.QueueActivationObjects(queued.data(), int(queued.size()), m_LoadedObjects);
    }
    manager.CopyActivationIDsToQueue(GetIntegrationQueue());
    for (const std::string* path : {&m_ScenePath, &m_AssetPath})
    {
        if (!path->empty() && !manager.IsStreamLoaded(path->c_str()))
            manager.UnloadStream(path->c_str(), true);
    }
    manager.Unlock();
    m_Progress = 0.9f;
}

void LoadSceneOperation::IntegrateMainThread()
{
    // The base runs first, so queued textures are uploaded and the integration queue is freed
    // before the level code starts.
    LoadOperation::IntegrateMainThread();
    // After a failure no level function is called, which is what keeps the current scene.
    if (!m_Failed.load())
    {
        switch (m_LoadMode)
        {
            case kSingle:
                PlayerLoadLevel(m_BuildIndex, m_ScenePath, m_LoadedObjects);
                break;
            case kAdditive:
            case kAdditiveAlike:
                IntegrateAdditiveLevel(m_ScenePath.c_str(), m_LoadedObjects, m_LoadMode);
                break;
            case kFirstScene:
                PlayerIntegrateLoadedLevel(m_LoadedObjects);
                break;
            // Other modes, such as kUnloadAssetsOnly, have no level to integrate.
            default:
                break;
        }
    }
    // A scene loaded after the start-up goes on with what could be read of it; the files that did
    // not load as they were built are named. The first scene's are the start-up's to report.
    if (m_LoadMode != kFirstScene)
    {
        // Taken even when the load failed, so these names do not remain to be blamed on the next
        // scene.
        std::vector<std::string> failed = TakeFileLoadFailures();
        if (!m_Failed.load())
        {
            for (const std::string& name : failed)
                ErrorStringMsg("The scene '%s' was loaded with errors: '%s' could not be loaded as it was built.",
                               m_ScenePath.c_str(), name.c_str());
        }
        else
        {
            // The file that stopped the load goes first, ahead of the other failures.
            failed.insert(failed.begin(), m_FailedFile);
            SetFailedSceneFiles(failed);
        }
    }
    // Swapping with an empty temporary releases the memory at once; clear would keep the capacity
    // for as long as the operation lives.
    std::vector<InstanceID>().swap(m_PreloadIDs);
    m_LoadedObjects.Clear();
    GetIntegrationQueue().FreeAll();
    m_Progress = 1.0f;
}

LoadSceneOperation* CreateLoadSceneOperation(const std::string& scenePath, const std::string& assetPath, int buildIndex,
                                             int loadMode, bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation =
        ZOLVA_NEW(LoadSceneOperation, kMemSerialization)(scenePath, assetPath, buildIndex, loadMode, mustCompleteNextFrame);
    // Queued before the unload operation below is created, so the scene load stands ahead of it.
    GetPreloadManager().AddToQueue(operation);
    // The previous scene's assets go once the new scene is in; the queue keeps its own reference.
    if (loadMode == LoadSceneOperation::kSingle || loadMode == LoadSceneOperation::kUnloadAssetsOnly)
        CreateUnloadUnusedAssetsOperation(1)->Release();
    return operation;
}

#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"

// Loads a scene file and its shared-assets file on the preload thread. Assets are integrated in
// time slices while reading goes on; the scene's other objects wait in the loaded-object queue
// until activation, when the scene change runs on the main thread.
//
// A scene file that cannot be opened fails the operation: it completes with DidFail() true, its
// error logged, and the current scene is kept.
class LoadSceneOperation : public LoadOperation
{
public:
    enum LoadMode
    {
        kSingle = 0,
        kAdditive = 1,
        kFirstScene = 2,
        kUnloadAssetsOnly = 3,
        kAdditiveAlike = 5
    };

    LoadSceneOperation(const std::string& scenePath, const std::string& assetPath, int buildIndex, int loadMode,
                       bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void Perform() override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow); }

    bool DidFail() const { return m_Failed.load(); }
    int GetLoadMode() const { return m_LoadMode; }
    const std::string& GetScenePath() const { return m_ScenePath; }

private:
    std::atomic<bool> m_AllowSceneActivation{true};
    std::vector<InstanceID> m_PreloadIDs;
    int m_BuildIndex;
    std::string m_ScenePath;
    std::string m_AssetPath;
    int m_LoadMode;
    bool m_MustCompleteNextFrame;
    std::atomic<bool> m_Failed{false};
    // The file that kept the load from taking; written by the loading thread before m_Failed.
    std::string m_FailedFile;
    LoadedObjectQueue m_LoadedObjects;
};

// Creates a scene load and queues it on the preload manager; the caller owns the returned
// reference. Single-mode loads (and mode 3) queue an unused-asset clean-up behind it.
LoadSceneOperation* CreateLoadSceneOperation(const std::string& scenePath, const std::string& assetPath, int buildIndex,
                                             int loadMode, bool mustCompleteNextFrame);

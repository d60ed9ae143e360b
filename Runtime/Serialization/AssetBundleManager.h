#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"

class AssetBundle;
class ConstantString;

// The process-wide registry of loaded bundles, consulted for the objects a bundle's assets need
// from the bundles it depends on. Created at runtime start-up, destroyed at shut-down.
//
// Bundles are registered by the code that creates them from downloads; a bundle leaves the
// registry when it is destroyed. Register and unregister on the main thread while nothing loads:
// the preload thread reads the registry without a lock.
class AssetBundleManager
{
public:
    // Keeps the names sorted (strcmp); a second bundle under a name already taken is refused.
    bool AddBundle(const char* name, AssetBundle* bundle);
    void RemoveBundle(const AssetBundle* bundle);
    // Exact, case-sensitive; null when no bundle carries the name.
    AssetBundle* FindBundleByName(const char* name) const;
    // Registers the bundle as the carrier of the scene; a scene already carried by another bundle
    // is refused. RemoveBundle drops the bundle's scenes too.
    bool AddBundleScene(const std::string& sceneName, AssetBundle* bundle);
    // The path of the scene's file inside the archive of the loaded bundle that carries it ("archive:/"
    // folder of the bundle's source file, then "BuildPlayer-" and the name); "" when no bundle
    // carries it. The scene's shared assets are the same path followed by ".sharedAssets".
    std::string FindArchivePathForFile(const std::string& sceneName) const;

    // Turns list into the objects to load, in load order: scripts first, then by file and by local
    // identifier within a file, so that each file is read front to back. With dependency names the
    // preload objects of the listed assets in those bundles (and theirs, recursively) join the
    // list and every object occurs once; without, duplicates stay. scriptsOnly keeps only script
    // assets. Any thread. The names are a vector of std::string or, a bundle's own, of ConstantString.
    template<class Names>
    void CollectPreloadObjects(const Names& dependencies, std::vector<InstanceID>& list, bool scriptsOnly) const;
    void CollectPreloadObjects(const std::vector<std::string>& dependencies, std::vector<InstanceID>& list,
                               bool scriptsOnly) const
    {
        CollectPreloadObjects<std::vector<std::string>>(dependencies, list, scriptsOnly);
    }

private:
    template<class Names>
    void CollectDependencyObjects(const Names& dependencies, const std::vector<InstanceID>& list,
                                  std::set<InstanceID>& visited) const;

    std::vector<std::pair<std::string, AssetBundle*>> m_BundlesByName;
    std::map<std::string, AssetBundle*> m_BundlesByScene;
};

// Null before runtime start-up and after shut-down.
AssetBundleManager* GetAssetBundleManager();

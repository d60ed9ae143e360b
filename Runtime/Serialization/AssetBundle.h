#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/ConstantString.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

class CacheEntryLock;
class WebStream;
struct ScriptingClass;

// The file-stream object a bundle was read from, as far as archive paths need it: the location of
// each of its file records, in record order. Owned by whoever read the bundle; the bundle borrows it.
struct BundleFileStream
{
    std::vector<std::string> fileLocations;
};

// One entry of a bundle's contents: the asset and the run of the preload table it needs.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// The table of contents of a packaged set of assets (class 142): asset path names to assets, the
// objects each asset needs loaded with it, and the bundles it depends on. Read from the bundle's
// main file like any asset; its fields do not change after the read. Destroying it releases the
// download it came from; the assets already loaded from it live on as objects of their own.
class AssetBundle : public NamedObject
{
public:
    enum
    {
        kClassID = 142,
        kVersion = 3
    };
    // Keys ordered byte-wise; entries under one key keep their insertion (file) order.
    using Container = std::multimap<std::string, AssetInfo>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    explicit AssetBundle(MemLabelId label);
    ~AssetBundle() override;
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kClassID; }
    bool IsBulkDataObject() const override { return true; }
    static const char* GetTypeString() { return "AssetBundle"; }

    // The first asset under name whose managed class is type or derives from it, loaded with the
    // objects it needs; null when none fits (no message). Main thread.
    Object* LoadAsset(const std::string& name, ScriptingClass* type);
    // Appends every asset under name (every asset of the bundle for an empty name) whose managed
    // class fits, each loaded with what it needs, in container order; an object listed under
    // several entries is appended once per entry. Main thread.
    void LoadAssetWithSubAssets(const std::string& name, ScriptingClass* type, std::vector<Object*>& results);

    // The entries for a request: lower-cased (A-Z) with "\" turned to "/"; a request without "/"
    // names the first key (in key order) whose file name matches, without its extension when the
    // request has none.
    Range GetPathRange(const std::string& name) const;
    void LoadAssetsInRange(Container::const_iterator begin, Container::const_iterator end, ScriptingClass* type,
                           std::vector<Object*>& results, bool firstOnly);
    // Loads the preload objects of info (only the scripts among them with scriptsOnly). A range
    // that leaves the preload table is cut to the table.
    void LoadPreloadRange(const AssetInfo& info, bool scriptsOnly);
    // For every entry whose asset is instanceID, appends its preload objects to list; true when an
    // entry matched.
    bool AppendPreloadObjectsOfAsset(InstanceID instanceID, std::vector<InstanceID>& list) const;

    // Drops the web stream's reference and the download-cache entry's lock; part of destruction.
    void ReleaseSources();

    // Set by whoever creates a bundle from a download; the bundle takes over one reference of the
    // stream and the lock (allocated with ZOLVA_NEW under kMemFile). The file link is borrowed.
    void SetWebStream(WebStream* stream) { m_WebStream = stream; }
    void SetCacheEntryLock(CacheEntryLock* lock) { m_CacheEntryLock = lock; }
    void SetFileLink(const BundleFileStream* fileStream) { m_FileLink = fileStream; }
    WebStream* GetWebStream() const { return m_WebStream; }
    CacheEntryLock* GetCacheEntryLock() const { return m_CacheEntryLock; }
    const BundleFileStream* GetFileLink() const { return m_FileLink; }
    // The name of the file the bundle came from: its web stream's first file when the stream keeps
    // its files in memory, else the cache entry's first file, else the file link's first record;
    // "" when none of them names one.
    std::string GetSourceFileName() const;

    const std::vector<ConstantString>& GetDependencies() const { return m_Dependencies; }
    std::vector<std::string> GetDependencyNames() const;
    const char* GetAssetBundleName() const { return m_AssetBundleName.c_str(); }

    uint32_t m_RuntimeCompatibility = 1;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    bool m_IsStreamedSceneAssetBundle = false;

    // Names and dependencies are shared texts; tests and tools fill them through these.
    void SetAssetBundleName(const char* name);
    void SetDependencies(const std::vector<std::string>& names);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        TransferNames(transfer);
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
    }

    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    // The preload table, each container entry's asset in container order, then the main asset.
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    // Older stored versions: 1 keeps the container and main asset as plain references and nothing
    // else; 2 lacks the compatibility stamp, which then reads as 0.
    void TransferChecked(CheckedReader& transfer) override;

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    template<class TransferFunction>
    void TransferNames(TransferFunction& transfer)
    {
        std::string name = m_AssetBundleName.c_str();
        transfer.Transfer(name, "m_AssetBundleName");
        std::vector<std::string> dependencies = GetDependencyNames();
        transfer.Transfer(dependencies, "m_Dependencies");
        if (transfer.IsReading())
        {
            SetAssetBundleName(name.c_str());
            SetDependencies(dependencies);
        }
    }

    ConstantString m_AssetBundleName;
    std::vector<ConstantString> m_Dependencies;
    WebStream* m_WebStream = nullptr;
    CacheEntryLock* m_CacheEntryLock = nullptr;
    const BundleFileStream* m_FileLink = nullptr;
};

// Whether an object's managed wrapper (created on demand) is of type or of a class derived from
// it; false for an object without one. The scripting layer installs it while it runs; without it
// no asset fits any type.
using AssetTypeTestFunction = bool (*)(Object& object, ScriptingClass* type);
void SetAssetTypeTestFunction(AssetTypeTestFunction function);

// Drops one reference of a streamed web file. The networking layer, which owns the streams,
// installs it; a bundle's stream is released through it.
using WebStreamReleaseFunction = void (*)(WebStream* stream);
void SetWebStreamReleaseFunction(WebStreamReleaseFunction function);

// The name of a streamed web file's first file, when the stream object exists and holds its files
// in memory (compressed or not); false otherwise. Installed by the networking layer beside the
// release; without it no stream names a file.
using WebStreamFirstFileFunction = bool (*)(const WebStream* stream, std::string& name);
void SetWebStreamFirstFileFunction(WebStreamFirstFileFunction function);

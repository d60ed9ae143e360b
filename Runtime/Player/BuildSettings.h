#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kBuildSettingsClassID = 141
};

// A 128-bit hash as the build settings store it: sixteen bytes, never byte-swapped.
struct StoredHash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool operator<(const StoredHash128& other) const;
    bool operator==(const StoredHash128& other) const;
};

// What the build contains: the scenes in build order and the files they live in, build-time
// switches, the engine version the project was made with and the graphics APIs to try. Loaded
// once from "mainData" into game-manager slot 10; never written by the player.
class BuildSettings : public GlobalGameManager
{
public:
    explicit BuildSettings(MemLabelId label);
    ~BuildSettings() override;

    int GetClassIDVirtual() const override { return kBuildSettingsClassID; }
    // Rebuilds the scene file names and the version number.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "BuildSettings"; }
    // Version 2.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Empty outside the list.
    std::string GetLevelPathName(int index) const;
    // The first scene whose short name matches ignoring ASCII case, or -1.
    int GetLevelIndex(const std::string& name) const;
    std::string GetLevelName(int index) const;
    int GetVersionNumber() const { return versionNumber; }
    const std::vector<std::string>& GetLevelFileNames() const { return levelFileNames; }

    static void RegisterClass();
    static void InstallClassCallbacks();

    std::vector<std::string> scenes;
    std::vector<std::string> preloadedPlugins;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_Version;
    std::string m_AuthToken;
    std::map<int, StoredHash128> runtimeClassHashes;
    std::map<StoredHash128, StoredHash128> scriptHashes;
    std::vector<int> m_GraphicsAPIs;

private:
    std::vector<std::string> levelFileNames;
    int versionNumber = 0;
};

// Slot 10; null before "mainData" is loaded.
BuildSettings* GetBuildSettings();

// The version text a project without one is taken to come from; older than the focus release.
extern const char* const kDefaultProjectVersion;

// The rendering API codes for the shell from the graphics API list: 4 for 16, 3 for 11, 2 for 8,
// others skipped, at most max; 2 alone when nothing was written.
int GetRenderingAPIsFromBuildSettings(const std::vector<int>& apis, int max, int* codes);

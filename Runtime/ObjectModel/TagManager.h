#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"

// One sorting layer; unique ID 0 marks the default layer.
struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

// The project-wide vocabulary of game-object tags, the names of the 32 layers and the ordered
// sorting layers. Every load re-creates the built-in tags and layers before the project's own.
// Main thread only.
class TagManager : public GlobalGameManager
{
public:
    enum
    {
        kLayerCount = 32,
        kFirstUserLayer = 8,
        kFirstProjectTag = 20000,
        kLastStoredProjectTag = 30000
    };
    enum
    {
        kHideInEditorMetaFlag = 0x800
    };

    explicit TagManager(MemLabelId label);
    ~TagManager() override;

    bool IsBulkDataObject() const override { return true; }
    int GetClassIDVirtual() const override { return kTagManagerClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(TagManager)
    static const char* GetTypeString() { return "TagManager"; }

    // -1 when the name is not registered.
    int StringToTag(const std::string& name) const;
    int LayerNameToIndex(const std::string& name) const;
    // Logs "Layer index out of bounds" and gives the empty name outside 0..31.
    const std::string& GetLayerName(int index) const;
    int GetSortingLayerIndexFromUniqueID(uint32_t uniqueID) const;
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    void RegisterTag(int number, const std::string& name);
    void RegisterLayer(int number, const std::string& name);
    void RegisterDefaultTagsAndLayers();
    void EnsureDefaultSortingLayer();

    // Field list of the serialization passes (class version 2). Version-1 files keep the layers
    // as 32 separate fields, which only the checked reader meets.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static std::string LegacyLayerFieldName(int layer);
    void RegisterLoadedTags(const std::vector<std::string>& names);
    void RegisterLoadedLayers(const std::vector<std::string>& names);
    std::vector<std::string> GetStoredTagNames() const;
    void FinishLoadingSortingLayers();

    std::map<std::string, int> m_TagsByName;
    std::map<int, std::string> m_TagNames;
    std::map<std::string, int> m_LayersByName;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};

// The TagManager in game-manager slot 2; null when not loaded.
TagManager* GetTagManager();

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsReading())
    {
        RegisterDefaultTagsAndLayers();
        std::vector<std::string> tags;
        transfer.Transfer(tags, "tags", kHideInEditorMetaFlag);
        RegisterLoadedTags(tags);

        // Prefilled, so that an absent field leaves the current names.
        std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        if (transfer.IsOldVersion(1))
        {
            for (int layer = 0; layer < kLayerCount; ++layer)
                transfer.Transfer(layers[layer], LegacyLayerFieldName(layer).c_str());
        }
        else
        {
            transfer.Transfer(layers, "layers", kHideInEditorMetaFlag);
        }
        RegisterLoadedLayers(layers);

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        FinishLoadingSortingLayers();
    }
    else
    {
        std::vector<std::string> tags = GetStoredTagNames();
        transfer.Transfer(tags, "tags", kHideInEditorMetaFlag);
        std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers", kHideInEditorMetaFlag);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}

#include "Runtime/ObjectModel/TagManager.h"

#include <cstdio>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
const std::string s_EmptyName;

struct BuiltinName
{
    int number;
    const char* name;
};

// Registration order matters for the duplicate messages; tag 4 is unassigned.
const BuiltinName kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
const BuiltinName kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
} // namespace

TagManager::TagManager(MemLabelId label) : GlobalGameManager(label)
{
}

TagManager::~TagManager() = default;

int TagManager::StringToTag(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_TagsByName.find(name);
    return found != m_TagsByName.end() ? found->second : -1;
}

int TagManager::LayerNameToIndex(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_LayersByName.find(name);
    return found != m_LayersByName.end() ? found->second : -1;
}

const std::string& TagManager::GetLayerName(int index) const
{
    if (index < 0 || index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return s_EmptyName;
    }
    return m_LayerNames[index];
}

int TagManager::GetSortingLayerIndexFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

void TagManager::RegisterTag(int number, const std::string& name)
{
    if (!m_TagsByName.emplace(name, number).second && !name.empty())
        LogMessage(("Default GameObject Tag: " + name + " already registered").c_str(), 0, "", __LINE__, kLogModeLog,
                   GetInstanceID());
    if (!m_TagNames.emplace(number, name).second)
        LogMessage(("Default GameObject Tag for name: " + name + " already registered").c_str(), 0, "", __LINE__,
                   kLogModeLog, GetInstanceID());
}

void TagManager::RegisterLayer(int number, const std::string& name)
{
    if (number < 0 || number >= kLayerCount)
        return;
    if (!m_LayersByName.emplace(name, number).second && !name.empty())
        LogMessage(("Default GameObject BitMask: " + name + " already registered").c_str(), 0, "", __LINE__, kLogModeLog,
                   GetInstanceID());
    if (!m_LayerNames[number].empty())
        LogMessage(("Default GameObject BitMask for name: " + name + " already registered").c_str(), 0, "", __LINE__,
                   kLogModeLog, GetInstanceID());
    else
        m_LayerNames[number] = name;
}

void TagManager::RegisterDefaultTagsAndLayers()
{
    m_TagsByName.clear();
    m_TagNames.clear();
    m_LayersByName.clear();
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.assign(1, SortingLayerEntry{"Default", 0});
    m_DefaultSortingLayerIndex = 0;
    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == 0)
            return;
    }
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0});
}

std::string TagManager::LegacyLayerFieldName(int layer)
{
    char name[32];
    snprintf(name, sizeof(name), layer < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", layer);
    return name;
}

void TagManager::RegisterLoadedTags(const std::vector<std::string>& names)
{
    // Empty names keep no number: the next name takes it.
    int number = kFirstProjectTag;
    for (const std::string& name : names)
    {
        if (name.empty())
            continue;
        RegisterTag(number, name);
        ++number;
    }
}

void TagManager::RegisterLoadedLayers(const std::vector<std::string>& names)
{
    // Layers 0-7 are the engine's; stored names for them are ignored.
    for (int layer = kFirstUserLayer; layer < kLayerCount && size_t(layer) < names.size(); ++layer)
        RegisterLayer(layer, names[layer]);
}

std::vector<std::string> TagManager::GetStoredTagNames() const
{
    std::vector<std::string> names;
    for (std::map<int, std::string>::const_iterator it = m_TagNames.lower_bound(kFirstProjectTag);
         it != m_TagNames.end() && it->first <= kLastStoredProjectTag; ++it)
        names.push_back(it->second);
    return names;
}

void TagManager::FinishLoadingSortingLayers()
{
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = int(i);
            break;
        }
    }
}

TagManager* GetTagManager()
{
    return static_cast<TagManager*>(GetGameManagerAt(kGameManagerSlotTagManager));
}

void TagManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kTagManagerClassID, kGlobalGameManagerClassID, "TagManager", sizeof(TagManager),
                          &Object::ProduceHelper<TagManager>, false);
}

void TagManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTagManagerClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
}

/*
 * Keeps a scene list and, beside it, a list of file names of the same length, so that one index
 * serves both. The transfer functions fill the stored fields; AwakeAfterLoad has to run after
 * them, because the file names and the version number are derived there and not transferred.
 * Lookups by index read one list or the other, and the lookup by name searches the scenes.
 * Separately, a free function turns a list of graphics API numbers into codes in a caller's array.
 */
#include "Runtime/Player/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

const char* const kDefaultProjectVersion = "0.1.0f1";

namespace
{
std::string ShortSceneName(const std::string& path)
{
    // The folder goes first, so only the last part of the path is searched for an extension:
    // "Assets/Levels/Arena.unity" becomes "Arena".
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}
} // namespace

template<class TransferFunction>
void StoredHash128::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                           "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                           "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(bytes[i], kNames[i]);
}

bool StoredHash128::operator<(const StoredHash128& other) const
{
    // Bytes compare as unsigned with the first one weighing most. This gives scriptHashes the
    // strict order its keys need, and it agrees with operator==.
    return memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

bool StoredHash128::operator==(const StoredHash128& other) const
{
    return memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

BuildSettings::BuildSettings(MemLabelId label) : GlobalGameManager(label),
                                                 m_Version(kDefaultProjectVersion)
{
    versionNumber = VersionStringToNumber(m_Version.c_str());
}

BuildSettings::~BuildSettings() = default;

// Readers and writer share this one body, so the order of the calls is the order of the stored
// fields; moving one shifts what follows it in a plain stream.
template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    // The bools above take a byte each, so the stream is padded before the string that follows.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

void BuildSettings::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void BuildSettings::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
// No object references.
void BuildSettings::TransferRemap(PPtrRemapper&) {}
void BuildSettings::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void BuildSettings::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void BuildSettings::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void BuildSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The copy gives the second list its length, and each copied name is then overwritten. Three
    // scenes yield mainData, level0 and level1: the number in a file name is one less than the
    // scene's index.
    levelFileNames = scenes;
    if (levelFileNames.empty())
    {
        // Both lists get one entry, which keeps them equally long and index 0 valid. A second call
        // finds one empty scene, takes the other branch and ends with the same lists.
        levelFileNames.push_back("mainData");
        scenes.push_back(std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        char name[32];
        for (size_t i = 1; i < levelFileNames.size(); ++i)
        {
            snprintf(name, sizeof(name), "level%d", int(i - 1));
            levelFileNames[i] = name;
        }
    }
    // The constructor worked this out for the default version, which the transfer may have
    // replaced.
    versionNumber = VersionStringToNumber(m_Version.c_str());
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= levelFileNames.size())
        return std::string();
    return levelFileNames[size_t(index)];
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        // Only the scene's side is shortened, so a name passed in with its folder finds nothing.
        if (StrICmp(ShortSceneName(scenes[i]).c_str(), name.c_str()) == 0)
            return int(i);
    }
    return -1;
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= scenes.size())
        return std::string();
    return ShortSceneName(scenes[size_t(index)]);
}

void BuildSettings::RegisterClass()
{
    // The registration below names the base class as parent, so the base has to be there first,
    // but only once.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kBuildSettingsClassID, kGlobalGameManagerClassID, "BuildSettings", sizeof(BuildSettings),
                          &Object::ProduceHelper<BuildSettings>, false);
}

void BuildSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kBuildSettingsClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
}

BuildSettings* GetBuildSettings()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotBuildSettings);
    // The class ID is checked before the cast, so a slot holding another class also gives null.
    return manager != nullptr && manager->GetClassID() == kBuildSettingsClassID ? static_cast<BuildSettings*>(manager) : nullptr;
}

int GetRenderingAPIsFromBuildSettings(const std::vector<int>& apis, int max, int* codes)
{
    int written = 0;
    // The limit applies to entries looked at, not codes written, so codes cannot overrun max. With
    // {17, 11, 8} and max 2, 17 uses up a place and only 3 is written.
    const size_t walked = std::min(apis.size(), size_t(max > 0 ? max : 0));
    for (size_t i = 0; i < walked; ++i)
    {
        const int api = apis[i];
        const int code = api == 16 ? 4 : api == 11 ? 3
                                     : api == 8    ? 2
                                                   : 0;
        if (code != 0)
            codes[written++] = code;
    }
    if (written == 0 && max > 0)
    {
        codes[0] = 2;
        written = 1;
    }
    return written;
}

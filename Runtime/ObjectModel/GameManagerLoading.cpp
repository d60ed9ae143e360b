/*
 * Fills the game-manager table from a project file, from the live objects or from code.
 * PreloadGlobalGameManagers and LoadGlobalGameManagers first turn the file into a list sorted by
 * class ID, then look up the class of each slot in it. ValidateGameManagers and
 * CollectLevelGameManagersFromScene work from the live managers instead. These four read the
 * table's class IDs, so ResolveGameManagerTableClassIDs has to run before them; a class ID of -1
 * marks a slot that stays empty. DestroyLevelGameManagers takes the per-scene managers out again.
 */
#include "Runtime/ObjectModel/GameManagerLoading.h"

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace
{
constinit HookTable<ManagerLoadingHooks> s_Hooks;

// Awake mode of the managers bucket of a scene load.
const int kSceneManagersAwakeMode = 3;
const int kManagersBucket = 0;

// The managers that must exist before graphics start, in preload order.
const int kPreloadSlots[] = {kGameManagerSlotPlayerSettings,
                             kGameManagerSlotInputManager,
                             kGameManagerSlotBuildSettings,
                             kGameManagerSlotGraphicsSettings,
                             kGameManagerSlotQualitySettings,
                             kGameManagerSlotRuntimeInitializeOnLoadManager,
                             kGameManagerSlotCloudWebServicesManager};

// Defaults are set before the awake call, so that call sees filled fields. A class that cannot be
// produced gives null, which the callers seat as an empty slot.
Object* CreateManagerFromCode(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    manager->SetDefaults();
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    manager->SetName(Object::ClassIDToString(classID));
    return manager;
}
} // namespace

void SetManagerLoadingHooks(const ManagerLoadingHooks& hooks)
{
    s_Hooks.Set(hooks);
}

const ManagerLoadingHooks& GetManagerLoadingHooks()
{
    return s_Hooks.Get();
}

void CollectManagersFromFile(const char* path, ManagerList& list)
{
    // Without the persistent manager nothing is read and the list stays as it is.
    if (!s_Hooks.IsSet(&ManagerLoadingHooks::getAllFileIDs) || !s_Hooks.IsSet(&ManagerLoadingHooks::getInstanceIDFromPathAndFileID))
        return;
    // The lock spans both the listing and the ID lookups, so the path IDs just read are translated
    // under the same hold.
    s_Hooks.Get().lock();
    std::vector<int64_t> pathIDs;
    std::vector<int32_t> classIDs;
    s_Hooks.Get().getAllFileIDs(path, pathIDs, classIDs);
    // The two vectors run in parallel, and the shorter one sets the limit.
    for (size_t i = 0; i < pathIDs.size() && i < classIDs.size(); ++i)
    {
        if (Object::IsDerivedFromClassID(classIDs[i], kGlobalGameManagerClassID))
            list.push_back(ManagerListEntry{classIDs[i], s_Hooks.Get().getInstanceIDFromPathAndFileID(path, pathIDs[i])});
    }
    // FindManagerEntry searches by halving, so the list must be sorted before use. The sort covers
    // entries the caller already had in the list. std::sort does not keep the order of equal
    // elements, so of two entries of one class either may come first.
    std::sort(list.begin(), list.end(),
              [](const ManagerListEntry& a, const ManagerListEntry& b) { return a.classID < b.classID; });
    s_Hooks.Get().unlock();
}

namespace
{
// lower_bound gives the first entry whose class ID is not below the wanted one, which need not be
// a match. With IDs 5, 11 and 13, a search for 12 lands on 13; the equality test turns that into
// end().
ManagerList::const_iterator FindManagerEntry(const ManagerList& list, int classID)
{
    ManagerList::const_iterator found = std::lower_bound(
        list.begin(), list.end(), classID, [](const ManagerListEntry& entry, int id) { return entry.classID < id; });
    return found != list.end() && found->classID == classID ? found : list.end();
}
} // namespace

// The class ID must match exactly: an entry of a derived class is not found under its base.
Object* FindManagerOfClass(const ManagerList& list, int classID)
{
    ManagerList::const_iterator found = FindManagerEntry(list, classID);
    return found == list.end() ? nullptr : PPtr<Object>(found->instanceID).Resolve();
}

// Stops at the first slot that fails, leaving the earlier ones seated and the later ones as they
// were. Unlike LoadGlobalGameManagers it creates nothing from code, so an absent manager is a
// failure here.
std::string PreloadGlobalGameManagers(const char* path)
{
    ManagerList list;
    CollectManagersFromFile(path, list);
    const GameManagerTable& table = GetGameManagerTable();
    for (int i = 0; i < int(sizeof(kPreloadSlots) / sizeof(kPreloadSlots[0])); ++i)
    {
        const int slot = kPreloadSlots[i];
        SetGameManagerAt(slot, FindManagerOfClass(list, table.classIDs[slot]));
        Object* manager = GetGameManagerAt(slot);
        if (manager == nullptr || !manager->IsDerivedFrom(table.classIDs[slot]))
        {
            // The refusal itself says only which slot; the line before it says why.
            const char* className = Object::ClassIDToString(table.classIDs[slot]);
            // The order of the tests decides the reason given. An empty list would also lack the
            // wanted class, so it is tested before the search; what is left for the last branch is
            // an entry that exists but gave no usable object.
            if (table.classIDs[slot] == -1)
                ConsolePrintf("%s: the manager of slot %i has no class in this build\n", path, slot);
            else if (list.empty())
                ConsolePrintf("%s: no project-wide manager could be read from the file\n", path);
            else if (FindManagerEntry(list, table.classIDs[slot]) == list.end())
                ConsolePrintf("%s: the file holds no %s\n", path, className);
            else
                ConsolePrintf("%s: its %s could not be loaded\n", path, className);
            // The text carries both the slot and the position in the preload order: a failing
            // BuildSettings reports slot 10 and i=2.
            return Format("Could..... not preload global game manager #%i   i=%i", slot, i);
        }
    }
    return std::string();
}

std::string LoadGlobalGameManagers(const char* path)
{
    ManagerList list;
    CollectManagersFromFile(path, list);
    const GameManagerTable& table = GetGameManagerTable();
    for (int slot = 0; slot < kGameManagerSlotFirstLevelManager; ++slot)
    {
        const int classID = table.classIDs[slot];
        if (classID == -1)
        {
            SetGameManagerAt(slot, nullptr);
            continue;
        }
        Object* manager = FindManagerOfClass(list, classID);
        if (manager == nullptr)
        {
            // A manager absent from the file is no failure yet. If creation gives null as well,
            // the slot stays empty and the validation below reports the class as missing, unless
            // another live manager of it turns up.
            manager = CreateManagerFromCode(classID);
            ConsolePrintf("Loading manager failed, creating from code %d\n", classID);
        }
        SetGameManagerAt(slot, manager);
    }

    // Validation seats the slots again from the live objects, so its result replaces what the loop
    // above stored. The ID floors are set only when it reports nothing.
    std::string report = ValidateGameManagers();
    if (!report.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", report.c_str());
    s_Hooks.Get().setInstanceIDFloors();
    return std::string();
}

// Counts the live managers for each slot, derived classes included, and seats one only when it is
// the sole match. Two live TimeManagers give count 2, a null slot and the text " Too many
// instances of TimeManager". Per-scene slots follow the same seating rule but add nothing to the
// report.
std::string ValidateGameManagers()
{
    std::vector<Object*> managers;
    Object::FindObjectsOfType(kGameManagerClassID, &managers, false);
    const GameManagerTable& table = GetGameManagerTable();
    std::string report;
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        const int classID = table.classIDs[slot];
        Object* found = nullptr;
        int count = 0;
        if (classID != -1)
        {
            for (Object* manager : managers)
            {
                if (manager->IsDerivedFrom(classID))
                {
                    found = manager;
                    ++count;
                }
            }
        }
        SetGameManagerAt(slot, count == 1 ? found : nullptr);
        if (classID == -1 || count == 1 || slot >= kGameManagerSlotFirstLevelManager)
            continue;
        // Each part begins with a space, so several problems join into one readable line.
        report += count == 0 ? " Missing " : " Too many instances of ";
        report += Object::ClassIDToString(classID);
    }
    return report;
}

void CollectLevelGameManagersFromScene(LoadedObjectQueue& queue)
{
    // The managers bucket has to be integrated before the search below, which looks among live
    // objects.
    s_Hooks.Get().integrateBucket(queue, kManagersBucket, kSceneManagersAwakeMode);
    s_Hooks.Get().clearBucket(queue, kManagersBucket);

    std::vector<Object*> managers;
    Object::FindObjectsOfType(kGameManagerClassID, &managers, false);
    std::map<int, std::set<Object*>> byClass;
    // Groups by exact class, whereas ValidateGameManagers also accepts derived classes.
    for (Object* manager : managers)
        byClass[manager->GetClassID()].insert(manager);

    const GameManagerTable& table = GetGameManagerTable();
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        const int classID = table.classIDs[slot];
        if (classID == -1)
        {
            SetGameManagerAt(slot, nullptr);
            continue;
        }
        std::map<int, std::set<Object*>>::const_iterator group = byClass.find(classID);
        if (group == byClass.end())
        {
            SetGameManagerAt(slot, CreateManagerFromCode(classID));
            continue;
        }
        if (group->second.size() > 1)
            ErrorStringMsg("Multiple managers are loaded of type: %s", Object::ClassIDToString(classID));
        // The set orders pointers by address, so among several managers the one at the lowest
        // address is seated, not the first one loaded.
        SetGameManagerAt(slot, *group->second.begin());
    }
}

// The class of the seated manager decides, not the slot number, so a null or project-wide entry is
// passed over.
void CollectLevelGameManagers(std::vector<InstanceID>& list)
{
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        Object* manager = GetGameManagerAt(slot);
        if (manager != nullptr && manager->IsDerivedFrom(kLevelGameManagerClassID))
            list.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelGameManagers()
{
    // The IDs are gathered before the first destruction because destroying a manager changes the
    // table being read. Each object is looked up only when its turn comes.
    std::vector<InstanceID> levelManagers;
    CollectLevelGameManagers(levelManagers);
    // Each manager leaves its slot from CleanupBeforeDestroy.
    for (InstanceID instanceID : levelManagers)
        DestroySingleObject(FindLiveObject(instanceID));
}

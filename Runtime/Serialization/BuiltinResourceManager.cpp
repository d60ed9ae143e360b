/*
 * Builds a table of built-in assets sorted by name and class ID and answers lookups by binary
 * search. Initialize only records an instance ID for each row; the object itself is fetched when
 * GetResource resolves that ID. The free functions at the end manage the single instance, which
 * must exist before GetBuiltinResourceManager dereferences it.
 */
#include "Runtime/Serialization/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

// The sort in Initialize and the search in FindInstanceID must share this order, or the binary
// search would miss entries. The class ID separates entries of the same name.
bool EntryLess(const BuiltinResourceManager::Entry& a, const char* name, int classID)
{
    const int order = strcmp(a.name, name);
    return order != 0 ? order < 0 : a.classID < classID;
}

bool IsAlwaysServed(const char* name)
{
    size_t count = 0;
    const char* const* names = GetAlwaysServedBuiltinResourceNames(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (strcmp(names[i], name) == 0)
            return true;
    }
    return false;
}
} // namespace

// Appends to m_Entries, so running it again needs DestroyAllResources in between.
void BuiltinResourceManager::Initialize()
{
    m_Complete = true;
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    PersistentManager& manager = GetPersistentManager();
    for (size_t i = 0; i < count; ++i)
    {
        Entry entry;
        // Keeps only the pointer: the row's name has to outlive the table.
        entry.name = rows[i].name;
        entry.classID = Object::StringToClassID(rows[i].className);
        entry.localFileID = rows[i].localFileID;
        entry.instanceID = manager.GetInstanceIDForPath(kBuiltinResourcesPath, rows[i].localFileID);
        m_Entries.push_back(entry);
    }
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return EntryLess(a, b.name, b.classID); });
}

InstanceID BuiltinResourceManager::FindInstanceID(int classID, const char* name) const
{
    std::vector<Entry>::const_iterator found = std::lower_bound(
        m_Entries.begin(), m_Entries.end(), name, [classID](const Entry& entry, const char* key) { return EntryLess(entry, key, classID); });
    // lower_bound gives the first entry not below the key, which may be another one. Looking for
    // class 5 among same-named entries of classes 3 and 8 lands on 8, which is rejected here.
    if (found == m_Entries.end() || found->classID != classID || strcmp(found->name, name) != 0)
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    if (!m_Complete && !IsAlwaysServed(name))
        return nullptr;
    Object* object = InstanceIDToObject(FindInstanceID(classID, name));
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    ErrorStringMsg("The resource %s could not be loaded from the resource file!", name);
    return nullptr;
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const Entry& entry : m_Entries)
        DestroySingleObject(FindLiveObject(entry.instanceID));
    // m_Complete stays true, so later lookups still search, now in an empty table.
    m_Entries.clear();
}

void CreateBuiltinResourceManager()
{
    if (s_BuiltinResourceManager == nullptr)
        s_BuiltinResourceManager = ZOLVA_NEW(BuiltinResourceManager, kMemResource)();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *s_BuiltinResourceManager;
}

BuiltinResourceManager* GetBuiltinResourceManagerPtr()
{
    return s_BuiltinResourceManager;
}

void DestroyBuiltinResourceManager()
{
    ZOLVA_DELETE(s_BuiltinResourceManager, kMemResource);
    // Makes the pointer getter answer null and lets a later create call build a new instance.
    s_BuiltinResourceManager = nullptr;
}

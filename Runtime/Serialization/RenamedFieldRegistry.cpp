#include "Runtime/Serialization/RenamedFieldRegistry.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
RenamedFieldRegistry* g_RenamedFieldRegistry = nullptr;

void CreateRenamedFieldRegistry(void*)
{
    g_RenamedFieldRegistry = ZOLVA_NEW(RenamedFieldRegistry, kMemSerialization)(false);
}

void DestroyRenamedFieldRegistry(void*)
{
    ZOLVA_DELETE(g_RenamedFieldRegistry, kMemSerialization);
    g_RenamedFieldRegistry = nullptr;
}

RuntimeInitCallbacks::Registration s_RenamedFieldRegistryInit(CreateRenamedFieldRegistry, DestroyRenamedFieldRegistry, 0);
} // namespace

RenamedFieldRegistry::~RenamedFieldRegistry()
{
    if (!m_OwnsStrings)
        return;
    for (auto& entry : m_Renames)
    {
        for (const char* name : entry.second)
            ZOLVA_FREE(kMemSerialization, const_cast<char*>(name));
    }
}

void RenamedFieldRegistry::Add(const char* typeName, const char* olderName, const char* currentName)
{
    const char* stored = olderName;
    if (m_OwnsStrings)
    {
        size_t length = strlen(olderName) + 1;
        char* copy = static_cast<char*>(ZOLVA_MALLOC(kMemSerialization, length));
        if (copy == nullptr)
            return;
        memcpy(copy, olderName, length);
        stored = copy;
    }
    bool inserted = m_Renames[Key(typeName, currentName)].insert(stored).second;
    if (!inserted && m_OwnsStrings)
        ZOLVA_FREE(kMemSerialization, const_cast<char*>(stored));
}

const RenamedFieldRegistry::NameSet* RenamedFieldRegistry::Find(const RenamedFieldRegistry* registry, const char* typeName,
                                                                const char* currentName)
{
    if (registry == nullptr || typeName == nullptr || currentName == nullptr)
        return nullptr;
    auto found = registry->m_Renames.find(Key(typeName, currentName));
    return found != registry->m_Renames.end() ? &found->second : nullptr;
}

RenamedFieldRegistry* GetRenamedFieldRegistry()
{
    return g_RenamedFieldRegistry;
}

void RegisterRenamedField(const char* typeName, const char* olderName, const char* currentName)
{
    if (g_RenamedFieldRegistry == nullptr)
    {
        ErrorString("Renamed fields can only be registered after the runtime has started");
        return;
    }
    g_RenamedFieldRegistry->Add(typeName, olderName, currentName);
}

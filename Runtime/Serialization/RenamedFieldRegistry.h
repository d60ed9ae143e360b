#pragma once

#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "Runtime/CoreServices/Memory/STLAllocator.h"

// Older names under which a field may be stored, keyed by (owning type name, current field name);
// the checked reader's full scan accepts a stored field under any of them. Type and current names
// are kept by pointer and must outlive the registry (string literals); older names are copied
// when the registry owns its strings, else kept by pointer too.
class RenamedFieldRegistry
{
public:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    };
    using NameSet = std::set<const char*, NameLess, stl_allocator<const char*, kMemSerializationId>>;

    explicit RenamedFieldRegistry(bool ownsStrings) : m_OwnsStrings(ownsStrings) {}
    ~RenamedFieldRegistry();
    RenamedFieldRegistry(const RenamedFieldRegistry&) = delete;
    RenamedFieldRegistry& operator=(const RenamedFieldRegistry&) = delete;

    void Add(const char* typeName, const char* olderName, const char* currentName);
    // The older names of the pair, or null (also for a null registry).
    static const NameSet* Find(const RenamedFieldRegistry* registry, const char* typeName, const char* currentName);

private:
    using Key = std::pair<const char*, const char*>;
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const
        {
            int first = strcmp(a.first, b.first);
            return first < 0 || (first == 0 && strcmp(a.second, b.second) < 0);
        }
    };

    std::map<Key, NameSet, KeyLess, stl_allocator<std::pair<const Key, NameSet>, kMemSerializationId>> m_Renames;
    bool m_OwnsStrings;
};

// The process-wide registry (not owning its strings), created at run-time start-up; null before.
RenamedFieldRegistry* GetRenamedFieldRegistry();
// Classes register their renames from their initialise callbacks, before any file is read.
void RegisterRenamedField(const char* typeName, const char* olderName, const char* currentName);

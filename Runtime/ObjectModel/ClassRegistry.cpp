// The class registry: records by class ID, class IDs by name, the derived-from matrix and the
// per-class start-up callbacks.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
// Compares the characters. The default order on const char* compares addresses, so a name held in
// a caller's own buffer would not be found.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

// Records never move once made, so the name map can key on the records' own strings.
using ClassMap = std::map<int, ClassRecord, std::less<int>, stl_allocator<std::pair<const int, ClassRecord>, kMemPermanentId>>;
using NameMap = std::map<const char*, int, NameLess, stl_allocator<std::pair<const char* const, int>, kMemBaseObjectId>>;

// The callbacks of one class, stored at the index equal to its class ID. Four nulls mean that
// nothing is registered for that ID.
struct ClassCallbackRow
{
    ClassCallback registerClass;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};
using ClassCallbackArray = std::vector<ClassCallbackRow, stl_allocator<ClassCallbackRow, kMemBaseObjectId>>;

ClassMap* s_ClassMap = nullptr;
NameMap* s_NameMap = nullptr;
ClassCallbackArray* s_ClassCallbacks = nullptr;

// Reached from the start-up entry, RegisterClass and InitializeAllClasses; whichever comes first
// makes the maps and the others leave them as they are.
void CreateRegistry()
{
    if (s_ClassMap == nullptr)
        s_ClassMap = ZOLVA_NEW(ClassMap, kMemBaseObject)();
    if (s_NameMap == nullptr)
        s_NameMap = ZOLVA_NEW(NameMap, kMemBaseObject)();
}

void InitRegistry(void*)
{
    CreateRegistry();
}

void CleanupRegistry(void*)
{
    ZOLVA_DELETE(s_NameMap, kMemBaseObject);
    s_NameMap = nullptr;
    ZOLVA_DELETE(s_ClassMap, kMemBaseObject);
    s_ClassMap = nullptr;
}

RuntimeInitCallbacks::Registration s_RegistryInit(InitRegistry, CleanupRegistry, 0);

const char s_EmptyClassName[] = "";
} // namespace

// One bit for each pair of class IDs, rounded up to whole words: 303 * 303 = 91809 bits need 2870
// words. Without the + 31 there would be 2869, and the last bit, number 91808, would fall outside.
uint32_t Object::s_DerivedFromMatrix[(kDerivedFromTableClassCount * kDerivedFromTableClassCount + 31) / 32];

void Object::RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                                    ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
    {
        ErrorStringMsg("ClassID: %d cannot be registered", classID);
        return;
    }
    if (s_ClassCallbacks == nullptr)
        s_ClassCallbacks = ZOLVA_NEW(ClassCallbackArray, kMemBaseObject)();
    // Class IDs are used as indices, so the vector grows to the highest ID seen and the gaps hold
    // empty rows: registering class 18 first makes rows 0 to 18. Growing can move the rows, so the
    // reference below is taken afterwards.
    if (s_ClassCallbacks->size() < size_t(classID) + 1)
        s_ClassCallbacks->resize(size_t(classID) + 1, ClassCallbackRow{});

    ClassCallbackRow& row = (*s_ClassCallbacks)[classID];
    if (row.registerClass != nullptr || row.initialize != nullptr || row.postInitialize != nullptr || row.cleanup != nullptr)
    {
        char buffer[512];
        snprintf(buffer, sizeof(buffer), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        LogMessage(buffer, 0, "", __LINE__, kLogModeFatal, 0);
    }
    row = ClassCallbackRow{registerClass, initialize, postInitialize, cleanup};
}

// Makes the class record and links it to its base. The base is looked up right here and not again
// later, so it must already be registered; otherwise the link stays null and the class looks like
// a root to every walk up the chain.
void Object::RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory factory, bool isAbstract)
{
    CreateRegistry();
    // A repeated registration is ignored. Records of derived classes may already point at the
    // first one, so it has to stay as it is.
    if (s_ClassMap->count(classID) != 0)
        return;
    ClassRecord record{GetClassRecord(baseClassID), factory, classID, name, size, isAbstract};
    ClassRecord& stored = s_ClassMap->emplace(classID, record).first->second;
    // If two IDs share a name, emplace keeps the earlier entry, and StringToClassID gives the ID
    // that was registered first.
    s_NameMap->emplace(stored.className, classID);
}

void Object::MarkClassFlag(int classID)
{
    if (s_ClassMap == nullptr)
        return;
    if (auto found = s_ClassMap->find(classID); found != s_ClassMap->end())
        found->second.flags |= kClassRecordMarkedFlag;
}

// No class is registered under -1, so the look-up gives a null base, and that null is what ends a
// walk up the chain.
void Object::RegisterClassObject()
{
    RegisterClass(kObjectClassID, -1, "Object", sizeof(Object), nullptr, true);
}

// Runs the register callbacks in ascending class ID, then rebuilds the derived-from matrix from
// the records. The matrix is a snapshot: a class registered afterwards has a record but no bits
// until this runs again.
void Object::InitializeAllClasses()
{
    if (s_ClassCallbacks == nullptr)
        return;
    // A register callback may register further classes (its bases) but never adds rows.
    for (size_t classID = 0; classID < s_ClassCallbacks->size(); ++classID)
    {
        if (ClassCallback callback = (*s_ClassCallbacks)[classID].registerClass)
            callback();
    }

    CreateRegistry();
    // A class's row holds the classes on its chain of bases: one look-up a class and a walk up
    // its chain, rather than a look-up for every pair of the table.
    std::fill(std::begin(s_DerivedFromMatrix), std::end(s_DerivedFromMatrix), 0u);
    for (int c = 0; c < kDerivedFromTableClassCount; ++c)
    {
        for (const ClassRecord* walk = GetClassRecord(c); walk != nullptr; walk = walk->base)
        {
            // A class outside the table is passed over, but the walk goes on because a base
            // further up may still be inside it.
            if (walk->classID < 0 || walk->classID >= kDerivedFromTableClassCount)
                continue;
            // The row is the derived class and the column the base. Component (2) deriving from
            // EditorExtension (18) gives 18 + 2 * 303 = 624, which is word 19, bit 16. The walk
            // starts at the class itself, so a registered class also counts as derived from
            // itself.
            const uint32_t bit = uint32_t(walk->classID + c * kDerivedFromTableClassCount);
            s_DerivedFromMatrix[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

// The order is by class ID, not by inheritance: a callback of Component (2) runs before one of
// EditorExtension (18), although that is its base. Callbacks must not count on their base having
// gone first.
void Object::CallInitializeClass()
{
    if (s_ClassCallbacks == nullptr)
        return;
    for (size_t classID = 0; classID < s_ClassCallbacks->size(); ++classID)
    {
        if (ClassCallback callback = (*s_ClassCallbacks)[classID].initialize)
            callback();
    }
}

void Object::CallPostInitializeClass()
{
    if (s_ClassCallbacks == nullptr)
        return;
    for (size_t classID = 0; classID < s_ClassCallbacks->size(); ++classID)
    {
        if (ClassCallback callback = (*s_ClassCallbacks)[classID].postInitialize)
            callback();
    }
}

// Runs in the same ascending order as the initialise callbacks, not in reverse. The callback table
// is freed afterwards, so a second call does nothing, while records and names stay until
// CleanupRegistry.
void Object::CleanupAllClasses()
{
    if (s_ClassCallbacks == nullptr)
        return;
    for (size_t classID = 0; classID < s_ClassCallbacks->size(); ++classID)
    {
        if (ClassCallback callback = (*s_ClassCallbacks)[classID].cleanup)
            callback();
    }
    ZOLVA_DELETE(s_ClassCallbacks, kMemBaseObject);
    s_ClassCallbacks = nullptr;
}

// The pointer stays valid until CleanupRegistry, since map nodes do not move when classes are
// added.
const ClassRecord* Object::GetClassRecord(int classID)
{
    if (s_ClassMap == nullptr)
        return nullptr;
    ClassMap::const_iterator found = s_ClassMap->find(classID);
    return found != s_ClassMap->end() ? &found->second : nullptr;
}

const char* Object::ClassIDToString(int classID)
{
    const ClassRecord* record = GetClassRecord(classID);
    // An unknown ID gives a valid pointer rather than null, so the result can be used as a string
    // without a check.
    return record != nullptr ? record->className : s_EmptyClassName;
}

int Object::StringToClassID(const char* name)
{
    if (s_NameMap == nullptr || name == nullptr)
        return -1;
    NameMap::const_iterator found = s_NameMap->find(name);
    return found != s_NameMap->end() ? found->second : -1;
}

// The result 0 is also Object's ID, so a direct child of Object, Object itself and an unknown
// class all give the same answer.
int Object::GetSuperClassID(int classID)
{
    const ClassRecord* record = GetClassRecord(classID);
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

// Appends to the result without clearing it, in ascending class ID. The class itself is included,
// unless it is abstract and only non-abstract classes are wanted. It walks the records rather than
// the matrix, so it also covers IDs of 303 and above.
void Object::FindAllDerivedClasses(int classID, std::vector<int>& result, bool onlyNonAbstract)
{
    if (s_ClassMap == nullptr)
        return;
    const ClassRecord* base = GetClassRecord(classID);
    if (base == nullptr)
        return;
    for (const auto& entry : *s_ClassMap)
    {
        const ClassRecord& record = entry.second;
        if (onlyNonAbstract && record.isAbstract)
            continue;
        for (const ClassRecord* walk = &record; walk != nullptr; walk = walk->base)
        {
            if (walk == base)
            {
                result.push_back(record.classID);
                break;
            }
        }
    }
}

#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct CommonScriptingClasses;
class MonoScriptCache;

// The command model behind RunManagedCommands (ManagedSerialization.h): the pass keys, the command
// record, the lists, the per-class cache and the context every command runs with.

enum ManagedTransferPass : uint8_t
{
    kManagedNativeRead = 1,
    kManagedSwappedRead = 2,
    kManagedWrite = 3,
    kManagedCheckedRead = 5,
    kManagedTypeTree = 6,
    kManagedRemap = 7
};

// Compared byte by byte. Only the remap pass sets referencesOnly: its list keeps just the fields whose
// value can hold an engine-object reference.
struct ManagedCommandListKey
{
    uint8_t pass;
    uint8_t referencesOnly;

    bool operator==(const ManagedCommandListKey& other) const { return pass == other.pass && referencesOnly == other.referencesOnly; }
};

ManagedCommandListKey GetManagedCommandListKey(ManagedTransferPass pass);

struct ManagedSerializationCommand;
struct ManagedTransferContext;
using ManagedCommandFunction = void (*)(const ManagedSerializationCommand& command, ManagedTransferContext& context);

// One entry of a command list. Unused fields are zero. A command with children (a nested class or an
// array of nested classes) is followed directly by its childCount child commands.
struct ManagedSerializationCommand
{
    ManagedCommandFunction execute;
    ScriptingField* field;
    // Owned by the managed runtime.
    const char* name;
    const char* typeName;
    ScriptingClass* fieldClass;
    int32_t fieldKind;
    // From the start of an object of the declaring class, object header included.
    int32_t offset;
    uint32_t metaFlags;
    // The field's class; the element class for array and list commands.
    ScriptingClass* valueClass;
    int32_t valueKind;
    const char* elementTypeName;
    ManagedCommandFunction elementHandler;
    int32_t childCount;
    ScriptingMethod* callbackMethod;
    uint8_t beforeFields;
    uint8_t afterFields;
};

struct ManagedSerializationCommandList
{
    dynamic_array<ManagedSerializationCommand> commands;
    // Set once the depth-limit error was logged while this list (or a parent's) was built.
    uint8_t depthLimitReported = 0;

    // A zeroed slot at the end, for the caller to fill.
    ManagedSerializationCommand& Append();
};

// Walks a contiguous run of commands; a command with children moves next past them.
struct ManagedCommandIterator
{
    const ManagedSerializationCommand* begin;
    const ManagedSerializationCommand* next;
    const ManagedSerializationCommand* end;
    int32_t remaining;
    int32_t count;
};

struct ManagedArrayRef;

// What a command runs against. base is a managed object (isObject 1) or the raw data of a struct
// stored inside its holder or an array (isObject 0, no object header); null when there is nothing
// to read into or write from (type trees of array elements).
struct ManagedTransferContext
{
    uint8_t isObject;
    void* base;
    ScriptingClass* klass;
    ManagedCommandIterator* iterator;
    // The pass object (NativeStreamReader, NativeStreamWriter, ...).
    void* transfer;
    // For element handlers: the array being transferred.
    ManagedArrayRef* array;
};

// The cached lists of one script class, in the order native read, write, type tree, remap, checked
// read. Owned by the class's MonoScriptCache; built once, read-only afterwards.
class ManagedSerializationCommandCache
{
public:
    enum
    {
        kEntryCount = 7
    };

    // The list of key for the class of scriptCache, building and installing the whole cache when the
    // class has none yet; null when scriptCache is null or the cache has no list of the key (the
    // byte-swapped read). reported carries the depth-limit flag across the lists built in one call.
    static const ManagedSerializationCommandList* GetCommandList(MonoScriptCache* scriptCache, ManagedCommandListKey key, uint8_t& reported);
    static void Destroy(ManagedSerializationCommandCache* cache);

private:
    struct Entry
    {
        ManagedCommandListKey key{};
        ManagedSerializationCommandList list;
    };

    const ManagedSerializationCommandList* Find(ManagedCommandListKey key) const;

    int32_t m_Count = 0;
    Entry m_Entries[kEntryCount];
};

// Appends the serialized fields of klass (its serialized bases first, nested classes inline) for the
// pass of key, with the serialization-callback commands around them.
void BuildManagedCommands(ScriptingClass* klass, const CommonScriptingClasses& classes, ManagedCommandListKey key, ManagedSerializationCommandList& list);

// Runs commands from the iterator's next to its end with the context's target and pass object.
void ExecuteChildManagedCommands(ManagedCommandIterator& iterator, ManagedTransferContext& context);
// Runs a whole list against an object of the script class.
void ExecuteManagedCommands(const ManagedSerializationCommandList& list, void* transfer, ScriptingObject* instance, ScriptingClass* klass);

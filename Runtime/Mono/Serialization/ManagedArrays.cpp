/*
 * Gives the script serializer access to managed arrays, lists, strings and object references. An
 * accessor is first set up for one field, then hands out its array with the count of valid
 * elements and takes back a filled one. References read from data become wrappers only when their
 * class fits, and the failures are logged. Those messages take the object being read from a
 * per-thread variable that a scope object sets and restores.
 */
#include "Runtime/Mono/Serialization/ManagedArrays.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"

namespace
{
// Null outside any ManagedReadOwnerScope; messages then speak of "an object". Being per thread, it
// keeps parallel reads from naming each other's objects.
thread_local ScriptingObject* t_ReadOwner = nullptr;

// "path ID 5 of \"level0\"", or "memory" for an object of no file.
std::string DescribeLocation(InstanceID instanceID)
{
    std::string pathName;
    int64_t pathID = 0;
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    if (instanceID == 0 || persistent.instanceIDToPathName == nullptr || !persistent.instanceIDToPathName(instanceID, pathName, pathID))
        return "memory";
    return "path ID " + std::to_string(pathID) + " of \"" + pathName + "\"";
}

// Names both ends of the broken reference. An owner without a native object keeps ID 0, which
// DescribeLocation words as "memory".
void ReportUnresolvedReference(InstanceID instanceID, ScriptingClass* expected, const char* field)
{
    std::string owner = "an object";
    InstanceID ownerID = 0;
    if (t_ReadOwner != nullptr)
    {
        owner = std::string("the behaviour ") + ScriptingClassGetName(ScriptingObjectGetClass(t_ReadOwner));
        if (const Object* native = static_cast<const Object*>(ScriptingObjectGetCachedPtr(t_ReadOwner)))
            ownerID = native->GetInstanceID();
    }
    ErrorStringMsg("The script field \"%s\" of %s (%s) refers to %s, which gives no %s; the field stays null", field, owner.c_str(),
                   DescribeLocation(ownerID).c_str(), DescribeLocation(instanceID).c_str(),
                   expected != nullptr ? ScriptingClassGetName(expected) : "object");
}
// Command offsets count from the start of a managed object, header included. A base that is no
// object has no header, so its 16 bytes come off: offset 24 stays 24 in an object and becomes 8
// otherwise.
ScriptingObject** FieldSlot(const ManagedTransferContext& context, const ManagedSerializationCommand& command)
{
    const int32_t offset = command.offset - (context.isObject ? 0 : kScriptingObjectHeaderSize);
    return reinterpret_cast<ScriptingObject**>(static_cast<uint8_t*>(context.base) + offset);
}
}

// Whether the field is a list is remembered through m_SizeOffset: it stays -1 for a plain array,
// and for a list whose item or size field is not found. GetArray and StoreArray choose their path
// by it, so this must run before them.
void ManagedArrayAccessor::Init(const ManagedTransferContext& context, const ManagedSerializationCommand& command)
{
    m_ElementClass = command.valueClass;
    if (context.base != nullptr)
        m_Slot = FieldSlot(context, command);
    if (!IsGenericListClass(command.fieldClass))
        return;
    // The list's fields are found by name: their offsets differ between class-library builds.
    ScriptingField* items = GetListItemsField(command.fieldClass);
    ScriptingField* size = ScriptingClassGetField(command.fieldClass, "_size");
    if (items == nullptr || size == nullptr)
        return;
    // Both offsets are set together, only after both fields were found, so a size offset of 0 or
    // more implies a usable item offset.
    m_ItemsOffset = ScriptingFieldGetOffset(items);
    m_SizeOffset = ScriptingFieldGetOffset(size);
    if (m_Slot == nullptr)
        return;
    m_List = *m_Slot;
    if (m_List != nullptr)
        return;
    m_List = ScriptingObjectNew(command.fieldClass);
    if (m_List == nullptr)
        return;
    ScriptingException* exception = nullptr;
    ScriptingObjectInvokeCtor(m_List, &exception);
    // An exception from the constructor is logged and goes no further; the list object is kept.
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}

// For a list the length is its count, not its capacity: 3 elements in an item array of 4 give
// length 3. Length 0 means an empty array or list, while -1 means there is no array to read.
ManagedArrayRef ManagedArrayAccessor::GetArray() const
{
    if (m_Slot == nullptr)
        return ManagedArrayRef{nullptr, -1, 0};
    if (m_SizeOffset >= 0)
    {
        if (m_List == nullptr)
            return ManagedArrayRef{nullptr, -1, 0};
        uint8_t* list = reinterpret_cast<uint8_t*>(m_List);
        ScriptingArray* items = *reinterpret_cast<ScriptingArray**>(list + m_ItemsOffset);
        if (items == nullptr)
            return ManagedArrayRef{nullptr, -1, 0};
        return ManagedArrayRef{items, *reinterpret_cast<int32_t*>(list + m_SizeOffset), 0};
    }
    ScriptingArray* array = static_cast<ScriptingArray*>(*m_Slot);
    if (array == nullptr)
        return ManagedArrayRef{nullptr, -1, 0};
    return ManagedArrayRef{array, ScriptingArrayLength(array), 0};
}

void ManagedArrayAccessor::StoreArray(const ManagedArrayRef& ref)
{
    if (m_Slot == nullptr)
        return;
    if (m_SizeOffset < 0)
    {
        *m_Slot = ref.array;
        return;
    }
    if (m_List == nullptr)
        return;
    // The item array and the count change together so that the count matches the new array.
    // Storing the list last matters when Init made it for a null field; for a list already there
    // it writes the same handle again.
    uint8_t* list = reinterpret_cast<uint8_t*>(m_List);
    *reinterpret_cast<ScriptingArray**>(list + m_ItemsOffset) = ref.array;
    *reinterpret_cast<int32_t*>(list + m_SizeOffset) = ref.length;
    *m_Slot = m_List;
}

// Managed strings may hold zero characters: "ab", a zero and "cd" give "ab".
// CopyElementBufferToManagedArray passes strings on by c_str(), which ends at the same place.
std::string ManagedStringToString(ScriptingString* string)
{
    std::string text = ScriptingStringToStdString(string);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

// A null expected class gives null as well, since no wrapper can then be shown to fit.
ScriptingObject* ManagedWrapperOfClass(int32_t instanceID, uint32_t transferFlags, ScriptingClass* expected)
{
    ScriptingObject* wrapper = GetScriptingWrapperForInstanceID(instanceID, transferFlags);
    if (wrapper == nullptr || expected == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), expected))
        return nullptr;
    return wrapper;
}

ScriptingObject* ReadManagedReference(int32_t instanceID, uint32_t transferFlags, ScriptingClass* expected, const char* field)
{
    ScriptingObject* wrapper = ManagedWrapperOfClass(instanceID, transferFlags, expected);
    // ID 0 is an intentionally empty reference and stays silent. Any other ID is reported both
    // when it gives no wrapper and when the wrapper is of another class.
    if (wrapper == nullptr && instanceID != 0 && field != nullptr)
        ReportUnresolvedReference(instanceID, expected, field);
    return wrapper;
}

// The previous owner is saved before it is overwritten. Scopes must therefore end in reverse order
// on the thread that opened them: after B inside A ends, messages name A again.
ManagedReadOwnerScope::ManagedReadOwnerScope(ScriptingObject* owner) : m_Previous(t_ReadOwner)
{
    t_ReadOwner = owner;
}

ManagedReadOwnerScope::~ManagedReadOwnerScope()
{
    t_ReadOwner = m_Previous;
}

#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Mono/Serialization/ManagedEngineBackedValues.h"
#include "Runtime/ObjectModel/PPtr.h"

class Object;

// A managed array with the number of elements that count: the array's length, or a list's count.
// length -1 means there is no array. changed is set by a read that filled the array, which is then
// stored back into the field.
struct ManagedArrayRef
{
    ScriptingArray* array;
    int32_t length;
    uint8_t changed;
};

// Reaches the array behind an array or List<T> field of the context's base. A null list field gets a
// new, constructed list that is stored only by StoreArray.
class ManagedArrayAccessor
{
public:
    void Init(const ManagedTransferContext& context, const ManagedSerializationCommand& command);
    // (null, -1) without a base or when the field holds no array.
    ManagedArrayRef GetArray() const;
    // The array into the field; for a list into its item array, with the count set to ref.length and
    // the list stored into the field.
    void StoreArray(const ManagedArrayRef& ref);
    ScriptingClass* GetElementClass() const { return m_ElementClass; }

private:
    ScriptingObject** m_Slot = nullptr;
    ScriptingObject* m_List = nullptr;
    int32_t m_ItemsOffset = -1;
    int32_t m_SizeOffset = -1;
    ScriptingClass* m_ElementClass = nullptr;
};

// The text of a managed string as UTF-8 up to its first zero byte; empty for null.
std::string ManagedStringToString(ScriptingString* string);

// Scratch buffer of engine element values for one array field, on the temporary allocator.
template<class Element>
using ElementBuffer = std::vector<Element, stl_allocator<Element, kMemTempAllocId>>;

// Managed element -> engine element: value types byte for byte, strings as UTF-8, references as
// instance IDs, engine-backed objects as copies of their engine values (a null one leaves the
// default value).
template<class Element>
void CopyManagedArrayToElementBuffer(ElementBuffer<Element>& buffer, const ManagedArrayRef& ref)
{
    buffer.clear();
    if (ref.array == nullptr || ref.length <= 0)
        return;
    buffer.resize(size_t(ref.length));
    for (int32_t i = 0; i < ref.length; ++i)
    {
        if constexpr (std::is_same_v<Element, std::string>)
            buffer[size_t(i)] = ManagedStringToString(ScriptingArrayGetString(ref.array, i));
        else if constexpr (std::is_same_v<Element, PPtr<Object>>)
            buffer[size_t(i)].SetInstanceID(ScriptingObjectGetInstanceID(*ScriptingArrayElementRef(ref.array, i)));
        else if constexpr (kIsEngineBackedValue<Element>)
        {
            if (const Element* engine = GetEngineValue<Element>(*ScriptingArrayElementRef(ref.array, i)))
                buffer[size_t(i)] = *engine;
        }
        else
            memcpy(&buffer[size_t(i)], ScriptingArrayElementAddress(ref.array, i, sizeof(Element)), sizeof(Element));
    }
}

// The wrapper of a reference read from data, kept only when its class is expected or derives from it.
ScriptingObject* ManagedWrapperOfClass(int32_t instanceID, uint32_t transferFlags, ScriptingClass* expected);

// ManagedWrapperOfClass for a read: a reference that names an object yet gives no wrapper of the
// class is logged with the field, the object being read and its file. field null: not logged.
ScriptingObject* ReadManagedReference(int32_t instanceID, uint32_t transferFlags, ScriptingClass* expected, const char* field);

// Names the object whose managed fields the current thread reads while it lives, for the messages
// of ReadManagedReference (reads nest: the previous one is restored).
class ManagedReadOwnerScope
{
public:
    explicit ManagedReadOwnerScope(ScriptingObject* owner);
    ~ManagedReadOwnerScope();
    ManagedReadOwnerScope(const ManagedReadOwnerScope&) = delete;
    ManagedReadOwnerScope& operator=(const ManagedReadOwnerScope&) = delete;

private:
    ScriptingObject* m_Previous;
};

// Engine elements -> managed array: the array is reused when its length equals the buffer's count,
// else replaced in ref by a new one of exactly that count; every element is then overwritten (an
// engine-backed element is copied into the object in its slot, a new constructed one when null).
// A read names its field, so that references that do not resolve are logged.
template<class Element>
void CopyElementBufferToManagedArray(const ElementBuffer<Element>& buffer, ManagedArrayRef& ref, ScriptingClass* elementClass, uint32_t transferFlags,
                                     const char* readField = nullptr)
{
    const int32_t count = int32_t(buffer.size());
    if (ref.array == nullptr || ref.length != count)
    {
        const int elementSize = kIsEngineBackedValue<Element> ? int(sizeof(ScriptingObject*)) : int(sizeof(Element));
        ScriptingArray* array = ScriptingArrayNew(elementClass, elementSize, count);
        if (array == nullptr)
            return;
        ref = ManagedArrayRef{array, count, ref.changed};
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if constexpr (std::is_same_v<Element, std::string>)
            ScriptingArraySetRef(ref.array, i, ScriptingStringNew(buffer[size_t(i)].c_str()));
        else if constexpr (std::is_same_v<Element, PPtr<Object>>)
            ScriptingArraySetRef(ref.array, i, ReadManagedReference(buffer[size_t(i)].GetInstanceID(), transferFlags, elementClass, readField));
        else if constexpr (kIsEngineBackedValue<Element>)
            EngineToManagedValue(elementClass, buffer[size_t(i)], *ScriptingArrayElementRef(ref.array, i));
        else
            memcpy(ScriptingArrayElementAddress(ref.array, i, sizeof(Element)), &buffer[size_t(i)], sizeof(Element));
    }
}

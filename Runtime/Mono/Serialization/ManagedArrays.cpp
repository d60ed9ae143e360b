#include "Runtime/Mono/Serialization/ManagedArrays.h"

#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"

namespace
{
ScriptingObject** FieldSlot(const ManagedTransferContext& context, const ManagedSerializationCommand& command)
{
    const int32_t offset = command.offset - (context.isObject ? 0 : kScriptingObjectHeaderSize);
    return reinterpret_cast<ScriptingObject**>(static_cast<uint8_t*>(context.base) + offset);
}
}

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
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}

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
    uint8_t* list = reinterpret_cast<uint8_t*>(m_List);
    *reinterpret_cast<ScriptingArray**>(list + m_ItemsOffset) = ref.array;
    *reinterpret_cast<int32_t*>(list + m_SizeOffset) = ref.length;
    *m_Slot = m_List;
}

std::string ManagedStringToString(ScriptingString* string)
{
    std::string text = ScriptingStringToStdString(string);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

ScriptingObject* ManagedWrapperOfClass(int32_t instanceID, uint32_t transferFlags, ScriptingClass* expected)
{
    ScriptingObject* wrapper = GetScriptingWrapperForInstanceID(instanceID, transferFlags);
    if (wrapper == nullptr || expected == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), expected))
        return nullptr;
    return wrapper;
}

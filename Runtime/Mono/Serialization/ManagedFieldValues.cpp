/*
 * Writes a described value straight into the memory of a managed object's field. The value is a
 * small tree: StoreValue checks the kind of a node against the type of the field and either writes
 * it in place or hands it to the functions for numbers, named fields or elements, and the last two
 * come back to StoreValue for the nodes below. A mismatch is reported and returned as false up the
 * whole chain, and what was written to the object before it stays written.
 */
#include "Runtime/Mono/Serialization/ManagedFieldValues.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"

namespace
{
// Returns false in every case, so a caller can report and give up in one statement.
bool Fail(const char* name, const char* problem)
{
    ErrorString((std::string("Cannot set managed field '") + name + "': " + problem).c_str());
    return false;
}

ScriptingObject* NewConstructed(ScriptingClass* klass)
{
    ScriptingObject* object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObjectInvokeCtor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
    // Returned even when the constructor threw, so a caller's null test only covers a failed
    // allocation.
    return object;
}

// Declared ahead because StoreFields and NewFilledArray call it while it reaches them in turn.
bool StoreValue(uint8_t* address, ScriptingClass* klass, int kind, const ManagedFieldValue& value, const char* name);

// A value too wide for the field keeps its low bits and raises no error: 300 in a byte field
// becomes 44, and -1 in an unsigned 16-bit field becomes 65535. Float and double fields take the
// converted number.
bool StoreInteger(uint8_t* address, int kind, int64_t value, const char* name)
{
    switch (kind)
    {
        case kScriptingTypeBoolean:
        case kScriptingTypeI1:
        case kScriptingTypeU1:
            *address = uint8_t(value);
            return true;
        case kScriptingTypeChar:
        case kScriptingTypeI2:
        case kScriptingTypeU2:
        {
            const uint16_t v = uint16_t(value);
            memcpy(address, &v, 2);
            return true;
        }
        case kScriptingTypeI4:
        case kScriptingTypeU4:
        {
            const uint32_t v = uint32_t(value);
            memcpy(address, &v, 4);
            return true;
        }
        case kScriptingTypeI8:
        case kScriptingTypeU8:
            memcpy(address, &value, 8);
            return true;
        case kScriptingTypeR4:
        {
            // A float holds every integer exactly only up to 2^24, so 16777217 is stored as
            // 16777216.
            const float v = float(value);
            memcpy(address, &v, 4);
            return true;
        }
        case kScriptingTypeR8:
        {
            const double v = double(value);
            memcpy(address, &v, 8);
            return true;
        }
        default:
            return Fail(name, "the field does not hold a number");
    }
}

// Sets only the named fields and leaves the others as they are. Entries are applied in order up to
// the first failure, so of two numbers given for one name the later one stays.
bool StoreFields(uint8_t* data, bool isObject, ScriptingClass* klass, const ManagedFieldValue& value, const char* name)
{
    for (const auto& [fieldName, fieldValue] : value.fields)
    {
        ScriptingField* field = ScriptingClassGetField(klass, fieldName.c_str());
        if (field == nullptr)
            return Fail(fieldName.c_str(), "no such field");
        ScriptingType* type = ScriptingFieldGetType(field);
        // Field offsets count the object header, which the raw data of a struct does not have.
        // With a header of, say, 16 bytes, offset 20 is data + 20 in an object but data + 4 in a
        // struct.
        uint8_t* address = data + ScriptingFieldGetOffset(field) - (isObject ? 0 : kScriptingObjectHeaderSize);
        if (!StoreValue(address, ScriptingClassFromType(type), ScriptingTypeGetKind(type), fieldValue, fieldName.c_str()))
            return false;
    }
    return true;
}

// Null means either that the array could not be made or that an element did not fit. An empty
// value gives an array of length 0, not null.
ScriptingArray* NewFilledArray(ScriptingClass* elementClass, const ManagedFieldValue& value, const char* name)
{
    const int elementSize = ScriptingClassGetElementSize(elementClass);
    const int elementKind = ScriptingTypeGetKind(ScriptingClassGetType(elementClass));
    ScriptingArray* array = ScriptingArrayNew(elementClass, elementSize, int(value.elements.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < value.elements.size(); ++i)
    {
        uint8_t* address = static_cast<uint8_t*>(ScriptingArrayElementAddress(array, int(i), elementSize));
        // StoreValue has already reported the element that failed; the caller adds a second
        // message for the array or list as a whole.
        if (!StoreValue(address, elementClass, elementKind, value.elements[i], name))
            return nullptr;
    }
    return array;
}

// The new array or list is filled completely before its pointer goes into the slot, so on failure
// the field keeps its old one. Old elements are replaced, not merged.
bool StoreElements(uint8_t* address, ScriptingClass* klass, const ManagedFieldValue& value, const char* name)
{
    ScriptingObject** slot = reinterpret_cast<ScriptingObject**>(address);
    if (!IsGenericListClass(klass))
    {
        ScriptingArray* array = NewFilledArray(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(klass)), value, name);
        if (array == nullptr)
            return Fail(name, "an element does not fit the array");
        *slot = array;
        return true;
    }
    ScriptingField* items = GetListItemsField(klass);
    ScriptingField* size = ScriptingClassGetField(klass, "_size");
    // The constructor sets up the rest of the list's state; only its item array and size are
    // overwritten below.
    ScriptingObject* list = NewConstructed(klass);
    if (items == nullptr || size == nullptr || list == nullptr)
        return Fail(name, "the list cannot be made");
    ScriptingArray* array = NewFilledArray(ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items)), value, name);
    if (array == nullptr)
        return Fail(name, "an element does not fit the list");
    // The list is an object, so offsets that include the header apply from its start. Both fields
    // have to change together: three elements give an item array of length 3 and a size of 3,
    // while a size left at 0 would make the list look empty.
    uint8_t* listData = reinterpret_cast<uint8_t*>(list);
    *reinterpret_cast<ScriptingArray**>(listData + ScriptingFieldGetOffset(items)) = array;
    *reinterpret_cast<int32_t*>(listData + ScriptingFieldGetOffset(size)) = int32_t(value.elements.size());
    *slot = list;
    return true;
}

bool StoreValue(uint8_t* address, ScriptingClass* klass, int kind, const ManagedFieldValue& value, const char* name)
{
    // An enum has the value type kind too and is told apart here: it takes an integer, but neither
    // raw bytes nor named fields.
    const bool isEnum = kind == kScriptingTypeValueType && klass != nullptr && ScriptingClassIsEnum(klass);
    const bool isReferenceKind = kind == kScriptingTypeClass || kind == kScriptingTypeString || kind == kScriptingTypeSZArray ||
                                 kind == kScriptingTypeGenericInst || kind == kScriptingTypeObject;
    switch (value.kind)
    {
        case ManagedFieldValue::kNull:
            // Null is written as a whole pointer, which in an int field of a 64-bit process would
            // spill over the four bytes behind it.
            if (!isReferenceKind)
                return Fail(name, "a value field cannot be null");
            *reinterpret_cast<ScriptingObject**>(address) = nullptr;
            return true;
        case ManagedFieldValue::kInteger:
            // For an enum the width comes from its underlying type, so the value 2 in a byte enum
            // writes one byte, not four.
            return StoreInteger(address, isEnum ? ScriptingTypeGetKind(ScriptingClassGetElementType(klass)) : kind, value.integer, name);
        case ManagedFieldValue::kReal:
            // A real number is not rounded into an integer field: 1.5 for an int fails, although
            // an integer is accepted for a float.
            if (kind == kScriptingTypeR4)
            {
                const float v = float(value.real);
                memcpy(address, &v, 4);
                return true;
            }
            if (kind == kScriptingTypeR8)
            {
                memcpy(address, &value.real, 8);
                return true;
            }
            return Fail(name, "the field does not hold a floating-point number");
        case ManagedFieldValue::kString:
            if (kind != kScriptingTypeString)
                return Fail(name, "the field does not hold a string");
            *reinterpret_cast<ScriptingString**>(address) = ScriptingStringNew(value.text.c_str());
            return true;
        case ManagedFieldValue::kReference:
        {
            if (kind != kScriptingTypeClass)
                return Fail(name, "the field does not hold an object reference");
            ScriptingObject* wrapper = GetScriptingWrapperForInstanceID(value.reference, 0);
            // Id 0 skips these checks. For another id the class has to be tested here, because the
            // raw pointer write below does no type check of its own.
            if (value.reference != 0 && (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass)))
                return Fail(name, "the object does not exist or is not of the field's class");
            *reinterpret_cast<ScriptingObject**>(address) = wrapper;
            return true;
        }
        case ManagedFieldValue::kBytes:
            // The size has to match exactly, since the copy writes as many bytes as the value
            // holds: 12 for a struct of three floats.
            if (kind != kScriptingTypeValueType || isEnum || ScriptingClassGetElementSize(klass) != int(value.bytes.size()))
                return Fail(name, "the bytes do not match the field's struct");
            memcpy(address, value.bytes.data(), value.bytes.size());
            return true;
        case ManagedFieldValue::kElements:
            if (klass == nullptr || (kind != kScriptingTypeSZArray && !IsGenericListClass(klass)))
                return Fail(name, "the field is not an array or list");
            return StoreElements(address, klass, value, name);
        case ManagedFieldValue::kFields:
            if (kind == kScriptingTypeValueType && !isEnum)
                return StoreFields(address, false, klass, value, name);
            if (kind == kScriptingTypeClass)
            {
                ScriptingObject** slot = reinterpret_cast<ScriptingObject**>(address);
                // An object already in the field is updated in place, so others that hold it see
                // the change. A new one is stored before its fields are set and stays there if one
                // of them fails.
                if (*slot == nullptr)
                    *slot = NewConstructed(klass);
                if (*slot == nullptr)
                    return Fail(name, "the object cannot be made");
                return StoreFields(reinterpret_cast<uint8_t*>(*slot), true, klass, value, name);
            }
            return Fail(name, "the field does not hold a class or struct");
    }
    return Fail(name, "unknown value kind");
}
}

// Defaulted here, where the type is complete: its elements and fields hold further values of the
// same type.
ManagedFieldValue::ManagedFieldValue() = default;
ManagedFieldValue::ManagedFieldValue(const ManagedFieldValue& other) = default;
ManagedFieldValue::ManagedFieldValue(ManagedFieldValue&& other) noexcept = default;
ManagedFieldValue& ManagedFieldValue::operator=(const ManagedFieldValue& other) = default;
ManagedFieldValue& ManagedFieldValue::operator=(ManagedFieldValue&& other) noexcept = default;
ManagedFieldValue::~ManagedFieldValue() = default;

// Like the factories below, sets kind together with the one member StoreValue reads for that kind;
// the rest keep their defaults.
ManagedFieldValue ManagedFieldValue::Integer(int64_t value)
{
    ManagedFieldValue result;
    result.kind = kInteger;
    result.integer = value;
    return result;
}

ManagedFieldValue ManagedFieldValue::Real(double value)
{
    ManagedFieldValue result;
    result.kind = kReal;
    result.real = value;
    return result;
}

ManagedFieldValue ManagedFieldValue::String(std::string value)
{
    ManagedFieldValue result;
    result.kind = kString;
    result.text = std::move(value);
    return result;
}

ManagedFieldValue ManagedFieldValue::Reference(InstanceID value)
{
    ManagedFieldValue result;
    result.kind = kReference;
    result.reference = value;
    return result;
}

// Copies size bytes from data, so the caller's buffer need not outlive the call.
ManagedFieldValue ManagedFieldValue::Bytes(const void* data, size_t size)
{
    ManagedFieldValue result;
    result.kind = kBytes;
    result.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return result;
}

// Taken by value and moved, so a temporary tree is handed over without copying its nodes.
ManagedFieldValue ManagedFieldValue::Elements(std::vector<ManagedFieldValue> values)
{
    ManagedFieldValue result;
    result.kind = kElements;
    result.elements = std::move(values);
    return result;
}

ManagedFieldValue ManagedFieldValue::Fields(std::vector<std::pair<std::string, ManagedFieldValue>> values)
{
    ManagedFieldValue result;
    result.kind = kFields;
    result.fields = std::move(values);
    return result;
}

// Looks the field up from the object's actual class. True means the whole value was written, false
// that a message was logged.
bool SetManagedField(ScriptingObject* object, const char* fieldName, const ManagedFieldValue& value)
{
    if (object == nullptr)
        return Fail(fieldName, "no managed object");
    ScriptingField* field = ScriptingClassGetField(ScriptingObjectGetClass(object), fieldName);
    if (field == nullptr)
        return Fail(fieldName, "no such field");
    ScriptingType* type = ScriptingFieldGetType(field);
    uint8_t* address = reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field);
    return StoreValue(address, ScriptingClassFromType(type), ScriptingTypeGetKind(type), value, fieldName);
}

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/InstanceID.h"

// Field values for tools that author script objects (the bundle builder): set the fields of a
// script component's managed instance with SetManagedField, then write the component with the
// ordinary write pass (MonoBehaviour::TransferWrite through the file writer), which stores them with
// the rest of its serialized fields.
struct ManagedFieldValue
{
    enum Kind
    {
        // A null string, reference, array, list or class.
        kNull,
        // bool, char, the integers and enums.
        kInteger,
        // float and double (an integer value is accepted too).
        kReal,
        kString,
        // An engine object by instance ID; it must be of the field's class.
        kReference,
        // A struct given as its memory: the engine value types (Vector3 is three floats, Color32
        // four bytes, Matrix4x4 sixteen floats column by column, ...). The size must match.
        kBytes,
        // Array and List<T> fields.
        kElements,
        // A serializable class or struct, field by field.
        kFields
    };

    Kind kind = kNull;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    InstanceID reference = 0;
    std::vector<uint8_t> bytes;
    std::vector<ManagedFieldValue> elements;
    std::vector<std::pair<std::string, ManagedFieldValue>> fields;

    // Defined where the type is complete: the members hold vectors of the type itself, which not
    // every standard library accepts while the class is still being defined.
    ManagedFieldValue();
    ManagedFieldValue(const ManagedFieldValue& other);
    ManagedFieldValue(ManagedFieldValue&& other) noexcept;
    ManagedFieldValue& operator=(const ManagedFieldValue& other);
    ManagedFieldValue& operator=(ManagedFieldValue&& other) noexcept;
    ~ManagedFieldValue();

    static ManagedFieldValue Integer(int64_t value);
    static ManagedFieldValue Real(double value);
    static ManagedFieldValue String(std::string value);
    static ManagedFieldValue Reference(InstanceID value);
    static ManagedFieldValue Bytes(const void* data, size_t size);
    static ManagedFieldValue Elements(std::vector<ManagedFieldValue> values);
    static ManagedFieldValue Fields(std::vector<std::pair<std::string, ManagedFieldValue>> values);
};

// Sets the field named fieldName of the managed object (declared by its class or a base class) to
// value, creating arrays, lists and nested objects as needed. False, with an error logged, when the
// field does not exist or the value does not fit its type; the field may then be partly set.
bool SetManagedField(ScriptingObject* object, const char* fieldName, const ManagedFieldValue& value);

#pragma once

#include <cstdint>

// Handles of the managed runtime's entities. They are opaque on purpose: the runtime's own headers stay
// inside Runtime/Mono's sources so the rest of the engine compiles without them. Every handle is owned
// by the managed runtime; the engine never frees one except where an operation says so.
struct ScriptingClass;
struct ScriptingMethod;
struct ScriptingField;
struct ScriptingType;
struct ScriptingImage;
struct ScriptingAssembly;
struct ScriptingDomain;
struct ScriptingThread;

// Managed objects. Strings and arrays are objects, so their handles convert to ScriptingObject*.
struct ScriptingObject
{};
struct ScriptingString : ScriptingObject
{};
struct ScriptingArray : ScriptingObject
{};

// A managed exception object.
using ScriptingException = ScriptingObject;

// Keeps a managed object alive (and in place) until freed; 0 means none.
using ScriptingGCHandle = uint32_t;

// Byte layout the engine reads and writes directly in managed memory.
enum
{
    kScriptingObjectHeaderSize = 16,
    kScriptingWrapperInstanceIDOffset = 16,
    kScriptingWrapperCachedPtrOffset = 24,
    kScriptingBoxedValueOffset = 16,
    kScriptingArrayHeaderSize = 32,
    kScriptingReferenceSize = 8
};

// ECMA-335 element-type codes returned by ScriptingTypeGetKind.
enum ScriptingTypeKind
{
    kScriptingTypeEnd = 0x00,
    kScriptingTypeVoid = 0x01,
    kScriptingTypeBoolean = 0x02,
    kScriptingTypeChar = 0x03,
    kScriptingTypeI1 = 0x04,
    kScriptingTypeU1 = 0x05,
    kScriptingTypeI2 = 0x06,
    kScriptingTypeU2 = 0x07,
    kScriptingTypeI4 = 0x08,
    kScriptingTypeU4 = 0x09,
    kScriptingTypeI8 = 0x0a,
    kScriptingTypeU8 = 0x0b,
    kScriptingTypeR4 = 0x0c,
    kScriptingTypeR8 = 0x0d,
    kScriptingTypeString = 0x0e,
    kScriptingTypePtr = 0x0f,
    kScriptingTypeByRef = 0x10,
    kScriptingTypeValueType = 0x11,
    kScriptingTypeClass = 0x12,
    kScriptingTypeVar = 0x13,
    kScriptingTypeArray = 0x14,
    kScriptingTypeGenericInst = 0x15,
    kScriptingTypeTypedByRef = 0x16,
    kScriptingTypeI = 0x18,
    kScriptingTypeU = 0x19,
    kScriptingTypeFnPtr = 0x1b,
    kScriptingTypeObject = 0x1c,
    kScriptingTypeSZArray = 0x1d,
    kScriptingTypeMVar = 0x1e
};

#pragma once

#include <cstdint>

#include "Runtime/Mono/Serialization/ManagedCommands.h"

struct CommonScriptingClasses;

// The stored forms a managed field or array element can take. Booleans share the byte form, chars
// the unsigned 16-bit form (told apart by their meta flags), enums the form of their underlying type.
enum ManagedValueType
{
    kManagedValueNone = -1,
    kManagedValueUInt8 = 0,
    kManagedValueSInt8,
    kManagedValueUInt16,
    kManagedValueSInt16,
    kManagedValueSInt32,
    kManagedValueUInt32,
    kManagedValueSInt64,
    kManagedValueUInt64,
    kManagedValueFloat,
    kManagedValueDouble,
    kManagedValueString,
    kManagedValueVector2,
    kManagedValueVector3,
    kManagedValueVector4,
    kManagedValueRect,
    kManagedValueQuaternion,
    kManagedValueMatrix4x4,
    kManagedValueBounds,
    kManagedValueColor,
    kManagedValueColor32,
    kManagedValueLayerMask,
    kManagedValueReference,
    // Engine-backed classes: transferred through the engine value behind the managed object.
    kManagedValueAnimationCurve,
    kManagedValueGradient,
    kManagedValueRectOffset,
    kManagedValueGUIStyle,
    kManagedValueTypeCount
};

// Meta flags of every managed field's type-tree node, and the extra flags of booleans and chars.
enum
{
    kManagedFieldMetaFlag = 0x800,
    kManagedBooleanMetaFlag = 0x100,
    kManagedCharMetaFlag = 0x2000000
};

// The functions of one pass. fields and elements are indexed by ManagedValueType.
struct ManagedPassHandlers
{
    ManagedCommandFunction fields[kManagedValueTypeCount];
    ManagedCommandFunction elements[kManagedValueTypeCount];
    ManagedCommandFunction nestedClass;
    // The execute function of every array and list command; it calls the command's element handler.
    ManagedCommandFunction elementArray;
    ManagedCommandFunction nestedClassArray;
    ManagedCommandFunction serializationCallback;
};

const ManagedPassHandlers& GetManagedPassHandlers(ManagedTransferPass pass);

// The stored form of a value of this kind and class (kind codes first, then the engine value types
// by class, then enums, then the engine-backed classes, then engine-object references);
// kManagedValueNone when it has none. Adds the boolean or char meta flag; holdsReferences tells
// whether the value can hold an engine-object reference (references and GUI styles). An enum over another underlying type logs the unsupported-enum error for field.
ManagedValueType ClassifyManagedValue(int kind, ScriptingClass* klass, const CommonScriptingClasses& classes, ScriptingField* field,
                                      uint32_t& metaFlags, bool& holdsReferences);

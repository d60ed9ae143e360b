/*
 * Answers questions about managed classes, methods, fields and types through the Mono embedding
 * API. Many functions pass straight through; the others add what the API does not give directly,
 * such as recognising generic definitions from the metadata tables, storage sizes by type kind and
 * filtered method lookup. Lookup walks from a class to its parents and puts each candidate through
 * MethodPassesFilter. The attribute queries share AttributesContain, which also releases the
 * runtime's list. No state is kept here, and the class, method and field pointers handed out
 * belong to the runtime.
 */
#include "Runtime/Mono/ScriptingMetadata.h"

#include <cstring>

#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Flags and tokens follow ECMA-335. A token holds its table number in the top 8 bits and a 1-based
// row in the low 24, so 0x06000012 is row 18 of table 6.
enum
{
    kTypeAttributeInterface = 0x20,
    kTypeAttributeAbstract = 0x80,
    kMethodAttributeStatic = 0x10,
    kFieldAccessMask = 0xf,
    kFieldAccessPublic = 0x6,
    kTokenTableShift = 24,
    kTokenRowMask = 0x00ffffff,
    kTypeOrMethodDefTagBits = 1,
    kTypeOrMethodDefTypeDef = 0,
    kTypeOrMethodDefMethodDef = 1
};

// Whether the metadata row (a TypeDef or MethodDef) declares generic parameters of its own.
bool DeclaresGenericParameters(ScriptingImage* image, uint32_t token, uint32_t ownerTag)
{
    const MonoTableInfo* table = mono_image_get_table_info(image, kMonoTableGenericParam);
    if (table == nullptr)
        return false;
    // The table names its owners by row and tag in one number: type token 0x02000005 becomes 10
    // and method token 0x06000005 becomes 11, so a type and a method of the same row stay apart.
    const uint32_t owner = ((token & kTokenRowMask) << kTypeOrMethodDefTagBits) | ownerTag;
    const int rows = mono_table_info_get_rows(table);
    // A negative answer reads the whole table, which makes this costly to ask for every method of
    // an image.
    for (int row = 0; row < rows; ++row)
    {
        uint32_t columns[kMonoGenericParamColumns];
        mono_metadata_decode_row(table, row, columns, kMonoGenericParamColumns);
        if (columns[kMonoGenericParamOwner] == owner)
            return true;
    }
    return false;
}

// Looks at the method's own parameters only; an ordinary method of a generic class does not count.
bool IsGenericMethodDefinition(ScriptingMethod* method)
{
    ScriptingClass* klass = mono_method_get_class(method);
    return DeclaresGenericParameters(mono_class_get_image(klass), mono_method_get_token(method), kTypeOrMethodDefMethodDef);
}

// Gives the bytes a value takes in a field or array element: 4 for an int, the size of a reference
// for a string. Void gives 0 and an unlisted kind -1, so a caller must check before using the
// result as a size.
int StorageSizeOfType(ScriptingType* type)
{
    switch (mono_type_get_type(type))
    {
        case kScriptingTypeVoid:
            return 0;
        case kScriptingTypeBoolean:
        case kScriptingTypeI1:
        case kScriptingTypeU1:
            return 1;
        case kScriptingTypeChar:
        case kScriptingTypeI2:
        case kScriptingTypeU2:
            return 2;
        case kScriptingTypeI4:
        case kScriptingTypeU4:
        case kScriptingTypeR4:
            return 4;
        // The 64-bit numbers share this result with references and pointers, which ties the table
        // to a reference size of 8.
        case kScriptingTypeI8:
        case kScriptingTypeU8:
        case kScriptingTypeR8:
        case kScriptingTypeString:
        case kScriptingTypePtr:
        case kScriptingTypeClass:
        case kScriptingTypeVar:
        case kScriptingTypeArray:
        case kScriptingTypeI:
        case kScriptingTypeU:
        case kScriptingTypeObject:
        case kScriptingTypeSZArray:
        case kScriptingTypeMVar:
            return kScriptingReferenceSize;
        case kScriptingTypeValueType:
        case kScriptingTypeGenericInst:
        {
            ScriptingClass* klass = mono_class_from_mono_type(type);
            if (!mono_class_is_valuetype(klass))
                return kScriptingReferenceSize;
            // An enum is as large as its underlying type, so one based on byte gives 1.
            if (mono_class_is_enum(klass))
                return StorageSizeOfType(mono_class_enum_basetype(klass));
            // The runtime's instance size counts the header of the boxed form. With a 16-byte
            // header, a struct of two ints has instance size 24 and takes 8 bytes in storage.
            return mono_class_instance_size(klass) - kScriptingObjectHeaderSize;
        }
        default:
            return -1;
    }
}

// With exact set, only attributeClass itself matches; otherwise the runtime decides and also
// accepts attributes derived from it. The function takes over the info and frees it unless it is
// cached, so callers must not touch it afterwards. A null info means that there are no attributes.
bool AttributesContain(MonoCustomAttrInfo* attributes, ScriptingClass* attributeClass, bool exact)
{
    if (attributes == nullptr)
        return false;
    bool found = false;
    if (exact)
    {
        for (int i = 0; i < attributes->numAttrs && !found; ++i)
            found = mono_method_get_class(attributes->attrs[i].ctor) == attributeClass;
    }
    else
    {
        found = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    }
    if (!attributes->cached)
        mono_custom_attrs_free(attributes);
    return found;
}

// A parameterCount of -1 accepts any count. Generic method definitions are refused whatever the
// filter says, since they cannot be invoked without type arguments. That test comes last because
// it may read a whole metadata table, while the name comparison settles many candidates cheaply.
bool MethodPassesFilter(ScriptingMethod* method, const char* name, int parameterCount, int filter)
{
    if (strcmp(mono_method_get_name(method), name) != 0)
        return false;
    const int count = ScriptingMethodGetParamCount(method);
    if (parameterCount != -1 && count != parameterCount)
        return false;
    if ((filter & kScriptingMethodNoParameters) && count != 0)
        return false;
    const bool isInstance = ScriptingMethodIsInstance(method);
    if ((filter & kScriptingMethodInstanceOnly) && !isInstance)
        return false;
    if ((filter & kScriptingMethodStaticOnly) && isInstance)
        return false;
    return !IsGenericMethodDefinition(method);
}
}

ScriptingClass* ScriptingClassFromName(ScriptingImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace, name);
}

const char* ScriptingClassGetName(ScriptingClass* klass)
{
    return mono_class_get_name(klass);
}

const char* ScriptingClassGetNamespace(ScriptingClass* klass)
{
    return mono_class_get_namespace(klass);
}

ScriptingImage* ScriptingClassGetImage(ScriptingClass* klass)
{
    return mono_class_get_image(klass);
}

const char* ScriptingClassGetAssemblyName(ScriptingClass* klass)
{
    return mono_image_get_name(mono_class_get_image(klass));
}

ScriptingClass* ScriptingClassGetParent(ScriptingClass* klass)
{
    return mono_class_get_parent(klass);
}

// A class counts as a subclass of itself. The shortcut for System.Object also covers interfaces,
// which have no parent chain leading to it. The last argument makes the runtime consider
// implemented interfaces as well.
bool ScriptingClassIsSubclassOf(ScriptingClass* klass, ScriptingClass* other)
{
    if (klass == other || other == mono_get_object_class())
        return true;
    return mono_class_is_subclass_of(klass, other, 1) != 0;
}

bool ScriptingClassIsValueType(ScriptingClass* klass)
{
    return mono_class_is_valuetype(klass) != 0;
}

bool ScriptingClassIsEnum(ScriptingClass* klass)
{
    return mono_class_is_enum(klass) != 0;
}

// Interfaces are answered with true too, since their metadata carries the abstract flag.
bool ScriptingClassIsAbstract(ScriptingClass* klass)
{
    return (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

// Type variables, such as the T of a generic class or method, also give true, so the answer does
// not prove that the interface flag is set.
bool ScriptingClassIsInterface(ScriptingClass* klass)
{
    if (mono_class_get_flags(klass) & kTypeAttributeInterface)
        return true;
    const int kind = mono_type_get_type(mono_class_get_type(klass));
    return kind == kScriptingTypeVar || kind == kScriptingTypeMVar;
}

bool ScriptingClassIsGeneric(ScriptingClass* klass)
{
    // A constructed class shares its definition's token, so its own type kind tells it apart.
    if (mono_type_get_type(mono_class_get_type(klass)) == kScriptingTypeGenericInst)
        return false;
    const uint32_t token = mono_class_get_type_token(klass);
    // Only classes from the TypeDef table can own generic parameters as types; array classes, for
    // instance, are built by the runtime and stop here.
    if ((token >> kTokenTableShift) != kMonoTableTypeDef)
        return false;
    return DeclaresGenericParameters(mono_class_get_image(klass), token, kTypeOrMethodDefTypeDef);
}

uint32_t ScriptingClassGetFlags(ScriptingClass* klass)
{
    return mono_class_get_flags(klass);
}

int ScriptingClassGetInstanceSize(ScriptingClass* klass)
{
    return mono_class_instance_size(klass);
}

// For a reference type this is the size of the reference, not of the object.
// ScriptingClassGetInstanceSize gives the object's size, header included.
int ScriptingClassGetElementSize(ScriptingClass* klass)
{
    return StorageSizeOfType(mono_class_get_type(klass));
}

int ScriptingClassGetArrayElementSize(ScriptingClass* arrayClass)
{
    return mono_array_element_size(arrayClass);
}

// A class that reports itself as its element class has no separate element type, which becomes
// null here; int[] gives the type of int.
ScriptingType* ScriptingClassGetElementType(ScriptingClass* klass)
{
    ScriptingClass* elementClass = mono_class_get_element_class(klass);
    if (elementClass == nullptr || elementClass == klass)
        return nullptr;
    return mono_class_get_type(elementClass);
}

ScriptingType* ScriptingClassGetType(ScriptingClass* klass)
{
    return mono_class_get_type(klass);
}

ScriptingObject* ScriptingClassGetSystemType(ScriptingClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return mono_type_get_object(ScriptingGetRootDomain(), mono_class_get_type(klass));
}

// The inverse of ScriptingClassGetSystemType. The object must be a System.Type, as its class is
// not checked.
ScriptingClass* ScriptingClassFromSystemType(ScriptingObject* systemType)
{
    if (systemType == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(systemType));
}

ScriptingClass* ScriptingClassFromType(ScriptingType* type)
{
    return mono_class_from_mono_type(type);
}

// Needs an exact match: a derived attribute does not count here, unlike in the method and field
// versions.
bool ScriptingHasAttribute(ScriptingClass* klass, ScriptingClass* attributeClass)
{
    return AttributesContain(mono_custom_attrs_from_class(klass), attributeClass, true);
}

// Appends to the list without clearing it, and gives only the methods klass declares itself. The
// iterator has to start as null, since the runtime keeps its position in it.
void ScriptingClassGetMethods(ScriptingClass* klass, ScriptingMethodList& methods)
{
    void* iterator = nullptr;
    while (ScriptingMethod* method = mono_class_get_methods(klass, &iterator))
        methods.push_back(method);
}

void ScriptingClassGetFields(ScriptingClass* klass, ScriptingFieldList& fields)
{
    void* iterator = nullptr;
    while (ScriptingField* field = mono_class_get_fields(klass, &iterator))
        fields.push_back(field);
}

// Unlike ScriptingClassGetFields, this also finds fields declared by the parents.
ScriptingField* ScriptingClassGetField(ScriptingClass* klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}

ScriptingClass* ScriptingArrayClassOf(ScriptingClass* elementClass, int rank)
{
    return mono_array_class_get(elementClass, rank);
}

// The name includes the number of type parameters, and constructed lists such as List<int> share
// it. Requiring the core library's image keeps out a class of the same name from another assembly.
bool IsGenericListClass(ScriptingClass* klass)
{
    return klass != nullptr && strcmp(mono_class_get_name(klass), "List`1") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

ScriptingField* GetListItemsField(ScriptingClass* klass)
{
    if (!IsGenericListClass(klass))
        return nullptr;
    // The items array is the list's second declared field; it is found by its name so that a class
    // library that orders the fields differently still gives the array.
    return mono_class_get_field_from_name(klass, "_items");
}

// Each class is searched completely before its parent, so the most derived match wins. Within a
// class the first match is taken: overloads can be told apart by parameter count but not by
// parameter types. A null klass gives null.
ScriptingMethod* ScriptingClassFindMethodFiltered(ScriptingClass* klass, const char* name, int parameterCount, int filter)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (ScriptingMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (MethodPassesFilter(method, name, parameterCount, filter))
                return method;
        }
        if (filter & kScriptingMethodIgnoreBases)
            break;
    }
    return nullptr;
}

ScriptingMethod* ScriptingClassFindMethod(ScriptingClass* klass, const char* name, int parameterCount)
{
    return ScriptingClassFindMethodFiltered(klass, name, parameterCount, 0);
}

// The filter still decides how far the search goes; with kScriptingMethodIgnoreBases only klass
// itself is searched.
ScriptingMethod* ScriptingClassFindMethodInHierarchy(ScriptingClass* klass, const char* name, int filter)
{
    return ScriptingClassFindMethodFiltered(klass, name, -1, filter);
}

const char* ScriptingMethodGetName(ScriptingMethod* method)
{
    return mono_method_get_name(method);
}

// Counts the declared parameters only; the instance of an instance method is not among them.
int ScriptingMethodGetParamCount(ScriptingMethod* method)
{
    return static_cast<int>(mono_signature_get_param_count(mono_method_signature(method)));
}

// The signature is read through an iterator, so index 2 takes three steps. An index past the last
// parameter gives null, and so does a negative one, for which the loop never runs.
ScriptingType* ScriptingMethodGetParamType(ScriptingMethod* method, int index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    ScriptingType* type = nullptr;
    for (int i = 0; i <= index; ++i)
    {
        type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

ScriptingType* ScriptingMethodGetReturnType(ScriptingMethod* method)
{
    return mono_signature_get_return_type(mono_method_signature(method));
}

ScriptingClass* ScriptingMethodGetDeclaringClass(ScriptingMethod* method)
{
    return mono_method_get_class(method);
}

bool ScriptingMethodIsInstance(ScriptingMethod* method)
{
    return (mono_method_get_flags(method, nullptr) & kMethodAttributeStatic) == 0;
}

bool ScriptingMethodHasAttribute(ScriptingMethod* method, ScriptingClass* attributeClass)
{
    return AttributesContain(mono_custom_attrs_from_method(method), attributeClass, false);
}

// Resolves method against the object's actual class, so a base declaration leads to its override.
ScriptingMethod* ScriptingObjectGetVirtualMethod(ScriptingObject* object, ScriptingMethod* method)
{
    return mono_object_get_virtual_method(object, method);
}

const char* ScriptingFieldGetName(ScriptingField* field)
{
    return mono_field_get_name(field);
}

ScriptingType* ScriptingFieldGetType(ScriptingField* field)
{
    return mono_field_get_type(field);
}

ScriptingClass* ScriptingFieldGetParent(ScriptingField* field)
{
    return mono_field_get_parent(field);
}

uint32_t ScriptingFieldGetFlags(ScriptingField* field)
{
    return mono_field_get_flags(field);
}

// Access is a number in the low bits, not a set of flags. Protected internal is 5 and shares a bit
// with public, 6, so a plain bit test would let it through.
bool ScriptingFieldIsPublic(uint32_t fieldFlags)
{
    return (fieldFlags & kFieldAccessMask) == kFieldAccessPublic;
}

// For an instance field the offset counts from the object's start, header included, even when the
// class is a struct.
int ScriptingFieldGetOffset(ScriptingField* field)
{
    return static_cast<int>(mono_field_get_offset(field));
}

// The declaring class is taken from the field itself, so an inherited field is looked up where its
// attributes are stored; the first parameter is not used.
bool ScriptingFieldHasAttribute(ScriptingClass*, ScriptingField* field, ScriptingClass* attributeClass)
{
    return AttributesContain(mono_custom_attrs_from_field(mono_field_get_parent(field), field), attributeClass, false);
}

int ScriptingTypeGetKind(ScriptingType* type)
{
    return mono_type_get_type(type);
}

// Removes one array level only: int[][] gives int[]. A List<int> is not an array and gives its own
// class.
ScriptingClass* ScriptingTypeGetClassOrElementClass(ScriptingType* type)
{
    ScriptingClass* klass = mono_class_from_mono_type(type);
    const int kind = mono_type_get_type(type);
    if (kind == kScriptingTypeSZArray || kind == kScriptingTypeArray)
        return mono_class_get_element_class(klass);
    return klass;
}

// The runtime allocates this text for the caller, who releases it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingType* type)
{
    return mono_type_get_name(type);
}

void ScriptingFree(void* memory)
{
    mono_free(memory);
}

// A field mode of type Game.Kind in class Player gives "Unsupported enum type 'Game.Kind' used for
// field 'mode' in class 'Player'".
std::string FormatUnsupportedEnumMessage(ScriptingField* field)
{
    char* typeName = mono_type_get_name(mono_field_get_type(field));
    std::string message = "Unsupported enum type '";
    message += typeName;
    message += "' used for field '";
    message += mono_field_get_name(field);
    message += "' in class '";
    message += mono_class_get_name(mono_field_get_parent(field));
    message += "'";
    // Only the type name was allocated for this call; the field and class names belong to the
    // metadata and must not be freed.
    mono_free(typeName);
    return message;
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// Questions about managed classes, methods, fields and types. Look-ups return null when absent and
// never log. Texts returned are owned by the runtime and stay valid while it runs.

using ScriptingMethodList = std::vector<ScriptingMethod*>;
using ScriptingFieldList = std::vector<ScriptingField*>;

// Classes

ScriptingClass* ScriptingClassFromName(ScriptingImage* image, const char* nameSpace, const char* name);
const char* ScriptingClassGetName(ScriptingClass* klass);
// "" for the global namespace.
const char* ScriptingClassGetNamespace(ScriptingClass* klass);
ScriptingImage* ScriptingClassGetImage(ScriptingClass* klass);
const char* ScriptingClassGetAssemblyName(ScriptingClass* klass);
// Null at the root of the hierarchy.
ScriptingClass* ScriptingClassGetParent(ScriptingClass* klass);
// True when klass equals other, derives from it or implements it; always true when other is System.Object.
bool ScriptingClassIsSubclassOf(ScriptingClass* klass, ScriptingClass* other);
bool ScriptingClassIsValueType(ScriptingClass* klass);
bool ScriptingClassIsEnum(ScriptingClass* klass);
bool ScriptingClassIsAbstract(ScriptingClass* klass);
// Interfaces and classes that stand for a generic parameter.
bool ScriptingClassIsInterface(ScriptingClass* klass);
// True for a generic class definition (open type parameters), false for a constructed generic class.
bool ScriptingClassIsGeneric(ScriptingClass* klass);
// ECMA-335 type attributes; 0x2000 marks a serializable class.
uint32_t ScriptingClassGetFlags(ScriptingClass* klass);
// Includes the object header.
int ScriptingClassGetInstanceSize(ScriptingClass* klass);
// Bytes one value of the class takes in an array or field: references take 8, value types their size
// without the header, enums their underlying type's; 0 for void, -1 for types without storage size.
int ScriptingClassGetElementSize(ScriptingClass* klass);
int ScriptingClassGetArrayElementSize(ScriptingClass* arrayClass);
// Element type of an array class, underlying type of an enum; null when the class is its own element.
ScriptingType* ScriptingClassGetElementType(ScriptingClass* klass);
ScriptingType* ScriptingClassGetType(ScriptingClass* klass);
// The System.Type object of the class; null for a null class.
ScriptingObject* ScriptingClassGetSystemType(ScriptingClass* klass);
ScriptingClass* ScriptingClassFromSystemType(ScriptingObject* systemType);
ScriptingClass* ScriptingClassFromType(ScriptingType* type);
// True when the class itself carries an attribute of exactly attributeClass (derived attributes do not count).
bool ScriptingHasAttribute(ScriptingClass* klass, ScriptingClass* attributeClass);
// Appends the methods / fields the class itself declares, in declaration order.
void ScriptingClassGetMethods(ScriptingClass* klass, ScriptingMethodList& methods);
void ScriptingClassGetFields(ScriptingClass* klass, ScriptingFieldList& fields);
// Searches the class, then its bases.
ScriptingField* ScriptingClassGetField(ScriptingClass* klass, const char* name);
ScriptingClass* ScriptingArrayClassOf(ScriptingClass* elementClass, int rank);
// The core library's List`1.
bool IsGenericListClass(ScriptingClass* klass);
// The item array field of a list class; null for other classes.
ScriptingField* GetListItemsField(ScriptingClass* klass);

// Methods

enum ScriptingMethodFilter
{
    kScriptingMethodInstanceOnly = 0x1,
    kScriptingMethodStaticOnly = 0x2,
    kScriptingMethodNoParameters = 0x4,
    kScriptingMethodIgnoreBases = 0x8
};

// First method declared by the class (then by its bases, unless kScriptingMethodIgnoreBases) with this
// exact name, this parameter count (-1: any) and passing the filter. Generic method definitions are
// never returned.
ScriptingMethod* ScriptingClassFindMethodFiltered(ScriptingClass* klass, const char* name, int parameterCount, int filter);
ScriptingMethod* ScriptingClassFindMethod(ScriptingClass* klass, const char* name, int parameterCount);
// Any parameter count; null class gives null.
ScriptingMethod* ScriptingClassFindMethodInHierarchy(ScriptingClass* klass, const char* name, int filter);
const char* ScriptingMethodGetName(ScriptingMethod* method);
int ScriptingMethodGetParamCount(ScriptingMethod* method);
// Null past the last parameter.
ScriptingType* ScriptingMethodGetParamType(ScriptingMethod* method, int index);
// The void type for methods without a result.
ScriptingType* ScriptingMethodGetReturnType(ScriptingMethod* method);
ScriptingClass* ScriptingMethodGetDeclaringClass(ScriptingMethod* method);
bool ScriptingMethodIsInstance(ScriptingMethod* method);
bool ScriptingMethodHasAttribute(ScriptingMethod* method, ScriptingClass* attributeClass);
// The override of a virtual or interface method for the object's class.
ScriptingMethod* ScriptingObjectGetVirtualMethod(ScriptingObject* object, ScriptingMethod* method);

// Fields and types

const char* ScriptingFieldGetName(ScriptingField* field);
ScriptingType* ScriptingFieldGetType(ScriptingField* field);
ScriptingClass* ScriptingFieldGetParent(ScriptingField* field);
// ECMA-335 field attributes (0x10 static, access in the low bits).
uint32_t ScriptingFieldGetFlags(ScriptingField* field);
bool ScriptingFieldIsPublic(uint32_t fieldFlags);
// From the start of the object, header included.
int ScriptingFieldGetOffset(ScriptingField* field);
// The class argument is not used; the field knows its class.
bool ScriptingFieldHasAttribute(ScriptingClass* klass, ScriptingField* field, ScriptingClass* attributeClass);
// ECMA-335 element-type code (ScriptingTypeKind).
int ScriptingTypeGetKind(ScriptingType* type);
// The class of a class type; the element class of an array type.
ScriptingClass* ScriptingTypeGetClassOrElementClass(ScriptingType* type);
// Newly allocated; free it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingType* type);
void ScriptingFree(void* memory);
// "Unsupported enum type '%s' used for field '%s' in class '%s'".
std::string FormatUnsupportedEnumMessage(ScriptingField* field);

// Stores value into the instance field of that name (searched as ScriptingClassGetField does); a
// class without the field is left alone. T must be the field's own type.
template<class T>
void ScriptingSetFieldByName(ScriptingObject* object, ScriptingClass* klass, const char* name, const T& value)
{
    if (ScriptingField* field = ScriptingClassGetField(klass, name))
        *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field)) = value;
}

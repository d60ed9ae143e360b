/*
 * Checks what the metadata layer reports about classes, types, methods and fields against the
 * managed test assembly, the engine assembly and the core library. Lookups start from an image and
 * a name, and the handle they return feeds the other queries: a class gives its fields and
 * methods, a field or method gives a type, and a type leads back to a class. Most tests walk a
 * table of rows, so a new case usually means a new row whose expected values match the managed
 * source. Null inputs and failed lookups are tested beside the normal results, because callers
 * chain these calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"

using namespace ScriptingTest;

namespace
{
// Reaches a constructed generic class through the type of Derived's "numbers" field, because a
// lookup by name, as with "Open`1", yields the generic definition instead. The chain has no null
// checks, so Derived must keep a field of that name.
ScriptingClass* IntListClass()
{
    return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetField(Class("Derived"), "numbers")));
}
}

TEST(ScriptingMetadata, ClassLookupAndNames)
{
    // An unknown name and a null image both give null, so a caller can test the result of the
    // lookup alone.
    EXPECT_EQ(ScriptingClassFromName(Image(), "ScriptingTests", "Missing"), nullptr);
    EXPECT_EQ(ScriptingClassFromName(nullptr, "ScriptingTests", "Derived"), nullptr);
    ScriptingClass* derived = Class("Derived");
    EXPECT_STREQ(ScriptingClassGetName(derived), "Derived");
    EXPECT_STREQ(ScriptingClassGetNamespace(derived), "ScriptingTests");
    EXPECT_EQ(ScriptingClassGetImage(derived), Image());
    EXPECT_STREQ(ScriptingClassGetAssemblyName(derived), "ScriptingTests");
    EXPECT_EQ(ScriptingClassGetParent(derived), Class("Base"));
    // System.Object has no parent, so null is what ends a walk up the bases.
    EXPECT_EQ(ScriptingClassGetParent(CoreClass("System", "Object")), nullptr);
    // The image name comes without a file extension.
    EXPECT_STREQ(ScriptingImageGetName(ScriptingGetCoreLibraryImage()), "mscorlib");
}

TEST(ScriptingMetadata, ClassPredicates)
{
    struct Case
    {
        const char* name;
        bool valueType, isEnum, isAbstract, isInterface, isGeneric;
    };
    // The flags overlap: an enum also counts as a value type, and an interface also counts as
    // abstract. Code that wants only concrete classes or only plain structs must test both flags.
    // The "`1" in the last name is the metadata suffix for one type parameter and is part of the
    // name to look up.
    const Case cases[] = {
        {"Derived", false, false, false, false, false},
        {"Vec3", true, false, false, false, false},
        {"SmallEnum", true, true, false, false, false},
        {"AbstractThing", false, false, true, false, false},
        {"ISpeaker", false, false, true, true, false},
        {"Open`1", false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message, since the expectations below print only two
        // booleans.
        SCOPED_TRACE(c.name);
        ScriptingClass* klass = Class(c.name);
        EXPECT_EQ(ScriptingClassIsValueType(klass), c.valueType);
        EXPECT_EQ(ScriptingClassIsEnum(klass), c.isEnum);
        EXPECT_EQ(ScriptingClassIsAbstract(klass), c.isAbstract);
        EXPECT_EQ(ScriptingClassIsInterface(klass), c.isInterface);
        EXPECT_EQ(ScriptingClassIsGeneric(klass), c.isGeneric);
    }
    // A constructed generic class is not a generic definition.
    EXPECT_FALSE(ScriptingClassIsGeneric(IntListClass()));
    // The same bit is set on Base and clear on Derived, so the flags describe the class itself and
    // do not pass down to its subclasses.
    EXPECT_TRUE(ScriptingClassGetFlags(Class("Base")) & 0x2000);
    EXPECT_FALSE(ScriptingClassGetFlags(Class("Derived")) & 0x2000);
}

TEST(ScriptingMetadata, SubclassRelation)
{
    struct Case
    {
        ScriptingClass* klass;
        ScriptingClass* other;
        bool expected;
    };
    // The relation includes the class itself, runs one way only, and covers implemented interfaces
    // as well as base classes. Interfaces and value types also count as subclasses of
    // System.Object, so a true answer against Object does not show that the class is a reference
    // type.
    const Case cases[] = {
        {Class("Derived"), Class("Derived"), true},
        {Class("Derived"), Class("Base"), true},
        {Class("Base"), Class("Derived"), false},
        {Class("Derived"), Class("ISpeaker"), true},
        {Class("ISpeaker"), CoreClass("System", "Object"), true},
        {Class("Vec3"), CoreClass("System", "Object"), true},
        {Class("TestWrapper"), ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Object"), true},
        {Class("Marked"), Class("Base"), false},
    };
    // The rows hold class pointers and no names, so the row number is what identifies a failing
    // case.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(ScriptingClassIsSubclassOf(cases[i].klass, cases[i].other), cases[i].expected) << "row " << i;
}

TEST(ScriptingMetadata, ElementSizes)
{
    struct Case
    {
        ScriptingClass* klass;
        int size;
    };
    // The size is what one value takes in a field or an array slot. Value types give their own
    // data size, such as 12 for Vec3, and an enum gives that of its underlying type, 2 for
    // SmallEnum. Strings, objects, class instances and arrays are stored as references and give 8,
    // the size of a pointer, so the table holds for 64-bit processes only.
    const Case cases[] = {
        {CoreClass("System", "Boolean"), 1},
        {CoreClass("System", "Byte"), 1},
        {CoreClass("System", "SByte"), 1},
        {CoreClass("System", "Char"), 2},
        {CoreClass("System", "Int16"), 2},
        {CoreClass("System", "UInt16"), 2},
        {CoreClass("System", "Int32"), 4},
        {CoreClass("System", "UInt32"), 4},
        {CoreClass("System", "Single"), 4},
        {CoreClass("System", "Int64"), 8},
        {CoreClass("System", "UInt64"), 8},
        {CoreClass("System", "Double"), 8},
        {CoreClass("System", "String"), 8},
        {CoreClass("System", "Object"), 8},
        {CoreClass("System", "IntPtr"), 8},
        {CoreClass("System", "Void"), 0},
        {Class("Vec3"), 12},
        {Class("SmallEnum"), 2},
        {Class("Pair"), 16},
        {Class("Derived"), 8},
        {ScriptingArrayClassOf(Class("Vec3"), 1), 8},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(ScriptingClassGetElementSize(cases[i].klass), cases[i].size) << "row " << i;

    // Two sizes are easy to mix up here. For the Vec3 array class the element size above is 8, the
    // reference to the array, while the array element size is 12, the stride between its items.
    EXPECT_EQ(ScriptingClassGetArrayElementSize(ScriptingArrayClassOf(Class("Vec3"), 1)), 12);
    EXPECT_EQ(ScriptingClassGetArrayElementSize(ScriptingArrayClassOf(Class("Derived"), 1)), 8);
    // The instance size counts the 16-byte object header as well as the data, so a boxed Vec3
    // takes 28 bytes although its element size is 12.
    EXPECT_EQ(ScriptingClassGetInstanceSize(Class("Vec3")), 16 + 12);
}

TEST(ScriptingMetadata, ElementTypesAndSystemTypes)
{
    ScriptingClass* vecArray = ScriptingArrayClassOf(Class("Vec3"), 1);
    // The element type depends on the class: an array gives its item type, an enum its underlying
    // integer type, and a plain class null. Callers need the null check before they ask for a
    // kind.
    EXPECT_EQ(ScriptingClassFromType(ScriptingClassGetElementType(vecArray)), Class("Vec3"));
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingClassGetElementType(Class("SmallEnum"))), kScriptingTypeI2);
    EXPECT_EQ(ScriptingClassGetElementType(Class("Derived")), nullptr);
    // An array type is unwrapped to the class of its items and another type gives its own class,
    // so callers can treat Vec3[] and Vec3 alike.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(vecArray)), Class("Vec3"));
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(Class("Derived"))), Class("Derived"));

    ScriptingObject* systemType = ScriptingClassGetSystemType(Class("Derived"));
    ASSERT_NE(systemType, nullptr);
    // The managed type object is an instance of the runtime's own RuntimeType class, so its class
    // name is not "Type". The conversion back must return the same class pointer, as classes are
    // compared by address throughout.
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(systemType)), "RuntimeType");
    EXPECT_EQ(ScriptingClassFromSystemType(systemType), Class("Derived"));
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);

    char* name = ScriptingTypeGetName(ScriptingClassGetType(vecArray));
    EXPECT_STREQ(name, "ScriptingTests.Vec3[]");
    // The caller owns the returned name and must release it with ScriptingFree, after its last
    // use.
    ScriptingFree(name);
}

TEST(ScriptingMetadata, AttributesAreExactOnClasses)
{
    ScriptingClass* mark = Class("MarkAttribute");
    // The same attribute class goes to three separate queries, for classes, fields and methods.
    // DerivedMarked must answer false while DerivedMarkedMethod below answers true, so a result
    // from one query cannot be assumed for another.
    EXPECT_TRUE(ScriptingHasAttribute(Class("Marked"), mark));
    EXPECT_FALSE(ScriptingHasAttribute(Class("DerivedMarked"), mark));
    EXPECT_FALSE(ScriptingHasAttribute(Class("Derived"), mark));
    // The field query also takes a class, and null is accepted there: the field alone is enough to
    // find the attribute.
    EXPECT_TRUE(ScriptingFieldHasAttribute(nullptr, ScriptingClassGetField(Class("Marked"), "markedField"), mark));
    EXPECT_TRUE(ScriptingMethodHasAttribute(ScriptingClassFindMethod(Class("Marked"), "DerivedMarkedMethod", 0), mark));
    EXPECT_FALSE(ScriptingMethodHasAttribute(ScriptingClassFindMethod(Class("Derived"), "Speak", 0), mark));
}

TEST(ScriptingMetadata, FindMethodFiltered)
{
    // A null declaringClass marks a row where the search must find nothing.
    struct Case
    {
        const char* name;
        int parameterCount;
        int filter;
        const char* declaringClass;
    };
    // A parameter count of -1 accepts any count, and filter 0 accepts static and instance methods
    // and goes on into the bases. The search starts at the class itself, so "Speak" stops at
    // Derived although Base has one too, while "OnlyInBase" is found in Base unless the filter
    // ignores bases. The count still applies beside the filter, and names are case-sensitive, so
    // "speak" finds nothing.
    const Case cases[] = {
        {"Speak", 0, 0, "Derived"},
        {"OnlyInBase", -1, 0, "Base"},
        {"OnlyInBase", -1, kScriptingMethodIgnoreBases, nullptr},
        {"StaticInBase", 0, kScriptingMethodStaticOnly, "Base"},
        {"StaticInBase", 0, kScriptingMethodInstanceOnly, nullptr},
        {"Instance", 1, kScriptingMethodStaticOnly, "Derived"},
        {"Instance", 1, kScriptingMethodInstanceOnly, "Derived"},
        {"Speak", -1, kScriptingMethodNoParameters, "Derived"},
        {"Pick", 1, kScriptingMethodNoParameters, nullptr},
        {"Pick", 2, 0, nullptr},
        {"speak", 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.parameterCount << " filter " << c.filter);
        ScriptingMethod* method = ScriptingClassFindMethodFiltered(Class("Derived"), c.name, c.parameterCount, c.filter);
        // Rows that expect no method end here, because the checks below read the declaring class
        // and name of the method.
        if (c.declaringClass == nullptr)
        {
            EXPECT_EQ(method, nullptr);
            continue;
        }
        ASSERT_NE(method, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingMethodGetDeclaringClass(method)), c.declaringClass);
        EXPECT_STREQ(ScriptingMethodGetName(method), c.name);
    }

    // The instance and static overloads differ by their parameter's type.
    ScriptingMethod* instance = ScriptingClassFindMethodFiltered(Class("Derived"), "Instance", 1, kScriptingMethodInstanceOnly);
    EXPECT_TRUE(ScriptingMethodIsInstance(instance));
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetParamType(instance, 0)), kScriptingTypeI4);
    ScriptingMethod* statik = ScriptingClassFindMethodFiltered(Class("Derived"), "Instance", 1, kScriptingMethodStaticOnly);
    EXPECT_FALSE(ScriptingMethodIsInstance(statik));
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetParamType(statik, 0)), kScriptingTypeString);

    // Pick<T> is declared first with the same name and count; only the non-generic Pick is returned.
    ScriptingMethod* pick = ScriptingClassFindMethod(Class("Derived"), "Pick", 1);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetParamType(pick, 0)), kScriptingTypeI4);
    // The method has one parameter, so index 1 is just past the end and gives null.
    EXPECT_EQ(ScriptingMethodGetParamType(pick, 1), nullptr);
    EXPECT_EQ(ScriptingMethodGetParamCount(pick), 1);
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetReturnType(pick)), kScriptingTypeI4);
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetReturnType(ScriptingClassFindMethod(Class("Base"), "OnlyInBase", 0))), kScriptingTypeVoid);

    EXPECT_EQ(ScriptingClassFindMethodInHierarchy(nullptr, "Speak", 0), nullptr);
    // The hierarchy search finds a method that only Base declares when it starts from Derived, and
    // a null class above simply finds nothing.
    EXPECT_NE(ScriptingClassFindMethodInHierarchy(Class("Derived"), "OnlyInBase", 0), nullptr);

    ScriptingMethodList methods;
    // Lists the methods Base declares itself. Each name is followed by a space, so the expected
    // text also ends in one, and adding, removing or reordering a method in the managed class
    // changes it.
    ScriptingClassGetMethods(Class("Base"), methods);
    std::string names;
    for (ScriptingMethod* method : methods)
        names += std::string(ScriptingMethodGetName(method)) + " ";
    // Metadata order: the compiler emits the constructor first.
    EXPECT_EQ(names, ".ctor OnlyInBase StaticInBase Speak ");
}

TEST(ScriptingMetadata, VirtualMethodResolvesToOverride)
{
    ScriptingObject* derived = ScriptingObjectNew(Class("Derived"));
    ASSERT_NE(derived, nullptr);
    ScriptingMethod* baseSpeak = ScriptingClassFindMethod(Class("Base"), "Speak", 0);
    ScriptingMethod* interfaceSpeak = ScriptingClassFindMethod(Class("ISpeaker"), "Speak", 0);
    // The same Speak is asked for through its base class slot and through its interface slot. Both
    // must lead to Derived's override, though the two lookups start from different method handles.
    for (ScriptingMethod* method : {baseSpeak, interfaceSpeak})
    {
        ScriptingMethod* resolved = ScriptingObjectGetVirtualMethod(derived, method);
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(ScriptingMethodGetDeclaringClass(resolved), Class("Derived"));
        ScriptingException* exception = nullptr;
        // Running the resolved method shows that the handle can be invoked as well as compared.
        // Speak takes no parameters, so the argument array may be null, and the override returns a
        // boxed 2.
        EXPECT_EQ(Unbox<int>(ScriptingMethodInvoke(resolved, derived, nullptr, &exception)), 2);
    }
}

TEST(ScriptingMetadata, FieldsInDeclarationOrderWithOffsets)
{
    ScriptingFieldList fields;
    ScriptingClassGetFields(Class("Derived"), fields);
    struct Expected
    {
        const char* name;
        int kind;
        bool isPublic;
        bool isStatic;
    };
    // Lists only the fields Derived declares, static ones included, in source order. The inherited
    // baseField is absent here and is found by name further down, so code that needs inherited
    // fields from the list has to visit the bases itself.
    const Expected expected[] = {
        {"name", kScriptingTypeString, true, false},
        {"numbers", kScriptingTypeGenericInst, true, false},
        {"position", kScriptingTypeValueType, true, false},
        {"hidden", kScriptingTypeI4, false, false},
        {"counter", kScriptingTypeI4, true, true},
    };
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(fields.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(ScriptingFieldGetName(fields[i]), expected[i].name);
        EXPECT_EQ(ScriptingTypeGetKind(ScriptingFieldGetType(fields[i])), expected[i].kind);
        EXPECT_EQ(ScriptingFieldIsPublic(ScriptingFieldGetFlags(fields[i])), expected[i].isPublic);
        EXPECT_EQ((ScriptingFieldGetFlags(fields[i]) & 0x10) != 0, expected[i].isStatic);
        // The parent is the class that declares the field, which for an inherited field differs
        // from the class that was searched.
        EXPECT_EQ(ScriptingFieldGetParent(fields[i]), Class("Derived"));
    }
    // Inherited fields are found through the bases; instance offsets include the header.
    ScriptingField* baseField = ScriptingClassGetField(Class("Derived"), "baseField");
    ASSERT_NE(baseField, nullptr);
    EXPECT_EQ(ScriptingFieldGetParent(baseField), Class("Base"));
    EXPECT_GE(ScriptingFieldGetOffset(baseField), kScriptingObjectHeaderSize);
    EXPECT_EQ(ScriptingClassGetField(Class("Derived"), "missing"), nullptr);
    // Offsets count from the start of the object even for a value type. Field y follows one 4-byte
    // field, so it sits at header plus 4; for an unboxed Vec3 the header size must be subtracted
    // first, leaving 4.
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetField(Class("Vec3"), "y")), kScriptingObjectHeaderSize + 4);

    // The message gives the enum type with its namespace but the class without one.
    EXPECT_EQ(FormatUnsupportedEnumMessage(ScriptingClassGetField(Class("Pair"), "kind")),
              "Unsupported enum type 'ScriptingTests.SmallEnum' used for field 'kind' in class 'Pair'");
}

TEST(ScriptingMetadata, GenericListRecognisedWithItemsField)
{
    ScriptingClass* list = IntListClass();
    ASSERT_NE(list, nullptr);
    // Being generic is not enough: Open`1 is rejected, and null gives false instead of failing.
    EXPECT_TRUE(IsGenericListClass(list));
    EXPECT_FALSE(IsGenericListClass(Class("Open`1")));
    EXPECT_FALSE(IsGenericListClass(nullptr));
    // The list's backing array is reached through its private "_items" field, so this depends on
    // the core library's field name and on its being a one-dimensional array. A class that is not
    // a list gives null.
    ScriptingField* items = GetListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(ScriptingFieldGetName(items), "_items");
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingFieldGetType(items)), kScriptingTypeSZArray);
    EXPECT_EQ(GetListItemsField(Class("Derived")), nullptr);
}

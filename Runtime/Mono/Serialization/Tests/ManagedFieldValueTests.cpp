/*
 * Checks that values built in native code can be set on managed fields and then give the same
 * serialized bytes as values the scripts set themselves. Each test makes fixture behaviours, sets
 * fields by name through SetManagedField, and inspects the result through managed comparison,
 * direct field reads or the byte stream of WriteManaged. The last test covers values that must be
 * refused. Behaviours are destroyed by hand at the end of a test.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Serialization/ManagedFieldValues.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/Serialization/Tests/ManagedSerializationTestSupport.h"

using namespace FieldTest;

namespace
{
using Value = ManagedFieldValue;

// Unqualified calls in this file find this function before the FieldTest one of the same name,
// because the unnamed namespace is searched first. It runs the command list with flags 0.
std::vector<uint8_t> WriteManaged(MonoBehaviour& behaviour)
{
    return WriteWith(0, [&](NativeStreamWriter& writer) {
        RunManagedCommands(writer, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    });
}

TEST(ManagedFieldValueTest, AuthoredValuesAreWrittenByTheWritePass)
{
    MonoBehaviour* authored = NewBehaviour("Values");
    MonoBehaviour* filled = NewBehaviour("Values");
    // The managed Fill sets the reference values, so the literals below must match what that
    // method assigns.
    InvokeStatic("Values", "Fill", {filled->GetInstance()});

    const Vector3f v3(3, 4, 5);
    // The 7 sits at index 12, off the diagonal, so a transposed copy would put it at index 3 and
    // no longer match.
    const float matrix[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 7, 0, 0, 4};
    const float bounds[6] = {1, 0, 0, 0, 2, 0};
    const float v2[2] = {1, 2}, v4[4] = {6, 7, 8, 9}, rect[4] = {10, 11, 12, 13}, rotation[4] = {0, 0, 0, 1}, color[4] = {0.25f, 0.5f, 0.75f, 1};
    const uint8_t color32[4] = {1, 2, 3, 4};
    // 0x21 sets bits 0 and 5, which is 33.
    const int32_t mask = 0x21;
    ScriptingObject* instance = authored->GetInstance();
    // One integer kind carries all integral fields, so the numbers probe its edges: 4000000000 is
    // above the int32 maximum of 2147483647, and -2 stands for 18446744073709551614 once stored as
    // an unsigned 64-bit field. The label takes 6 bytes of UTF-8 for 5 characters.
    const std::vector<std::pair<const char*, Value>> values = {
        {"flag", Value::Integer(1)},
        {"letter", Value::Integer('Z')},
        {"tiny", Value::Integer(-5)},
        {"small", Value::Integer(250)},
        {"shortValue", Value::Integer(-300)},
        {"ushortValue", Value::Integer(60000)},
        {"intValue", Value::Integer(-123456)},
        {"uintValue", Value::Integer(4000000000)},
        {"longValue", Value::Integer(-(int64_t(1) << 50))},
        {"ulongValue", Value::Integer(int64_t(-2))},
        {"floatValue", Value::Real(1.5)},
        {"doubleValue", Value::Real(-2.25)},
        {"label", Value::String("h\xc3\xa9llo")},
        {"byteEnum", Value::Integer(200)},
        {"intEnum", Value::Integer(-3)},
        {"v2", Value::Bytes(v2, sizeof(v2))},
        {"v3", Value::Bytes(&v3, sizeof(v3))},
        {"v4", Value::Bytes(v4, sizeof(v4))},
        {"rect", Value::Bytes(rect, sizeof(rect))},
        {"rotation", Value::Bytes(rotation, sizeof(rotation))},
        {"matrix", Value::Bytes(matrix, sizeof(matrix))},
        {"bounds", Value::Bytes(bounds, sizeof(bounds))},
        {"color", Value::Bytes(color, sizeof(color))},
        {"color32", Value::Bytes(color32, sizeof(color32))},
        {"mask", Value::Bytes(&mask, sizeof(mask))},
    };
    for (const auto& [name, value] : values)
        EXPECT_TRUE(SetManagedField(instance, name, value)) << name;

    // The managed comparison looks at the live fields; the byte comparison after it also proves
    // that the write pass sees them alike.
    EXPECT_TRUE(BoolResult(InvokeStatic("Values", "SameAs", {filled->GetInstance(), instance})));
    EXPECT_EQ(WriteManaged(*authored), WriteManaged(*filled));
    DestroyBehaviour(authored);
    DestroyBehaviour(filled);
}

TEST(ManagedFieldValueTest, ArraysListsNestedObjectsAndReferences)
{
    MonoBehaviour* nested = NewBehaviour("Nested");
    ScriptingObject* instance = nested->GetInstance();
    EXPECT_TRUE(SetManagedField(instance, "inner", Value::Fields({{"value", Value::Integer(9)}, {"label", Value::String("x")}})));
    EXPECT_TRUE(SetManagedField(instance, "innerStruct", Value::Fields({{"s", Value::Integer(-4)}})));
    // An empty Value still takes up an element, so the array must have length 2.
    EXPECT_TRUE(SetManagedField(instance, "inners", Value::Elements({Value::Fields({{"value", Value::Integer(1)}}), Value()})));
    EXPECT_TRUE(SetManagedField(instance, "structs", Value::Elements({Value::Fields({{"s", Value::Integer(6)}})})));
    EXPECT_EQ(Field<int32_t>(Field<ScriptingObject*>(instance, "inner"), "value"), 9);
    // A struct field lies inside its owner instead of behind a pointer, so the address of
    // innerStruct is also that of its first member, s.
    EXPECT_EQ(Field<int16_t>(instance, "innerStruct"), -4);
    ScriptingArray* inners = Field<ScriptingArray*>(instance, "inners");
    ASSERT_EQ(ScriptingArrayLength(inners), 2);
    EXPECT_EQ(Field<int32_t>(*ScriptingArrayElementRef(inners, 0), "value"), 1);
    // This field holds a list object rather than an array, so its element count is read from the
    // list's own _size field.
    ScriptingObject* structs = Field<ScriptingObject*>(instance, "structs");
    ASSERT_NE(structs, nullptr);
    EXPECT_EQ(Field<int32_t>(structs, "_size"), 1);

    MonoBehaviour* references = NewBehaviour("References");
    EXPECT_TRUE(SetManagedField(references->GetInstance(), "target", Value::Reference(nested->GetInstanceID())));
    EXPECT_TRUE(SetManagedField(references->GetInstance(), "targetList", Value::Elements({Value::Reference(nested->GetInstanceID()), Value()})));
    // The reference was given as an instance ID, yet the field must hold the very managed object
    // of that behaviour.
    EXPECT_EQ(Field<ScriptingObject*>(references->GetInstance(), "target"), instance);

    // Read back through the passes, the authored object writes the same bytes.
    MonoBehaviour* copy = NewBehaviour("Nested");
    const std::vector<uint8_t> bytes = WriteManaged(*nested);
    ReadWith<NativeStreamReader>(bytes, 0, [&](NativeStreamReader& reader) {
        RunManagedCommands(reader, copy->GetInstance(), copy->GetClass(), copy->GetScriptCache());
    });
    EXPECT_EQ(WriteManaged(*copy), bytes);
    for (MonoBehaviour* behaviour : {nested, references, copy})
        DestroyBehaviour(behaviour);
}

TEST(ManagedFieldValueTest, ValuesThatDoNotFitAreRefused)
{
    MonoBehaviour* behaviour = NewBehaviour("References");
    MonoBehaviour* text = NewBehaviour("Text");
    ScriptingObject* instance = behaviour->GetInstance();
    // Refused values may log, so the console stays quiet until the hook is cleared below. The
    // checks in between are EXPECTs, which do not leave the test early and skip that reset.
    SetConsoleHook([](int, const char*, va_list) { return 0; });
    EXPECT_FALSE(SetManagedField(instance, "missing", Value::Integer(1)));
    EXPECT_FALSE(SetManagedField(instance, "plain", Value::String("no")));
    EXPECT_FALSE(SetManagedField(instance, "text", Value::Integer(1)));
    EXPECT_FALSE(SetManagedField(instance, "typed", Value::Reference(text->GetInstanceID()))) << "a Text is no References";
    EXPECT_FALSE(SetManagedField(instance, "plain", Value()));
    SetConsoleHook(nullptr);
    // A refused value leaves the field as it was, here null.
    EXPECT_EQ(Field<ScriptingObject*>(instance, "typed"), nullptr);
    DestroyBehaviour(behaviour);
    DestroyBehaviour(text);
}
}

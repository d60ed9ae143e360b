/*
 * Pins down the byte stream of managed script fields in native order, and what reading it does to
 * the objects already in the fields. Most tests make a fixture behaviour, set its fields directly
 * or through a managed method, and compare WriteManaged with bytes built by FixtureBytes;
 * ReadManaged then feeds such bytes to the field commands of an instance. Besides values, the
 * tests check object identity, because a read reuses some lists and arrays and replaces others.
 * The later ones cover refused counts, serialization callbacks, the place of the managed fields in
 * a whole behaviour, and the messages for references that don't resolve.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/Serialization/Tests/ManagedSerializationTestSupport.h"

using namespace FieldTest;

namespace
{
// Runs the field commands of the behaviour's own class over the bytes and returns how far the
// reader got, so a caller can compare the result with the stream size to prove that nothing was
// left over. Pass outOfBounds to learn whether the reader was asked for more than the data holds.
size_t ReadManaged(MonoBehaviour& behaviour, const std::vector<uint8_t>& bytes, bool* outOfBounds = nullptr)
{
    return ReadWith<NativeStreamReader>(
        bytes, 0,
        [&](NativeStreamReader& reader) { RunManagedCommands(reader, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache()); },
        outOfBounds);
}

std::string Utf8(ScriptingString* string)
{
    return ScriptingStringToStdString(string);
}

// The element size of 4 must match Int32, since the array is created from both the class and the
// size.
ScriptingArray* NewIntArray(int length)
{
    ScriptingClass* int32 = ScriptingClassFromName(ScriptingGetCoreLibraryImage(), "System", "Int32");
    return ScriptingArrayNew(int32, 4, length);
}

TEST(ManagedFieldStreamTest, SmallFieldsAreEachAlignedToFour)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("MixedSmall");
    ScriptingObject* instance = behaviour->GetInstance();
    Field<uint8_t>(instance, "a") = 1;
    Field<int32_t>(instance, "b") = 0x01020304;
    Field<uint8_t>(instance, "c") = 5;
    Field<int16_t>(instance, "d") = -2;

    // Every field starts on a multiple of four: the two single bytes and the short each take
    // padding, the int needs none. Values are little-endian, so 0x01020304 is stored as 4, 3, 2, 1
    // and -2 as 0xFE, 0xFF.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0, 0xFE, 0xFF, 0, 0};
    EXPECT_EQ(WriteManaged(*behaviour), expected);
}

TEST(ManagedFieldStreamTest, StringIsLengthBytesAndPadding)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("Text");
    ScriptingObject* instance = behaviour->GetInstance();
    // The hex escape ends at the first character that is no hex digit. It stops before "l" here,
    // but a letter from a to f in that place would be taken into the escape.
    Field<ScriptingString*>(instance, "text") = ScriptingStringNew("h\xc3\xa9llo");
    EXPECT_EQ(WriteManaged(*behaviour), FixtureBytes().Put<int32_t>(6).PutRaw({'h', 0xc3, 0xa9, 'l', 'l', 'o'}).Align4().bytes);

    Field<ScriptingString*>(instance, "text") = nullptr;
    // A null string and an empty one have the same stored form, a bare zero length, so a read
    // cannot tell them apart and yields an empty string for both.
    EXPECT_EQ(WriteManaged(*behaviour), FixtureBytes().Put<int32_t>(0).bytes);
    ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(0).bytes);
    ASSERT_NE(Field<ScriptingString*>(instance, "text"), nullptr) << "an empty stored string gives an empty managed string";
    EXPECT_EQ(Utf8(Field<ScriptingString*>(instance, "text")), "");

    ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(5).PutRaw({'a', 'b', 0, 'c', 'd'}).Align4().bytes);
    EXPECT_EQ(Utf8(Field<ScriptingString*>(instance, "text")), "ab") << "a stored zero byte ends the text";
}

TEST(ManagedFieldStreamTest, MatrixIsStoredRowByRowFromColumnMemory)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("MatrixHolder");
    // Points straight into the instance and is used again after the write and the read, so it
    // depends on the object keeping its address.
    float* matrix = &Field<float>(behaviour->GetInstance(), "matrix");
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);

    FixtureBytes expected;
    // Each memory slot holds its own index, which makes the order visible. The element at row r
    // and column c lies in slot c * 4 + r, so the first stored row is 0, 4, 8, 12 and the second
    // starts with 1.
    for (float value : {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15})
        expected.Put<float>(value);
    const std::vector<uint8_t> bytes = WriteManaged(*behaviour);
    EXPECT_EQ(bytes, expected.bytes);

    // Clears the values first, so that the comparison below can only succeed if the read really
    // filled all sixteen slots.
    for (int i = 0; i < 16; ++i)
        matrix[i] = -1;
    ReadManaged(*behaviour, bytes);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], float(i)) << i;
}

TEST(ManagedFieldStreamTest, ArraysAndListsHaveCountElementsAndPadding)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("Arrays");
    InvokeStatic("Arrays", "Fill", {behaviour->GetInstance()});

    const std::vector<uint8_t> bytes = WriteManaged(*behaviour);
    EXPECT_EQ(bytes, FilledArraysBytes(false));

    MonoBehaviour* copy = behaviours.Make("Arrays");
    // Starts as true so that the check below also proves that the read has written the flag.
    bool outOfBounds = true;
    EXPECT_EQ(ReadManaged(*copy, bytes, &outOfBounds), bytes.size());
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(WriteManaged(*copy), bytes) << "write, read, write gives the same bytes";
    // Byte equality can't show what became of the null element, because null and empty strings are
    // stored alike. The array itself has to be inspected.
    ScriptingArray* strings = Field<ScriptingArray*>(copy->GetInstance(), "strings");
    ASSERT_EQ(ScriptingArrayLength(strings), 3);
    ASSERT_NE(ScriptingArrayGetString(strings, 1), nullptr) << "a null element comes back as an empty string";
    EXPECT_EQ(Utf8(ScriptingArrayGetString(strings, 1)), "");
}

TEST(ManagedFieldStreamTest, NullArrayIsWrittenEmptyAndStaysNull)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("ListHolder");
    ScriptingObject* instance = behaviour->GetInstance();
    // The two zeros are the counts of the list and of the array, in that order. Unlike a null
    // class field, which a write fills with a new instance, a null list or array is left null by
    // writing.
    EXPECT_EQ(WriteManaged(*behaviour), FixtureBytes().Put<int32_t>(0).Put<int32_t>(0).bytes);
    EXPECT_EQ(Field<ScriptingObject*>(instance, "list"), nullptr);
    EXPECT_EQ(Field<ScriptingArray*>(instance, "array"), nullptr);

    // Reading is what replaces the nulls: a stored count of zero still creates the empty
    // container.
    ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(0).Put<int32_t>(0).bytes);
    ASSERT_NE(Field<ScriptingObject*>(instance, "list"), nullptr) << "a null list becomes an empty list";
    ASSERT_NE(Field<ScriptingArray*>(instance, "array"), nullptr) << "a null array becomes an empty array";
    EXPECT_EQ(ScriptingArrayLength(Field<ScriptingArray*>(instance, "array")), 0);
}

// (list count, capacity, stored count) -> whether the item array is kept, and its length after.
TEST(ManagedFieldStreamTest, ListKeepsItsItemArrayOnlyForAnEqualCount)
{
    // The decision depends on equal counts, not on capacity. With 2 items in 8 slots, storing 2
    // keeps the array and its length of 8, whereas storing 1 replaces it by an array of length 1
    // although the old one had room.
    struct Case
    {
        int count, capacity, stored;
        bool kept;
        int itemsLength;
    } const cases[] = {
        {2, 8, 2, true, 8},
        {2, 8, 4, false, 4},
        {2, 8, 1, false, 1},
        {0, 4, 3, false, 3},
    };
    for (const Case& c : cases)
    {
        // A new set for each case, so the list and its item array always start from the count and
        // capacity of that case.
        Behaviours behaviours;
        MonoBehaviour* behaviour = behaviours.Make("ListHolder");
        ScriptingObject* instance = behaviour->GetInstance();
        // The managed method gets its integers by address. The case is const, so these copies
        // provide addresses that are not.
        int count = c.count, capacity = c.capacity;
        InvokeStatic("ListHolder", "Fill", {instance, &count, &capacity});
        ScriptingObject* list = Field<ScriptingObject*>(instance, "list");
        ScriptingArray* itemsBefore = Field<ScriptingArray*>(list, "_items");

        FixtureBytes data;
        data.Put<int32_t>(c.stored);
        for (int i = 0; i < c.stored; ++i)
            data.Put<int32_t>(100 + i);
        // The count of the "array" field, which follows the list in this fixture. Without it the
        // read would run past the end of the data.
        data.Put<int32_t>(0);
        ReadManaged(*behaviour, data.bytes);

        SCOPED_TRACE(testing::Message() << "count " << c.count << " capacity " << c.capacity << " stored " << c.stored);
        // The list object survives in every case; at most the item array behind it is exchanged,
        // so other holders of the list see the new contents.
        EXPECT_EQ(Field<ScriptingObject*>(instance, "list"), list);
        ScriptingArray* items = Field<ScriptingArray*>(list, "_items");
        EXPECT_EQ(items == itemsBefore, c.kept);
        EXPECT_EQ(ScriptingArrayLength(items), c.itemsLength);
        EXPECT_EQ(Field<int32_t>(list, "_size"), c.stored);
        // The loop stops at the stored count, since a kept array has slots beyond the list's size:
        // six of them in the first case.
        for (int i = 0; i < c.stored; ++i)
            EXPECT_EQ(*static_cast<int32_t*>(ScriptingArrayElementAddress(items, i, 4)), 100 + i);
    }
}

TEST(ManagedFieldStreamTest, ArrayIsReplacedOnlyWhenTheCountDiffers)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("ListHolder");
    ScriptingObject* instance = behaviour->GetInstance();
    ScriptingArray* array = NewIntArray(3);
    Field<ScriptingArray*>(instance, "array") = array;

    // The leading zero is the count of the list field, then come the array's count and its
    // elements. With 3 stored and 3 present, the values are written into the existing array, which
    // other holders of it will notice.
    ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(0).Put<int32_t>(3).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3).bytes);
    EXPECT_EQ(Field<ScriptingArray*>(instance, "array"), array);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingArrayElementAddress(array, 2, 4)), 3);

    ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(0).Put<int32_t>(5).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3).Put<int32_t>(4).Put<int32_t>(5).bytes);
    EXPECT_NE(Field<ScriptingArray*>(instance, "array"), array);
    EXPECT_EQ(ScriptingArrayLength(Field<ScriptingArray*>(instance, "array")), 5);
}

TEST(ManagedFieldStreamTest, EveryValueKindRoundTripsByteExact)
{
    Behaviours behaviours;
    MonoBehaviour* source = behaviours.Make("Values");
    InvokeStatic("Values", "Fill", {source->GetInstance()});
    const std::vector<uint8_t> bytes = WriteManaged(*source);

    MonoBehaviour* copy = behaviours.Make("Values");
    EXPECT_EQ(ReadManaged(*copy, bytes), bytes.size());
    // The comparison in managed code covers what the byte check cannot: a field skipped by both
    // the write and the read would leave the bytes equal but the instances different.
    EXPECT_TRUE(BoolResult(InvokeStatic("Values", "SameAs", {source->GetInstance(), copy->GetInstance()})));
    EXPECT_EQ(WriteManaged(*copy), bytes);

    // bool, char, sbyte, byte, short and ushort each take 4 bytes; the enum over byte too.
    ScriptingObject* instance = copy->GetInstance();
    // Six padded fields of four bytes each come before the int, so the char is at 4, the sbyte at
    // 8 and the int at 24.
    EXPECT_EQ(bytes[4], 'Z');
    EXPECT_EQ(bytes[8], uint8_t(-5));
    int32_t stored;
    memcpy(&stored, bytes.data() + 24, 4);
    EXPECT_EQ(stored, -123456);
    EXPECT_EQ(Field<uint32_t>(instance, "mask"), 0x21u);
}

TEST(ManagedFieldStreamTest, BooleanByteIsKeptAsStored)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("MixedSmall");
    // The first byte is 2 on purpose. It must come back as 2 and not be reduced to 1, so the value
    // is copied without being normalised to a true or false.
    ReadManaged(*behaviour, FixtureBytes().PutRaw({2, 0, 0, 0}).Put<int32_t>(9).PutRaw({7, 0, 0, 0}).Put<int16_t>(-1).Align4().bytes);
    ScriptingObject* instance = behaviour->GetInstance();
    EXPECT_EQ(Field<uint8_t>(instance, "a"), 2);
    EXPECT_EQ(Field<int32_t>(instance, "b"), 9);
    EXPECT_EQ(Field<uint8_t>(instance, "c"), 7);
    EXPECT_EQ(Field<int16_t>(instance, "d"), -1);
}

TEST(ManagedFieldStreamTest, NestedClassesAreCreatedAndStructsFilledInPlace)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("Nested");
    ScriptingObject* instance = behaviour->GetInstance();
    // The test is about the write creating this object, so it must be absent beforehand.
    ASSERT_EQ(Field<ScriptingObject*>(instance, "inner"), nullptr);

    // The write stores a constructed instance into the null class field and writes its fields.
    const std::vector<uint8_t> bytes = WriteManaged(*behaviour);
    ScriptingObject* inner = Field<ScriptingObject*>(instance, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Field<int32_t>(inner, "value"), 42);
    FixtureBytes expected;
    // The 42 comes from the constructor of the new inner object, and its unset label is stored as
    // length 0. Then come the zeroed struct, with its short padded to four bytes, and two empty
    // counts for inners and structs.
    expected.Put<int32_t>(42).Put<int32_t>(0);
    expected.Put<int16_t>(0).Align4().Put<float>(0).Put<float>(0).Put<float>(0);
    expected.Put<int32_t>(0).Put<int32_t>(0);
    EXPECT_EQ(bytes, expected.bytes);
    // Only the class field was filled by the write; the null array was stored as empty and remains
    // null.
    EXPECT_EQ(Field<ScriptingArray*>(instance, "inners"), nullptr);

    FixtureBytes data;
    // Inner has value 5 and label "x", the struct -4 and three floats. Two elements of inners
    // follow, 7 with no label and 8 with "yz", then one element of structs. Labels of different
    // length make the second element start at an offset that depends on the first.
    data.Put<int32_t>(5).Put<int32_t>(1).PutRaw({'x'}).Align4();
    data.Put<int16_t>(-4).Align4().Put<float>(1).Put<float>(2).Put<float>(3);
    data.Put<int32_t>(2).Put<int32_t>(7).Put<int32_t>(0).Put<int32_t>(8).Put<int32_t>(2).PutRaw({'y', 'z'}).Align4();
    data.Put<int32_t>(1).Put<int16_t>(9).Align4().Put<float>(4).Put<float>(5).Put<float>(6);
    MonoBehaviour* copy = behaviours.Make("Nested");
    EXPECT_EQ(ReadManaged(*copy, data.bytes), data.bytes.size());
    ScriptingObject* read = copy->GetInstance();
    EXPECT_EQ(Field<int32_t>(Field<ScriptingObject*>(read, "inner"), "value"), 5);
    EXPECT_EQ(Field<int16_t>(read, "innerStruct"), -4);
    ScriptingArray* inners = Field<ScriptingArray*>(read, "inners");
    ASSERT_EQ(ScriptingArrayLength(inners), 2);
    EXPECT_EQ(Field<int32_t>(*ScriptingArrayElementRef(inners, 1), "value"), 8);
    EXPECT_EQ(Utf8(Field<ScriptingString*>(*ScriptingArrayElementRef(inners, 1), "label")), "yz");
    EXPECT_EQ(WriteManaged(*copy), data.bytes);
}

// Tries three impossible counts: a huge array length, a negative one and a huge string length.
// Each must set the out-of-bounds flag, and the arrays involved must stay as they were before the
// read.
TEST(ManagedFieldStreamTest, CountsBeyondTheDataAreRefusedBeforeAllocating)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("ListHolder");
    ScriptingObject* instance = behaviour->GetInstance();
    ScriptingArray* array = NewIntArray(2);
    Field<ScriptingArray*>(instance, "array") = array;
    {
        // Takes up the messages of the refused read for as long as the block lasts.
        LogRecorder quiet;
        bool outOfBounds = false;
        // The array claims 0x7FFFFFFF elements while a single int follows. The list count of zero
        // before it is valid, so the read does reach the array.
        ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(0).Put<int32_t>(0x7FFFFFFF).Put<int32_t>(1).bytes, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
    }
    EXPECT_EQ(Field<ScriptingArray*>(instance, "array"), array) << "a refused count leaves the field as it was";

    MonoBehaviour* nested = behaviours.Make("Nested");
    {
        LogRecorder quiet;
        bool outOfBounds = false;
        FixtureBytes data;
        // Everything up to the last int is a valid inner object and struct; the -1 is then taken
        // as the count of inners. Compared without a sign check it would look smaller than the
        // remaining data.
        data.Put<int32_t>(1).Put<int32_t>(0).Put<int16_t>(0).Align4().Put<float>(0).Put<float>(0).Put<float>(0).Put<int32_t>(-1);
        ReadManaged(*nested, data.bytes, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
        // The 1 is the value of inner, and 1 << 30 is the length of its label, with no bytes
        // behind it.
        ReadManaged(*nested, FixtureBytes().Put<int32_t>(1).Put<int32_t>(1 << 30).bytes, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
    }
    EXPECT_EQ(Field<ScriptingArray*>(nested->GetInstance(), "inners"), nullptr);
}

TEST(ManagedFieldStreamTest, SerializationCallbacksRunAroundWriteAndRead)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("Callbacks");
    // The managed log is static, so it is emptied first; entries from instances made earlier would
    // otherwise appear in the first comparison.
    StringResult(InvokeStatic("Callbacks", "Drain", {}));
    Field<int32_t>(behaviour->GetInstance(), "value") = 5;
    const std::vector<uint8_t> bytes = WriteManaged(*behaviour);
    EXPECT_EQ(StringResult(InvokeStatic("Callbacks", "Drain", {})), "before(5);");
    // The new value in the message shows the order: the callback runs after the field has been
    // filled, or it would still report 5.
    ReadManaged(*behaviour, FixtureBytes().Put<int32_t>(7).bytes);
    EXPECT_EQ(StringResult(InvokeStatic("Callbacks", "Drain", {})), "after(7);");
}

TEST(ManagedFieldStreamTest, BehaviourTransfersCarryTheManagedFieldsAfterItsOwn)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("MixedSmall");
    Field<int32_t>(behaviour->GetInstance(), "b") = 77;
    const std::vector<uint8_t> managed = WriteManaged(*behaviour);
    const std::vector<uint8_t> whole = WriteObject(*behaviour);
    // Must hold before the next line, which steps back from the end of the whole stream by the
    // size of the managed part.
    ASSERT_GT(whole.size(), managed.size());
    EXPECT_TRUE(std::equal(managed.begin(), managed.end(), whole.end() - managed.size()));

    MonoBehaviour* copy = behaviours.Make("MixedSmall");
    ReadObject(*copy, whole, false);
    EXPECT_EQ(Field<int32_t>(copy->GetInstance(), "b"), 77);
}

TEST(ManagedFieldStreamTest, ReferencesThatDoNotResolveAreLoggedWithTheirField)
{
    Behaviours behaviours;
    MonoBehaviour* holder = behaviours.Make("References");
    MonoBehaviour* text = behaviours.Make("Text");
    MonoBehaviour* typed = behaviours.Make("References");
    // A run-time ID that no object holds, and a Text where the field takes a References.
    const int32_t gone = -2000000000;
    // Without file references a reference is stored as its instance ID and a zero path ID.
    FixtureBytes data;
    auto reference = [&data](int32_t instanceID) { data.Put<int32_t>(instanceID).Put<int64_t>(0); };
    // The calls follow the order of the fields: "target" gets the missing ID, "typed" the object
    // of the wrong type, and "targets" two elements, one good and one missing. Each reference
    // takes 12 bytes, so leaving one out would shift everything after it.
    reference(gone);
    reference(text->GetInstanceID());
    data.Put<int32_t>(2);
    reference(typed->GetInstanceID());
    reference(gone);
    data.Put<int32_t>(0);
    data.Put<int32_t>(0);
    reference(0);
    data.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
    // Declared outside the block because the messages are checked after the recorder has gone.
    std::vector<LogRecorder::Entry> entries;
    {
        LogRecorder recorder;
        // Reading to the very end shows that a reference which fails to resolve doesn't stop the
        // fields behind it from loading.
        EXPECT_EQ(ReadManaged(*holder, data.bytes), data.bytes.size());
        entries = recorder.entries;
    }
    ScriptingObject* instance = holder->GetInstance();
    EXPECT_EQ(Field<ScriptingObject*>(instance, "target"), nullptr);
    EXPECT_EQ(Field<ScriptingObject*>(instance, "typed"), nullptr);
    ScriptingArray* targets = Field<ScriptingArray*>(instance, "targets");
    ASSERT_NE(targets, nullptr);
    // A bad element doesn't spoil its array: the good one resolves, and the other keeps its place
    // as null.
    EXPECT_EQ(*ScriptingArrayElementRef(targets, 0), typed->GetInstance());
    EXPECT_EQ(*ScriptingArrayElementRef(targets, 1), nullptr);

    // One message per reference that names an object, none for the null one in "holder".
    const std::vector<std::string> expected = {
        "The script field \"target\" of the behaviour References (memory) refers to memory, which gives no MonoBehaviour; the field stays null",
        "The script field \"typed\" of the behaviour References (memory) refers to memory, which gives no References; the field stays null",
        "The script field \"targets\" of the behaviour References (memory) refers to memory, which gives no MonoBehaviour; the field stays null",
    };
    // Also protects the loop, which indexes both lists by the expected count. Messages come in
    // stream order, and one for an array element names the field without an index.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(entries[i].text, expected[i] + "\n");
        EXPECT_EQ(entries[i].mode, kLogModeError) << entries[i].text;
    }
}
}

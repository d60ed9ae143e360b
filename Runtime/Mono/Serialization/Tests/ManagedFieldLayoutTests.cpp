/*
 * Checks that managed script fields load from streams that differ from what the reading class
 * would itself write: the opposite byte order, a stream walked by a described type tree, and the
 * layout of an older class. The tests share one path. A Behaviours object makes a fixture
 * instance, managed Fill methods or Field set its values, WriteManaged gives the bytes and
 * DescribeManaged the tree, and ReadSwapped or ReadChecked loads them into a second instance. That
 * instance is then inspected field by field or written again and compared byte for byte.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/Serialization/Tests/ManagedSerializationTestSupport.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/Tests/TypeTreeTestSupport.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace FieldTest;

namespace
{
// The fields of the Values fixture after Values.Fill, in either byte order.
std::vector<uint8_t> FilledValuesBytes(bool bigEndian)
{
    // The calls below follow the order in which the fields are stored, so a field added to the
    // fixture needs its value here at the same place. Each value narrower than four bytes is
    // followed by Align4, because the stream pads every small field on its own.
    FixtureBytes b(bigEndian);
    b.PutRaw({1}).Align4().Put<uint16_t>('Z').Align4().Put<int8_t>(-5).Align4().Put<uint8_t>(250).Align4();
    b.Put<int16_t>(-300).Align4().Put<uint16_t>(60000).Align4().Put<int32_t>(-123456).Put<uint32_t>(4000000000u);
    b.Put<int64_t>(-(int64_t(1) << 50)).Put<uint64_t>(~uint64_t(0) - 1).Put<float>(1.5f).Put<double>(-2.25);
    // The string length counts UTF-8 bytes, not characters: five characters with one two-byte
    // letter give 6, and two padding bytes follow.
    b.Put<int32_t>(6).PutRaw({'h', 0xc3, 0xa9, 'l', 'l', 'o'}).Align4().Put<uint8_t>(200).Align4().Put<int32_t>(-3);
    for (float value : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, 0, 1})
        b.Put<float>(value);
    // A matrix is stored row by row, so the 7 ends the first row, which is index 12 in column
    // memory. Being off the diagonal, it would move if rows and columns were swapped.
    for (float value : {1, 0, 0, 7, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4})
        b.Put<float>(value);
    for (float value : {1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        b.Put<float>(value);
    // Color32 keeps its bytes in memory order in either byte order.
    b.PutRaw({1, 2, 3, 4}).Put<int32_t>(0x21);
    // The mask is the last value of the stream; the layer mask test below relies on this when it
    // patches the final four bytes.
    return b.bytes;
}

// One filled instance is the reference, and two blank ones are loaded from the same values, one in
// native order and one swapped. Both must equal the reference, so a fault common to the two read
// paths shows up too.
TEST(ManagedFieldSwappedReadTest, BothByteOrdersReadToEqualValues)
{
    Behaviours behaviours;
    MonoBehaviour* filled = behaviours.Make("Values");
    InvokeStatic("Values", "Fill", {filled->GetInstance()});
    // Ties the handwritten bytes to the real writer before they serve as input. If they disagreed,
    // the comparisons below would say nothing about the readers.
    ASSERT_EQ(WriteManaged(*filled), FilledValuesBytes(false));

    MonoBehaviour* native = behaviours.Make("Values");
    ReadWith<NativeStreamReader>(FilledValuesBytes(false), 0, [&](NativeStreamReader& reader) {
        RunManagedCommands(reader, native->GetInstance(), native->GetClass(), native->GetScriptCache());
    });
    MonoBehaviour* swapped = behaviours.Make("Values");
    ReadSwapped(*swapped, FilledValuesBytes(true));
    EXPECT_TRUE(BoolResult(InvokeStatic("Values", "SameAs", {filled->GetInstance(), native->GetInstance()})));
    EXPECT_TRUE(BoolResult(InvokeStatic("Values", "SameAs", {filled->GetInstance(), swapped->GetInstance()})));
    // The writer emits native order whatever order the instance was loaded from, so the expected
    // bytes here are the ones that are not big-endian.
    EXPECT_EQ(WriteManaged(*swapped), FilledValuesBytes(false));
}

// Equality is judged by writing the swapped copy again. The big-endian input differs from the
// expected output in the order of bytes within each wider value, so a count or element that was
// left unswapped would change the result.
TEST(ManagedFieldSwappedReadTest, ArraysAndListsReadFromTheOtherByteOrder)
{
    Behaviours behaviours;
    MonoBehaviour* filled = behaviours.Make("Arrays");
    InvokeStatic("Arrays", "Fill", {filled->GetInstance()});
    ASSERT_EQ(WriteManaged(*filled), FilledArraysBytes(false));

    MonoBehaviour* swapped = behaviours.Make("Arrays");
    ReadSwapped(*swapped, FilledArraysBytes(true));
    EXPECT_EQ(WriteManaged(*swapped), FilledArraysBytes(false));
}

TEST(ManagedFieldSwappedReadTest, NestedClassesReadFromTheOtherByteOrder)
{
    // The stream holds, in order: inner with value 5 and label "x"; innerStruct with a padded
    // short and three floats; one element of inners with value 8 and an empty label; one element
    // of structs with 9 and three floats.
    FixtureBytes data(true);
    data.Put<int32_t>(5).Put<int32_t>(1).PutRaw({'x'}).Align4();
    data.Put<int16_t>(-4).Align4().Put<float>(1).Put<float>(2).Put<float>(3);
    data.Put<int32_t>(1).Put<int32_t>(8).Put<int32_t>(0);
    data.Put<int32_t>(1).Put<int16_t>(9).Align4().Put<float>(4).Put<float>(5).Put<float>(6);
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("Nested");
    ReadSwapped(*behaviour, data.bytes);
    ScriptingObject* instance = behaviour->GetInstance();
    EXPECT_EQ(Field<int32_t>(Field<ScriptingObject*>(instance, "inner"), "value"), 5);
    // A struct lies inside its owner rather than behind a pointer, so the field's address is also
    // that of its first member, the short.
    EXPECT_EQ(Field<int16_t>(instance, "innerStruct"), -4);
    EXPECT_EQ(Field<int32_t>(*ScriptingArrayElementRef(Field<ScriptingArray*>(instance, "inners"), 0), "value"), 8);
    ScriptingObject* structs = Field<ScriptingObject*>(instance, "structs");
    ASSERT_NE(structs, nullptr);
    ScriptingArray* items = Field<ScriptingArray*>(structs, "_items");
    // Struct elements sit in the list's item array by value, 16 bytes apart: a short, two bytes of
    // padding and three floats.
    EXPECT_EQ(*static_cast<int16_t*>(ScriptingArrayElementAddress(items, 0, 16)), 9);
}

// Nodes are listed depth first, the leading number being the depth, so a node's children are the
// deeper rows right after it. The size column counts a value without its padding, which is why "b"
// has 1 though it fills four bytes of the stream. A fixed compound adds up its children, as in
// "target" with 4 + 8 = 12, and whatever contains an array has -1.
const ExpectedTreeNode kDescribedNodes[] = {
    {0, "MonoBehaviour", "Base", -1, 0x8000, 0},
    {1, "int", "a", 4, 0x800, 0},
    {1, "UInt8", "b", 1, 0x4900, 0},
    {1, "Vector3f", "c", 12, 0x200800, 0},
    {2, "float", "x", 4, 0x200800, 0},
    {2, "float", "y", 4, 0x200800, 0},
    {2, "float", "z", 4, 0x200800, 0},
    {1, "string", "s", -1, 0x8800, 0},
    {2, "Array", "Array", -1, 0x4801, 1},
    {3, "int", "size", 4, 0x801, 0},
    {3, "char", "data", 1, 0x801, 0},
    {1, "vector", "bytes", -1, 0xc800, 0},
    {2, "Array", "Array", -1, 0x4800, 1},
    {3, "int", "size", 4, 0x800, 0},
    {3, "UInt8", "data", 1, 0x800, 0},
    {1, "vector", "shorts", -1, 0x4800, 0},
    {2, "Array", "Array", -1, 0x800, 1},
    {3, "int", "size", 4, 0x800, 0},
    {3, "SInt16", "data", 2, 0x800, 0},
    {1, "Pair", "pair", 8, 0x800, 0},
    {2, "int", "x", 4, 0x800, 0},
    {2, "int", "y", 4, 0x800, 0},
    {1, "Pair", "pairs", -1, 0x800, 0},
    {2, "Array", "Array", -1, 0x800, 1},
    {3, "int", "size", 4, 0x800, 0},
    {3, "Generic Mono", "data", 8, 0x800, 0},
    {4, "int", "x", 4, 0x800, 0},
    {4, "int", "y", 4, 0x800, 0},
    {1, "PPtr<$MonoBehaviour>", "target", 12, 0x800, 0},
    {2, "int", "m_FileID", 4, 0x800, 0},
    {2, "SInt64", "m_PathID", 8, 0x800, 0},
    {1, "vector", "targets", -1, 0x800, 0},
    {2, "Array", "Array", -1, 0x800, 1},
    {3, "int", "size", 4, 0x800, 0},
    {3, "PPtr<$Described>", "data", 12, 0x800, 0},
    {4, "int", "m_FileID", 4, 0x800, 0},
    {4, "SInt64", "m_PathID", 8, 0x800, 0},
    {1, "Rectf", "rect", 16, 0x800, 0},
    {2, "float", "x", 4, 0x800, 0},
    {2, "float", "y", 4, 0x800, 0},
    {2, "float", "width", 4, 0x800, 0},
    {2, "float", "height", 4, 0x800, 0},
    {1, "ColorRGBA", "color32", 4, 0x800, 0},
    {2, "unsigned int", "rgba", 4, 0x801, 0},
    {1, "BitField", "mask", 4, 0x800, 0},
    {2, "unsigned int", "m_Bits", 4, 0x400801, 0},
    {1, "Inner", "inner", -1, 0x8800, 0},
    {2, "int", "value", 4, 0x800, 0},
    {2, "string", "label", -1, 0x8800, 0},
    {3, "Array", "Array", -1, 0x4801, 1},
    {4, "int", "size", 4, 0x801, 0},
    {4, "char", "data", 1, 0x801, 0},
};

TEST(ManagedFieldTypeTreeTest, DescribesEveryFieldKindNodeForNode)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("Described");
    const TypeTree tree = DescribeManaged(*behaviour);
    // A fatal failure inside a helper only leaves the helper. The macro stops this test as well,
    // so the path lookups below don't run on a tree of the wrong shape.
    ASSERT_NO_FATAL_FAILURE(ExpectTreeNodes(tree, kDescribedNodes));
    for (const char* path : {"rect", "color32", "mask"})
        EXPECT_EQ(tree.Root().FindChildByPath(path).GetNode()->m_Version, 2) << path;
    EXPECT_EQ(tree.Root().FindChildByPath("c").GetNode()->m_Version, 1);
    // Fields inside the instance record their offsets; described scratch values do not.
    EXPECT_EQ(tree.Root().FindChildByPath("a").GetByteOffset(), int32_t(0x80000000u | uint32_t(FieldAddress(behaviour->GetInstance(), "a") - reinterpret_cast<uint8_t*>(behaviour->GetInstance()))));
    // Here -1 means that no offset was recorded. A recorded offset is the distance from the start
    // of the object with the top bit set, so a field 16 bytes in would give 0x80000010.
    EXPECT_EQ(tree.Root().FindChildByPath("target").GetByteOffset(), -1);
    EXPECT_EQ(tree.Root().FindChildByPath("bytes").GetByteOffset(), -1);
}

TEST(ManagedFieldTypeTreeTest, DescribedLayoutIsTheWrittenOne)
{
    Behaviours behaviours;
    MonoBehaviour* source = behaviours.Make("Described");
    MonoBehaviour* target = behaviours.Make("Text");
    InvokeStatic("Described", "Fill", {source->GetInstance()});
    // The field takes any MonoBehaviour, so a behaviour of another script serves as the target. It
    // has to stay alive until the copy has been read, since the reference is resolved back to this
    // very object.
    Field<ScriptingObject*>(source->GetInstance(), "target") = target->GetInstance();
    const std::vector<uint8_t> bytes = WriteManaged(*source);
    const TypeTree tree = DescribeManaged(*source);

    // Reading by the described tree walks exactly the written bytes: every field lands where the
    // tree puts it, so the copy writes the same stream.
    MonoBehaviour* copy = behaviours.Make("Described");
    EXPECT_FALSE(ReadChecked(*copy, tree, bytes));
    EXPECT_EQ(WriteManaged(*copy), bytes);
    EXPECT_EQ(Field<ScriptingObject*>(copy->GetInstance(), "target"), target->GetInstance());
    EXPECT_EQ(Field<int32_t>(Field<ScriptingObject*>(copy->GetInstance(), "inner"), "value"), 6);
}

// Overwrites one array count in an otherwise valid stream. The fields before it must still load,
// and the array must not be allocated from the false count.
TEST(ManagedFieldCheckedReadTest, StoredCountBeyondTheDataIsRefused)
{
    Behaviours behaviours;
    MonoBehaviour* source = behaviours.Make("Described");
    InvokeStatic("Described", "Fill", {source->GetInstance()});
    std::vector<uint8_t> bytes = WriteManaged(*source);
    const TypeTree tree = DescribeManaged(*source);
    // a, b, c, s, bytes, shorts and pair come before the count of pairs.
    const size_t pairsCount = 4 + 4 + 12 + 8 + 8 + 8 + 8;
    int32_t stored;
    memcpy(&stored, bytes.data() + pairsCount, 4);
    // Guards the offset summed by hand above, which comes to 52. If the fixture's contents changed
    // length, the patch would land in some other field and the test would check nothing.
    ASSERT_EQ(stored, 2);
    // At 8 bytes for each pair this count would ask for about 17 billion bytes, which also exceeds
    // what a 32-bit size can hold.
    const int32_t hostile = 0x7FFFFFFF;
    memcpy(bytes.data() + pairsCount, &hostile, 4);

    MonoBehaviour* copy = behaviours.Make("Described");
    // Swallows the console output of the refused read. The hook stays in place until it is
    // cleared, so it is removed right after the read and later messages appear again.
    SetConsoleHook([](int, const char*, va_list) { return 0; });
    ReadChecked(*copy, tree, bytes);
    SetConsoleHook(nullptr);
    EXPECT_EQ(Field<ScriptingArray*>(copy->GetInstance(), "pairs"), nullptr) << "a refused count allocates nothing";
    EXPECT_EQ(Field<int32_t>(copy->GetInstance(), "a"), 3);
}

TEST(ManagedFieldCheckedReadTest, OlderLayoutLoadsByName)
{
    // The rename has to be known before the read, which looks for "newName" in the stored tree and
    // falls back to "oldName".
    RegisterRenamedField("NewLayout", "oldName", "newName");
    Behaviours behaviours;
    MonoBehaviour* old = behaviours.Make("OldLayout");
    ScriptingObject* stored = old->GetInstance();
    Field<float>(stored, "b") = 2.5f;
    Field<int32_t>(stored, "oldName") = 7;
    Field<ScriptingString*>(stored, "c") = ScriptingStringNew("gone");
    Field<int32_t>(stored, "retyped") = 3;
    Field<ScriptingString*>(stored, "wrongType") = ScriptingStringNew("x");
    const std::vector<uint8_t> bytes = WriteManaged(*old);
    // Fetched after the write on purpose: writing constructs an instance for a null class field,
    // and the tree is described from the same object.
    ScriptingObject* storedInner = Field<ScriptingObject*>(stored, "inner");
    ASSERT_NE(storedInner, nullptr);
    const TypeTree tree = DescribeManaged(*old);

    MonoBehaviour* current = behaviours.Make("NewLayout");
    ScriptingObject* instance = current->GetInstance();
    EXPECT_FALSE(ReadChecked(*current, tree, bytes));
    EXPECT_EQ(Field<int32_t>(instance, "a"), 11) << "a missing field keeps its constructor value";
    EXPECT_EQ(Field<float>(instance, "b"), 2.5f);
    EXPECT_EQ(Field<int32_t>(instance, "newName"), 7) << "a renamed field is found under its older name";
    EXPECT_EQ(Field<float>(instance, "retyped"), 3.0f) << "an int stored for a float goes through the converter";
    EXPECT_EQ(Field<int32_t>(instance, "wrongType"), 5) << "a stored type without converter leaves the field";
    EXPECT_EQ(Field<int32_t>(Field<ScriptingObject*>(instance, "inner"), "value"), 42);
    ScriptingObject* numbers = Field<ScriptingObject*>(instance, "numbers");
    ASSERT_NE(numbers, nullptr) << "a stored array fills a list field";
    // The old array was never set, so it was stored with a count of zero; the list field still
    // receives a list object, only an empty one.
    EXPECT_EQ(Field<int32_t>(numbers, "_size"), 0);
    EXPECT_EQ(ScriptingStringToStdString(Field<ScriptingString*>(instance, "added")), "kept");
}

// Runs the same stream through a tree whose version for the mask node is altered by hand. The two
// version 1 inputs differ only in bit 5: 0x21 comes back with its upper sixteen bits set, while
// 0x1 stays as it is. Version 2 keeps 0x21 unchanged.
TEST(ManagedFieldCheckedReadTest, LayerMaskOfTheFirstVersionGainsTheUpperLayers)
{
    Behaviours behaviours;
    MonoBehaviour* described = behaviours.Make("Values");
    TypeTree tree = DescribeManaged(*described);
    const std::vector<uint8_t> written = WriteManaged(*described);
    TypeTreeIterator mask = tree.Root().FindChildByPath("mask");
    ASSERT_FALSE(mask.IsNull());
    const struct
    {
        int version;
        uint32_t stored, expected;
    } cases[] = {{1, 0x21, 0xFFFF0021u}, {1, 0x1, 0x1}, {2, 0x21, 0x21}};
    for (const auto& c : cases)
    {
        // The tree is shared by all cases, so each one sets the version itself and doesn't depend
        // on the case before it.
        tree.GetNode(mask).m_Version = uint16_t(c.version);
        std::vector<uint8_t> bytes = written;
        // Patches a fresh copy of the stream at its end, where the mask is stored as the last
        // field.
        memcpy(bytes.data() + bytes.size() - 4, &c.stored, 4);
        MonoBehaviour* copy = behaviours.Make("Values");
        ReadChecked(*copy, tree, bytes);
        EXPECT_EQ(Field<uint32_t>(copy->GetInstance(), "mask"), c.expected) << "version " << c.version << " mask " << c.stored;
    }
}
}

/*
 * Covers fields whose managed object owns an engine value (curve, gradient, offset and style),
 * alone and in arrays and lists. The filled fixture and a hand-built byte layout describe the same
 * values: a write is compared with the layout, and a read is checked by writing the copy again.
 * The fixture also goes through swapped reads, the type tree, reads guided by that tree, and the
 * remap pass. Filling has a fixed order: the managed Fill supplies the objects, then native code
 * edits the values they own. Fill values and byte layout must change together.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Mono/Serialization/ManagedEngineBackedValues.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/Serialization/Tests/ManagedSerializationTestSupport.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace FieldTest;

namespace
{
// Reads the behaviour's fields and requires that the read neither overran the data nor left bytes
// behind. outOfBounds starts as true, so the check passes only if ReadWith has really cleared it.
void ReadManagedToEnd(MonoBehaviour& behaviour, const std::vector<uint8_t>& bytes)
{
    bool outOfBounds = true;
    const size_t end = ReadWith<NativeStreamReader>(
        bytes, 0,
        [&](NativeStreamReader& reader) { RunManagedCommands(reader, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache()); },
        &outOfBounds);
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(end, bytes.size());
}

// Gives the engine value itself and not a copy, so an assignment through the reference changes
// what the next write of the managed object stores.
template<class Value>
Value& Engine(ScriptingObject* object)
{
    Value* value = GetEngineValue<Value>(object);
    EXPECT_NE(value, nullptr);
    return *value;
}

// A counter on the managed style, used to tell how often a pass notified it: 1 after one read, 2
// after a second read into the same object.
int Notified(ScriptingObject* style)
{
    return Field<int32_t>(style, "notified");
}

// The EngineBacked fixture after Fill and FillEngineValues.
void FillEngineValues(ScriptingObject* instance)
{
    // Only the two wrap modes are set here. The curve's keys, like the tail field, are not touched
    // by this function, so the expected bytes depend on what the managed Fill gives them.
    AnimationCurve& curve = Engine<AnimationCurve>(Field<ScriptingObject*>(instance, "curve"));
    curve.SetPreInfinity(kCurveWrapRepeat);
    curve.SetPostInfinity(kCurveWrapPingPong);

    // The colour side goes from two keys to three, while the alpha times and alpha count keep
    // their defaults. The two counts then differ (3 and 2), so mixing them up would show in the
    // bytes.
    Gradient& gradient = Engine<Gradient>(Field<ScriptingObject*>(instance, "gradient"));
    gradient.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
    gradient.m_Keys[1] = ColorRGBA32(50, 60, 70, 80);
    gradient.m_Keys[2] = ColorRGBA32(1, 2, 3, 4);
    gradient.m_ColorTimes[1] = 30000;
    gradient.m_ColorTimes[2] = 65535;
    gradient.m_NumColorKeys = 3;

    RectOffset& offset = Engine<RectOffset>(Field<ScriptingObject*>(instance, "offset"));
    // The order is left, right, top, bottom. The negative right value shows that the sign survives
    // each pass.
    offset = RectOffset{1, -2, 3, 4};

    GUIStyle& style = Engine<GUIStyle>(Field<ScriptingObject*>(instance, "style"));
    style.m_Name = "btn";
    // The first and last states get different backgrounds and a middle one gets its own text
    // colour, so states stored in the wrong order or skipped at either end change the result.
    style.m_States[0].m_Background.m_InstanceID = 77;
    style.m_States[3].m_TextColor = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    style.m_States[7].m_Background.m_InstanceID = 78;
    style.m_Border = RectOffset{1, 2, 3, 4};
    style.m_Padding = RectOffset{5, 6, 7, 8};
    style.m_Font.m_InstanceID = 88;
    style.m_FontSize = 12;
    style.m_FontStyle = 1;
    style.m_Alignment = 4;
    // This boolean and the three others below are each the opposite of what a new style holds, so
    // one that was not transferred cannot pass by matching its default.
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 2;
    style.m_ContentOffset = Vector2f(3.0f, 4.0f);
    style.m_FixedWidth = 10.0f;
    style.m_FixedHeight = 20.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
}

// Appends the style set up by FillEngineValues, field by field in stored order. It must stay in
// step with that function, since the expected bytes of the write, read and swapped tests come from
// here.
void PutStyle(FixtureBytes& b)
{
    // The length, three characters and one byte of padding: the name takes 8 bytes.
    b.Put<int32_t>(3).PutRaw({'b', 't', 'n'}).Align4();
    for (int state = 0; state < 8; ++state)
    {
        // A reference takes 12 bytes, a 32-bit ID followed by a 64-bit part that is 0 here. With
        // the four colour floats that makes 28 bytes per state.
        b.Put<int32_t>(state == 0 ? 77 : state == 7 ? 78
                                                    : 0)
            .Put<int64_t>(0);
        // States whose colour was not set hold the default, opaque black, so alpha is 1 and not 0.
        const ColorRGBA color = state == 3 ? ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f) : ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        b.Put<float>(color.r).Put<float>(color.g).Put<float>(color.b).Put<float>(color.a);
    }
    // Four offsets in a row: border 1 to 4, margin left at zero, padding 5 to 8, overflow left at
    // zero.
    for (int32_t value : {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0})
        b.Put<int32_t>(value);
    b.Put<int32_t>(88).Put<int64_t>(0);
    b.Put<int32_t>(12).Put<int32_t>(1).Put<int32_t>(4);
    // Word wrap and rich text take one byte each and are padded to 4 as a pair, not one by one.
    // The stretch flags at the end do the same.
    b.PutRaw({1, 0}).Align4();
    b.Put<int32_t>(1).Put<int32_t>(2);
    b.Put<float>(3).Put<float>(4).Put<float>(10).Put<float>(20);
    b.PutRaw({0, 1}).Align4();
}

// Builds the whole expected stream of the filled fixture in field order: curve, gradient, offset,
// style, tail. bigEndian gives the input for the swapped read; the values are the same in both
// orders.
std::vector<uint8_t> EngineBackedBytes(bool bigEndian)
{
    FixtureBytes b(bigEndian);
    b.Put<int32_t>(2);
    // Two keys of four floats each: time 0 with value 1 and flat slopes, then time 1 with value 2
    // and slopes 0.5 and -0.5.
    for (float value : {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.5f, -0.5f})
        b.Put<float>(value);
    b.Put<int32_t>(kCurveWrapRepeat).Put<int32_t>(kCurveWrapPingPong);
    // Colour keys keep their bytes in memory order in either byte order.
    b.PutRaw({10, 20, 30, 40, 50, 60, 70, 80, 1, 2, 3, 4});
    // All eight key slots are stored whatever the key count is; the unused ones are zero.
    for (int key = 3; key < 8; ++key)
        b.PutRaw({0, 0, 0, 0});
    // Eight colour times come first (0, 30000, 65535, then unused slots), followed by eight alpha
    // times (0, 65535, then unused slots).
    for (uint16_t time : {0, 30000, 65535, 0, 0, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 0, 0})
        b.Put<uint16_t>(time);
    // The colour and alpha counts are single bytes. They bring the gradient to 32 + 32 + 2 = 66
    // bytes, and padding takes it to 68.
    b.PutRaw({3, 2}).Align4();
    b.Put<int32_t>(1).Put<int32_t>(-2).Put<int32_t>(3).Put<int32_t>(4);
    PutStyle(b);
    b.Put<int32_t>(0x55);
    return b.bytes;
}

MonoBehaviour* MakeFilled(Behaviours& behaviours)
{
    MonoBehaviour* behaviour = behaviours.Make("EngineBacked");
    // Has to run before FillEngineValues: in a fresh behaviour the four engine-backed fields are
    // null, and only after this call do they hold objects whose values can be edited.
    InvokeStatic("EngineBacked", "Fill", {behaviour->GetInstance()});
    FillEngineValues(behaviour->GetInstance());
    return behaviour;
}

TEST(ManagedEngineBackedFieldTest, WriteStoresTheEngineValuesInTheirLayouts)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = MakeFilled(behaviours);
    EXPECT_EQ(WriteManaged(*behaviour), EngineBackedBytes(false));
}

TEST(ManagedEngineBackedFieldTest, ReadCreatesObjectsForNullFieldsAndRoundTrips)
{
    Behaviours behaviours;
    const std::vector<uint8_t> bytes = EngineBackedBytes(false);
    MonoBehaviour* copy = behaviours.Make("EngineBacked");
    ScriptingObject* instance = copy->GetInstance();
    ASSERT_EQ(Field<ScriptingObject*>(instance, "curve"), nullptr);
    ReadManagedToEnd(*copy, bytes);

    ScriptingObject* curveObject = Field<ScriptingObject*>(instance, "curve");
    ASSERT_NE(curveObject, nullptr) << "a null curve field receives a new curve";
    const AnimationCurve& curve = Engine<AnimationCurve>(curveObject);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).outSlope, -0.5f);
    EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapRepeat);
    EXPECT_EQ(Engine<Gradient>(Field<ScriptingObject*>(instance, "gradient")).m_NumColorKeys, 3);
    EXPECT_EQ(Engine<RectOffset>(Field<ScriptingObject*>(instance, "offset")).m_Right, -2);
    ScriptingObject* style = Field<ScriptingObject*>(instance, "style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Engine<GUIStyle>(style).m_Name, "btn");
    EXPECT_EQ(Engine<GUIStyle>(style).m_Font.m_InstanceID, 88);
    EXPECT_EQ(Notified(style), 1) << "a style read from data is told so";
    EXPECT_EQ(Field<int32_t>(instance, "tail"), 0x55);
    // Comparing the rewritten bytes covers the fields that are not checked one by one above.
    EXPECT_EQ(WriteManaged(*copy), bytes);

    // A second read fills the objects the fields already hold.
    ReadManagedToEnd(*copy, bytes);
    EXPECT_EQ(Field<ScriptingObject*>(instance, "curve"), curveObject);
    EXPECT_EQ(Notified(style), 2);
}

TEST(ManagedEngineBackedFieldTest, NullFieldsAreWrittenAsNewObjectsAndStayNull)
{
    Behaviours behaviours;
    MonoBehaviour* empty = behaviours.Make("EngineBacked");
    const std::vector<uint8_t> bytes = WriteManaged(*empty);

    FixtureBytes expected;
    // A new curve has no keys, and both of its wrap modes are clamp.
    expected.Put<int32_t>(0).Put<int32_t>(kCurveWrapClamp).Put<int32_t>(kCurveWrapClamp);
    // The first two key slots are opaque white. They match the two colour and two alpha keys
    // counted below, at times 0 and 65535.
    expected.PutRaw({255, 255, 255, 255, 255, 255, 255, 255});
    for (int key = 2; key < 8; ++key)
        expected.PutRaw({0, 0, 0, 0});
    for (uint16_t time : {0, 65535, 0, 0, 0, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 0, 0})
        expected.Put<uint16_t>(time);
    expected.PutRaw({2, 2}).Align4();
    for (int i = 0; i < 4; ++i)
        expected.Put<int32_t>(0);
    expected.Put<int32_t>(0);
    for (int state = 0; state < 8; ++state)
        expected.Put<int32_t>(0).Put<int64_t>(0).Put<float>(0).Put<float>(0).Put<float>(0).Put<float>(1);
    // Sixteen zeros are the four offsets of the style: border, margin, padding and overflow.
    for (int i = 0; i < 16; ++i)
        expected.Put<int32_t>(0);
    expected.Put<int32_t>(0).Put<int64_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
    // In a new style rich text is on and word wrap is off; further down, stretch width is on and
    // stretch height is off.
    expected.PutRaw({0, 1}).Align4().Put<int32_t>(0).Put<int32_t>(0);
    expected.Put<float>(0).Put<float>(0).Put<float>(0).Put<float>(0).PutRaw({1, 0}).Align4();
    expected.Put<int32_t>(0);
    EXPECT_EQ(bytes, expected.bytes) << "the defaults of freshly constructed objects";

    // The write took its values from temporary objects; storing those in the fields would make a
    // mere save change the script's data.
    for (const char* name : {"curve", "gradient", "offset", "style"})
        EXPECT_EQ(Field<ScriptingObject*>(empty->GetInstance(), name), nullptr) << name;
}

TEST(ManagedEngineBackedFieldTest, SwappedReadGivesTheNativeValues)
{
    Behaviours behaviours;
    MonoBehaviour* swapped = behaviours.Make("EngineBacked");
    ReadSwapped(*swapped, EngineBackedBytes(true));
    EXPECT_EQ(Notified(Field<ScriptingObject*>(swapped->GetInstance(), "style")), 1);
    // The swapped copy is written in native order and must match the native layout, so a value
    // swapped wrongly, or a colour key swapped at all, would show up here.
    EXPECT_EQ(WriteManaged(*swapped), EngineBackedBytes(false));
}

// One row of the expected type tree. path is dotted from the root, with the elements of an array
// under Array.data. A byteSize of -1 stands for a type whose size depends on its content, such as
// a string, a vector or a class holding one.
struct ExpectedNode
{
    const char* path;
    const char* type;
    int32_t byteSize;
    int version;
};

TEST(ManagedEngineBackedFieldTest, TypeTreeDescribesDefaultValuesUnderTheEngineTypeNames)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = MakeFilled(behaviours);
    const TypeTree tree = DescribeManaged(*behaviour);
    const ExpectedNode expected[] = {
        {"curve", "AnimationCurve", -1, 2},
        {"curve.m_Curve", "vector", -1, 1},
        {"curve.m_Curve.Array.data", "Keyframe", 16, 1},
        {"curve.m_PreInfinity", "int", 4, 1},
        {"gradient", "GradientNEW", 66, 1},
        {"gradient.key0", "ColorRGBA", 4, 2},
        {"gradient.m_NumAlphaKeys", "UInt8", 1, 1},
        {"offset", "RectOffset", 16, 1},
        {"offset.m_Bottom", "int", 4, 1},
        {"style", "GUIStyle", -1, 1},
        {"style.m_Name", "string", -1, 1},
        {"style.m_OnFocused", "GUIStyleState", 28, 1},
        {"style.m_OnFocused.m_Background", "PPtr<Texture2D>", 12, 1},
        {"style.m_OnFocused.m_TextColor", "ColorRGBA", 16, 1},
        {"style.m_Overflow", "RectOffset", 16, 1},
        {"style.m_Font", "PPtr<Font>", 12, 1},
        {"style.m_Font.m_PathID", "SInt64", 8, 1},
        {"style.m_RichText", "bool", 1, 1},
        {"style.m_ContentOffset", "Vector2f", 8, 1},
        {"style.m_StretchHeight", "bool", 1, 1},
        {"tail", "int", 4, 1},
    };
    for (const ExpectedNode& node : expected)
    {
        const TypeTreeIterator it = tree.Root().FindChildByPath(node.path);
        // Has to stop the test, because the checks below go through the node, which a null
        // iterator does not have.
        ASSERT_FALSE(it.IsNull()) << node.path;
        EXPECT_STREQ(it.GetTypeName(), node.type) << node.path;
        EXPECT_EQ(it.GetNode()->m_ByteSize, node.byteSize) << node.path;
        EXPECT_EQ(it.GetNode()->m_Version, node.version) << node.path;
        // The nodes inside an engine value carry the flag too, not just the field's own node.
        EXPECT_EQ(it.GetNode()->m_MetaFlag & 0x800, 0x800u) << node.path;
    }
    EXPECT_EQ(tree.Root().FindChildByPath("curve.m_Curve.Array.data").FindChildByPath("time").IsNull(), false);
    // Counted from the root at level 0: curve is 1, m_Curve 2, Array 3 and data 4.
    EXPECT_EQ(tree.Root().FindChildByPath("curve.m_Curve.Array.data").GetNode()->m_Level, 4);
    // The style's fields in stored order, with the padding after the name and after each pair of
    // booleans.
    const std::vector<std::pair<std::string, bool>> styleFields = {
        {"m_Name", true}, {"m_Normal", false}, {"m_Hover", false}, {"m_Active", false}, {"m_Focused", false}, {"m_OnNormal", false}, {"m_OnHover", false}, {"m_OnActive", false}, {"m_OnFocused", false}, {"m_Border", false}, {"m_Margin", false}, {"m_Padding", false}, {"m_Overflow", false}, {"m_Font", false}, {"m_FontSize", false}, {"m_FontStyle", false}, {"m_Alignment", false}, {"m_WordWrap", false}, {"m_RichText", true}, {"m_TextClipping", false}, {"m_ImagePosition", false}, {"m_ContentOffset", false}, {"m_FixedWidth", false}, {"m_FixedHeight", false}, {"m_StretchWidth", false}, {"m_StretchHeight", true}};
    const TypeTreeIterator style = tree.Root().FindChildByPath("style");
    std::vector<std::pair<std::string, bool>> described;
    // Walks only the direct children of style, so the fields inside its states and offsets do not
    // appear in the list.
    for (TypeTreeIterator child = style.FirstChild(); !child.IsNull(); child = child.NextSibling())
        described.emplace_back(child.GetName(), (child.GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter) != 0);
    EXPECT_EQ(described, styleFields);
    EXPECT_EQ(tree.Root().FindChildByPath("style.m_ContentOffset").GetNode()->m_MetaFlag & 0x200000, 0x200000u);
    // Described from scratch values: nothing records an offset into the managed instance.
    for (const char* path : {"curve", "gradient", "offset", "style", "style.m_FontSize"})
        EXPECT_EQ(tree.Root().FindChildByPath(path).GetByteOffset(), -1) << path;
}

TEST(ManagedEngineBackedFieldTest, CheckedReadByTheDescribedTreeRoundTrips)
{
    Behaviours behaviours;
    MonoBehaviour* source = MakeFilled(behaviours);
    // The bytes and the tree come from the same behaviour, so each field is found under its own
    // name and type, and nothing may fall back to a default.
    const std::vector<uint8_t> bytes = WriteManaged(*source);
    const TypeTree tree = DescribeManaged(*source);

    MonoBehaviour* copy = behaviours.Make("EngineBacked");
    EXPECT_FALSE(ReadChecked(*copy, tree, bytes));
    EXPECT_EQ(WriteManaged(*copy), bytes);
    EXPECT_EQ(Notified(Field<ScriptingObject*>(copy->GetInstance(), "style")), 1);
}

TEST(ManagedEngineBackedFieldTest, CheckedReadLeavesMissingFieldsAndDefaultsOtherwiseStoredOnes)
{
    Behaviours behaviours;
    // This class has offset and tail as ints and none of the other three fields. Its tree
    // therefore shows the reader both a field that is missing and one that is stored under another
    // type.
    MonoBehaviour* old = behaviours.Make("OffsetStoredAsInt");
    Field<int32_t>(old->GetInstance(), "offset") = 9;
    Field<int32_t>(old->GetInstance(), "tail") = 31;
    const std::vector<uint8_t> bytes = WriteManaged(*old);
    const TypeTree tree = DescribeManaged(*old);

    MonoBehaviour* current = behaviours.Make("EngineBacked");
    ScriptingObject* instance = current->GetInstance();
    EXPECT_FALSE(ReadChecked(*current, tree, bytes));
    for (const char* name : {"curve", "gradient", "style"})
        EXPECT_EQ(Field<ScriptingObject*>(instance, name), nullptr) << name << " is not stored, so it stays null";
    ScriptingObject* offset = Field<ScriptingObject*>(instance, "offset");
    ASSERT_NE(offset, nullptr) << "a field stored with another type counts as found";
    const RectOffset& value = Engine<RectOffset>(offset);
    // The OR is zero only if all four sides are zero, so the stored 9 has not leaked into any of
    // them.
    EXPECT_EQ(value.m_Left | value.m_Right | value.m_Top | value.m_Bottom, 0);
    // tail is still read correctly behind the mismatched field, so that field did not shift what
    // follows it.
    EXPECT_EQ(Field<int32_t>(instance, "tail"), 31);
}

class OffsetRecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<std::pair<InstanceID, uint32_t>> asked;

    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        asked.emplace_back(instanceID, metaFlags);
        // Shifting by 1000 makes a remapped ID easy to recognise (77 becomes 1077), while 0, the
        // null reference, stays null.
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
};

TEST(ManagedEngineBackedFieldTest, OnlyStylesAreRemapped)
{
    using Names = std::vector<std::string>;
    // Of the engine-backed types only the style holds references, a background per state and a
    // font, so the remap list drops the others. The write list further down keeps all five fields.
    EXPECT_EQ(CommandNames("EngineBacked", kManagedRemap), Names{"style"});
    EXPECT_EQ(CommandNames("EngineBackedArrays", kManagedRemap), Names{"styles"});
    EXPECT_EQ(CommandNames("EngineBacked", kManagedWrite), (Names{"curve", "gradient", "offset", "style", "tail"}));

    Behaviours behaviours;
    MonoBehaviour* behaviour = MakeFilled(behaviours);
    ScriptingObject* style = Field<ScriptingObject*>(behaviour->GetInstance(), "style");
    OffsetRecordingFunctor functor;
    PPtrRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&functor);
    RunManagedCommands(remapper, behaviour->GetInstance(), behaviour->GetClass(), behaviour->GetScriptCache());

    // The eight backgrounds in state order, then the font, with the field's flags.
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {{77, 0x800}, {0, 0x800}, {0, 0x800}, {0, 0x800}, {0, 0x800}, {0, 0x800}, {0, 0x800}, {78, 0x800}, {88, 0x800}};
    EXPECT_EQ(functor.asked, expected);
    // The remap edits the engine value of the existing object and does not swap in another one;
    // what is not a reference, such as the name, stays as it was.
    EXPECT_EQ(Field<ScriptingObject*>(behaviour->GetInstance(), "style"), style);
    EXPECT_EQ(Engine<GUIStyle>(style).m_States[0].m_Background.m_InstanceID, 1077);
    EXPECT_EQ(Engine<GUIStyle>(style).m_States[7].m_Background.m_InstanceID, 1078);
    EXPECT_EQ(Engine<GUIStyle>(style).m_Font.m_InstanceID, 1088);
    EXPECT_EQ(Engine<GUIStyle>(style).m_Name, "btn");
    EXPECT_EQ(Notified(style), 1);
}

TEST(ManagedEngineBackedFieldTest, RemapGivesANullStyleFieldANewStyle)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("EngineBacked");
    OffsetRecordingFunctor functor;
    // Even without replacing, the null style field receives an object, and that object is
    // notified.
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    RunManagedCommands(remapper, behaviour->GetInstance(), behaviour->GetClass(), behaviour->GetScriptCache());
    ScriptingObject* style = Field<ScriptingObject*>(behaviour->GetInstance(), "style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Notified(style), 1);
    // Eight state backgrounds and one font; in the new style all of them are null references, yet
    // each is still asked about.
    EXPECT_EQ(functor.asked.size(), 9u);
    EXPECT_EQ(Field<ScriptingObject*>(behaviour->GetInstance(), "curve"), nullptr) << "curves hold no references";
}

// The backing array of a List<T>. It can be longer than the list, so the number of valid elements
// is _size and not the array's length.
ScriptingArray* Items(ScriptingObject* list)
{
    return Field<ScriptingArray*>(list, "_items");
}

// The expected bytes of curves, gradients and offsets, each starting with its element count. The
// styles come after them and are not included, so the result is only a prefix of the full stream.
std::vector<uint8_t> FilledEngineArraysBytes()
{
    FixtureBytes b;
    // curves: one key, then a null element written as a default curve.
    b.Put<int32_t>(2).Put<int32_t>(1).Put<float>(0).Put<float>(3).Put<float>(0).Put<float>(0);
    b.Put<int32_t>(kCurveWrapClamp).Put<int32_t>(kCurveWrapClamp);
    // The null element takes up real bytes: a key count of 0 and two wrap modes. The reader
    // therefore cannot tell it from an empty curve.
    b.Put<int32_t>(0).Put<int32_t>(kCurveWrapClamp).Put<int32_t>(kCurveWrapClamp);
    // gradients: one default gradient.
    b.Put<int32_t>(1).PutRaw({255, 255, 255, 255, 255, 255, 255, 255});
    for (int key = 2; key < 8; ++key)
        b.PutRaw({0, 0, 0, 0});
    for (uint16_t time : {0, 65535, 0, 0, 0, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 0, 0})
        b.Put<uint16_t>(time);
    b.PutRaw({2, 2}).Align4();
    // offsets: (0, 0, 0, 0) and (1, 2, 3, 4).
    b.Put<int32_t>(2);
    for (int32_t value : {0, 0, 0, 0, 1, 2, 3, 4})
        b.Put<int32_t>(value);
    return b.bytes;
}

TEST(ManagedEngineBackedFieldTest, ArraysAndListsRoundTripThroughElementBuffers)
{
    Behaviours behaviours;
    MonoBehaviour* source = behaviours.Make("EngineBackedArrays");
    ScriptingObject* instance = source->GetInstance();
    InvokeStatic("EngineBackedArrays", "Fill", {instance});
    Engine<RectOffset>(*ScriptingArrayElementRef(Field<ScriptingArray*>(instance, "offsets"), 1)) = RectOffset{1, 2, 3, 4};
    ScriptingArray* styles = Items(Field<ScriptingObject*>(instance, "styles"));
    // Resets the first style to the defaults, so its name is the only value that differs from
    // them.
    Engine<GUIStyle>(*ScriptingArrayElementRef(styles, 0)) = GUIStyle();
    Engine<GUIStyle>(*ScriptingArrayElementRef(styles, 0)).m_Name = "btn";
    const std::vector<uint8_t> bytes = WriteManaged(*source);
    const std::vector<uint8_t> prefix = FilledEngineArraysBytes();
    // Keeps the iterator range below valid: with fewer bytes than the prefix, begin plus the
    // prefix size would point past the end.
    ASSERT_GT(bytes.size(), prefix.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(prefix.size())), prefix);
    EXPECT_EQ(*ScriptingArrayElementRef(Field<ScriptingArray*>(instance, "curves"), 1), nullptr) << "writing creates nothing";

    MonoBehaviour* copy = behaviours.Make("EngineBackedArrays");
    ReadManagedToEnd(*copy, bytes);
    ScriptingArray* curves = Field<ScriptingArray*>(copy->GetInstance(), "curves");
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(ScriptingArrayLength(curves), 2);
    // The null element does not come back as null. The bytes still match in the rewrite below,
    // because a null curve and a default one are written alike.
    EXPECT_NE(*ScriptingArrayElementRef(curves, 1), nullptr) << "every element read gets an object";
    EXPECT_EQ(Engine<AnimationCurve>(*ScriptingArrayElementRef(curves, 0)).GetKey(0).value, 3.0f);
    ScriptingObject* copiedStyles = Field<ScriptingObject*>(copy->GetInstance(), "styles");
    ASSERT_NE(copiedStyles, nullptr);
    EXPECT_EQ(Field<int32_t>(copiedStyles, "_size"), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Notified(*ScriptingArrayElementRef(Items(copiedStyles), i)), 1) << i;
    EXPECT_EQ(Engine<GUIStyle>(*ScriptingArrayElementRef(Items(copiedStyles), 0)).m_Name, "btn");
    EXPECT_EQ(WriteManaged(*copy), bytes);

    // Checked read through the described tree gives the same values.
    const TypeTree tree = DescribeManaged(*source);
    // A List<T> is described just as an array is, as a vector, with the engine type's name on its
    // elements.
    EXPECT_STREQ(tree.Root().FindChildByPath("styles").GetTypeName(), "vector");
    EXPECT_STREQ(tree.Root().FindChildByPath("styles.Array.data").GetTypeName(), "GUIStyle");
    EXPECT_STREQ(tree.Root().FindChildByPath("gradients.Array.data").GetTypeName(), "GradientNEW");
    MonoBehaviour* checkedCopy = behaviours.Make("EngineBackedArrays");
    EXPECT_FALSE(ReadChecked(*checkedCopy, tree, bytes));
    EXPECT_EQ(WriteManaged(*checkedCopy), bytes);
}

TEST(ManagedEngineBackedFieldTest, StyleListReadFromFewerElementsGetsANewItemArray)
{
    Behaviours behaviours;
    MonoBehaviour* source = behaviours.Make("EngineBackedArrays");
    InvokeStatic("EngineBackedArrays", "Fill", {source->GetInstance()});
    ScriptingObject* list = Field<ScriptingObject*>(source->GetInstance(), "styles");
    ScriptingArray* before = Items(list);

    // The same fields with two styles.
    MonoBehaviour* shorter = behaviours.Make("EngineBackedArrays");
    InvokeStatic("EngineBackedArrays", "Fill", {shorter->GetInstance()});
    // Only the count is lowered; the backing array keeps its length. The writer goes by _size, so
    // two styles are stored.
    Field<int32_t>(Field<ScriptingObject*>(shorter->GetInstance(), "styles"), "_size") = 2;
    ReadManagedToEnd(*source, WriteManaged(*shorter));

    ScriptingArray* after = Items(list);
    // The list object is the one fetched before the read. It stays in place while its backing
    // array is exchanged for one of exactly two elements.
    EXPECT_NE(after, before);
    ASSERT_EQ(ScriptingArrayLength(after), 2);
    EXPECT_EQ(Field<int32_t>(list, "_size"), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Notified(*ScriptingArrayElementRef(after, i)), 1) << i;
}

TEST(ManagedEngineBackedFieldTest, StyleArrayRemapVisitsEveryStyle)
{
    Behaviours behaviours;
    MonoBehaviour* behaviour = behaviours.Make("EngineBackedArrays");
    InvokeStatic("EngineBackedArrays", "Fill", {behaviour->GetInstance()});
    ScriptingObject* list = Field<ScriptingObject*>(behaviour->GetInstance(), "styles");
    // Marks the very last reference of the list, which makes the end of the visiting order
    // recognisable.
    Engine<GUIStyle>(*ScriptingArrayElementRef(Items(list), 2)).m_Font.m_InstanceID = 5;
    OffsetRecordingFunctor functor;
    PPtrRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&functor);
    RunManagedCommands(remapper, behaviour->GetInstance(), behaviour->GetClass(), behaviour->GetScriptCache());

    // Three styles with eight backgrounds and one font each: 3 * 9 = 27.
    ASSERT_EQ(functor.asked.size(), 27u);
    EXPECT_EQ(functor.asked.back(), (std::pair<InstanceID, uint32_t>{5, 0x800}));
    EXPECT_EQ(Engine<GUIStyle>(*ScriptingArrayElementRef(Items(list), 2)).m_Font.m_InstanceID, 1005);
    // One notification per style, however many of its nine references were visited.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Notified(*ScriptingArrayElementRef(Items(list), i)), 1) << i;
}
}

/*
 * Checks which commands the fields of a script class turn into and what running them does to
 * references between managed objects. The first tests build command lists from fixture classes and
 * compare names, flags and log output; lists differ by pass, so each expectation names its pass.
 * The remap tests share a fixture that wires live behaviours together, run the remap pass over the
 * holder with a functor that records its questions, and then inspect both the fields and the
 * recording. The last test sends the same holder through a write and a read instead.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/Mono/Serialization/Tests/ManagedSerializationTestSupport.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/PPtrRemapper.h"

using namespace FieldTest;

namespace
{
// Returns the first match in list order, or null. Nested classes can repeat a name, so use it
// where names are unique. The pointer refers into list and is valid only while list stays
// unchanged.
const ManagedSerializationCommand* FindCommand(const ManagedSerializationCommandList& list, const char* name)
{
    for (const ManagedSerializationCommand& command : list.commands)
    {
        if (std::string(command.name) == name)
            return &command;
    }
    return nullptr;
}

using Names = std::vector<std::string>;

TEST(ManagedCommandListTest, FieldRulesSelectTheSerializedFields)
{
    LogRecorder log;
    EXPECT_EQ(CommandNames("Selection", kManagedNativeRead),
              (Names{"publicField", "serializedPrivate", "sameClassReference", "byteEnum", "intEnum", "intList", "intArray"}));
    ASSERT_EQ(log.entries.size(), 1u) << "only the enum over a 64-bit integer is reported";
    EXPECT_EQ(log.entries[0].text, "Unsupported enum type 'SerializationFixtures.LongEnum' used for field 'longEnum' in class 'Selection'\n");
    EXPECT_EQ(log.entries[0].line, 190);

    EXPECT_EQ(CommandNames("PrivateByDefault", kManagedWrite), (Names{"hidden"}));
    EXPECT_EQ(CommandNames("DerivedScript", kManagedWrite), (Names{"baseValue", "derivedValue"}));
    // The list is flat: a nested field's own command comes first, then the commands of its class.
    // An array such as inners lists its element commands once, however many elements an instance
    // has.
    EXPECT_EQ(CommandNames("Nested", kManagedWrite),
              (Names{"inner", "value", "label", "innerStruct", "s", "v", "inners", "value", "label", "structs", "s", "v"}));
    // The callbacks are commands too, one ahead of the fields and one behind them.
    EXPECT_EQ(CommandNames("Callbacks", kManagedWrite), (Names{"OnBeforeSerialize", "value", "OnAfterDeserialize"}));
}

TEST(ManagedCommandListTest, MetaFlagsMarkManagedBooleansAndChars)
{
    ManagedSerializationCommandList list;
    BuildManagedCommands(Class("Values"), Manager().GetCommonClasses(), GetManagedCommandListKey(kManagedWrite), list);
    // All four carry 0x800. The boolean adds 0x100 (0x800 | 0x100 = 0x900) and the char adds
    // 0x2000000, while small and v3 add nothing.
    const std::pair<const char*, uint32_t> expected[] = {{"flag", 0x900}, {"letter", 0x2000800}, {"small", 0x800}, {"v3", 0x800}};
    for (const auto& [name, flags] : expected)
    {
        const ManagedSerializationCommand* command = FindCommand(list, name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->metaFlags, flags) << name;
    }
}

TEST(ManagedCommandListTest, RemapListKeepsOnlyReferenceHolders)
{
    // holder is kept because its class contains a reference; the second target is that inner
    // field.
    EXPECT_EQ(CommandNames("References", kManagedRemap), (Names{"target", "typed", "targets", "targetList", "holder", "target"}));
    EXPECT_EQ(CommandNames("Values", kManagedRemap), Names{});
    // The callbacks stay although value, which holds no reference, is dropped.
    EXPECT_EQ(CommandNames("Callbacks", kManagedRemap), (Names{"OnBeforeSerialize", "OnAfterDeserialize"}));
}

TEST(ManagedCommandListTest, CompositionCycleIsCutAtDepthEightAndReportedOncePerCache)
{
    LogRecorder log;
    MonoBehaviour* behaviour = NewBehaviour("Cycle");
    const std::vector<uint8_t> bytes = WriteWith(0, [&](NativeStreamWriter& writer) {
        RunManagedCommands(writer, behaviour->GetInstance(), behaviour->GetClass(), behaviour->GetScriptCache());
    });
    DestroyBehaviour(behaviour);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text,
              "Serialization depth limit exceeded at 'SerializationFixtures::CycleB'. There may be an object composition cycle in one or "
              "more of your serialized classes.\n");
    EXPECT_EQ(log.entries[0].line, 67);
    // Depths 1 to 7 each hold one CycleA or CycleB instance; CycleA adds its int.
    EXPECT_EQ(bytes.size(), 4u * 4u);
}

// Answers a fixed table and records what it was asked.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<std::pair<InstanceID, InstanceID>> table;
    std::vector<std::pair<InstanceID, uint32_t>> asked;

    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        // Recorded before the lookup, so IDs without a table entry, 0 included, are counted as
        // well; those are handed back unchanged.
        asked.emplace_back(instanceID, metaFlags);
        for (const auto& [from, to] : table)
        {
            if (from == instanceID)
                return to;
        }
        return instanceID;
    }
};

class ManagedRemapTest : public testing::Test
{
protected:
    // m_First and m_Second share the class Text, so one can replace the other in target, while
    // m_Typed is a References, which typed accepts. targetList and holder are left null, and the
    // replacing test relies on that.
    void SetUp() override
    {
        m_Holder = NewBehaviour("References");
        m_First = NewBehaviour("Text");
        m_Second = NewBehaviour("Text");
        m_Typed = NewBehaviour("References");
        ScriptingObject* instance = m_Holder->GetInstance();
        Field<ScriptingObject*>(instance, "target") = m_First->GetInstance();
        Field<ScriptingObject*>(instance, "typed") = m_Typed->GetInstance();
        // Only element 0 is assigned; element 1 stays null and is asked about as ID 0.
        ScriptingArray* targets = ScriptingArrayNew(Manager().GetCommonClasses().monoBehaviour, 8, 2);
        ScriptingArraySetRef(targets, 0, m_First->GetInstance());
        Field<ScriptingArray*>(instance, "targets") = targets;
    }
    void TearDown() override
    {
        for (MonoBehaviour* behaviour : {m_Holder, m_First, m_Second, m_Typed})
            DestroyBehaviour(behaviour);
    }

    // Runs the remap pass over the holder alone. The functor is asked in both modes; replace
    // decides whether its answers reach the reference fields.
    void Remap(RecordingFunctor& functor, bool replace)
    {
        PPtrRemapper remapper(0, replace);
        remapper.SetGenerateIDFunctor(&functor);
        RunManagedCommands(remapper, m_Holder->GetInstance(), m_Holder->GetClass(), m_Holder->GetScriptCache());
    }

    MonoBehaviour* m_Holder = nullptr;
    MonoBehaviour* m_First = nullptr;
    MonoBehaviour* m_Second = nullptr;
    MonoBehaviour* m_Typed = nullptr;
};

TEST_F(ManagedRemapTest, ReplacingRemapReassignsWrappers)
{
    RecordingFunctor functor;
    // Both mapped IDs lead to a Text behaviour. That suits target but not typed, so typed ends up
    // null instead of keeping its old wrapper.
    functor.table = {{m_First->GetInstanceID(), m_Second->GetInstanceID()}, {m_Typed->GetInstanceID(), m_Second->GetInstanceID()}};
    Remap(functor, true);

    ScriptingObject* instance = m_Holder->GetInstance();
    EXPECT_EQ(Field<ScriptingObject*>(instance, "target"), m_Second->GetInstance());
    EXPECT_EQ(Field<ScriptingObject*>(instance, "typed"), nullptr) << "a wrapper of another class is not stored into a typed field";
    ScriptingArray* targets = Field<ScriptingArray*>(instance, "targets");
    EXPECT_EQ(*ScriptingArrayElementRef(targets, 0), m_Second->GetInstance());
    EXPECT_EQ(*ScriptingArrayElementRef(targets, 1), nullptr);
    ScriptingObject* list = Field<ScriptingObject*>(instance, "targetList");
    ASSERT_NE(list, nullptr) << "a null reference list becomes an empty one";
    EXPECT_EQ(Field<int32_t>(list, "_size"), 0);
    ASSERT_NE(Field<ScriptingObject*>(instance, "holder"), nullptr) << "a null nested class receives an instance";

    // In command order: target, typed, targets[0], the null targets[1], then target inside the new
    // holder. The empty targetList asks nothing.
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {
        {m_First->GetInstanceID(), 0x800}, {m_Typed->GetInstanceID(), 0x800}, {m_First->GetInstanceID(), 0x800}, {0, 0x800}, {0, 0x800}};
    EXPECT_EQ(functor.asked, expected);
}

TEST_F(ManagedRemapTest, NonReplacingRemapStillVisitsEveryReference)
{
    RecordingFunctor functor;
    functor.table = {{m_First->GetInstanceID(), m_Second->GetInstanceID()}};
    Remap(functor, false);

    ScriptingObject* instance = m_Holder->GetInstance();
    EXPECT_EQ(Field<ScriptingObject*>(instance, "target"), m_First->GetInstance());
    EXPECT_EQ(Field<ScriptingObject*>(instance, "typed"), m_Typed->GetInstance());
    EXPECT_EQ(Field<ScriptingObject*>(instance, "targetList"), nullptr) << "no array field is replaced";
    // Two single fields, two array elements and the holder's inner target, the same five questions
    // as in a replacing remap.
    EXPECT_EQ(functor.asked.size(), 5u);
}

TEST_F(ManagedRemapTest, WrittenReferencesReadBackAsTheSameWrappers)
{
    const std::vector<uint8_t> bytes = WriteWith(0, [&](NativeStreamWriter& writer) {
        RunManagedCommands(writer, m_Holder->GetInstance(), m_Holder->GetClass(), m_Holder->GetScriptCache());
    });
    MonoBehaviour* copy = NewBehaviour("References");
    ReadWith<NativeStreamReader>(bytes, 0, [&](NativeStreamReader& reader) {
        RunManagedCommands(reader, copy->GetInstance(), copy->GetClass(), copy->GetScriptCache());
    });
    ScriptingObject* instance = copy->GetInstance();
    EXPECT_EQ(Field<ScriptingObject*>(instance, "target"), m_First->GetInstance());
    EXPECT_EQ(Field<ScriptingObject*>(instance, "typed"), m_Typed->GetInstance());
    EXPECT_EQ(*ScriptingArrayElementRef(Field<ScriptingArray*>(instance, "targets"), 0), m_First->GetInstance());
    // The checks above are EXPECT and not ASSERT, so a failed one still gets here. TearDown
    // destroys only the four members and would not cover copy.
    DestroyBehaviour(copy);
}
}

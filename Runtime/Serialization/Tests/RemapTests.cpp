/*
 * Checks the walk that passes each object reference, with the flags in force at that point, to a
 * functor and can write the answer back. Plain structs show the order, the nesting of flags and
 * the map keys, and a real object shows that its TransferRemap leads to the same walk. One functor
 * records its calls, the other answers from a table.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

namespace
{
// Answers each ID plus 1000, so a replaced reference is easy to tell: 32 becomes 1032.
struct OffsetFlagRecorder : GenerateIDFunctor
{
    std::vector<std::pair<InstanceID, uint32_t>> visits;
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        visits.emplace_back(instanceID, metaFlags);
        return instanceID + 1000;
    }
};

struct NestedReference
{
    PPtr<Object> m_Inner;
    static const char* GetTypeString() { return "Nested"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Inner, "m_Inner", TransferMetaFlags::StrongReference);
    }
};

struct References
{
    PPtr<Object> m_Plain;
    std::vector<NestedReference> m_List;
    // The map is ordered by instance ID through a function pointer, so each instance needs this
    // initial value to have a comparison at all.
    std::map<PPtr<Object>, PPtr<Object>, bool (*)(const PPtr<Object>&, const PPtr<Object>&)> m_Map{
        [](const PPtr<Object>& a, const PPtr<Object>& b) { return a.GetInstanceID() < b.GetInstanceID(); }};
    std::vector<int32_t> m_Numbers;
    static const char* GetTypeString() { return "References"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Plain, "m_Plain");
        transfer.Transfer(m_List, "m_List", 0x1);
        transfer.Transfer(m_Map, "m_Map", 0x800);
        // Carries the strong flag on purpose: plain numbers must not be visited, whatever their
        // flags.
        transfer.Transfer(m_Numbers, "m_Numbers", TransferMetaFlags::StrongReference);
    }
};

References MakeReferences()
{
    References refs;
    refs.m_Plain = PPtr<Object>(2);
    refs.m_List = {NestedReference{PPtr<Object>(4)}, NestedReference{PPtr<Object>(6)}};
    refs.m_Map.emplace(PPtr<Object>(8), PPtr<Object>(10));
    refs.m_Numbers = {12, 14};
    return refs;
}
} // namespace

TEST(Remap, VisitsReferencesInOrderWithEnclosingFlags)
{
    References refs = MakeReferences();
    OffsetFlagRecorder recorder;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&recorder);
    refs.Transfer(remapper);
    // The inner references add their own 0x40 to the 0x1 of the list, giving 0x41. Key and value
    // of the map both take its 0x800.
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {{2, 0}, {4, 0x41}, {6, 0x41}, {8, 0x800}, {10, 0x800}};
    EXPECT_EQ(recorder.visits, expected);
    EXPECT_EQ(remapper.GetMetaFlags(), 0u) << "balanced visits leave the single entry 0";
    EXPECT_EQ(refs.m_Plain.GetInstanceID(), 2) << "a walk without replacing changes nothing";
    EXPECT_EQ(refs.m_Map.begin()->first.GetInstanceID(), 8);
}

TEST(Remap, ReplacesThroughTheTempRemapTable)
{
    References refs = MakeReferences();
    // The pairs are given out of order, and 4 is left out to show what happens to an unlisted ID.
    RemapFunctorTempRemapTable table({{8, 80}, {2, 20}, {6, 60}, {10, 100}});
    PPtrRemapper remapper(TransferFlags::CloneObject, true);
    remapper.SetGenerateIDFunctor(&table);
    refs.Transfer(remapper);
    EXPECT_EQ(refs.m_Plain.GetInstanceID(), 20);
    EXPECT_EQ(refs.m_List[0].m_Inner.GetInstanceID(), 4) << "an unlisted ID is answered unchanged";
    EXPECT_EQ(refs.m_List[1].m_Inner.GetInstanceID(), 60);
    // The new key replaces the old one; an entry for 8 must not stay beside the one for 80.
    ASSERT_EQ(refs.m_Map.size(), 1u);
    EXPECT_EQ(refs.m_Map.begin()->first.GetInstanceID(), 80) << "map keys are remapped too";
    EXPECT_EQ(refs.m_Map.begin()->second.GetInstanceID(), 100);
    EXPECT_EQ(refs.m_Numbers, (std::vector<int32_t>{12, 14}));
    // A null reference stays null.
    EXPECT_EQ(table.GenerateInstanceID(0, 0x40), 0);
}

TEST(Remap, ObjectSlotReplacesItsReferences)
{
    TestLinkObject* object = ProduceLinkObject();
    object->m_Strong = {PPtr<Object>(30), PPtr<Object>(32)};
    object->m_Weak = PPtr<Object>(34);
    OffsetFlagRecorder recorder;
    PPtrRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&recorder);
    object->TransferRemap(remapper);
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {{30, 0x40}, {32, 0x40}, {34, 0}};
    EXPECT_EQ(recorder.visits, expected);
    EXPECT_EQ(object->m_Strong[1].GetInstanceID(), 1032);
    EXPECT_EQ(object->m_Weak.GetInstanceID(), 1034);
    DestroySingleObject(object);
}

/*
 * Exercises the table of navigation areas: its defaults, its range check, and how it passes
 * through writing, plain reading, reading by type tree and remapping. The fixture hands each test
 * a table already filled with defaults, and AreasStream builds by hand the bytes that a table is
 * compared with or read from. Further tables come from the same ObjectScope and need their own
 * SetDefaults call. A read fills areas from index 0 upwards, so what a test finds beyond the
 * stored ones was put there by SetDefaults or SetArea.
 */
#include "Runtime/Navigation/Tests/NavObjectTestSupport.h"

namespace
{
class NavMeshAreasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Areas = m_Objects.Produce<NavMeshAreas>(kNavMeshAreasClassID);
        ASSERT_NE(m_Areas, nullptr);
        m_Areas->SetDefaults();
    }

    ObjectScope m_Objects;
    NavMeshAreas* m_Areas = nullptr;
};

// A stored table of no fields.
struct BareAreas
{
    // Answers with the type name of the real table, so the stored tree stands for the same class
    // with its fields missing.
    static const char* GetTypeString() { return "NavMeshAreas"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

// The stream of a table whose areas are given, in either byte order.
std::vector<uint8_t> AreasStream(const std::vector<NavMeshAreaData>& areas, bool swapped)
{
    StreamBuilder stream(swapped);
    // The count comes first in 32 bits, then a name and a cost for each area. String pads the text
    // to four bytes by itself, so no Align is needed before the cost.
    stream.Value(int32_t(areas.size()));
    for (const NavMeshAreaData& area : areas)
    {
        stream.String(area.name);
        stream.Value(area.cost);
    }
    return stream.bytes();
}
}

TEST_F(NavMeshAreasTest, TheDefaultsNameThreeAreas)
{
    struct Row
    {
        int index;
        const char* name;
        float cost;
    };
    // Indices 3 and 31 sample the unnamed areas behind the three named ones, up to the last valid
    // index; they cost 1, not 0.
    for (const Row& row : {Row{0, "Walkable", 1}, Row{1, "Not Walkable", 1}, Row{2, "Jump", 2}, Row{3, "", 1}, Row{31, "", 1}})
    {
        EXPECT_EQ(m_Areas->GetArea(row.index).name, row.name) << row.index;
        EXPECT_EQ(m_Areas->GetAreaCost(unsigned(row.index)), row.cost) << row.index;
    }
    EXPECT_EQ(m_Areas->GetClassIDVirtual(), 126);
    EXPECT_STREQ(m_Areas->GetClassName(), "NavMeshAreas");
    EXPECT_EQ(GetNavMeshAreas(), nullptr) << "slot 15 is empty until a table is loaded";
}

TEST_F(NavMeshAreasTest, ACostOutOfRangeIsLoggedAndAnsweredWithZero)
{
    m_Areas->SetArea(31, "Last", 7.0f);
    NavLogRecorder log;
    EXPECT_EQ(m_Areas->GetAreaCost(31), 7.0f);
    EXPECT_EQ(log.Count("Index out of bounds"), 0);
    EXPECT_EQ(m_Areas->GetAreaCost(32), 0.0f);
    // As unsigned, -1 becomes 4294967295, so a negative index is simply far past the end and is
    // answered and logged like 32.
    EXPECT_EQ(m_Areas->GetAreaCost(unsigned(-1)), 0.0f);
    EXPECT_EQ(log.Count("Index out of bounds"), 2);
}

TEST_F(NavMeshAreasTest, TheWrittenTableIsThirtyTwoAreasInFileOrder)
{
    // The entries not set below stand for the unnamed areas, so the comparison relies on a fresh
    // NavMeshAreaData having an empty name and a cost of 1.
    std::vector<NavMeshAreaData> expected(32);
    expected[0] = {"Walkable", 1.0f};
    expected[1] = {"Not Walkable", 1.0f};
    expected[2] = {"Jump", 2.0f};
    EXPECT_EQ(WriteObject(*m_Areas), AreasStream(expected, false));
}

TEST_F(NavMeshAreasTest, DefaultIsRenamedOnReadAndAfterAWrite)
{
    std::vector<NavMeshAreaData> stored = {{"Default", 3.0f}, {"Water", 5.0f}};
    for (bool swapped : {false, true})
    {
        NavMeshAreas* read = m_Objects.Produce<NavMeshAreas>(kNavMeshAreasClassID);
        read->SetDefaults();
        const std::vector<uint8_t> bytes = AreasStream(stored, swapped);
        // The returned size shows that the whole stream was consumed. The rename touches the name
        // alone: area 0 keeps its stored cost of 3.
        EXPECT_EQ(ReadObject(*read, bytes, swapped), bytes.size()) << swapped;
        EXPECT_EQ(read->GetArea(0).name, "Walkable") << swapped;
        EXPECT_EQ(read->GetAreaCost(0), 3.0f) << swapped;
        EXPECT_EQ(read->GetArea(1).name, "Water") << swapped;
        EXPECT_EQ(read->GetAreaCost(1), 5.0f) << swapped;
        EXPECT_EQ(read->GetArea(2).name, "Jump") << "areas beyond the stored ones stay as they were";
    }

    m_Areas->SetArea(0, "Default", 1.0f);
    const std::vector<uint8_t> written = WriteObject(*m_Areas);
    // Four bytes of count and four of name length put the text at bytes 8 to 14. The bytes still
    // say Default, since the table in memory is renamed only after it has been written.
    EXPECT_EQ(std::string(written.begin() + 8, written.begin() + 15), "Default");
    EXPECT_EQ(m_Areas->GetArea(0).name, "Walkable");
}

TEST_F(NavMeshAreasTest, MoreThanThirtyTwoStoredAreasLoseTheRest)
{
    std::vector<NavMeshAreaData> stored(40, NavMeshAreaData{"Many", 4.0f});
    // An entry takes 4 bytes of length, 4 of text and 4 of cost, so the stream has 4 + 40 * 12 =
    // 484 bytes. The eight surplus areas must be read past, not left, or a field stored after them
    // would be read from the wrong place.
    const std::vector<uint8_t> bytes = AreasStream(stored, false);
    EXPECT_EQ(ReadObject(*m_Areas, bytes, false), bytes.size());
    EXPECT_EQ(m_Areas->GetArea(31).name, "Many");
    EXPECT_EQ(m_Areas->GetAreaCost(31), 4.0f);
}

TEST_F(NavMeshAreasTest, TheTypeTreeNamesTypesFlagsAndVersion)
{
    TypeTree tree = BuildTree(*m_Areas, "NavMeshAreas");
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
    struct Row
    {
        const char* path;
        const char* type;
        uint32_t flags;
    };
    const Row rows[] = {
        {"areas", "vector", 0x800},
        {"areas.Array", "Array", 0},
        {"areas.Array.data", "NavMeshAreaData", 0},
        {"areas.Array.data.name", "string", 0},
        {"areas.Array.data.name.Array", "Array", 0x1},
        {"areas.Array.data.name.Array.data", "char", 0},
        {"areas.Array.data.cost", "float", 0},
    };
    for (const Row& row : rows)
    {
        TypeTreeIterator node = tree.Root().FindChildByPath(row.path);
        ASSERT_FALSE(node.IsNull()) << row.path;
        EXPECT_STREQ(node.GetTypeName(), row.type) << row.path;
        // Just the bits named in the row are compared, so a 0 leaves the flags of that node open.
        EXPECT_EQ(node.GetNode()->m_MetaFlag & row.flags, row.flags) << row.path;
    }
    EXPECT_EQ(tree.Root().FindChildByPath("areas.Array.data.cost").GetNode()->m_ByteSize, 4);
    EXPECT_EQ(tree.Root().FindChildByPath("areas.Array.data.name.Array.data").GetNode()->m_ByteSize, 1);
    EXPECT_NE(tree.Root().FindChildByPath("areas.Array.data.name.Array").GetNode()->m_MetaFlag & 0x4000, 0u) << "aligned after the string";
}

TEST_F(NavMeshAreasTest, ACheckedReadCopiesBackOnlyWhatWasStored)
{
    NavMeshAreas* source = m_Objects.Produce<NavMeshAreas>(kNavMeshAreasClassID);
    source->SetDefaults();
    // The stored bytes will hold the old name, so the checked read has to do the rename just as
    // the plain read does.
    source->SetArea(0, "Default", 9.0f);
    source->SetArea(5, "Mud", 6.0f);
    TypeTree tree = BuildTree(*source, "NavMeshAreas");
    const std::vector<uint8_t> bytes = WriteObject(*source);
    CheckedRead(tree, bytes, *m_Areas);
    EXPECT_EQ(m_Areas->GetArea(0).name, "Walkable");
    EXPECT_EQ(m_Areas->GetAreaCost(0), 9.0f);
    EXPECT_EQ(m_Areas->GetArea(5).name, "Mud");

    // A stored tree without the table leaves every area as it was.
    BareAreas bare;
    NavMeshAreas* untouched = m_Objects.Produce<NavMeshAreas>(kNavMeshAreasClassID);
    untouched->SetDefaults();
    untouched->SetArea(4, "Kept", 3.0f);
    TypeTree bareTree = BuildTree(bare, "NavMeshAreas");
    // The bare tree describes no fields, so an empty stream is complete for it.
    CheckedRead(bareTree, std::vector<uint8_t>(), *untouched);
    EXPECT_EQ(untouched->GetArea(4).name, "Kept");
    EXPECT_EQ(untouched->GetArea(2).name, "Jump");
}

TEST_F(NavMeshAreasTest, TheRemapPassHasNothingOfItsOwn)
{
    const std::vector<uint8_t> before = WriteObject(*m_Areas);
    PPtrRemapper remapper(0, false);
    m_Areas->TransferRemap(remapper);
    // Comparing the written bytes covers all names and costs at once. Area 0 is already Walkable
    // here, so the first write does not rename anything and cannot blur the result.
    EXPECT_EQ(WriteObject(*m_Areas), before);
}

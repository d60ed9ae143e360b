/*
 * Builds type trees by running the Transfer methods of small classes through the tree builder,
 * then checks the nodes that come out: their order, sizes, meta flags, numbering and byte offsets.
 * FlaggedClass and its table of expected rows serve both numbering tests, so a change to its
 * Transfer method must be matched in the table and in the count of numbered nodes. Later tests
 * take built trees through the packed form and a hand-made copy, and generate one from a live
 * engine object.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/Serialization/CommonTypeNames.h"
#include "Runtime/Serialization/Tests/TypeTreeTestSupport.h"

namespace
{
// Plain byte distance from the start of object, in the type GetByteOffset answers, so field must
// lie inside object for the result to mean anything.
int32_t OffsetIn(const void* object, const void* field)
{
    return int32_t(static_cast<const uint8_t*>(field) - static_cast<const uint8_t*>(object));
}

// Reports no fields, so its tree is the root node alone. The script instance test also uses it as
// an object that holds none of the transferred fields.
struct EmptyClass
{
    static const char* GetTypeString() { return "EmptyClass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {}
};

// Each field brings out a different flag rule. The order of the calls in Transfer fixes the order
// of the rows in kFlaggedNodes.
struct FlaggedClass
{
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    PPtr<Object> m_Target;
    std::vector<uint8_t> m_Blob;
    std::vector<int32_t> m_Hidden;
    static const char* GetTypeString() { return "FlaggedClass"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        // No field comes before this Align, and m_Flag's row keeps flags of 0. The Align after
        // m_Byte marks the field already transferred, which is why that row carries 0x4000.
        transfer.Align();
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Byte, "m_Byte", TransferMetaFlags::NoIndex);
        transfer.Align();
        // Both flags pass down to the children: 0x40 | 0x1 gives 0x41 on m_Target, m_FileID and
        // m_PathID alike.
        transfer.Transfer(m_Target, "m_Target", TransferMetaFlags::StrongReference | 0x1);
        // The blob is empty here, yet the tree still gets its size and data rows, because it
        // describes the layout and not the contents.
        uint32_t size = uint32_t(m_Blob.size());
        transfer.TransferTypelessData(size, "m_Blob", 0x800);
        transfer.TransferTypelessDataBytes(size, m_Blob.data());
        transfer.Transfer(m_Hidden, "m_Hidden", TransferMetaFlags::NoIndex);
    }
};

// The expected tree of FlaggedClass, node by node: (level, type, name, byte size, meta flags, is array).
const ExpectedTreeNode kFlaggedNodes[] = {
    {0, "FlaggedClass", "Base", -1, 0x8000, 0},
    {1, "bool", "m_Flag", 1, 0, 0},
    {1, "UInt8", "m_Byte", 1, 0x1000 | 0x4000, 0},
    {1, "PPtr<Object>", "m_Target", 12, 0x41, 0},
    {2, "int", "m_FileID", 4, 0x41, 0},
    {2, "SInt64", "m_PathID", 8, 0x41, 0},
    {1, "TypelessData", "m_Blob", -1, 0x800 | 0x4000, 1},
    {2, "int", "size", 4, 0x800, 0},
    {2, "UInt8", "data", 1, 0x800, 0},
    {1, "vector", "m_Hidden", -1, 0x1000, 0},
    {2, "Array", "Array", -1, 0x1000, 1},
    {3, "int", "size", 4, 0x1000, 0},
    {3, "int", "data", 4, 0x1000, 0},
};
} // namespace

// Flags given to a field pass to its children, but the 0x4000 mark does not: m_Blob has 0x800 |
// 0x4000 while its size and data rows have 0x800 alone. Sizes add up where all parts are fixed, as
// 4 + 8 = 12 for the PPtr, and become -1 once an array is inside.
TEST(TypeTreeBuilder, NodesSizesAndInheritedFlags)
{
    FlaggedClass value;
    TypeTree tree = BuildTree(value, FlaggedClass::GetTypeString());
    ASSERT_NO_FATAL_FAILURE(ExpectTreeNodes(tree, kFlaggedNodes));
    for (size_t i = 0; i < std::size(kFlaggedNodes); ++i)
        EXPECT_EQ(TypeTreeIterator(&tree, i).GetNode()->m_Index, int32_t(i)) << "without the skip flag every node is numbered";
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 3);
    // Common names cost no string bytes; only the class and field names do.
    EXPECT_EQ(tree.Root().FirstChild().GetNode()->m_TypeStrOffset & CommonTypeNames::kOffsetFlag, uint32_t(CommonTypeNames::kOffsetFlag));
}

// Flagged nodes take no number and leave no gap. Base and m_Flag get 0 and 1, m_Byte gets -1,
// m_Target goes on with 2, its children take 3 and 4, and m_Blob with its children 5 to 7.
TEST(TypeTreeBuilder, SkipFlagLeavesFlaggedNodesUnnumbered)
{
    FlaggedClass value;
    TypeTree tree = BuildTree(value, FlaggedClass::GetTypeString(), TransferFlags::SkipFlaggedNodeIndices);
    int32_t next = 0;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        const TypeTreeNode& node = tree.GetNodes()[i];
        if (node.m_MetaFlag & TransferMetaFlags::NoIndex)
            EXPECT_EQ(node.m_Index, -1) << "node " << i;
        else
            EXPECT_EQ(node.m_Index, next++) << "node " << i;
    }
    // 13 nodes less m_Byte and the four of m_Hidden, whose children inherit NoIndex.
    EXPECT_EQ(next, 8);
}

// A class without fields has size 0, not -1, which is kept for variable length. TestPoint is an
// int and a float, so 8; TestRecord holds a vector, so its root has no fixed size.
TEST(TypeTreeBuilder, EmptyAndFixedClassesHaveTheirSizes)
{
    EmptyClass empty;
    TypeTree emptyTree = BuildTree(empty, EmptyClass::GetTypeString());
    ASSERT_EQ(emptyTree.GetNodes().size(), 1u);
    EXPECT_EQ(emptyTree.Root().GetNode()->m_ByteSize, 0);
    EXPECT_STREQ(emptyTree.Root().GetName(), "Base");

    TestPoint point;
    TypeTree pointTree = BuildTree(point, TestPoint::GetTypeString());
    EXPECT_EQ(pointTree.Root().GetNode()->m_ByteSize, 8);
    TestRecord record;
    EXPECT_EQ(BuildTree(record, TestRecord::GetTypeString()).Root().GetNode()->m_ByteSize, -1);
}

TEST(TypeTreeBuilder, ByteOffsetsOnlyInsideTheObject)
{
    TestRecord record;
    TypeTree tree = BuildTree(record, TestRecord::GetTypeString());
    EXPECT_EQ(tree.Root().GetByteOffset(), 0);
    TypeTreeIterator big = tree.Root().FindChildByPath("m_Big");
    EXPECT_EQ(big.GetByteOffset(), OffsetIn(&record, &record.m_Big));
    EXPECT_EQ(tree.Root().FindChildByPath("m_Reference").GetByteOffset(), OffsetIn(&record, &record.m_Reference));
    // Vector elements are temporaries outside the object.
    TypeTreeIterator element = tree.Root().FindChildByPath("m_Points.Array.data");
    // Fatal on purpose, as the next line looks up a child of this node.
    ASSERT_FALSE(element.IsNull());
    EXPECT_EQ(element.FindChildByPath("m_X").GetByteOffset(), -1);
}

// Two address ranges are known to the builder: the object and the script instance. A field in the
// instance gets its offset there with bit 31 set, so field, after one int32_t, gives 4 |
// 0x80000000. A variable in neither range gets -1.
TEST(TypeTreeBuilder, ScriptInstanceFieldsAreMarkedWithBit31)
{
    struct Instance
    {
        int32_t before;
        int32_t field;
    } instance{};
    int32_t unrelated = 0;
    TypeTree tree;
    EmptyClass object;
    TypeTreeBuilder builder(0, tree, &object, sizeof(object));
    // Must come before the transfers, since offsets are worked out from the addresses passed to
    // them.
    builder.SetScriptingObject(&instance, sizeof(instance));
    builder.BeginTransfer("Base", "MonoBehaviour", &object, 0);
    builder.Transfer(instance.field, "field");
    builder.Transfer(unrelated, "unrelated");
    builder.EndTransfer();
    EXPECT_EQ(uint32_t(tree.Root().FirstChild().GetByteOffset()), 0x80000004u);
    EXPECT_EQ(tree.Root().FirstChild().NextSibling().GetByteOffset(), -1);
}

// A built tree written in the packed form and read back compares equal to the built one, and a
// hand-built tree of the same layout compares equal too.
TEST(TypeTreeBuilder, BuiltTreesEqualStoredTrees)
{
    TestRecord record;
    TypeTree built = BuildTree(record, TestRecord::GetTypeString());
    std::vector<uint8_t> blob;
    built.WriteBlob(blob);
    TypeTree stored;
    const uint8_t* cursor = blob.data();
    // Read takes the cursor and the end of the block; 15 selects the packed format and false means
    // no byte swapping.
    ASSERT_TRUE(stored.Read(cursor, blob.data() + blob.size(), 15, false));
    EXPECT_TRUE(stored.Root().EqualLayout(built.Root()));

    TestPoint point;
    TypeTree pointTree = BuildTree(point, TestPoint::GetTypeString());
    TypeTree handMade;
    handMade.SetNodeTypeName(handMade.Root(), "TestPoint");
    handMade.SetNodeName(handMade.Root(), "Base");
    // Added nodes start with a size of -1, so the sizes are set by hand: 8 for the root, 4 for
    // each field. Indices and byte offsets stay at their defaults, and the trees still compare
    // equal.
    handMade.GetNode(handMade.Root()).m_ByteSize = 8;
    for (auto field : {std::pair<const char*, const char*>{"int", "m_X"}, {"float", "m_Y"}})
    {
        TypeTreeIterator child = handMade.AddChild(handMade.Root());
        handMade.SetNodeTypeName(child, field.first);
        handMade.SetNodeName(child, field.second);
        handMade.GetNode(child).m_ByteSize = 4;
    }
    EXPECT_TRUE(handMade.Root().EqualLayout(pointTree.Root()));
}

TEST(TypeTreeBuilder, GenerateTypeTreeForObjectUsesTheRegisteredClass)
{
    TestLinkObject* object = ProduceLinkObject();
    TypeTree tree;
    // Gives the tree a child beforehand, so generation starts from a tree that is not empty.
    tree.AddChild(tree.Root());
    GenerateTypeTreeForObject(*object, tree, TransferFlags::LayoutComparison);
    EXPECT_STREQ(tree.Root().GetTypeName(), "TestLinkObject");
    EXPECT_STREQ(tree.Root().GetName(), "Base");
    EXPECT_EQ(tree.Root().GetByteOffset(), 0);
    EXPECT_EQ(tree.Root().FindChildByPath("m_Value").GetByteOffset(), OffsetIn(object, &object->m_Value));
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Strong.Array.data").GetTypeName(), "PPtr<Object>");
    EXPECT_EQ(tree.Root().FindChildByPath("m_Strong").GetNode()->m_MetaFlag, TransferMetaFlags::StrongReference);
    EXPECT_EQ(tree.Root().FindChildByPath("m_Label.Array").GetNode()->m_MetaFlag, 0x1u | TransferMetaFlags::AlignAfter);
    // The test owns the object. The checks above are EXPECTs, which carry on after a failure; a
    // failing ASSERT would return before this line and leave the object alive.
    DestroySingleObject(object);
}

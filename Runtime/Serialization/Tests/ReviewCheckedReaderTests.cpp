/*
 * Checks that array elements with a fixed size but trailing alignment are read one after another,
 * since a position worked out from the bare element size would be wrong. A hand-made type tree and
 * matching bytes go through the reader twice: first call by call, to see the match result for an
 * element, then through AlignedBytes as a whole.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

namespace
{
struct AlignedBytes
{
    std::vector<uint8_t> m_Bytes;
    static const char* GetTypeString() { return "AlignedBytes"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bytes, "m_Bytes");
    }
};

TypeTreeIterator AddNode(TypeTree& tree, const TypeTreeIterator& parent, const char* type, const char* name, int32_t byteSize,
                         uint32_t metaFlags = 0)
{
    TypeTreeIterator node = tree.AddChild(parent);
    tree.SetNodeTypeName(node, type);
    tree.SetNodeName(node, name);
    tree.GetNode(node).m_ByteSize = byteSize;
    tree.GetNode(node).m_MetaFlag = metaFlags;
    return node;
}

// A stored "AlignedBytes" whose byte elements each carry AlignAfter: every element takes 4 bytes.
TypeTree MakeAlignedElementTree()
{
    TypeTree tree;
    tree.SetNodeTypeName(tree.Root(), "AlignedBytes");
    tree.SetNodeName(tree.Root(), "Base");
    // A byte size of -1 marks a node of variable length.
    TypeTreeIterator vector = AddNode(tree, tree.Root(), "vector", "m_Bytes", -1);
    TypeTreeIterator array = AddNode(tree, vector, "Array", "Array", -1);
    tree.GetNode(array).m_IsArray = 1;
    // Order matters: an array node has its size child first and its element child second.
    AddNode(tree, array, "int", "size", 4);
    AddNode(tree, array, "UInt8", "data", 1, TransferMetaFlags::AlignAfter);
    return tree;
}
} // namespace

TEST(ReviewCheckedReader, FixedSizeNodeWithAlignAfterIsNotAddressedByPosition)
{
    TypeTree tree = MakeAlignedElementTree();
    // A count of 3, then three elements of one byte and three padding bytes: 4 + 3 * 4 = 16.
    // Stepping by one byte would give 0x11, 0, 0.
    const std::vector<uint8_t> bytes = {3, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0};

    MemoryBlocks blocks(bytes, 64);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "AlignedBytes", nullptr, true);
    ASSERT_EQ(reader.BeginTransfer("m_Bytes", "vector", nullptr, true), CheckedReader::kMatched);
    int32_t count = 0;
    ASSERT_TRUE(reader.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(count, 3);
    // Fixed byte size, but aligned after: result 1, not 2.
    EXPECT_EQ(reader.BeginTransfer("data", "UInt8", nullptr, false), CheckedReader::kMatched);
    // The calls close in reverse order: element, array, vector, base.
    reader.EndTransfer();
    reader.EndArrayTransfer();
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCacheReader().End();

    AlignedBytes value;
    size_t end = CheckedRead(tree, bytes, value);
    EXPECT_EQ(value.m_Bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    // The read stops right behind the last element's own byte, at 4 + 4 + 4 + 1 = 13; its padding
    // is not consumed.
    EXPECT_EQ(end, bytes.size() - 3);
}

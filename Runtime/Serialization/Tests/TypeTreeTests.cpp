/*
 * Checks the type tree itself: the shared buffer of common names, the interning of names, the
 * iterator's walk over the flat node array, the two stored forms and the comparison of layouts.
 * Most reading tests put bytes together by hand or patch a written blob, then pass them through
 * ReadTree, which also reports how far the reader went. The recursive form stores names inline
 * with every node, while the packed form stores an array of nodes followed by a string table.
 * Failure cases sit right beside the largest accepted value, so they pin the limits exactly.
 */
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include "Runtime/Serialization/CommonTypeNames.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// A name offset with this flag points into the common buffer; without it, into the tree's own
// strings.
uint32_t Common(uint32_t offset)
{
    return offset | CommonTypeNames::kOffsetFlag;
}

// One recursive node with no children: type, name, byte size, the format's fields, child count.
void PutRecursiveNode(FixtureBytes& out, int format, const char* type, const char* name, int32_t byteSize, int32_t childCount,
                      int32_t index = 3, uint32_t metaFlags = 0x4000)
{
    out.PutCString(type).PutCString(name).Put(byteSize);
    // Format 3 stores just the is-array value and the version here, with no index or meta flags.
    // The values 1 and 2 differ so that a reader mixing the two up is caught.
    if (format == 3)
        out.Put(int32_t(1)).Put(int32_t(2));
    else
    {
        // Format 2 has one more int before the index. A reader that did not step over it would
        // take every later field from the wrong place.
        if (format == 2)
            out.Put(int32_t(0x55555555));
        out.Put(index).Put(int32_t(1)).Put(int32_t(2)).Put(metaFlags);
    }
    // The children's own nodes must follow directly, depth first, so callers write exactly this
    // many, each with its subtree, unless the test wants a broken block.
    out.Put(childCount);
}

// Read moves the cursor past what it used, so consumed is the distance from the start of the
// bytes. It is set on failure too.
bool ReadTree(TypeTree& tree, const std::vector<uint8_t>& bytes, int format, bool swap, size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    bool ok = tree.Read(cursor, bytes.data() + bytes.size(), format, swap);
    if (consumed)
        *consumed = size_t(cursor - bytes.data());
    return ok;
}
} // namespace

// Stored nodes refer to common names by offset, so moving a single string would change the meaning
// of existing trees. Each name takes its length plus a terminator: "AABB" fills 0 to 4 and
// "AnimationClip" starts at 5, "Array" at 49 is followed by "Base" at 55.
TEST(CommonStringPool, BufferIsByteExact)
{
    struct Case
    {
        const char* name;
        uint32_t offset;
    };
    const Case cases[] = {{"AABB", 0}, {"AnimationClip", 5}, {"Array", 49}, {"Base", 55}, {"data", 106}, {"int", 222}, {"m_Name", 427}, {"m_Script", 490}, {"PPtr<Object>", 633}, {"SInt32", 807}, {"string", 840}, {"UInt32", 914}, {"unsigned int", 934}, {"vector", 981}, {"m_ScriptingClassIdentifier", 1015}, {"", 1042}};
    for (const Case& c : cases)
    {
        const char* found = CommonTypeNames::Find(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(uint32_t(found - CommonTypeNames::GetBuffer()), c.offset) << c.name;
    }
    // "m_ScriptingClassIdentifier" has 26 characters from 1015, so its terminator is byte 1041.
    // Offset 1042 is the last that counts as inside the buffer, and 1043 is already outside.
    EXPECT_EQ(CommonTypeNames::GetBuffer()[1041], 0);
    EXPECT_EQ(CommonTypeNames::GetBuffer()[1042], 0);
    EXPECT_EQ(CommonTypeNames::Find("m_NotCommon"), nullptr);
    EXPECT_TRUE(CommonTypeNames::Contains(CommonTypeNames::GetBuffer() + 1042));
    EXPECT_FALSE(CommonTypeNames::Contains(CommonTypeNames::GetBuffer() + 1043));
}

// Names found in the common buffer are stored as flagged offsets and add nothing to the tree's
// strings. Other names are appended once and shared by the nodes that use them.
TEST(TypeTree, InternsCommonAndOwnNames)
{
    TypeTree tree;
    tree.SetNodeTypeName(tree.Root(), "TestRecord");
    tree.SetNodeName(tree.Root(), "Base");
    TypeTreeIterator first = tree.AddChild(tree.Root());
    tree.SetNodeTypeName(first, "int");
    tree.SetNodeName(first, "m_Custom");
    TypeTreeIterator second = tree.AddChild(tree.Root());
    tree.SetNodeTypeName(second, "");
    tree.SetNodeName(second, "m_Custom");

    EXPECT_EQ(tree.GetNodes()[0].m_NameStrOffset, Common(55));
    EXPECT_EQ(tree.GetNodes()[0].m_TypeStrOffset, 0u);
    EXPECT_EQ(tree.GetNodes()[1].m_TypeStrOffset, Common(222));
    EXPECT_EQ(tree.GetNodes()[2].m_TypeStrOffset, Common(1042));
    // "m_Custom" is stored once.
    EXPECT_EQ(tree.GetNodes()[1].m_NameStrOffset, tree.GetNodes()[2].m_NameStrOffset);
    // "TestRecord" and its terminator take 11 bytes and "m_Custom" takes 9, hence 20. The length
    // is passed explicitly because a string made from the bare literal would end at the first
    // zero.
    EXPECT_EQ(std::string(tree.GetStrings().data(), tree.GetStrings().size()), std::string("TestRecord\0m_Custom\0", 20));
    EXPECT_STREQ(second.GetName(), "m_Custom");
    EXPECT_STREQ(second.GetTypeName(), "");
    EXPECT_EQ(tree.GetNodes()[1].m_Level, 1);
    EXPECT_EQ(tree.GetNodes()[1].m_ByteSize, -1);
    EXPECT_EQ(tree.GetNodes()[1].m_Version, 1);
}

// Nodes lie in depth-first order with levels 0, 1, 2, 1. A sibling is found by stepping over
// deeper nodes, so a (1) passes x (2) and reaches b (3); the search ends at a node of a lower
// level, so x has none.
TEST(TypeTree, IteratorWalksFlatTree)
{
    // Base { a { x }, b }, then a node back at level 1 after b's subtree.
    TypeTree tree;
    TypeTreeIterator a = tree.AddChild(tree.Root());
    tree.SetNodeName(a, "a");
    TypeTreeIterator x = tree.AddChild(a);
    tree.SetNodeName(x, "x");
    TypeTreeIterator b = tree.AddChild(tree.Root());
    tree.SetNodeName(b, "b");
    tree.SetNodeByteOffset(b, 12);

    EXPECT_EQ(tree.Root().FirstChild().GetNodeIndex(), 1u);
    EXPECT_EQ(a.NextSibling().GetNodeIndex(), 3u);
    EXPECT_TRUE(x.NextSibling().IsNull()) << "the last child has no sibling even though a node follows at a lower level";
    EXPECT_EQ(x.Parent().GetNodeIndex(), 1u);
    EXPECT_EQ(a.LastSibling().GetNodeIndex(), 3u);
    EXPECT_EQ(tree.Root().FindChildByPath("a.x").GetNodeIndex(), 2u);
    EXPECT_TRUE(tree.Root().FindChildByPath("a.y").IsNull());
    EXPECT_EQ(b.GetByteOffset(), 12);
    // Offsets belong to single nodes: setting b's leaves the others at -1, the value for no known
    // offset.
    EXPECT_EQ(a.GetByteOffset(), -1);
    EXPECT_EQ(x.GetByteOffset(), -1);
}

// Reads the same two nodes in each recursive format and in both byte orders.
TEST(TypeTree, RecursiveFormsPerFormat)
{
    for (int format : {2, 3, 4, 9, 11})
    {
        for (bool swap : {false, true})
        {
            FixtureBytes bytes(swap);
            PutRecursiveNode(bytes, format, "Thing", "Base", -1, 1);
            PutRecursiveNode(bytes, format, "SInt32", "m_Value", 4, 0);
            // A stray byte after the tree, to show that the reader stops at the last node and does
            // not run to the end of the block.
            bytes.Put(uint8_t(0xAB));
            TypeTree tree;
            size_t consumed;
            ASSERT_TRUE(ReadTree(tree, bytes.bytes, format, swap, &consumed)) << format;
            EXPECT_EQ(consumed, bytes.bytes.size() - 1);
            ASSERT_EQ(tree.GetNodes().size(), 2u);
            const TypeTreeNode& value = tree.GetNodes()[1];
            EXPECT_EQ(value.m_TypeStrOffset, Common(222)) << "SInt32 is normalised to int";
            EXPECT_EQ(value.m_ByteSize, 4);
            EXPECT_EQ(value.m_IsArray, 1);
            EXPECT_EQ(value.m_Version, 2);
            EXPECT_EQ(value.m_Level, 1);
            // Format 3 carries neither field, so the node keeps the defaults, index -1 and flags
            // 0.
            EXPECT_EQ(value.m_Index, format == 3 ? -1 : 3) << format;
            EXPECT_EQ(value.m_MetaFlag, format == 3 ? 0u : 0x4000u) << format;
        }
    }
}

// A node may have up to 5000 children, and a tree may go down to level 49, which is 50 nested
// nodes. Anything beyond, or a negative count, makes the read fail.
TEST(TypeTree, RecursiveLimits)
{
    struct Case
    {
        int32_t childCount;
        bool ok;
    };
    for (Case c : {Case{5000, true}, Case{5001, false}, Case{-1, false}})
    {
        FixtureBytes bytes;
        PutRecursiveNode(bytes, 9, "Thing", "Base", -1, c.childCount);
        // All 5001 children are really written, so that case fails on the count and not for lack
        // of data. The max keeps -1 from writing any.
        for (int32_t i = 0; i < std::max(c.childCount, 0); ++i)
            PutRecursiveNode(bytes, 9, "int", "v", 4, 0);
        TypeTree tree;
        StdoutCapture log;
        EXPECT_EQ(ReadTree(tree, bytes.bytes, 9, false), c.ok) << c.childCount;
        // The message must appear when the read fails and must be absent when it succeeds.
        EXPECT_EQ(log.Take().find("Fatal error while reading file. Header is invalid!") != std::string::npos, !c.ok);
    }
    for (int deepest : {49, 50})
    {
        FixtureBytes bytes;
        // A single chain: each node announces one child except the deepest, which closes it with
        // 0.
        for (int level = 0; level <= deepest; ++level)
            PutRecursiveNode(bytes, 9, "int", "v", 4, level < deepest ? 1 : 0);
        TypeTree tree;
        StdoutCapture log;
        EXPECT_EQ(ReadTree(tree, bytes.bytes, 9, false), deepest == 49) << deepest;
    }
}

TEST(TypeTree, RecursiveNameRunningToBlockEndFails)
{
    FixtureBytes bytes;
    bytes.PutCString("int");
    // The name has no terminator before the block ends, so the reader has to stop at the end
    // pointer and fail instead of searching on.
    bytes.bytes.insert(bytes.bytes.end(), {'m', '_', 'X'});
    TypeTree tree;
    EXPECT_FALSE(ReadTree(tree, bytes.bytes, 9, false));
}

TEST(TypeTree, PackedBlobBoundsAndSwap)
{
    TypeTree source;
    source.SetNodeTypeName(source.Root(), "Thing");
    source.SetNodeName(source.Root(), "Base");
    TypeTreeIterator child = source.AddChild(source.Root());
    source.SetNodeTypeName(child, "SInt32");
    source.SetNodeName(child, "m_Value");
    source.GetNode(child).m_ByteSize = 4;
    source.GetNode(child).m_Version = 3;
    source.GetNode(child).m_MetaFlag = 0x4000;
    std::vector<uint8_t> blob;
    source.WriteBlob(blob);
    // The header is two 32-bit counts, nodes and string bytes, which makes 8. A node is 24 bytes:
    // 2 for the version, 1 each for level and is-array, and five 4-byte fields.
    ASSERT_EQ(blob.size(), 8 + 2 * 24 + source.GetStrings().size());

    TypeTree exact;
    size_t consumed;
    ASSERT_TRUE(ReadTree(exact, blob, 15, false, &consumed));
    EXPECT_EQ(consumed, blob.size());
    EXPECT_TRUE(exact.Root().EqualLayout(source.Root()));
    EXPECT_STREQ(exact.Root().FirstChild().GetTypeName(), "SInt32") << "packed trees are not normalised";

    // One byte less leaves the string table shorter than the header says, and the whole read must
    // fail.
    std::vector<uint8_t> shortBlob(blob.begin(), blob.end() - 1);
    TypeTree tooShort;
    {
        StdoutCapture log;
        EXPECT_FALSE(ReadTree(tooShort, shortBlob, 15, false));
        EXPECT_NE(log.Take().find("Fatal error while reading file. Header is invalid!"), std::string::npos);
    }

    // The same tree stored big-endian by hand.
    FixtureBytes big(true);
    big.Put(uint32_t(2)).Put(uint32_t(source.GetStrings().size()));
    // Fields are put one at a time because each is swapped by its own width; a node cannot be
    // swapped as one block. The string bytes below are copied as they are.
    for (const TypeTreeNode& node : source.GetNodes())
        big.Put(node.m_Version).Put(node.m_Level).Put(node.m_IsArray).Put(node.m_TypeStrOffset).Put(node.m_NameStrOffset).Put(node.m_ByteSize).Put(node.m_Index).Put(node.m_MetaFlag);
    big.bytes.insert(big.bytes.end(), source.GetStrings().begin(), source.GetStrings().end());
    TypeTree swapped;
    ASSERT_TRUE(ReadTree(swapped, big.bytes, 12, true));
    // 48 is two nodes of 24 bytes. Equal bytes mean every field is back in native order, including
    // those EqualLayout ignores.
    EXPECT_EQ(memcmp(swapped.GetNodes().data(), source.GetNodes().data(), 48), 0);
}

// Each case spoils one field of the child and keeps the other valid, so a failure can be traced to
// that field. Offset 55 is "Base", and level 1 is the right level below the root.
TEST(TypeTree, PackedBlobWithBadOffsetsOrLevelsFails)
{
    struct Case
    {
        const char* what;
        uint32_t nameOffset;
        uint8_t childLevel;
    };
    const Case cases[] = {{"own-string offset past the strings", 400, 1},
                          {"common offset past the buffer", Common(1043), 1},
                          {"child two levels below its parent", Common(55), 2}};
    for (const Case& c : cases)
    {
        TypeTree source;
        source.AddChild(source.Root());
        std::vector<uint8_t> blob;
        source.WriteBlob(blob);
        TypeTreeNode node;
        // 8 bytes of header and 24 of the root come before the child. The node is copied out,
        // changed and copied back, which avoids reading it in place from a byte buffer.
        memcpy(&node, blob.data() + 8 + 24, 24);
        node.m_NameStrOffset = c.nameOffset;
        node.m_Level = c.childLevel;
        memcpy(blob.data() + 8 + 24, &node, 24);
        TypeTree tree;
        EXPECT_FALSE(ReadTree(tree, blob, 15, false)) << c.what;
    }
}

// Index, is-array and the 0x40 flag may differ between equal layouts. The 0x4000 flag, the number
// of children and the type names may not.
TEST(TypeTree, EqualLayoutRules)
{
    auto makeTree = [](const char* valueType, int32_t index, uint8_t isArray, uint32_t meta, bool extraChild) {
        TypeTree tree;
        tree.SetNodeTypeName(tree.Root(), "Thing");
        tree.SetNodeName(tree.Root(), "Base");
        TypeTreeIterator child = tree.AddChild(tree.Root());
        tree.SetNodeTypeName(child, valueType);
        tree.SetNodeName(child, "m_Value");
        tree.GetNode(child).m_ByteSize = 4;
        tree.GetNode(child).m_Index = index;
        tree.GetNode(child).m_IsArray = isArray;
        tree.GetNode(child).m_MetaFlag = meta;
        if (extraChild)
            tree.SetNodeName(tree.AddChild(tree.Root()), "m_Extra");
        return tree;
    };
    TypeTree base = makeTree("int", 1, 0, 0, false);
    // The tree from makeTree is a temporary that lasts through this comparison; its iterator must
    // not be kept any longer.
    EXPECT_TRUE(base.Root().EqualLayout(makeTree("int", 7, 1, 0x40, false).Root()));
    EXPECT_FALSE(base.Root().EqualLayout(makeTree("int", 1, 0, 0x4000, false).Root()));
    EXPECT_FALSE(base.Root().EqualLayout(makeTree("int", 1, 0, 0, true).Root()));
    // The comparison does not treat SInt32 and int as the same. They match below because reading
    // the recursive form has already turned SInt32 into int.
    EXPECT_FALSE(base.Root().EqualLayout(makeTree("SInt32", 1, 0, 0, false).Root()));

    // A recursive tree saying SInt32 equals a built tree saying int.
    FixtureBytes bytes;
    PutRecursiveNode(bytes, 9, "Thing", "Base", -1, 1, -1, 0);
    PutRecursiveNode(bytes, 9, "SInt32", "m_Value", 4, 0, 1, 0);
    TypeTree stored;
    ASSERT_TRUE(ReadTree(stored, bytes.bytes, 9, false));
    // PutRecursiveNode writes version 2 and makeTree's nodes have the default 1, so the versions
    // are brought into line first.
    stored.GetNode(stored.Root()).m_Version = 1;
    stored.GetNode(stored.Root().FirstChild()).m_Version = 1;
    EXPECT_TRUE(stored.Root().EqualLayout(base.Root()));

    EXPECT_TRUE(TypeTreeNameEquals(nullptr, nullptr));
    EXPECT_FALSE(TypeTreeNameEquals("int", nullptr));
    // A copy outside the common buffer, so the two pointers differ and the names can match by
    // their text alone.
    std::string ownInt = "int";
    EXPECT_TRUE(TypeTreeNameEquals(ownInt.c_str(), CommonTypeNames::Find("int")));
}

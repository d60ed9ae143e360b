/*
 * Tests reading and writing of whole serialized files, across formats, byte orders and damaged
 * input. Files come from two sources: BuildFixture and the inline fixtures lay out the bytes by
 * hand, so reader faults cannot be hidden by matching writer faults, while SerializedFileWriter
 * covers the round trip. Either way the bytes are opened with OpenBytes or OpenPath, which give
 * back the result of InitializeRead: 0 for success, -1 for refusal, 1 for a format that is too
 * new. Objects are then read by path ID with ReadObjectData.
 */
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include <memory>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

namespace
{
struct FileDeleter
{
    // The file is made with ZOLVA_NEW, so the pointer must end it through Release and not through
    // delete.
    void operator()(SerializedFile* file) const { file->Release(); }
};
using FilePtr = std::unique_ptr<SerializedFile, FileDeleter>;

// Opens bytes from memory; result is InitializeRead's.
FilePtr OpenBytes(const std::vector<uint8_t>& bytes, int& result, uint32_t options = 0, size_t blockSize = 64)
{
    auto blocks = std::make_shared<MemoryBlocks>(bytes, blockSize);
    // The cacher's blocks must live as long as the file: keep them in a static list per test run.
    static std::vector<std::shared_ptr<MemoryBlocks>> keepAlive;
    keepAlive.push_back(blocks);
    MemoryCacherReadBlocks view = blocks->MakeCacher();
    // A heap copy of the view, since the file goes on reading through it after this function has
    // returned.
    CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(view);
    FilePtr file(ZOLVA_NEW(SerializedFile, kMemSerialization)());
    // The file is returned even when opening fails, so a caller must look at result before using
    // it.
    result = file->InitializeRead(cacher, nullptr, options);
    return file;
}

FilePtr OpenPath(const std::string& path, int& result, uint32_t options = 0)
{
    FilePtr file(ZOLVA_NEW(SerializedFile, kMemSerialization)());
    // No resource images accompany the file; the test on Release passes real ones.
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    result = file->InitializeRead(path.c_str(), images, 7168, options);
    return file;
}

// Describes the same two fields as TestPoint::Transfer, in the same order. The two have to stay in
// step, or the layout checks fail.
TypeTree MakePointTree()
{
    TypeTree tree;
    tree.SetNodeTypeName(tree.Root(), "TestPoint");
    tree.SetNodeName(tree.Root(), "Base");
    const char* fields[2][2] = {{"int", "m_X"}, {"float", "m_Y"}};
    for (auto& field : fields)
    {
        TypeTreeIterator child = tree.AddChild(tree.Root());
        tree.SetNodeTypeName(child, field[0]);
        tree.SetNodeName(child, field[1]);
        tree.GetNode(child).m_ByteSize = 4;
    }
    return tree;
}

// The older tree form: a node is written with its type, name, byte size, index, array flag,
// version, meta flags and number of children, and its children follow directly. The root announces
// two.
void PutRecursivePointTree(FixtureBytes& out)
{
    out.PutCString("TestPoint").PutCString("Base").Put(int32_t(-1)).Put(int32_t(0)).Put(int32_t(0)).Put(int32_t(1)).Put(uint32_t(0)).Put(int32_t(2));
    // Written as "SInt32", although a later check expects "int": the reader has to translate the
    // old type name.
    out.PutCString("SInt32").PutCString("m_X").Put(int32_t(4)).Put(int32_t(1)).Put(int32_t(0)).Put(int32_t(1)).Put(uint32_t(0)).Put(int32_t(0));
    out.PutCString("float").PutCString("m_Y").Put(int32_t(4)).Put(int32_t(2)).Put(int32_t(0)).Put(int32_t(1)).Put(uint32_t(0)).Put(int32_t(0));
}

// The newer form: node count, size of the string buffer, the flat list of nodes, then the strings
// to which the nodes refer by offset.
void PutPackedTree(FixtureBytes& out, const TypeTree& tree)
{
    out.Put(uint32_t(tree.GetNodes().size())).Put(uint32_t(tree.GetStrings().size()));
    // Writing field by field applies the chosen byte order to each value and keeps struct padding
    // out of the file.
    for (const TypeTreeNode& node : tree.GetNodes())
        out.Put(node.m_Version).Put(node.m_Level).Put(node.m_IsArray).Put(node.m_TypeStrOffset).Put(node.m_NameStrOffset).Put(node.m_ByteSize).Put(node.m_Index).Put(node.m_MetaFlag);
    out.bytes.insert(out.bytes.end(), tree.GetStrings().begin(), tree.GetStrings().end());
}

// Needs 33 bits: cut to 32 bits it would turn into 1, so a reader that narrows path IDs cannot
// find it.
const int64_t kFarPathID = 0x100000001LL;

// A whole file of the given format and byte order assembled by hand: one type (TestPoint) with
// its tree, two objects, for formats from 11 one script reference, one external reference.
std::vector<uint8_t> BuildFixture(int format, bool bigEndian)
{
    // The metadata is built first, because the header needs its final size.
    FixtureBytes meta(bigEndian);
    if (format >= 7)
        meta.PutCString("some other version");
    if (format >= 8)
        meta.Put(int32_t(9));
    if (format >= 13)
    {
        // From format 13 a flag for type trees comes before the type count and class ID, and 16
        // more bytes follow the class ID.
        meta.Put(uint8_t(1)).Put(int32_t(1)).Put(int32_t(1));
        for (uint32_t word : {1u, 2u, 3u, 4u})
            meta.Put(word);
    }
    else
        meta.Put(int32_t(1)).Put(int32_t(1));
    // Format 11 uses the recursive form, although 10 and everything from 12 on is packed.
    if (format == 10 || format >= 12)
        PutPackedTree(meta, MakePointTree());
    else
        PutRecursivePointTree(meta);
    if (format >= 7 && format <= 13)
        meta.Put(int32_t(0));
    meta.Put(int32_t(2));
    const int64_t pathIDs[2] = {3, format >= 14 ? kFarPathID : 9};
    // The script index is -1 for the first object and 0 for the second. Below format 11 the slot
    // holds 0x7777, which the reader must ignore and report as -1.
    for (int i = 0; i < 2; ++i)
    {
        // From format 14 path IDs take 64 bits and start on a 4-byte boundary of the metadata;
        // before that they take 32 bits without padding.
        if (format >= 14)
            meta.Align4().Put(pathIDs[i]);
        else
            meta.Put(int32_t(pathIDs[i]));
        // Below format 9 objects are placed from the file's first byte, behind the header here.
        meta.Put(uint32_t((format < 9 ? 20 : 0) + i * 8)).Put(uint32_t(8)).Put(int32_t(1)).Put(uint16_t(1)).Put(int16_t(format >= 11 ? i - 1 : 0x7777));
        // Marks the second object as stripped and the first as not.
        if (format >= 15)
            meta.Put(uint8_t(i));
    }
    if (format >= 11)
    {
        // One script reference, pointing into file index 1, which is the single external reference
        // written below.
        meta.Put(int32_t(1)).Put(int32_t(1));
        if (format >= 14)
            meta.Align4().Put(kFarPathID + 1);
        else
            meta.Put(int32_t(77));
    }
    meta.Put(int32_t(1));
    if (format >= 6)
        meta.PutCString("");
    // The four GUID words and the type exist from format 5 on and come before the path.
    if (format >= 5)
        meta.Put(uint32_t(0xA)).Put(uint32_t(0xB)).Put(uint32_t(0xC)).Put(uint32_t(0xD)).Put(int32_t(3));
    meta.PutCString("library/other.assets");
    if (format >= 5)
        meta.PutCString("");

    FixtureBytes data(bigEndian);
    // Two points of 8 bytes each, (5, 1.5) and (-7, 2.25), matching the offsets 0 and 8 in the
    // object table.
    data.Put(int32_t(5)).Put(1.5f).Put(int32_t(-7)).Put(2.25f);

    // The header is big-endian whatever the byte order of the rest.
    FixtureBytes file(true);
    if (format >= 9)
    {
        // Rounds the end of the metadata up to a multiple of 16: with 100 bytes of metadata, 20 +
        // 100 becomes 128.
        uint32_t dataOffset = uint32_t((20 + meta.bytes.size() + 15) / 16 * 16);
        file.Put(uint32_t(meta.bytes.size())).Put(uint32_t(dataOffset + data.bytes.size())).Put(uint32_t(format)).Put(dataOffset);
        // The byte-order flag is the byte at offset 16; three zero bytes complete the 20-byte
        // header.
        file.Put(uint8_t(bigEndian ? 1 : 0)).Put(uint8_t(0)).Put(uint8_t(0)).Put(uint8_t(0));
        file.PutRaw(meta.bytes);
        file.bytes.resize(dataOffset, 0);
        file.PutRaw(data.bytes);
    }
    else
    {
        // Metadata at the end, opened by the endianness byte; objects from position 0.
        FixtureBytes prefix(true);
        // The byte-order flag in front of the metadata counts as part of it, hence the 1.
        uint32_t metadataSize = uint32_t(meta.bytes.size() + 1);
        uint32_t fileSize = uint32_t(20 + data.bytes.size() + metadataSize);
        // In this layout the fourth word is no data offset. 0xDEAD lies far beyond the end of the
        // file, so a reader that used it would fail.
        file.Put(metadataSize).Put(fileSize).Put(uint32_t(format)).Put(uint32_t(0xDEAD)).Put(uint32_t(0));
        file.PutRaw(data.bytes);
        file.Put(uint8_t(bigEndian ? 1 : 0));
        file.PutRaw(meta.bytes);
    }
    return file.bytes;
}
// Reads the first field of a TestPoint and leaves the second unread: 4 bytes out of 8.
struct OnlyX
{
    int32_t x = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "m_X");
    }
};
} // namespace

TEST(SerializedFile, ReadsHeaderAndMetadataOfEachFormatInBothByteOrders)
{
    // 8 has its metadata at the end, 9 has it behind the header, 14 brings 64-bit path IDs and 15
    // the stripped flag.
    for (int format : {8, 9, 14, 15})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "format " << format << (bigEndian ? " big-endian" : " little-endian"));
            std::vector<uint8_t> bytes = BuildFixture(format, bigEndian);
            TempFile onDisk(bytes);
            int result;
            FilePtr file = OpenPath(onDisk.path, result);
            ASSERT_EQ(result, 0);
            EXPECT_EQ(file->GetFormatVersion(), uint32_t(format));
            EXPECT_EQ(file->GetByteOrder(), bigEndian ? 1 : 0);
            EXPECT_EQ(file->GetTargetPlatform(), 9);
            EXPECT_TRUE(file->HasTypeTrees());
            // The read flag is set by the file itself, as OpenPath passed no options.
            EXPECT_EQ(file->GetOpenFlags(), uint32_t(TransferFlags::SerializedFileRead));

            const int64_t secondID = format >= 14 ? kFarPathID : 9;
            ASSERT_EQ(file->GetObjects().size(), 2u);
            EXPECT_EQ(file->GetObjects()[0].first, 3);
            EXPECT_EQ(file->GetObjects()[1].first, secondID);
            EXPECT_EQ(file->GetHighestPathID(), secondID);
            EXPECT_EQ(file->GetClassIDOfObject(secondID), 1);
            // An unknown path ID gives -1.
            EXPECT_EQ(file->GetClassIDOfObject(4), -1);
            EXPECT_EQ(file->FindObjectInfo(secondID)->stripped, format >= 15 ? 1 : 0);
            EXPECT_EQ(file->FindObjectInfo(3)->scriptTypeIndex, -1);
            // Without a script table no object can have an index, whatever the file holds in that
            // slot.
            EXPECT_EQ(file->FindObjectInfo(secondID)->scriptTypeIndex, format >= 11 ? 0 : -1);

            const TypeTree* tree = file->FindTypeTreeOfObject(3);
            ASSERT_NE(tree, nullptr);
            EXPECT_TRUE(tree->Root().EqualLayout(MakePointTree().Root()));
            // Holds for both tree forms, including the one that stores the old name.
            EXPECT_STREQ(tree->Root().FirstChild().GetTypeName(), "int");

            ASSERT_EQ(file->GetExternalRefs().size(), 1u);
            const ExternalFileRef& ref = file->GetExternalRefs()[0];
            EXPECT_EQ(ref.path, "library/other.assets");
            EXPECT_EQ(ref.guid[0], 0xAu);
            EXPECT_EQ(ref.guid[3], 0xDu);
            EXPECT_EQ(ref.type, 3);
            if (format >= 11)
            {
                ASSERT_EQ(file->GetScriptReferences().size(), 1u);
                EXPECT_EQ(file->GetScriptReferences()[0].localFileIndex, 1);
                EXPECT_EQ(file->GetScriptReferences()[0].pathID, format >= 14 ? kFarPathID + 1 : 77);
            }

            TestPoint first, second;
            EXPECT_TRUE(file->ReadObjectData(3, first, kMemBaseObject, "TestPoint"));
            EXPECT_TRUE(file->ReadObjectData(secondID, second, kMemBaseObject, "TestPoint"));
            EXPECT_EQ(first.m_X, 5);
            EXPECT_EQ(first.m_Y, 1.5f);
            EXPECT_EQ(second.m_X, -7);
            EXPECT_EQ(second.m_Y, 2.25f);
        }
    }
}

TEST(SerializedFile, HeaderFailures)
{
    std::vector<uint8_t> good = BuildFixture(15, false);
    // Overwrites one big-endian header word in a copy of the valid file. Offset 0 is the metadata
    // size, 4 the file size, 8 the format and 12 the data offset.
    auto withHeaderWord = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Each row breaks one thing. A format that is too new gives 1, so callers can tell it from a
    // damaged file. Metadata as large as the file is refused because the 20 header bytes come on
    // top of it. In the last row, adding as little as 0x10 to the size would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 19), -1},
        {"metadata size 0xFFFFFFFF", withHeaderWord(0, 0xFFFFFFFFu), -1},
        {"format 1", withHeaderWord(8, 1), -1},
        {"format 16 is too new", withHeaderWord(8, 16), 1},
        {"file size beyond the data", withHeaderWord(4, uint32_t(good.size() + 1)), -1},
        {"data offset beyond the file", withHeaderWord(12, uint32_t(good.size() + 1)), -1},
        {"metadata beyond the file", withHeaderWord(0, uint32_t(good.size())), -1},
        {"file size wrapping a 32-bit sum", withHeaderWord(4, 0xFFFFFFF0u), -1},
    };
    for (const Case& c : cases)
    {
        StdoutCapture log;
        int result;
        FilePtr file = OpenBytes(c.bytes, result);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(log.Take(), "") << c.what << ": header failures have no message of their own";
    }
    std::vector<uint8_t> badEndianness = good;
    // The fixtures use 0 and 1 for the byte order; any other value, here 2, must be refused.
    badEndianness[16] = 2;
    int result;
    OpenBytes(badEndianness, result);
    EXPECT_EQ(result, -1);
}

// Patches a single byte of a valid file. The platform is a little-endian 32-bit value, so changing
// its lowest byte makes the reader see, and report, 13.
TEST(SerializedFile, WrongBuildTargetMessage)
{
    SerializedFileWriter writer;
    TypeTree tree = MakePointTree();
    writer.AddType(1, &tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    // The target platform follows the version text "1.0.0f1\0" at metadata offset 8.
    bytes[20 + 8] = 13;
    StdoutCapture log;
    int result;
    OpenBytes(bytes, result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(log.Take().find("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                              "Please make sure to build AssetBundles using the build target platform that it is used by.\n"
                              "File's Build target is: 13\n"),
              std::string::npos);
}

TEST(SerializedFile, VersionTextCheckWithoutTypeTrees)
{
    struct Case
    {
        const char* text;
        uint32_t options;
        bool ok;
    };
    // When the text has a second line, the number there decides: 2 passes and 3 does not, whatever
    // comes before it. A one-line text must be the expected version, unless the file is opened as
    // a built-in resource file.
    const Case cases[] = {{"1.0.0f1", 0, true},
                          {"anything\n2", 0, true},
                          {"anything\n3", 0, false},
                          {"0.9.0f1", 0, false},
                          {"0.9.0f1", TransferFlags::BuiltinResourceFile, true}};
    for (const Case& c : cases)
    {
        SerializedFileWriter writer;
        // The check applies to files without type trees; the hand-made fixtures with trees open
        // under "some other version".
        writer.SetHasTypeTrees(false);
        writer.SetVersionText(c.text);
        writer.AddType(1, nullptr);
        TestPoint point;
        writer.AddObject(1, 1, 1, point);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        StdoutCapture log;
        int result;
        OpenBytes(bytes, result, c.options);
        EXPECT_EQ(result, c.ok ? 0 : -1) << c.text;
        std::string expected = std::string("Invalid serialized file version. File: \"none\". Expected version: 1.0.0f1. Actual version: ") + c.text + ".";
        // The message must appear exactly when the file is refused, so an accepted file that still
        // complains fails here too.
        EXPECT_EQ(log.Take().find(expected) != std::string::npos, !c.ok) << c.text;
    }
}

TEST(SerializedFile, PathIDsAreAlignedInTheObjectTable)
{
    SerializedFileWriter writer;
    writer.SetHasTypeTrees(false);
    writer.AddType(1, nullptr);
    TestPoint point;
    // Two of the IDs need more than 32 bits, so both halves of the stored value matter.
    const int64_t ids[3] = {1, 0x200000000LL, 0x300000000LL};
    for (int64_t id : ids)
        writer.AddObject(id, 1, 1, point);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    // Metadata: version text (8), platform (4), flag (1), type count (4), one type (4 + 16),
    // object count (4) ends at 41: three padding bytes, then 25-byte entries each followed by 3.
    const uint8_t* meta = bytes.data() + 20;
    int32_t count;
    // The object count occupies the last four bytes before position 41.
    memcpy(&count, meta + 37, 4);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i)
    {
        int64_t pathID;
        // 41 rounds up to 44, and 25 bytes plus 3 of padding give a step of 28: the IDs are at 44,
        // 72 and 100.
        memcpy(&pathID, meta + 44 + 28 * i, 8);
        EXPECT_EQ(pathID, ids[i]) << i;
    }
    int result;
    FilePtr file = OpenBytes(bytes, result);
    ASSERT_EQ(result, 0);
    TestPoint back;
    EXPECT_TRUE(file->ReadObjectData(0x300000000LL, back, kMemBaseObject, "TestPoint"));
}

TEST(SerializedFile, WriterRoundTripThroughDisk)
{
    SerializedFileWriter writer;
    TypeTree pointTree = MakePointTree();
    writer.AddType(1, &pointTree);
    writer.AddType(2, &pointTree);
    const uint32_t scriptID[4] = {9, 8, 7, 6};
    // A negative type ID belongs to a script type and carries a script ID as well.
    writer.AddType(-3, &pointTree, scriptID);
    TestRecord record;
    record.m_Name = std::string(9000, 'x');
    record.m_Values.assign(5000, 3);
    record.m_Table = {{"k", 1}};
    // Objects are added as 10, 5, 6, 7, but the reader refuses a table whose IDs are out of order.
    // That the file opens shows that the writer sorts them.
    writer.AddObject(10, 2, 2, record);
    TestPoint point{11, 0.25f};
    writer.AddObject(5, 1, 1, point);
    // File index 1 means the first external reference, added just below; 0 would mean the file
    // itself.
    writer.AddScriptReference({1, 12000});
    ExternalFileRef builtin;
    builtin.path = "library/zolva default resources";
    writer.AddExternalRef(builtin);
    // Type -3 and class 114, using script reference 0. On loading, the reference to the built-in
    // script turns the class into 218 and the script index into -1.
    writer.AddObject(6, -3, 114, point, TransferFlags::None, 0);
    writer.AddObject(7, 1, 241, point);
    // A path ID that is already taken is rejected. The first object stays, as its class shows
    // after loading: 241 was stored and 240 is read.
    EXPECT_FALSE(writer.AddObject(7, 1, 1, point));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    TempFile onDisk(bytes);
    int result;
    FilePtr file = OpenPath(onDisk.path, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(file->GetTypes().at(-3).m_ScriptID[0], 9u);
    EXPECT_EQ(file->GetClassIDOfObject(6), 218) << "the built-in script at path ID 12000 becomes class 218";
    EXPECT_EQ(file->FindObjectInfo(6)->scriptTypeIndex, -1);
    EXPECT_EQ(file->GetClassIDOfObject(7), 240) << "retired class IDs are replaced";

    TestRecord back;
    // Type 2 was registered with the point tree, yet the whole record comes back: the read follows
    // TestRecord::Transfer, not the stored tree.
    EXPECT_TRUE(file->ReadObjectData(10, back, kMemBaseObject, "TestRecord"));
    EXPECT_EQ(back.m_Name, record.m_Name);
    EXPECT_EQ(back.m_Values, record.m_Values);
    EXPECT_EQ(back.m_Table, record.m_Table);
    TestPoint pointBack;
    EXPECT_TRUE(file->ReadObjectData(5, pointBack, kMemBaseObject, "TestPoint"));
    EXPECT_EQ(pointBack.m_X, 11);

    int classID;
    ScriptReference script;
    MemLabelId label;
    ASSERT_TRUE(file->GetObjectInfo(5, classID, script, label));
    // An object without a script reports file index -1.
    EXPECT_EQ(script.localFileIndex, -1);
    EXPECT_EQ(label, kMemBaseObject);
}

TEST(SerializedFile, StreamReadOfAnotherSizeReportsMismatch)
{
    SerializedFileWriter writer;
    TypeTree tree = MakePointTree();
    writer.AddType(1, &tree);
    TestPoint point{1, 2};
    writer.AddObject(1, 1, 1, point);
    // Same data as object 1, but with class 114, which selects the other message.
    writer.AddObject(2, 1, 114, point);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    int result;
    FilePtr file = OpenBytes(bytes, result);
    ASSERT_EQ(result, 0);
    OnlyX shorter;
    StdoutCapture log;
    // A size mismatch is logged and the read still succeeds, so the return value alone does not
    // reveal it.
    EXPECT_TRUE(file->ReadObjectData(1, shorter, kMemBaseObject, "TestPoint"));
    EXPECT_TRUE(file->ReadObjectData(2, shorter, kMemBaseObject, "MonoBehaviour"));
    std::string text = log.Take();
    EXPECT_NE(text.find("Mismatched serialization in the builtin class 'TestPoint'. (Read 4 bytes but expected 8 bytes)"), std::string::npos);
    EXPECT_NE(text.find("A script behaviour has a different serialization layout when loading. (Read 4 bytes but expected 8 bytes)\n"
                        "Did you #ifdef ZOLVA_EDITOR a section of your serialized properties in any of your scripts?"),
              std::string::npos);
}

TEST(SerializedFile, OldFormatScriptExtraction)
{
    // Format 10: a MonoBehaviour type whose tree puts m_Script after a fixed-size field, or after a
    // variable-size one.
    for (bool variableFirst : {false, true})
    {
        TypeTree tree;
        tree.SetNodeTypeName(tree.Root(), "MonoBehaviour");
        tree.SetNodeName(tree.Root(), "Base");
        TypeTreeIterator enabled = tree.AddChild(tree.Root());
        tree.SetNodeTypeName(enabled, "UInt8");
        tree.SetNodeName(enabled, "m_Enabled");
        // The script reference is found by adding up the sizes of the fields before it. With -1
        // there is no sum to make, and the file must be refused.
        tree.GetNode(enabled).m_ByteSize = variableFirst ? -1 : 1;
        // One byte plus alignment takes 4, so m_Script starts at offset 4 of the object.
        tree.GetNode(enabled).m_MetaFlag = TransferMetaFlags::AlignAfter;
        TypeTreeIterator script = tree.AddChild(tree.Root());
        tree.SetNodeTypeName(script, "PPtr<MonoScript>");
        tree.SetNodeName(script, "m_Script");
        tree.GetNode(script).m_ByteSize = 8;

        for (bool bigEndian : {false, true})
        {
            FixtureBytes meta(bigEndian);
            meta.PutCString("x").Put(int32_t(9)).Put(int32_t(1)).Put(int32_t(114));
            PutPackedTree(meta, tree);
            meta.Put(int32_t(0)).Put(int32_t(1));
            // Object 4 starts at data offset 0, is 12 bytes long, and has class 114.
            meta.Put(int32_t(4)).Put(uint32_t(0)).Put(uint32_t(12)).Put(int32_t(114)).Put(uint16_t(114)).Put(int16_t(0));
            meta.Put(int32_t(1)).PutCString("").Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(14)).Put(uint32_t(0)).Put(int32_t(0)).PutCString("lib");
            meta.PutCString("");
            FixtureBytes data(bigEndian);
            // Four bytes for m_Enabled and its padding, then the reference: file index 1 and path
            // ID 12000, each 32 bits wide in this format.
            data.Put(uint32_t(1)).Put(int32_t(1)).Put(int32_t(12000));
            FixtureBytes file(true);
            uint32_t dataOffset = uint32_t(20 + meta.bytes.size());
            // The header is big-endian, so 0x01000000 puts the 1 into its first byte, offset 16,
            // where the byte order is read.
            file.Put(uint32_t(meta.bytes.size())).Put(uint32_t(dataOffset + 12)).Put(uint32_t(10)).Put(dataOffset).Put(uint32_t(bigEndian ? 0x01000000 : 0));
            file.PutRaw(meta.bytes).PutRaw(data.bytes);

            StdoutCapture log;
            int result;
            FilePtr opened = OpenBytes(file.bytes, result);
            std::string text = log.Take();
            if (variableFirst)
            {
                EXPECT_EQ(result, -1);
                EXPECT_NE(text.find("Script extraction failure"), std::string::npos);
                continue;
            }
            ASSERT_EQ(result, 0) << bigEndian;
            // The fixture stores no script reference; the one found here was made from the
            // object's own bytes.
            ASSERT_EQ(opened->GetScriptReferences().size(), 1u);
            EXPECT_EQ(opened->GetScriptReferences()[0].localFileIndex, 1);
            EXPECT_EQ(opened->GetScriptReferences()[0].pathID, 12000);
            EXPECT_EQ(opened->GetClassIDOfObject(4), 218) << "the built-in script GUID (0, 0, 14, 0) patches the class";
        }
    }
}

TEST(SerializedFile, TruncatedOrCorruptFilesAreRefusedCleanly)
{
    SerializedFileWriter writer;
    TypeTree tree = MakePointTree();
    writer.AddType(1, &tree);
    TestRecord record;
    record.m_Name = "name";
    writer.AddObject(1, 1, 1, record);
    writer.AddScriptReference({0, 1});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));

    // Every truncation is refused: the header's file size no longer fits.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Holds back the messages of the many failing opens; it lasts for one round, so captures
        // do not overlap.
        StdoutCapture log;
        int result;
        FilePtr file = OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), result);
        EXPECT_EQ(result, -1) << length;
    }
    // A file cut short with its header patched to match: refused by the metadata bounds, or its
    // object is refused by the block reader.
    for (size_t length = 20; length < bytes.size(); ++length)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        // Puts the shortened length into the big-endian file size, so the size check no longer
        // catches the cut and later checks have to.
        cut[4] = uint8_t(length >> 24);
        cut[5] = uint8_t(length >> 16);
        cut[6] = uint8_t(length >> 8);
        cut[7] = uint8_t(length);
        StdoutCapture log;
        int result;
        FilePtr file = OpenBytes(cut, result);
        EXPECT_EQ(result, -1) << length;
    }
    // Every single corrupted byte of the metadata opens or fails without crashing, and objects that
    // open read within their bytes.
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        // Zero, the largest signed byte and all bits set: in the top byte of a count they make a
        // small, a huge and a negative number.
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)})
        {
            std::vector<uint8_t> corrupt = bytes;
            corrupt[at] = value;
            StdoutCapture log;
            int result;
            // Small blocks make many values cross a block boundary, which puts that path of the
            // reader under test as well.
            FilePtr file = OpenBytes(corrupt, result, 0, 16);
            if (result == 0 && file->HasObject(1))
            {
                TestRecord back;
                file->ReadObjectData(1, back, kMemBaseObject, "TestRecord");
                // Whether the read succeeds does not matter here. A damaged length must not yield
                // a name longer than the file that holds it.
                EXPECT_LE(back.m_Name.size(), corrupt.size());
            }
        }
    }
}

TEST(SerializedFile, ObjectTableCountsAndIndicesAreBounded)
{
    struct Case
    {
        const char* what;
        int32_t objectCount;
        int16_t scriptIndex;
        int64_t secondPathID;
    };
    // One fault per row; the other values are valid. The table has a single script reference, so
    // index 1 is the first one past it, and second path ID 1 breaks the order after 2.
    const Case cases[] = {{"negative object count", -1, -1, 5},
                          {"object count beyond the metadata", 1000000, -1, 5},
                          {"script type index past the script references", 2, 1, 5},
                          {"path IDs out of order", 2, -1, 1}};
    for (const Case& c : cases)
    {
        FixtureBytes meta;
        meta.PutCString("v").Put(int32_t(9)).Put(uint8_t(0)).Put(int32_t(0)).Put(c.objectCount);
        // Two entries are written whatever the count says, so a count of 1000000 claims far more
        // than the metadata holds.
        for (int64_t id : {int64_t(2), c.secondPathID})
            meta.Align4().Put(id).Put(uint32_t(0)).Put(uint32_t(0)).Put(int32_t(1)).Put(uint16_t(1)).Put(c.scriptIndex).Put(uint8_t(0));
        meta.Put(int32_t(1)).Put(int32_t(0)).Align4().Put(int64_t(1)).Put(int32_t(0)).PutCString("");
        FixtureBytes file(true);
        file.Put(uint32_t(meta.bytes.size())).Put(uint32_t(20 + meta.bytes.size())).Put(uint32_t(15)).Put(uint32_t(20 + meta.bytes.size())).Put(uint32_t(0));
        file.PutRaw(meta.bytes);
        StdoutCapture log;
        int result;
        // The option switches off the version text check, which would refuse "v" and make the rows
        // pass for the wrong reason.
        OpenBytes(file.bytes, result, TransferFlags::BuiltinResourceFile);
        EXPECT_EQ(result, -1) << c.what;
    }
}

TEST(SerializedFile, OnlyExternalIndicesThatClassPatchingFollowsAreChecked)
{
    // Script reference 0 names external file 5 of a file that lists one; an object of classID
    // uses it.
    struct Case
    {
        const char* what;
        uint16_t classID;
        int16_t scriptIndex;
        int expected;
    };
    // The reference is followed only to see whether a script object uses a built-in script, so the
    // bad file index matters for class 114 alone. Refusing it in the other rows would reject files
    // that can be read.
    const Case cases[] = {{"no object uses the reference", 1, -1, 0},
                          {"a non-script object uses the reference", 1, 0, 0},
                          {"a script object uses the reference", 114, 0, -1}};
    for (const Case& c : cases)
    {
        FixtureBytes meta;
        meta.PutCString("v").Put(int32_t(9)).Put(uint8_t(0)).Put(int32_t(0)).Put(int32_t(1));
        meta.Align4().Put(int64_t(1)).Put(uint32_t(0)).Put(uint32_t(0)).Put(int32_t(1)).Put(c.classID).Put(c.scriptIndex).Put(uint8_t(0));
        // One script reference: file index 5, path ID 7. The file lists one external reference, so
        // 5 leads nowhere.
        meta.Put(int32_t(1)).Put(int32_t(5)).Align4().Put(int64_t(7));
        meta.Put(int32_t(1)).PutCString("").Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(0)).Put(int32_t(0)).PutCString("other");
        meta.PutCString("");
        FixtureBytes file(true);
        file.Put(uint32_t(meta.bytes.size())).Put(uint32_t(20 + meta.bytes.size())).Put(uint32_t(15)).Put(uint32_t(20 + meta.bytes.size())).Put(uint32_t(0));
        file.PutRaw(meta.bytes);
        StdoutCapture log;
        int result;
        FilePtr opened = OpenBytes(file.bytes, result, TransferFlags::BuiltinResourceFile);
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

// Release has to destroy the images handed to InitializeRead whether or not the file opened. The
// test compares the number of live allocations before the images are made with the number after
// Release.
TEST(SerializedFile, ReleaseDestroysTheResourceImagesItWasGiven)
{
    TempFile imageFile(std::vector<uint8_t>(4096, 7));
    TestPoint point{1, 2.0f};
    SerializedFileWriter writer;
    TypeTree pointTree = MakePointTree();
    writer.AddType(1, &pointTree);
    writer.AddObject(1, 1, 1, point);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    TempFile good(bytes);
    // Eight bytes are fewer than the header needs, so this open fails early, with the images
    // already handed over.
    TempFile bad(std::vector<uint8_t>(8, 0xFF));

    // The resource label shares the default allocator with the rest of the process: one open first,
    // so that what a first open makes once for the process (and keeps) is not counted below.
    SerializedFile* first = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    ResourceImage* none[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(first->InitializeRead(good.path.c_str(), none, 7168, 0), 0);
    first->Release();

    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemResource);
    for (const TempFile* onDisk : {&good, &bad})
    {
        // Must be read before the images are created, or their own allocations would be part of
        // the starting count.
        uint32_t allocationsBefore = allocator->GetNumberOfAllocations();
        // The middle slot stays null, so the clean-up also has to cope with a gap between two
        // images.
        ResourceImage* images[3] = {ZOLVA_NEW(ResourceImage, kMemResource)(imageFile.path.c_str(), false), nullptr,
                                    ZOLVA_NEW(ResourceImage, kMemResource)(imageFile.path.c_str(), true)};
        // Confirms that the image really holds data, so there is something to give back.
        ASSERT_NE(images[0]->GetData(), nullptr);
        SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
        int result = file->InitializeRead(onDisk->path.c_str(), images, 7168, 0);
        EXPECT_EQ(result, onDisk == &good ? 0 : -1);
        file->Release();
        EXPECT_EQ(allocator->GetNumberOfAllocations(), allocationsBefore) << (onDisk == &good ? "opened" : "refused");
    }
}

/*
 * Checks that animation records survive being written to bytes and read back, in native byte
 * order, with swapped bytes and through a checked read that can follow a stored type tree. The
 * sample root covers pointers to other records, a fixed-capacity array and a counted array. Some
 * tests write one struct and read the bytes into another with the same type string, which plays
 * the part of data stored with another layout. Others build the bytes by hand to reach counts and
 * repeated keys that a normal write would not give. Pointees and arrays of a read come from the
 * allocator in its context, which also carries flags back to the caller.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Torvane/Skeleton.h"
#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

using namespace torvane;
using blobtest::Pass;

namespace
{
const Pass kReadPasses[] = {Pass::kNative, Pass::kSwapped, Pass::kChecked};

// A root record over the skeleton records: two pointers, a fixed-capacity array and a value array.
struct TestRoot
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_Pose;
    int32_t m_Fixed[3] = {-1, -1, -1};
    uint32_t m_ValueCount = 0;
    OffsetPtr<float> m_Values;
    // Transferred last, so an array above that consumed too many or too few bytes shows up here as
    // a wrong value.
    float m_After = 0.5f;

    static const char* GetTypeString() { return "TestRoot"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(transfer, "m_Skeleton", m_Skeleton);
        TransferOffsetPtr(transfer, "m_Pose", m_Pose);
        TransferStaticArray(transfer, "m_Fixed", m_Fixed);
        // The count is not a field of its own in the stored data but the size of the array, so
        // count and pointer go through one call.
        TransferBlobArray(transfer, "m_Values", m_ValueCount, m_Values);
        transfer.Transfer(m_After, "m_After");
    }
};

// The same record stored by an older layout: no pose, a longer fixed array.
struct OlderRoot
{
    // The type string is that of TestRoot, and equal field names let the stored values find their
    // place there. m_After is 9 where TestRoot defaults to 0.5, so a skipped value cannot pass for
    // one that was read.
    OffsetPtr<Skeleton> m_Skeleton;
    int32_t m_Fixed[5] = {1, 2, 3, 4, 5};
    uint32_t m_ValueCount = 0;
    OffsetPtr<float> m_Values;
    float m_After = 9.0f;

    static const char* GetTypeString() { return "TestRoot"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(transfer, "m_Skeleton", m_Skeleton);
        TransferStaticArray(transfer, "m_Fixed", m_Fixed);
        TransferBlobArray(transfer, "m_Values", m_ValueCount, m_Values);
        transfer.Transfer(m_After, "m_After");
    }
};

// A skeleton whose node and ID arrays are stored with counts of their own.
struct UnpairedSkeleton
{
    // Two counts stand here where Skeleton has a single m_Count for both arrays. The names and
    // their order have to agree with Skeleton's transfer, because the bytes written from this
    // struct are read as a Skeleton.
    uint32_t m_NodeCount = 0;
    OffsetPtr<Node> m_Node;
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, "m_Node", m_NodeCount, m_Node);
        TransferBlobArray(transfer, "m_ID", m_IDCount, m_ID);
        TransferBlobArray(transfer, "m_AxesArray", m_AxesCount, m_AxesArray);
    }
};

// The fixed array stored with five elements, the rest as the current layout has it.
struct LongFixed
{
    // ShortFixed returns the same type string, so a tree built from this struct describes the data
    // it reads. The array length, 5 against 3, is the one difference in layout.
    int32_t m_Fixed[5] = {1, 2, 3, 4, 5};
    float m_After = 9.0f;
    static const char* GetTypeString() { return "LongFixed"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, "m_Fixed", m_Fixed);
        transfer.Transfer(m_After, "m_After");
    }
};
struct ShortFixed
{
    int32_t m_Fixed[3] = {0, 0, 0};
    float m_After = 0.0f;
    static const char* GetTypeString() { return "LongFixed"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, "m_Fixed", m_Fixed);
        transfer.Transfer(m_After, "m_After");
    }
};
struct Holder
{
    TOS m_TOS;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TOS, "m_TOS");
    }
};
// Three nodes in a chain, two axes, a pose of three and two values.
TestRoot* BuildSample(memory::Allocator& allocator)
{
    // The records are constructed in the allocator's memory and not destroyed one by one, so the
    // allocator has to outlive the returned root.
    TestRoot* root = new (allocator.Allocate(sizeof(TestRoot), 16)) TestRoot();
    Skeleton* skeleton = CreateSkeleton(3, 2, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The parents come out as -1, 0 and 1. The first two nodes have axes 0 and 1 and the last
        // has -1, so nodes with and without axes are both stored.
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_Node[i].m_AxesId = i < 2 ? int32_t(i) : -1;
        skeleton->m_ID[i] = 100 + i;
    }
    // The first axes record is left alone and carries its defaults through the round trip, as
    // m_Fixed[1] does with its -1.
    skeleton->m_AxesArray[1].m_Limit.m_Min = float4(-0.5f, -0.25f, -0.125f, 0.0f);
    skeleton->m_AxesArray[1].m_Length = 2.5f;
    skeleton->m_AxesArray[1].m_Type = 7;
    root->m_Skeleton.Set(skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    pose->m_X[2].t = float4(1.0f, 2.0f, 3.0f, 0.0f);
    pose->m_X[2].q = float4(0.0f, 0.6f, 0.0f, 0.8f);
    root->m_Pose.Set(pose);
    root->m_Fixed[0] = 4;
    root->m_Fixed[2] = -9;
    root->m_ValueCount = 2;
    float* values = static_cast<float*>(allocator.Allocate(2 * sizeof(float), 4));
    values[0] = 1.5f;
    values[1] = -3.0f;
    root->m_Values.Set(values);
    root->m_After = 0.75f;
    return root;
}

void ExpectEqual(const float4& a, const float4& b)
{
    // The comparison is exact because a round trip does no arithmetic on the values; a tolerance
    // would only hide errors.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

void ExpectSameRoot(const TestRoot& expected, const TestRoot& actual)
{
    const Skeleton& a = *expected.m_Skeleton;
    // Pointers and counts are asserted before they are followed or used as bounds. A failed ASSERT
    // returns from this helper before the loops can read outside an array, but the calling test
    // goes on.
    ASSERT_NE(actual.m_Skeleton.Get(), nullptr);
    const Skeleton& b = *actual.m_Skeleton;
    ASSERT_EQ(a.m_Count, b.m_Count);
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        EXPECT_EQ(a.m_Node[i].m_ParentId, b.m_Node[i].m_ParentId);
        EXPECT_EQ(a.m_Node[i].m_AxesId, b.m_Node[i].m_AxesId);
        EXPECT_EQ(a.m_ID[i], b.m_ID[i]);
    }
    ASSERT_EQ(a.m_AxesCount, b.m_AxesCount);
    for (uint32_t i = 0; i < a.m_AxesCount; ++i)
    {
        ExpectEqual(a.m_AxesArray[i].m_PreQ, b.m_AxesArray[i].m_PreQ);
        ExpectEqual(a.m_AxesArray[i].m_Sgn, b.m_AxesArray[i].m_Sgn);
        ExpectEqual(a.m_AxesArray[i].m_Limit.m_Min, b.m_AxesArray[i].m_Limit.m_Min);
        ExpectEqual(a.m_AxesArray[i].m_Limit.m_Max, b.m_AxesArray[i].m_Limit.m_Max);
        EXPECT_EQ(a.m_AxesArray[i].m_Length, b.m_AxesArray[i].m_Length);
        EXPECT_EQ(a.m_AxesArray[i].m_Type, b.m_AxesArray[i].m_Type);
    }
    ASSERT_NE(actual.m_Pose.Get(), nullptr);
    ASSERT_EQ(expected.m_Pose->m_Count, actual.m_Pose->m_Count);
    for (uint32_t i = 0; i < expected.m_Pose->m_Count; ++i)
    {
        ExpectEqual(expected.m_Pose->m_X[i].t, actual.m_Pose->m_X[i].t);
        ExpectEqual(expected.m_Pose->m_X[i].q, actual.m_Pose->m_X[i].q);
        ExpectEqual(expected.m_Pose->m_X[i].s, actual.m_Pose->m_X[i].s);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(expected.m_Fixed[i], actual.m_Fixed[i]);
    ASSERT_EQ(expected.m_ValueCount, actual.m_ValueCount);
    for (uint32_t i = 0; i < expected.m_ValueCount; ++i)
        EXPECT_EQ(expected.m_Values[i], actual.m_Values[i]);
    EXPECT_EQ(expected.m_After, actual.m_After);
}

TestRoot* ReadRoot(Pass pass, const std::vector<uint8_t>& bytes, memory::ChainedAllocator& allocator,
                   BlobTransferContext& context, const TypeTree* storedTree = nullptr)
{
    // Has to be set before the read, which takes the memory for pointees and arrays from it, and
    // the allocator must outlive the returned root. A failed read is only recorded as a test
    // failure; the root is returned all the same.
    context.allocator = &allocator;
    TestRoot* root = new (allocator.Allocate(sizeof(TestRoot), 16)) TestRoot();
    EXPECT_TRUE(blobtest::Read(pass, bytes, *root, context, storedTree)) << blobtest::PassName(pass);
    return root;
}
} // namespace

TEST(BlobRecordTransferTests, EveryReadPassGivesBackWhatWasWritten)
{
    memory::ChainedAllocator source(4096);
    TestRoot* written = BuildSample(source);
    const std::vector<uint8_t> bytes = blobtest::Write(*written, source);
    for (Pass pass : kReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        TestRoot* read = ReadRoot(pass, bytes, allocator, context);
        ExpectSameRoot(*written, *read);
        EXPECT_FALSE(context.pairedCountsDiffer);
        EXPECT_FALSE(context.outOfMemory);
        // Written again, the records give the same bytes.
        EXPECT_EQ(blobtest::Write(*read, allocator), bytes);
    }
}

TEST(BlobRecordTransferTests, TheTypeTreeDescribesPointersArraysAndValues)
{
    const TypeTree tree = blobtest::BuildTree<TestRoot>();
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator skeleton = blobtest::Child(root, "m_Skeleton");
    ASSERT_FALSE(skeleton.IsNull());
    EXPECT_STREQ(skeleton.GetTypeName(), "OffsetPtr");
    const TypeTreeIterator data = blobtest::Child(skeleton, "data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.GetTypeName(), "Skeleton");
    const TypeTreeIterator nodes = blobtest::Child(data, "m_Node");
    EXPECT_STREQ(nodes.GetTypeName(), "vector");
    // A size of -1 stands for one that depends on the data, unlike the fixed 16 and 48 bytes
    // checked below.
    EXPECT_EQ(nodes.GetNode()->m_ByteSize, -1);
    // A vector has the child Array, whose children are the size and then one node for the element
    // type. The chain FirstChild().FirstChild().NextSibling() used below is this path from a
    // vector to its element.
    const TypeTreeIterator array = nodes.FirstChild();
    EXPECT_STREQ(array.GetName(), "Array");
    EXPECT_TRUE(array.GetNode()->m_IsArray);
    EXPECT_STREQ(array.FirstChild().GetName(), "size");
    EXPECT_STREQ(array.FirstChild().GetTypeName(), "int");
    EXPECT_STREQ(array.FirstChild().NextSibling().GetTypeName(), "Node");
    EXPECT_STREQ(blobtest::Child(data, "m_ID").GetTypeName(), "vector");
    const TypeTreeIterator axes = blobtest::Child(data, "m_AxesArray").FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(axes.GetTypeName(), "Axes");
    const TypeTreeIterator limit = blobtest::Child(axes, "m_Limit");
    EXPECT_STREQ(limit.GetTypeName(), "Limit");
    EXPECT_STREQ(blobtest::Child(limit, "m_Min").GetTypeName(), "float4");
    EXPECT_STREQ(blobtest::Child(blobtest::Child(limit, "m_Min"), "w").GetTypeName(), "float");
    EXPECT_EQ(blobtest::Child(limit, "m_Min").GetNode()->m_ByteSize, 16);
    const TypeTreeIterator pose = blobtest::Child(blobtest::Child(root, "m_Pose"), "data");
    const TypeTreeIterator transform = blobtest::Child(pose, "m_X").FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(transform.GetTypeName(), "xform");
    EXPECT_STREQ(blobtest::Child(transform, "q").GetTypeName(), "float4");
    EXPECT_EQ(transform.GetNode()->m_ByteSize, 48);
    EXPECT_STREQ(blobtest::Child(root, "m_Fixed").GetTypeName(), "staticvector");
    EXPECT_STREQ(blobtest::Child(root, "m_Values").GetTypeName(), "vector");
}

TEST(BlobRecordTransferTests, NullPointersReadBackAsDefaultPointeesAndEmptyArraysAsNull)
{
    memory::ChainedAllocator source(4096);
    // Both pointers are null here. Writing needs a pointee to store, so the write fills them in
    // and thereby changes the object it is given.
    TestRoot empty;
    const std::vector<uint8_t> bytes = blobtest::Write(empty, source);
    // The write gave both pointers default pointees.
    ASSERT_NE(empty.m_Skeleton.Get(), nullptr);
    EXPECT_EQ(empty.m_Skeleton->m_Count, 0u);
    for (Pass pass : kReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        TestRoot* read = ReadRoot(pass, bytes, allocator, context);
        ASSERT_NE(read->m_Skeleton.Get(), nullptr);
        EXPECT_EQ(read->m_Skeleton->m_Count, 0u);
        // A count of 0 leaves the pointer null instead of pointing at an empty allocation, so code
        // has to go by the count before it touches an element.
        EXPECT_TRUE(read->m_Skeleton->m_Node.IsNull());
        EXPECT_TRUE(read->m_Skeleton->m_ID.IsNull());
        EXPECT_TRUE(read->m_Skeleton->m_AxesArray.IsNull());
        ASSERT_NE(read->m_Pose.Get(), nullptr);
        EXPECT_EQ(read->m_Pose->m_Count, 0u);
        EXPECT_TRUE(read->m_Pose->m_X.IsNull());
        EXPECT_EQ(read->m_ValueCount, 0u);
        EXPECT_TRUE(read->m_Values.IsNull());
    }
}

TEST(BlobRecordTransferTests, FreshRecordsHaveTheirDefaults)
{
    // These are the values a field keeps when the stored layout lacks it, so changing a default
    // also changes how older data reads.
    const Axes axes;
    ExpectEqual(axes.m_PreQ, float4(0, 0, 0, 1));
    ExpectEqual(axes.m_PostQ, float4(0, 0, 0, 1));
    ExpectEqual(axes.m_Sgn, float4(1, 1, 1, 1));
    // The default limit is an inverted range: its minimum of 1 lies above its maximum of -1.
    ExpectEqual(axes.m_Limit.m_Min, float4(1, 1, 1, 1));
    ExpectEqual(axes.m_Limit.m_Max, float4(-1, -1, -1, -1));
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
    const Node node;
    EXPECT_EQ(node.m_ParentId, -1);
    EXPECT_EQ(node.m_AxesId, -1);
    const xform identity;
    ExpectEqual(identity.t, float4(0, 0, 0, 0));
    ExpectEqual(identity.q, float4(0, 0, 0, 1));
    ExpectEqual(identity.s, float4(1, 1, 1, 1));
}

TEST(BlobRecordTransferTests, AnOlderLayoutKeepsDefaultsAndDropsTheFixedArraysTail)
{
    memory::ChainedAllocator source(4096);
    OlderRoot older;
    older.m_ValueCount = 1;
    float* value = static_cast<float*>(source.Allocate(sizeof(float), 4));
    *value = 6.0f;
    older.m_Values.Set(value);
    const std::vector<uint8_t> bytes = blobtest::Write(older, source);
    // The tree describes the stored bytes, which lets the checked pass see that m_Pose is absent
    // and that m_Fixed has five elements. Of 1, 2, 3, 4, 5 the first three are kept, the last two
    // are skipped, and m_After still reads 9.
    const TypeTree olderTree = blobtest::BuildTree<OlderRoot>();
    for (Pass pass : {Pass::kChecked})
    {
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        TestRoot* read = ReadRoot(pass, bytes, allocator, context, &olderTree);
        // The pose the file lacks is a default record.
        ASSERT_NE(read->m_Pose.Get(), nullptr);
        EXPECT_EQ(read->m_Pose->m_Count, 0u);
        EXPECT_EQ(read->m_Fixed[0], 1);
        EXPECT_EQ(read->m_Fixed[2], 3);
        ASSERT_EQ(read->m_ValueCount, 1u);
        EXPECT_EQ(read->m_Values[0], 6.0f);
        EXPECT_EQ(read->m_After, 9.0f);
    }
}

TEST(BlobRecordTransferTests, StreamReadsOfAnOverlongFixedArrayStayInStep)
{
    memory::ChainedAllocator allocator(4096);
    LongFixed stored;
    const std::vector<uint8_t> bytes = blobtest::Write(stored, allocator);
    const TypeTree storedTree = blobtest::BuildTree<LongFixed>();
    for (Pass pass : kReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        ShortFixed read;
        BlobTransferContext context;
        context.allocator = &allocator;
        EXPECT_TRUE(blobtest::Read(pass, bytes, read, context, &storedTree));
        EXPECT_EQ(read.m_Fixed[0], 1);
        EXPECT_EQ(read.m_Fixed[2], 3);
        // Two stored elements, 8 bytes in all, have no place in ShortFixed and must be read over.
        // Otherwise m_After would take the bytes of the fourth element, the integer 4, instead of
        // 9.
        EXPECT_EQ(read.m_After, 9.0f);
    }
}

TEST(BlobRecordTransferTests, PairedArraysStoredWithDifferentCountsAreMarked)
{
    memory::ChainedAllocator source(4096);
    UnpairedSkeleton stored;
    stored.m_NodeCount = 2;
    stored.m_Node.Set(new (source.Allocate(2 * sizeof(Node), 4)) Node[2]);
    stored.m_IDCount = 3;
    uint32_t* ids = static_cast<uint32_t*>(source.Allocate(3 * sizeof(uint32_t), 4));
    ids[0] = ids[1] = ids[2] = 5;
    stored.m_ID.Set(ids);
    const std::vector<uint8_t> bytes = blobtest::Write(stored, source);
    for (Pass pass : kReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        context.allocator = &allocator;
        Skeleton skeleton;
        // A mismatch does not fail the read. The flag in the context reports it, so a caller has
        // to look there before taking m_Count as the length of both arrays. The IDs are read after
        // the nodes, which is why m_Count ends at 3 and not 2.
        EXPECT_TRUE(blobtest::Read(pass, bytes, skeleton, context));
        EXPECT_TRUE(context.pairedCountsDiffer);
        // The shared count is the one read last.
        EXPECT_EQ(skeleton.m_Count, 3u);
    }
}

TEST(BlobRecordTransferTests, ACountBeyondTheBytesLeftIsRefusedWithoutAllocating)
{
    // A pose claiming n transforms followed by the bytes of one.
    const uint32_t counts[] = {2, 0x7FFFFFFF, 0xFFFFFFFF};
    // A count of 2 is too high by a single transform: it claims 96 bytes where 48 are left. The
    // others are the largest signed value and all bits set, which is -1 when signed. At 48 bytes a
    // transform their sizes do not fit in 32 bits, so a wrapped product must not get past the
    // check.
    for (uint32_t count : counts)
        for (Pass pass : kReadPasses)
        {
            SCOPED_TRACE(testing::Message() << blobtest::PassName(pass) << " count " << count);
            std::vector<uint8_t> bytes(4 + sizeof(float) * 12, 0);
            const uint32_t stored = pass == Pass::kSwapped ? SwapEndianBytes(count) : count;
            memcpy(bytes.data(), &stored, 4);
            memory::ChainedAllocator allocator(4096);
            BlobTransferContext context;
            context.allocator = &allocator;
            SkeletonPose pose;
            std::vector<uint8_t> image = bytes;
            // The other tests give blobtest::Read native bytes for this pass too. Here the count
            // is swapped beforehand, so the reader is set up by hand.
            if (pass == Pass::kSwapped)
            {
                // Already big-endian: read them as they are.
                LogCapture capture;
                const TypeTree tree = blobtest::BuildTree<SkeletonPose>();
                std::vector<uint8_t> padded = image;
                // The padding is allocated memory behind the image, while the reader is still
                // given the real size, so the limit it has to respect is 4 + 48 = 52 bytes.
                padded.resize(image.size() + 16, 0);
                uint8_t* blocks[] = {padded.data()};
                MemoryCacherReadBlocks cacher(blocks, image.size(), padded.size());
                SwappedStreamReader reader(TransferFlags::SwapEndian, kMemAnimation);
                reader.GetCacheReader().InitRead(cacher, 0, image.size());
                reader.SetUserData(&context);
                pose.Transfer(reader);
                // No Read call reports a result on this path, so the reader's own flag takes the
                // place of the false expected from the other passes.
                EXPECT_TRUE(reader.GetCacheReader().IsOutOfBounds());
            }
            else
            {
                LogCapture capture;
                EXPECT_FALSE(blobtest::Read(pass, image, pose, context));
            }
            EXPECT_EQ(pose.m_Count, 0u);
            EXPECT_TRUE(pose.m_X.IsNull());
            // The allocator has no block at all, so the count was refused before any memory was
            // asked for. With count 0 and a null pointer the refused pose is simply an empty one.
            EXPECT_EQ(allocator.GetHead(), nullptr);
        }
}

TEST(BlobRecordTransferTests, TheTableOfStringsKeepsTheFirstEntryOfARepeatedKey)
{
    // Count 3: (7, "seven"), (3, "three"), (7, "again").
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t value) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4); };
    // A string is its length, its characters and zero bytes up to the next multiple of 4: "seven"
    // takes 4 + 5 + 3 = 12 bytes. Without the padding the next key would be read from the wrong
    // place.
    auto putString = [&](const char* text) {
        put(uint32_t(strlen(text)));
        bytes.insert(bytes.end(), text, text + strlen(text));
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    };
    put(3);
    put(7);
    putString("seven");
    put(3);
    putString("three");
    put(7);
    putString("again");
    for (Pass pass : kReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        Holder holder;
        // This entry has to be gone after the read; the size of 2 below shows that the table is
        // replaced and not added to.
        holder.m_TOS[1] = "stale";
        BlobTransferContext context;
        EXPECT_TRUE(blobtest::Read(pass, bytes, holder, context));
        ASSERT_EQ(holder.m_TOS.size(), 2u);
        // Key 3 was stored second but comes first, because the table is ordered by key.
        EXPECT_EQ(holder.m_TOS.begin()->first, 3u);
        EXPECT_EQ(holder.m_TOS[3], "three");
        EXPECT_EQ(holder.m_TOS[7], "seven");
    }
    memory::ChainedAllocator allocator(4096);
    Holder written;
    written.m_TOS = {{9, "nine"}, {2, "two"}};
    const std::vector<uint8_t> out = blobtest::Write(written, allocator);
    uint32_t firstKey;
    // The first 4 bytes hold the number of entries and the first key follows them. It is 2
    // although 9 is listed first above, since entries are written in key order.
    memcpy(&firstKey, out.data() + 4, 4);
    EXPECT_EQ(firstKey, 2u);
    const TypeTree tree = blobtest::BuildTree<Holder>();
    const TypeTreeIterator map = blobtest::Child(tree.Root(), "m_TOS");
    EXPECT_STREQ(map.GetTypeName(), "map");
    // The path is the one for a vector: through Array and past the size to the element, here a
    // pair.
    const TypeTreeIterator pair = map.FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(pair.GetTypeName(), "pair");
    EXPECT_STREQ(blobtest::Child(pair, "first").GetTypeName(), "unsigned int");
    EXPECT_STREQ(blobtest::Child(pair, "second").GetTypeName(), "string");
}

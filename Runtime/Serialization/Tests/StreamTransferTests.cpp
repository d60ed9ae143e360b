/*
 * Runs the stream writer and the native and swapped stream readers over bytes held in memory, and
 * checks the stored layout as well as the values that come back. Bytes come from WriteStream or
 * are laid out by hand with FixtureBytes, and ReadStream then feeds them to a reader in small
 * blocks. The structs defined here have one templated Transfer method for both directions, so the
 * order of its calls is the order of the stream. Many checks compare the bytes consumed too,
 * because a wrong padding step can leave the values equal and still move the end.
 */
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"

namespace
{
// The value is a non-const reference because the same Transfer method also fills objects when
// reading, so it cannot be const. Temporaries therefore need a named variable first.
template<class T>
std::vector<uint8_t> WriteStream(T& value, uint32_t flags = 0)
{
    return WriteWith(flags, [&](NativeStreamWriter& writer) { writer.TransferValue(value); });
}

// Reads value from bytes with the given pass; answers the bytes consumed.
template<class Reader, class T>
size_t ReadStream(const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0, size_t blockSize = 16,
                  ResourceImage* pending = nullptr, bool* outOfBounds = nullptr)
{
    // The blocks are declared before the cacher and the reader, so they are destroyed after both.
    // A blockSize below the size of the data makes the reader cross block edges.
    MemoryBlocks blocks(bytes, blockSize);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    Reader reader(flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // This has to come before TransferValue, since the image concerns the first array that the
    // transfer meets.
    reader.GetCacheReader().SetPendingResourceImage(pending);
    reader.TransferValue(value);
    if (outOfBounds)
        *outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    // The range given to InitRead starts at 0, so the end position is also a byte count that can
    // be compared with bytes.size().
    return reader.GetCacheReader().End();
}

// With the arguments 2 and 5, instance ID 3 is expected as file ID 2 and path ID 0x300000005: the
// ID in the high 32 bits and 5 in the low ones.
class FakeConverter : public OffsetLocationConverter
{
public:
    FakeConverter() : OffsetLocationConverter(2, 5) {}
};

// The contents reach the padding cases: strings of 0, 3 and 5 characters, and three 16-bit values
// that end 2 bytes short of a 4-byte boundary. The eight bytes of m_Big all differ, so a wrong
// byte order shows. The fractions are exact in binary and can be compared with plain equality.
TestRecord MakeRecord()
{
    TestRecord record;
    record.m_Name = "hello";
    record.m_Enabled = true;
    record.m_Byte = 0x7F;
    record.m_Values = {1, -2, 3};
    record.m_Tags = {"", "abcde"};
    record.m_Table = {{"one", 1}, {"three", 3}};
    record.m_Points = {{4, 0.5f}, {-9, 8.25f}};
    record.m_Reference.m_InstanceID = 1234;
    record.m_Big = 0x0102030405060708LL;
    record.m_Ratio = 3.75;
    return record;
}

void ExpectEqualRecords(const TestRecord& a, const TestRecord& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_Enabled, b.m_Enabled);
    EXPECT_EQ(a.m_Byte, b.m_Byte);
    EXPECT_EQ(a.m_Values, b.m_Values);
    EXPECT_EQ(a.m_Tags, b.m_Tags);
    EXPECT_EQ(a.m_Table, b.m_Table);
    // The sizes must match before the loop indexes both vectors. A failed ASSERT leaves this
    // function only: the remaining fields go unchecked, and the calling test carries on.
    ASSERT_EQ(a.m_Points.size(), b.m_Points.size());
    for (size_t i = 0; i < a.m_Points.size(); ++i)
    {
        EXPECT_EQ(a.m_Points[i].m_X, b.m_Points[i].m_X);
        EXPECT_EQ(a.m_Points[i].m_Y, b.m_Points[i].m_Y);
    }
    EXPECT_EQ(a.m_Reference.m_InstanceID, b.m_Reference.m_InstanceID);
    EXPECT_EQ(a.m_Big, b.m_Big);
    EXPECT_EQ(a.m_Ratio, b.m_Ratio);
}
struct Blob
{
    std::vector<uint8_t> bytes;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // When writing, this is the stored count. When reading, it is just a starting value that
        // the header replaces in the next call.
        uint32_t size = uint32_t(bytes.size());
        transfer.TransferTypelessData(size, "m_Data");
        // The resize has to sit between the header and the bytes: the count is not known earlier,
        // and data() must point at storage of the new size.
        if (TransferFunction::IsReading())
            bytes.resize(size);
        transfer.TransferTypelessDataBytes(size, bytes.data());
    }
};

// The tail follows the blob with no Align call between them, so where it is read from reveals
// whether the blob's own transfer skipped padding.
struct BlobThenByte
{
    Blob blob;
    uint8_t tail = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(blob, "m_Blob");
        transfer.Transfer(tail, "m_Tail");
    }
};

// The two Align calls place the fields: two single bytes pad to 4, and a raw of 3 bytes takes 4 +
// 3 and pads to 12. That puts wide at 12, real at 20 and the end at 24.
struct Mixed
{
    bool flag = false;
    char letter = 0;
    std::vector<uint8_t> raw;
    uint64_t wide = 0;
    float real = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(letter, "letter");
        transfer.Align();
        transfer.Transfer(raw, "raw");
        transfer.Align();
        transfer.Transfer(wide, "wide");
        transfer.Transfer(real, "real");
    }
};

struct TwoArrays
{
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

} // namespace

TEST(StreamTransfer, StringLayout)
{
    struct Case
    {
        const char* text;
        size_t bytes;
    };
    // A string is a 4-byte count, its characters and padding to 4: "abcde" takes 4 + 5 = 9, padded
    // to 12, while "abcd" ends at 8 and gets no padding.
    for (Case c : {Case{"", 4}, Case{"abcde", 12}, Case{"abcd", 8}})
    {
        std::string text = c.text;
        std::vector<uint8_t> bytes = WriteStream(text);
        EXPECT_EQ(bytes.size(), c.bytes) << c.text;
        // Starting from other text proves that the read replaces the contents, even when the
        // stored string is empty.
        std::string back = "previous contents";
        EXPECT_EQ(ReadStream<NativeStreamReader>(bytes, back), c.bytes);
        EXPECT_EQ(back, c.text);
    }
}

TEST(StreamTransfer, RecordRoundTripsAcrossSmallBlocks)
{
    TestRecord record = MakeRecord();
    std::vector<uint8_t> bytes = WriteStream(record);
    // At a block size of 4, the 8-byte fields cannot fit in one block and must be put together
    // from several.
    for (size_t blockSize : {4, 8, 12, 16, 64})
    {
        TestRecord back;
        EXPECT_EQ(ReadStream<NativeStreamReader>(bytes, back, 0, blockSize), bytes.size()) << blockSize;
        ExpectEqualRecords(record, back);
    }
}

TEST(StreamTransfer, SwappedReaderReadsBigEndianStream)
{
    // The record assembled by hand in big-endian order.
    FixtureBytes big(true);
    big.Put(int32_t(5)).PutCString("hello");
    // The stream keeps a count and no terminator, so the zero byte that PutCString adds is taken
    // off before padding.
    big.bytes.pop_back();
    big.Align4();
    big.Put(uint8_t(1)).Put(uint8_t(0x7F)).Align4();
    big.Put(int32_t(3)).Put(int16_t(1)).Put(int16_t(-2)).Put(int16_t(3)).Align4();
    big.Put(int32_t(2)).Put(int32_t(0)).Put(int32_t(5));
    big.bytes.insert(big.bytes.end(), {'a', 'b', 'c', 'd', 'e'});
    big.Align4();
    big.Put(int32_t(2)).Put(int32_t(3)).PutCString("one");
    big.bytes.pop_back();
    big.Align4();
    big.Put(int32_t(1)).Put(int32_t(5)).PutCString("three");
    big.bytes.pop_back();
    big.Align4();
    big.Put(int32_t(3));
    big.Put(int32_t(2)).Put(int32_t(4)).Put(0.5f).Put(int32_t(-9)).Put(8.25f);
    // Without flags the reference is the instance ID in the 4-byte file ID slot, then a path ID of
    // 0. These 12 bytes end at offset 112, and the two 8-byte fields bring the total to 128.
    big.Put(int32_t(1234)).Put(int64_t(0));
    big.Put(int64_t(0x0102030405060708LL)).Put(3.75);

    TestRecord back;
    EXPECT_EQ(ReadStream<SwappedStreamReader>(big.bytes, back), big.bytes.size());
    ExpectEqualRecords(MakeRecord(), back);
}

TEST(StreamTransfer, TypelessDataAlignment)
{
    Blob empty;
    std::vector<uint8_t> written = WriteStream(empty);
    EXPECT_EQ(written.size(), 4u);

    // A 0-byte block read by a stream reader is just its header: no alignment step follows.
    FixtureBytes stream;
    stream.Put(uint32_t(0)).Put(uint8_t(9));
    BlobThenByte value;
    EXPECT_EQ(ReadStream<NativeStreamReader>(stream.bytes, value), 5u);
    EXPECT_EQ(value.tail, 9);

    Blob three;
    three.bytes = {1, 2, 3};
    written = WriteStream(three);
    EXPECT_EQ(written.size(), 8u);
    Blob back;
    EXPECT_EQ(ReadStream<NativeStreamReader>(written, back), 8u);
    EXPECT_EQ(back.bytes, three.bytes);
}

TEST(StreamTransfer, ObjectReferenceRules)
{
    struct Case
    {
        uint32_t flags;
        bool converter;
        int32_t id;
        int32_t fileID;
        int64_t pathID;
        int32_t readBack;
    };
    const Case cases[] = {
        {0, false, 77, 77, 0, 77}, // instance ID in the file-ID slot
        {TransferFlags::FileReferences, true, 0, 0, 0, 0}, // 0 is (0, 0)
        {TransferFlags::FileReferences, true, 3, 2, 0x300000005LL, 3}, // converted both ways
        {TransferFlags::FileReferences, false, 3, 0, 0, 0}, // no converter installed
    };
    FakeConverter fake;
    for (const Case& c : cases)
    {
        // The converter has to stay installed for both the write and the read below, because each
        // direction converts.
        ScopedLocationConverter scoped(c.converter ? &fake : nullptr);
        TestReference ref;
        ref.m_InstanceID = c.id;
        std::vector<uint8_t> bytes = WriteStream(ref, c.flags);
        ASSERT_EQ(bytes.size(), 12u);
        int32_t fileID;
        int64_t pathID;
        memcpy(&fileID, bytes.data(), 4);
        // The path ID follows the file ID directly at offset 4, with no padding to 8, so it is
        // copied out instead of being read through a pointer.
        memcpy(&pathID, bytes.data() + 4, 8);
        EXPECT_EQ(fileID, c.fileID);
        EXPECT_EQ(pathID, c.pathID);
        TestReference back;
        // No case expects -1, so a read that left the field untouched would fail.
        back.m_InstanceID = -1;
        EXPECT_EQ(ReadStream<NativeStreamReader>(bytes, back, c.flags), 12u);
        EXPECT_EQ(back.m_InstanceID, c.readBack);
    }
    // A stored path ID of 0 reads as 0 whatever the file ID.
    ScopedLocationConverter scoped(&fake);
    FixtureBytes stored;
    stored.Put(int32_t(2)).Put(int64_t(0));
    TestReference back;
    ReadStream<NativeStreamReader>(stored.bytes, back, TransferFlags::FileReferences);
    EXPECT_EQ(back.m_InstanceID, 0);
}

TEST(StreamTransfer, SwappedReaderLeavesBytesAlone)
{
    Mixed value;
    FixtureBytes big(true);
    // Single bytes keep their order in a big-endian stream. The count in front of raw is reversed,
    // but its elements are not.
    big.Put(uint8_t(1)).Put('Q').Align4().Put(int32_t(3)).Put(uint8_t(1)).Put(uint8_t(2)).Put(uint8_t(3)).Align4();
    big.Put(uint64_t(0x1122334455667788ULL)).Put(-1.5f);
    EXPECT_EQ(ReadStream<SwappedStreamReader>(big.bytes, value), big.bytes.size());
    EXPECT_TRUE(value.flag);
    EXPECT_EQ(value.letter, 'Q');
    EXPECT_EQ(value.raw, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(value.wide, 0x1122334455667788ULL);
    EXPECT_EQ(value.real, -1.5f);
}

TEST(StreamTransfer, VectorCapacityAfterRead)
{
    std::vector<int32_t> three = {7, 8, 9};
    std::vector<uint8_t> bytes = WriteStream(three);

    std::vector<int32_t> ten(10, 1);
    ReadStream<NativeStreamReader>(bytes, ten);
    EXPECT_EQ(ten, three);
    // A longer vector gives up its spare storage and ends with room for exactly the stored count,
    // 3 and not 10.
    EXPECT_EQ(ten.capacity(), 3u);

    std::vector<int32_t> sameCount = {1, 2, 3};
    sameCount.reserve(8);
    ReadStream<NativeStreamReader>(bytes, sameCount);
    EXPECT_EQ(sameCount, three);
    // When the count already matches, the existing storage is kept, including the reserved room
    // for 8.
    EXPECT_EQ(sameCount.capacity(), 8u);

    std::vector<int32_t> growing = {1};
    growing.reserve(2);
    ReadStream<NativeStreamReader>(bytes, growing);
    EXPECT_EQ(growing, three);
    // Growing from a capacity of 2 gives exactly 3, with no spare room for later growth.
    EXPECT_EQ(growing.capacity(), 3u);
}

TEST(StreamTransfer, MapsAndMultimaps)
{
    std::multimap<int32_t, std::string> multi = {{1, "a"}, {1, "b"}, {0, "z"}};
    std::vector<uint8_t> bytes = WriteStream(multi);
    std::multimap<int32_t, std::string> back = {{5, "old"}};
    ReadStream<NativeStreamReader>(bytes, back);
    std::vector<std::pair<int32_t, std::string>> order(back.begin(), back.end());
    // The old entry with key 5 must be gone, and the two entries with key 1 must keep their
    // relative order.
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, std::string>>{{0, "z"}, {1, "a"}, {1, "b"}}));

    std::set<int16_t> set = {3, 1, 2};
    std::set<int16_t> setBack;
    // 4 bytes of count and three 2-byte elements make 10: a set transferred on its own gets no
    // padding at its end.
    EXPECT_EQ(ReadStream<NativeStreamReader>(WriteStream(set), setBack), 10u);
    EXPECT_EQ(setBack, set);
}

TEST(StreamTransfer, PendingResourceImageAffectsOnlyTheNextArray)
{
    std::vector<uint8_t> imageBytes(64, 1);
    TempFile imageFile(imageBytes);
    ResourceImage image(imageFile.path.c_str(), false);
    TwoArrays value;
    value.first = {42};
    FixtureBytes stream;
    stream.Put(uint32_t(4)).Put(uint32_t(16)); // count and offset in the image
    // The second array is stored inline as a count of 2 and its values. Reading it correctly shows
    // that the image no longer applies, and that the first array used up just its 8 bytes.
    stream.Put(int32_t(2)).Put(int32_t(5)).Put(int32_t(6));
    EXPECT_EQ(ReadStream<NativeStreamReader>(stream.bytes, value, 0, 16, &image), stream.bytes.size());
    EXPECT_EQ(value.first, std::vector<int32_t>({42})) << "a vector cannot borrow the image and keeps its contents";
    EXPECT_EQ(value.second, std::vector<int32_t>({5, 6}));
}

TEST(StreamTransfer, CorruptCountsAreRefusedBeforeSizing)
{
    struct Case
    {
        const char* what;
        FixtureBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"string longer than the object", FixtureBytes().Put(int32_t(1000))});
    cases.push_back({"negative string count", FixtureBytes().Put(int32_t(-4))});
    // The empty name takes 4 bytes, the two single-byte fields and their padding 4 more, so the
    // huge count lands at offset 8, where m_Values begins.
    cases.push_back({"vector count beyond the bytes", FixtureBytes().Put(int32_t(0)).Put(uint8_t(0)).Put(uint8_t(0)).Put(int16_t(0)).Put(int32_t(0x7FFFFFFF))});
    for (Case& c : cases)
    {
        c.bytes.bytes.resize(40, 0);
        TestRecord record;
        record.m_Values = {9};
        // A new capture for each case keeps the message count below from including those of
        // earlier cases.
        StdoutCapture log;
        bool outOfBounds = false;
        ReadStream<NativeStreamReader>(c.bytes.bytes, record, 0, 16, nullptr, &outOfBounds);
        EXPECT_TRUE(outOfBounds) << c.what;
        EXPECT_LE(record.m_Name.size(), 40u) << c.what;
        EXPECT_LE(record.m_Values.size(), 40u) << c.what;
        // The range is the whole source: past the range and past the file, one message each.
        EXPECT_EQ(CountOccurrences(log.Take(), "is corrupted!"), 2u) << c.what;
    }
}

TEST(StreamTransfer, CountsOfClassElementsAreBoundedByTheirStoredSize)
{
    // A TestPoint is 8 stored bytes: 10 of them cannot come from the 20 bytes after the count.
    FixtureBytes tooMany;
    tooMany.Put(int32_t(10));
    // 24 bytes leave 20 after the count. Ten points need 80, yet a check that allowed one byte per
    // element would accept them.
    tooMany.bytes.resize(24, 0);
    FixtureBytes exact;
    exact.Put(int32_t(2)).Put(int32_t(5)).Put(1.5f).Put(int32_t(-6)).Put(2.5f);
    {
        StdoutCapture log;
        std::vector<TestPoint> points(1);
        bool outOfBounds = false;
        ReadStream<NativeStreamReader>(tooMany.bytes, points, 0, 16, nullptr, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
        EXPECT_EQ(points.size(), 1u) << "a refused count leaves the field unchanged";
        EXPECT_NE(log.Take().find("is corrupted!"), std::string::npos);

        dynamic_array<TestPoint> array(kMemBaseObject);
        // ReadStream assigns outOfBounds on each call that passes it, so the result of the vector
        // pass does not carry over.
        ReadStream<NativeStreamReader>(tooMany.bytes, array, 0, 16, nullptr, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
        EXPECT_TRUE(array.empty());

        std::map<int32_t, TestPoint> table;
        ReadStream<NativeStreamReader>(tooMany.bytes, table, 0, 16, nullptr, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
        EXPECT_TRUE(table.empty());

        FixtureBytes swapped(true);
        swapped.Put(int32_t(10));
        swapped.bytes.resize(24, 0);
        ReadStream<SwappedStreamReader>(swapped.bytes, points, 0, 16, nullptr, &outOfBounds);
        EXPECT_TRUE(outOfBounds);
        EXPECT_EQ(points.size(), 1u);
    }
    std::vector<TestPoint> points;
    // It starts as true so that the check below passes only if the read itself cleared it. Two
    // points need 16 bytes, exactly what follows the count.
    bool outOfBounds = true;
    EXPECT_EQ(ReadStream<NativeStreamReader>(exact.bytes, points, 0, 16, nullptr, &outOfBounds), exact.bytes.size());
    EXPECT_FALSE(outOfBounds);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].m_X, -6);
    // The terms follow the fields in order: each string or container counts as its bare 4-byte
    // count, and the reference as 12. Padding is left out, so the sum of 50 is a lower bound on
    // the stored size.
    EXPECT_EQ(MinimumStreamSize<TestRecord>(), 4u + 1 + 1 + 4 + 4 + 4 + 4 + 12 + 8 + 8);
}

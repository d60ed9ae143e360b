/*
 * Checks how dynamic_array fields pass through serialization: the stream writer, the native and
 * swapped stream readers, the checked read driven by a stored type tree, the tree builder and the
 * reference remapper. Fixture structs name their fields in a templated Transfer, so one field
 * order serves writing, reading, tree building and remapping alike. Expected streams are put
 * together by hand with FixtureBytes, and results are copied into std::vector before they are
 * compared. StreamRead joins bytes, block cache and reader for the plain stream passes and can
 * hand the reader a resource image to borrow from. Memory labels, ownership and data pointers are
 * checked along with values, because a read may reuse, replace or borrow an array's storage.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/Serialization/DynamicArrayTransfer.h"
#include "Runtime/Serialization/IDCollectorFunctor.h"
#include "Runtime/Serialization/ResourceImage.h"

namespace
{
template<class T>
std::vector<T> Items(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// Turns each point into a pair, which has its own equality, so two arrays can be compared field by
// field in one EXPECT_EQ.
std::vector<std::pair<int32_t, float>> PointItems(const dynamic_array<TestPoint>& points)
{
    std::vector<std::pair<int32_t, float>> items;
    for (const TestPoint& point : points)
        items.emplace_back(point.m_X, point.m_Y);
    return items;
}

// Compares references by instance ID alone, so the IDs used in these tests need not belong to
// living objects.
std::vector<InstanceID> ReferenceItems(const dynamic_array<PPtr<Object>>& references)
{
    std::vector<InstanceID> items;
    for (const PPtr<Object>& reference : references)
        items.push_back(reference.GetInstanceID());
    return items;
}

// One array for each kind of element the stream treats differently: sizes of 1, 2, 4 and 8 bytes,
// bool, a structure and a reference. The field order here, including both Align calls, must match
// ArraysStream exactly.
struct Arrays
{
    dynamic_array<int32_t> m_Ints;
    dynamic_array<uint8_t> m_Bytes;
    dynamic_array<bool> m_Flags;
    dynamic_array<int16_t> m_Shorts;
    dynamic_array<TestPoint> m_Points;
    dynamic_array<PPtr<Object>> m_Refs;
    dynamic_array<double> m_Doubles;
    static const char* GetTypeString() { return "Arrays"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Ints, "m_Ints");
        transfer.Transfer(m_Bytes, "m_Bytes");
        transfer.Transfer(m_Flags, "m_Flags");
        // Needed because bytes and flags leave the stream at an odd place. With MakeArrays the
        // ints end at 16, the bytes at 4 + 3 more, so 23, and the flags at 4 + 2 more, so 29; this
        // pads to 32. There is no padding between m_Bytes and m_Flags, so the count of the flags
        // sits unaligned at 23.
        transfer.Align();
        transfer.Transfer(m_Shorts, "m_Shorts");
        // Three shorts end at 32 + 4 + 6 = 42, so two bytes of padding bring the count of the
        // points to 44.
        transfer.Align();
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Refs, "m_Refs", TransferMetaFlags::StrongReference);
        transfer.Transfer(m_Doubles, "m_Doubles");
    }
};

Arrays MakeArrays()
{
    Arrays arrays;
    // 0x01020304 has four different bytes, so a missing or doubled byte swap changes it; -2 shows
    // that the sign survives.
    for (int32_t value : {1, -2, 0x01020304})
        arrays.m_Ints.push_back(value);
    for (uint8_t value : {1, 2, 0xFF})
        arrays.m_Bytes.push_back(value);
    arrays.m_Flags.push_back(true);
    arrays.m_Flags.push_back(false);
    for (int16_t value : {-1, 0x0102, 7})
        arrays.m_Shorts.push_back(value);
    arrays.m_Points.push_back(TestPoint{4, 0.5f});
    arrays.m_Points.push_back(TestPoint{-9, 8.25f});
    // Includes the null reference 0 and a negative ID, both of which must come back unchanged.
    for (InstanceID id : {2, 0, -6})
        arrays.m_Refs.push_back(PPtr<Object>(id));
    arrays.m_Doubles.push_back(3.75);
    arrays.m_Doubles.push_back(-0.125);
    return arrays;
}

// Compares field by field, so a failure points at the array that differs; what names the case in
// the message.
void ExpectEqualArrays(const Arrays& a, const Arrays& b, const std::string& what)
{
    EXPECT_EQ(Items(a.m_Ints), Items(b.m_Ints)) << what;
    EXPECT_EQ(Items(a.m_Bytes), Items(b.m_Bytes)) << what;
    EXPECT_EQ(Items(a.m_Flags), Items(b.m_Flags)) << what;
    EXPECT_EQ(Items(a.m_Shorts), Items(b.m_Shorts)) << what;
    EXPECT_EQ(PointItems(a.m_Points), PointItems(b.m_Points)) << what;
    EXPECT_EQ(ReferenceItems(a.m_Refs), ReferenceItems(b.m_Refs)) << what;
    EXPECT_EQ(Items(a.m_Doubles), Items(b.m_Doubles)) << what;
}

// The stream form of arrays, assembled by hand: each array as its count and its elements.
FixtureBytes ArraysStream(const Arrays& arrays, bool bigEndian)
{
    // The byte order is set once here and applies to each Put, counts as well as elements.
    FixtureBytes out(bigEndian);
    out.Put(int32_t(arrays.m_Ints.size()));
    for (int32_t value : arrays.m_Ints)
        out.Put(value);
    out.Put(int32_t(arrays.m_Bytes.size()));
    for (uint8_t value : arrays.m_Bytes)
        out.Put(value);
    // A bool takes one byte, 0 or 1, with the same count in front as the other arrays.
    out.Put(int32_t(arrays.m_Flags.size()));
    for (bool value : arrays.m_Flags)
        out.Put(uint8_t(value ? 1 : 0));
    out.Align4();
    out.Put(int32_t(arrays.m_Shorts.size()));
    for (int16_t value : arrays.m_Shorts)
        out.Put(value);
    out.Align4();
    out.Put(int32_t(arrays.m_Points.size()));
    for (const TestPoint& point : arrays.m_Points)
        out.Put(point.m_X).Put(point.m_Y);
    // Without file references a stored reference is its instance ID in 4 bytes and a zero in 8
    // more, so 12 bytes each. The three of MakeArrays take 4 + 36 bytes, from 64 to 104, and the
    // two doubles then end the stream at 124.
    out.Put(int32_t(arrays.m_Refs.size()));
    for (const PPtr<Object>& reference : arrays.m_Refs)
        out.Put(int32_t(reference.GetInstanceID())).Put(int64_t(0));
    out.Put(int32_t(arrays.m_Doubles.size()));
    for (double value : arrays.m_Doubles)
        out.Put(value);
    return out;
}

// Reads value's fields with the given stream pass; answers the bytes consumed.
template<class Reader, class T>
size_t StreamRead(const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0, size_t blockSize = 16,
                  ResourceImage* pending = nullptr, bool* outOfBounds = nullptr)
{
    // The reader works on the cacher and the cacher on the blocks, so they are declared in this
    // order and destroyed in reverse. A small blockSize makes values straddle blocks.
    MemoryBlocks blocks(bytes, blockSize);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    // The reader's label differs from the kMemGeometry that tests give their own arrays, so a test
    // can tell which of the two an array ended up with.
    Reader reader(flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // Must be set before the transfer: the first array read takes its data from the image, and
    // later arrays are read from the stream again. Null means an ordinary read.
    reader.GetCacheReader().SetPendingResourceImage(pending);
    value.Transfer(reader);
    if (outOfBounds != nullptr)
        *outOfBounds = reader.GetCacheReader().IsOutOfBounds();
    // Reading began at 0, so the end position is also the number of bytes consumed.
    return reader.GetCacheReader().End();
}

// Maps instance IDs to file locations in a predictable way. The reference test expects file 3 and
// the 64-bit identifier id * 2^32 + 1 for each ID other than 0.
class FakeArrayConverter : public OffsetLocationConverter
{
public:
    FakeArrayConverter() : OffsetLocationConverter(3, 1) {}
};

// Holds a single array, so that the bytes consumed and the error state can be put down to that
// array alone.
template<class T>
struct One
{
    dynamic_array<T> m_Array;
    static const char* GetTypeString() { return "One"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Array, "m_Array");
    }
};

// The second array shows whether the first left the stream at the right position, and that a
// pending image is used up by the first.
struct TwoInts
{
    dynamic_array<int32_t> m_First;
    dynamic_array<int32_t> m_Second;
    static const char* GetTypeString() { return "TwoInts"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Second, "m_Second");
    }
};

// Sixteen ints, 64 bytes in all, where int i is i * 0x01020304. The value tells its index: byte
// offset 16 must give 4 * 0x01020304.
std::vector<uint8_t> ImageInts()
{
    FixtureBytes image;
    for (int32_t i = 0; i < 16; ++i)
        image.Put(i * 0x01020304);
    return image.bytes;
}
} // namespace

TEST(DynamicArrayTransfer, WriterStoresTheVectorForm)
{
    Arrays arrays = MakeArrays();
    // Anchors the writer to the hand-built stream, so the reading tests don't rest on a round trip
    // in which writer and reader could share a mistake.
    EXPECT_EQ(WriteFields(arrays), ArraysStream(arrays, false).bytes);
}

TEST(DynamicArrayTransfer, StreamReadersReadBothByteOrders)
{
    struct Case
    {
        bool bigEndian;
        size_t blockSize;
    };
    // The stream is 124 bytes long: blocks of 4096 hold it whole, blocks of 8 split the first
    // double at 108 to 116, and blocks of 4 make each double span two blocks. The true cases store
    // big-endian values and go through the swapped reader.
    const Case cases[] = {{false, 16}, {false, 8}, {false, 4096}, {true, 16}, {true, 4}};
    const Arrays expected = MakeArrays();
    for (const Case& c : cases)
    {
        std::string what = std::string(c.bigEndian ? "big-endian" : "little-endian") + ", blocks of " + std::to_string(c.blockSize);
        std::vector<uint8_t> bytes = ArraysStream(expected, c.bigEndian).bytes;
        Arrays back;
        // Assigning an array with another label and reserving one element makes it own memory
        // before the read. It must then grow to three elements without losing that label.
        back.m_Ints = dynamic_array<int32_t>(kMemGeometry);
        back.m_Ints.reserve(1);
        // A leftover element: the read must replace the contents, so 99.0 may not remain in front
        // of or behind the stored doubles.
        back.m_Doubles.push_back(99.0);
        size_t consumed = c.bigEndian ? StreamRead<SwappedStreamReader>(bytes, back, 0, c.blockSize)
                                      : StreamRead<NativeStreamReader>(bytes, back, 0, c.blockSize);
        EXPECT_EQ(consumed, bytes.size()) << what;
        ExpectEqualArrays(back, expected, what);
        EXPECT_EQ(back.m_Ints.get_memory_label(), kMemGeometry) << what << ": an array owning memory keeps its label";
        EXPECT_EQ(back.m_Points.get_memory_label(), kMemBaseObject) << what << ": an empty array takes the reader's label";
        EXPECT_EQ(back.m_Refs.get_memory_label(), kMemBaseObject) << what;
    }
}

TEST(DynamicArrayTransfer, ReferenceArraysThroughTheirEntryPoints)
{
    // Declared before the scope object that points to it, so it is destroyed after it.
    FakeArrayConverter converter;
    ScopedLocationConverter scoped(&converter);
    dynamic_array<PPtr<Object>> references;
    for (InstanceID id : {4, 0, 10})
        references.push_back(PPtr<Object>(id));

    // Runs the same references in both stored forms: plain instance IDs, and file locations made
    // by the converter.
    for (uint32_t flags : {uint32_t(TransferFlags::None), uint32_t(TransferFlags::FileReferences)})
    {
        // Calls the array's own TransferWrite, without a surrounding structure or field name;
        // TransferRead below is its counterpart.
        const std::vector<uint8_t> bytes = WriteWith(flags, [&](NativeStreamWriter& writer) { references.TransferWrite(writer); });

        FixtureBytes expected;
        expected.Put(int32_t(3));
        for (InstanceID id : {4, 0, 10})
        {
            // The null reference stays 0 and 0 even when file references are on. For ID 4 the
            // location is file 3 and identifier 0x400000001.
            if ((flags & TransferFlags::FileReferences) && id != 0)
                expected.Put(int32_t(3)).Put(int64_t(id) * 0x100000000LL + 1);
            else
                expected.Put(int32_t(id)).Put(int64_t(0));
        }
        ASSERT_EQ(bytes, expected.bytes) << "flags " << flags;

        MemoryBlocks blocks(bytes, 16);
        MemoryCacherReadBlocks cacher = blocks.MakeCacher();
        NativeStreamReader reader(flags, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
        dynamic_array<PPtr<Object>> back;
        back.TransferRead(reader);
        // One count and three references of 12 bytes: 40 bytes in both forms.
        EXPECT_EQ(reader.GetCacheReader().End(), bytes.size());
        // With file references on, equality also shows that the converter turned each location
        // back into the ID it came from.
        EXPECT_EQ(ReferenceItems(back), (std::vector<InstanceID>{4, 0, 10})) << "flags " << flags;
    }
}

// Feeds a count that the remaining bytes cannot satisfy to the native, swapped and checked
// readers, and expects each to report it and leave the array alone. before must not be empty:
// owned storage is what gives the pointer and label checks their meaning. The contents are
// compared as raw bytes.
template<class T>
void ExpectBadCountRefused(const char* what, int32_t storedCount, size_t bytesAfterCount, const std::vector<T>& before)
{
    for (int pass = 0; pass < 3; ++pass)
    {
        std::string name = std::string(what) + (pass == 0 ? " (native)" : pass == 1 ? " (swapped)"
                                                                                    : " (checked)");
        // Only the swapped pass gets a big-endian stream; the native and checked passes read
        // little-endian bytes.
        FixtureBytes stream(pass == 1);
        stream.Put(storedCount);
        // The bytes behind the count are zero, so elements stored in spite of the bad count would
        // differ from those in before.
        stream.bytes.resize(stream.bytes.size() + bytesAfterCount, 0);
        One<T> value;
        value.m_Array = dynamic_array<T>(kMemGeometry);
        for (const T& element : before)
            value.m_Array.push_back(element);
        // Taken after the last push_back, which may itself move the storage, so a later difference
        // can only come from the read.
        const T* data = value.m_Array.data();
        StdoutCapture log;
        bool outOfBounds = false;
        if (pass == 2)
        {
            // The tree describes the layout and not the contents, so an empty object is enough to
            // build it.
            One<T> shape;
            TypeTree tree = BuildTree(shape, "One");
            CheckedRead(tree, stream.bytes, value, 0, 16, &outOfBounds);
        }
        else if (pass == 1)
            StreamRead<SwappedStreamReader>(stream.bytes, value, 0, 16, nullptr, &outOfBounds);
        else
            StreamRead<NativeStreamReader>(stream.bytes, value, 0, 16, nullptr, &outOfBounds);
        EXPECT_TRUE(outOfBounds) << name;
        EXPECT_NE(log.Take().find("is corrupted!"), std::string::npos) << name;
        EXPECT_EQ(value.m_Array.size(), before.size()) << name;
        EXPECT_EQ(value.m_Array.data(), data) << name << ": not reallocated";
        EXPECT_EQ(memcmp(value.m_Array.data(), before.data(), before.size() * sizeof(T)), 0) << name;
        EXPECT_EQ(value.m_Array.get_memory_label(), kMemGeometry) << name;
    }
}

TEST(DynamicArrayTransfer, BadCountsLeaveTheArrayUnchanged)
{
    // -1 must be caught as negative; taken as unsigned it would be a count of over four billion.
    ExpectBadCountRefused<int32_t>("negative count", -1, 16, {9, 8});
    // This many ints would need almost 8 GiB. The count has to be checked against the remaining
    // bytes before memory is asked for, which the unchanged data pointer confirms.
    ExpectBadCountRefused<int32_t>("huge count", 0x7FFFFFFF, 16, {9, 8});
    // The closest miss: five ints need 20 bytes and 16 are left.
    ExpectBadCountRefused<int32_t>("count one past the bytes", 5, 16, {9, 8});
    // The check has to count whole structures: 100 points of 8 bytes are 800 bytes, against 16 in
    // the stream.
    ExpectBadCountRefused<TestPoint>("structures beyond the bytes", 100, 16, {TestPoint{1, 2.0f}});
    // Twelve bytes per reference: two do not fit in twenty.
    ExpectBadCountRefused<PPtr<Object>>("references beyond the bytes", 2, 20, {PPtr<Object>(6)});
}

TEST(DynamicArrayTransfer, NativeReadBorrowsAResourceImage)
{
    const std::vector<uint8_t> imageBytes = ImageInts();
    TempFile imageFile(imageBytes);
    ResourceImage image(imageFile.path.c_str(), false);
    // The tests on addresses below compare against this pointer, so there is no point in going on
    // without a loaded image.
    ASSERT_NE(image.GetData(), nullptr);

    FixtureBytes stream;
    // With an image pending, the stream holds only a count and an offset where the elements would
    // be. The first array takes 8 bytes and the second, in its ordinary form, 12, so 20 bytes are
    // consumed.
    stream.Put(uint32_t(4)).Put(uint32_t(16)); // count and byte offset in the image
    stream.Put(int32_t(2)).Put(int32_t(5)).Put(int32_t(6));
    // Declared after image, so it is destroyed first and a borrowed array does not outlive the
    // memory it points into.
    TwoInts value;
    // Gives the array owned storage beforehand, which the read has to give up for the view.
    value.m_First.push_back(42);
    EXPECT_EQ(StreamRead<NativeStreamReader>(stream.bytes, value, 0, 16, &image), stream.bytes.size());
    EXPECT_FALSE(value.m_First.owns_data());
    // Equal addresses prove that nothing was copied: the array points straight into the image, 16
    // bytes in.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(value.m_First.data()), image.GetData() + 16);
    EXPECT_EQ(Items(value.m_First), (std::vector<int32_t>{4 * 0x01020304, 5 * 0x01020304, 6 * 0x01020304, 7 * 0x01020304}));
    EXPECT_TRUE(value.m_Second.owns_data()) << "the image applies to one array only";
    EXPECT_EQ(Items(value.m_Second), (std::vector<int32_t>{5, 6}));

    // Reading into a view again replaces it with owned memory; the image is never written.
    FixtureBytes again;
    // No image is pending this time, so both arrays are in the ordinary form: four elements, then
    // an empty second array.
    again.Put(int32_t(4)).Put(int32_t(-1)).Put(int32_t(-2)).Put(int32_t(-3)).Put(int32_t(-4));
    again.Put(int32_t(0));
    StreamRead<NativeStreamReader>(again.bytes, value);
    EXPECT_TRUE(value.m_First.owns_data());
    // A view owns no memory whose label could be kept, so the new storage takes the reader's.
    EXPECT_EQ(value.m_First.get_memory_label(), kMemBaseObject);
    EXPECT_EQ(Items(value.m_First), (std::vector<int32_t>{-1, -2, -3, -4}));
    // The array pointed into the image when this read began; writing the four new values in place
    // would have changed these bytes.
    EXPECT_EQ(memcmp(image.GetData(), imageBytes.data(), imageBytes.size()), 0);
}

TEST(DynamicArrayTransfer, ResourceImageArraysThatCannotBeBorrowed)
{
    const std::vector<uint8_t> imageBytes = ImageInts();
    TempFile imageFile(imageBytes);
    ResourceImage image(imageFile.path.c_str(), false);

    // A misaligned offset is copied into owned memory.
    {
        FixtureBytes stream;
        // Two ints at byte offset 2, which is no multiple of 4, so no int pointer may refer to
        // them. Image bytes 2 to 9 are copied instead. The last zero is the count of the empty
        // second array.
        stream.Put(uint32_t(2)).Put(uint32_t(2)).Put(int32_t(0));
        TwoInts value;
        StreamRead<NativeStreamReader>(stream.bytes, value, 0, 16, &image);
        EXPECT_TRUE(value.m_First.owns_data());
        ASSERT_EQ(value.m_First.size(), 2u);
        EXPECT_EQ(memcmp(value.m_First.data(), imageBytes.data() + 2, 8), 0);
    }
    // The swapped read copies the image's values and reverses each; the image stays as it is.
    {
        FixtureBytes stream(true);
        // Count and offset are themselves big-endian in this stream. Offset 4 selects image ints 1
        // and 2, 0x01020304 and 0x02040608, which arrive as 0x04030201 and 0x08060402. Reversing
        // them needs a copy, because the image must keep its bytes.
        stream.Put(uint32_t(2)).Put(uint32_t(4)).Put(int32_t(1)).Put(int32_t(7));
        TwoInts value;
        EXPECT_EQ(StreamRead<SwappedStreamReader>(stream.bytes, value, 0, 16, &image), stream.bytes.size());
        EXPECT_TRUE(value.m_First.owns_data());
        EXPECT_EQ(Items(value.m_First), (std::vector<int32_t>{SwapEndianBytes(0x01020304), SwapEndianBytes(2 * 0x01020304)}));
        EXPECT_EQ(Items(value.m_Second), std::vector<int32_t>{7});
        EXPECT_EQ(memcmp(image.GetData(), imageBytes.data(), imageBytes.size()), 0);
    }
    // Elements past the image's end are refused; the array keeps its contents.
    {
        FixtureBytes stream;
        // Five ints from offset 48 would end at 68, past the image's 64 bytes.
        stream.Put(uint32_t(5)).Put(uint32_t(48)).Put(int32_t(1)).Put(int32_t(7));
        TwoInts value;
        value.m_First.push_back(42);
        StdoutCapture log;
        StreamRead<NativeStreamReader>(stream.bytes, value, 0, 16, &image);
        EXPECT_NE(log.Take().find("couldn't be loaded!"), std::string::npos);
        EXPECT_EQ(Items(value.m_First), std::vector<int32_t>{42});
        // The refused array still consumed its count and offset, so the next one starts at the
        // right place.
        EXPECT_EQ(Items(value.m_Second), std::vector<int32_t>{7});
    }
    // Structures have no stored form in the image: count and offset are consumed, contents stay.
    {
        FixtureBytes stream;
        stream.Put(uint32_t(1)).Put(uint32_t(0));
        One<TestPoint> value;
        value.m_Array.push_back(TestPoint{3, 1.5f});
        // Exactly the count and the offset, 4 + 4 bytes: the stream position stays right even
        // though no element is loaded.
        EXPECT_EQ(StreamRead<NativeStreamReader>(stream.bytes, value, 0, 16, &image), 8u);
        EXPECT_EQ(PointItems(value.m_Array), (std::vector<std::pair<int32_t, float>>{{3, 1.5f}}));
    }
}

namespace
{
// The reference layout for the tree comparison. It must keep the same type string, field names and
// flags as DynamicForm, so that the container type is the only difference between the two.
template<class Element>
struct VectorForm
{
    std::vector<Element> m_Array;
    int32_t m_After = 0;
    static const char* GetTypeString() { return "Form"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same extra flag is passed in both forms, so the comparison also covers how a field's
        // flags end up on the nodes.
        transfer.Transfer(m_Array, "m_Array", 0x10);
        transfer.Transfer(m_After, "m_After");
    }
};

template<class Element>
struct DynamicForm
{
    dynamic_array<Element> m_Array;
    int32_t m_After = 0;
    static const char* GetTypeString() { return "Form"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Array, "m_Array", 0x10);
        transfer.Transfer(m_After, "m_After");
    }
};

// Builds both trees and compares them node by node, adding flags, array marks, levels and indices
// to the EqualLayout check. Data stored from a std::vector field can then be read into a
// dynamic_array and the other way round.
template<class Element>
void ExpectSameTreeAsVector(const char* what)
{
    VectorForm<Element> vectorForm;
    DynamicForm<Element> dynamicForm;
    TypeTree expected = BuildTree(vectorForm, "Form");
    TypeTree tree = BuildTree(dynamicForm, "Form");
    EXPECT_TRUE(tree.Root().EqualLayout(expected.Root())) << what;
    // Stops here when the counts differ, since the loop indexes both node lists with one counter.
    ASSERT_EQ(tree.GetNodes().size(), expected.GetNodes().size()) << what;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        const TypeTreeNode& a = tree.GetNodes()[i];
        const TypeTreeNode& b = expected.GetNodes()[i];
        EXPECT_EQ(a.m_MetaFlag, b.m_MetaFlag) << what << " node " << i;
        EXPECT_EQ(a.m_IsArray, b.m_IsArray) << what << " node " << i;
        EXPECT_EQ(a.m_Level, b.m_Level) << what << " node " << i;
        EXPECT_EQ(a.m_Index, b.m_Index) << what << " node " << i;
    }
    // The root's first child is m_Array itself. Its size is -1 because the number of elements
    // varies.
    TypeTreeIterator array = tree.Root().FirstChild();
    EXPECT_STREQ(array.GetTypeName(), "vector") << what;
    EXPECT_EQ(array.GetNode()->m_ByteSize, -1) << what;
}
} // namespace

TEST(DynamicArrayTransfer, TypeTreeIsTheVectorTree)
{
    ExpectSameTreeAsVector<int32_t>("int");
    ExpectSameTreeAsVector<TestPoint>("structure");
    ExpectSameTreeAsVector<PPtr<Object>>("reference");

    DynamicForm<PPtr<Object>> form;
    TypeTree tree = BuildTree(form, "Form");
    // The path runs from the field through its Array node to data, the node that describes one
    // element.
    TypeTreeIterator data = tree.Root().FindChildByPath("m_Array.Array.data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.GetTypeName(), "PPtr<Object>");
    EXPECT_STREQ(data.FirstChild().GetName(), "m_FileID");
    EXPECT_STREQ(data.FirstChild().NextSibling().GetTypeName(), "SInt64");
    // A 4-byte file ID and an 8-byte identifier with no padding between them, the same 12 bytes
    // per reference as in the streams above.
    EXPECT_EQ(data.GetNode()->m_ByteSize, 12);
}

namespace
{
// An older layout: a field since removed, element structures with an aligned tag, values stored
// as "int" and the fields in another order than the code asks for them.
struct OldPoint
{
    int16_t m_Tag = 0;
    float m_Y = 0;
    int32_t m_X = 0;
    // Same type name as the current structure, so that only the fields differ between the stored
    // and the requested layout.
    static const char* GetTypeString() { return "TestPoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tag, "m_Tag");
        // Pads the 2-byte tag to 4. A stored element therefore takes 12 bytes, tag and padding,
        // then m_Y, then m_X, and m_Y comes before m_X.
        transfer.Align();
        transfer.Transfer(m_Y, "m_Y");
        transfer.Transfer(m_X, "m_X");
    }
};

struct OldArrays
{
    int32_t m_Removed = 0;
    dynamic_array<OldPoint> m_Points;
    dynamic_array<int32_t> m_Values;
    dynamic_array<PPtr<Object>> m_Refs;
    dynamic_array<int16_t> m_Shorts;
    // Shares its type name with CurrentArrays: the two stand for one type at two points in time.
    static const char* GetTypeString() { return "Skewed"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Refs, "m_Refs");
        transfer.Transfer(m_Shorts, "m_Shorts");
        transfer.Align();
    }
};

// What the code asks for now: m_Refs comes first although it is stored fourth, m_Values is float
// where int was stored, and m_Removed is gone.
struct CurrentArrays
{
    dynamic_array<PPtr<Object>> m_Refs;
    dynamic_array<TestPoint> m_Points;
    dynamic_array<float> m_Values;
    dynamic_array<int16_t> m_Shorts;
    // Has no counterpart in the stored layout; the value 77 must survive the read.
    int32_t m_Missing = 77;
    static const char* GetTypeString() { return "Skewed"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Refs, "m_Refs");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Shorts, "m_Shorts");
        transfer.Align();
        transfer.Transfer(m_Missing, "m_Missing");
    }
};

// Plain values in the field order of OldPoint, used both to fill the old arrays and to build the
// stream by hand, so the two cannot drift apart.
struct OldPointValue
{
    int16_t tag;
    float y;
    int32_t x;
};
const OldPointValue kOldPoints[] = {{1, 0.5f, 4}, {2, 8.25f, -9}, {3, -1.5f, 100}};
const int32_t kOldValues[] = {1, -2, 300};
const InstanceID kOldRefs[] = {2, 0, 8};
const int16_t kOldShorts[] = {5, -6, 7};

FixtureBytes OldStream(bool bigEndian)
{
    FixtureBytes out(bigEndian);
    out.Put(int32_t(99));
    // The counts are written as 3 and must follow the tables above if those change length.
    out.Put(int32_t(3));
    for (const OldPointValue& point : kOldPoints)
        out.Put(point.tag).Align4().Put(point.y).Put(point.x);
    out.Put(int32_t(3));
    for (int32_t value : kOldValues)
        out.Put(value);
    out.Put(int32_t(3));
    for (InstanceID id : kOldRefs)
        out.Put(int32_t(id)).Put(int64_t(0));
    out.Put(int32_t(3));
    for (int16_t value : kOldShorts)
        out.Put(value);
    out.Align4();
    return out;
}
} // namespace

TEST(DynamicArrayTransfer, CheckedReadOfASkewedLayout)
{
    OldArrays old;
    // Built while the arrays are still empty, since the tree records types and fields and not
    // values.
    TypeTree stored = BuildTree(old, "Skewed");
    old.m_Removed = 99;
    for (const OldPointValue& point : kOldPoints)
        old.m_Points.push_back(OldPoint{point.tag, point.y, point.x});
    for (int32_t value : kOldValues)
        old.m_Values.push_back(value);
    for (InstanceID id : kOldRefs)
        old.m_Refs.push_back(PPtr<Object>(id));
    for (int16_t value : kOldShorts)
        old.m_Shorts.push_back(value);
    // Ties the hand-built stream to the writer for little-endian; the big-endian stream comes from
    // the same code with only the byte order changed.
    ASSERT_EQ(WriteFields(old), OldStream(false).bytes) << "the hand-built stream is the writer's";
    // Makes sure that the case is the intended one: the element node is marked as having alignment
    // inside, which each stored point needs for its padding after the tag.
    ASSERT_TRUE(stored.Root().FindChildByPath("m_Points.Array.data").GetNode()->m_MetaFlag & TransferMetaFlags::HasAlignedContent);

    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> bytes = OldStream(bigEndian).bytes;
        CurrentArrays current;
        current.m_Shorts = dynamic_array<int16_t>(kMemGeometry);
        // Room for eight shorts under another label; reading three must keep that label.
        current.m_Shorts.reserve(8);
        bool outOfBounds = false;
        // One stored tree serves both byte orders, and only the flag tells the reader to swap.
        CheckedRead(stored, bytes, current, bigEndian ? uint32_t(TransferFlags::SwapEndian) : 0u, 16, &outOfBounds);
        const char* what = bigEndian ? "big-endian" : "little-endian";
        EXPECT_FALSE(outOfBounds) << what;
        EXPECT_EQ(ReferenceItems(current.m_Refs), (std::vector<InstanceID>{2, 0, 8})) << what;
        // Fields are matched by name: the first stored element, tag 1, y 0.5, x 4, becomes {4,
        // 0.5}, with its tag and padding skipped.
        EXPECT_EQ(PointItems(current.m_Points), (std::vector<std::pair<int32_t, float>>{{4, 0.5f}, {-9, 8.25f}, {100, -1.5f}})) << what;
        EXPECT_EQ(Items(current.m_Values), (std::vector<float>{1.0f, -2.0f, 300.0f})) << what << ": each stored int converted";
        EXPECT_EQ(Items(current.m_Shorts), (std::vector<int16_t>{5, -6, 7})) << what;
        EXPECT_EQ(current.m_Missing, 77) << what;
        EXPECT_EQ(current.m_Refs.get_memory_label(), kMemBaseObject) << what;
        EXPECT_EQ(current.m_Shorts.get_memory_label(), kMemGeometry) << what;
    }
}

namespace
{
// Notes each visited reference with the flags in force and answers the same ID, so the visit
// changes nothing.
struct FlagRecorder : GenerateIDFunctor
{
    std::vector<std::pair<InstanceID, uint32_t>> visits;
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        visits.emplace_back(instanceID, metaFlags);
        return instanceID;
    }
};

// Puts a reference inside a structure, so that the flags of the outer array and of the inner field
// have to be combined.
struct Nested
{
    PPtr<Object> m_Inner;
    static const char* GetTypeString() { return "Nested"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Inner, "m_Inner", TransferMetaFlags::StrongReference);
    }
};

struct RemapArrays
{
    dynamic_array<PPtr<Object>> m_Strong;
    dynamic_array<Nested> m_Nested;
    dynamic_array<int32_t> m_Numbers;
    PPtr<Object> m_Weak;
    static const char* GetTypeString() { return "RemapArrays"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Strong, "m_Strong", TransferMetaFlags::StrongReference);
        transfer.Transfer(m_Nested, "m_Nested", 0x1);
        // Flagged like a reference although it holds ints; the flag alone must not cause its
        // numbers to be visited or remapped.
        transfer.Transfer(m_Numbers, "m_Numbers", TransferMetaFlags::StrongReference);
        transfer.Transfer(m_Weak, "m_Weak");
    }
};
} // namespace

TEST(DynamicArrayTransfer, RemapVisitsAndReplacesArrayReferences)
{
    RemapArrays arrays;
    arrays.m_Strong.push_back(PPtr<Object>(2));
    arrays.m_Strong.push_back(PPtr<Object>(4));
    arrays.m_Nested.push_back(Nested{PPtr<Object>(6)});
    arrays.m_Numbers.push_back(12);
    arrays.m_Weak = PPtr<Object>(8);

    FlagRecorder recorder;
    PPtrRemapper visit(0, false);
    visit.SetGenerateIDFunctor(&recorder);
    arrays.Transfer(visit);
    // Visits come in field order. The nested reference carries both its own 0x40 and the 0x1 of
    // the array around it, giving 0x41; m_Weak has no flags, and 12 from m_Numbers does not
    // appear.
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {{2, 0x40}, {4, 0x40}, {6, 0x41}, {8, 0}};
    EXPECT_EQ(recorder.visits, expected);
    // Flags added for an array or field must be taken off again on leaving it, or they would leak
    // into whatever follows.
    EXPECT_EQ(visit.GetMetaFlags(), 0u);

    // ID 4 has no entry and must stay 4. The entry for 12 is bait: it would turn m_Numbers into
    // 120 if ints were taken for references.
    RemapFunctorTempRemapTable table({{2, 20}, {6, 60}, {12, 120}});
    PPtrRemapper replace(0, true);
    replace.SetGenerateIDFunctor(&table);
    arrays.Transfer(replace);
    EXPECT_EQ(ReferenceItems(arrays.m_Strong), (std::vector<InstanceID>{20, 4}));
    EXPECT_EQ(arrays.m_Nested[0].m_Inner.GetInstanceID(), 60);
    EXPECT_EQ(Items(arrays.m_Numbers), std::vector<int32_t>{12}) << "numbers are not references";
}

TEST(DynamicArrayTransfer, CollectionFollowsStrongArrayReferences)
{
    TestLinkObject* a = ProduceLinkObject();
    TestLinkObject* b = ProduceLinkObject();
    TestLinkObject* weak = ProduceLinkObject();
    // b can be reached only through a, so finding it shows that the collector goes on into the
    // objects it collects.
    a->m_Strong = {PPtr<Object>(b)};

    RemapArrays arrays;
    arrays.m_Strong.push_back(PPtr<Object>(a));
    // a is referenced a second time here, yet the set holds it once. weak is missing from the
    // result because m_Weak is transferred without the strong flag.
    arrays.m_Nested.push_back(Nested{PPtr<Object>(a)});
    arrays.m_Weak = PPtr<Object>(weak);
    std::set<InstanceID> ids;
    IDCollectorFunctor collector(ids);
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&collector);
    arrays.Transfer(remapper);
    EXPECT_EQ(ids, (std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID()}));

    for (TestLinkObject* object : {a, b, weak})
        DestroySingleObject(object);
}

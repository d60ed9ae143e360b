/*
 * Checks that CheckedReader can fill today's structures from data stored under another layout.
 * Most tests follow one path: a stored structure's Transfer yields a type tree and bytes,
 * CheckedRead matches the fields of a second structure against that tree, and the results are
 * compared. Pairs such as SkewOld and SkewNew share a type name but differ in field order, types
 * or names. Two tests build the bytes by hand, for reversed byte order and for impossible counts.
 * Registered renames and the location converter are global, so they must be set before the read
 * that needs them.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/Serialization/RenamedFieldRegistry.h"

namespace
{
// The layout a file was written with...
struct SkewOld
{
    int32_t m_Count = 0;
    float m_Speed = 0;
    std::string m_Name;
    int16_t m_Small = 0;
    bool m_Flag = false;
    std::vector<std::string> m_Tags;
    // SkewNew does not ask for this one, so the reader has to step over it.
    int32_t m_Removed = 0;
    std::vector<TestPoint> m_Points;
    int32_t m_OldName = 0;
    std::map<std::string, int32_t> m_Table;
    TestReference m_Ref;
    // Stored as an integer but wanted as a float, which forces a conversion.
    int32_t m_AsFloat = 0;
    std::vector<uint8_t> m_Blob;
    static const char* GetTypeString() { return "SkewRecord"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Flag, "m_Flag");
        // Returns to a four-byte boundary after the two-byte and one-byte fields; the type tree
        // records this, and the reader has to honour it even when it visits the fields in another
        // order.
        transfer.Align();
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_OldName, "m_OldName");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_AsFloat, "m_AsFloat");
        // The blob is never resized here, so this structure serves as a source and not as a target
        // for reading.
        uint32_t size = uint32_t(m_Blob.size());
        transfer.TransferTypelessData(size, "m_Blob");
        transfer.TransferTypelessDataBytes(size, m_Blob.data());
    }
};

// ...and the layout of the code today: fields reordered, added, removed, converted and renamed.
struct SkewNew
{
    std::vector<TestPoint> m_Points;
    std::string m_Name;
    int64_t m_Small = 0;
    float m_AsFloat = 0;
    // A default other than zero shows that an absent field is left alone rather than cleared.
    int32_t m_Added = 99;
    int32_t m_NewName = 0;
    bool m_Flag = false;
    std::map<std::string, int32_t> m_Table;
    TestReference m_Ref;
    std::vector<std::string> m_Tags;
    int32_t m_Count = 0;
    float m_Speed = 0;
    std::vector<uint8_t> m_Blob;
    static const char* GetTypeString() { return "SkewRecord"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_AsFloat, "m_AsFloat");
        transfer.Transfer(m_Added, "m_Added");
        transfer.Transfer(m_NewName, "m_NewName");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Speed, "m_Speed");
        uint32_t size = uint32_t(m_Blob.size());
        transfer.TransferTypelessData(size, "m_Blob");
        // While reading, size comes back from the stored data, so the vector must grow to it
        // before the bytes are copied into its storage.
        if (transfer.IsReading())
            m_Blob.resize(size);
        transfer.TransferTypelessDataBytes(size, m_Blob.data());
    }
};

// Each field gets a value other than its default, so a field that was not read is noticed. The
// tags include an empty string and lengths that are not multiples of four, which exercises the
// padding.
SkewOld MakeOld()
{
    SkewOld old;
    old.m_Count = 17;
    old.m_Speed = 2.5f;
    old.m_Name = "hello";
    old.m_Small = -3;
    old.m_Flag = true;
    old.m_Tags = {"a", "bcdef", "", "ghijklmnop"};
    old.m_Removed = 1234;
    old.m_Points = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}};
    old.m_OldName = 77;
    old.m_Table = {{"one", 1}, {"three", 3}};
    old.m_Ref.m_InstanceID = 4242;
    old.m_AsFloat = -9;
    old.m_Blob = {9, 8, 7, 6, 5};
    return old;
}

// Fields named at run time, to store layouts that differ only in names and order.
struct NamedInts
{
    // Each pair is a field's name and value. The vector's order is the stored order, on which the
    // rename rules depend.
    std::vector<std::pair<std::string, int32_t>> fields;
    static const char* GetTypeString() { return "RenameProbe"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (auto& field : fields)
            transfer.Transfer(field.second, field.first.c_str());
    }
};

struct RenameProbe
{
    int32_t m_A = 0;
    int32_t m_B = 0;
    static const char* GetTypeString() { return "RenameProbe"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // m_A is looked up first, so the search for m_B starts from wherever m_A was found in the
        // stored order.
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
    }
};

struct VersionedRecord
{
    int32_t m_Value = 0;
    bool m_WasOld = false;
    bool m_WasCurrent = false;
    // A member rather than a constant, so a test can make the same class claim another version.
    int m_Version = 2;
    static const char* GetTypeString() { return "VersionedRecord"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Must come before the version queries, which compare the stored version with this one.
        transfer.SetVersion(m_Version);
        if (transfer.IsOldVersion(1))
        {
            m_WasOld = true;
            int16_t legacy = 0;
            transfer.Transfer(legacy, "m_Legacy");
            // The old layout held a tenth of today's value, so a stored 4 becomes 40.
            m_Value = legacy * 10;
        }
        else
            transfer.Transfer(m_Value, "m_Value");
        // The same template also runs for the tree builder and the stream writer, so the query is
        // compiled for CheckedReader alone.
        if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
            m_WasCurrent = transfer.IsCurrentVersion();
    }
};
struct LegacyStore
{
    // This class sets no version, so its layout counts as version 1 and selects the legacy branch
    // in VersionedRecord.
    int16_t m_Legacy = 4;
    static const char* GetTypeString() { return "VersionedRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Legacy, "m_Legacy");
    }
};

struct SwapStored
{
    // Neither this array nor the next is wanted by SwapWanted. The fields behind them can be
    // located only by reading the counts and passing over the elements.
    std::vector<int32_t> m_Skipped;
    std::vector<std::string> m_SkippedStrings;
    int16_t m_Short = 0;
    double m_Double = 0;
    uint64_t m_Wide = 0;
    bool m_Bool = false;
    static const char* GetTypeString() { return "Swapped"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Skipped, "m_Skipped");
        transfer.Transfer(m_SkippedStrings, "m_SkippedStrings");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_Bool, "m_Bool");
    }
};

struct SwapWanted
{
    int16_t m_Short = 0;
    double m_Double = 0;
    uint64_t m_Wide = 0;
    bool m_Bool = false;
    static const char* GetTypeString() { return "Swapped"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Fields are asked for in the reverse of their stored order, so no lookup can simply carry
        // on from the previous match.
        transfer.Transfer(m_Bool, "m_Bool");
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Short, "m_Short");
    }
};

struct CountedStored
{
    std::vector<std::string> m_Strings;
    std::vector<int32_t> m_Values;
    int32_t m_After = 0;
    static const char* GetTypeString() { return "Counted"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Strings, "m_Strings");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_After, "m_After");
    }
};

struct AfterOnly
{
    // Differs from both zero and the stored value, which tells a refused read apart from a field
    // that was not found.
    int32_t m_After = -4;
    static const char* GetTypeString() { return "Counted"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_After, "m_After");
    }
};

struct OldReference
{
    int32_t m_FileID = 1;
    // Only 32 bits wide, while the location converter takes a 64-bit path ID, so reading has to
    // widen it.
    int32_t m_PathID = -21;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

struct RefHolder
{
    OldReference m_Target;
    OldReference m_Empty{1, 0};
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Empty, "m_Empty");
    }
};

struct RefCurrent
{
    PPtr<Object> m_Target;
    // 55 must be replaced by 0, since the field is stored with path ID 0. The 77 below must
    // survive, since the stored layout has no such field.
    PPtr<Object> m_Empty{55};
    PPtr<Object> m_Missing{77};
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Empty, "m_Empty");
        transfer.Transfer(m_Missing, "m_Missing");
    }
};
} // namespace

TEST(CheckedReader, ReadsSameLayoutLikeTheStreamReader)
{
    TestRecord written;
    written.m_Name = "abcde";
    written.m_Enabled = true;
    written.m_Byte = 7;
    written.m_Values = {1, -2, 3};
    written.m_Tags = {"x", "yy"};
    written.m_Table = {{"k", 5}};
    written.m_Points = {{4, 4.5f}};
    written.m_Reference.m_InstanceID = 31;
    written.m_Big = -5000000000LL;
    written.m_Ratio = 0.125;
    TypeTree tree = BuildTree(written, TestRecord::GetTypeString());
    std::vector<uint8_t> bytes = WriteFields(written);

    TestRecord read;
    size_t consumed = CheckedRead(tree, bytes, read);
    EXPECT_EQ(consumed, bytes.size()) << "the last value read ends the stored bytes";
    EXPECT_EQ(read.m_Name, written.m_Name);
    EXPECT_TRUE(read.m_Enabled);
    EXPECT_EQ(read.m_Byte, 7);
    EXPECT_EQ(read.m_Values, written.m_Values);
    EXPECT_EQ(read.m_Tags, written.m_Tags);
    EXPECT_EQ(read.m_Table, written.m_Table);
    ASSERT_EQ(read.m_Points.size(), 1u);
    EXPECT_EQ(read.m_Points[0].m_X, 4);
    EXPECT_EQ(read.m_Points[0].m_Y, 4.5f);
    EXPECT_EQ(read.m_Reference.m_InstanceID, 31);
    EXPECT_EQ(read.m_Big, written.m_Big);
    EXPECT_EQ(read.m_Ratio, 0.125);
}

TEST(CheckedReader, VersionSkewReorderedAddedRemovedConvertedAndRenamedFields)
{
    RegisterRenamedField("SkewRecord", "m_OldName", "m_NewName");
    SkewOld old = MakeOld();
    TypeTree tree = BuildTree(old, SkewOld::GetTypeString());
    std::vector<uint8_t> bytes = WriteFields(old);

    // Blocks of 8 and 16 bytes make strings and arrays cross block ends, while 4096 holds the
    // whole object in one block. The result must not depend on the size.
    for (size_t blockSize : {size_t(8), size_t(16), size_t(4096)})
    {
        SkewNew read;
        // Six stale entries against four stored ones: the vector has to shrink and each remaining
        // string has to be replaced.
        read.m_Tags = {"stale", "stale", "stale", "stale", "stale", "stale"};
        // Starts as true so that false must be written by CheckedRead.
        bool outOfBounds = true;
        CheckedRead(tree, bytes, read, 0, blockSize, &outOfBounds);
        EXPECT_FALSE(outOfBounds);
        ASSERT_EQ(read.m_Points.size(), 3u);
        EXPECT_EQ(read.m_Points[2].m_X, 3);
        EXPECT_EQ(read.m_Points[2].m_Y, 3.5f);
        EXPECT_EQ(read.m_Name, "hello");
        EXPECT_EQ(read.m_Small, -3) << "SInt16 widened to SInt64 with its sign";
        EXPECT_EQ(read.m_AsFloat, -9.0f) << "int converted to float";
        EXPECT_EQ(read.m_Added, 99) << "a field the file lacks keeps its value";
        EXPECT_EQ(read.m_NewName, 77) << "found under its registered older name";
        EXPECT_TRUE(read.m_Flag);
        EXPECT_EQ(read.m_Table, old.m_Table);
        EXPECT_EQ(read.m_Ref.m_InstanceID, 4242);
        EXPECT_EQ(read.m_Tags, old.m_Tags);
        EXPECT_EQ(read.m_Count, 17);
        EXPECT_EQ(read.m_Speed, 2.5f);
        EXPECT_EQ(read.m_Blob, old.m_Blob);
    }
}

TEST(CheckedReader, BeginTransferResults)
{
    TestRecord record;
    TypeTree tree = BuildTree(record, TestRecord::GetTypeString());
    std::vector<uint8_t> bytes = WriteFields(record);
    MemoryBlocks blocks(bytes, 64);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // Opens the root; the lookups below are searched among its children.
    EXPECT_EQ(reader.BeginTransfer("Base", "TestRecord", nullptr, true), CheckedReader::kMatched);

    struct Lookup
    {
        const char* name;
        const char* type;
        bool composite;
        int result;
        bool converter;
    };
    const Lookup lookups[] = {
        {"m_Name", "string", false, CheckedReader::kMatched, false},
        // Aligned after: a fixed size, but not plain bytes.
        {"m_Byte", "UInt8", false, CheckedReader::kMatched, false},
        {"m_Byte", "int", false, CheckedReader::kNeedsConversion, true},
        {"m_Byte", "float", false, CheckedReader::kNeedsConversion, false},
        {"m_Name", "SomethingElse", true, CheckedReader::kMatched, false},
        {"m_Reference", "PPtr<Object>", true, CheckedReader::kMatchedFixedSize, false},
        {"m_Missing", "int", false, CheckedReader::kNotFound, false},
        // Behind the last match: only the full rescan finds it.
        {"m_Enabled", "bool", false, CheckedReader::kMatchedFixedSize, false},
    };
    // The rows share one reader, so their order matters: a search starts from the last match
    // before it falls back to the full scan.
    for (const Lookup& lookup : lookups)
    {
        CheckedReader::ConversionFunction converter = nullptr;
        int result = reader.BeginTransfer(lookup.name, lookup.type, &converter, lookup.composite);
        EXPECT_EQ(result, lookup.result) << lookup.name << " as " << lookup.type;
        // A needed conversion does not promise a converter: UInt8 to int supplies one, UInt8 to
        // float leaves the pointer null.
        EXPECT_EQ(converter != nullptr, lookup.converter) << lookup.name << " as " << lookup.type;
        // A field that was not found opens no level, so calling EndTransfer for it would close the
        // root instead.
        if (result != CheckedReader::kNotFound)
        {
            reader.EndTransfer();
            EXPECT_TRUE(reader.DidReadLastProperty());
        }
        else
            EXPECT_FALSE(reader.DidReadLastProperty());
    }

    // Vector elements with alignment inside them are not addressed by position.
    EXPECT_EQ(reader.BeginTransfer("m_Tags", "vector", nullptr, true), CheckedReader::kMatched);
    int32_t count = 0;
    ASSERT_TRUE(reader.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(reader.BeginTransfer("data", "string", nullptr, false), CheckedReader::kMatched);
    // The closing calls undo the opening ones in reverse: the element, the array, m_Tags and
    // finally the root.
    reader.EndTransfer();
    reader.EndArrayTransfer();
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCacheReader().End();
}

TEST(CheckedReader, RenamesApplyInStoredOrderAndOnlyOnTheFullScan)
{
    RegisterRenamedField("RenameProbe", "m_Old", "m_B");
    struct Case
    {
        std::vector<std::pair<std::string, int32_t>> stored;
        // In the fourth case m_A is the last stored field, so nothing follows it. The full scan
        // then starts at the front and meets m_Old with 2 before m_B with 3.
        int32_t expectedB;
    };
    const Case cases[] = {
        // Only the older name exists.
        {{{"m_A", 1}, {"m_Old", 2}}, 2},
        // The fast scan from m_A finds the current name before any older one is considered.
        {{{"m_Old", 2}, {"m_A", 1}, {"m_B", 3}}, 3},
        // The fast scan fails; the full scan takes whichever comes first in stored order.
        {{{"m_B", 3}, {"m_Old", 2}, {"m_A", 1}}, 3},
        {{{"m_Old", 2}, {"m_B", 3}, {"m_A", 1}}, 2},
        // Neither name: the field keeps its value.
        {{{"m_A", 1}, {"m_Other", 5}}, -1},
    };
    for (const Case& c : cases)
    {
        NamedInts stored{c.stored};
        TypeTree tree = BuildTree(stored, "RenameProbe");
        std::vector<uint8_t> bytes = WriteFields(stored);
        RenameProbe read;
        // Tells a field that kept its value apart from one that was read, as no case stores -1.
        read.m_B = -1;
        CheckedRead(tree, bytes, read);
        EXPECT_EQ(read.m_A, 1);
        EXPECT_EQ(read.m_B, c.expectedB) << "stored " << c.stored.size() << " fields starting with " << c.stored[0].first;
    }
    // Renames belong to their type name only.
    NamedInts stored{{{"m_A", 1}, {"m_Old", 2}}};
    TypeTree tree = BuildTree(stored, "RenameProbe");
    std::vector<uint8_t> bytes = WriteFields(stored);
    struct OtherProbe : RenameProbe
    {
        // Transfer is inherited unchanged, so the name is the sole difference. The tree still says
        // RenameProbe, which shows that the reading class's name selects the renames, not the
        // stored one.
        static const char* GetTypeString() { return "OtherProbe"; }
    } other;
    CheckedRead(tree, bytes, other);
    EXPECT_EQ(other.m_B, 0);
}

TEST(CheckedReader, VersionsSelectTheLayoutBranch)
{
    LegacyStore legacy;
    TypeTree oldTree = BuildTree(legacy, "VersionedRecord");
    VersionedRecord fromOld;
    CheckedRead(oldTree, WriteFields(legacy), fromOld);
    EXPECT_TRUE(fromOld.m_WasOld);
    EXPECT_FALSE(fromOld.m_WasCurrent);
    // The stored 4 goes through the legacy branch, which multiplies it by ten.
    EXPECT_EQ(fromOld.m_Value, 40);

    VersionedRecord current;
    current.m_Value = 12;
    TypeTree currentTree = BuildTree(current, "VersionedRecord");
    VersionedRecord fromCurrent;
    CheckedRead(currentTree, WriteFields(current), fromCurrent);
    EXPECT_FALSE(fromCurrent.m_WasOld);
    EXPECT_TRUE(fromCurrent.m_WasCurrent);
    EXPECT_EQ(fromCurrent.m_Value, 12);

    // A class that never sets a version is current for a stored version 1.
    VersionedRecord readUnversioned;
    readUnversioned.m_Version = 1;
    CheckedRead(oldTree, WriteFields(legacy), readUnversioned);
    EXPECT_TRUE(readUnversioned.m_WasCurrent);
}

// Hand-built big-endian data: every value and every count, also those only skipped, is reversed.
TEST(CheckedReader, SwappedDataReversesValuesAndSkippedCounts)
{
    SwapStored stored;
    // Only the layout is taken from this default object; the values come from the bytes below.
    TypeTree tree = BuildTree(stored, "Swapped");
    FixtureBytes big(true);
    // The skipped integers: a count of 2, then 5 and 6. Taken without reversal, the count would be
    // 0x02000000, or 33554432 elements, and the skip would leave the object.
    big.Put<int32_t>(2).Put<int32_t>(5).Put<int32_t>(6);
    // Two skipped strings: length 3 for "ab" with its terminator, one byte of padding, then length
    // 0. They end at byte 28, where m_Short begins.
    big.Put<int32_t>(2).Put<int32_t>(3).PutCString("ab").Align4().Put<int32_t>(0);
    big.Put<int16_t>(-300).Align4();
    big.Put<double>(1.5).Put<uint64_t>(0x0102030405060708ull).Put<uint8_t>(1);

    SwapWanted read;
    CheckedRead(tree, big.bytes, read, TransferFlags::SwapEndian);
    EXPECT_EQ(read.m_Short, -300);
    EXPECT_EQ(read.m_Double, 1.5);
    EXPECT_EQ(read.m_Wide, 0x0102030405060708ull);
    EXPECT_TRUE(read.m_Bool);
}

// Counts from the data are bounded by the object's bytes before anything is sized or skipped.
TEST(CheckedReader, ImpossibleCountsAreRefused)
{
    CountedStored stored;
    TypeTree tree = BuildTree(stored, "Counted");
    // After this count 12 bytes remain, enough for three integers, so 4 is the smallest count that
    // cannot fit. The largest positive value and -1 cover a size that overflows 32 bits and a
    // negative count.
    for (int32_t badCount : {0x7fffffff, -1, 4})
    {
        FixtureBytes bytes;
        bytes.Put<int32_t>(0).Put<int32_t>(badCount).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(9);
        CountedStored read;
        // Must survive: the count is refused before the vector is resized or cleared.
        read.m_Values = {5};
        read.m_After = -4;
        StdoutCapture log;
        bool outOfBounds = false;
        CheckedRead(tree, bytes.bytes, read, 0, 16, &outOfBounds);
        std::string text = log.Take();
        EXPECT_TRUE(outOfBounds) << badCount;
        EXPECT_NE(text.find("is corrupted"), std::string::npos) << badCount;
        EXPECT_EQ(read.m_Values, std::vector<int32_t>{5}) << "the field keeps its value for count " << badCount;
    }
    // Skipping an unread array with an impossible count stops at the object's end.
    FixtureBytes bytes;
    // The first number is the count of m_Strings, the other two read as string lengths 0 and 6.
    // The data ends long before that many strings, so the skip must stop there instead of looping
    // on.
    bytes.Put<int32_t>(0x40000000).Put<int32_t>(0).Put<int32_t>(6);
    AfterOnly after;
    StdoutCapture log;
    bool outOfBounds = false;
    CheckedRead(tree, bytes.bytes, after, 0, 16, &outOfBounds);
    EXPECT_TRUE(outOfBounds);
    // A field that was not found would have kept -4, so zero shows that it was located and its
    // read refused.
    EXPECT_EQ(after.m_After, 0) << "a refused read yields zero";
}

TEST(CheckedReader, ReferencesThroughFileLocations)
{
    class Locations : public SerializedLocationConverter
    {
    public:
        // Unused by this test, since OldReference stores its two integers as they are and reading
        // goes the other way.
        void InstanceIDToSerializedLocation(int32_t, int32_t& fileID, int64_t& pathID) override { fileID = 0, pathID = 0; }
        int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) override
        {
            // File ID 1 is the one known file. Doubling the path ID makes a converted reference
            // differ from the stored number: -21 becomes -42.
            return fileID == 1 ? int32_t(pathID * 2) : 0;
        }
    } locations;
    SetSerializedLocationConverter(&locations);

    // Older files store a 32-bit path ID.

    RefHolder stored;
    TypeTree tree = BuildTree(stored, "Holder");
    std::vector<uint8_t> bytes = WriteFields(stored);

    RefCurrent read;
    CheckedRead(tree, bytes, read, TransferFlags::FileReferences);
    // The converter is a local object registered globally, so it is removed as soon as the read is
    // done and before it goes out of scope.
    SetSerializedLocationConverter(nullptr);
    EXPECT_EQ(read.m_Target.GetInstanceID(), -42) << "the 32-bit path ID is sign-extended";
    EXPECT_EQ(read.m_Empty.GetInstanceID(), 0) << "path ID 0 reads as no object";
    EXPECT_EQ(read.m_Missing.GetInstanceID(), 77);

    // Without file references the file-ID slot holds the instance ID itself.
    RefCurrent plain;
    CheckedRead(tree, bytes, plain);
    // The stored file ID of m_Target is 1, and without the flag it is taken as it stands, with no
    // use of the path ID.
    EXPECT_EQ(plain.m_Target.GetInstanceID(), 1);
}

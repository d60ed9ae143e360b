/*
 * Drives the transfer methods of StreamedResource with small transfer objects that record or
 * supply the data. ByteWriter and ByteReader cover the binary form, StoredFieldsReader looks
 * fields up by name and type, and TreeRecorder logs the description of the layout. The binary
 * round trip works because writer and reader both align relative to the start of the buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/StreamedResource.h"

namespace
{
// Minimal stand-ins for the serialized-file passes, enough to pin the binary layout.
struct ByteWriter
{
    std::vector<uint8_t> bytes;
    void Append(const void* data, size_t size)
    {
        const uint8_t* in = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), in, in + size);
    }
    // Writes a four-byte length and the characters but no padding, so the code being tested has to
    // call Align itself. ByteReader::TransferString does its own aligning.
    void TransferString(std::string& text)
    {
        int32_t length = (int32_t)text.size();
        Append(&length, 4);
        Append(text.data(), text.size());
    }
    void Align() { while (bytes.size() % 4 != 0) bytes.push_back(0); }
    void TransferUInt64(uint64_t& value) { Append(&value, 8); }
};

struct ByteReader
{
    // A reference, so the vector must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t position = 0;
    bool swapped = false;
    template<class T> T Take()
    {
        T value;
        // Copied rather than read through a cast pointer, since an eight-byte number may start at
        // a multiple of four only: after an empty string it starts at 4.
        memcpy(&value, bytes.data() + position, sizeof(T));
        position += sizeof(T);
        if (swapped)
        {
            uint8_t* raw = reinterpret_cast<uint8_t*>(&value);
            std::reverse(raw, raw + sizeof(T));
        }
        return value;
    }
    void TransferString(std::string& text)
    {
        int32_t length = Take<int32_t>();
        text.assign(reinterpret_cast<const char*>(bytes.data() + position), length);
        position += length;
        Align();
    }
    // Rounds up to a multiple of four: 6 becomes 8, and 8 stays.
    void Align() { position = (position + 3) & ~size_t(3); }
    void TransferUInt64(uint64_t& value) { value = Take<uint64_t>(); }
};

// Plays a file whose stored fields may differ from the current ones. BeginTransfer returns 0 for a
// field that is not stored, 1 for a matching type, and -1 after handing out a conversion function.
struct StoredFieldsReader
{
    using ConversionFunction = void (*)(void*, StoredFieldsReader&);
    std::map<std::string, std::string> types;
    std::map<std::string, std::string> strings;
    std::map<std::string, uint64_t> numbers;
    std::string current;
    int BeginTransfer(const char* name, const char* type, ConversionFunction* conversion, bool)
    {
        auto it = types.find(name);
        if (it == types.end())
            return 0;
        // Remembered before the types are compared, because both the plain transfers and the
        // conversion look their value up by this name.
        current = name;
        if (it->second == type)
            return 1;
        *conversion = [](void* destination, StoredFieldsReader& reader) {
            *static_cast<uint64_t*>(destination) = reader.numbers[reader.current] * 10;
        };
        // The conversion multiplies by ten so that its use shows: a stored 7 arrives as 70, where
        // a plain transfer would give 7.
        return -1;
    }
    void EndTransfer() {}
    void TransferString(std::string& text) { text = strings[current]; }
    void TransferUInt64(uint64_t& value) { value = numbers[current]; }
};

// Logs one entry for each call: "+" and "[" open a field or an array, "-" and "]" close it, and
// the number at the end is the flags argument.
struct TreeRecorder
{
    std::vector<std::string> log;
    void BeginTransfer(const char* name, const char* type, void*, int flags) { log.push_back(std::string("+") + name + ":" + type + ":" + std::to_string(flags)); }
    void EndTransfer() { log.push_back("-"); }
    void BeginArrayTransfer(const char* name, const char* type, void*, int flags) { log.push_back(std::string("[") + name + ":" + type + ":" + std::to_string(flags)); }
    void EndArrayTransfer() { log.push_back("]"); }
    void SetByteSize(int size) { log.push_back("size" + std::to_string(size)); }
    void Align() { log.push_back("align"); }
};

TEST(StreamedResourceTests, BinaryLayoutPadsTheSourceToFourBytes)
{
    struct Row { const char* source; size_t totalBytes; };
    // The total is 4 for the length, the padded text, and 8 for each of the two numbers. "abcde"
    // pads to 8, giving 4 + 8 + 16 = 28, while "abcd" needs no padding and gives 24.
    const Row rows[] = {{"", 20}, {"abcde", 28}, {"abcd", 24}};
    for (const Row& row : rows)
    {
        StreamedResource resource;
        resource.m_Source = row.source;
        // Eight different bytes, so a shifted or reordered number cannot compare equal.
        resource.m_Offset = 0x1122334455667788ull;
        resource.m_Size = 42;
        ByteWriter writer;
        resource.TransferWrite(writer);
        ASSERT_EQ(writer.bytes.size(), row.totalBytes) << row.source;
        size_t padded = (strlen(row.source) + 3) & ~size_t(3);
        for (size_t i = 4 + strlen(row.source); i < 4 + padded; ++i)
            EXPECT_EQ(writer.bytes[i], 0) << row.source;

        StreamedResource back;
        ByteReader reader{writer.bytes};
        back.TransferRead(reader);
        EXPECT_TRUE(back == resource) << row.source;
    }
}

TEST(StreamedResourceTests, SwappedReadReversesLengthAndNumbers)
{
    // Most significant byte first: length 2, "ab", two bytes of padding, then 5 and 256 in eight
    // bytes each.
    std::vector<uint8_t> bytes = {0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 0};
    StreamedResource resource;
    ByteReader reader{bytes};
    reader.swapped = true;
    resource.TransferReadSwapped(reader);
    EXPECT_EQ(resource.m_Source, "ab");
    EXPECT_EQ(resource.m_Offset, 5u);
    EXPECT_EQ(resource.m_Size, 256u);
}

TEST(StreamedResourceTests, CheckedReadKeepsMissingFieldsAndConverts)
{
    StoredFieldsReader reader;
    // m_Size is left out, so its 99 must survive, and m_Offset has another type, which forces the
    // conversion.
    reader.types = {{"m_Source", "string"}, {"m_Offset", "UInt32"}};
    reader.strings["m_Source"] = "file.resS";
    reader.numbers["m_Offset"] = 7;
    StreamedResource resource;
    resource.m_Size = 99;
    resource.TransferChecked(reader);
    EXPECT_EQ(resource.m_Source, "file.resS");
    EXPECT_EQ(resource.m_Offset, 70u);
    EXPECT_EQ(resource.m_Size, 99u);
}

TEST(StreamedResourceTests, TypeTreeAndEquality)
{
    StreamedResource resource;
    TreeRecorder tree;
    resource.TransferTypeTree(tree);
    // The text is described as an array of one-byte elements, with the align after the array
    // closes, matching the padding in the binary form.
    EXPECT_EQ(tree.log, (std::vector<std::string>{
        "+m_Source:string:1", "[Array:Array:1", "+data:char:0", "size1", "-", "]", "align", "-",
        "+m_Offset:UInt64:1", "size8", "-", "+m_Size:UInt64:1", "size8", "-"}));

    StreamedResource a;
    a.m_Source = "s";
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Size = 1;
    EXPECT_FALSE(a == b);
}
}

/*
 * Checks the table of scalar type converters and the registry of renamed fields. For the
 * converters, Convert builds a one-field type tree, feeds the stored bytes through a CheckedReader
 * and runs whichever converter BeginTransfer hands back. The tests compare the output byte for
 * byte, count the registered pairs and replace one entry. The converter table is shared by all
 * tests in the process, so a test that changes it has to put the old entry back.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include <cmath>

#include "Runtime/Serialization/RenamedFieldRegistry.h"

namespace
{
// One stored field "v" of the stored type holding the bytes, converted to the expected type.
struct ConversionCase
{
    const char* storedType;
    std::vector<uint8_t> storedBytes;
    const char* expectedType;
    // For pairs without a conversion only the size of this vector matters, as it sets the size of
    // the destination.
    std::vector<uint8_t> expectedBytes;
};

template<class T>
std::vector<uint8_t> Bytes(T value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Runs the registered converter of the case over the stored bytes; empty when none is registered.
std::vector<uint8_t> Convert(const ConversionCase& c, bool bigEndian, bool* found)
{
    TypeTree tree;
    tree.SetNodeName(tree.Root(), "Base");
    tree.SetNodeTypeName(tree.Root(), "Holder");
    TypeTreeIterator field = tree.AddChild(tree.Root());
    tree.SetNodeName(field, "v");
    tree.SetNodeTypeName(field, c.storedType);
    tree.GetNode(field).m_ByteSize = int32_t(c.storedBytes.size());

    std::vector<uint8_t> data = c.storedBytes;
    // The data is one scalar, so reversing the whole buffer is the same as swapping its byte
    // order.
    if (bigEndian)
        std::reverse(data.begin(), data.end());
    MemoryBlocks blocks(data, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, data.size(), bigEndian ? uint32_t(TransferFlags::SwapEndian) : 0u, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, data.size());
    // The root has to be entered first, because "v" is looked up among its children; the two
    // EndTransfer calls below close the field and then the root.
    reader.BeginTransfer("Base", "Holder", nullptr, true);
    CheckedReader::ConversionFunction converter = nullptr;
    int result = reader.BeginTransfer("v", c.expectedType, &converter, false);
    // Equal names are read directly; their registered conversion is only reached by lookup.
    if (strcmp(c.storedType, c.expectedType) == 0)
        converter = FindTypeConverter(c.storedType, c.expectedType);
    else
        EXPECT_EQ(result, CheckedReader::kNeedsConversion) << c.storedType << " -> " << c.expectedType;
    // The fill pattern shows whether anything was written: with no converter the result is still
    // all 0xAB.
    std::vector<uint8_t> out(c.expectedBytes.size(), 0xAB);
    *found = converter != nullptr;
    if (converter != nullptr)
        converter(out.data(), reader);
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCacheReader().End();
    return out;
}
} // namespace

TEST(Converter, BuiltInConversions)
{
    // Widening follows the stored type's sign: int -1 becomes all ones in UInt64, while UInt8 0x80
    // becomes 128. Narrowing keeps the low bits, so 0x100000000 gives int 0, yet as a bool it
    // gives 1 because the whole value is tested. A stored bool of 2 is passed on as 2, not
    // normalised. 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216. A
    // double just above FLT_MAX rounds down to FLT_MAX, while 1e300 becomes infinity.
    const ConversionCase cases[] = {
        {"int", Bytes<int32_t>(-1), "UInt64", Bytes<uint64_t>(0xFFFFFFFFFFFFFFFFull)},
        {"unsigned int", Bytes<uint32_t>(0xFFFFFFFFu), "SInt64", Bytes<int64_t>(4294967295LL)},
        {"SInt16", Bytes<int16_t>(-2), "unsigned int", Bytes<uint32_t>(0xFFFFFFFEu)},
        {"UInt64", Bytes<uint64_t>(0x100000000ull), "bool", Bytes<uint8_t>(1)},
        {"UInt64", Bytes<uint64_t>(0x100000000ull), "int", Bytes<int32_t>(0)},
        {"UInt64", Bytes<uint64_t>(0x1234567890ABCDEFull), "UInt16", Bytes<uint16_t>(0xCDEF)},
        {"bool", Bytes<uint8_t>(2), "int", Bytes<int32_t>(2)},
        {"bool", Bytes<uint8_t>(2), "bool", Bytes<uint8_t>(2)},
        {"UInt8", Bytes<uint8_t>(0x80), "bool", Bytes<uint8_t>(1)},
        {"UInt8", Bytes<uint8_t>(0x80), "SInt16", Bytes<int16_t>(128)},
        {"SInt8", Bytes<int8_t>(-128), "SInt16", Bytes<int16_t>(-128)},
        {"SInt8", Bytes<int8_t>(-1), "UInt8", Bytes<uint8_t>(0xFF)},
        {"UInt16", Bytes<uint16_t>(0xFFFF), "int", Bytes<int32_t>(65535)},
        {"int", Bytes<int32_t>(16777217), "float", Bytes<float>(16777216.0f)},
        {"float", Bytes<float>(0.1f), "double", Bytes<double>(double(0.1f))},
        {"double", Bytes<double>(1e300), "float", Bytes<float>(INFINITY)},
        {"double", Bytes<double>(-1e300), "float", Bytes<float>(-INFINITY)},
        {"double", Bytes<double>(double(FLT_MAX) * (1 + 1e-9)), "float", Bytes<float>(FLT_MAX)},
        {"double", Bytes<double>(0.1), "float", Bytes<float>(0.1f)},
    };
    // The expected bytes are in host order for both passes, since swapping must happen before the
    // value is converted.
    for (bool bigEndian : {false, true})
    {
        for (const ConversionCase& c : cases)
        {
            bool found = false;
            std::vector<uint8_t> out = Convert(c, bigEndian, &found);
            ASSERT_TRUE(found) << c.storedType << " -> " << c.expectedType;
            EXPECT_EQ(out, c.expectedBytes) << c.storedType << " -> " << c.expectedType << (bigEndian ? " swapped" : "");
        }
    }
}

TEST(Converter, PairsWithoutConversion)
{
    // Each pair differs in name, so BeginTransfer still answers kNeedsConversion, but the
    // converter it hands back is null. UInt64 to int exists, while SInt64 to int does not.
    const ConversionCase cases[] = {
        {"SInt64", Bytes<int64_t>(5), "int", Bytes<int32_t>(0)},
        {"float", Bytes<float>(2.5f), "int", Bytes<int32_t>(0)},
        {"double", Bytes<double>(2.5), "UInt64", Bytes<uint64_t>(0)},
        {"SInt16", Bytes<int16_t>(3), "float", Bytes<float>(0)},
    };
    for (const ConversionCase& c : cases)
    {
        // Starts as true so that the check below proves Convert cleared it.
        bool found = true;
        std::vector<uint8_t> out = Convert(c, false, &found);
        EXPECT_FALSE(found) << c.storedType << " -> " << c.expectedType;
        EXPECT_EQ(out, std::vector<uint8_t>(c.expectedBytes.size(), 0xAB)) << "the destination keeps its value";
    }
}

TEST(Converter, TableHasEveryBuiltInPair)
{
    const char* integers[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    int registered = 0;
    for (const char* stored : integers)
        for (const char* expected : integers)
            registered += FindTypeConverter(stored, expected) != nullptr;
    for (auto pair : {std::pair{"float", "double"}, {"double", "float"}, {"int", "float"}})
        registered += FindTypeConverter(pair.first, pair.second) != nullptr;
    // The 9 x 9 names give 81 integer pairs, of which 72 are registered, plus the three
    // floating-point pairs. 72 matches eight stored types with nine targets each, their own type
    // included, and none for a stored SInt64.
    EXPECT_EQ(registered, 75);
    EXPECT_EQ(FindTypeConverter("SInt64", "UInt64"), nullptr);
}

TEST(Converter, RegisteringAPairAgainReplacesIt)
{
    // The lambda captures nothing, so it converts to a plain function pointer, which can be
    // compared with what the table returns.
    auto replacement = [](void* destination, CheckedReader&) {
        *static_cast<int32_t*>(destination) = 42;
        return true;
    };
    CheckedReader::ConversionFunction original = FindTypeConverter("UInt8", "int");
    RegisterTypeConverter("UInt8", "int", replacement);
    EXPECT_EQ(FindTypeConverter("UInt8", "int"), static_cast<CheckedReader::ConversionFunction>(replacement));
    // Later lookups in this process use the same table, so the original must go back in.
    RegisterTypeConverter("UInt8", "int", original);
    EXPECT_EQ(FindTypeConverter("UInt8", "int"), original);
}

TEST(RenamedFields, RegistryKeepsOneEntryPerName)
{
    for (bool owns : {false, true})
    {
        RenamedFieldRegistry registry(owns);
        registry.Add("MeshFilter", "m_LodMesh", "m_Mesh");
        // Same text at a different address: a size of 2 below shows that names are compared by
        // content, not by pointer.
        std::string copy = "m_LodMesh";
        registry.Add("MeshFilter", copy.c_str(), "m_Mesh");
        registry.Add("MeshFilter", "m_OlderMesh", "m_Mesh");
        const RenamedFieldRegistry::NameSet* names = RenamedFieldRegistry::Find(&registry, "MeshFilter", "m_Mesh");
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->size(), 2u);
        EXPECT_EQ(names->count("m_LodMesh"), 1u);
        EXPECT_EQ(RenamedFieldRegistry::Find(&registry, "MeshRenderer", "m_Mesh"), nullptr);
        // The lookup key is the current name; an older name is found only inside the returned set.
        EXPECT_EQ(RenamedFieldRegistry::Find(&registry, "MeshFilter", "m_LodMesh"), nullptr);
    }
    EXPECT_EQ(RenamedFieldRegistry::Find(nullptr, "MeshFilter", "m_Mesh"), nullptr);
}

TEST(RenamedFields, OwningRegistryCopiesOlderNames)
{
    RenamedFieldRegistry registry(true);
    std::string older = "m_Before";
    registry.Add("Thing", older.c_str(), "m_After");
    // Eight characters replace eight, so the text that was passed to Add is gone. Finding
    // "m_Before" afterwards requires the registry to hold its own copy.
    older = "xxxxxxxx";
    const RenamedFieldRegistry::NameSet* names = RenamedFieldRegistry::Find(&registry, "Thing", "m_After");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("m_Before"), 1u);
}

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialization/LightProbesLayout.h"

namespace
{
SerializedHash128 HashOf(uint8_t first)
{
    SerializedHash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(first + i);
    return hash;
}

// One tetrahedron, one hull ray, one probe set, two positions, a map with an unsorted duplicate key
// and one set of coefficients.
LightProbesData MakeProbes()
{
    LightProbesData probes;
    Tetrahedron tetrahedron;
    for (int i = 0; i < 4; ++i)
    {
        tetrahedron.indices[i] = i + 1;
        tetrahedron.neighbors[i] = -1 - i;
    }
    for (int i = 0; i < 12; ++i)
        tetrahedron.matrix.m_Data[i] = float(i);
    probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(tetrahedron);
    probes.m_Data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0.5f, -1.0f, 2.0f));
    ProbeSetIndex set;
    set.m_Hash = HashOf(0x10);
    set.m_Offset = 3;
    set.m_Size = 9;
    probes.m_Data.m_ProbeSets.push_back(set);
    probes.m_Data.m_Positions.push_back(Vector3f(1.0f, 2.0f, 3.0f));
    probes.m_Data.m_Positions.push_back(Vector3f(4.0f, 5.0f, 6.0f));
    probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.push_back({HashOf(0x40), 7});
    probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.push_back({HashOf(0x20), 8});
    probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.push_back({HashOf(0x40), 9});
    SerializedSphericalHarmonicsL2 coefficients;
    for (int i = 0; i < SerializedSphericalHarmonicsL2::kCoefficientCount; ++i)
        coefficients.sh[i] = float(i) * 0.25f;
    probes.m_BakedCoefficients.push_back(coefficients);
    return probes;
}

void PutHash(FixtureBytes& b, uint8_t first)
{
    for (int i = 0; i < 16; ++i)
        b.PutRaw({uint8_t(first + i)});
}

std::vector<uint8_t> ProbesBytes(bool bigEndian)
{
    FixtureBytes b(bigEndian);
    b.Put<int32_t>(1);
    for (int32_t value : {1, 2, 3, 4, -1, -2, -3, -4})
        b.Put<int32_t>(value);
    // Row by row out of column-by-column memory.
    for (float value : {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11})
        b.Put<float>(value);
    b.Put<int32_t>(1).Put<float>(0.5f).Put<float>(-1.0f).Put<float>(2.0f);
    b.Put<int32_t>(1);
    PutHash(b, 0x10);
    b.Put<int32_t>(3).Put<int32_t>(9);
    b.Put<int32_t>(2);
    for (float value : {1, 2, 3, 4, 5, 6})
        b.Put<float>(value);
    b.Put<int32_t>(3);
    PutHash(b, 0x40);
    b.Put<int32_t>(7);
    PutHash(b, 0x20);
    b.Put<int32_t>(8);
    PutHash(b, 0x40);
    b.Put<int32_t>(9);
    b.Put<int32_t>(1);
    for (int i = 0; i < SerializedSphericalHarmonicsL2::kCoefficientCount; ++i)
        b.Put<float>(float(i) * 0.25f);
    return b.bytes;
}

template<class Reader>
LightProbesData ReadProbes(const std::vector<uint8_t>& bytes, uint32_t flags)
{
    LightProbesData probes;
    bool outOfBounds = true;
    const size_t end = ReadWith<Reader>(
        bytes, flags, [&](Reader& reader) { probes.Transfer(reader); }, &outOfBounds);
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(end, bytes.size());
    return probes;
}

TEST(LightProbesLayout, MatrixIsStoredRowByRowFromColumnMemory)
{
    Matrix3x4f matrix;
    for (int i = 0; i < 12; ++i)
        matrix.m_Data[i] = float(i);
    FixtureBytes expected;
    for (float value : {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11})
        expected.Put<float>(value);
    EXPECT_EQ(WriteFields(matrix), expected.bytes);
    const TypeTree tree = BuildTree(matrix, "Matrix3x4f");
    EXPECT_EQ(tree.Root().GetNode()->m_ByteSize, 48);
    EXPECT_STREQ(tree.Root().FindChildByPath("e12").GetTypeName(), "float");
}

TEST(LightProbesLayout, WrittenStreamAndBothByteOrdersRead)
{
    LightProbesData probes = MakeProbes();
    EXPECT_EQ(WriteFields(probes), ProbesBytes(false));

    LightProbesData native = ReadProbes<NativeStreamReader>(ProbesBytes(false), 0);
    EXPECT_EQ(WriteFields(native), ProbesBytes(false));
    // The hash bytes are taken as they stand in either byte order.
    LightProbesData swapped = ReadProbes<SwappedStreamReader>(ProbesBytes(true), TransferFlags::SwapEndian);
    EXPECT_EQ(WriteFields(swapped), ProbesBytes(false));
    EXPECT_EQ(swapped.m_Data.m_ProbeSets[0].m_Hash.bytes[15], 0x1F);
    EXPECT_EQ(swapped.m_Data.m_Tetrahedralization.m_Tetrahedra[0].matrix.Get(2, 3), 11.0f);
}

TEST(LightProbesLayout, MapKeepsStoredOrderAndDuplicates)
{
    LightProbesData probes = MakeProbes();
    LightProbesData read = ReadProbes<NativeStreamReader>(WriteFields(probes), 0);
    const auto& map = read.m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].first.bytes[0], 0x40);
    EXPECT_EQ(map[1].first.bytes[0], 0x20);
    EXPECT_EQ(map[2].first.bytes[0], 0x40);
    EXPECT_EQ(map[2].second, 9);
}

struct ExpectedProbeNode
{
    const char* path;
    const char* type;
    int32_t byteSize;
};

TEST(LightProbesLayout, TypeTreeNamesEveryRecord)
{
    LightProbesData probes = MakeProbes();
    const TypeTree tree = BuildTree(probes, "LightProbes");
    const ExpectedProbeNode expected[] = {
        {"m_Data", "LightProbeData", -1},
        {"m_Data.m_Tetrahedralization", "ProbeSetTetrahedralization", -1},
        {"m_Data.m_Tetrahedralization.m_Tetrahedra", "vector", -1},
        {"m_Data.m_Tetrahedralization.m_Tetrahedra.Array.data", "Tetrahedron", 80},
        {"m_Data.m_Tetrahedralization.m_Tetrahedra.Array.data.neighbors[3]", "int", 4},
        {"m_Data.m_Tetrahedralization.m_Tetrahedra.Array.data.matrix", "Matrix3x4f", 48},
        {"m_Data.m_Tetrahedralization.m_HullRays.Array.data", "Vector3f", 12},
        {"m_Data.m_ProbeSets.Array.data", "ProbeSetIndex", 24},
        {"m_Data.m_ProbeSets.Array.data.m_Hash", "Hash128", 16},
        {"m_Data.m_ProbeSets.Array.data.m_Hash.bytes[15]", "UInt8", 1},
        {"m_Data.m_ProbeSets.Array.data.m_Size", "int", 4},
        {"m_Data.m_Positions", "vector", -1},
        {"m_Data.m_NonTetrahedralizedProbeSetIndexMap", "map", -1},
        {"m_Data.m_NonTetrahedralizedProbeSetIndexMap.Array.data", "pair", 20},
        {"m_Data.m_NonTetrahedralizedProbeSetIndexMap.Array.data.first", "Hash128", 16},
        {"m_Data.m_NonTetrahedralizedProbeSetIndexMap.Array.data.second", "int", 4},
        {"m_BakedCoefficients.Array.data", "SphericalHarmonicsL2", 108},
        {"m_BakedCoefficients.Array.data.sh[ 9]", "float", 4},
        {"m_BakedCoefficients.Array.data.sh[26]", "float", 4},
    };
    for (const ExpectedProbeNode& node : expected)
    {
        const TypeTreeIterator it = tree.Root().FindChildByPath(node.path);
        ASSERT_FALSE(it.IsNull()) << node.path;
        EXPECT_STREQ(it.GetTypeName(), node.type) << node.path;
        EXPECT_EQ(it.GetNode()->m_ByteSize, node.byteSize) << node.path;
    }
    EXPECT_EQ(tree.Root().FindChildByPath("m_Data.m_Positions.Array.data").GetNode()->m_MetaFlag & 0x200000, 0x200000u);
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
        EXPECT_EQ(tree.GetNodes()[i].m_MetaFlag & TransferMetaFlags::AlignAfter, 0u) << "node " << i;

    // Read back through the tree, in both byte orders.
    LightProbesData checked;
    CheckedRead(tree, ProbesBytes(false), checked);
    EXPECT_EQ(WriteFields(checked), ProbesBytes(false));
    LightProbesData checkedSwapped;
    CheckedRead(tree, ProbesBytes(true), checkedSwapped, TransferFlags::SwapEndian);
    EXPECT_EQ(WriteFields(checkedSwapped), ProbesBytes(false));
}
} // namespace

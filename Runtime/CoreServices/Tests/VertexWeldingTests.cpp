/*
 * Checks the merging of vertices that share a position and, where records are given, a matching
 * record. Both merge functions edit vertices and indices in place and fill a remap from old vertex
 * number to new. A table drives them through small helpers that copy between std::vector and
 * dynamic_array and compare floats by their bits. The last test checks that input which cannot be
 * welded is refused and left as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Math/VertexWelding.h"

namespace
{
template<class T>
dynamic_array<T> Array(const std::vector<T>& values)
{
    dynamic_array<T> array;
    for (const T& value : values)
        array.push_back(value);
    return array;
}

template<class T>
std::vector<T> Values(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// memcpy is the defined way to read a float's bits; a pointer cast would break the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Word 0 holds a float that is compared within a tolerance, while word 4 must match exactly. Word
// 1 can be set to show that it is ignored; the other words stay zero.
WeldAttributes Record(float word0, uint32_t word4, uint32_t word1 = 0)
{
    WeldAttributes record{};
    record.words[0] = Bits(word0);
    record.words[1] = word1;
    record.words[4] = word4;
    return record;
}

// Bit for bit, so NaN positions compare as stored.
bool SameBits(const std::vector<Vector3f>& a, const std::vector<Vector3f>& b)
{
    // With == a NaN would differ from itself and -0.0 would equal 0.0. The empty check keeps a
    // possibly null data pointer away from memcmp.
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Vector3f)) == 0);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct WeldCase
{
    const char* what;
    std::vector<Vector3f> vertices;
    // Left empty, it selects the merge by position alone.
    std::vector<WeldAttributes> attributes;
    std::vector<uint16_t> indices;
    // True when at least one vertex was dropped, not merely when the input was accepted.
    bool merged;
    std::vector<Vector3f> expectedVertices;
    // One entry for each original vertex, also filled when nothing merges.
    std::vector<uint16_t> expectedRemap;
    std::vector<uint16_t> expectedIndices;
};

TEST(VertexWelding, MergesWhatSharesAPositionAndARecord)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    // In the row with two equal positions, the third vertex goes to 0 and c moves from 3 to 2, so
    // the remap is 0 1 0 2 and the indices 0 1 2 2 3 1 become 0 1 0 0 2 1. In the row on the most
    // recent match, 1.5e-6 is too far from 0 to merge, while 0.75e-6 is within 1e-6 of both.
    const WeldCase cases[] = {
        {"empty", {}, {}, {}, false, {}, {}, {}},
        {"all distinct", {a, b, c}, {}, {0, 1, 2}, false, {a, b, c}, {0, 1, 2}, {0, 1, 2}},
        {"two equal positions", {a, b, a, c}, {}, {0, 1, 2, 2, 3, 1}, true, {a, b, c}, {0, 1, 0, 2}, {0, 1, 0, 0, 2, 1}},
        {"words 1 to 3 take no part", {a, a}, {Record(0.5f, 7), Record(0.5f, 7, 11)}, {1, 0}, true, {a}, {0, 0}, {0, 0}},
        // The third matches both kept vertices within the tolerance and goes to the later one.
        {"the most recent matching record", {a, a, a}, {Record(0.0f, 1), Record(1.5e-6f, 1), Record(0.75e-6f, 1)}, {2, 1, 0}, true, {a, a}, {0, 1, 1}, {1, 1, 0}},
        {"records differing in word 4", {a, a}, {Record(0.5f, 7), Record(0.5f, 8)}, {0, 1, 1}, false, {a, a}, {0, 1}, {0, 1, 1}},
        {"word 0 exactly 1e-6 apart", {a, a}, {Record(0.0f, 1), Record(1e-6f, 1)}, {1, 0, 1}, true, {a}, {0, 0}, {0, 0, 0}},
        {"word 0 farther apart", {a, a}, {Record(0.0f, 1), Record(1e-5f, 1)}, {1, 0, 1}, false, {a, a}, {0, 1}, {1, 0, 1}},
        {"NaN never merges", {Vector3f(kNaN, 0, 0), Vector3f(kNaN, 0, 0)}, {}, {0, 1, 1}, false, {Vector3f(kNaN, 0, 0), Vector3f(kNaN, 0, 0)}, {0, 1}, {0, 1, 1}},
        // The sign bit is masked out of the hash, so a signed zero meets its twin and compares equal.
        {"a signed zero", {Vector3f(0, 1, 1), Vector3f(-0.0f, 1, 1)}, {}, {1, 0}, true, {Vector3f(0, 1, 1)}, {0, 0}, {0, 0}},
    };
    for (const WeldCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        dynamic_array<Vector3f> vertices = Array(row.vertices);
        dynamic_array<WeldAttributes> attributes = Array(row.attributes);
        dynamic_array<uint16_t> indices = Array(row.indices);
        dynamic_array<uint16_t> remap;
        const bool merged = row.attributes.empty() ? MergeDuplicateVertexPositions(vertices, indices, remap)
                                                   : MergeDuplicateVertices(vertices, attributes, indices, remap);
        EXPECT_EQ(merged, row.merged);
        EXPECT_TRUE(SameBits(Values(vertices), row.expectedVertices));
        EXPECT_EQ(Values(remap), row.expectedRemap);
        EXPECT_EQ(Values(indices), row.expectedIndices);
        // The records must shrink together with the vertices, or the two arrays would no longer
        // line up.
        if (!row.attributes.empty())
            EXPECT_EQ(attributes.size(), row.expectedVertices.size());
    }
}

TEST(VertexWelding, InputThatCannotBeWeldedIsRefusedUnchanged)
{
    // An index past the vertices.
    dynamic_array<Vector3f> vertices = Array(std::vector<Vector3f>{Vector3f(1, 1, 1), Vector3f(1, 1, 1)});
    // Index 2 is out of range for two vertices. Those two are equal and would otherwise merge, so
    // an unchanged size shows that the refusal came before the edit.
    dynamic_array<uint16_t> indices = Array(std::vector<uint16_t>{0, 1, 2});
    dynamic_array<uint16_t> remap;
    EXPECT_FALSE(MergeDuplicateVertexPositions(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 2u);
    EXPECT_EQ(Values(indices), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(remap.empty());

    // More vertices than 16-bit entries can number.
    dynamic_array<Vector3f> many;
    // 65536 vertices use up the numbers 0 to 65535, and one more cannot be numbered. They share
    // one position and would weld down to a single vertex, so the limit applies to the input
    // count, not the result.
    many.resize(65537, Vector3f(0, 0, 0));
    dynamic_array<uint16_t> none;
    EXPECT_FALSE(MergeDuplicateVertexPositions(many, none, remap));
    EXPECT_EQ(many.size(), 65537u);
    EXPECT_TRUE(remap.empty());
}
} // namespace

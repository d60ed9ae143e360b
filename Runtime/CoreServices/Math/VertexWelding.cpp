/*
 * Merges equal vertices in one pass, using a hash table of chains over the vertices kept so far.
 * Input is validated before anything is modified; then vertices are compacted in place while remap
 * is filled, and the indices are rewritten last. The position-only entry point runs the same code
 * with an empty attribute array.
 */
#include "Runtime/CoreServices/Math/VertexWelding.h"

#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
// The highest index is then 65535, the largest a uint16_t holds.
const size_t kMaxWeldVertices = 65536;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float WordAsFloat(uint32_t word)
{
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

uint32_t BucketOf(const Vector3f& v, uint32_t mask)
{
    uint32_t h = FloatBits(v.x) + 11u * FloatBits(v.y) - 17u * FloatBits(v.z);
    // Clearing the top bit puts 0 and -0 in the same bucket, as SamePosition requires. Both
    // multipliers are odd, so a flipped sign bit changes only bit 31 of the sum.
    h &= 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}

bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    // Value comparison: a NaN never matches, and 0 matches -0.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameAttributes(const WeldAttributes& a, const WeldAttributes& b)
{
    // Words 4 to 7 compare as bits, so 0 and -0 differ there, unlike in word 0.
    return std::fabs(WordAsFloat(a.words[0]) - WordAsFloat(b.words[0])) <= 1e-6f && memcmp(a.words + 4, b.words + 4, 4 * sizeof(uint32_t)) == 0;
}
} // namespace

bool MergeDuplicateVertices(dynamic_array<Vector3f>& vertices, dynamic_array<WeldAttributes>& attributes,
                            dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = vertices.size();
    // 16-bit remap entries would wrap past 65,536 vertices, and an index past the vertices would
    // read outside the remap: such input is refused as it is.
    if (count > kMaxWeldVertices || (!attributes.empty() && attributes.size() != count))
        return false;
    for (uint16_t index : indices)
    {
        if (index >= count)
            return false;
    }

    // Rounds up to a power of two so that mask can select a bucket: 5 vertices give 8 buckets and
    // mask 7. An empty input still gets one.
    uint32_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    const uint32_t mask = buckets - 1;
    // One block holds both the bucket heads and the per-vertex links, so a single free releases
    // them.
    int32_t* table = static_cast<int32_t*>(ZOLVA_MALLOC(kMemNewDelete, (buckets + count) * sizeof(int32_t)));
    int32_t* heads = table;
    int32_t* links = table + buckets;
    for (uint32_t b = 0; b < buckets; ++b)
        heads[b] = -1;
    remap.resize(count);

    const bool withAttributes = !attributes.empty();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f position = vertices[i];
        const uint32_t bucket = BucketOf(position, mask);
        int32_t match = -1;
        // New entries go to the front of a chain, so the walk meets the latest kept vertex first.
        // k is a compacted number, always below kept.
        for (int32_t k = heads[bucket]; k >= 0; k = links[k])
        {
            if (SamePosition(vertices[size_t(k)], position) && (!withAttributes || SameAttributes(attributes[size_t(k)], attributes[i])))
            {
                match = k;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = uint16_t(match);
            continue;
        }
        // kept never exceeds i, so this cannot overwrite a vertex still to be visited.
        vertices[kept] = position;
        if (withAttributes)
            attributes[kept] = attributes[i];
        remap[i] = uint16_t(kept);
        links[kept] = heads[bucket];
        heads[bucket] = int32_t(kept);
        ++kept;
    }
    ZOLVA_FREE(kMemNewDelete, table);

    // Without a merge, each vertex was written back onto itself.
    if (kept == count)
        return false;
    vertices.resize(kept);
    if (withAttributes)
        attributes.resize(kept);
    // For vertices A, B, A, C, remap is 0, 1, 0, 2, so index 3 becomes 2.
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

bool MergeDuplicateVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    dynamic_array<WeldAttributes> noAttributes(kMemDynamicArray);
    return MergeDuplicateVertices(vertices, noAttributes, indices, remap);
}

/*
 * Turns a mesh's vertex channels, indices and skin into quantised bit vectors and back. The
 * position count fixes the vertex count, and an empty vector stands for an absent channel.
 * Directions keep only x, y and signs, and the rest is recomputed on the way back. Decompress
 * checks the counts with IsValid and decodes the skin into temporary memory before it touches the
 * mesh, so a corrupt record leaves the mesh as it was. Only then does it size the vertex storage
 * and fill it channel by channel.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Row 0 serves every level outside 1 to 3. From row 1 to row 3 no entry grows, so a higher level
// never spends more bits.
const CompressionBitSizes kCompressionBitSizes[4] = {
    {-1, -1, -1, -1}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

const int kTexCoordSets = 4;

template<class T>
dynamic_array<T> MakeTemp(size_t count)
{
    dynamic_array<T> array(kMemTempAlloc);
    array.resize(count, T());
    return array;
}

// Dimension of texture-coordinate set k as m_UVInfo or the fallback rule gives it; 0 when absent.
int TexCoordDimension(const CompressedMesh& compressed, int set, uint32_t vertexCount)
{
    if (compressed.m_UVInfo != 0)
    {
        // Each set has four bits: the bit of value 4 marks it present and the low two hold its
        // dimension less one. For 0x57, set 0 reads 7 and has 4 components, while set 1 reads 5
        // and has 2.
        const uint32_t nibble = (compressed.m_UVInfo >> (4 * set)) & 0xF;
        return (nibble & 4) != 0 ? int(nibble & 3) + 1 : 0;
    }
    if (set == 0)
        return compressed.m_UV.m_NumItems != 0 ? 2 : 0;
    // Without m_UVInfo a second set is recognised by the item count alone: 100 vertices need
    // exactly 400 items, two sets of two. The product is 64-bit so that it cannot wrap.
    if (set == 1)
        return compressed.m_UV.m_NumItems != 0 && uint64_t(compressed.m_UV.m_NumItems) == 4ull * vertexCount ? 2 : 0;
    return 0;
}

bool HoldsItems(const PackedBitVector& vector)
{
    return PackedBitVectorHoldsItems(vector.m_NumItems, vector.m_BitSize, vector.m_Data.size());
}

bool HoldsItems(const PackedBitVectorFloat& vector)
{
    return PackedBitVectorHoldsItems(vector.m_NumItems, vector.m_BitSize, vector.m_Data.size());
}

// Packs the x, y pairs of a float channel and the sign bits of the components from signFrom on.
void PackDirections(const Mesh& mesh, int channel, int dimension, PackedBitVectorFloat& pairs,
                    PackedBitVector& signs, int bits)
{
    const uint32_t n = mesh.GetVertexCount();
    const StridedChannel<const float> source = mesh.GetStridedChannelConst<float>(channel, kChannelFormatFloat, dimension);
    // Leaves both vectors empty, which Decompress takes to mean that the channel is absent.
    if (source.data == nullptr || n == 0)
        return;
    // Normals store one sign, for z; tangents store two, for z and w.
    const int signCount = dimension - 2;
    dynamic_array<float> xy = MakeTemp<float>(size_t(n) * 2);
    dynamic_array<uint32_t> signBits = MakeTemp<uint32_t>(size_t(n) * signCount);
    for (uint32_t v = 0; v < n; ++v)
    {
        const float* value = &source.At(v);
        xy[v * 2] = value[0];
        xy[v * 2 + 1] = value[1];
        // Zero is stored like a negative number, so a tangent w of 0 comes back as -1.
        for (int s = 0; s < signCount; ++s)
            signBits[v * signCount + s] = value[2 + s] > 0.0f ? 1u : 0u;
    }
    // One chunk per vertex: two floats, eight bytes apart from the next pair.
    pairs.PackFloats(xy.data(), 2, 8, int(n), bits, false);
    signs.PackInts(signBits.data(), int(signBits.size()));
}

// Rebuilds unit directions from their x, y pairs and z signs; tangents also take w from every
// second sign.
void UnpackDirections(Mesh& mesh, int channel, int dimension, const PackedBitVectorFloat& pairs,
                      const PackedBitVector& signs)
{
    const uint32_t n = mesh.GetVertexCount();
    if (n == 0)
        return;
    const int signCount = dimension - 2;
    dynamic_array<float> xy = MakeTemp<float>(size_t(n) * 2);
    // Sized by the stored count because UnpackInts writes that many. IsValid has already made sure
    // this is signCount per vertex, which the loop below relies on.
    dynamic_array<uint32_t> signBits = MakeTemp<uint32_t>(signs.m_NumItems);
    pairs.UnpackFloats(xy.data(), 2, 8, 0, int(n));
    signs.UnpackInts(signBits.data());
    const StridedChannel<float> target = mesh.GetStridedChannel<float>(channel, kChannelFormatFloat, dimension);
    for (uint32_t v = 0; v < n; ++v)
    {
        float x = xy[v * 2];
        float y = xy[v * 2 + 1];
        // The length is taken to be 1, so x = 0.6 and y = 0 give z = 0.8. Quantised values can
        // overshoot: 0.8 and 0.61 give -0.0121, which has no real root. In that case z stays 0 and
        // x, y are scaled back to length 1.
        const float zz = 1.0f - x * x - y * y;
        float z = 0.0f;
        if (zz >= 0.0f)
            z = std::sqrt(zz);
        else
        {
            const float length = std::sqrt(x * x + y * y);
            x /= length;
            y /= length;
        }
        if (signBits[v * signCount] == 0)
            z = -z;
        float* value = &target.At(v);
        value[0] = x;
        value[1] = y;
        value[2] = z;
        // Signs are interleaved per vertex, z then w, so w is the odd entry.
        if (signCount == 2)
            value[3] = signBits[v * 2 + 1] != 0 ? 1.0f : -1.0f;
    }
}

// Quantises each vertex's weights to 31sts: the weights a vertex stores total 31, and a fourth
// influence is stored as a bone alone, its weight implied.
void PackSkin(const dynamic_array<BoneInfluence4>& skin, PackedBitVector& weights, PackedBitVector& bones)
{
    dynamic_array<uint32_t> weightList(kMemTempAlloc);
    dynamic_array<uint32_t> boneList(kMemTempAlloc);
    for (const BoneInfluence4& influence : skin)
    {
        // Finds the last influence with a weight. A vertex with no weights at all keeps 0 here and
        // so still stores one weight and one bone, which the decoder needs to stay in step with
        // the vertices.
        int last = 0;
        for (int j = 3; j >= 1; --j)
        {
            if (influence.weight[j] != 0.0f)
            {
                last = j;
                break;
            }
        }
        uint32_t sum = 0;
        // Stops as soon as the sum reaches 31, because the decoder ends a vertex at that point;
        // influences after it are dropped.
        for (int j = 0; j < 3 && j <= last && sum <= 30; ++j)
        {
            // Rounds down, so weights that total 1 cannot add up to more than 31.
            const uint32_t q = uint32_t(influence.weight[j] * 31.0f);
            weightList.push_back(q);
            boneList.push_back(uint32_t(influence.boneIndex[j]));
            sum += q;
        }
        // What rounding lost goes to the last stored weight: 0.5 and 0.5 become 15 and 15, then 15
        // and 16. With four influences the gap is the fourth weight instead: 0.4, 0.3, 0.2 and 0.1
        // store 12, 9 and 6, leaving 4 for the fourth bone.
        if (last <= 2 && sum <= 30)
            weightList.back() += 31 - sum;
        else if (last == 3 && sum <= 30)
            boneList.push_back(uint32_t(influence.boneIndex[3]));
    }
    weights.PackInts(weightList.data(), int(weightList.size()));
    bones.PackInts(boneList.data(), int(boneList.size()));
}

// Decodes the weight and bone lists into one record per vertex; false when the lists run past
// the vertices or the bone list.
bool UnpackSkin(const PackedBitVector& weights, const PackedBitVector& bones, uint32_t vertexCount,
                dynamic_array<BoneInfluence4>& skin)
{
    // A vertex stores at most three weights and four bones. Checked before the lists are unpacked:
    // items of zero bits take no bytes, so a short record can claim billions of them.
    if (weights.m_NumItems > 3ull * vertexCount || bones.m_NumItems > 4ull * vertexCount)
        return false;
    dynamic_array<uint32_t> weightList = MakeTemp<uint32_t>(weights.m_NumItems);
    dynamic_array<uint32_t> boneList = MakeTemp<uint32_t>(bones.m_NumItems);
    weights.UnpackInts(weightList.data());
    bones.UnpackInts(boneList.data());
    skin.resize(vertexCount, BoneInfluence4{});
    uint32_t vertex = 0;
    uint32_t bone = 0;
    uint32_t slot = 0;
    uint32_t sum = 0;
    for (uint32_t q : weightList)
    {
        // Both lists are walked by what the weights say, so each step checks that a vertex and a
        // bone are still there.
        if (vertex >= vertexCount || bone >= boneList.size())
            return false;
        BoneInfluence4& influence = skin[vertex];
        influence.weight[slot] = float(double(q) / 31.0);
        influence.boneIndex[slot] = int32_t(boneList[bone++]);
        sum += q;
        // The total marks the end of a vertex, as no influence count is stored. The unused slots
        // are cleared.
        if (sum >= 31)
        {
            for (uint32_t rest = slot + 1; rest < 4; ++rest)
            {
                influence.weight[rest] = 0.0f;
                influence.boneIndex[rest] = 0;
            }
        }
        else if (slot == 2)
        {
            // Three weights short of 31 mean a fourth influence, which takes one more bone and the
            // remainder: 12, 9 and 6 leave 4 / 31.
            if (bone >= boneList.size())
                return false;
            influence.weight[3] = float(double(31 - sum) / 31.0);
            influence.boneIndex[3] = int32_t(boneList[bone++]);
        }
        else
        {
            // The vertex is unfinished, so the next weight goes to its next slot and the
            // per-vertex reset below is skipped.
            ++slot;
            continue;
        }
        ++vertex;
        slot = 0;
        sum = 0;
    }
    return true;
}
} // namespace

CompressionBitSizes GetCompressionBitSizes(int level)
{
    return level >= 1 && level <= 3 ? kCompressionBitSizes[level] : kCompressionBitSizes[0];
}

// Starts from an empty record because m_UVInfo is built up bit by bit and absent channels write
// nothing; anything left from an earlier mesh would be read back as a channel.
void CompressedMesh::Compress(const Mesh& mesh, const CompressionBitSizes& bits)
{
    *this = CompressedMesh();
    const uint32_t n = mesh.GetVertexCount();
    const SharedMeshData& shared = mesh.GetSharedMeshData();

    const StridedChannel<const float> positions =
        mesh.GetStridedChannelConst<float>(kShaderChannelVertex, kChannelFormatFloat, 3);
    // Packed straight from the vertex stream by its stride, without a temporary copy.
    if (positions.data != nullptr && n != 0)
        m_Vertices.PackFloats(positions.data, 3, int(positions.stride), int(n), bits.positions, false);

    // The index buffer is held as bytes, two per index, and is copied into a properly typed array
    // before packing.
    dynamic_array<uint16_t> indices = MakeTemp<uint16_t>(shared.m_IndexBuffer.size() / 2);
    if (!indices.empty())
        memcpy(indices.data(), shared.m_IndexBuffer.data(), indices.size() * 2);
    m_Triangles.PackInts16(indices.data(), int(indices.size()));

    dynamic_array<float> uvs(kMemTempAlloc);
    for (int set = 0; set < kTexCoordSets; ++set)
    {
        const int dimension = mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0 + set).dimension;
        if (dimension == 0)
            continue;
        // A two-component set 1 adds (1 | 4) << 4 = 0x50.
        m_UVInfo |= (uint32_t(dimension - 1) | 4u) << (4 * set);
        // Sets are appended whole, one after another, and packed together as a single chunk. With
        // 100 vertices and two components in set 0, the next set starts at item 200; Decompress
        // walks the sets in the same order.
        const size_t at = uvs.size();
        uvs.resize(at + size_t(n) * dimension, 0.0f);
        mesh.GetUVs(set, uvs.data() + at, dimension);
    }
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), int(uvs.size()), int(uvs.size() * sizeof(float)), 1, bits.uvs, true);

    PackDirections(mesh, kShaderChannelNormal, 3, m_Normals, m_NormalSigns, bits.normals);
    // Tangents share the bit size of the normals.
    PackDirections(mesh, kShaderChannelTangent, 4, m_Tangents, m_TangentSigns, bits.normals);

    if (mesh.GetVertexData().GetChannel(kShaderChannelColor).dimension != 0 && n != 0)
    {
        dynamic_array<ColorRGBA> colors = MakeTemp<ColorRGBA>(n);
        mesh.GetColors(colors.data());
        m_FloatColors.PackFloats(&colors[0].r, 4, sizeof(ColorRGBA), int(n), bits.colors, false);
    }

    if (!shared.m_Skin.empty())
        PackSkin(shared.m_Skin, m_Weights, m_BoneIndices);
}

bool CompressedMesh::IsValid() const
{
    // Every other count is judged against the vertex count found here, so the positions have to
    // form whole triples.
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t n = m_Vertices.m_NumItems / 3;
    // The limits bound what Decompress will allocate, whatever the record claims.
    if (n > kMaxVertices || m_Triangles.m_NumItems > kMaxIndices)
        return false;
    // 100 vertices need 200 normal items and 100 signs. Tangents need 200 items and 200 signs, as
    // each also stores the sign of w.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 &&
        (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != m_Tangents.m_NumItems))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    uint64_t uvItems = 0;
    for (int set = 0; set < kTexCoordSets; ++set)
        uvItems += uint64_t(TexCoordDimension(*this, set, uint32_t(n))) * n;
    // The sets may use fewer items than are stored but never more, since Decompress reads n items
    // per component for each set.
    if (uvItems > m_UV.m_NumItems)
        return false;
    // The counts agree with each other by now; this checks that each vector's bytes can supply the
    // items it counts.
    return HoldsItems(m_Vertices) && HoldsItems(m_UV) && HoldsItems(m_Normals) && HoldsItems(m_Tangents) &&
           HoldsItems(m_Weights) && HoldsItems(m_NormalSigns) && HoldsItems(m_TangentSigns) &&
           HoldsItems(m_FloatColors) && HoldsItems(m_BoneIndices) && HoldsItems(m_Triangles);
}

void CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t n = m_Vertices.m_NumItems / 3;
    dynamic_array<BoneInfluence4> skin(kMemTempAlloc);
    // The skin lists can be judged only by decoding them, so that happens here, ahead of the first
    // change to the mesh.
    if (!IsValid() || (m_Weights.m_NumItems != 0 && !UnpackSkin(m_Weights, m_BoneIndices, n, skin)))
    {
        ErrorString("Corrupt compressed mesh");
        return;
    }

    // Comes before any write, and before the reference to the shared data is taken, so that the
    // changes below go to this mesh's own data.
    mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedData;
    shared.m_IndexBuffer.resize(size_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.UnpackInts16(reinterpret_cast<uint16_t*>(shared.m_IndexBuffer.data()));

    VertexChannelFormatAndDimension formats[kShaderChannelCount];
    // Starts from the default formats and overrides only the texture coordinate dimensions and,
    // where needed, the colour format.
    memcpy(formats, kDefaultVertexChannelFormats, sizeof(formats));
    uint32_t channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    for (int set = 0; set < kTexCoordSets; ++set)
    {
        const int dimension = TexCoordDimension(*this, set, n);
        if (dimension == 0)
            continue;
        channels |= 1u << (kShaderChannelTexCoord0 + set);
        formats[kShaderChannelTexCoord0 + set].dimension = uint8_t(dimension);
    }
    // The packed start and range give the lowest and highest component stored. Start 0 with range
    // 2.5 does not fit byte colours and needs floats; start 0.1 with range 0.8 fits bytes.
    const bool floatColors =
        m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        if (floatColors)
            formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }
    // Has to come before any channel is fetched below, as it sets the layout and storage those
    // views point into.
    mesh.ResizeVerticesWithFormats(n, channels, channels, formats);
    mesh.UnswizzleColors(false);

    if (m_Vertices.m_NumItems != 0)
    {
        const StridedChannel<float> positions = mesh.GetStridedChannel<float>(kShaderChannelVertex, kChannelFormatFloat, 3);
        m_Vertices.UnpackFloats(positions.data, 3, int(positions.stride), 0, -1);
    }
    int uvItem = 0;
    for (int set = 0; set < kTexCoordSets && n != 0; ++set)
    {
        const int dimension = TexCoordDimension(*this, set, n);
        if (dimension == 0)
            continue;
        const StridedChannel<float> uv =
            mesh.GetStridedChannel<float>(kShaderChannelTexCoord0 + set, kChannelFormatFloat, dimension);
        // Reads this set's slice of the shared chunk; uvItem then moves on by dimension * n items
        // to the next set.
        m_UV.UnpackFloats(uv.data, dimension, int(uv.stride), uvItem, int(n));
        uvItem += dimension * int(n);
    }
    if (m_Normals.m_NumItems != 0)
        UnpackDirections(mesh, kShaderChannelNormal, 3, m_Normals, m_NormalSigns);
    if (m_Tangents.m_NumItems != 0)
        UnpackDirections(mesh, kShaderChannelTangent, 4, m_Tangents, m_TangentSigns);

    if (m_FloatColors.m_NumItems != 0)
    {
        if (floatColors)
        {
            const StridedChannel<float> colors = mesh.GetStridedChannel<float>(kShaderChannelColor, kChannelFormatFloat, 4);
            m_FloatColors.UnpackFloats(colors.data, 4, int(colors.stride), 0, int(n));
        }
        else
        {
            // Byte colours cannot be unpacked in place, so the floats go to a temporary list and
            // are converted one vertex at a time.
            dynamic_array<ColorRGBA> values = MakeTemp<ColorRGBA>(n);
            m_FloatColors.UnpackFloats(&values[0].r, 4, sizeof(ColorRGBA), 0, int(n));
            const StridedChannel<ColorRGBA32> colors =
                mesh.GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
            for (uint32_t v = 0; v < n; ++v)
                ColorRGBA32::FromFloat(colors.At(v), values[v]);
            // Done only after the byte colours are written; float colours skip this step.
            mesh.SwizzleColorsForDevice(true);
        }
    }

    // Copied out of temporary memory now that the vertex data is in place.
    if (m_Weights.m_NumItems != 0)
        shared.m_Skin.assign(skin.begin(), skin.end());
    // Comes last, once the indices, channels and skin are all in place.
    mesh.SetChannelsDirty(mesh.GetChannelMask(), true);
}

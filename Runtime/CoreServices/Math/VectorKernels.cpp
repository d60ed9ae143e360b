/*
 * Multiplies matrices and pushes packed vertex streams through them for batching, sprites and
 * skinning. Matrices are column-major: row r, column c sits at index r + c * 4, with the
 * translation at 12 to 14. The vertex loops share small point and direction helpers, and templates
 * fix each vertex layout at compile time so the loops carry no layout branches. Callers pick an
 * instance through the two function tables or the three sprite wrappers. Streams are read and
 * written as bytes through memcpy or unaligned loads, so they need no float alignment.
 */
#include "Runtime/CoreServices/Math/VectorKernels.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/CoreServices/Math/Matrix4x4.h"

void CopyMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst)
{
    // memmove, unlike memcpy, stays defined when src and dst are the same matrix.
    std::memmove(dst.m_Data, src.m_Data, sizeof(dst.m_Data));
}

void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst)
{
    // Built in a temporary because writing straight into dst would destroy elements still to be
    // read when dst is src.
    Matrix4x4f t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m_Data[c + r * 4] = src.m_Data[r + c * 4];
    dst = t;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const float* A = a.m_Data;
    const float* B = b.m_Data;
    // Holds the whole product until the end, which is what lets out be a or b.
    float result[16];
    // Column c of the product is the columns of a weighted by column c of b.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[r + c * 4] = A[r] * B[c * 4] + A[r + 4] * B[c * 4 + 1] + A[r + 8] * B[c * 4 + 2] + A[r + 12] * B[c * 4 + 3];
    std::memcpy(out.m_Data, result, sizeof(result));
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    // Pairs are handled in ascending order, and each product is finished before its store, so out
    // may be the array a or b itself. An out shifted forward into either input would overwrite
    // elements not yet read.
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a[i], b[i], out[i]);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // base * a[i] is kept here, so a[i] is no longer needed when out[i] is stored. base is
        // read again on each pass and must therefore not be an element of out.
        Matrix4x4f temp;
        MultiplyMatrices4x4(base, a[i], temp);
        MultiplyMatrices4x4(temp, b[i], out[i]);
    }
}

namespace
{
// Applies the top three rows with an implied w of 1. The bottom row is ignored and there is no
// perspective divide, so the matrix is expected to be affine.
inline void TransformPoint(const float* m, const float* p, float* out)
{
    // Copied first so that out may be the same array as p.
    float x = p[0], y = p[1], z = p[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// Stores the position read at in, transformed by m, at out; returns the byte after it.
inline uint8_t* WriteTransformedPosition(const float* m, const uint8_t* in, uint8_t* out)
{
    float position[3];
    std::memcpy(position, in, sizeof(position));
    float transformed[3];
    TransformPoint(m, position, transformed);
    std::memcpy(out, transformed, sizeof(transformed));
    return out + sizeof(transformed);
}

// Leaves out the translation at m[12] to m[14], because moving an object must not turn its
// normals. Scale does carry through: a matrix scaling by 2 turns a unit direction into one of
// length 2.
inline void TransformDirection(const float* m, const float* d, float* out)
{
    float x = d[0], y = d[1], z = d[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}

// Group and ExtraBytes decide at compile time which blocks exist. With Group 2 and 4 extra bytes,
// the output has the position at 0, normal at 12, extra at 24 and tangent at 28, for 44 bytes per
// vertex.
template<int Group, size_t ExtraBytes>
void TransformVerticesKernel(const void* src, const void* srcEnd, const void* extraSrc, const Matrix4x4f& matrix,
                             void* dst, size_t srcStride, const void* tangentSrc)
{
    const float* m = matrix.m_Data;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* extra = static_cast<const uint8_t*>(extraSrc);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangentSrc);
    uint8_t* out = static_cast<uint8_t*>(dst);
    // The test is for equality, so a range that is not a whole number of strides would step past
    // end.
    while (in != end)
    {
        out = WriteTransformedPosition(m, in, out);
        if constexpr (Group >= 1)
        {
            float normal[3];
            // The source normal must directly follow the 12-byte position.
            std::memcpy(normal, in + 12, sizeof(normal));
            float transformed[3];
            TransformDirection(m, normal, transformed);
            std::memcpy(out, transformed, 12);
            out += 12;
        }
        // extra is read and advanced only in this branch, so extraSrc is never dereferenced when
        // ExtraBytes is 0.
        if constexpr (ExtraBytes > 0)
        {
            std::memcpy(out, extra, ExtraBytes);
            out += ExtraBytes;
            extra += srcStride;
        }
        if constexpr (Group == 2)
        {
            float t[4];
            std::memcpy(t, tangent, sizeof(t));
            float transformed[3];
            TransformDirection(m, t, transformed);
            std::memcpy(out, transformed, 12);
            // w goes across untouched: it is not part of the direction, and the matrix must not
            // alter it.
            std::memcpy(out + 12, &t[3], 4);
            out += 16;
            tangent += srcStride;
        }
        in += srcStride;
    }
}

// Entry i copies 4 * i extra bytes, which lets callers index by size / 4; 12 bytes is entry 3.
template<int Group>
constexpr TransformVerticesFunc kGroup[kTransformVerticesExtraSizes] = {
    TransformVerticesKernel<Group, 0>, TransformVerticesKernel<Group, 4>, TransformVerticesKernel<Group, 8>,
    TransformVerticesKernel<Group, 12>, TransformVerticesKernel<Group, 16>, TransformVerticesKernel<Group, 20>};

enum SpriteLayout
{
    kSpritePlain,
    kSpriteNormal,
    kSpriteNormalTangent
};

// Each 20-byte input vertex grows to 24, 36 or 52 bytes, so dst must not overlap src: in place,
// even the 24-byte layout would overwrite the first 4 bytes of the next vertex before it is read.
template<SpriteLayout Layout>
void TransformSpriteVertices(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    const float* m = matrix.m_Data;
    // Normal and tangent depend on the matrix alone, so they are computed once and repeated for
    // each vertex. They keep any scale the matrix columns have.
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    uint8_t* out = static_cast<uint8_t*>(dst);
#if defined(__SSE2__)
    // One 16-byte load per vertex (position and the first uv component) and the products summed in
    // the portable order, so the results are the portable ones bit for bit.
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    float normalAndColor[4] = {normal[0], normal[1], normal[2], 0.0f};
    // The colour's bits are copied, not converted to a float value, so that one 16-byte store can
    // write normal and colour together.
    std::memcpy(&normalAndColor[3], &color, 4);
    const __m128 normalColor = _mm_loadu_ps(normalAndColor);
    const __m128 tangentVector = _mm_loadu_ps(tangent);
    while (in != end)
    {
        // Reads bytes 0 to 15 of a 20-byte vertex, so even the last load stays inside the source.
        // The fourth lane is texture data and is never used as a factor.
        const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(in));
        __m128 r = _mm_mul_ps(c0, _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)));
        r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2))));
        r = _mm_add_ps(r, c3);
        if constexpr (Layout == kSpritePlain)
        {
            // The colour overwrites the position store's fourth lane.
            _mm_storeu_ps(reinterpret_cast<float*>(out), r);
            std::memcpy(out + 12, &color, 4);
            // The uv pair starts at byte 12 of the input and lands behind the colour at byte 16.
            std::memcpy(out + 16, in + 12, 8);
            out += 24;
        }
        else
        {
            // The second store overwrites the first one's fourth lane.
            _mm_storeu_ps(reinterpret_cast<float*>(out), r);
            // Covers bytes 12 to 27: the normal up to 23, then the colour at 24, leaving the uv to
            // start at 28.
            _mm_storeu_ps(reinterpret_cast<float*>(out + 12), normalColor);
            std::memcpy(out + 28, in + 12, 8);
            if constexpr (Layout == kSpriteNormalTangent)
            {
                // Fills bytes 36 to 51, the exact end of the 52-byte vertex, so nothing is written
                // beyond it.
                _mm_storeu_ps(reinterpret_cast<float*>(out + 36), tangentVector);
                out += 52;
            }
            else
                out += 36;
        }
        in += 20;
    }
#else
    while (in != end)
    {
        out = WriteTransformedPosition(m, in, out);
        if constexpr (Layout != kSpritePlain)
        {
            std::memcpy(out, normal, 12);
            out += 12;
        }
        std::memcpy(out, &color, 4);
        std::memcpy(out + 4, in + 12, 8);
        out += 12;
        if constexpr (Layout == kSpriteNormalTangent)
        {
            std::memcpy(out, tangent, 16);
            out += 16;
        }
        in += 20;
    }
#endif
}

// Builds one vertex's matrix and returns the position of the next influence record, which is how
// the caller steps through records of 4, 16 or 32 bytes. Bone indices are not checked and must lie
// within bones.
template<SkinBoneCount Bones>
const uint8_t* BlendBoneMatrix(const Matrix4x4f* bones, const uint8_t* influence, float* blended)
{
    if constexpr (Bones == kSkinOneBone)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        // A single bone has no weight, so its matrix is copied whole.
        std::memcpy(blended, bones[index].m_Data, 64);
        return influence + 4;
    }
    else
    {
        using Record = std::conditional_t<Bones == kSkinTwoBones, BoneInfluence2, BoneInfluence4>;
        constexpr int kCount = Bones == kSkinTwoBones ? 2 : 4;
        Record record;
        std::memcpy(&record, influence, sizeof(record));
        // The first bone assigns and the later ones add, so blended needs no clearing. With
        // weights 0.75 and 0.25 and x translations 4 and 8, element 12 becomes 3 + 2 = 5. Weights
        // that do not sum to 1 scale the result.
        for (int e = 0; e < 16; ++e)
            blended[e] = bones[record.boneIndex[0]].m_Data[e] * record.weight[0];
        for (int k = 1; k < kCount; ++k)
            for (int e = 0; e < 16; ++e)
                blended[e] += bones[record.boneIndex[k]].m_Data[e] * record.weight[k];
        return influence + sizeof(Record);
    }
}

template<SkinBoneCount Bones, SkinChannels Channels>
void SkinVerticesKernel(const Matrix4x4f* boneMatrices, const void* src, const void* srcEnd, const void* influences,
                        void* dst)
{
    // Input and output share this size, and it is also the stride: position 3 floats, normal 3,
    // tangent 4.
    constexpr size_t kVertexSize = Channels == kSkinPosition ? 12 : Channels == kSkinPositionNormal ? 24
                                                                                                    : 40;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (in != end)
    {
        float m[16];
        influence = BlendBoneMatrix<Bones>(boneMatrices, influence, m);
        float vertex[10];
        // The vertex is copied out before anything is stored, so dst may be exactly src.
        std::memcpy(vertex, in, kVertexSize);
        float result[10];
        TransformPoint(m, vertex, result);
        // Offsets here count floats: the normal starts at float 3 (byte 12) and the tangent at
        // float 6 (byte 24).
        if constexpr (Channels != kSkinPosition)
            TransformDirection(m, vertex + 3, result + 3);
        if constexpr (Channels == kSkinPositionNormalTangent)
        {
            TransformDirection(m, vertex + 6, result + 6);
            result[9] = vertex[9];
        }
        std::memcpy(out, result, kVertexSize);
        in += kVertexSize;
        out += kVertexSize;
    }
}

// Columns must follow the order of SkinChannels, since callers index with that enum.
template<SkinBoneCount Bones>
constexpr SkinVerticesFunc kSkinRow[kSkinChannelKinds] = {SkinVerticesKernel<Bones, kSkinPosition>,
                                                          SkinVerticesKernel<Bones, kSkinPositionNormal>,
                                                          SkinVerticesKernel<Bones, kSkinPositionNormalTangent>};
} // namespace

// Rows are groups 0 to 2 and columns extra bytes / 4, so [1][2] writes position, normal and 8
// extra bytes.
const TransformVerticesFunc kTransformVertices[kTransformVerticesGroups][kTransformVerticesExtraSizes] = {
    {kGroup<0>[0], kGroup<0>[1], kGroup<0>[2], kGroup<0>[3], kGroup<0>[4], kGroup<0>[5]},
    {kGroup<1>[0], kGroup<1>[1], kGroup<1>[2], kGroup<1>[3], kGroup<1>[4], kGroup<1>[5]},
    {kGroup<2>[0], kGroup<2>[1], kGroup<2>[2], kGroup<2>[3], kGroup<2>[4], kGroup<2>[5]}};

void TransformPoints3(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    TransformSpriteVertices<kSpritePlain>(src, srcEnd, matrix, dst, color);
}

void TransformPoints3WithNormal(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                uint32_t color)
{
    TransformSpriteVertices<kSpriteNormal>(src, srcEnd, matrix, dst, color);
}

void TransformPoints3WithNormalTangent(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                       uint32_t color)
{
    TransformSpriteVertices<kSpriteNormalTangent>(src, srcEnd, matrix, dst, color);
}

// Rows must follow SkinBoneCount: a mismatched row would read influence records with the wrong
// size.
const SkinVerticesFunc kSkinVertices[kSkinBoneCountKinds][kSkinChannelKinds] = {
    {kSkinRow<kSkinOneBone>[0], kSkinRow<kSkinOneBone>[1], kSkinRow<kSkinOneBone>[2]},
    {kSkinRow<kSkinTwoBones>[0], kSkinRow<kSkinTwoBones>[1], kSkinRow<kSkinTwoBones>[2]},
    {kSkinRow<kSkinFourBones>[0], kSkinRow<kSkinFourBones>[1], kSkinRow<kSkinFourBones>[2]}};

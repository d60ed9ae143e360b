#include "Runtime/Meshes/Renderers/LineBuilder.h"

#include <bit>
#include <cmath>
#include <climits>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Strips build with 256-bit vector code where the processor has it.
#define ZOLVA_LINE_STRIP_WIDE 1
#endif

namespace
{
// Position, colour and first texture coordinate.
constexpr uint32_t kLineStripChannels = 13;

// The colour at t between two colours, each channel blended in floats and packed back.
ColorRGBA32 BlendColors(ColorRGBA32 start, ColorRGBA32 end, float t)
{
    const float s = 1.0f - t;
    const ColorRGBA blended(s * start.r / 255.0f + t * end.r / 255.0f, s * start.g / 255.0f + t * end.g / 255.0f,
                            s * start.b / 255.0f + t * end.b / 255.0f, s * start.a / 255.0f + t * end.a / 255.0f);
    ColorRGBA32 packed;
    ColorRGBA32::FromFloat(packed, blended);
    return packed;
}
} // namespace

namespace
{
// The colour's word (red in the low byte): on a little-endian machine its four bytes as they lie,
// read and written whole.
uint32_t LoadColorWord(const ColorRGBA32& color)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        uint32_t word;
        std::memcpy(&word, &color, sizeof(word));
        return word;
    }
    else
        return color.AsWord();
}

ColorRGBA32 ColorFromWord(uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        ColorRGBA32 color;
        std::memcpy(&color, &word, sizeof(word));
        return color;
    }
    else
        return ColorRGBA32::FromWord(word);
}
} // namespace

ColorRGBA32 SampleColorTable(const ColorRGBA32* table, uint32_t position)
{
    const uint32_t k = position >> 16;
    const uint32_t f = (position >> 8) & 0xFFu;
    const uint32_t c0 = LoadColorWord(table[k]);
    const uint32_t c1 = LoadColorWord(table[k + 1]);
    const uint32_t low = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f + (c0 & 0xFF00FF00u)) & 0xFF00FF00u;
    return ColorFromWord(low | high);
}

namespace
{
constexpr size_t kBlock = 64;

// One block's points in camera space (with the point after the block, when there is one) and
// their side directions across the view, one array per coordinate, for the portable steps.
struct StripBlock
{
    alignas(32) float px[kBlock + 16];
    alignas(32) float py[kBlock + 16];
    alignas(32) float pz[kBlock + 16];
    alignas(32) float sideX[kBlock + 8];
    alignas(32) float sideY[kBlock + 8];
};

// The side of a strip's last point, from the segment before it, when a block ends the strip.
struct LastSide
{
    bool present;
    float x, y;
};

// What every point of one strip shares, copied out of the parameters: the vertex stores could
// otherwise alias them.
struct StripConstants
{
    Matrix4x4f toCamera;
    const ColorRGBA32* colorTable;
    ColorRGBA32 startColor, endColor;
    float startWidth, endWidth;
    size_t count;
    float last;
};

// The steps of a block as plain loops over arrays, which the compiler turns into vector code
// where it can.
struct PortableSteps
{
    using Block = StripBlock;
    static constexpr size_t kBlockPoints = kBlock;

    explicit PortableSteps(const StripConstants& strip_) : strip(strip_) {}

    // The bounds grow point by point from the bounds output's box.
    struct Bounds
    {
        Vector3f low, high;
    };
    Bounds StartBounds(const MinMaxAABB& box) const { return Bounds{box.m_Min, box.m_Max}; }

    // Camera-space points, growing the bounds by the world points as they are read.
    void Transform(const Vector3f* points, size_t count, size_t, StripBlock& block, Bounds& bounds) const
    {
        const float* const m = strip.toCamera.m_Data;
        for (size_t j = 0; j < count; ++j)
        {
            const Vector3f& v = points[j];
            bounds.low = Min(bounds.low, v);
            bounds.high = Max(bounds.high, v);
            block.px[j] = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
            block.py[j] = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
            block.pz[j] = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        }
    }
    void FinishBounds(const Bounds& grown, const Vector3f*, MinMaxAABB& bounds) const
    {
        bounds.m_Min = grown.low;
        bounds.m_Max = grown.high;
    }

    // The x and y of p x d, d the direction towards each point's successor (or the last side,
    // for the strip's last point); widths, uvs and colours from each point's place along the
    // strip, and its two vertices.
    void Write(StripBlock& block, size_t begin, size_t n, const LastSide& lastSide, LineStripVertex* out) const
    {
        for (size_t j = 0; j < n - (lastSide.present ? 1 : 0); ++j)
        {
            const float dx = block.px[j] - block.px[j + 1], dy = block.py[j] - block.py[j + 1],
                        dz = block.pz[j] - block.pz[j + 1];
            block.sideX[j] = block.py[j] * dz - block.pz[j] * dy;
            block.sideY[j] = block.pz[j] * dx - block.px[j] * dz;
        }
        if (lastSide.present)
        {
            block.sideX[n - 1] = lastSide.x;
            block.sideY[n - 1] = lastSide.y;
        }
        float halfWidth[kBlock], t[kBlock];
        for (size_t j = 0; j < n; ++j)
        {
            const float lengthSquared = block.sideX[j] * block.sideX[j] + block.sideY[j] * block.sideY[j];
            const float inverse = lengthSquared != 0.0f ? 1.0f / std::sqrt(lengthSquared) : 1.0f;
            block.sideX[j] *= inverse;
            block.sideY[j] *= inverse;
            t[j] = float(begin + j) / strip.last;
            halfWidth[j] = ((1.0f - t[j]) * strip.startWidth + t[j] * strip.endWidth) * 0.5f;
        }
        for (size_t j = 0; j < n; ++j)
        {
            const ColorRGBA32 color = strip.colorTable != nullptr
                                          ? SampleColorTable(strip.colorTable, uint32_t(t[j] * 262143.0f))
                                          : BlendColors(strip.startColor, strip.endColor, t[j]);
            const float dx = block.sideX[j] * halfWidth[j], dy = block.sideY[j] * halfWidth[j];
            const float px = block.px[j], py = block.py[j], pz = block.pz[j];
            out[0] = LineStripVertex{Vector3f(px - dx, py - dy, pz), color, Vector2f(t[j], 1.0f)};
            out[1] = LineStripVertex{Vector3f(px + dx, py + dy, pz), color, Vector2f(t[j], 0.0f)};
            out += 2;
        }
    }

    const StripConstants& strip;
};

#if defined(ZOLVA_LINE_STRIP_WIDE)
// The bounds as the wide code grows them: per lane the lowest and highest coordinates, and the
// latest place along the strip (1 for the first point, 0 for none) of a point with a zero
// coordinate, or all ones once a NaN came by.
struct WideBounds
{
    __m256 lowX, lowY, lowZ, highX, highY, highZ;
    __m256i marks;
};
constexpr uint32_t kUnorderedMark = 0xFFFFFFFFu;

// A block's points in camera space for the wide code, which keeps the sides in its lanes: twice
// the portable block's points in fewer bytes (1,728). Whole groups of eight are computed, so
// the arrays run past the block.
constexpr size_t kWideBlock = 128;
struct WideBlock
{
    alignas(32) float px[kWideBlock + 16];
    alignas(32) float py[kWideBlock + 16];
    alignas(32) float pz[kWideBlock + 16];
};

// The same steps eight points at a time in 256-bit lanes, doing the portable operations in the
// portable order (and no fused multiply-add), so that both give the same bits.
struct WideSteps
{
    using Bounds = WideBounds;
    using Block = WideBlock;
    static constexpr size_t kBlockPoints = kWideBlock;

    __attribute__((target("avx2"))) explicit WideSteps(const StripConstants& strip_);

    // The lanes start empty: the bounds output's box joins them at the end.
    __attribute__((target("avx2"))) WideBounds StartBounds(const MinMaxAABB&) const;
    __attribute__((target("avx2"))) void Transform(const Vector3f* points, size_t count, size_t begin, WideBlock& block,
                                                   WideBounds& bounds) const;
    __attribute__((target("avx2"))) void FinishBounds(const WideBounds& lanes, const Vector3f* points, MinMaxAABB& bounds) const;
    __attribute__((target("avx2"))) void Write(WideBlock& block, size_t begin, size_t n, const LastSide& lastSide,
                                               LineStripVertex* out) const;
    // The start-to-end colour blend at eight places.
    __attribute__((target("avx2"), always_inline)) inline __m256i BlendColorLanes(__m256 t) const;

    const StripConstants& strip;
    // The camera matrix's entries but its bottom row, each in every lane.
    __m256 matrix[15];
    // The colour table's blend with what depends only on the interval hoisted, interval k in
    // lane k: entry k's masked halves and the differences towards entry k + 1.
    __m256i lowBase, lowStep, highBase, highStep;
};

WideSteps::WideSteps(const StripConstants& strip_) : strip(strip_)
{
    for (int k = 0; k < 15; ++k)
        if (k % 4 != 3)
            matrix[k] = _mm256_set1_ps(strip.toCamera.m_Data[k]);
    // Entries 0 to 3 and 1 to 4 as they lie (red in the low byte on these little-endian
    // processors); the lanes past the intervals stay zero.
    __m128i c0 = _mm_setzero_si128(), c1 = _mm_setzero_si128();
    if (strip.colorTable != nullptr)
    {
        c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strip.colorTable));
        c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strip.colorTable + 1));
    }
    const __m128i lowMask = _mm_set1_epi32(0x00FF00FF), highMask = _mm_set1_epi32(int(0xFF00FF00u));
    lowBase = _mm256_zextsi128_si256(_mm_and_si128(c0, lowMask));
    lowStep = _mm256_zextsi128_si256(_mm_sub_epi32(_mm_and_si128(c1, lowMask), _mm_and_si128(c0, lowMask)));
    highBase = _mm256_zextsi128_si256(_mm_and_si128(c0, highMask));
    highStep = _mm256_zextsi128_si256(
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(c1, 8), lowMask), _mm_srli_epi32(_mm_and_si128(c0, highMask), 8)));
}

namespace
{
// Points j to j + 7 to camera space, from twenty-four floats at p, growing the bounds lanes by
// them; place holds the lanes' places along the strip.
__attribute__((target("avx2"), always_inline)) inline void TransformGroup(const __m256* m, const float* p, WideBlock& block,
                                                                          size_t j, WideBounds& bounds, __m256i place)
{
    // Points j to j + 3 in the low halves and j + 4 to j + 7 in the high ones, taken apart into
    // coordinates within each half.
    const __m256 l0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 12), 1);
    const __m256 l1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p + 16), 1);
    const __m256 l2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 8)), _mm_loadu_ps(p + 20), 1);
    const __m256 xy23 = _mm256_shuffle_ps(l1, l2, _MM_SHUFFLE(2, 1, 3, 2));
    const __m256 yz01 = _mm256_shuffle_ps(l0, l1, _MM_SHUFFLE(1, 0, 2, 1));
    const __m256 x = _mm256_shuffle_ps(l0, xy23, _MM_SHUFFLE(2, 0, 3, 0));
    const __m256 y = _mm256_shuffle_ps(yz01, xy23, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 z = _mm256_shuffle_ps(yz01, l2, _MM_SHUFFLE(3, 0, 3, 1));

    bounds.lowX = _mm256_min_ps(bounds.lowX, x);
    bounds.lowY = _mm256_min_ps(bounds.lowY, y);
    bounds.lowZ = _mm256_min_ps(bounds.lowZ, z);
    bounds.highX = _mm256_max_ps(bounds.highX, x);
    bounds.highY = _mm256_max_ps(bounds.highY, y);
    bounds.highZ = _mm256_max_ps(bounds.highZ, z);
    // The coordinates' product is NaN for a NaN coordinate (or a zero times an infinity, which
    // only costs the point-by-point bounds) and zero for a zero coordinate (or an underflow,
    // which only costs a look at the points).
    const __m256 product = _mm256_mul_ps(_mm256_mul_ps(x, y), z);
    const __m256 zeros = _mm256_cmp_ps(product, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 unordered = _mm256_cmp_ps(product, product, _CMP_UNORD_Q);
    bounds.marks = _mm256_max_epu32(bounds.marks, _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(zeros), place),
                                                                  _mm256_castps_si256(unordered)));

    _mm256_storeu_ps(block.px + j, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[0], x),
                                                                             _mm256_mul_ps(m[4], y)),
                                                               _mm256_mul_ps(m[8], z)),
                                                 m[12]));
    _mm256_storeu_ps(block.py + j, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[1], x),
                                                                             _mm256_mul_ps(m[5], y)),
                                                               _mm256_mul_ps(m[9], z)),
                                                 m[13]));
    _mm256_storeu_ps(block.pz + j, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[2], x),
                                                                             _mm256_mul_ps(m[6], y)),
                                                               _mm256_mul_ps(m[10], z)),
                                                 m[14]));
}

// The lowest lane of each of x, y and z in lanes 0 to 2 (3 holds no value), and the highest.
__attribute__((target("avx2"))) __m128 LowestLanes(__m256 x, __m256 y, __m256 z)
{
    const __m128 a = _mm_min_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1));
    const __m128 b = _mm_min_ps(_mm256_castps256_ps128(y), _mm256_extractf128_ps(y, 1));
    const __m128 c = _mm_min_ps(_mm256_castps256_ps128(z), _mm256_extractf128_ps(z, 1));
    // (a0 b0 a1 b1) against (a2 b2 a3 b3), then the pairs' halves.
    const __m128 ab = _mm_min_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));
    const __m128 cc = _mm_min_ps(_mm_unpacklo_ps(c, c), _mm_unpackhi_ps(c, c));
    return _mm_min_ps(_mm_movelh_ps(ab, cc), _mm_movehl_ps(cc, ab));
}
__attribute__((target("avx2"))) __m128 HighestLanes(__m256 x, __m256 y, __m256 z)
{
    const __m128 a = _mm_max_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1));
    const __m128 b = _mm_max_ps(_mm256_castps256_ps128(y), _mm256_extractf128_ps(y, 1));
    const __m128 c = _mm_max_ps(_mm256_castps256_ps128(z), _mm256_extractf128_ps(z, 1));
    const __m128 ab = _mm_max_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));
    const __m128 cc = _mm_max_ps(_mm_unpacklo_ps(c, c), _mm_unpackhi_ps(c, c));
    return _mm_max_ps(_mm_movelh_ps(ab, cc), _mm_movehl_ps(cc, ab));
}
__attribute__((target("avx2"))) uint32_t HighestLane(__m256i v)
{
    __m128i half = _mm_max_epu32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    half = _mm_max_epu32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    return uint32_t(_mm_cvtsi128_si32(_mm_max_epu32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)))));
}
} // namespace

WideBounds WideSteps::StartBounds(const MinMaxAABB&) const
{
    const __m256 huge = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    return WideBounds{huge, huge, huge, _mm256_sub_ps(_mm256_setzero_ps(), huge), _mm256_sub_ps(_mm256_setzero_ps(), huge),
                      _mm256_sub_ps(_mm256_setzero_ps(), huge), _mm256_setzero_si256()};
}

void WideSteps::Transform(const Vector3f* points, size_t count, size_t begin, WideBlock& block, WideBounds& bounds) const
{
    // The matrix lanes are read where they are used: kept in registers, they crowd out the lanes.
    const __m256* const m = matrix;
    const __m256i steps = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    __m256i place = _mm256_add_epi32(_mm256_set1_epi32(int(begin)), steps);
    // The lanes in a local, which the block's stores cannot reach.
    WideBounds lanes = bounds;
    size_t j = 0;
    for (; j + 8 <= count; j += 8)
    {
        TransformGroup(m, &points[j].x, block, j, lanes, place);
        place = _mm256_add_epi32(place, _mm256_set1_epi32(8));
    }
    if (j < count && count >= 8)
    {
        // The last points are the last eight again, which gives their lanes the same bits and
        // the bounds nothing new.
        TransformGroup(m, &points[count - 8].x, block, count - 8, lanes,
                       _mm256_add_epi32(_mm256_set1_epi32(int(begin + count - 8)), steps));
    }
    else if (j < count)
    {
        // Fewer than eight points come from a copy padded with the last one.
        Vector3f padded[8];
        for (size_t k = 0; k < 8; ++k)
            padded[k] = points[k < count ? k : count - 1];
        TransformGroup(m, &padded[0].x, block, 0, lanes, _mm256_min_epi32(place, _mm256_set1_epi32(int(begin + count))));
        j = 8;
    }
    bounds = lanes;
    // The successor of the last point (and of the padded lanes): no point, but a value.
    const size_t end = count > j ? count : j;
    block.px[end] = block.py[end] = block.pz[end] = 0.0f;
}

void WideSteps::FinishBounds(const WideBounds& lanes, const Vector3f* points, MinMaxAABB& bounds) const
{
    // The portable code grows the bounds point by point: each minimum or maximum keeps the later
    // of two equal values, and a NaN is taken and then given up for the next point. The lanes
    // give the same values in any order, but for which of two zeros (of either sign, or two
    // denormals read as zeros) comes last and for NaNs: a NaN sends the bounds through point by
    // point.
    const Vector3f low = bounds.m_Min, high = bounds.m_Max;
    const auto unordered = [](float value) { return value != value; };
    const uint32_t lastZero = HighestLane(lanes.marks);
    if (lastZero == kUnorderedMark || unordered(low.x) || unordered(low.y) || unordered(low.z) ||
        unordered(high.x) || unordered(high.y) || unordered(high.z))
    {
        for (size_t i = 0; i < strip.count; ++i)
        {
            bounds.m_Min = Min(bounds.m_Min, points[i]);
            bounds.m_Max = Max(bounds.m_Max, points[i]);
        }
        return;
    }
    // The lanes' values where lower (higher) than the box's, else the box's: of two equal values
    // the portable code keeps the point's, which has the same bits unless both are zeros.
    alignas(16) float lowest[4], highest[4];
    _mm_store_ps(lowest, _mm_min_ps(LowestLanes(lanes.lowX, lanes.lowY, lanes.lowZ), _mm_setr_ps(low.x, low.y, low.z, 0.0f)));
    _mm_store_ps(highest, _mm_max_ps(HighestLanes(lanes.highX, lanes.highY, lanes.highZ), _mm_setr_ps(high.x, high.y, high.z, 0.0f)));
    // A zero comes from the latest point with that coordinate zero, at or before the latest point
    // with any zero coordinate, or from the box when no point has one.
    const auto settle = [points, lastZero](float value, float first, int axis) {
        if (value != 0.0f)
            return value;
        for (uint32_t place = lastZero; place > 0; --place)
            if (points[place - 1][axis] == 0.0f)
                return points[place - 1][axis];
        return first;
    };
    bounds.m_Min = Vector3f(settle(lowest[0], low.x, 0), settle(lowest[1], low.y, 1), settle(lowest[2], low.z, 2));
    bounds.m_Max = Vector3f(settle(highest[0], high.x, 0), settle(highest[1], high.y, 1), settle(highest[2], high.z, 2));
}

// A row's halves to low and high, as two 16-byte stores: the compiler would otherwise join the
// stores of neighbouring rows into 32-byte ones by moving halves across lanes, which costs more
// shuffles than the stores it saves.
__attribute__((target("avx2"), always_inline)) inline void StoreHalves(float* low, float* high, __m256 row)
{
    asm("vmovups %x1, %0"
        : "=m"(*reinterpret_cast<__m128*>(low))
        : "x"(row));
    asm("vextractf128 $1, %1, %0"
        : "=m"(*reinterpret_cast<__m128*>(high))
        : "x"(row));
}

// One point's twelve floats from the low halves of three rows, and the point four on from the
// high halves.
__attribute__((target("avx2"), always_inline)) inline void StoreRows(float* target, __m256 a, __m256 b, __m256 c)
{
    StoreHalves(target, target + 48, a);
    StoreHalves(target + 4, target + 52, b);
    StoreHalves(target + 8, target + 56, c);
}

__m256i WideSteps::BlendColorLanes(__m256 t) const
{
    // Per channel the portable blend in floats and its conversion: none below 0 (or NaN), full
    // above 1, else rounded to the nearest 255th; then the four bytes back into one word.
    const __m256 s = _mm256_sub_ps(_mm256_set1_ps(1.0f), t), scale = _mm256_set1_ps(255.0f);
    const uint32_t start = LoadColorWord(strip.startColor), end = LoadColorWord(strip.endColor);
    __m256i word = _mm256_setzero_si256();
    for (int shift = 0; shift < 32; shift += 8)
    {
        const __m256 blended =
            _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(s, _mm256_set1_ps(float((start >> shift) & 0xFFu))), scale),
                          _mm256_div_ps(_mm256_mul_ps(t, _mm256_set1_ps(float((end >> shift) & 0xFFu))), scale));
        const __m256i rounded =
            _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(blended, scale), _mm256_set1_ps(0.5f)));
        const __m256i full = _mm256_castps_si256(_mm256_cmp_ps(blended, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
        const __m256i some = _mm256_castps_si256(_mm256_cmp_ps(blended, _mm256_setzero_ps(), _CMP_GE_OQ));
        const __m256i channel = _mm256_blendv_epi8(_mm256_and_si256(rounded, some), _mm256_set1_epi32(0xFF), full);
        word = _mm256_or_si256(word, _mm256_slli_epi32(channel, shift));
    }
    return word;
}

namespace
{
// What each group of a block's vertices uses, taken out of the strip once per block.
struct WriteLanes
{
    __m256 last, startWidth, endWidth;
    __m256i lastIndex;
    __m256i lowBase, lowStep, highBase, highStep;
};
} // namespace

// The points j to j + 7 of the block, their vertices to target; index holds the points' indices
// along the strip.
#define ZOLVA_WRITE_GROUP_ATTRIBUTES __attribute__((target("avx2"), always_inline)) inline
template<bool kColorTable>
ZOLVA_WRITE_GROUP_ATTRIBUTES void WriteGroup(const WideSteps& steps, const WriteLanes& lanes, const WideBlock& block, size_t j,
                                             __m256i index, const LastSide* lastSide, float* target)
{
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
    const __m256 px = _mm256_loadu_ps(block.px + j), py = _mm256_loadu_ps(block.py + j), pz = _mm256_loadu_ps(block.pz + j);
    // The x and y of p x d, d the direction towards each point's successor. Lanes past the points
    // with a successor are the strip's last point (given its side) or not written out.
    const __m256 towardsX = _mm256_sub_ps(px, _mm256_loadu_ps(block.px + j + 1));
    const __m256 towardsY = _mm256_sub_ps(py, _mm256_loadu_ps(block.py + j + 1));
    const __m256 towardsZ = _mm256_sub_ps(pz, _mm256_loadu_ps(block.pz + j + 1));
    __m256 sideX = _mm256_sub_ps(_mm256_mul_ps(py, towardsZ), _mm256_mul_ps(pz, towardsY));
    __m256 sideY = _mm256_sub_ps(_mm256_mul_ps(pz, towardsX), _mm256_mul_ps(px, towardsZ));
    if (lastSide != nullptr)
    {
        const __m256 isLast = _mm256_castsi256_ps(_mm256_cmpeq_epi32(index, lanes.lastIndex));
        sideX = _mm256_blendv_ps(sideX, _mm256_set1_ps(lastSide->x), isLast);
        sideY = _mm256_blendv_ps(sideY, _mm256_set1_ps(lastSide->y), isLast);
    }

    const __m256 lengthSquared = _mm256_add_ps(_mm256_mul_ps(sideX, sideX), _mm256_mul_ps(sideY, sideY));
    const __m256 inverse = _mm256_blendv_ps(one, _mm256_div_ps(one, _mm256_sqrt_ps(lengthSquared)),
                                            _mm256_cmp_ps(lengthSquared, zero, _CMP_NEQ_UQ));
    sideX = _mm256_mul_ps(sideX, inverse);
    sideY = _mm256_mul_ps(sideY, inverse);
    // Lanes past the strip's end repeat its last point, so that every lane stays in the table.
    const __m256 t = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_min_epi32(index, lanes.lastIndex)), lanes.last);
    const __m256 halfWidth =
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, t), lanes.startWidth), _mm256_mul_ps(t, lanes.endWidth)), half);

    __m256i color;
    if constexpr (kColorTable)
    {
        // Each lane's interval picks its entries' values out of the hoisted ones.
        const __m256i position = _mm256_cvttps_epi32(_mm256_mul_ps(t, _mm256_set1_ps(262143.0f)));
        const __m256i interval = _mm256_srli_epi32(position, 16);
        const __m256i f = _mm256_and_si256(_mm256_srli_epi32(position, 8), _mm256_set1_epi32(0xFF));
        const __m256i lowLanes = _mm256_and_si256(
            _mm256_add_epi32(_mm256_permutevar8x32_epi32(lanes.lowBase, interval),
                             _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(lanes.lowStep, interval), f), 8)),
            _mm256_set1_epi32(0x00FF00FF));
        const __m256i highLanes = _mm256_and_si256(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(lanes.highStep, interval), f),
                             _mm256_permutevar8x32_epi32(lanes.highBase, interval)),
            _mm256_set1_epi32(int(0xFF00FF00u)));
        color = _mm256_or_si256(lowLanes, highLanes);
    }
    else
        color = steps.BlendColorLanes(t);

    const __m256 dx = _mm256_mul_ps(sideX, halfWidth), dy = _mm256_mul_ps(sideY, halfWidth);
    const __m256 x0 = _mm256_sub_ps(px, dx), y0 = _mm256_sub_ps(py, dy), x1 = _mm256_add_ps(px, dx), y1 = _mm256_add_ps(py, dy);
    const __m256 c = _mm256_castsi256_ps(color);

    // A point's two vertices are twelve floats, (x0 y0 z c) (t 1 x1 y1) (z c t 0): three
    // rows of a 4x4 transpose within each half.
    const __m256 xy0Low = _mm256_unpacklo_ps(x0, y0), xy0High = _mm256_unpackhi_ps(x0, y0);
    const __m256 zcLow = _mm256_unpacklo_ps(pz, c), zcHigh = _mm256_unpackhi_ps(pz, c);
    const __m256 t1Low = _mm256_unpacklo_ps(t, one), t1High = _mm256_unpackhi_ps(t, one);
    const __m256 xy1Low = _mm256_unpacklo_ps(x1, y1), xy1High = _mm256_unpackhi_ps(x1, y1);
    const __m256 t0Low = _mm256_unpacklo_ps(t, zero), t0High = _mm256_unpackhi_ps(t, zero);
    StoreRows(target, _mm256_shuffle_ps(xy0Low, zcLow, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t1Low, xy1Low, _MM_SHUFFLE(1, 0, 1, 0)),
              _mm256_shuffle_ps(zcLow, t0Low, _MM_SHUFFLE(1, 0, 1, 0)));
    StoreRows(target + 12, _mm256_shuffle_ps(xy0Low, zcLow, _MM_SHUFFLE(3, 2, 3, 2)), _mm256_shuffle_ps(t1Low, xy1Low, _MM_SHUFFLE(3, 2, 3, 2)),
              _mm256_shuffle_ps(zcLow, t0Low, _MM_SHUFFLE(3, 2, 3, 2)));
    StoreRows(target + 24, _mm256_shuffle_ps(xy0High, zcHigh, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t1High, xy1High, _MM_SHUFFLE(1, 0, 1, 0)),
              _mm256_shuffle_ps(zcHigh, t0High, _MM_SHUFFLE(1, 0, 1, 0)));
    StoreRows(target + 36, _mm256_shuffle_ps(xy0High, zcHigh, _MM_SHUFFLE(3, 2, 3, 2)), _mm256_shuffle_ps(t1High, xy1High, _MM_SHUFFLE(3, 2, 3, 2)),
              _mm256_shuffle_ps(zcHigh, t0High, _MM_SHUFFLE(3, 2, 3, 2)));
}
#undef ZOLVA_WRITE_GROUP_ATTRIBUTES

namespace
{
// A block's vertices, group by group.
template<bool kColorTable>
__attribute__((target("avx2"))) void WriteGroups(const WideSteps& steps, const WriteLanes& lanes, const WideBlock& block,
                                                 size_t begin, size_t n, const LastSide* last, LineStripVertex* out)
{
    const __m256i steps8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i index = _mm256_add_epi32(_mm256_set1_epi32(int(begin)), steps8);
    size_t j = 0;
    // The group holding the strip's last point is the last one and gets its side.
    for (; j + 8 <= n && (last == nullptr || j + 8 < n); j += 8)
    {
        WriteGroup<kColorTable>(steps, lanes, block, j, index, nullptr, reinterpret_cast<float*>(out + 2 * j));
        index = _mm256_add_epi32(index, _mm256_set1_epi32(8));
    }
    if (j == n)
        return;
    if (n >= 8)
    {
        // The last eight points, again where they overlap the group before: the same bits.
        WriteGroup<kColorTable>(steps, lanes, block, n - 8, _mm256_add_epi32(_mm256_set1_epi32(int(begin + n - 8)), steps8), last,
                                reinterpret_cast<float*>(out + 2 * (n - 8)));
        return;
    }
    // Fewer than eight points go out through scratch.
    alignas(32) float scratch[96];
    WriteGroup<kColorTable>(steps, lanes, block, j, index, last, scratch);
    std::memcpy(out + 2 * j, scratch, (n - j) * 2 * sizeof(LineStripVertex));
}
} // namespace

void WideSteps::Write(WideBlock& block, size_t begin, size_t n, const LastSide& lastSide, LineStripVertex* out) const
{
    const WriteLanes lanes = {_mm256_set1_ps(strip.last), _mm256_set1_ps(strip.startWidth), _mm256_set1_ps(strip.endWidth),
                              _mm256_set1_epi32(int(strip.count - 1)), lowBase, lowStep, highBase, highStep};
    const LastSide* const last = lastSide.present ? &lastSide : nullptr;
    if (strip.colorTable != nullptr)
        WriteGroups<true>(*this, lanes, block, begin, n, last, out);
    else
        WriteGroups<false>(*this, lanes, block, begin, n, last, out);
}

bool HasWideCode()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

bool s_WideCodeEnabled = true;

// The block loop both kinds of steps share. The last point keeps the direction of the segment
// before it, which may lie in the block before; a single point has none.
template<class Steps>
void BuildStrip(const Steps& steps, const StripConstants& strip, const Vector3f* points, MinMaxAABB& bounds,
                LineStripVertex* out)
{
    const size_t count = strip.count;
    constexpr size_t blockPoints = Steps::kBlockPoints;
    typename Steps::Bounds grown = steps.StartBounds(bounds);
    typename Steps::Block block;
    float carriedX = 0.0f, carriedY = 0.0f, carriedZ = 0.0f;
    for (size_t begin = 0; begin < count; begin += blockPoints)
    {
        const size_t n = count - begin < blockPoints ? count - begin : blockPoints;
        const bool hasNext = begin + n < count;
        const size_t transformed = n + (hasNext ? 1 : 0);
        // The point after a block is read twice, which changes no bounds.
        steps.Transform(points + begin, transformed, begin, block, grown);
        const size_t withSuccessor = transformed - 1;
        if (withSuccessor > 0)
        {
            const size_t j = withSuccessor - 1;
            carriedX = block.px[j] - block.px[j + 1];
            carriedY = block.py[j] - block.py[j + 1];
            carriedZ = block.pz[j] - block.pz[j + 1];
        }
        LastSide lastSide = {false, 0.0f, 0.0f};
        if (!hasNext)
        {
            const size_t j = n - 1;
            lastSide = {true, block.py[j] * carriedZ - block.pz[j] * carriedY, block.pz[j] * carriedX - block.px[j] * carriedZ};
        }
        steps.Write(block, begin, n, lastSide, out);
        out += 2 * n;
    }
    steps.FinishBounds(grown, points, bounds);
}
} // namespace

void SetLineStripWideCode(bool enabled)
{
    s_WideCodeEnabled = enabled;
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, size_t count)
{
    // The points go through in blocks: camera-space positions first, then the side directions,
    // then widths, colours and vertices, each step a loop over the block's arrays.
    const StripConstants strip = {parameters.cameraMatrix, parameters.colorTable, parameters.m_StartColor,
                                  parameters.m_EndColor, parameters.startWidth, parameters.endWidth,
                                  count, float(count - 1)};
    MinMaxAABB& bounds = *parameters.boundsOutput;
    LineStripVertex* const out = parameters.vertexOutput;
#if defined(ZOLVA_LINE_STRIP_WIDE)
    // The wide code counts points (and places along the strip, one more) in 32-bit lanes.
    if (s_WideCodeEnabled && count >= 2 && count < size_t(INT32_MAX) && HasWideCode())
    {
        BuildStrip(WideSteps(strip), strip, points, bounds, out);
        return;
    }
#endif
    BuildStrip(PortableSteps(strip), strip, points, bounds, out);
}

bool DrawLineStrip(const Renderer& renderer, LineParameters& parameters, const Vector3f* points, size_t count,
                   MinMaxAABB& bounds, const ChannelAssigns& channels)
{
    Matrix4x4f worldToCamera, cameraToWorld;
    if (count < 2 || !GetRendererServices().getCurrentCameraMatrices(worldToCamera, cameraToWorld))
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(2 * count);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(LineStripVertex), vertexCount, 0, kPrimitiveTriangleStrip, &vertices, &indices))
        return false;
    parameters.vertexOutput = static_cast<LineStripVertex*>(vertices);
    parameters.boundsOutput = &bounds;
    parameters.cameraMatrix = worldToCamera;
    BuildLineStrip(parameters, points, count);
    vbo->ReleaseChunk(vertexCount, 0);
    // The vertices are in camera space: placed back by the camera's own matrix.
    device.SetWorldMatrix(cameraToWorld);
    renderer.ApplyCustomProperties();
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    vbo->DrawChunk(channels, formats != nullptr ? formats->GetVertexFormat(kLineStripChannels)->GetVertexDeclaration(channels.sourceMap)
                                                : nullptr);
    return true;
}

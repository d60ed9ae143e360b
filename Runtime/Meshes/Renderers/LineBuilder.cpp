#include "Runtime/Meshes/Renderers/LineBuilder.h"

#include <bit>
#include <cmath>
#include <climits>
#include <cstring>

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
// their side directions across the view, one array per coordinate. The wide code computes whole
// groups of eight, so the arrays run past the block.
struct StripBlock
{
    alignas(32) float px[kBlock + 16];
    alignas(32) float py[kBlock + 16];
    alignas(32) float pz[kBlock + 16];
    alignas(32) float sideX[kBlock + 8];
    alignas(32) float sideY[kBlock + 8];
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
    explicit PortableSteps(const StripConstants& strip_) : strip(strip_) {}

    // Camera-space points, growing the bounds by the world points as they are read.
    void Transform(const Vector3f* points, size_t count, bool, StripBlock& block, Vector3f& low, Vector3f& high) const
    {
        const float* const m = strip.toCamera.m_Data;
        for (size_t j = 0; j < count; ++j)
        {
            const Vector3f& v = points[j];
            low = Min(low, v);
            high = Max(high, v);
            block.px[j] = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
            block.py[j] = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
            block.pz[j] = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        }
    }

    // The x and y of p x d, d the direction towards each point's successor.
    void Sides(StripBlock& block, size_t withSuccessor, size_t) const
    {
        for (size_t j = 0; j < withSuccessor; ++j)
        {
            const float dx = block.px[j] - block.px[j + 1], dy = block.py[j] - block.py[j + 1],
                        dz = block.pz[j] - block.pz[j + 1];
            block.sideX[j] = block.py[j] * dz - block.pz[j] * dy;
            block.sideY[j] = block.pz[j] * dx - block.px[j] * dz;
        }
    }

    // Widths, uvs and colours from each point's place along the strip, and its two vertices.
    void Write(StripBlock& block, size_t begin, size_t n, LineStripVertex* out) const
    {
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
// The same steps eight points at a time in 256-bit lanes, doing the portable operations in the
// portable order (and no fused multiply-add), so that both give the same bits.
struct WideSteps
{
    __attribute__((target("avx2"))) explicit WideSteps(const StripConstants& strip_);

    __attribute__((target("avx2"))) void Transform(const Vector3f* points, size_t count, bool endsStrip,
                                                   StripBlock& block, Vector3f& low, Vector3f& high) const;
    // Points j to j + 7 to camera space, from twenty-four floats at p.
    __attribute__((target("avx2"), always_inline)) inline void TransformGroup(const float* p, StripBlock& block,
                                                                             size_t j) const;
    __attribute__((target("avx2"))) void Sides(StripBlock& block, size_t withSuccessor, size_t n) const;
    __attribute__((target("avx2"))) void Write(StripBlock& block, size_t begin, size_t n, LineStripVertex* out) const;
    // The start-to-end colour blend at eight places.
    __attribute__((target("avx2"), always_inline)) inline __m256i BlendColorLanes(__m256 t) const;
    // The points j to j + 7 of the block, their vertices to target.
    __attribute__((target("avx2"), always_inline)) inline void WriteGroup(const StripBlock& block, size_t begin, size_t j,
                                                                         float* target) const;

    const StripConstants& strip;
    // The colour table's blend with what depends only on the interval hoisted, interval k in
    // lane k: entry k's masked halves and the differences towards entry k + 1.
    __m256i lowBase, lowStep, highBase, highStep;
};

WideSteps::WideSteps(const StripConstants& strip_) : strip(strip_)
{
    alignas(32) uint32_t values[4][8] = {};
    for (int k = 0; strip.colorTable != nullptr && k < 4; ++k)
    {
        const uint32_t c0 = LoadColorWord(strip.colorTable[k]), c1 = LoadColorWord(strip.colorTable[k + 1]);
        values[0][k] = c0 & 0x00FF00FFu;
        values[1][k] = (c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu);
        values[2][k] = c0 & 0xFF00FF00u;
        values[3][k] = ((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8);
    }
    lowBase = _mm256_load_si256(reinterpret_cast<const __m256i*>(values[0]));
    lowStep = _mm256_load_si256(reinterpret_cast<const __m256i*>(values[1]));
    highBase = _mm256_load_si256(reinterpret_cast<const __m256i*>(values[2]));
    highStep = _mm256_load_si256(reinterpret_cast<const __m256i*>(values[3]));
}

void WideSteps::TransformGroup(const float* p, StripBlock& block, size_t j) const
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
    const float* const m = strip.toCamera.m_Data;
    _mm256_store_ps(block.px + j, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[0]), x),
                                                                            _mm256_mul_ps(_mm256_set1_ps(m[4]), y)),
                                                              _mm256_mul_ps(_mm256_set1_ps(m[8]), z)),
                                                _mm256_set1_ps(m[12])));
    _mm256_store_ps(block.py + j, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[1]), x),
                                                                            _mm256_mul_ps(_mm256_set1_ps(m[5]), y)),
                                                              _mm256_mul_ps(_mm256_set1_ps(m[9]), z)),
                                                _mm256_set1_ps(m[13])));
    _mm256_store_ps(block.pz + j, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[2]), x),
                                                                            _mm256_mul_ps(_mm256_set1_ps(m[6]), y)),
                                                              _mm256_mul_ps(_mm256_set1_ps(m[10]), z)),
                                                _mm256_set1_ps(m[14])));
}

void WideSteps::Transform(const Vector3f* points, size_t count, bool endsStrip, StripBlock& block, Vector3f& low,
                          Vector3f& high) const
{
    // The bounds grow point by point in the points' order: a running minimum settles ties between
    // 0 and -0, and NaNs, by order, where a lane-wise one would not. A 16-byte load of a point
    // also reads the next point's x, which the strip's last point has not.
    __m128 lowLanes = _mm_setr_ps(low.x, low.y, low.z, 0.0f), highLanes = _mm_setr_ps(high.x, high.y, high.z, 0.0f);
    const size_t whole = endsStrip ? count - 1 : count;
    size_t i = 0;
    for (; i + 8 <= whole; i += 8)
    {
        for (size_t k = i; k < i + 8; ++k)
        {
            const __m128 v = _mm_loadu_ps(&points[k].x);
            lowLanes = _mm_min_ps(lowLanes, v);
            highLanes = _mm_max_ps(highLanes, v);
        }
    }
    for (; i < whole; ++i)
    {
        const __m128 v = _mm_loadu_ps(&points[i].x);
        lowLanes = _mm_min_ps(lowLanes, v);
        highLanes = _mm_max_ps(highLanes, v);
    }
    alignas(16) float lowOut[4], highOut[4];
    _mm_store_ps(lowOut, lowLanes);
    _mm_store_ps(highOut, highLanes);
    low = Vector3f(lowOut[0], lowOut[1], lowOut[2]);
    high = Vector3f(highOut[0], highOut[1], highOut[2]);
    if (whole < count)
    {
        low = Min(low, points[whole]);
        high = Max(high, points[whole]);
    }

    size_t j = 0;
    for (; j + 8 <= count; j += 8)
        TransformGroup(&points[j].x, block, j);
    if (j < count)
    {
        // A last group of fewer than eight points comes from a copy padded with zeros.
        Vector3f padded[8];
        for (size_t k = 0; k < 8; ++k)
            padded[k] = j + k < count ? points[j + k] : Vector3f(0.0f, 0.0f, 0.0f);
        TransformGroup(&padded[0].x, block, j);
        j += 8;
    }
    // The successor of the last group's last lane.
    block.px[j] = block.py[j] = block.pz[j] = 0.0f;
}

void WideSteps::Sides(StripBlock& block, size_t, size_t n) const
{
    // Lanes past the points with a successor are replaced (the strip's last point) or not written out.
    for (size_t j = 0; j < n; j += 8)
    {
        const __m256 px = _mm256_load_ps(block.px + j), py = _mm256_load_ps(block.py + j), pz = _mm256_load_ps(block.pz + j);
        const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(block.px + j + 1));
        const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(block.py + j + 1));
        const __m256 dz = _mm256_sub_ps(pz, _mm256_loadu_ps(block.pz + j + 1));
        _mm256_store_ps(block.sideX + j, _mm256_sub_ps(_mm256_mul_ps(py, dz), _mm256_mul_ps(pz, dy)));
        _mm256_store_ps(block.sideY + j, _mm256_sub_ps(_mm256_mul_ps(pz, dx), _mm256_mul_ps(px, dz)));
    }
}

// One point's twelve floats from the low halves of three rows, and the point four on from the
// high halves.
__attribute__((target("avx2"), always_inline)) inline void StoreRows(float* target, __m256 a, __m256 b, __m256 c)
{
    _mm_storeu_ps(target, _mm256_castps256_ps128(a));
    _mm_storeu_ps(target + 4, _mm256_castps256_ps128(b));
    _mm_storeu_ps(target + 8, _mm256_castps256_ps128(c));
    _mm_storeu_ps(target + 48, _mm256_extractf128_ps(a, 1));
    _mm_storeu_ps(target + 52, _mm256_extractf128_ps(b, 1));
    _mm_storeu_ps(target + 56, _mm256_extractf128_ps(c, 1));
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

void WideSteps::WriteGroup(const StripBlock& block, size_t begin, size_t j, float* target) const
{
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
    const __m256 last = _mm256_set1_ps(strip.last), startWidth = _mm256_set1_ps(strip.startWidth),
                 endWidth = _mm256_set1_ps(strip.endWidth);
    // Lanes past the strip's end repeat its last point, so that every lane stays in the table.
    const __m256i lastIndex = _mm256_set1_epi32(int(strip.count - 1));
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    {
        __m256 sideX = _mm256_load_ps(block.sideX + j), sideY = _mm256_load_ps(block.sideY + j);
        const __m256 lengthSquared = _mm256_add_ps(_mm256_mul_ps(sideX, sideX), _mm256_mul_ps(sideY, sideY));
        const __m256 inverse = _mm256_blendv_ps(one, _mm256_div_ps(one, _mm256_sqrt_ps(lengthSquared)),
                                                _mm256_cmp_ps(lengthSquared, zero, _CMP_NEQ_UQ));
        sideX = _mm256_mul_ps(sideX, inverse);
        sideY = _mm256_mul_ps(sideY, inverse);
        const __m256i index = _mm256_min_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(begin + j)), steps), lastIndex);
        const __m256 t = _mm256_div_ps(_mm256_cvtepi32_ps(index), last);
        const __m256 halfWidth = _mm256_mul_ps(
            _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, t), startWidth), _mm256_mul_ps(t, endWidth)), half);

        __m256i color;
        if (strip.colorTable != nullptr)
        {
            // Each lane's interval picks its entries' values out of the hoisted ones.
            const __m256i position = _mm256_cvttps_epi32(_mm256_mul_ps(t, _mm256_set1_ps(262143.0f)));
            const __m256i interval = _mm256_srli_epi32(position, 16);
            const __m256i f = _mm256_and_si256(_mm256_srli_epi32(position, 8), _mm256_set1_epi32(0xFF));
            const __m256i lowLanes = _mm256_and_si256(
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(lowBase, interval),
                                 _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(lowStep, interval), f), 8)),
                _mm256_set1_epi32(0x00FF00FF));
            const __m256i highLanes = _mm256_and_si256(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(highStep, interval), f),
                                 _mm256_permutevar8x32_epi32(highBase, interval)),
                _mm256_set1_epi32(int(0xFF00FF00u)));
            color = _mm256_or_si256(lowLanes, highLanes);
        }
        else
            color = BlendColorLanes(t);

        const __m256 dx = _mm256_mul_ps(sideX, halfWidth), dy = _mm256_mul_ps(sideY, halfWidth);
        const __m256 px = _mm256_load_ps(block.px + j), py = _mm256_load_ps(block.py + j), pz = _mm256_load_ps(block.pz + j);
        const __m256 x0 = _mm256_sub_ps(px, dx), y0 = _mm256_sub_ps(py, dy), x1 = _mm256_add_ps(px, dx),
                     y1 = _mm256_add_ps(py, dy);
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
}

void WideSteps::Write(StripBlock& block, size_t begin, size_t n, LineStripVertex* out) const
{
    size_t j = 0;
    for (; j + 8 <= n; j += 8)
        WriteGroup(block, begin, j, reinterpret_cast<float*>(out + 2 * j));
    if (j == n)
        return;
    // A last group of fewer than eight points goes out through scratch.
    alignas(32) float scratch[96];
    WriteGroup(block, begin, j, scratch);
    std::memcpy(out + 2 * j, scratch, (n - j) * 2 * sizeof(LineStripVertex));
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
    Vector3f low = bounds.m_Min, high = bounds.m_Max;
    StripBlock block;
    float carriedX = 0.0f, carriedY = 0.0f, carriedZ = 0.0f;
    for (size_t begin = 0; begin < count; begin += kBlock)
    {
        const size_t n = count - begin < kBlock ? count - begin : kBlock;
        const bool hasNext = begin + n < count;
        const size_t transformed = n + (hasNext ? 1 : 0);
        // The point after a block is read twice, which changes no bounds.
        steps.Transform(points + begin, transformed, begin + transformed == count, block, low, high);
        const size_t withSuccessor = transformed - 1;
        steps.Sides(block, withSuccessor, n);
        if (withSuccessor > 0)
        {
            const size_t j = withSuccessor - 1;
            carriedX = block.px[j] - block.px[j + 1];
            carriedY = block.py[j] - block.py[j + 1];
            carriedZ = block.pz[j] - block.pz[j + 1];
        }
        if (!hasNext)
        {
            const size_t j = n - 1;
            block.sideX[j] = block.py[j] * carriedZ - block.pz[j] * carriedY;
            block.sideY[j] = block.pz[j] * carriedX - block.px[j] * carriedZ;
        }
        steps.Write(block, begin, n, out);
        out += 2 * n;
    }
    bounds.m_Min = low;
    bounds.m_Max = high;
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
                                  parameters.m_EndColor,   parameters.startWidth, parameters.endWidth,
                                  count,                   float(count - 1)};
    MinMaxAABB& bounds = *parameters.boundsOutput;
    LineStripVertex* const out = parameters.vertexOutput;
#if defined(ZOLVA_LINE_STRIP_WIDE)
    // The wide code counts points in 32-bit lanes.
    if (s_WideCodeEnabled && count >= 2 && count <= size_t(INT32_MAX) && HasWideCode())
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
    const RendererServices* services = GetRendererServices();
    Matrix4x4f worldToCamera, cameraToWorld;
    if (count < 2 || services == nullptr || services->getCurrentCameraMatrices == nullptr ||
        !services->getCurrentCameraMatrices(worldToCamera, cameraToWorld))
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

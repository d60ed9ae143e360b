#include "Runtime/ObjectModel/Modules/GlobalRandom.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
Rand g_GlobalRandom(uint32_t(time(nullptr)));

// The reference permutation of improved noise, stored twice so indices up to 511 need no wrap.
const int kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142,
    8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203,
    117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165,
    71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92,
    41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208,
    89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217,
    226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58,
    17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155,
    167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218,
    246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14,
    239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150,
    254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180};

inline int P(int index)
{
    return kPermutation[index & 255];
}

// The lattice cell of a non-negative coordinate's integer part, modulo 256. Wrapping in floating
// point keeps coordinates beyond the int range defined; an infinite or NaN one lands on cell 0.
inline int LatticeCell(float integerPart)
{
    // An integral float below 2^24 converts exactly, and its low byte is the remainder.
    if (integerPart >= 0.0f && integerPart < 16777216.0f)
        return int(integerPart) & 255;
    float wrapped = std::fmod(integerPart, 256.0f);
    return wrapped >= 0.0f ? int(wrapped) : 0;
}

inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

float Grad(int hash, float a, float b)
{
    int h = hash & 15;
    float first = h < 8 ? a : b;
    float second = h < 4 ? b : (h == 12 || h == 14 ? a : 0.0f);
    return ((h & 1) ? -first : first) + ((h & 2) ? -second : second);
}
}

Rand& GetGlobalRandom()
{
    return g_GlobalRandom;
}

float PerlinNoise2D(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    float floorX = std::floor(x);
    float floorY = std::floor(y);
    int X = LatticeCell(floorX);
    int Y = LatticeCell(floorY);
    float fx = std::fmin(x - floorX, 1.0f);
    float fy = std::fmin(y - floorY, 1.0f);
    float u = Fade(fx);
    float v = Fade(fy);
    int A = P(X) + Y;
    int B = P(X + 1) + Y;
    return Lerp(v, Lerp(u, Grad(P(P(A)), fx, fy), Grad(P(P(B)), fx - 1.0f, fy)),
                Lerp(u, Grad(P(P(A + 1)), fx, fy - 1.0f), Grad(P(P(B + 1)), fx - 1.0f, fy - 1.0f)));
}

namespace
{
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Grad in each lane.
Float4 Grads(Int4 hash, Float4 a, Float4 b)
{
    const Int4 h = hash & 15;
    const Float4 first = h < 8 ? a : b;
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Float4 second = h < 4 ? b : (((h == 12) | (h == 14)) ? a : zero);
    return ((h & 1) != 0 ? -first : first) + ((h & 2) != 0 ? -second : second);
}

Float4 Lerps(Float4 t, Float4 a, Float4 b)
{
    return a + t * (b - a);
}

Float4 Fades(Float4 t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// PerlinNoise2D at four points, one per lane, when every coordinate's magnitude is below 2^23 (so
// that truncation is its floor and the lattice cell its low byte); false, nothing written,
// otherwise. Each lane takes the one-point steps in the same order.
bool PerlinNoise2DFour(const float* xs, const float* ys, float* noise)
{
    Float4 x, y;
    std::memcpy(&x, xs, sizeof(x));
    std::memcpy(&y, ys, sizeof(y));
    const Int4 magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    x = reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & magnitude);
    y = reinterpret_cast<Float4>(reinterpret_cast<Int4>(y) & magnitude);
    const Int4 small = (x < 8388608.0f) & (y < 8388608.0f);
    if ((small[0] & small[1] & small[2] & small[3]) == 0)
        return false;
    const Int4 cellX = __builtin_convertvector(x, Int4), cellY = __builtin_convertvector(y, Int4);
    const Float4 fx = x - __builtin_convertvector(cellX, Float4);
    const Float4 fy = y - __builtin_convertvector(cellY, Float4);
    const Float4 u = Fades(fx), v = Fades(fy);
    // The corners' hashes, gathered lane by lane into registers.
    const auto hashes = [&](int lane) {
        const int X = cellX[lane] & 255, Y = cellY[lane] & 255;
        const int A = P(X) + Y, B = P(X + 1) + Y;
        return Int4{P(P(A)), P(P(B)), P(P(A + 1)), P(P(B + 1))};
    };
    const Int4 h0 = hashes(0), h1 = hashes(1), h2 = hashes(2), h3 = hashes(3);
    const Int4 aa = {h0[0], h1[0], h2[0], h3[0]}, ba = {h0[1], h1[1], h2[1], h3[1]};
    const Int4 ab = {h0[2], h1[2], h2[2], h3[2]}, bb = {h0[3], h1[3], h2[3], h3[3]};
    const Float4 result = Lerps(v, Lerps(u, Grads(aa, fx, fy), Grads(ba, fx - 1.0f, fy)),
                                Lerps(u, Grads(ab, fx, fy - 1.0f), Grads(bb, fx - 1.0f, fy - 1.0f)));
    std::memcpy(noise, &result, sizeof(result));
    return true;
}
} // namespace

void PerlinNoise2D(const float* x, const float* y, size_t count, float* noise)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        if (!PerlinNoise2DFour(x + i, y + i, noise + i))
            for (size_t k = i; k < i + 4; ++k)
                noise[k] = PerlinNoise2D(x[k], y[k]);
    for (; i < count; ++i)
        noise[i] = PerlinNoise2D(x[i], y[i]);
}

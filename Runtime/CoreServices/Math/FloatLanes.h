#pragma once

// Four float lanes in one register, for kernels that must give, lane by lane, the bits the scalar
// code gives: each lane's arithmetic is the scalar float arithmetic, rounded the same way.

#include <cmath>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using FloatLanes = float __attribute__((vector_size(16)));
// A lane comparison's all-ones or all-zero results, and the lanes' bits for masking.
using IntLanes = int32_t __attribute__((vector_size(16)));

// Each lane's correctly rounded square root, as std::sqrt gives it.
inline FloatLanes LaneSquareRoots(FloatLanes values)
{
#if defined(__SSE__)
    return FloatLanes(_mm_sqrt_ps(__m128(values)));
#else
    return FloatLanes{std::sqrt(values[0]), std::sqrt(values[1]), std::sqrt(values[2]), std::sqrt(values[3])};
#endif
}

// Four four-lane values turned into their first, second, third and fourth lanes across the four,
// and back again.
inline void TransposeLanes(FloatLanes (&v)[4])
{
    const FloatLanes xy01 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const FloatLanes xy23 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const FloatLanes zw01 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const FloatLanes zw23 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(zw01, zw23, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(zw01, zw23, 2, 3, 6, 7);
}

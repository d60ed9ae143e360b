/*
 * Defines pi, its double and positive infinity as compile-time float constants.
 */
#pragma once

inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kTwoPI = 6.2831855f;
inline constexpr float kInfinity = __builtin_huge_valf();

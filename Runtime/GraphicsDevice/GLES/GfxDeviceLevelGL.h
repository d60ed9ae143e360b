/*
 * Orders the ES and desktop core levels as integers so that each family is one closed range and
 * the helpers need only compare bounds.
 */
#pragma once

// API level of a GL context. 5 and 15 also stand for "the newest ES / desktop level".
enum GfxDeviceLevelGL
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelESLast = 5,
    // Alias of the lowest core level. The value 6 is not used, so 6 and 0 fall in neither the ES
    // nor the core range.
    kGfxLevelCoreFirst = 7,
    kGfxLevelCore32 = 7,
    kGfxLevelCore33 = 8,
    kGfxLevelCore40 = 9,
    kGfxLevelCore41 = 10,
    kGfxLevelCore42 = 11,
    kGfxLevelCore43 = 12,
    kGfxLevelCore44 = 13,
    kGfxLevelCore45 = 14,
    kGfxLevelCoreLast = 15
};

inline bool IsGfxLevelES(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelESLast; }
inline bool IsGfxLevelES2(int level) { return level == kGfxLevelES2; }
inline bool IsGfxLevelES3x(int level) { return level >= kGfxLevelES3 && level <= kGfxLevelESLast; }
inline bool IsGfxLevelES31OrLater(int level) { return level >= kGfxLevelES31 && level <= kGfxLevelESLast; }
inline bool IsGfxLevelCore(int level) { return level >= kGfxLevelCoreFirst && level <= kGfxLevelCoreLast; }

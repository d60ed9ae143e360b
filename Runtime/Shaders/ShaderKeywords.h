#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Shader keywords are interned once into indices 0 to 127 so that variant selection only
// compares 128-bit masks. The registry lives from shader start-up to shut-down, only grows,
// and is main-thread only.
using ShaderKeyword = int32_t;

enum
{
    kMaxShaderKeywords = 128
};

// The first 31 indices are fixed; code outside the registry sets these bits by number.
enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional,
    kKeywordDirectionalCookie,
    kKeywordPoint,
    kKeywordPointCookie,
    kKeywordShadowsOff,
    kKeywordShadowsDepth,
    kKeywordShadowsScreen,
    kKeywordShadowsCube,
    kKeywordShadowsSoft,
    kKeywordShadowsSplitSpheres,
    kKeywordShadowsNative,
    kKeywordShadowsSingleCascade,
    kKeywordLightmapOff,
    kKeywordLightmapOn,
    kKeywordDirLightmapOff,
    kKeywordDirLightmapCombined,
    kKeywordDirLightmapSeparate,
    kKeywordDynamicLightmapOff,
    kKeywordDynamicLightmapOn,
    kKeywordFogLinear,
    kKeywordFogExp,
    kKeywordFogExp2,
    kKeywordEmission,
    kKeywordVertexLightOn,
    kKeywordSoftParticlesOn,
    kKeywordHDRLightPrepassOn,
    kKeywordEnableLODFade,
    kKeywordHDROn,
    kKeywordLODFadePercentage,
    kKeywordLODFadeCrossfade,
    kBuiltinShaderKeywordCount
};

// 128 keyword bits: keyword k is bit k % 64 of word k / 64. A plain value.
struct ShaderKeywordSet
{
    uint64_t words[2] = {0, 0};

    void Enable(ShaderKeyword k) { words[k / 64] |= uint64_t(1) << (k % 64); }
    void Disable(ShaderKeyword k) { words[k / 64] &= ~(uint64_t(1) << (k % 64)); }
    bool IsEnabled(ShaderKeyword k) const { return (words[k / 64] >> (k % 64)) & 1; }
    void Reset() { words[0] = words[1] = 0; }
    bool IsEmpty() const { return words[0] == 0 && words[1] == 0; }

    friend bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
    {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1];
    }
    friend bool operator!=(const ShaderKeywordSet& a, const ShaderKeywordSet& b) { return !(a == b); }
};

// Creates the registry with the built-in names at indices 0 to 30; does nothing when it
// exists. CleanupShaderKeywords frees it and resets the word count to 1.
void InitShaderKeywords();
void CleanupShaderKeywords();

// The index of name, registering it while fewer than 128 names exist. Past that, logs the
// overflow once per distinct text and returns 127 without registering. Needs the registry.
ShaderKeyword CreateShaderKeyword(const char* name);
// The name of index, or "" when no name has it. Creates the registry when absent.
const char* GetShaderKeywordName(ShaderKeyword index);
// 64-bit keyword words in use: 1 up to 64 names, then 2.
int GetShaderKeywordWordCount();

// Cuts text at blanks (code 32 only) and enables every non-empty piece, registering new names.
void ShaderKeywordSetFromString(const std::string& text, ShaderKeywordSet& set);
// The set's names sorted by byte order.
void ShaderKeywordSetToNames(const ShaderKeywordSet& set, std::vector<std::string>& names);
// The sorted names joined by single blanks; "" for the empty set.
void ShaderKeywordSetToString(const ShaderKeywordSet& set, std::string& text);

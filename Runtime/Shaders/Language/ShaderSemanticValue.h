#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quorvel
{
struct ParserBasePass;
}

// A render-state value as the grammar passes it around: a literal (property -1) or a
// property reference (value 0).
struct ParserBoundValue
{
    float value;
    int32_t property;
};

struct ParserBoundVectorValue
{
    ParserBoundValue components[4];
    int32_t vectorProperty;
};

struct ParserFloat4
{
    float v[4];
};

// The value of a token or grammar symbol: plain members only, so the parser stack can be
// moved with memcpy.
union ShaderSemanticValue
{
    float number;
    int32_t value;
    uint32_t combiner;
    char* text;
    ParserBoundValue bound;
    ParserBoundVectorValue vector;
    ParserFloat4 float4;
    std::vector<std::string>* strings;
    std::map<int, int>* tags;
    Quorvel::ParserBasePass* pass;
    std::vector<Quorvel::ParserBasePass*>* passes;
};

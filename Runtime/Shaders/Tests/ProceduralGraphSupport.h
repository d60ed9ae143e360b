#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Platform/ProceduralKit/ProceduralPackage.h"

// Inputs and nodes of the procedural graphs tests and benchmarks build in code.
inline ProceduralKit::Input GraphInput(uint32_t uid, const char* identifier, uint32_t kind, std::initializer_list<float> value = {},
                                       std::vector<uint32_t> alteredOutputs = {})
{
    ProceduralKit::Input input;
    input.uid = uid;
    input.identifier = identifier;
    input.kind = kind;
    std::copy_n(value.begin(), std::min<size_t>(value.size(), 4), input.defaultValue);
    input.alteredOutputs = std::move(alteredOutputs);
    return input;
}

// A node of op reading the given earlier nodes (or, for input nodes, the input UID).
inline ProceduralKit::Node GraphNode(uint32_t op, std::initializer_list<uint32_t> sources = {}, uint32_t reference = 0)
{
    ProceduralKit::Node node;
    node.op = op;
    std::copy_n(sources.begin(), std::min<size_t>(sources.size(), 2), node.sources);
    node.reference = reference;
    return node;
}

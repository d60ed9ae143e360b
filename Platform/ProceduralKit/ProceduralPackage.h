#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The procedural kit's packages: prototypes (graphs) with their inputs, outputs and nodes in
// evaluation order, stored little-endian behind the magic "ZPKG".
namespace ProceduralKit
{
enum NodeOp : uint32_t
{
    kNodeConstant = 0, // colour
    kNodeInputValue = 1, // the input `reference`: one component as grey, more as (x, y, z, w), alpha 1 when absent
    kNodeLinearGradient = 2, // colour to colour2 along x (parameter 0 = 0) or y (1)
    kNodeChecker = 3, // colour and colour2 in cells of 2^parameter pixels
    kNodeValueNoise = 4, // grey value noise over a lattice of 2^parameter pixels, seeded by "$randomseed"
    kNodeBlend = 5, // source 0 to source 1 by parameter 0
    kNodeMultiply = 6, // source 0 times source 1
    kNodeLevels = 7, // source 0 mapped from [parameter 0, parameter 1] onto [0, 1], clamped
    kNodeChannelPick = 8, // component `reference` of source 0 as grey, alpha 1
    kNodeImageInput = 9, // the image of input `reference`, from the host
    kNodeTimeStep = 10, // colour while "$time" < parameter 0, else colour2
    kNodeOpCount = 11
};

struct Input
{
    uint32_t uid = 0;
    std::string identifier;
    uint32_t kind = 0; // 0 to 10, the host's value kinds
    float defaultValue[4] = {0, 0, 0, 0};
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::vector<uint32_t> alteredOutputs; // output UIDs
};

struct Output
{
    uint32_t uid = 0;
    std::string identifier;
    uint32_t node = 0; // index of the node it takes
};

struct Node
{
    uint32_t op = kNodeConstant;
    uint32_t sources[2] = {0, 0}; // indices of earlier nodes
    uint32_t reference = 0; // an input UID or a component
    float colour[4] = {0, 0, 0, 1};
    float colour2[4] = {1, 1, 1, 1};
    float parameters[2] = {0, 0};
};

struct Prototype
{
    std::string name;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::vector<Node> nodes;

    const Input* FindInput(const char* identifier) const;
    const Input* FindInputByUID(uint32_t uid) const;
};

struct Package
{
    std::vector<Prototype> prototypes;
};

// How many sources a node of op reads.
int GetNodeSourceCount(uint32_t op);
std::vector<uint8_t> WritePackage(const Package& package);
// False, with the reason, for anything that does not fit: a bad magic or version, a count past
// the bytes left, a kind outside 0 to 10, an op outside the table, a source that is not an
// earlier node, an output of a missing node, an input or component reference that names
// nothing, trailing bytes.
bool ReadPackage(const void* data, size_t size, Package& package, std::string* error);
} // namespace ProceduralKit

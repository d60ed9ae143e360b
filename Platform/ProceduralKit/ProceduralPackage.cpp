/*
 * Converts packages to a flat block of bytes and back, and validates the node graph of each
 * prototype on the way in. The writer and the readers list the same fields in the same order, so a
 * field added to one side must be added to the other, along with the smallest record sizes that go
 * with the counts. ReadPackage reads a prototype completely and then passes it to CheckPrototype,
 * while WritePackage writes what it is given without checking it.
 */
#include "Platform/ProceduralKit/ProceduralPackage.h"

#include <cstring>

#include "Platform/ProceduralKit/ProceduralBytes.h"

namespace ProceduralKit
{
namespace
{
const char kMagic[4] = {'Z', 'P', 'K', 'G'};
// ReadPackage refuses any other number, so a new layout needs a new version.
const uint32_t kVersion = 1;

bool Fail(std::string* error, const char* reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

bool ReadInput(Reader& reader, Input& input)
{
    uint32_t altered = 0;
    if (!reader.U32(input.uid) || !reader.Text(input.identifier) || !reader.U32(input.kind))
        return false;
    for (float& value : input.defaultValue)
        if (!reader.F32(value))
            return false;
    // Each altered output is one UID of 4 bytes, hence the 4 given with the count.
    if (!reader.F32(input.minimum) || !reader.F32(input.maximum) || !reader.Count(altered, 4))
        return false;
    input.alteredOutputs.resize(altered);
    for (uint32_t& uid : input.alteredOutputs)
        if (!reader.U32(uid))
            return false;
    return true;
}

bool ReadNode(Reader& reader, Node& node)
{
    if (!reader.U32(node.op) || !reader.U32(node.sources[0]) || !reader.U32(node.sources[1]) || !reader.U32(node.reference))
        return false;
    for (float& value : node.colour)
        if (!reader.F32(value))
            return false;
    for (float& value : node.colour2)
        if (!reader.F32(value))
            return false;
    return reader.F32(node.parameters[0]) && reader.F32(node.parameters[1]);
}

// Returns the reason of the first broken rule, or null when the prototype passes. Node references
// are indices into the prototype's own list, so they can be checked without the rest of the
// package.
const char* CheckPrototype(const Prototype& prototype)
{
    for (const Input& input : prototype.inputs)
        if (input.kind > 10)
            return "input kind outside 0 to 10";
    for (size_t i = 0; i < prototype.nodes.size(); ++i)
    {
        const Node& node = prototype.nodes[i];
        // Has to come before the source loop, because GetNodeSourceCount answers 0 for an unknown
        // op and its sources would go unchecked.
        if (node.op >= kNodeOpCount)
            return "unknown node";
        // Sources must point backwards, which rules out cycles and indices past the end and lets
        // the nodes be worked out in list order. Node 2 may read 0 or 1; node 0 cannot be a kind
        // that needs a source. Slots the op does not use are not looked at.
        for (int s = 0; s < GetNodeSourceCount(node.op); ++s)
            if (node.sources[s] >= i)
                return "node source is not an earlier node";
        if ((node.op == kNodeInputValue || node.op == kNodeImageInput) && prototype.FindInputByUID(node.reference) == nullptr)
            return "node names a missing input";
        // Here reference is a channel number and not an input UID.
        if (node.op == kNodeChannelPick && node.reference > 3)
            return "channel outside 0 to 3";
    }
    // A prototype without nodes can therefore have no outputs.
    for (const Output& output : prototype.outputs)
        if (output.node >= prototype.nodes.size())
            return "output of a missing node";
    return nullptr;
}
} // namespace

const Input* Prototype::FindInput(const char* identifier) const
{
    for (const Input& input : inputs)
        if (input.identifier == identifier)
            return &input;
    return nullptr;
}

// The first match in list order wins. The pointer refers into inputs and is invalid once that
// vector is resized.
const Input* Prototype::FindInputByUID(uint32_t uid) const
{
    for (const Input& input : inputs)
        if (input.uid == uid)
            return &input;
    return nullptr;
}

// Tells how many entries of sources carry meaning for an op. A new op that reads other nodes needs
// a case here, or CheckPrototype will accept any source index for it.
int GetNodeSourceCount(uint32_t op)
{
    switch (op)
    {
        case kNodeBlend:
        case kNodeMultiply:
            return 2;
        case kNodeLevels:
        case kNodeChannelPick:
            return 1;
        default:
            return 0;
    }
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    Writer writer;
    writer.bytes.assign(kMagic, kMagic + 4);
    writer.U32(kVersion);
    writer.U32(uint32_t(package.prototypes.size()));
    for (const Prototype& prototype : package.prototypes)
    {
        writer.Text(prototype.name);
        writer.U32(uint32_t(prototype.inputs.size()));
        for (const Input& input : prototype.inputs)
        {
            writer.U32(input.uid);
            writer.Text(input.identifier);
            writer.U32(input.kind);
            for (float value : input.defaultValue)
                writer.F32(value);
            writer.F32(input.minimum);
            writer.F32(input.maximum);
            writer.U32(uint32_t(input.alteredOutputs.size()));
            for (uint32_t uid : input.alteredOutputs)
                writer.U32(uid);
        }
        writer.U32(uint32_t(prototype.outputs.size()));
        for (const Output& output : prototype.outputs)
        {
            writer.U32(output.uid);
            writer.Text(output.identifier);
            writer.U32(output.node);
        }
        writer.U32(uint32_t(prototype.nodes.size()));
        for (const Node& node : prototype.nodes)
        {
            writer.U32(node.op);
            // Both slots are written whatever the op uses, which keeps each node at a fixed size.
            writer.U32(node.sources[0]);
            writer.U32(node.sources[1]);
            writer.U32(node.reference);
            for (float value : node.colour)
                writer.F32(value);
            for (float value : node.colour2)
                writer.F32(value);
            writer.F32(node.parameters[0]);
            writer.F32(node.parameters[1]);
        }
    }
    return writer.bytes;
}

bool ReadPackage(const void* data, size_t size, Package& package, std::string* error)
{
    package.prototypes.clear();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The size test protects both the 4-byte comparison and the subtraction below, and the 8 bytes
    // cover the magic and the version.
    if (data == nullptr || size < 8 || memcmp(bytes, kMagic, 4) != 0)
        return Fail(error, "not a package");
    Reader reader(bytes + 4, size - 4);
    uint32_t version = 0, prototypeCount = 0;
    if (!reader.U32(version) || version != kVersion)
        return Fail(error, "unknown package version");
    // The smallest prototype: a name and three counts.
    if (!reader.Count(prototypeCount, 16))
        return Fail(error, "truncated package");
    package.prototypes.resize(prototypeCount);
    for (Prototype& prototype : package.prototypes)
    {
        uint32_t count = 0;
        // The smallest input takes 40 bytes: UID, an empty identifier's length and kind (12), four
        // default values (16), minimum and maximum (8) and the count of altered outputs (4).
        if (!reader.Text(prototype.name) || !reader.Count(count, 40))
            return Fail(error, "truncated package");
        prototype.inputs.resize(count);
        for (Input& input : prototype.inputs)
            if (!ReadInput(reader, input))
                return Fail(error, "truncated package");
        // The smallest output takes 12 bytes: UID, the length of an empty identifier and the node
        // index.
        if (!reader.Count(count, 12))
            return Fail(error, "truncated package");
        prototype.outputs.resize(count);
        for (Output& output : prototype.outputs)
            if (!reader.U32(output.uid) || !reader.Text(output.identifier) || !reader.U32(output.node))
                return Fail(error, "truncated package");
        // A node takes 56 bytes: four words (16), two colours of four floats (32) and two
        // parameters (8).
        if (!reader.Count(count, 56))
            return Fail(error, "truncated package");
        prototype.nodes.resize(count);
        for (Node& node : prototype.nodes)
            if (!ReadNode(reader, node))
                return Fail(error, "truncated package");
        // Outputs are stored ahead of the nodes they name, so the check has to wait until both
        // lists are read. After a failure the package still holds what was read so far, and
        // callers should use it only when true is returned.
        if (const char* reason = CheckPrototype(prototype))
            return Fail(error, reason);
    }
    // The block must be used up exactly, so a size that is too large is an error and not silently
    // ignored.
    if (!reader.AtEnd())
        return Fail(error, "trailing bytes after the package");
    return true;
}
} // namespace ProceduralKit

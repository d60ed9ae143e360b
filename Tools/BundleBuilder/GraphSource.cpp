/*
 * Reads a parsed graph document into a procedural package, one prototype for each top-level block.
 * ReadGraphSource gives each block to a GraphReader, which reads its inputs, nodes and outputs in
 * a single pass in source order. Names are turned into node indices and input UIDs as they are
 * met, so a node or input has to stand before whatever refers to it. The first problem stops the
 * reading with its path and line in the caller's error string. The finished package is written out
 * and read back by the kit before it is accepted.
 */
#include "Tools/BundleBuilder/GraphSource.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "Tools/BundleBuilder/SourceNumbers.h"

using namespace ProceduralKit;

namespace
{
// The words a node's op may use. The match is exact, case included, and a kind without an entry
// here cannot be given in a source.
const std::map<std::string, uint32_t> kNodeOps = {
    {"constant", kNodeConstant}, {"input", kNodeInputValue}, {"gradient", kNodeLinearGradient}, {"checker", kNodeChecker}, {"noise", kNodeValueNoise}, {"blend", kNodeBlend}, {"multiply", kNodeMultiply}, {"levels", kNodeLevels}, {"channel", kNodeChannelPick}, {"image", kNodeImageInput}, {"timestep", kNodeTimeStep}};

// Keeps references to the document and the error string, so both must outlive the reader.
class GraphReader
{
public:
    GraphReader(const SourceDocument& document, std::string& error) : m_Document(document),
                                                                      m_Error(error) {}

    // Replaces any earlier message, so callers must stop at the first failure. Always false, which
    // lets a check end in "|| Fail(...)".
    bool Fail(int line, const std::string& message)
    {
        m_Error = SourceError(m_Document.path, line, message);
        return false;
    }

    // Reads through a double, which holds every 32-bit whole number exactly, so 4294967295 is kept
    // as it is and 1e3 is taken as 1000. out is untouched on failure.
    bool Whole(const SourceField& field, uint32_t high, uint32_t& out)
    {
        const SourceValue& value = field.value;
        char* end = nullptr;
        const double number = value.kind == SourceValue::kNumber ? std::strtod(value.text.c_str(), &end) : -1.0;
        // A value that is not a number leaves end null and number at -1, and is refused by the
        // test below 0. The floor test refuses 2.5, and also nan, which equals nothing.
        if (end == value.text.c_str() || (end != nullptr && *end != '\0') || number != std::floor(number) || number < 0 || number > high)
            return Fail(field.line, "'" + field.name + "' takes a whole number from 0 to " + std::to_string(high));
        out = uint32_t(number);
        return true;
    }

    // count is passed as both the least and the most, so exactly that many are needed. out must
    // have room for them.
    bool Numbers(const SourceField& field, size_t count, float* out)
    {
        std::string message;
        if (ReadSourceNumbers(field, count, count, out, message) != count)
            return Fail(field.line, message);
        return true;
    }

    bool Text(const SourceField& field, std::string& out)
    {
        std::string message;
        return ReadSourceString(field, out, message) || Fail(field.line, message);
    }

    bool Names(const SourceField& field, std::vector<std::string>& out)
    {
        if (field.value.kind != SourceValue::kList)
            return Fail(field.line, "'" + field.name + "' takes a list of names");
        for (const SourceValue& item : field.value.items)
        {
            if (item.kind != SourceValue::kString)
                return Fail(item.line, "'" + field.name + "' takes a list of names");
            out.push_back(item.text);
        }
        return true;
    }

    // Fields left out keep the values input came with; the uid alone is required. input is not yet
    // part of the prototype, so ReadPrototype can still refuse it as a duplicate.
    bool ReadInput(const SourceBlock& block, Input& input)
    {
        input.identifier = block.name;
        bool hasUID = false;
        for (const SourceField& field : block.fields)
        {
            if (field.name == "uid")
                hasUID = Whole(field, UINT32_MAX, input.uid);
            else if (field.name == "kind")
            {
                if (!Whole(field, 10, input.kind))
                    return false;
            }
            else if (field.name == "default")
            {
                if (!Numbers(field, 4, input.defaultValue))
                    return false;
            }
            else if (field.name == "range")
            {
                float range[2];
                if (!Numbers(field, 2, range))
                    return false;
                input.minimum = range[0];
                input.maximum = range[1];
            }
            else if (field.name == "alters")
            {
                if (field.value.kind != SourceValue::kList)
                    return Fail(field.line, "'alters' takes a list of output UIDs");
                for (const SourceValue& item : field.value.items)
                {
                    uint32_t uid = 0;
                    // Wraps the list item as a field of its own, so it gets the same range check
                    // as a uid and a message with the item's line.
                    if (!Whole({"alters", item, item.line}, UINT32_MAX, uid))
                        return false;
                    input.alteredOutputs.push_back(uid);
                }
            }
            else
                return Fail(field.line, "an input has uid, kind, default, range and alters, not '" + field.name + "'");
            // The uid branch stores Whole's result instead of returning on it, so its failure is
            // caught here. This works only if the error string was empty when reading began.
            if (!m_Error.empty())
                return false;
        }
        return hasUID || Fail(block.line, "the input \"" + block.name + "\" gives its uid");
    }

    // earlier maps the names of the nodes read so far to their indices, and prototype holds the
    // inputs read so far. The node being read is in neither, so it cannot name itself as a source.
    bool ReadNode(const SourceBlock& block, const Prototype& prototype, const std::map<std::string, uint32_t>& earlier, Node& node)
    {
        bool hasOp = false;
        for (const SourceField& field : block.fields)
        {
            // The colour, colour2, parameters and channel branches are entered only when their
            // read fails. After a good read control goes on down the chain, which is why the last
            // branch has to name those four again to let them pass.
            if (field.name == "op")
            {
                std::string op;
                if (!Text(field, op))
                    return false;
                const auto found = kNodeOps.find(op);
                if (found == kNodeOps.end())
                    return Fail(field.line, "no node kind \"" + op + "\"");
                node.op = found->second;
                hasOp = true;
            }
            else if (field.name == "colour" && !Numbers(field, 4, node.colour))
                return false;
            else if (field.name == "colour2" && !Numbers(field, 4, node.colour2))
                return false;
            else if (field.name == "parameters" && !Numbers(field, 2, node.parameters))
                return false;
            else if (field.name == "channel" && !Whole(field, 3, node.reference))
                return false;
            else if (field.name == "sources")
            {
                std::vector<std::string> names;
                // Names has already reported its own failure, and the line below keeps that
                // message; only a list that was read but is too long gets the new one.
                if (!Names(field, names) || names.size() > 2)
                    return m_Error.empty() ? Fail(field.line, "a node reads at most two sources") : false;
                for (size_t i = 0; i < names.size(); ++i)
                {
                    const auto found = earlier.find(names[i]);
                    if (found == earlier.end())
                        return Fail(field.line, "\"" + names[i] + "\" is not an earlier node");
                    // Slots follow the order of the list: the first name fills sources[0]. Slots
                    // without a name keep the node's initial value.
                    node.sources[i] = found->second;
                }
            }
            else if (field.name == "input")
            {
                std::string identifier;
                if (!Text(field, identifier))
                    return false;
                const Input* input = prototype.FindInput(identifier.c_str());
                if (input == nullptr)
                    return Fail(field.line, "the prototype has no input \"" + identifier + "\"");
                // Stores the input's UID, not its position. The channel field writes the same
                // member, so of the two the one later in the block holds.
                node.reference = input->uid;
            }
            else if (field.name != "colour" && field.name != "colour2" && field.name != "parameters" && field.name != "channel")
                return Fail(field.line, "a node has op, sources, input, channel, colour, colour2 and parameters, not '" + field.name + "'");
        }
        return hasOp || Fail(block.line, "the node \"" + block.name + "\" gives its op");
    }

    // Makes one pass over the child blocks, and each kind depends on what came before it: nodes
    // look up inputs and earlier nodes, outputs look up nodes. On failure the prototype is left
    // partly filled.
    bool ReadPrototype(const SourceBlock& block, Prototype& prototype)
    {
        prototype.name = block.name;
        std::map<std::string, uint32_t> nodes;
        std::set<uint32_t> inputUIDs, outputUIDs;
        for (const SourceBlock& child : block.children)
        {
            if (!child.hasName)
                return Fail(child.line, "a " + child.keyword + " is named: " + child.keyword + " \"name\"");
            if (child.keyword == "input")
            {
                Input input;
                if (!ReadInput(child, input))
                    return false;
                // Must run before the push_back, or FindInput would find this very input and
                // refuse it.
                if (!inputUIDs.insert(input.uid).second || prototype.FindInput(input.identifier.c_str()) != nullptr)
                    return Fail(child.line, "a second input of uid " + std::to_string(input.uid) + " or name \"" + child.name + "\"");
                prototype.inputs.push_back(input);
            }
            else if (child.keyword == "node")
            {
                Node node;
                if (!ReadNode(child, prototype, nodes, node))
                    return false;
                // The size before the push_back is the index the node is about to get, so the
                // third node is stored as 2. Adding the name only after ReadNode keeps links
                // pointing backwards, and the graph can have no cycles.
                if (!nodes.emplace(child.name, uint32_t(prototype.nodes.size())).second)
                    return Fail(child.line, "a second node named \"" + child.name + "\"");
                prototype.nodes.push_back(node);
            }
            else if (child.keyword == "output")
            {
                Output output;
                output.identifier = child.name;
                bool hasUID = false, hasNode = false;
                for (const SourceField& field : child.fields)
                {
                    std::string name;
                    if (field.name == "uid")
                    {
                        if (!Whole(field, UINT32_MAX, output.uid))
                            return false;
                        hasUID = true;
                    }
                    else if (field.name == "node")
                    {
                        if (!Text(field, name))
                            return false;
                        // Only nodes above the output are in the map, so one defined further down
                        // is reported as not found.
                        const auto found = nodes.find(name);
                        if (found == nodes.end())
                            return Fail(field.line, "no node \"" + name + "\" before the output");
                        output.node = found->second;
                        hasNode = true;
                    }
                    else
                        return Fail(field.line, "an output has uid and node, not '" + field.name + "'");
                }
                if (!hasUID || !hasNode)
                    return Fail(child.line, "the output \"" + child.name + "\" gives its uid and node");
                if (!outputUIDs.insert(output.uid).second)
                    return Fail(child.line, "a second output of uid " + std::to_string(output.uid));
                prototype.outputs.push_back(output);
            }
            else
                return Fail(child.line, "a prototype holds input, node and output blocks, not '" + child.keyword + "'");
        }
        // Waits until all blocks are read, because an input may list outputs that come after it.
        // Inputs do not keep their line, so the message gives the prototype's.
        for (const Input& input : prototype.inputs)
            for (uint32_t uid : input.alteredOutputs)
                if (outputUIDs.count(uid) == 0)
                    return Fail(block.line, "the input \"" + input.identifier + "\" alters no output of uid " + std::to_string(uid));
        return true;
    }

private:
    const SourceDocument& m_Document;
    std::string& m_Error;
};
} // namespace

// error must be empty on entry, since ReadInput takes any text in it as a failure. When this
// returns false, package may still hold the prototypes read before the problem.
bool ReadGraphSource(const SourceDocument& document, Package& package, std::string& error)
{
    GraphReader reader(document, error);
    package.prototypes.clear();
    for (const SourceBlock& block : document.blocks)
    {
        if (block.keyword != "prototype" || !block.hasName)
            return reader.Fail(block.line, "a graph file holds prototype \"name\" blocks");
        if (!block.fields.empty())
            return reader.Fail(block.fields.front().line, "a prototype holds input, node and output blocks");
        Prototype prototype;
        // The reader has already set the message and line.
        if (!reader.ReadPrototype(block, prototype))
            return false;
        package.prototypes.push_back(std::move(prototype));
    }
    if (package.prototypes.empty())
        return reader.Fail(1, "a graph file holds at least one prototype");
    // What the kit checks on reading, checked once more on the bytes it will read.
    const std::vector<uint8_t> bytes = WritePackage(package);
    Package check;
    std::string reason;
    if (!ReadPackage(bytes.data(), bytes.size(), check, &reason))
        return reader.Fail(1, "the kit refuses the package: " + reason);
    return true;
}

/*
 * Lays a source's named fields out as the bytes of a stored object while building a type tree that
 * holds just those fields. EncodeObject goes through the class tree's top fields in order and
 * hands each one given to EncodeNode, which recurses through structures and passes leaves, arrays
 * and references to their own encoders. Tree nodes and bytes are added in the same walk, so their
 * order has to agree. An array's layout is copied once, and its elements then add bytes alone,
 * with a null tree. The first failure is kept by Fail and passed up as false; on success the
 * composite byte sizes are worked out last.
 */
#include "Tools/BundleBuilder/FieldEncoder.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// size is the number of bytes stored. It also sets the range EncodeScalar allows for an integer,
// together with isSigned, which is not read for floats or for bool.
struct ScalarType
{
    const char* name;
    int size;
    bool isFloat;
    bool isSigned;
};

const ScalarType kScalarTypes[] = {
    {"bool", 1, false, false}, {"char", 1, false, true}, {"SInt8", 1, false, true}, {"UInt8", 1, false, false}, {"SInt16", 2, false, true}, {"short", 2, false, true}, {"UInt16", 2, false, false}, {"unsigned short", 2, false, false}, {"int", 4, false, true}, {"SInt32", 4, false, true}, {"unsigned int", 4, false, false}, {"UInt32", 4, false, false}, {"SInt64", 8, false, true}, {"long long", 8, false, true}, {"UInt64", 8, false, false}, {"unsigned long long", 8, false, false}, {"float", 4, true, true}, {"double", 8, true, true}};

// Compares whole names, case included. EncodeScalar asks only about nodes without children, so
// null there means a leaf whose type has no entry in the table.
const ScalarType* FindScalarType(const char* name)
{
    for (const ScalarType& type : kScalarTypes)
    {
        if (strcmp(type.name, name) == 0)
            return &type;
    }
    return nullptr;
}

const char* DescribeKind(const SourceValue& value)
{
    switch (value.kind)
    {
        case SourceValue::kNumber:
            return "a number";
        case SourceValue::kString:
            return "a string";
        case SourceValue::kBool:
            return "a boolean";
        case SourceValue::kTuple:
            return "a tuple";
        case SourceValue::kList:
            return "a list";
        case SourceValue::kStruct:
            return "a structure";
        case SourceValue::kReference:
            return "a reference";
        case SourceValue::kNull:
            return "null";
        case SourceValue::kObject:
            return "an object";
    }
    return "a value";
}

// data must not point into bytes itself, since the insert may move the vector's storage.
void AppendBytes(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

// Writes the value's memory as it stands, in the machine's byte order. Callers that need a fixed
// width name T themselves, so a literal 0 can be written as four bytes.
template<class T>
void AppendValue(std::vector<uint8_t>& bytes, T value)
{
    AppendBytes(bytes, &value, sizeof(T));
}

// A null parent means the copy becomes the root of tree; otherwise it is added as a child of
// parent. Children are not copied, which lets EncodeNode add only the members a source gives.
TypeTreeIterator CopyNode(const TypeTreeIterator& node, TypeTree& tree, const TypeTreeIterator& parent)
{
    TypeTreeIterator copy = parent.IsNull() ? tree.Root() : tree.AddChild(parent);
    const TypeTreeNode& source = *node.GetNode();
    TypeTreeNode& target = tree.GetNode(copy);
    target.m_Version = source.m_Version;
    target.m_IsArray = source.m_IsArray;
    target.m_ByteSize = source.m_ByteSize;
    target.m_MetaFlag = source.m_MetaFlag;
    // The index is the copy's place in the new tree, not the one in the class's tree: with fields
    // left out, later nodes move up.
    target.m_Index = int32_t(copy.GetNodeIndex());
    tree.SetNodeTypeName(copy, node.GetTypeName());
    tree.SetNodeName(copy, node.GetName());
    return copy;
}

size_t ChildCount(const TypeTreeIterator& node)
{
    size_t count = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        ++count;
    return count;
}

// A composite's size is the sum of its children's when all are fixed; arrays are never fixed.
// Leaves keep the class's sizes.
void RecomputeByteSizes(TypeTree& tree)
{
    const TypeTree::Array<TypeTreeNode>& nodes = tree.GetNodes();
    // Runs from the last node to the first. A parent is added to the tree before its children and
    // so has the lower index, which means each child's size is final by the time its parent sums
    // it.
    for (size_t i = nodes.size(); i-- > 0;)
    {
        TypeTreeIterator it(&tree, i);
        TypeTreeIterator child = it.FirstChild();
        if (child.IsNull())
            continue;
        int32_t size = 0;
        for (; !child.IsNull(); child = child.NextSibling())
        {
            // Once size is -1 it stays so, whatever follows: children of 4, 4 and 4 give 12, but
            // 4, -1 and 4 give -1.
            const int32_t childSize = child.GetNode()->m_ByteSize;
            if (childSize < 0 || size < 0)
                size = -1;
            else
                size += childSize;
        }
        // An array of 4-byte elements would sum to 8 (its count and one element), which says
        // nothing about its real length, so the sum is dropped for -1. A container around it then
        // becomes -1 as well.
        tree.GetNode(it).m_ByteSize = nodes[i].m_IsArray ? -1 : size;
    }
}
} // namespace

// Adds each parent before its children, the order RecomputeByteSizes depends on. EncodeNode uses
// this for arrays and references, whose full layout is stored whatever the value is, even for an
// empty list.
TypeTreeIterator CopyTypeTreeSubtree(const TypeTreeIterator& node, TypeTree& tree, const TypeTreeIterator& parent)
{
    TypeTreeIterator copy = CopyNode(node, tree, parent);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        CopyTypeTreeSubtree(child, tree, copy);
    return copy;
}

// Keeps the first message with its line and ignores later ones until EncodeObject clears them. It
// returns false so that callers can report and leave in one statement.
bool FieldEncoder::Fail(int line, const std::string& message)
{
    if (m_Message.empty())
    {
        m_Message = message;
        m_Line = line;
    }
    return false;
}

// Pads with zeros to a multiple of 4, counted from the start of the object: 5 bytes become 8, and
// 8 stay 8. Call it after the node's own bytes are written. A second call with nothing written in
// between adds nothing.
void FieldEncoder::AlignIfFlagged(const TypeTreeIterator& node)
{
    if (node.GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter)
    {
        while (m_Bytes->size() % 4 != 0)
            m_Bytes->push_back(0);
    }
}

// Can be called again on the same encoder, as the message, line and outputs are reset first. On
// failure bytes and storedTree hold whatever was built up to that point.
bool FieldEncoder::EncodeObject(const TypeTree& classTree, const std::vector<SourceField>& fields, TypeTree& storedTree,
                                std::vector<uint8_t>& bytes, std::string& message, int& line, const std::string& owner)
{
    m_Message.clear();
    m_Line = 0;
    m_Bytes = &bytes;
    bytes.clear();
    storedTree = TypeTree();

    const TypeTreeIterator root = classTree.Root();
    CopyNode(root, storedTree, TypeTreeIterator());
    bool ok = true;
    // Fields go in the class's order, whatever order the source gives them in.
    for (const SourceField& field : fields)
    {
        // Names are all checked before a value is encoded, because the loop below goes by the
        // class's fields and would pass over an unknown name silently.
        bool known = false;
        for (TypeTreeIterator child = root.FirstChild(); !child.IsNull() && !known; child = child.NextSibling())
            known = field.name == child.GetName();
        if (!known)
        {
            // Sets ok instead of returning, so that the end of the method still hands out the
            // message and line and drops m_Bytes.
            ok = Fail(field.line, (owner.empty() ? "the class " + std::string(root.GetTypeName()) : owner) + " has no field '" +
                                      field.name + "'");
            break;
        }
    }
    for (TypeTreeIterator child = root.FirstChild(); ok && !child.IsNull(); child = child.NextSibling())
    {
        for (const SourceField& field : fields)
        {
            if (field.name == child.GetName())
            {
                // Passing false allows a structure outside a list to give only some members; the
                // stored tree then lists just those. The break means the first field of a given
                // name is the one stored.
                ok = EncodeNode(child, field.value, &storedTree, storedTree.Root(), false);
                break;
            }
        }
    }
    if (ok)
    {
        AlignIfFlagged(root);
        RecomputeByteSizes(storedTree);
    }
    // m_Bytes points at the caller's vector and is valid only during this call.
    m_Bytes = nullptr;
    message = m_Message;
    line = m_Line;
    return ok;
}

// Writes value as node's type says and, when tree is not null, adds the matching nodes under
// parent. The order of the cases matters: arrays and references are taken out before the children
// are examined as structure members. wholeStructures is passed down, so a structure nested inside
// a list element must be complete too.
bool FieldEncoder::EncodeNode(const TypeTreeIterator& node, const SourceValue& value, TypeTree* tree,
                              const TypeTreeIterator& parent, bool wholeStructures)
{
    const TypeTreeNode& record = *node.GetNode();
    const std::string typeName = node.GetTypeName();
    const std::string name = node.GetName();

    if (record.m_IsArray)
    {
        if (tree != nullptr)
            CopyTypeTreeSubtree(node, *tree, parent);
        // EncodeArray does the array node's alignment itself.
        return EncodeArray(node, value);
    }

    if (typeName.compare(0, 5, "PPtr<") == 0)
    {
        if (tree != nullptr)
            CopyTypeTreeSubtree(node, *tree, parent);
        if (!EncodeReference(node, value))
            return false;
        AlignIfFlagged(node);
        return true;
    }

    TypeTreeIterator first = node.FirstChild();
    if (first.IsNull())
    {
        if (tree != nullptr)
            CopyNode(node, *tree, parent);
        if (!EncodeScalar(node, value))
            return false;
        AlignIfFlagged(node);
        return true;
    }

    // Containers (string, vector, map, set) hold one array node: the value is its contents.
    if (first.GetNode()->m_IsArray && first.NextSibling().IsNull())
    {
        // Only the container's own node is copied here; the call below adds the array's subtree
        // under it. With a null tree, copy is a null iterator that is passed on but not used.
        TypeTreeIterator copy = tree != nullptr ? CopyNode(node, *tree, parent) : TypeTreeIterator();
        if (!EncodeNode(first, value, tree, copy, true))
            return false;
        AlignIfFlagged(node);
        return true;
    }

    TypeTreeIterator copy = tree != nullptr ? CopyNode(node, *tree, parent) : TypeTreeIterator();
    // A 32-bit colour's one word may be given as its four bytes (r, g, b, a), in memory order.
    if (value.kind == SourceValue::kTuple && value.items.size() == 4 && typeName == "ColorRGBA" && first.NextSibling().IsNull() &&
        std::string(first.GetName()) == "rgba")
    {
        // The first item lands in the lowest byte: (255, 128, 0, 64) gives 255 + 128 * 256 + 0 +
        // 64 * 16777216 = 1073774847.
        uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            const SourceValue& item = value.items[i];
            char* end = nullptr;
            const long byte = item.kind == SourceValue::kNumber ? std::strtol(item.text.c_str(), &end, 10) : -1;
            if (item.kind != SourceValue::kNumber || end == nullptr || *end != '\0' || byte < 0 || byte > 255)
                return Fail(item.line, "'" + name + "' of type " + typeName + " takes four bytes 0 to 255 (r, g, b, a)");
            word |= uint32_t(byte) << (8 * i);
        }
        // Copying the first item keeps its number kind and its line, so the packed word goes
        // through EncodeScalar like a number written in the source.
        SourceValue packed = value.items[0];
        packed.text = std::to_string(word);
        if (!EncodeNode(first, packed, tree, copy, wholeStructures))
            return false;
        AlignIfFlagged(node);
        return true;
    }
    if (value.kind == SourceValue::kTuple)
    {
        // A tuple is matched to the direct children by position, so the counts must be equal. A
        // child that is itself a structure takes one item, which may be a tuple of its own.
        const size_t count = ChildCount(node);
        if (value.items.size() != count)
            return Fail(value.line, "'" + name + "' of type " + typeName + " takes " + std::to_string(count) + " values, not " +
                                        std::to_string(value.items.size()));
        size_t index = 0;
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.NextSibling(), ++index)
        {
            if (!EncodeNode(child, value.items[index], tree, copy, wholeStructures))
                return false;
        }
    }
    else if (value.kind == SourceValue::kStruct)
    {
        for (const std::pair<std::string, SourceValue>& member : value.fields)
        {
            // The loop that encodes follows the class's members, so a misspelt one would be lost
            // there without this check.
            bool known = false;
            for (TypeTreeIterator child = first; !child.IsNull() && !known; child = child.NextSibling())
                known = member.first == child.GetName();
            if (!known)
                return Fail(member.second.line, "'" + name + "' of type " + typeName + " has no member '" + member.first + "'");
        }
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.NextSibling())
        {
            const SourceValue* given = nullptr;
            for (const std::pair<std::string, SourceValue>& member : value.fields)
            {
                // There is no break, so if a member is given twice the later value is used.
                if (member.first == child.GetName())
                    given = &member.second;
            }
            if (given == nullptr)
            {
                // Elements of an array share one stored layout, so each must be whole.
                if (wholeStructures)
                    return Fail(value.line, "'" + name + "' of type " + typeName + " needs its member '" + child.GetName() +
                                                "' here (elements of a list give every member)");
                // Skipped in the tree and in the bytes alike, which keeps the two in step.
                continue;
            }
            if (!EncodeNode(child, *given, tree, copy, wholeStructures))
                return false;
        }
    }
    else
        return Fail(value.line, "'" + name + "' of type " + typeName + " takes a tuple or a structure, not " + DescribeKind(value));
    AlignIfFlagged(node);
    return true;
}

// An array node's first child is its count and its second the element's layout. The bytes are a
// 32-bit count followed by the elements: "abc" takes 4 + 3 bytes, then one of padding if the node
// is flagged and the array began on a multiple of 4.
bool FieldEncoder::EncodeArray(const TypeTreeIterator& arrayNode, const SourceValue& value)
{
    TypeTreeIterator sizeNode = arrayNode.FirstChild();
    TypeTreeIterator dataNode = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    if (dataNode.IsNull())
        return Fail(value.line, "the stored array layout has no element");
    const std::string elementType = dataNode.GetTypeName();

    if (value.kind == SourceValue::kString && elementType == "char")
    {
        // The count is in bytes, not characters, and no terminator is written.
        AppendValue<int32_t>(*m_Bytes, int32_t(value.text.size()));
        AppendBytes(*m_Bytes, value.text.data(), value.text.size());
        AlignIfFlagged(arrayNode);
        return true;
    }
    if (value.kind != SourceValue::kList || elementType == "char")
    {
        // Messages use the name of the array's parent, the container that the source's field
        // refers to.
        const std::string parentName = arrayNode.Parent().GetName();
        return Fail(value.line, "'" + parentName + "' takes " + (elementType == "char" ? "a string" : "a list") + ", not " +
                                    DescribeKind(value));
    }
    AppendValue<int32_t>(*m_Bytes, int32_t(value.items.size()));
    for (const SourceValue& item : value.items)
    {
        // The tree is null because EncodeNode has already copied the element layout or, in a
        // nested array, an outer call has. Each element must therefore fill that layout
        // completely, hence the true.
        if (!EncodeNode(dataNode, item, nullptr, TypeTreeIterator(), true))
            return false;
    }
    AlignIfFlagged(arrayNode);
    return true;
}

bool FieldEncoder::EncodeScalar(const TypeTreeIterator& node, const SourceValue& value)
{
    const char* typeName = node.GetTypeName();
    const ScalarType* type = FindScalarType(typeName);
    const std::string name = node.GetName();
    if (type == nullptr)
        return Fail(value.line, "'" + name + "' has the type " + typeName + ", which sources cannot give");

    // Handled before the integer path, whose range check for one byte would let 2 to 255 through.
    if (strcmp(type->name, "bool") == 0)
    {
        if (value.kind == SourceValue::kBool)
        {
            m_Bytes->push_back(value.text == "true" ? 1 : 0);
            return true;
        }
        if (value.kind == SourceValue::kNumber && (value.text == "0" || value.text == "1"))
        {
            m_Bytes->push_back(value.text == "1" ? 1 : 0);
            return true;
        }
        return Fail(value.line, "'" + name + "' takes true or false, not " + DescribeKind(value));
    }
    // Flags stored as small integers take true and false too.
    const std::string number = value.kind == SourceValue::kBool && !type->isFloat ? (value.text == "true" ? "1" : "0") : value.text;
    // A boolean turned into "1" or "0" no longer equals its text and passes. A string, or a
    // boolean given to a float, still equals its text and is refused.
    if (value.kind != SourceValue::kNumber && number == value.text)
        return Fail(value.line, "'" + name + "' takes a number (" + typeName + "), not " + DescribeKind(value));

    const char* text = number.c_str();
    char* end = nullptr;
    // The parsers report an out-of-range number through errno but never clear it, so an old value
    // would look like a failure here.
    errno = 0;
    if (type->isFloat)
    {
        const double parsed = strtod(text, &end);
        // Refuses text with no digits, text with something after the number, and nan or inf, which
        // strtod itself accepts.
        if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed))
            return Fail(value.line, "'" + value.text + "' is not a number");
        if (type->size == 4)
            AppendValue<float>(*m_Bytes, float(parsed));
        else
            AppendValue<double>(*m_Bytes, parsed);
        return true;
    }

    const int bits = type->size * 8;
    if (type->isSigned)
    {
        const long long parsed = strtoll(text, &end, 10);
        // For 16 bits the range is -32768 to 32767. The 64-bit limits are named directly because
        // the shift would overflow; there strtoll's errno catches what is too large.
        const long long low = bits == 64 ? std::numeric_limits<long long>::min() : -(1LL << (bits - 1));
        const long long high = bits == 64 ? std::numeric_limits<long long>::max() : (1LL << (bits - 1)) - 1;
        if (errno != 0 || end == text || *end != '\0')
            return Fail(value.line, "'" + value.text + "' is not a whole number");
        if (parsed < low || parsed > high)
            return Fail(value.line, value.text + " does not fit '" + name + "' (" + typeName + ")");
        // Takes the first bytes of the wide value, its low ones on a little-endian machine: -2 as
        // SInt16 becomes FE FF.
        AppendBytes(*m_Bytes, &parsed, size_t(type->size));
        return true;
    }
    // strtoull accepts a minus sign and wraps, so -1 would turn into the largest 64-bit value and
    // pass as a UInt64.
    if (text[0] == '-')
        return Fail(value.line, value.text + " does not fit '" + name + "' (" + typeName + ")");
    const unsigned long long parsed = strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return Fail(value.line, "'" + value.text + "' is not a whole number");
    // A UInt8 ends at (1 << 8) - 1 = 255. 64 bits are left out because shifting by the full width
    // is undefined.
    if (bits < 64 && parsed > (1ULL << bits) - 1)
        return Fail(value.line, value.text + " does not fit '" + name + "' (" + typeName + ")");
    AppendBytes(*m_Bytes, &parsed, size_t(type->size));
    return true;
}

// Writes 12 bytes whatever the value's kind; null leaves the ID at 0. An object value already
// carries its instance ID as decimal text, so only a reference by name goes to the resolver.
// EncodeNode does the alignment.
bool FieldEncoder::EncodeReference(const TypeTreeIterator& node, const SourceValue& value)
{
    int32_t instanceID = 0;
    if (value.kind == SourceValue::kReference)
    {
        const std::string typeName = node.GetTypeName();
        // Cuts off the five characters of "PPtr<" and the closing bracket: "PPtr<Texture2D>" has
        // 15 characters, and the 9 from position 5 are "Texture2D".
        const std::string targetClass = typeName.substr(5, typeName.size() - 6);
        std::string message;
        if (!m_Resolver(value, targetClass, instanceID, message))
            return Fail(value.line, message);
    }
    else if (value.kind == SourceValue::kObject)
        instanceID = int32_t(strtol(value.text.c_str(), nullptr, 10));
    else if (value.kind != SourceValue::kNull)
        return Fail(value.line, "'" + std::string(node.GetName()) + "' takes a reference (@Name) or null, not " + DescribeKind(value));
    AppendValue<int32_t>(*m_Bytes, 0);
    AppendValue<int64_t>(*m_Bytes, int64_t(instanceID));
    return true;
}

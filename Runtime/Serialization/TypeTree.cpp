/*
 * Stores a serialized layout as a flat array of nodes in depth-first order, where a node's level
 * alone encodes the hierarchy, and reads, compares and writes such arrays. The iterators find
 * children, siblings and parents by scanning levels around an index, and names are offsets that
 * resolve into either the common type-name buffer or the tree's own string bytes. Stored trees
 * arrive either as a packed block, copied whole and then validated, or as a recursive node stream
 * that builds the array through AddChild and InternString. Interning relies on a hash index that
 * follows the string bytes and catches up lazily, so a packed tree pays for it only when a name is
 * next interned.
 */
#include "Runtime/Serialization/TypeTree.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/CommonTypeNames.h"

namespace
{
// Limits for the recursive form: ReadNode calls itself once per level, so the depth limit also
// bounds its stack use.
const int kMaxRecursiveDepth = 50;
const int kMaxChildCount = 5000;

// Both name offsets start at 0, which is the tree's first string, so in a tree without strings the
// names resolve to null until they are set.
TypeTreeNode MakeDefaultNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// Copies with memcpy because the stream gives no alignment. The cursor moves only on success, and
// it must not be past end, since the difference is converted to an unsigned size.
template<class T>
bool ReadValue(const uint8_t*& cursor, const uint8_t* end, bool swap, T& value)
{
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        value = SwapEndianBytes(value);
    return true;
}

const char* ResolveName(const TypeTree& tree, uint32_t offset)
{
    // Bit 31 selects the buffer: 0x80000010 is byte 16 of the common names, 0x10 is byte 16 of the
    // tree's strings.
    if (offset & CommonTypeNames::kOffsetFlag)
    {
        uint32_t common = offset & ~CommonTypeNames::kOffsetFlag;
        return common < CommonTypeNames::kBufferSize ? CommonTypeNames::GetBuffer() + common : nullptr;
    }
    const TypeTree::Array<char>& strings = tree.GetStrings();
    // The range test comes first so that the subtraction cannot wrap. The search for a terminator
    // guarantees that callers can use the result as a C string without running off the array.
    if (offset >= strings.size() || memchr(strings.data() + offset, 0, strings.size() - offset) == nullptr)
        return nullptr;
    return strings.data() + offset;
}

// Names read by the recursive form that older writers spelled differently.
void NormalizeLegacyTypeName(uint32_t& offset)
{
    // Comparing offsets is enough here because InternString tries the common buffer first, so a
    // common name has one offset with bit 31 set. This relies on all four names being in that
    // buffer.
    static const uint32_t kSInt32 = uint32_t(CommonTypeNames::Find("SInt32") - CommonTypeNames::GetBuffer()) | CommonTypeNames::kOffsetFlag;
    static const uint32_t kUInt32 = uint32_t(CommonTypeNames::Find("UInt32") - CommonTypeNames::GetBuffer()) | CommonTypeNames::kOffsetFlag;
    static const uint32_t kInt = uint32_t(CommonTypeNames::Find("int") - CommonTypeNames::GetBuffer()) | CommonTypeNames::kOffsetFlag;
    static const uint32_t kUnsignedInt = uint32_t(CommonTypeNames::Find("unsigned int") - CommonTypeNames::GetBuffer()) | CommonTypeNames::kOffsetFlag;
    if (offset == kSInt32)
        offset = kInt;
    else if (offset == kUInt32)
        offset = kUnsignedInt;
}
} // namespace

// ---- iterator ----

const TypeTreeNode* TypeTreeIterator::GetNode() const
{
    if (m_Tree == nullptr || m_Index >= m_Tree->GetNodes().size())
        return nullptr;
    return &m_Tree->GetNodes()[m_Index];
}

const char* TypeTreeIterator::GetName() const
{
    const TypeTreeNode* node = GetNode();
    return node ? ResolveName(*m_Tree, node->m_NameStrOffset) : nullptr;
}

const char* TypeTreeIterator::GetTypeName() const
{
    const TypeTreeNode* node = GetNode();
    return node ? ResolveName(*m_Tree, node->m_TypeStrOffset) : nullptr;
}

int32_t TypeTreeIterator::GetByteOffset() const
{
    // The offset array can be shorter than the node array, because SetNodeByteOffset grows it only
    // as far as the node it sets. Test the result against -1 and not for being negative: offsets
    // into a script instance carry bit 31 and are negative too.
    if (m_Tree == nullptr || m_Index >= m_Tree->GetByteOffsets().size())
        return -1;
    return m_Tree->GetByteOffsets()[m_Index];
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const TypeTreeNode* node = GetNode();
    if (node == nullptr)
        return TypeTreeIterator();
    // In depth-first order a first child directly follows its parent, so one look at the next node
    // decides whether there are children.
    size_t next = m_Index + 1;
    const auto& nodes = m_Tree->GetNodes();
    if (next < nodes.size() && nodes[next].m_Level == node->m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    const TypeTreeNode* node = GetNode();
    if (node == nullptr)
        return TypeTreeIterator();
    const auto& nodes = m_Tree->GetNodes();
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        // Deeper nodes belong to this node's subtree and are skipped; the first node that is not
        // deeper ends the search. With levels 0 1 2 2 1, index 1 leads to index 4, while index 3
        // meets level 1 at index 4 and has no next sibling.
        if (nodes[i].m_Level <= node->m_Level)
            return nodes[i].m_Level == node->m_Level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const TypeTreeNode* node = GetNode();
    if (node == nullptr || node->m_Level == 0)
        return TypeTreeIterator();
    const auto& nodes = m_Tree->GetNodes();
    // The nearest earlier node one level up is the parent, as nodes in between are earlier
    // siblings or their descendants. The loop condition decrements before the body runs, so the
    // scan starts at the preceding node and stops after index 0 without wrapping.
    for (size_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].m_Level == node->m_Level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    if (IsNull())
        return TypeTreeIterator();
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = last.NextSibling(); !next.IsNull(); next = next.NextSibling())
        last = next;
    return last;
}

// Walks a dotted path such as "a.b" one component per round, searching the direct children of the
// node reached so far. A component without a match gives the end value.
TypeTreeIterator TypeTreeIterator::FindChildByPath(const char* path) const
{
    TypeTreeIterator current = *this;
    while (!current.IsNull())
    {
        size_t componentLength = strcspn(path, ".");
        TypeTreeIterator child = current.FirstChild();
        for (; !child.IsNull(); child = child.NextSibling())
        {
            const char* name = child.GetName();
            // The check of the character after the component rejects names that merely start with
            // it: "m_Size" does not match a child called "m_SizeX".
            if (name != nullptr && strncmp(name, path, componentLength) == 0 && name[componentLength] == 0)
                break;
        }
        if (child.IsNull() || path[componentLength] == 0)
            return child;
        current = child;
        path += componentLength + 1;
    }
    return TypeTreeIterator();
}

bool TypeTreeNameEquals(const char* name, const char* text)
{
    if (name == nullptr || text == nullptr)
        return name == text;
    // Two names inside the common buffer are decided by address alone, which spares a text
    // comparison; a mixed pair, or two names from tree strings, still needs strcmp.
    if (CommonTypeNames::Contains(name) && CommonTypeNames::Contains(text))
        return name == text;
    return strcmp(name, text) == 0;
}

// Walks both subtrees in step and stops at the first difference. Index, array flag and byte offset
// are not compared, so trees that differ just in those count as equal.
bool TypeTreeIterator::EqualLayout(const TypeTreeIterator& other) const
{
    const TypeTreeNode* a = GetNode();
    const TypeTreeNode* b = other.GetNode();
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->m_ByteSize != b->m_ByteSize || a->m_Version != b->m_Version)
        return false;
    if (!TypeTreeNameEquals(GetName(), other.GetName()) || !TypeTreeNameEquals(GetTypeName(), other.GetTypeName()))
        return false;
    if ((a->m_MetaFlag & 0x4000) != (b->m_MetaFlag & 0x4000))
        return false;
    TypeTreeIterator childA = FirstChild();
    TypeTreeIterator childB = other.FirstChild();
    for (; !childA.IsNull() && !childB.IsNull(); childA = childA.NextSibling(), childB = childB.NextSibling())
    {
        if (!childA.EqualLayout(childB))
            return false;
    }
    // The loop ends when either side runs out of children; the layouts match only if both ran out
    // together.
    return childA.IsNull() && childB.IsNull();
}

// ---- tree ----

TypeTree::TypeTree()
{
    m_Nodes.reserve(1);
    m_Nodes.push_back(MakeDefaultNode(0));
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    // The level is read before push_back, which may move the array. For the same reason a node
    // reference taken earlier is invalid after this call, whereas iterators hold an index and stay
    // usable.
    uint8_t level = uint8_t(m_Nodes[parent.GetNodeIndex()].m_Level + 1);
    m_Nodes.push_back(MakeDefaultNode(level));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

void TypeTree::SetNodeTypeName(const TypeTreeIterator& it, const char* text)
{
    m_Nodes[it.GetNodeIndex()].m_TypeStrOffset = InternString(text);
}

void TypeTree::SetNodeName(const TypeTreeIterator& it, const char* text)
{
    m_Nodes[it.GetNodeIndex()].m_NameStrOffset = InternString(text);
}

void TypeTree::SetNodeByteOffset(const TypeTreeIterator& it, int32_t offset)
{
    size_t index = it.GetNodeIndex();
    // Nodes skipped over by the growth get -1, the same answer GetByteOffset gives beyond the end
    // of the array.
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize(index + 1, -1);
    m_ByteOffsets[index] = offset;
}

namespace
{
// 32-bit FNV-1a over the bytes without the terminator. IndexNewStrings, InternString and the
// rehash must all hash the same bytes, or an existing text would not be found again.
uint32_t HashText(const char* text, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ uint8_t(text[i])) * 16777619u;
    return hash;
}
} // namespace

// Linear probing from the hash's slot. The table must not be empty, because the mask is its size
// minus 1, and the search for a missing text ends because at least half of the slots are kept
// empty.
size_t TypeTree::FindIndexSlot(const char* text, size_t length, uint32_t hash) const
{
    size_t mask = m_StringIndex.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        uint32_t entry = m_StringIndex[slot];
        if (entry == 0)
            return slot;
        // Entries hold the offset plus 1, so that a text at offset 0 differs from an empty slot.
        const char* candidate = m_Strings.data() + (entry - 1);
        if (strncmp(candidate, text, length) == 0 && candidate[length] == 0)
            return slot;
    }
}

void TypeTree::InsertIndexSlot(size_t offset, uint32_t hash)
{
    // Grows before the table would be more than half full: 64 slots hold 32 texts, and the 33rd
    // insertion doubles the table to 128.
    if ((m_IndexedCount + 1) * 2 > m_StringIndex.size())
    {
        Array<uint32_t> old;
        old.swap(m_StringIndex);
        m_StringIndex.assign(old.empty() ? 64 : old.size() * 2, 0);
        // The mask changes with the size, so each entry has to be placed anew. The number of
        // indexed texts stays the same, which is why the count is left alone.
        for (uint32_t entry : old)
        {
            if (entry == 0)
                continue;
            const char* text = m_Strings.data() + (entry - 1);
            size_t length = strlen(text);
            m_StringIndex[FindIndexSlot(text, length, HashText(text, length))] = entry;
        }
    }
    const char* text = m_Strings.data() + offset;
    size_t length = strlen(text);
    size_t slot = FindIndexSlot(text, length, hash);
    // The first of equal texts keeps the slot.
    if (m_StringIndex[slot] == 0)
    {
        m_StringIndex[slot] = uint32_t(offset + 1);
        ++m_IndexedCount;
    }
}

void TypeTree::IndexNewStrings()
{
    // Handles one terminated text per round: the bytes "ab", 0, "c", 0 are indexed as texts at
    // offsets 0 and 3. After a packed read the covered prefix is 0, so the whole string block is
    // taken in at the next interning.
    while (m_IndexedBytes < m_Strings.size())
    {
        const char* text = m_Strings.data() + m_IndexedBytes;
        const void* terminator = memchr(text, 0, m_Strings.size() - m_IndexedBytes);
        // Unterminated trailing bytes hold no name a node could use.
        if (terminator == nullptr)
            return;
        size_t length = size_t(static_cast<const char*>(terminator) - text);
        InsertIndexSlot(m_IndexedBytes, HashText(text, length));
        m_IndexedBytes += length + 1;
    }
}

uint32_t TypeTree::InternString(const char* text)
{
    if (const char* common = CommonTypeNames::Find(text))
        return uint32_t(common - CommonTypeNames::GetBuffer()) | CommonTypeNames::kOffsetFlag;
    // The index has to cover the existing strings before the lookup, or a text that came with a
    // packed tree would be appended a second time.
    IndexNewStrings();
    size_t length = strlen(text);
    uint32_t hash = HashText(text, length);
    // A tree without indexed strings has no table yet, and FindIndexSlot cannot run on an empty
    // one.
    if (!m_StringIndex.empty())
    {
        uint32_t entry = m_StringIndex[FindIndexSlot(text, length, hash)];
        if (entry != 0)
            return entry - 1;
    }
    uint32_t offset = uint32_t(m_Strings.size());
    // The terminator is appended too. The bytes must be in place before InsertIndexSlot runs,
    // since it reads the text back from m_Strings.
    m_Strings.insert(m_Strings.end(), text, text + length + 1);
    InsertIndexSlot(offset, hash);
    // The new text is already indexed, so the covered prefix moves past it and the next call does
    // not hash it again.
    m_IndexedBytes = m_Strings.size();
    return offset;
}

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap)
{
    // Format 11 therefore takes the recursive form, along with the formats below 10.
    if (formatVersion == 10 || formatVersion >= 12)
    {
        // A packed tree that does not read makes the file fail to open; say why, as the recursive form does.
        if (ReadBlob(cursor, end, swap))
            return true;
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    return ReadNode(0, cursor, end, formatVersion, swap, 0);
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    // Works on a copy of the cursor, so the caller's position changes only once the block has been
    // accepted.
    const uint8_t* read = cursor;
    uint32_t nodeCount, stringCount;
    if (!ReadValue(read, end, swap, nodeCount) || !ReadValue(read, end, swap, stringCount))
        return false;
    // Both counts are bounded by the block before anything is sized; 64-bit sums cannot overflow.
    uint64_t needed = uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringCount;
    // Two nodes with 10 string bytes need 2 * 24 + 10 = 58 bytes after the counts. A tree of no
    // nodes is refused because the rest of the code expects a root.
    if (needed > uint64_t(end - read) || nodeCount == 0)
        return false;
    m_Nodes.resize(nodeCount);
    memcpy(m_Nodes.data(), read, size_t(nodeCount) * sizeof(TypeTreeNode));
    read += size_t(nodeCount) * sizeof(TypeTreeNode);
    m_Strings.assign(reinterpret_cast<const char*>(read), reinterpret_cast<const char*>(read) + stringCount);
    read += stringCount;
    // The index and the byte offsets describe the previous contents, so they are dropped together
    // with them.
    m_StringIndex.clear();
    m_IndexedCount = 0;
    m_IndexedBytes = 0;
    m_ByteOffsets.clear();
    if (swap)
    {
        // Level and array flag are single bytes and need no swap. This has to come before
        // validation, which interprets the name offsets.
        for (TypeTreeNode& node : m_Nodes)
        {
            node.m_Version = SwapEndianBytes(node.m_Version);
            node.m_TypeStrOffset = SwapEndianBytes(node.m_TypeStrOffset);
            node.m_NameStrOffset = SwapEndianBytes(node.m_NameStrOffset);
            node.m_ByteSize = SwapEndianBytes(node.m_ByteSize);
            node.m_Index = SwapEndianBytes(node.m_Index);
            node.m_MetaFlag = SwapEndianBytes(node.m_MetaFlag);
        }
    }
    if (!ValidatePackedNodes())
        return false;
    cursor = read;
    return true;
}

// A packed tree is copied whole, so its structure and name offsets are checked here once: the
// iterators and the layout comparison then never leave the node array or the name buffers.
bool TypeTree::ValidatePackedNodes() const
{
    // A string block that ends in 0 makes each text inside it terminated. An empty block is fine
    // as long as the nodes use common names.
    if (!m_Strings.empty() && m_Strings.back() != 0)
        return false;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        // Node 0 is the sole root, and a level may rise by at most one from one node to the next
        // but fall by more. Levels 0 1 2 1 pass; 0 2 fails for lack of a parent, and 0 1 0 fails
        // for a second root.
        if (i == 0 ? node.m_Level != 0 : (node.m_Level == 0 || node.m_Level > m_Nodes[i - 1].m_Level + 1))
            return false;
        if (ResolveName(*this, node.m_TypeStrOffset) == nullptr || ResolveName(*this, node.m_NameStrOffset) == nullptr)
            return false;
    }
    return true;
}

bool TypeTree::ReadNodeName(const uint8_t*& cursor, const uint8_t* end, uint32_t& offset)
{
    const void* terminator = cursor < end ? memchr(cursor, 0, size_t(end - cursor)) : nullptr;
    // A name that runs to the block end fails the tree instead of reading past it.
    if (terminator == nullptr)
        return false;
    offset = InternString(reinterpret_cast<const char*>(cursor));
    cursor = static_cast<const uint8_t*>(terminator) + 1;
    return true;
}

// Fills the node already present at nodeIndex, then appends and reads its children one after
// another, which produces the depth-first order that the iterators depend on. The node is passed
// by index because adding children may move the array.
bool TypeTree::ReadNode(size_t nodeIndex, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap, int depth)
{
    uint32_t typeOffset, nameOffset;
    if (!ReadNodeName(cursor, end, typeOffset))
        return false;
    NormalizeLegacyTypeName(typeOffset);
    if (!ReadNodeName(cursor, end, nameOffset))
        return false;

    int32_t byteSize;
    if (!ReadValue(cursor, end, swap, byteSize))
        return false;
    // Starting from the existing node keeps the level set by AddChild. In format 3, which stores
    // neither index nor meta flags, it also keeps their defaults of -1 and 0.
    TypeTreeNode fields = m_Nodes[nodeIndex];
    fields.m_TypeStrOffset = typeOffset;
    fields.m_NameStrOffset = nameOffset;
    fields.m_ByteSize = byteSize;
    int32_t isArray, version;
    if (formatVersion == 3)
    {
        if (!ReadValue(cursor, end, swap, isArray) || !ReadValue(cursor, end, swap, version))
            return false;
    }
    else
    {
        // Format 2 has an additional 4-byte value at this point; it is consumed so that the
        // following fields line up.
        int32_t skipped;
        if (formatVersion == 2 && !ReadValue(cursor, end, swap, skipped))
            return false;
        if (!ReadValue(cursor, end, swap, fields.m_Index) || !ReadValue(cursor, end, swap, isArray) ||
            !ReadValue(cursor, end, swap, version) || !ReadValue(cursor, end, swap, fields.m_MetaFlag))
            return false;
    }
    fields.m_IsArray = uint8_t(isArray & 0xff);
    fields.m_Version = uint16_t(version & 0xffff);
    m_Nodes[nodeIndex] = fields;

    int32_t childCount;
    if (!ReadValue(cursor, end, swap, childCount))
        return false;
    // The smallest node: two empty names, byte size, the format's fields and a child count.
    size_t minimumNodeBytes = 2 + 4 + (formatVersion == 3 ? 8 : formatVersion == 2 ? 20
                                                                                   : 16) +
                              4;
    // A child count is accepted only if the remaining bytes could hold that many smallest nodes.
    // In format 3 that is 18 bytes each, so 1000 children need at least 18000. The negative test
    // must precede the unsigned product, and the depth test applies even to a node without
    // children.
    if (depth >= kMaxRecursiveDepth || childCount < 0 || childCount > kMaxChildCount ||
        uint64_t(childCount) * minimumNodeBytes > uint64_t(end - cursor))
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    for (int32_t i = 0; i < childCount; ++i)
    {
        TypeTreeIterator child = AddChild(TypeTreeIterator(this, nodeIndex));
        if (!ReadNode(child.GetNodeIndex(), cursor, end, formatVersion, swap, depth + 1))
            return false;
    }
    return true;
}

// Writes node count, string byte count, nodes and strings, the order ReadBlob expects. Byte
// offsets are left out, so a tree read back has none.
void TypeTree::WriteBlob(std::vector<uint8_t>& out) const
{
    uint32_t counts[2] = {uint32_t(m_Nodes.size()), uint32_t(m_Strings.size())};
    const uint8_t* countBytes = reinterpret_cast<const uint8_t*>(counts);
    out.insert(out.end(), countBytes, countBytes + sizeof(counts));
    const uint8_t* nodeBytes = reinterpret_cast<const uint8_t*>(m_Nodes.data());
    out.insert(out.end(), nodeBytes, nodeBytes + m_Nodes.size() * sizeof(TypeTreeNode));
    out.insert(out.end(), m_Strings.begin(), m_Strings.end());
}

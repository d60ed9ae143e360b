#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"

// One field of a type tree; the same 24 bytes in memory and in a file's packed tree.
struct TypeTreeNode
{
    uint16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    // Bit 31 set: offset into the common type-name buffer; clear: offset into the tree's strings.
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    // Bytes the field occupies in the stream, -1 when variable.
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "type-tree nodes are a file-format record");

class TypeTree;

// A (tree, node index) pair; a null tree is the end value. Borrows the tree, which must outlive it.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree),
                                                           m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    size_t GetNodeIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }

    const TypeTreeNode* GetNode() const;
    // Null for the end value and for an offset that leads outside the strings it names.
    const char* GetName() const;
    const char* GetTypeName() const;
    int32_t GetByteOffset() const;

    TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastSibling() const;
    TypeTreeIterator FindChildByPath(const char* path) const;

    // Equal byte size, version, names, type names and AlignAfter flag, recursively over the children.
    bool EqualLayout(const TypeTreeIterator& other) const;

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_Index = 0;
};

// Names equal: both null, the same common-buffer entry, or equal texts (when not both common).
bool TypeTreeNameEquals(const char* name, const char* text);

// The serialized layout of one class: nodes in depth-first pre-order, node 0 the root.
class TypeTree
{
public:
    template<class T>
    using Array = std::vector<T, stl_allocator<T, kMemTypeTreeId>>;

    // A tree holding the single default root node.
    TypeTree();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    // Appends a default node one level below parent. Callers add nodes in depth-first order.
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    TypeTreeNode& GetNode(const TypeTreeIterator& it) { return m_Nodes[it.GetNodeIndex()]; }

    void SetNodeTypeName(const TypeTreeIterator& it, const char* text);
    void SetNodeName(const TypeTreeIterator& it, const char* text);
    void SetNodeByteOffset(const TypeTreeIterator& it, int32_t offset);
    // Common-buffer offset with bit 31, else the offset of an equal text in the tree's strings
    // (appended when missing). Amortised constant time: equal texts are found through a hash
    // index of the strings, so reading a tree of many distinct names stays linear in its size.
    uint32_t InternString(const char* text);

    // Reads one stored tree at cursor (Read on a new tree only). Packed form for format 10 and for
    // 12 and later, recursive form otherwise. Every node count, name and offset is bounded by the
    // bytes before end and checked before use; false leaves the tree unusable and is the file's failure.
    bool Read(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap);

    // Appends the packed form in native (little-endian) byte order.
    void WriteBlob(std::vector<uint8_t>& out) const;

    const Array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const Array<char>& GetStrings() const { return m_Strings; }
    const Array<int32_t>& GetByteOffsets() const { return m_ByteOffsets; }

private:
    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap);
    bool ReadNode(size_t nodeIndex, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap, int depth);
    bool ReadNodeName(const uint8_t*& cursor, const uint8_t* end, uint32_t& offset);
    bool ValidatePackedNodes() const;
    // Adds the strings appended since the last call (or copied in whole) to the hash index.
    void IndexNewStrings();
    // Slot of text in the index: the slot holding it, or the empty slot where it belongs.
    size_t FindIndexSlot(const char* text, size_t length, uint32_t hash) const;
    void InsertIndexSlot(size_t offset, uint32_t hash);

    Array<TypeTreeNode> m_Nodes;
    Array<char> m_Strings;
    Array<int32_t> m_ByteOffsets;
    // Open-addressed hash index of the texts in m_Strings: each slot holds a text's offset plus 1
    // (0 empty); the table size is a power of two kept at most half full. m_IndexedBytes is the
    // prefix of m_Strings it covers.
    Array<uint32_t> m_StringIndex;
    size_t m_IndexedCount = 0;
    size_t m_IndexedBytes = 0;
};

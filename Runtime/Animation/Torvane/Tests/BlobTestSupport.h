#pragma once

// Runs blob records through the transfer passes in memory: write, native read, byte-swapped read
// of the same bytes turned big-endian, checked read against the records' own type tree.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace blobtest
{
enum class Pass
{
    kNative,
    kSwapped,
    kChecked
};

inline const char* PassName(Pass pass)
{
    return pass == Pass::kNative ? "native" : pass == Pass::kSwapped ? "swapped"
                                                                     : "checked";
}

// The stream bytes of the write pass over value's fields; null pointers get default pointees
// from allocator.
template<class T>
std::vector<uint8_t> Write(T& value, torvane::memory::Allocator& allocator)
{
    torvane::BlobTransferContext context;
    context.allocator = &allocator;
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.SetUserData(&context);
    writer.GetCacheWriter().InitWrite(memory);
    value.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));
    return bytes;
}

// The current layout of T, rooted at "Base".
template<class T>
TypeTree BuildTree()
{
    T value{};
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &value, sizeof(T));
    builder.BeginTransfer("Base", T::GetTypeString(), &value, 0);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// Reverses every value of native bytes laid out as node describes, from position on.
inline void SwapNode(const TypeTreeIterator& node, std::vector<uint8_t>& bytes, size_t& position)
{
    const TypeTreeNode* record = node.GetNode();
    if (record->m_IsArray)
    {
        uint32_t count;
        memcpy(&count, &bytes[position], 4);
        const uint32_t swapped = SwapEndianBytes(count);
        memcpy(&bytes[position], &swapped, 4);
        position += 4;
        const TypeTreeIterator element = node.FirstChild().NextSibling();
        for (uint32_t i = 0; i < count; ++i)
            SwapNode(element, bytes, position);
    }
    else if (node.FirstChild().IsNull())
    {
        const size_t size = size_t(record->m_ByteSize);
        std::reverse(bytes.begin() + long(position), bytes.begin() + long(position + size));
        position += size;
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            SwapNode(child, bytes, position);
    }
    if (record->m_MetaFlag & TransferMetaFlags::AlignAfter)
        position = (position + 3) & ~size_t(3);
}

inline std::vector<uint8_t> ToBigEndian(const TypeTree& tree, std::vector<uint8_t> bytes)
{
    size_t position = 0;
    SwapNode(tree.Root(), bytes, position);
    return bytes;
}

// Reads value's fields from bytes laid out as tree describes (native bytes; the swapped pass reads
// their big-endian form) with the context as the pass's user data. Answers whether the reader
// stayed inside the bytes.
template<class T>
bool ReadWithTree(Pass pass, const std::vector<uint8_t>& nativeBytes, T& value, torvane::BlobTransferContext& context,
                  const TypeTree& layout)
{
    std::vector<uint8_t> bytes = pass == Pass::kSwapped ? ToBigEndian(layout, nativeBytes) : nativeBytes;
    const size_t size = bytes.size();
    bytes.resize(size + 16, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, size, bytes.size());
    if (pass == Pass::kNative)
    {
        NativeStreamReader reader(0, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        reader.SetUserData(&context);
        value.Transfer(reader);
        return !reader.GetCacheReader().IsOutOfBounds();
    }
    if (pass == Pass::kSwapped)
    {
        SwappedStreamReader reader(TransferFlags::SwapEndian, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        reader.SetUserData(&context);
        value.Transfer(reader);
        return !reader.GetCacheReader().IsOutOfBounds();
    }
    CheckedReader reader(layout.Root(), 0, size, 0, kMemAnimation);
    reader.GetCacheReader().InitRead(cacher, 0, size);
    reader.SetUserData(&context);
    reader.BeginTransfer("Base", T::GetTypeString(), nullptr, true);
    value.Transfer(reader);
    reader.EndTransfer();
    return !reader.GetCacheReader().IsOutOfBounds();
}

// The same, with the stored layout storedTree or else T's own.
template<class T>
bool Read(Pass pass, const std::vector<uint8_t>& nativeBytes, T& value, torvane::BlobTransferContext& context,
          const TypeTree* storedTree = nullptr)
{
    if (storedTree != nullptr)
        return ReadWithTree(pass, nativeBytes, value, context, *storedTree);
    return ReadWithTree(pass, nativeBytes, value, context, BuildTree<T>());
}

// Child `name` of node, or the end value.
inline TypeTreeIterator Child(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (strcmp(child.GetName(), name) == 0)
            return child;
    return TypeTreeIterator();
}
} // namespace blobtest

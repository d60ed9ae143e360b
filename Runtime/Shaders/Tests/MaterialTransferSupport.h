#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Runs a value's field transfer through the stream passes in memory, so that layouts and
// bytes can be compared with fixtures without a serialized file.
namespace MaterialTransfer
{
// Answers the bytes `body(writer)` writes.
template<class Body>
std::vector<uint8_t> Write(Body&& body)
{
    return WriteWith(0, std::forward<Body>(body));
}

// The bytes cut into small blocks, so that values also straddle block ends.
class Blocks
{
public:
    explicit Blocks(const std::vector<uint8_t>& bytes) : m_Length(bytes.size())
    {
        for (size_t offset = 0; offset < bytes.size(); offset += kBlockSize)
        {
            m_Storage.emplace_back(bytes.begin() + offset, bytes.begin() + std::min(bytes.size(), offset + kBlockSize));
            m_Storage.back().resize(kBlockSize, 0xEE);
        }
        for (std::vector<uint8_t>& block : m_Storage)
            m_Pointers.push_back(block.data());
    }
    MemoryCacherReadBlocks MakeCacher() const { return MemoryCacherReadBlocks(m_Pointers.data(), m_Length, kBlockSize); }

private:
    static constexpr size_t kBlockSize = 16;
    size_t m_Length;
    std::vector<std::vector<uint8_t>> m_Storage;
    std::vector<uint8_t*> m_Pointers;
};

// Runs body(reader) over bytes with the native reader; answers the bytes consumed.
template<class Body>
size_t Read(const std::vector<uint8_t>& bytes, Body&& body)
{
    Blocks blocks(bytes);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    NativeStreamReader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    body(reader);
    return reader.GetCacheReader().End();
}

// The tree of value's fields, rooted at "Base" of type rootType.
template<class T>
TypeTree BuildTree(T& value, const char* rootType)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &value, sizeof(T));
    builder.BeginTransfer("Base", rootType, &value, 0);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// Reads value's fields through the checked reader from bytes laid out by tree.
template<class T>
void CheckedRead(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& value)
{
    Blocks blocks(bytes);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", T::GetTypeString(), nullptr, true);
    value.Transfer(reader);
    reader.EndTransfer();
}

// Little-endian stream pieces for fixtures.
inline void Int32(std::vector<uint8_t>& out, int32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}
inline void Int64(std::vector<uint8_t>& out, int64_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 8);
}
inline void Float(std::vector<uint8_t>& out, float value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}
// Count, bytes, zero padding to a multiple of 4.
inline void String(std::vector<uint8_t>& out, const std::string& text)
{
    Int32(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}
}

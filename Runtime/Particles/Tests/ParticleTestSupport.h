#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// A value as the write pass streams it (as given, before any correction a pass makes), its type
// tree, and reads back through the native and the type-tree-checked passes.
template<class T>
class StoredValue
{
public:
    explicit StoredValue(T& value)
    {
        BlockMemoryCacheWriter memory(kMemSerialization);
        NativeStreamWriter writer(0);
        writer.GetCacheWriter().InitWrite(memory);
        value.Transfer(writer);
        writer.GetCacheWriter().CompleteWriting();
        const size_t length = memory.GetFileLength();
        for (size_t at = 0; at < length; at += BlockMemoryCacheWriter::kBlockSize)
        {
            const uint8_t* block = memory.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize];
            m_Bytes.insert(m_Bytes.end(), block, block + std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, length - at));
        }
        // After the write: a pass may end by correcting the value, and the stream keeps it as given.
        {
            TypeTreeBuilder builder(0, m_Tree, &value, sizeof(T));
            builder.BeginTransfer("Base", T::GetTypeString(), &value, 0);
            value.Transfer(builder);
            builder.EndTransfer();
        }
    }

    size_t Size() const { return m_Bytes.size(); }

    // "name:type" of every field directly under the root, in stream order.
    std::vector<std::string> FieldNames() const
    {
        std::vector<std::string> names;
        for (TypeTreeIterator it = m_Tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
            names.push_back(std::string(it.GetName()) + ":" + it.GetTypeName());
        return names;
    }

    void ReadNative(T& target) const
    {
        std::vector<uint8_t> block = Block();
        uint8_t* blocks[] = {block.data()};
        MemoryCacherReadBlocks cacher(blocks, m_Bytes.size(), block.size());
        NativeStreamReader reader(0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, m_Bytes.size());
        target.Transfer(reader);
    }

    // target may be another type stored under the same name (an older form of T, say).
    template<class Target>
    void ReadChecked(Target& target) const
    {
        std::vector<uint8_t> block = Block();
        uint8_t* blocks[] = {block.data()};
        MemoryCacherReadBlocks cacher(blocks, m_Bytes.size(), block.size());
        CheckedReader reader(m_Tree.Root(), 0, m_Bytes.size(), 0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, m_Bytes.size());
        reader.BeginTransfer("Base", Target::GetTypeString(), nullptr, true);
        target.Transfer(reader);
        reader.EndTransfer();
    }

private:
    // The whole stream as one read block.
    std::vector<uint8_t> Block() const
    {
        std::vector<uint8_t> block(m_Bytes);
        block.resize((m_Bytes.size() / 256 + 1) * 256, 0);
        return block;
    }

    TypeTree m_Tree;
    std::vector<uint8_t> m_Bytes;
};

// Replaces the keys of curve (flat tangents unless given) and empties its caches.
inline void SetKeys(AnimationCurve& curve, const std::vector<Keyframe>& keys)
{
    curve.GetKeys().assign(keys.data(), keys.data() + keys.size());
    curve.InvalidateCache();
}

inline Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

#pragma once

// An AnimationClip through its six pass slots in memory, as the serialized-file layer drives them:
// the type tree and the checked read inside the class's "Base" node.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"

namespace cliptest
{
inline std::vector<uint8_t> Write(AnimationClip& clip, uint32_t flags = 0)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(flags);
    writer.GetCacheWriter().InitWrite(memory);
    clip.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));
    return bytes;
}

inline TypeTree BuildTree(AnimationClip& clip, uint32_t flags = 0)
{
    TypeTree tree;
    TypeTreeBuilder builder(flags, tree, &clip, sizeof(AnimationClip));
    builder.BeginTransfer("Base", "AnimationClip", &clip, 0);
    clip.TransferTypeTree(builder);
    builder.EndTransfer();
    return tree;
}

// Reads native bytes (turned big-endian for the swapped pass) into the clip; the checked pass reads
// them as storedTree lays them out. Answers whether the reader stayed inside the bytes.
inline bool Read(blobtest::Pass pass, const std::vector<uint8_t>& nativeBytes, AnimationClip& clip, const TypeTree& storedTree,
                 uint32_t flags = 0)
{
    std::vector<uint8_t> bytes = pass == blobtest::Pass::kSwapped ? blobtest::ToBigEndian(storedTree, nativeBytes) : nativeBytes;
    const size_t size = bytes.size();
    bytes.resize(size + 16, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, size, bytes.size());
    bool inside = false;
    if (pass == blobtest::Pass::kNative)
    {
        NativeStreamReader reader(flags, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        clip.TransferRead(reader);
        inside = !reader.GetCacheReader().IsOutOfBounds();
    }
    else if (pass == blobtest::Pass::kSwapped)
    {
        SwappedStreamReader reader(flags | TransferFlags::SwapEndian, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        clip.TransferReadSwapped(reader);
        inside = !reader.GetCacheReader().IsOutOfBounds();
    }
    else
    {
        CheckedReader reader(storedTree.Root(), 0, size, flags, kMemAnimation);
        reader.GetCacheReader().InitRead(cacher, 0, size);
        reader.BeginTransfer("Base", "AnimationClip", nullptr, true);
        clip.TransferChecked(reader);
        reader.EndTransfer();
        inside = !reader.GetCacheReader().IsOutOfBounds();
    }
    clip.AwakeAfterLoad(kDefaultAwakeFromLoad);
    return inside;
}
} // namespace cliptest

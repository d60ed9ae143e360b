#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Every message logged while it lives, with its mode and file.
class LogRecorder
{
public:
    struct Entry
    {
        std::string message;
        int mode;
        std::string file;
    };

    LogRecorder()
    {
        s_Current = this;
        SetPostLogHook(&Record);
    }
    ~LogRecorder()
    {
        SetPostLogHook(nullptr);
        s_Current = nullptr;
    }
    int Count(const char* text) const
    {
        int count = 0;
        for (const Entry& entry : entries)
            count += entry.message.find(text) != std::string::npos;
        return count;
    }

    std::vector<Entry> entries;

private:
    static void Record(const char* text, int, const char* file, int, int mode, int, int, void*)
    {
        s_Current->entries.push_back({text, mode, file != nullptr ? file : ""});
    }
    static inline LogRecorder* s_Current = nullptr;
};

// The bytes source's Transfer writes.
template<class Source>
std::vector<uint8_t> StreamedBytes(Source& source)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
    const size_t length = memory.GetFileLength();
    const uint8_t* first = memory.GetCacheBlocks()[0];
    return std::vector<uint8_t>(first, first + length);
}

template<class Source>
void BuildTypeTree(Source& source, const char* className, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, &source, sizeof(Source));
    builder.BeginTransfer("Base", className, &source, 0);
    source.Transfer(builder);
    builder.EndTransfer();
}

// Reads target through the checked reader from the bytes and type tree that source's Transfer
// produces, as a file stored in source's layout would be read.
template<class Source>
void CheckedReadFrom(Source& source, Object& target)
{
    TypeTree tree;
    BuildTypeTree(source, target.GetClassName(), tree);
    std::vector<uint8_t> bytes = StreamedBytes(source);
    const size_t length = bytes.size();
    ASSERT_LE(length, size_t(BlockMemoryCacheWriter::kBlockSize));
    bytes.resize(BlockMemoryCacheWriter::kBlockSize, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, length, bytes.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", target.GetClassName(), nullptr, true);
    target.TransferChecked(reader);
    reader.EndTransfer();
}

template<class T>
T* ProduceObject(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

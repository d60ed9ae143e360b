#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/NativeStreamWriter.h"

// Runs body with a NativeStreamWriter and answers the bytes written.
template<class Body>
std::vector<uint8_t> WriteWith(uint32_t flags, Body&& body)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(flags);
    writer.GetCacheWriter().InitWrite(memory);
    body(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));
    return bytes;
}

// The bytes of object's write pass.
inline std::vector<uint8_t> WriteObject(Object& object, uint32_t flags = 0)
{
    return WriteWith(flags, [&](NativeStreamWriter& writer) { object.TransferWrite(writer); });
}

// The bytes of the write pass over value's fields.
template<class T>
std::vector<uint8_t> WriteFields(T& value, uint32_t flags = 0)
{
    return WriteWith(flags, [&](NativeStreamWriter& writer) { value.Transfer(writer); });
}

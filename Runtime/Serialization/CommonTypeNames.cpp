/*
 * Finds names in the object model's common-string blob through a map built on the first Find, and
 * returns addresses inside the blob, so a result minus GetBuffer() is the name's offset.
 */
#include "Runtime/Serialization/CommonTypeNames.h"

#include "Runtime/ObjectModel/CommonStringPool.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{
using PoolMap = std::unordered_map<std::string_view, const char*>;

const PoolMap& GetPool()
{
    // Every name, and the empty text at the end, indexed once.
    static const PoolMap pool = [] {
        PoolMap map;
        // strlen stops only at a 0 byte, so the blob must end in one; otherwise the last step
        // would read past kCommonStringBlobSize.
        for (size_t offset = 0; offset < size_t(kCommonStringBlobSize); offset += strlen(kCommonStringBlob + offset) + 1)
            map.emplace(std::string_view(kCommonStringBlob + offset), kCommonStringBlob + offset);
        return map;
    }();
    return pool;
}
} // namespace

namespace CommonTypeNames
{
const char* GetBuffer()
{
    return kCommonStringBlob;
}

const char* Find(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const PoolMap& pool = GetPool();
    auto found = pool.find(std::string_view(text));
    return found == pool.end() ? nullptr : found->second;
}

bool Contains(const char* ptr)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    uintptr_t begin = reinterpret_cast<uintptr_t>(kCommonStringBlob);
    return address >= begin && address < begin + size_t(kCommonStringBlobSize);
}
} // namespace CommonTypeNames

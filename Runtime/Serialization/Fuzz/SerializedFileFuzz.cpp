// Feeds arbitrary bytes to the serialized-file header, metadata and type-tree readers, then reads
// every object it accepts as a small record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
struct FuzzRecord
{
    std::string m_Name;
    std::vector<int16_t> m_Values;
    std::map<std::string, int32_t> m_Table;
    int64_t m_Big = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Align();
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Big, "m_Big");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kBlockSize = 64;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t*> pointers;
    for (size_t offset = 0; offset < size; offset += kBlockSize)
        blocks.emplace_back(data + offset, data + std::min(size, offset + kBlockSize));
    for (auto& block : blocks)
    {
        block.resize(kBlockSize, 0xCD);
        pointers.push_back(block.data());
    }
    CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(pointers.data(), size, kBlockSize);
    SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
    if (file->InitializeRead(cacher, nullptr, 0) == 0)
    {
        for (const auto& entry : file->GetObjects())
        {
            FuzzRecord record;
            file->ReadObjectData(entry.first, record, kMemBaseObject, "FuzzRecord");
            if (const TypeTree* tree = file->FindTypeTreeOfObject(entry.first))
                tree->Root().EqualLayout(tree->Root().FirstChild());
        }
    }
    file->Release();
    return 0;
}

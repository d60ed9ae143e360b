#pragma once

// What the serialized-file fuzz targets share: a quiet runtime started once, and the input bytes
// opened as a serialized file through the block reader the loaders use, so that reads crossing a
// block boundary are exercised too.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace FuzzSerialized
{
inline int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

// Starts the runtime with one class registered; rejected inputs print nothing.
inline void StartRuntimeOnce(int classID, ClassCallback registerClass)
{
    static const bool started = [&] {
        SetConsoleHook(&SilenceConsole);
        RuntimeInitCallbacks::ExecuteInitializations();
        Object::RegisterClassCallbacks(classID, registerClass, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
        RegisterDefaultTypeConverters();
        return true;
    }();
    (void)started;
}

// The input cut into padded blocks. Open gives a file whose header and metadata were accepted, or
// null; the caller releases it, and this input outlives it.
class Input
{
public:
    static const size_t kBlockSize = 64;

    Input(const uint8_t* data, size_t size) : m_Size(size)
    {
        for (size_t offset = 0; offset < size; offset += kBlockSize)
            m_Blocks.emplace_back(data + offset, data + std::min(size, offset + kBlockSize));
        for (std::vector<uint8_t>& block : m_Blocks)
        {
            block.resize(kBlockSize, 0xCD);
            m_Pointers.push_back(block.data());
        }
    }

    SerializedFile* Open()
    {
        CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(m_Pointers.data(), m_Size, kBlockSize);
        SerializedFile* file = ZOLVA_NEW(SerializedFile, kMemSerialization)();
        if (file->InitializeRead(cacher, nullptr, 0) == 0)
            return file;
        file->Release();
        return nullptr;
    }

private:
    size_t m_Size;
    std::vector<std::vector<uint8_t>> m_Blocks;
    std::vector<uint8_t*> m_Pointers;
};
} // namespace FuzzSerialized

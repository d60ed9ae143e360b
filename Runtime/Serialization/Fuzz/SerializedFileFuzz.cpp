// Feeds arbitrary bytes to the serialized-file header, metadata and type-tree readers, then reads
// every object the file accepts twice: as a plain record through the stream pass of the file's
// byte order, and as a produced FuzzObject through SerializedFile::ReadObject, which compares the
// stored tree with the class layout and takes the checked read and its type converters when
// they differ. Rejected inputs print nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Serialization/Fuzz/FuzzObject.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

void StartRuntimeOnce()
{
    static const bool started = [] {
        SetConsoleHook(&SilenceConsole);
        RuntimeInitCallbacks::ExecuteInitializations();
        Object::RegisterClassCallbacks(kFuzzObjectClassID, &FuzzObject::RegisterClass, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
        RegisterDefaultTypeConverters();
        return true;
    }();
    (void)started;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartRuntimeOnce();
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
            FuzzElement record;
            file->ReadObjectData(entry.first, record, kMemBaseObject, "FuzzElement");
            Object* object = Object::Produce(kFuzzObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
            file->ReadObject(entry.first, 1, false, nullptr, nullptr, *object);
            DestroySingleObject(object);
        }
    }
    file->Release();
    return 0;
}

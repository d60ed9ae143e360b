/*
 * Connects the sound kit's allocation and file hooks to the engine's labelled allocator and file
 * accessors. An opened file is a FileAccessor on the heap whose address serves as the kit's
 * handle: open creates it, read and seek cast the handle back, and close destroys it. The handle
 * is dead after close, whatever result close returns.
 */
#include "Runtime/Audio/SoundKitCallbacks.h"

#include <string>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

using namespace SoundKit;

MemLabelId GetSoundKitMemoryLabel(MemoryType type)
{
    // The upper bits may carry more flags, so they are masked off before the type is compared.
    switch (unsigned(type) & 0xFFFFu)
    {
        case kMemoryStreamFile:
        case kMemoryStreamDecode:
            return kMemSoundKitStream;
        case kMemorySampleData:
            return kMemSoundKitSample;
        case kMemoryDSPBuffer:
            return kMemSoundKitExtraDSP;
        default:
            return kMemSoundKit;
    }
}

void* SoundKitMemoryAlloc(unsigned size, MemoryType type, const char* source)
{
    return AllocateWithLabel(size, 16, GetSoundKitMemoryLabel(type), kAllocateOptionNone, __FILE__, __LINE__);
}

void* SoundKitMemoryRealloc(void* pointer, unsigned size, MemoryType type, const char* source)
{
    return ReallocateWithLabel(pointer, size, 16, GetSoundKitMemoryLabel(type), kAllocateOptionNone, __FILE__, __LINE__);
}

void SoundKitMemoryFree(void* pointer, MemoryType type, const char* source)
{
    // The label comes from the type again, so the kit must free with a type that maps to the same
    // label as at allocation.
    FreeWithLabel(pointer, GetSoundKitMemoryLabel(type));
}

namespace
{
// Undoes the placement new in SoundKitFileOpen: the destructor runs by hand, then the memory goes
// back under the label it came from.
void DestroyAccessor(FileAccessor* accessor)
{
    accessor->~FileAccessor();
    FreeWithLabel(accessor, kMemAudio);
}
} // namespace

Result SoundKitFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData)
{
    // Asks for null when memory runs out, so the kit gets an error result it can handle.
    void* memory = AllocateWithLabel(sizeof(FileAccessor), 16, kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return kResultMemory;
    FileAccessor* accessor = new (memory) FileAccessor();
    std::string path = ToAbsoluteFilePath(name);
    if (!accessor->Open(path.c_str(), kFilePermissionRead))
    {
        DestroyAccessor(accessor);
        return kResultFileNotFound;
    }
    uint64_t size = accessor->Size();
    // The kit addresses files with 32 bits.
    if (size > 0xFFFFFFFFull)
    {
        // From here the file is open, so this failure has to close it before destroying the
        // accessor.
        accessor->Close();
        DestroyAccessor(accessor);
        return kResultFileBad;
    }
    *fileSize = unsigned(size);
    *handle = accessor;
    return kResultOK;
}

Result SoundKitFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return kResultFileBad;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    bool closed = accessor->Close();
    // The accessor is freed even if closing failed, so a failed close must not be repeated.
    DestroyAccessor(accessor);
    return closed ? kResultOK : kResultFileBad;
}

Result SoundKitFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData)
{
    if (handle == nullptr)
        return kResultInternal;
    uint64_t count = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizeBytes, buffer, &count))
        return kResultFileBad;
    *bytesRead = unsigned(count);
    // A short read still delivers its bytes: asking for 4096 with 100 left sets *bytesRead to 100
    // and returns end of file.
    return count < sizeBytes ? kResultFileEOF : kResultOK;
}

Result SoundKitFileSeek(void* handle, unsigned position, void* userData)
{
    if (handle == nullptr)
        return kResultInternal;
    return static_cast<FileAccessor*>(handle)->Seek(position, kFileSeekBegin) ? kResultOK : kResultFileBad;
}

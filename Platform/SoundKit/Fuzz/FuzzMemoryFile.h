#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Platform/SoundKit/SoundKit.h"

// The fuzz input as the one file the kit opens, through its user file callbacks: whatever name
// the kit asks for, it reads the input, in a buffer of exactly its size.
namespace FuzzMemoryFile
{
struct File
{
    const uint8_t* data = nullptr;
    unsigned size = 0;
    unsigned position = 0;
};

inline File& Current()
{
    static File file;
    return file;
}

inline SoundKit::Result Open(const char*, int, unsigned* fileSize, void** handle, void**)
{
    Current().position = 0;
    *fileSize = Current().size;
    *handle = &Current();
    return SoundKit::kResultOK;
}

inline SoundKit::Result Close(void*, void*)
{
    return SoundKit::kResultOK;
}

inline SoundKit::Result Read(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void*)
{
    File& file = *static_cast<File*>(handle);
    const unsigned count = std::min(sizeBytes, file.size - file.position);
    std::memcpy(buffer, file.data + file.position, count);
    file.position += count;
    *bytesRead = count;
    return count == sizeBytes ? SoundKit::kResultOK : SoundKit::kResultFileEOF;
}

inline SoundKit::Result Seek(void* handle, unsigned position, void*)
{
    File& file = *static_cast<File*>(handle);
    if (position > file.size)
        return SoundKit::kResultFileCouldNotSeek;
    file.position = position;
    return SoundKit::kResultOK;
}

// Makes data the file and points exinfo's callbacks at it.
inline void Use(const uint8_t* data, unsigned size, SoundKit::CreateSoundExInfo& exinfo)
{
    Current() = {data, size, 0};
    exinfo.useropen = &Open;
    exinfo.userclose = &Close;
    exinfo.userread = &Read;
    exinfo.userseek = &Seek;
}
} // namespace FuzzMemoryFile

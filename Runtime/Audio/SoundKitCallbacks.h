#pragma once

// The memory and file callbacks the audio manager gives the sound kit. They run on any kit
// thread (mixer, stream, file, non-blocking) and use only the thread-safe allocator and file
// accessors.

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

// The label of a kit memory type (its low 16 bits): stream file and stream decode memory
// "SoundKitStream", sample data "SoundKitSample", DSP output buffers "SoundKitExtraDSP", all
// else "SoundKit".
MemLabelId GetSoundKitMemoryLabel(SoundKit::MemoryType type);

void* SoundKitMemoryAlloc(unsigned size, SoundKit::MemoryType type, const char* source);
void* SoundKitMemoryRealloc(void* pointer, unsigned size, SoundKit::MemoryType type, const char* source);
void SoundKitMemoryFree(void* pointer, SoundKit::MemoryType type, const char* source);

// Files through the engine's file system: results 0, 19 (bad file), 22 (end of file), 23 (not
// found), 33 (no handle) and 43 (no memory for the accessor).
SoundKit::Result SoundKitFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
SoundKit::Result SoundKitFileClose(void* handle, void* userData);
SoundKit::Result SoundKitFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
SoundKit::Result SoundKitFileSeek(void* handle, unsigned position, void* userData);

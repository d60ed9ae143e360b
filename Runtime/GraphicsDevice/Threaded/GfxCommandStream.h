#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"

// The writer's and the reader's halves of the command format over a ThreadedStreamBuffer: every
// helper here has its mirror, and the client and the worker go through nothing else, so both
// sides place every value at the same position.

// A record's place in the stream: its own alignment when above 4 (8 for addresses and 64-bit
// values, 16 where a record asks for it), else 4.
template<class T>
constexpr uint32_t GfxStreamAlignment()
{
    return alignof(T) > 4 ? uint32_t(alignof(T)) : 4u;
}

inline void WriteGfxCommand(ThreadedStreamBuffer& stream, GfxCommand command)
{
    stream.WriteValue(uint32_t(command));
}

template<class T>
void WriteGfxRecord(ThreadedStreamBuffer& stream, const T& record)
{
    if (void* data = stream.GetWriteDataPointer(sizeof(T), GfxStreamAlignment<T>()))
        memcpy(data, &record, sizeof(T));
}

// count records as one piece; nothing for 0.
template<class T>
void WriteGfxArray(ThreadedStreamBuffer& stream, const T* records, size_t count)
{
    if (count == 0)
        return;
    if (void* data = stream.GetWriteDataPointer(uint32_t(sizeof(T) * count), GfxStreamAlignment<T>()))
        memcpy(data, records, sizeof(T) * count);
}

template<class T>
T ReadGfxRecord(ThreadedStreamBuffer& stream)
{
    T record{};
    if (const void* data = stream.GetReadDataPointer(sizeof(T), GfxStreamAlignment<T>()))
        memcpy(&record, data, sizeof(T));
    return record;
}

// Points into the stream until the reader moves on; null for 0 records.
template<class T>
const T* ReadGfxArray(ThreadedStreamBuffer& stream, size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<const T*>(stream.GetReadDataPointer(uint32_t(sizeof(T) * count), GfxStreamAlignment<T>()));
}

// A data block (texture image, buffer contents, bone matrices) in one of its three forms:
// byPointer writes only the address (the caller keeps the data until the worker ran the
// command); a block above half the ring travels chunked, published chunk by chunk, unless the
// stream records a display list, which stores every block in place; any other block is copied in
// place after publishing what precedes it, so the worker can start on the fixed record.
// Publishes at the end in every form.
void WriteGfxDataBlock(ThreadedStreamBuffer& stream, const void* data, uint32_t size, bool byPointer, bool recording);
// The reader's mirror. inList: the stream is a stored display list, whose blocks are all in
// place. A chunked block is collected in scratch. Returns where the block's bytes are until the
// reader moves on (null for a null by-pointer address).
const void* ReadGfxDataBlock(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer, bool inList,
                             dynamic_array<uint8_t>& scratch);

// Always chunked, whatever the size (compute data and the dynamic vertex buffer's bytes).
inline void WriteGfxChunked(ThreadedStreamBuffer& stream, const void* data, uint32_t size)
{
    stream.WriteChunked(data, size, kGfxChunkAlignment, kGfxChunkSize);
}
// A null destination only consumes the bytes.
inline void ReadGfxChunked(ThreadedStreamBuffer& stream, void* destination, uint32_t size)
{
    stream.ReadChunked(destination, size, kGfxChunkAlignment, kGfxChunkSize);
}

// A debug name: the object field and the length counting the terminating zero as one record,
// then the characters with the zero, rounded up to 4 bytes. A null name travels as "".
void WriteGfxString(ThreadedStreamBuffer& stream, uint64_t object, const char* name);
// The characters point into the stream until the reader moves on.
const char* ReadGfxString(ThreadedStreamBuffer& stream, uint64_t& object);

/*
 * Moves variable-sized payloads through the command stream; each reader must repeat its writer's
 * choices from the same size and flags. A data block travels as a bare address, in chunks when it
 * exceeds half the stream, or in place, and a recorded list never uses chunks. A string travels as
 * a record holding its length, followed by the characters.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"

#include <algorithm>

void WriteGfxDataBlock(ThreadedStreamBuffer& stream, const void* data, uint32_t size, bool byPointer, bool recording)
{
    if (byPointer)
    {
        // Only the address travels, so the data has to stay alive until the reader has finished
        // with it.
        WriteGfxRecord(stream, GfxCmdPointer{data});
        stream.PublishWritePosition();
        return;
    }
    if (!recording && size > stream.GetHalfSize())
    {
        WriteGfxChunked(stream, data, size);
        return;
    }
    stream.PublishWritePosition();
    if (void* target = stream.GetWriteDataPointer(size, 4))
    {
        if (size != 0)
            memcpy(target, data, size);
    }
    stream.PublishWritePosition();
}

const void* ReadGfxDataBlock(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer, bool inList,
                             dynamic_array<uint8_t>& scratch)
{
    if (byPointer)
    {
        const GfxCmdPointer address = ReadGfxRecord<GfxCmdPointer>(stream);
        stream.PublishReadPosition();
        return address.pointer;
    }
    if (!inList && size > stream.GetHalfSize())
    {
        scratch.clear();
        scratch.append_uninitialized(size);
        ReadGfxChunked(stream, scratch.data(), size);
        return scratch.data();
    }
    // Published before the block is taken, so the returned bytes are not yet released to the
    // writer while the caller uses them.
    stream.PublishReadPosition();
    return stream.GetReadDataPointer(size, 4);
}

void WriteGfxString(ThreadedStreamBuffer& stream, uint64_t object, const char* name)
{
    if (name == nullptr)
        name = "";
    // The terminator is counted: "abc" travels with length 4.
    const uint32_t length = uint32_t(strlen(name)) + 1;
    WriteGfxRecord(stream, GfxCmdString{object, length, 0});
    if (void* target = stream.GetWriteDataPointer(length, 4))
        memcpy(target, name, length);
}

const char* ReadGfxString(ThreadedStreamBuffer& stream, uint64_t& object)
{
    const GfxCmdString record = ReadGfxRecord<GfxCmdString>(stream);
    object = record.object;
    const char* characters = static_cast<const char*>(stream.GetReadDataPointer(record.length, 4));
    // A name read from a damaged stream is not trusted to end where its length says.
    if (characters == nullptr || record.length == 0 || characters[record.length - 1] != '\0')
        return "";
    return characters;
}

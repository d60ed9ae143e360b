#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

class GfxDeviceWorker;

// The shape every command of the threaded device takes: one GfxCommandEntry<kGfxCmd_X> holds what
// travels for the command, how the client writes it, how the worker reads it back and how it is
// performed, side by side, so the writer and the reader cannot drift apart. The entries live in
// GfxStateCommands.h, GfxResourceCommands.h, GfxComputeCommands.h, GfxDrawCommands.h and
// GfxFrameCommands.h; GfxCommandTable.h lists them all. GfxDeviceClient::Send and Post write them;
// GfxDeviceWorker::ExecuteCommand replays every one through ReplayGfxCommandEntry.
//
// An entry names:
// - Record: the fixed record that follows the command's id (GfxNoRecord when none does).
// - Call (optional, else the Record): what the client hands over and what the reader rebuilds,
//   with Write(GfxCommandWriter&, const Call&) and Read(GfxCommandReader&) as its mirror pair for
//   a command whose bytes go past its record (arrays, data blocks, names, a second record).
// - Perform(target, call): the call on the real device (Target GfxDevice, the default), which the
//   client also makes itself when the command does not travel (where the client's own path
//   differs, as for buffer writes staged on the client, the entry says so); or, for the worker's own commands
//   (Target GfxDeviceWorker), what the worker does. An entry that reads its payload straight into
//   the device's memory has Replay(target, reader) in place of Read and Perform.
// - Answer(worker, call) (optional): what the worker does itself once the command ran: tells the
//   client (a present's signal, a fence) or keeps its own books (the render thread's frame time);
//   a waited command signals the client's wait by default.
// - kSendWhen, kWaits, kClientPublishes, kPayloadPublishes and kWorkerPublishes
//   (GfxCommandEntryDefaults).

// The record of a command that carries nothing: no bytes travel after its id.
struct GfxNoRecord
{
};

// When the client writes a command instead of performing it on the real device at once.
enum class GfxSendWhen : uint8_t
{
    // While it serializes: threaded with the context on the render thread, or recording a list.
    kSerializing,
    // While the render thread holds the context, recording or not: the threaded class, which a
    // recording list does not keep unthreaded.
    kQueued,
    // Either: uploads, which travel when threaded and are recorded (and fail the list) otherwise.
    kQueuedOrSerializing,
    // While threaded and serializing: the synchronous reads, which never enter a list.
    kThreadedSerializing,
};

// One command's entry; every command of the format has one.
template<GfxCommand command>
struct GfxCommandEntry;

struct GfxCommandEntryDefaults
{
    using Target = GfxDevice;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kSerializing;
    // Written into the main stream, even while recording, and waited for: the wait keeps what the
    // record points to alive and the answer's destination in place.
    static constexpr bool kWaits = false;
    // The client publishes its write position after writing the command.
    static constexpr bool kClientPublishes = false;
    // The command's payload publishes as it is written (a data block, chunked bytes), so the
    // client publishes nothing more; the command is a published one all the same.
    static constexpr bool kPayloadPublishes = false;
    // The worker publishes its read position after performing it.
    static constexpr bool kWorkerPublishes = false;
};

// Both sides publish after the command.
struct GfxPublishedEntryDefaults : GfxCommandEntryDefaults
{
    static constexpr bool kClientPublishes = true;
    static constexpr bool kWorkerPublishes = true;
};

// The writer's half of a payload: the stream and whether it records a display list (whose data
// blocks are all stored in place).
struct GfxCommandWriter
{
    ThreadedStreamBuffer& stream;
    bool recording;

    template<class T>
    void Record(const T& record)
    {
        WriteGfxRecord(stream, record);
    }
    template<class T>
    void Array(const T* records, size_t count)
    {
        WriteGfxArray(stream, records, count);
    }
    // size bytes in place, aligned to 4 (values of shader slots, batch vertices).
    void Bytes(const void* data, uint32_t size)
    {
        if (void* target = stream.GetWriteDataPointer(size, 4))
        {
            if (size != 0)
                memcpy(target, data, size);
        }
    }
    void Block(const void* data, uint32_t size, bool byPointer)
    {
        WriteGfxDataBlock(stream, data, size, byPointer, recording);
    }
    void Chunked(const void* data, uint32_t size) { WriteGfxChunked(stream, data, size); }
    void String(uint64_t object, const char* name) { WriteGfxString(stream, object, name); }
    void Publish() { stream.PublishWritePosition(); }
};

// The reader's mirror. What it returns points into the stream, or into scratch for a chunked
// block, until the reader moves on to the next command.
struct GfxCommandReader
{
    ThreadedStreamBuffer& stream;
    // The stream is a stored display list.
    bool inList;
    dynamic_array<uint8_t>& scratch;

    template<class T>
    T Record()
    {
        return ReadGfxRecord<T>(stream);
    }
    template<class T>
    const T* Array(size_t count)
    {
        return ReadGfxArray<T>(stream, count);
    }
    const void* Bytes(uint32_t size) { return stream.GetReadDataPointer(size, 4); }
    const void* Block(uint32_t size, bool byPointer) { return ReadGfxDataBlock(stream, size, byPointer, inList, scratch); }
    // Collected in scratch.
    const void* Chunked(uint32_t size)
    {
        scratch.clear();
        scratch.append_uninitialized(size_t(size));
        ReadGfxChunked(stream, scratch.data(), size);
        return scratch.data();
    }
    const char* String(uint64_t& object) { return ReadGfxString(stream, object); }
};

template<class Entry, class = void>
struct GfxEntryCallOf
{
    using Type = typename Entry::Record;
};

template<class Entry>
struct GfxEntryCallOf<Entry, std::void_t<typename Entry::Call>>
{
    using Type = typename Entry::Call;
};

// What the client hands a command.
template<GfxCommand command>
using GfxCommandCall = typename GfxEntryCallOf<GfxCommandEntry<command>>::Type;

// The command's bytes after its id.
template<class Entry>
void WriteGfxEntry(GfxCommandWriter& writer, const typename GfxEntryCallOf<Entry>::Type& call)
{
    if constexpr (requires { Entry::Write(writer, call); })
        Entry::Write(writer, call);
    else if constexpr (!std::is_same_v<typename Entry::Record, GfxNoRecord>)
        writer.Record(call);
}

template<class Entry>
typename GfxEntryCallOf<Entry>::Type ReadGfxEntry(GfxCommandReader& reader)
{
    if constexpr (requires { Entry::Read(reader); })
        return Entry::Read(reader);
    else if constexpr (std::is_same_v<typename Entry::Record, GfxNoRecord>)
        return GfxNoRecord{};
    else
        return reader.Record<typename Entry::Record>();
}

// ---- The real objects behind the client's proxies and records, as the worker sees them ----

inline const DeviceBlendState* RealOf(const ClientBlendState* record)
{
    return record != nullptr ? record->realState : nullptr;
}
inline const DeviceDepthState* RealOf(const ClientDepthState* record)
{
    return record != nullptr ? record->realState : nullptr;
}
inline const DeviceStencilState* RealOf(const ClientStencilState* record)
{
    return record != nullptr ? record->realState : nullptr;
}
inline const DeviceRasterState* RealOf(const ClientRasterState* record)
{
    return record != nullptr ? record->realState : nullptr;
}
inline VertexBuffer* RealOf(const ThreadedVertexBuffer* proxy)
{
    return proxy != nullptr ? proxy->realBuffer : nullptr;
}
inline IndexBuffer* RealOf(const ThreadedIndexBuffer* proxy)
{
    return proxy != nullptr ? proxy->realBuffer : nullptr;
}
inline VertexDeclaration* RealOf(const ThreadedVertexDeclaration* proxy)
{
    return proxy != nullptr ? proxy->realDeclaration : nullptr;
}
inline GPUSkinPoseBuffer* RealOf(const ThreadedGPUSkinPoseBuffer* proxy)
{
    return proxy != nullptr ? proxy->realBuffer : nullptr;
}
inline ComputeConstantBuffer* RealOf(const ClientComputeConstantBuffer* record)
{
    return record != nullptr ? record->realBuffer : nullptr;
}

// A record whose real surface is null stands for the back buffer's surface of its kind.
inline RenderSurfaceBase* RealSurface(GfxDevice& device, const ClientRenderSurface* record)
{
    if (record == nullptr)
        return nullptr;
    if (record->realSurface != nullptr)
        return record->realSurface;
    return record->colorSurface ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}

template<class T>
T* GfxRecordPointer(const GfxCmdPointer& record)
{
    return static_cast<T*>(const_cast<void*>(record.pointer));
}

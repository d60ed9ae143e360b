#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"

class GfxDeviceClient;
class ThreadedStreamBuffer;

// A stretch of device commands recorded once and replayed many times. The owner holds one
// reference and every queued call one more, until the worker has replayed it; the last Release
// frees the list.
class GfxDisplayList : public ThreadSharedObject
{
public:
    GfxDisplayList() : ThreadSharedObject(kMemGfxThread) {}

    // Replays the recorded commands with the values `properties` hold now. Main thread.
    virtual void Call(const GfxPropertyLookup& properties) = 0;
};

// One value of a recorded body that is read again at every call: by property name at `offset`.
struct GfxValuePatch
{
    int32_t name;
    uint64_t offset;
};
// A 16-byte texture binding (GfxCmdTextureBinding) resolved from the named texture property.
struct GfxTexturePatch
{
    int32_t name;
    int32_t dimension;
    uint64_t offset;
};

// The patches of a recording or of a stored body, one list per kind of value.
struct GfxPatchLists
{
    dynamic_array<GfxValuePatch> floats;
    dynamic_array<GfxValuePatch> vectors; // four floats
    dynamic_array<GfxValuePatch> matrices; // 4x4 floats
    dynamic_array<GfxValuePatch> buffers; // 8-byte handles
    dynamic_array<GfxTexturePatch> textures;

    void Clear();
    bool Empty() const;
};

// Recorded command bytes with their patches.
struct PatchableData
{
    dynamic_array<uint8_t> body;
    GfxPatchLists patches;

    // A patch value as `properties` hold it; a name found nowhere gives 0, (0, 0, 0, 0), the
    // identity matrix, a null buffer or the default texture of its dimension.
    static float ResolveFloat(int32_t name, const GfxPropertyLookup& properties);
    static Vector4f ResolveVector(int32_t name, const GfxPropertyLookup& properties);
    static Matrix4x4f ResolveMatrix(int32_t name, const GfxPropertyLookup& properties);
    static void* ResolveBuffer(int32_t name, const GfxPropertyLookup& properties);
    static GfxCmdTextureBinding ResolveTexture(const GfxTexturePatch& patch, const GfxPropertyLookup& properties);

    // The values in stream order: floats, vectors, matrices, textures [8], buffers [8].
    void WritePatchValues(ThreadedStreamBuffer& stream, const GfxPropertyLookup& properties) const;
    // The worker's mirror: the values into the body at each patch's offset.
    void ReadPatchValues(ThreadedStreamBuffer& stream);
    // Writes the resolved values straight into the body (replay on the calling thread).
    void ApplyPatches(const GfxPropertyLookup& properties);
};

// The client's state of one recording level: level 0 belongs to the main stream, level 1 records.
struct RecordingLevel
{
    RecordingLevel();
    ~RecordingLevel();
    RecordingLevel(const RecordingLevel&) = delete;
    RecordingLevel& operator=(const RecordingLevel&) = delete;

    // Rewinds the recording stream and forgets the patches and flags.
    void Reset();

    // Label GfxThread, owned.
    ThreadedStreamBuffer* stream;
    GfxPatchLists patches;
    // A recorded call that cannot be replayed: the recording yields no list.
    bool failed = false;
    // The recording set the shader programs; activeStages holds which stages had one.
    bool stagesKnown = false;
    bool activeStages[kGpuProgramSlotCount] = {};
    // -1 fog untouched, -2 fog disabled by the recording, else the body offset of the last fog
    // record.
    int32_t fogOffset = -1;
    int32_t stencilRefBits = 0;
    // Lists called while recording, each with the reference its call took: the list recorded
    // here keeps them for as long as its body names them.
    dynamic_array<ThreadedDisplayList*> nestedLists;
};

// The list a client's recording yields. Its body is patched in place at each replay, so the
// worker replays calls one at a time, in stream order.
class ThreadedDisplayList : public GfxDisplayList
{
public:
    ThreadedDisplayList(GfxDeviceClient& client, const void* body, uint32_t size, const RecordingLevel& level);
    ~ThreadedDisplayList() override;

    void Call(const GfxPropertyLookup& properties) override;
    // Worker side of a queued call: the values that follow in the stream go into the body.
    void Patch(ThreadedStreamBuffer& stream) { m_CommandData.ReadPatchValues(stream); }

    const dynamic_array<uint8_t>& GetBody() const { return m_CommandData.body; }
    const PatchableData& GetCommandData() const { return m_CommandData; }

private:
    // Copies length bytes of the body from offset into the client data, with the value patches
    // that lie in them; returns where they start there.
    uint32_t AddClientData(uint32_t offset, uint32_t length);
    // Leaves the client's cached state as the replayed commands leave the device.
    void UpdateClientDevice(const GfxPropertyLookup& properties);

    GfxDeviceClient& m_Client;
    PatchableData m_CommandData;
    PatchableData m_ClientData;
    bool m_StagesKnown;
    bool m_ActiveStages[kGpuProgramSlotCount];
    int32_t m_FogOffset;
    int32_t m_StencilRefBits;
    dynamic_array<ThreadedDisplayList*> m_NestedLists;
};

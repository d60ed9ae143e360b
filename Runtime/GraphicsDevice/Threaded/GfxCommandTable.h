#pragma once

#include <type_traits>

#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

// The commands of the render state (state objects, matrices, culling, viewport and scissor, lights,
// fog, material and colour, clear), of the frame statistics, of the stereo hooks and of compute
// buffers and programs, each written once: the record that travels for it and how that record is
// performed on the real device. The worker performs it when it reads the command; the client
// performs the same record itself when it does not serialize, so the two paths cannot differ. The
// client sends them through GfxDeviceClient::Send; GfxDeviceWorker::ExecuteCommand replays every
// command of ZOLVA_GFX_TABLE_COMMANDS through these entries.

// The record of a command that carries nothing: no bytes travel after its id.
struct GfxNoRecord
{
};

// One command's entry: its Record, Perform(device, record), and kPublishes, set for the commands
// after which the client publishes its write position and the worker its read position.
template<GfxCommand command>
struct GfxCommandEntry;

struct GfxCommandEntryDefaults
{
    static constexpr bool kPublishes = false;
};

#define ZOLVA_GFX_TABLE_COMMANDS(X)                                                                                  \
    X(InvalidateState)                                                                                              \
    X(SetDeviceSetting)                                                                                             \
    X(Clear)                                                                                                        \
    X(SetUserBackfaceMode)                                                                                          \
    X(SetForceCullMode)                                                                                             \
    X(SetInvertProjectionMatrix)                                                                                    \
    X(BlendBarrier)                                                                                                 \
    X(CreateBlendState)                                                                                             \
    X(CreateDepthState)                                                                                             \
    X(CreateStencilState)                                                                                           \
    X(CreateRasterState)                                                                                            \
    X(SetBlendState)                                                                                                \
    X(SetDepthState)                                                                                                \
    X(SetStencilState)                                                                                              \
    X(SetRasterState)                                                                                               \
    X(SetSRGBWrite)                                                                                                 \
    X(SetWireframe)                                                                                                 \
    X(SetWorldMatrix)                                                                                               \
    X(SetViewMatrix)                                                                                                \
    X(SetProjectionMatrix)                                                                                          \
    X(SetLODFade)                                                                                                   \
    X(SetLightmapST)                                                                                                \
    X(SetInvertCulling)                                                                                             \
    X(SetLighting)                                                                                                  \
    X(SetMaterial)                                                                                                  \
    X(SetColor)                                                                                                     \
    X(SetViewport)                                                                                                  \
    X(SetScissorRect)                                                                                               \
    X(DisableScissor)                                                                                               \
    X(DisableLights)                                                                                                \
    X(SetLight)                                                                                                     \
    X(SetAmbient)                                                                                                   \
    X(EnableFog)                                                                                                    \
    X(DisableFog)                                                                                                   \
    X(EndFrame)                                                                                                     \
    X(ResetFrameStats)                                                                                              \
    X(BeginFrameStats)                                                                                              \
    X(EndFrameStats)                                                                                                \
    X(SaveStats)                                                                                                    \
    X(RestoreStats)                                                                                                 \
    X(ClearRandomWriteTargets)                                                                                      \
    X(SetStereoActiveEye)                                                                                           \
    X(StereoHookA)                                                                                                  \
    X(StereoHookB)                                                                                                  \
    X(StereoHookC)                                                                                                  \
    X(DestroyComputeBuffer)                                                                                         \
    X(CopyComputeBufferCount)                                                                                       \
    X(BindComputeProgram)                                                                                           \
    X(DispatchComputeProgram)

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

template<class T>
T* GfxRecordPointer(const GfxCmdPointer& record)
{
    return static_cast<T*>(const_cast<void*>(record.pointer));
}

template<>
struct GfxCommandEntry<kGfxCmd_InvalidateState> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.InvalidateState(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetDeviceSetting> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetDeviceSetting(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_Clear> : GfxCommandEntryDefaults
{
    using Record = GfxCmdClear;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.Clear(int(record.flags), record.color, record.depth, uint32_t(record.stencil));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetUserBackfaceMode> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetUserBackfaceMode(record.value != 0); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetForceCullMode> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetForceCullMode(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetInvertProjectionMatrix> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetInvertProjectionMatrix(record.value != 0); }
};

template<>
struct GfxCommandEntry<kGfxCmd_BlendBarrier> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.BlendBarrier(); }
};

// The client's state records travel by address; the real state lands in one before the client
// reads it again (the command publishes and only the worker writes the field).
template<class ClientState, auto Create>
struct GfxCreateStateEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientState* state = GfxRecordPointer<ClientState>(record);
        state->realState = (device.*Create)(state->sourceState);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateBlendState> : GfxCreateStateEntry<ClientBlendState, &GfxDevice::CreateBlendState>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateDepthState> : GfxCreateStateEntry<ClientDepthState, &GfxDevice::CreateDepthState>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateStencilState> : GfxCreateStateEntry<ClientStencilState, &GfxDevice::CreateStencilState>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateRasterState> : GfxCreateStateEntry<ClientRasterState, &GfxDevice::CreateRasterState>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_SetBlendState> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetBlendState;
    static void Perform(GfxDevice& device, const Record& record) { device.SetBlendState(RealOf(record.state), record.alphaRef); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetDepthState> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetDepthState(RealOf(GfxRecordPointer<const ClientDepthState>(record)));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetStencilState> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetStencilState;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetStencilState(RealOf(record.state), record.stencilRef);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetRasterState> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetRasterState(RealOf(GfxRecordPointer<const ClientRasterState>(record)));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetSRGBWrite> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetSRGBWrite(record.value != 0); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetWireframe> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetWireframe(record.value != 0); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetWorldMatrix> : GfxCommandEntryDefaults
{
    using Record = GfxCmdMatrix;
    static void Perform(GfxDevice& device, const Record& record) { device.SetWorldMatrix(record.matrix); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetViewMatrix> : GfxCommandEntryDefaults
{
    using Record = GfxCmdMatrix;
    static void Perform(GfxDevice& device, const Record& record) { device.SetViewMatrix(record.matrix); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetProjectionMatrix> : GfxCommandEntryDefaults
{
    using Record = GfxCmdMatrix;
    static void Perform(GfxDevice& device, const Record& record) { device.SetProjectionMatrix(record.matrix); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetLODFade> : GfxCommandEntryDefaults
{
    using Record = GfxCmdFloat;
    static void Perform(GfxDevice& device, const Record& record) { device.SetLODFade(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetLightmapST> : GfxCommandEntryDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetLightmapST(Vector4f(record.color[0], record.color[1], record.color[2], record.color[3]));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetInvertCulling> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetInvertCulling;
    static void Perform(GfxDevice& device, const Record& record) { device.SetInvertCulling(record.invert != 0); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetLighting> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetLighting;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetLighting(record.on != 0, record.separateSpecular != 0, record.colorMaterialMode);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetMaterial> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetMaterial;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetMaterial(record.ambient, record.diffuse, record.specular, record.emissive, record.shininess);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetColor> : GfxCommandEntryDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record) { device.SetColor(record.color); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetViewport> : GfxCommandEntryDefaults
{
    using Record = GfxCmdRect;
    static void Perform(GfxDevice& device, const Record& record) { device.SetViewport(record.rect); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetScissorRect> : GfxCommandEntryDefaults
{
    using Record = GfxCmdRect;
    static void Perform(GfxDevice& device, const Record& record) { device.SetScissorRect(record.rect); }
};

template<>
struct GfxCommandEntry<kGfxCmd_DisableScissor> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.DisableScissor(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_DisableLights> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.DisableLights(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetLight> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetLight;
    static void Perform(GfxDevice& device, const Record& record) { device.SetLight(record.index, record.light); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetAmbient> : GfxCommandEntryDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record) { device.SetAmbient(record.color); }
};

// Display lists patch the fog record in place (the client notes its offset while recording).
template<>
struct GfxCommandEntry<kGfxCmd_EnableFog> : GfxCommandEntryDefaults
{
    using Record = GfxFogParams;
    static void Perform(GfxDevice& device, const Record& record) { device.EnableFog(record); }
};

template<>
struct GfxCommandEntry<kGfxCmd_DisableFog> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.DisableFog(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndFrame> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.EndFrame(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_ResetFrameStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.ResetFrameStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_BeginFrameStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.BeginFrameStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndFrameStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.EndFrameStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SaveStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.SaveStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_RestoreStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.RestoreStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_ClearRandomWriteTargets> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.ClearRandomWriteTargets(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetStereoActiveEye> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetStereoActiveEye(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_StereoHookA> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.StereoHookA(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_StereoHookB> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.StereoHookB(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_StereoHookC> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.StereoHookC(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_DestroyComputeBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdU64;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.DestroyComputeBuffer(ComputeBufferID(record.value));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CopyComputeBufferCount> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCopyComputeBufferCount;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.CopyComputeBufferCount(ComputeBufferID(record.source), ComputeBufferID(record.destination), record.offset);
    }
};

// The client's program record travels by address; the real program is its field.
template<>
struct GfxCommandEntry<kGfxCmd_BindComputeProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.BindComputeProgram(GfxRecordPointer<ClientComputeProgram>(record)->realProgram);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DispatchComputeProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdDispatchComputeProgram;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.DispatchComputeProgram(record.record->realProgram, record.x, record.y, record.z);
    }
};

// The worker's half: reads the command's record (none for GfxNoRecord) and performs it; answers
// whether the read position is to be published.
template<GfxCommand command>
bool ReplayGfxCommandEntry(GfxDevice& device, ThreadedStreamBuffer& stream)
{
    using Entry = GfxCommandEntry<command>;
    if constexpr (std::is_same_v<typename Entry::Record, GfxNoRecord>)
        Entry::Perform(device, GfxNoRecord{});
    else
        Entry::Perform(device, ReadGfxRecord<typename Entry::Record>(stream));
    return Entry::kPublishes;
}

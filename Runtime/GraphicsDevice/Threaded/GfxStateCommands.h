#pragma once

#include <type_traits>

#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

// The render-state commands, each written once: the record that travels for it and how that
// record is performed on the real device. The worker performs it when it reads the command; the
// client performs the same record itself when it does not serialize, so the two paths cannot
// differ. The client sends them through GfxDeviceClient::Send; GfxDeviceWorker::ExecuteCommand
// replays every command of ZOLVA_GFX_STATE_COMMANDS through these entries.

// The record of a command that carries nothing: no bytes travel after its id.
struct GfxNoRecord
{
};

// One command's entry: its Record, Perform(device, record), and kPublishes, set for the commands
// after which the client publishes its write position and the worker its read position.
template<GfxCommand command>
struct GfxStateCommand;

struct GfxStateCommandDefaults
{
    static constexpr bool kPublishes = false;
};

#define ZOLVA_GFX_STATE_COMMANDS(X)                                                                                  \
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
    X(DisableFog)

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
struct GfxStateCommand<kGfxCmd_InvalidateState> : GfxStateCommandDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.InvalidateState(); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetDeviceSetting> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetDeviceSetting(record.value); }
};

template<>
struct GfxStateCommand<kGfxCmd_Clear> : GfxStateCommandDefaults
{
    using Record = GfxCmdClear;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.Clear(int(record.flags), record.color, record.depth, uint32_t(record.stencil));
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetUserBackfaceMode> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetUserBackfaceMode(record.value != 0); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetForceCullMode> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetForceCullMode(record.value); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetInvertProjectionMatrix> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetInvertProjectionMatrix(record.value != 0); }
};

template<>
struct GfxStateCommand<kGfxCmd_BlendBarrier> : GfxStateCommandDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.BlendBarrier(); }
};

// The client's state record travels by address; the real state lands in it before the client
// reads it again (it publishes the command and only the worker writes the field).
template<>
struct GfxStateCommand<kGfxCmd_CreateBlendState> : GfxStateCommandDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientBlendState* state = GfxRecordPointer<ClientBlendState>(record);
        state->realState = device.CreateBlendState(state->sourceState);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_CreateDepthState> : GfxStateCommandDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientDepthState* state = GfxRecordPointer<ClientDepthState>(record);
        state->realState = device.CreateDepthState(state->sourceState);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_CreateStencilState> : GfxStateCommandDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientStencilState* state = GfxRecordPointer<ClientStencilState>(record);
        state->realState = device.CreateStencilState(state->sourceState);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_CreateRasterState> : GfxStateCommandDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientRasterState* state = GfxRecordPointer<ClientRasterState>(record);
        state->realState = device.CreateRasterState(state->sourceState);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetBlendState> : GfxStateCommandDefaults
{
    using Record = GfxCmdSetBlendState;
    static void Perform(GfxDevice& device, const Record& record) { device.SetBlendState(RealOf(record.state), record.alphaRef); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetDepthState> : GfxStateCommandDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetDepthState(RealOf(GfxRecordPointer<const ClientDepthState>(record)));
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetStencilState> : GfxStateCommandDefaults
{
    using Record = GfxCmdSetStencilState;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetStencilState(RealOf(record.state), record.stencilRef);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetRasterState> : GfxStateCommandDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetRasterState(RealOf(GfxRecordPointer<const ClientRasterState>(record)));
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetSRGBWrite> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetSRGBWrite(record.value != 0); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetWireframe> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetWireframe(record.value != 0); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetWorldMatrix> : GfxStateCommandDefaults
{
    using Record = GfxCmdMatrix;
    static void Perform(GfxDevice& device, const Record& record) { device.SetWorldMatrix(record.matrix); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetViewMatrix> : GfxStateCommandDefaults
{
    using Record = GfxCmdMatrix;
    static void Perform(GfxDevice& device, const Record& record) { device.SetViewMatrix(record.matrix); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetProjectionMatrix> : GfxStateCommandDefaults
{
    using Record = GfxCmdMatrix;
    static void Perform(GfxDevice& device, const Record& record) { device.SetProjectionMatrix(record.matrix); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetLODFade> : GfxStateCommandDefaults
{
    using Record = GfxCmdFloat;
    static void Perform(GfxDevice& device, const Record& record) { device.SetLODFade(record.value); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetLightmapST> : GfxStateCommandDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetLightmapST(Vector4f(record.color[0], record.color[1], record.color[2], record.color[3]));
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetInvertCulling> : GfxStateCommandDefaults
{
    using Record = GfxCmdSetInvertCulling;
    static void Perform(GfxDevice& device, const Record& record) { device.SetInvertCulling(record.invert != 0); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetLighting> : GfxStateCommandDefaults
{
    using Record = GfxCmdSetLighting;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetLighting(record.on != 0, record.separateSpecular != 0, record.colorMaterialMode);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetMaterial> : GfxStateCommandDefaults
{
    using Record = GfxCmdSetMaterial;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetMaterial(record.ambient, record.diffuse, record.specular, record.emissive, record.shininess);
    }
};

template<>
struct GfxStateCommand<kGfxCmd_SetColor> : GfxStateCommandDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record) { device.SetColor(record.color); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetViewport> : GfxStateCommandDefaults
{
    using Record = GfxCmdRect;
    static void Perform(GfxDevice& device, const Record& record) { device.SetViewport(record.rect); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetScissorRect> : GfxStateCommandDefaults
{
    using Record = GfxCmdRect;
    static void Perform(GfxDevice& device, const Record& record) { device.SetScissorRect(record.rect); }
};

template<>
struct GfxStateCommand<kGfxCmd_DisableScissor> : GfxStateCommandDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.DisableScissor(); }
};

template<>
struct GfxStateCommand<kGfxCmd_DisableLights> : GfxStateCommandDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.DisableLights(record.value); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetLight> : GfxStateCommandDefaults
{
    using Record = GfxCmdSetLight;
    static void Perform(GfxDevice& device, const Record& record) { device.SetLight(record.index, record.light); }
};

template<>
struct GfxStateCommand<kGfxCmd_SetAmbient> : GfxStateCommandDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record) { device.SetAmbient(record.color); }
};

// Display lists patch the fog record in place (the client notes its offset while recording).
template<>
struct GfxStateCommand<kGfxCmd_EnableFog> : GfxStateCommandDefaults
{
    using Record = GfxFogParams;
    static void Perform(GfxDevice& device, const Record& record) { device.EnableFog(record); }
};

template<>
struct GfxStateCommand<kGfxCmd_DisableFog> : GfxStateCommandDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.DisableFog(); }
};

// The worker's half: reads the command's record (none for GfxNoRecord) and performs it; answers
// whether the read position is to be published.
template<GfxCommand command>
bool ReplayGfxStateCommand(GfxDevice& device, ThreadedStreamBuffer& stream)
{
    using Entry = GfxStateCommand<command>;
    if constexpr (std::is_same_v<typename Entry::Record, GfxNoRecord>)
        Entry::Perform(device, GfxNoRecord{});
    else
        Entry::Perform(device, ReadGfxRecord<typename Entry::Record>(stream));
    return Entry::kPublishes;
}

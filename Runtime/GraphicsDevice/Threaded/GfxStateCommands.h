/*
 * Turns queued render state commands into calls on the real device. Each entry names the record
 * that travels through the stream and a Perform that unpacks it. Most carry one fixed record; the
 * entries that send arrays too define a Call with a Write and a Read, which must go through the
 * stream in the same order. State objects and combiners are named by the address of a client
 * record that the create command fills, so a create must be performed before any command that uses
 * its result.
 */
#pragma once

#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandEntry.h"

// The commands of the render state: state objects, matrices, culling, viewport and scissor,
// lights, fog, material and colour, clear, the bound textures, combiners and shaders
// (GfxCommandEntry.h has the shape).

#define ZOLVA_GFX_STATE_COMMANDS(X) \
    X(InvalidateState)              \
    X(SetDeviceSetting)             \
    X(Clear)                        \
    X(SetUserBackfaceMode)          \
    X(SetForceCullMode)             \
    X(SetInvertProjectionMatrix)    \
    X(BlendBarrier)                 \
    X(CreateBlendState)             \
    X(CreateDepthState)             \
    X(CreateStencilState)           \
    X(CreateRasterState)            \
    X(SetBlendState)                \
    X(SetDepthState)                \
    X(SetStencilState)              \
    X(SetRasterState)               \
    X(SetSRGBWrite)                 \
    X(SetWireframe)                 \
    X(SetWorldMatrix)               \
    X(SetViewMatrix)                \
    X(SetProjectionMatrix)          \
    X(SetLODFade)                   \
    X(SetLightmapST)                \
    X(SetInvertCulling)             \
    X(SetLighting)                  \
    X(SetMaterial)                  \
    X(SetColor)                     \
    X(SetViewport)                  \
    X(SetScissorRect)               \
    X(DisableScissor)               \
    X(DisableLights)                \
    X(SetLight)                     \
    X(SetAmbient)                   \
    X(EnableFog)                    \
    X(DisableFog)                   \
    X(SetTexture)                   \
    X(SetGlobalDepthBias)           \
    X(CreateTextureCombiners)       \
    X(DeleteTextureCombiners)       \
    X(SetTextureCombiners)          \
    X(SetShaders)                   \
    X(SetShaderPropertyBlock)

// Even a command without data names a record type, so that Perform keeps the same two parameters
// as in the other entries; the argument is left unnamed because there is nothing in it to use.
template<>
struct GfxCommandEntry<kGfxCmd_InvalidateState> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.InvalidateState(); }
};

// The value reaches the device as the integer it was queued with, unlike the on/off commands
// below, which share the same record but compare it with 0 first.
template<>
struct GfxCommandEntry<kGfxCmd_SetDeviceSetting> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetDeviceSetting(record.value); }
};

// Built on the published defaults, as the create-state entries are, so commands queued before the
// clear become visible to the worker together with it instead of waiting for a later publish.
template<>
struct GfxCommandEntry<kGfxCmd_Clear> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdClear;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // The record keeps its fields as plain 32-bit values, so they are cast to what the device
        // takes. The stencil cast keeps the bit pattern: 7 stays 7, and -1 would arrive as
        // 0xFFFFFFFF.
        device.Clear(int(record.flags), record.color, record.depth, uint32_t(record.stencil));
    }
};

// A flag travels as a whole integer, and any value other than 0 counts as true, so 1 and 2 mean
// the same here.
template<>
struct GfxCommandEntry<kGfxCmd_SetUserBackfaceMode> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetUserBackfaceMode(record.value != 0); }
};

// Not a flag: the number is passed on unchanged, so a comparison with 0 as in the neighbouring
// entries would lose the difference between the nonzero modes.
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
struct GfxCreateStateEntry : GfxPublishedEntryDefaults
{
    using Record = GfxCmdPointer;
    // Runs the creation on the performing side. The source description is read from the client's
    // record at this moment, not when the command was queued, so the record has to stay alive and
    // its sourceState unchanged until then.
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientState* state = GfxRecordPointer<ClientState>(record);
        // Create is a pointer to a member function fixed at compile time, which is why one body
        // serves all four kinds of state. The result goes into the same record the set commands
        // later name.
        state->realState = (device.*Create)(state->sourceState);
    }
};

// The empty body is enough because the base supplies both Record and Perform. What has to be right
// is the pair of arguments: the client type's sourceState must be what the named create function
// accepts, and its realState must be able to hold the result.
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

// The record names the client's state, and the real one is looked up while performing. Looking it
// up at queueing time could find realState still unfilled, because the create command may be
// waiting in the same stream.
template<>
struct GfxCommandEntry<kGfxCmd_SetBlendState> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetBlendState;
    static void Perform(GfxDevice& device, const Record& record) { device.SetBlendState(RealOf(record.state), record.alphaRef); }
};

// A depth state has no extra value to carry, so the shared pointer record is enough, where blend
// and stencil need records of their own for the reference value beside the state.
template<>
struct GfxCommandEntry<kGfxCmd_SetDepthState> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // The pointer record has no type, so the type named here must match what the client
        // queued. It is const because setting a state reads the client's record and leaves writing
        // to the create command.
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

// Follows the depth state's pattern: an untyped address in the stream, given its type here and
// resolved to the real state at the moment of the call.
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

// The whole matrix is copied into the stream by value, so the client may change its own matrix as
// soon as the command is queued. The view and projection entries work in the same way.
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

// Borrows the colour record merely as a carrier of four floats; nothing here treats them as a
// colour.
template<>
struct GfxCommandEntry<kGfxCmd_SetLightmapST> : GfxCommandEntryDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // Elements 0 to 3 become the vector's components in that order, so the writing side must
        // store them in the same order.
        device.SetLightmapST(Vector4f(record.color[0], record.color[1], record.color[2], record.color[3]));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetInvertCulling> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetInvertCulling;
    static void Perform(GfxDevice& device, const Record& record) { device.SetInvertCulling(record.invert != 0); }
};

// The two switches are turned into booleans, while the colour material mode is passed on as it is
// because it has more meanings than on and off.
template<>
struct GfxCommandEntry<kGfxCmd_SetLighting> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetLighting;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetLighting(record.on != 0, record.separateSpecular != 0, record.colorMaterialMode);
    }
};

// All parts of the material travel in one record, so the device receives them in a single call and
// no half-changed material can be seen between two commands.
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

// The light's data is stored in the record beside its index, so the command does not depend on the
// client's light after queueing.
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
    // The record type is the device's own parameter type, so it is handed over whole. A patched
    // record therefore takes effect at the next replay without further work here.
    static void Perform(GfxDevice& device, const Record& record) { device.EnableFog(record); }
};

template<>
struct GfxCommandEntry<kGfxCmd_DisableFog> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.DisableFog(); }
};

// The stream holds the texture as a plain number, which becomes a TextureID at the call. Stage,
// unit and sampler unit are separate values and must keep this order, since swapping them may well
// compile unnoticed.
template<>
struct GfxCommandEntry<kGfxCmd_SetTexture> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetTexture;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetTexture(record.stage, record.unit, record.samplerUnit, TextureID(record.texture), record.dimension,
                          record.mipBias);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetGlobalDepthBias> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetGlobalDepthBias;
    static void Perform(GfxDevice& device, const Record& record) { device.SetGlobalDepthBias(record.bias, record.slopeBias); }
};

// The client's combiner record travels by address and owns the stage copy the real combiners are
// made from; the real combiners land in it before a later command names it.
template<>
struct GfxCommandEntry<kGfxCmd_CreateTextureCombiners> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCreateTextureCombiners;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // The stage count comes from the command, but the stages themselves are read through the
        // client's record, so that record must stay alive and hold at least stageCount stages when
        // this runs.
        record.record->realCombiners = device.CreateTextureCombiners(record.stageCount, record.record->stages);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DeleteTextureCombiners> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    // Takes over the end of the client record's life: after queueing this command the client must
    // not use the record again. Freeing it here lets commands queued earlier that name the same
    // record be performed first.
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientTextureCombiners* combiners = GfxRecordPointer<ClientTextureCombiners>(record);
        // The real combiners go first because their handle is stored in the record that the next
        // statement frees.
        device.DeleteTextureCombiners(combiners->realCombiners);
        ZOLVA_DELETE(combiners, kMemGfxThread);
    }
};

// The stages' textures, scale-offsets and constant colours as resolved on the client, one of each
// per stage of the record. Performed on the worker only: unthreaded, the client hands the real
// device the properties themselves.
struct GfxSetTextureCombinersCall
{
    ClientTextureCombiners* record;
    // Each of the three arrays holds record->stageCount elements, and element i of each belongs to
    // stage i.
    const GfxCmdTextureBinding* textures;
    const GfxCmdColor* placements;
    const GfxCmdColor* constants;
};

// The stream carries no count for the arrays. Writer and reader both take it from the client
// record's stageCount, so that number must not change between Write and Read, or the commands that
// follow would be read from the wrong place.
template<>
struct GfxCommandEntry<kGfxCmd_SetTextureCombiners> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetTextureCombiners;
    using Call = GfxSetTextureCombinersCall;
    static constexpr bool kClientPublishes = true;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        const size_t count = size_t(call.record->stageCount);
        // The record goes first because the reader needs its address to learn the count. With
        // three stages the stream then holds three texture bindings, three placements and three
        // constants.
        out.Record(Record{call.record});
        out.Array(call.textures, count);
        out.Array(call.placements, count);
        out.Array(call.constants, count);
    }
    // Takes the parts back in the order of Write. The arrays have no marks of their own, so
    // exchanging two of these lines would hand placements over as constants without any error.
    static Call Read(GfxCommandReader& in)
    {
        Call call{};
        call.record = in.Record<Record>().record;
        const size_t count = size_t(call.record->stageCount);
        call.textures = in.Array<GfxCmdTextureBinding>(count);
        call.placements = in.Array<GfxCmdColor>(count);
        call.constants = in.Array<GfxCmdColor>(count);
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        const size_t count = size_t(call.record->stageCount);
        // The stream's plain records differ from the types the device takes, so they are converted
        // into temporary arrays. These are freed when Perform returns, so their addresses are good
        // for the device call below and no longer.
        dynamic_array<TextureCombinerBinding> textures(count, kMemTempAlloc);
        dynamic_array<Vector4f> placements(count, kMemTempAlloc);
        dynamic_array<Vector4f> constants(count, kMemTempAlloc);
        for (size_t i = 0; i < count; ++i)
        {
            // Only the low four bits of the dimension are passed on, so 0x12 would arrive as 2.
            textures[i] = TextureCombinerBinding{TextureID(call.textures[i].texture), call.textures[i].dimension & 0xF,
                                                 call.textures[i].mipBias};
            const float* placement = call.placements[i].color;
            const float* color = call.constants[i].color;
            placements[i] = Vector4f(placement[0], placement[1], placement[2], placement[3]);
            constants[i] = Vector4f(color[0], color[1], color[2], color[3]);
        }
        // The cast is not checked at run time: this entry may only be performed on a device that
        // really is a GfxThreadableDevice. The real combiners are read now, after the create
        // command has stored them.
        static_cast<GfxThreadableDevice&>(device).SetTextureCombinersThreadable(
            call.record->realCombiners, textures.data(), placements.data(), constants.data());
    }
};

// The slots' programs and parameters, and each slot's values (sizes[i] bytes at values[i]; a slot
// without values travels with size 0).
struct GfxSetShadersCall
{
    GpuProgram* programs[kGpuProgramSlotCount];
    GpuProgramParameters* params[kGpuProgramSlotCount];
    // Null for a slot without values. The four arrays run in parallel, so index i means the same
    // slot in each.
    const uint8_t* values[kGpuProgramSlotCount];
    size_t sizes[kGpuProgramSlotCount];
};

template<>
struct GfxCommandEntry<kGfxCmd_SetShaders> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetShaders;
    using Call = GfxSetShadersCall;
    // Sends one header with the programs, parameters and sizes of all slots, then the value bytes
    // of the slots that have some, in slot order. With 301 bytes in slot 0, 64 in slot 1 and none
    // elsewhere, two blocks follow the header.
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        Record record{};
        for (int i = 0; i < kGpuProgramSlotCount; ++i)
        {
            record.programs[i] = call.programs[i];
            record.params[i] = call.params[i];
            // A null pointer forces the size to 0 whatever sizes[i] says, so the reader never
            // expects bytes that were not written.
            record.valueSizes[i] = call.values[i] != nullptr ? int32_t(call.sizes[i]) : 0;
        }
        out.Record(record);
        for (int i = 0; i < kGpuProgramSlotCount; ++i)
        {
            if (record.valueSizes[i] > 0)
                out.Bytes(call.values[i], uint32_t(record.valueSizes[i]));
        }
    }
    // Rebuilds the call from the header, then collects the blocks. The zeroed Call matters: a
    // skipped slot keeps null values and size 0.
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        Call call{};
        for (int i = 0; i < kGpuProgramSlotCount; ++i)
        {
            call.programs[i] = record.programs[i];
            call.params[i] = record.params[i];
            // The exact opposite of the test in Write. If the two disagreed for any size, the
            // reader would take bytes that belong to the next slot or the next command.
            if (record.valueSizes[i] <= 0)
                continue;
            call.sizes[i] = size_t(record.valueSizes[i]);
            call.values[i] = static_cast<const uint8_t*>(in.Bytes(uint32_t(call.sizes[i])));
        }
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetShaders(call.programs, call.params, call.values, call.sizes);
    }
};

// Both counts are numbers of elements, not bytes: the values are 32-bit words, so five of them
// take 20 bytes.
struct GfxSetShaderPropertyBlockCall
{
    const ShaderPropertyBlockEntry* entries;
    size_t entryCount;
    const uint32_t* values;
    size_t valueCount;
};

template<>
struct GfxCommandEntry<kGfxCmd_SetShaderPropertyBlock> : GfxCommandEntryDefaults
{
    using Record = GfxCmdSetShaderPropertyBlock;
    using Call = GfxSetShaderPropertyBlockCall;
    // Both counts travel ahead of the arrays, so the reader can size each array without any other
    // source. They are narrowed to 32 bits, so they must fit a signed int.
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(Record{int32_t(call.entryCount), int32_t(call.valueCount)});
        out.Array(call.entries, call.entryCount);
        out.Array(call.values, call.valueCount);
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        Call call{};
        // Negative counts become 0 before the conversion to size_t; without this, -1 would turn
        // into an enormous element count. A count of 0 asks for an empty array and moves on.
        call.entryCount = size_t(std::max(record.entryCount, 0));
        call.valueCount = size_t(std::max(record.valueCount, 0));
        call.entries = in.Array<ShaderPropertyBlockEntry>(call.entryCount);
        call.values = in.Array<uint32_t>(call.valueCount);
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetShaderPropertyBlock(call.entries, call.entryCount, call.values, call.valueCount);
    }
};

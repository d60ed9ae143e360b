/*
 * Caches the render state the client must answer for itself and sends changes on as commands.
 * State objects are client records, shared by descriptor and named by address in later commands.
 * Matrix setters mark dirty bits, and the world-view product is rebuilt only when asked for. The
 * Record methods first work out where the next payload will lie, then resolve each property to a
 * value for now and a patch position for later, and only then send. Shader stage flags, fog
 * offsets and patches live on m_CurrentLevel, so they belong to the level being recorded or run.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// The render state: state objects, matrices, culling, viewport and scissor, lights, fog, material
// and colour (with the recorded forms that patch them from properties), texture combiners, the
// bound textures and shaders. What the client answers itself is cached here.

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Also serves as a carrier for values that are not colours, such as the lightmap and texture scale
// and offset.
GfxCmdColor ColorRecord(const Vector4f& value)
{
    return GfxCmdColor{{value.x, value.y, value.z, value.w}};
}
}

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldMatrix = m_ProjectionMatrix = m_WorldViewMatrix = Identity();
    m_BuiltinParamValues.matrices[kShaderMatView] = Identity();
    m_BuiltinParamValues.matrices[kShaderMatProj] = Identity();
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = Identity();
    // All three dirty bits: 1 for the world matrix, 2 for the view and 4 for the projection.
    m_MatrixDirty = 7;
    Send<kGfxCmd_InvalidateState>();
}

int GfxDeviceClient::GetDeviceLevel() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetDeviceSetting(int value)
{
    m_DeviceSetting = value;
    Send<kGfxCmd_SetDeviceSetting>(GfxCmdInt{value});
}

void GfxDeviceClient::Clear(int flags, const float color[4], float depth, uint32_t stencil)
{
    // Usage is marked only inside frame statistics; the clear command itself is sent in either
    // case.
    if (m_Stats.insideFrameStats)
    {
        if ((flags & kGfxClearColor) != 0)
        {
            // The count is capped at 8, and slots without a bound surface are skipped.
            for (int i = 0; i < m_ColorTargetCount && i < 8; ++i)
            {
                if (m_ColorTargets[i] != nullptr)
                    m_ColorTargets[i]->usage = 1;
            }
        }
        // Depth and stencil share one target, so clearing either of them marks it.
        if ((flags & (kGfxClearDepth | kGfxClearStencil)) != 0 && m_DepthTarget != nullptr)
            m_DepthTarget->usage = 1;
    }
    Send<kGfxCmd_Clear>(GfxCmdClear{uint32_t(flags), {color[0], color[1], color[2], color[3]}, depth, int32_t(stencil)});
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // An unchanged value sends nothing. SetProjectionMatrix reads this flag when it converts its
    // matrix, so the order of the two calls matters.
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    Send<kGfxCmd_SetInvertProjectionMatrix>(GfxCmdInt{invert ? 1 : 0});
}

void GfxDeviceClient::BlendBarrier()
{
    Send<kGfxCmd_BlendBarrier>();
}

// Byte-identical descriptors share one record; the first makes the real state.
template<GfxCommand command, class Descriptor, class Record>
const Record* GfxDeviceClient::CreateState(ClientStateMap<Descriptor, Record>& states, const Descriptor& state)
{
    // Insert reports whether the descriptor was new. Only then is a command sent, and the record
    // is returned without waiting for the real state, so callers may bind it at once.
    bool created = false;
    Record* record = states.Insert(state, created);
    if (created)
        Send<command>(GfxCmdPointer{record});
    return record;
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateState<kGfxCmd_CreateBlendState>(m_BlendStates, state);
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState<kGfxCmd_CreateDepthState>(m_DepthStates, state);
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState<kGfxCmd_CreateStencilState>(m_StencilStates, state);
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState<kGfxCmd_CreateRasterState>(m_RasterStates, state);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The cast holds because CreateBlendState hands out these records. The command carries the
    // record and not the real state, which may not have been made yet; the other three setters do
    // the same.
    const ClientBlendState* record = static_cast<const ClientBlendState*>(state);
    Send<kGfxCmd_SetBlendState>(GfxCmdSetBlendState{record, alphaRef});
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* record = static_cast<const ClientRasterState*>(state);
    Send<kGfxCmd_SetRasterState>(GfxCmdPointer{record});
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* record = static_cast<const ClientDepthState*>(state);
    Send<kGfxCmd_SetDepthState>(GfxCmdPointer{record});
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilState* record = static_cast<const ClientStencilState*>(state);
    Send<kGfxCmd_SetStencilState>(GfxCmdSetStencilState{record, stencilRef});
}

void GfxDeviceClient::SetStencilRefBits(int bits)
{
    // Sends no command: the bits are kept on the device and on the current level.
    m_StencilRefBits = bits;
    m_CurrentLevel->stencilRefBits = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    // Sent even when the value is unchanged, unlike SetInvertProjectionMatrix.
    m_SRGBWrite = enable;
    Send<kGfxCmd_SetSRGBWrite>(GfxCmdInt{enable ? 1 : 0});
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    Send<kGfxCmd_SetUserBackfaceMode>(GfxCmdInt{enable ? 1 : 0});
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    Send<kGfxCmd_SetForceCullMode>(GfxCmdInt{cullMode});
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    Send<kGfxCmd_SetWireframe>(GfxCmdInt{wireframe ? 1 : 0});
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Bit 1 makes the next GetWorldViewMatrix rebuild its product.
    m_MatrixDirty |= 1;
    m_WorldMatrix = matrix;
    Send<kGfxCmd_SetWorldMatrix>(GfxCmdMatrix{matrix});
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    // 3 is the view bit and the world bit together, because setting the view also resets the world
    // matrix below.
    m_MatrixDirty |= 3;
    m_BuiltinParamValues.matrices[kShaderMatView] = matrix;
    // Projection times view, using the device projection in force now. SetProjectionMatrix does
    // not rebuild this product, so a projection meant for this view has to be set before it.
    Matrix4x4f viewProjection = m_BuiltinParamValues.matrices[kShaderMatProj];
    viewProjection *= matrix;
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = viewProjection;
    // A world matrix set before the view is lost, so callers set the view first and the world
    // after it.
    m_WorldMatrix = Identity();
    Send<kGfxCmd_SetViewMatrix>(GfxCmdMatrix{matrix});
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 4;
    // Two forms are kept: the caller's matrix here, and in the built-in values the one converted
    // to the device's conventions. The reference below lets the conversion work in place.
    m_ProjectionMatrix = matrix;
    Matrix4x4f& device = m_BuiltinParamValues.matrices[kShaderMatProj];
    device = matrix;
    // A pure computation of the real device's conventions, borrowed on the main thread.
    if (m_RealDevice != nullptr)
        m_RealDevice->CalculateDeviceProjectionMatrix(device, m_UsesOpenGLConventions, m_InvertProjectionMatrix);
    // Carries the caller's matrix, not the converted one, so the conversion is not applied twice.
    Send<kGfxCmd_SetProjectionMatrix>(GfxCmdMatrix{matrix});
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix()
{
    // Only the world and view bits count. After a projection change alone the bits are 4, and 4 &
    // 3 is 0, so the cached product is returned. With a world change as well they are 5: the
    // product is rebuilt and 4 is left.
    if ((m_MatrixDirty & 3) != 0)
    {
        // View times world, in that order, so a point is taken through the world matrix first.
        m_WorldViewMatrix = m_BuiltinParamValues.matrices[kShaderMatView];
        m_WorldViewMatrix *= m_WorldMatrix;
        m_MatrixDirty &= ~3u;
    }
    return m_WorldViewMatrix;
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    Send<kGfxCmd_SetLODFade>(GfxCmdFloat{fade});
}

void GfxDeviceClient::SetLightmapST(const Vector4f& scaleOffset)
{
    GfxDevice::SetLightmapST(scaleOffset);
    Send<kGfxCmd_SetLightmapST>(ColorRecord(scaleOffset));
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    Send<kGfxCmd_SetInvertCulling>(GfxCmdSetInvertCulling{uint8_t(invert ? 1 : 0), {0, 0, 0}});
}

void GfxDeviceClient::SetLighting(bool on, bool separateSpecular, int colorMaterialMode)
{
    Send<kGfxCmd_SetLighting>(GfxCmdSetLighting{uint8_t(on), uint8_t(separateSpecular), {0, 0}, colorMaterialMode});
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    // Starts zeroed, so no field is sent undefined; each copy of 16 bytes is one colour of four
    // floats.
    GfxCmdSetMaterial record{};
    memcpy(record.ambient, ambient, 16);
    memcpy(record.diffuse, diffuse, 16);
    memcpy(record.specular, specular, 16);
    memcpy(record.emissive, emissive, 16);
    record.shininess = shininess;
    Send<kGfxCmd_SetMaterial>(record);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    Send<kGfxCmd_SetColor>(GfxCmdColor{{color[0], color[1], color[2], color[3]}});
}

void GfxDeviceClient::SetViewport(const int rect[4])
{
    // Kept so that GetViewport can answer from the client without waiting for the render thread.
    memcpy(m_Viewport, rect, sizeof(m_Viewport));
    Send<kGfxCmd_SetViewport>(GfxCmdRect{{rect[0], rect[1], rect[2], rect[3]}});
}

void GfxDeviceClient::GetViewport(int rect[4]) const
{
    memcpy(rect, m_Viewport, sizeof(m_Viewport));
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
    // Without threading the real device's own answer is current. With it the device may lag behind
    // the commands, so the size comes from the client's first colour target, and is 0 when that is
    // unbound or a back buffer.
    if (!m_Threaded && m_RealDevice != nullptr)
        return m_RealDevice->GetCurrentTargetWidth();
    return m_ColorTargets[0] != nullptr && !m_ColorTargets[0]->backBuffer ? m_ColorTargets[0]->width : 0;
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    if (!m_Threaded && m_RealDevice != nullptr)
        return m_RealDevice->GetCurrentTargetHeight();
    return m_ColorTargets[0] != nullptr && !m_ColorTargets[0]->backBuffer ? m_ColorTargets[0]->height : 0;
}

void GfxDeviceClient::SetScissorRect(const int rect[4])
{
    memcpy(m_ScissorRect, rect, sizeof(m_ScissorRect));
    m_ScissorState = 1;
    Send<kGfxCmd_SetScissorRect>(GfxCmdRect{{rect[0], rect[1], rect[2], rect[3]}});
}

void GfxDeviceClient::DisableScissor()
{
    // Only the flag changes: GetScissorRect still returns the last rectangle set.
    m_ScissorState = 0;
    Send<kGfxCmd_DisableScissor>();
}

void GfxDeviceClient::GetScissorRect(int rect[4]) const
{
    memcpy(rect, m_ScissorRect, sizeof(m_ScissorRect));
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    Send<kGfxCmd_SetGlobalDepthBias>(GfxCmdSetGlobalDepthBias{bias, slopeBias});
}

// ---- Lights ----

void GfxDeviceClient::DisableLights(int startIndex)
{
    // Resets the cached lights from startIndex up to 7. A start of 6 resets two lights, a negative
    // start all eight, and 8 or more none. The command carries startIndex as given, without the
    // clamp.
    for (int i = std::max(startIndex, 0); i < 8; ++i)
    {
        m_BuiltinParamValues.vectors[kShaderVecLightPosition0 + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        m_BuiltinParamValues.vectors[kShaderVecLightColor0 + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    Send<kGfxCmd_DisableLights>(GfxCmdInt{startIndex});
}

void GfxDeviceClient::SetLight(int index, const GfxVertexLight& light)
{
    // An index outside 0 to 7 is dropped whole: it would address values beyond the eight light
    // slots, so neither the cache nor the stream sees it.
    if (index < 0 || index > 7)
        return;
    SetupVertexLightParams(index, light);
    Send<kGfxCmd_SetLight>(GfxCmdSetLight{index, light});
}

void GfxDeviceClient::SetAmbient(const float color[4])
{
    m_BuiltinParamValues.vectors[kShaderVecLightModelAmbient] = Vector4f(color[0], color[1], color[2], color[3]);
    Send<kGfxCmd_SetAmbient>(GfxCmdColor{{color[0], color[1], color[2], color[3]}});
}

// ---- Fog ----

// Display lists patch the fog record in place: the recording notes where it lies.
void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    // The offset is that of the payload about to be written, so it must be taken before Send;
    // afterwards it would point past the fog record. The alignment asked for must be that of the
    // same record type.
    if (m_RecordingDepth != 0)
        m_CurrentLevel->fogOffset = int32_t(PayloadOffset(GfxStreamAlignment<GfxFogParams>()));
    Send<kGfxCmd_EnableFog>(fog);
}

void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = 0;
    // A negative mark cannot be mistaken for a payload offset, so the list can be seen to end with
    // fog switched off and no record to patch.
    if (m_RecordingDepth != 0)
        m_CurrentLevel->fogOffset = -2;
    Send<kGfxCmd_DisableFog>();
}

// ---- Recorded state: values resolved from properties, patched at every call of the list ----

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef,
                                          const GfxPropertyLookup& properties)
{
    // Taken before anything is sent, since it foretells where this command's payload will lie.
    const uint64_t offset = PayloadOffset(GfxStreamAlignment<GfxCmdSetBlendState>());
    // Gives the value to use now, along with the position of the field to patch. If the payload
    // lies at 128 and alphaRef 8 bytes into it, that position is 136.
    const float value = RecordFloat(alphaRef, properties, offset + offsetof(GfxCmdSetBlendState, alphaRef));
    Send<kGfxCmd_SetBlendState>(GfxCmdSetBlendState{static_cast<const ClientBlendState*>(state), value});
}

void GfxDeviceClient::RecordSetMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse,
                                        const GfxColorProperty& specular, const GfxColorProperty& emissive,
                                        const GfxFloatProperty& shininess, const GfxPropertyLookup& properties)
{
    const uint64_t offset = PayloadOffset(GfxStreamAlignment<GfxCmdSetMaterial>());
    GfxCmdSetMaterial record{};
    // The two arrays run in step and in the order of the record's fields; changing one alone would
    // put colours in the wrong places.
    const GfxColorProperty* colors[4] = {&ambient, &diffuse, &specular, &emissive};
    float* targets[4] = {record.ambient, record.diffuse, record.specular, record.emissive};
    for (int i = 0; i < 4; ++i)
    {
        // Relies on the four colours lying back to back at the start of the record: ambient at 0,
        // diffuse at 16, specular at 32 and emissive at 48. A field put before or between them
        // would misplace the patches.
        const Vector4f value = RecordColor(*colors[i], properties, offset + 16 * i);
        memcpy(targets[i], &value, 16);
    }
    record.shininess = RecordFloat(shininess, properties, offset + offsetof(GfxCmdSetMaterial, shininess));
    Send<kGfxCmd_SetMaterial>(record);
}

void GfxDeviceClient::RecordSetColor(const GfxColorProperty& color, const GfxPropertyLookup& properties)
{
    // The colour is the whole payload, so its offset needs no field added. The arguments are
    // evaluated before Send runs, which keeps the offset that of the coming command.
    Send<kGfxCmd_SetColor>(ColorRecord(RecordColor(color, properties, PayloadOffset(GfxStreamAlignment<GfxCmdColor>()))));
}

void GfxDeviceClient::RecordEnableFog(int fogMode, const GfxFloatProperty& start, const GfxFloatProperty& end,
                                      const GfxFloatProperty& density, const GfxColorProperty& color,
                                      const GfxPropertyLookup& properties)
{
    const uint64_t offset = PayloadOffset(GfxStreamAlignment<GfxFogParams>());
    // Noted as in EnableFog, so fog with properties is found in the list by the same offset.
    if (m_RecordingDepth != 0)
        m_CurrentLevel->fogOffset = int32_t(offset);
    GfxFogParams fog;
    fog.mode = fogMode;
    const Vector4f value = RecordColor(color, properties, offset + offsetof(GfxFogParams, color));
    memcpy(fog.color, &value, 16);
    fog.start = RecordFloat(start, properties, offset + offsetof(GfxFogParams, start));
    fog.end = RecordFloat(end, properties, offset + offsetof(GfxFogParams, end));
    fog.density = RecordFloat(density, properties, offset + offsetof(GfxFogParams, density));
    // The cache holds the values as the properties resolve now; later patches to the list do not
    // come back here.
    m_FogParams = fog;
    Send<kGfxCmd_EnableFog>(fog);
}

// ---- Texture combiners ----

TextureCombiners* GfxDeviceClient::CreateTextureCombiners(int count, const TextureStageDescription* stages)
{
    if (count > GetGraphicsCaps().maxTextureStages || count < 0)
        return nullptr;
    // Every stage is checked before anything is allocated, so one unsupported colour combiner
    // refuses the whole set and leaves nothing to undo. Without a real device the check is
    // skipped.
    for (int i = 0; i < count; ++i)
    {
        if (m_RealDevice != nullptr &&
            !static_cast<GfxThreadableDevice*>(m_RealDevice)->IsCombinerSupported(stages[i].colorCombiner))
            return nullptr;
    }
    ClientTextureCombiners* record = ZOLVA_NEW(ClientTextureCombiners, kMemGfxThread)();
    record->stageCount = count;
    // A count of 0 is accepted and gives a record without a stage array.
    if (count > 0)
    {
        record->stages = static_cast<TextureStageDescription*>(
            ZOLVA_MALLOC_ALIGNED(kMemGfxThread, sizeof(TextureStageDescription) * size_t(count), 16));
        // The record keeps its own copy, so the caller's array need not outlive the call.
        // SetTextureCombiners reads the stages from here later.
        memcpy(static_cast<void*>(record->stages), stages, sizeof(TextureStageDescription) * size_t(count));
    }
    if (m_Serializing)
        MarkRecordingFailed();
    Send<kGfxCmd_CreateTextureCombiners>(GfxCmdCreateTextureCombiners{record, count, 0, 0, {0, 0}});
    return record;
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    if (combiners == nullptr)
        return;
    // The record is not freed here, as earlier commands may still name it; it goes along with the
    // delete, and the caller's pointer is cleared.
    Send<kGfxCmd_DeleteTextureCombiners>(GfxCmdPointer{static_cast<ClientTextureCombiners*>(combiners)});
    combiners = nullptr;
}

void GfxDeviceClient::SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties)
{
    if (combiners == nullptr)
        return;
    ClientTextureCombiners* record = static_cast<ClientTextureCombiners*>(combiners);
    // With nothing to serialize, the real device resolves the properties itself from the real
    // combiners, and none of the arrays below are needed.
    if (!m_Serializing)
    {
        m_RealDevice->SetTextureCombiners(record->realCombiners, properties);
        return;
    }
    const size_t count = size_t(record->stageCount);
    // One entry for each stage in each array. They are temporary and end with this method, so Post
    // must have taken their contents by the time it returns.
    dynamic_array<GfxCmdTextureBinding> textures(count, kMemTempAlloc);
    dynamic_array<GfxCmdColor> placements(count, kMemTempAlloc);
    dynamic_array<GfxCmdColor> constants(count, kMemTempAlloc);
    // Where the stages' arrays lie in a recording, for their patches.
    const uint64_t recordOffset = PayloadOffset(GfxStreamAlignment<GfxCmdSetTextureCombiners>());
    // The arrays start at the first multiple of 16 at or after the end of the record: an end at
    // 152 gives (152 + 15) / 16 * 16 = 160, and an end at 160 stays there.
    const uint64_t texturesOffset = (recordOffset + sizeof(GfxCmdSetTextureCombiners) + 15) / 16 * 16;
    // The order is bindings, placements, constants, each with count entries. With two stages the
    // constants start two bindings and two colours after texturesOffset. This sum has to match the
    // layout in which the command is written.
    const uint64_t constantsOffset = texturesOffset + (sizeof(GfxCmdTextureBinding) + sizeof(GfxCmdColor)) * count;
    for (size_t i = 0; i < count; ++i)
    {
        const TextureStageDescription& stage = record->stages[i];
        // Built even when nothing is recorded, because ResolveTexture below takes its name and
        // dimension from it.
        const GfxTexturePatch patch{stage.textureName, kTexDimAny, texturesOffset + sizeof(GfxCmdTextureBinding) * i};
        if (m_RecordingDepth != 0)
        {
            // A stage with name -1 adds no patch and fails the recording instead, though the loop
            // goes on to fill the command.
            if (stage.textureName == -1)
                MarkRecordingFailed();
            else
                m_CurrentLevel->patches.textures.push_back(patch);
        }
        textures[i] = PatchableData::ResolveTexture(patch, properties);
        GfxPropertySource source = kGfxPropertySourceNotFound;
        TexEnv* texEnv = properties.FindTexEnv(stage.textureName, kTexDimAny, source);
        placements[i] = ColorRecord(texEnv->GetScaleOffset());
        constants[i] = ColorRecord(RecordColor(stage.constantColor, properties, constantsOffset + sizeof(GfxCmdColor) * i));
    }
    // Post and not Send: the case without serializing has already returned above.
    Post<kGfxCmd_SetTextureCombiners>(
        GfxSetTextureCombinersCall{record, textures.data(), placements.data(), constants.data()});
    // The combiners take over from the shaders, so IsShaderActive answers false for each slot
    // until SetShaders runs again.
    for (bool& stage : m_CurrentLevel->activeStages)
        stage = false;
}

// ---- Bound textures and shaders ----

void GfxDeviceClient::SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias)
{
    Send<kGfxCmd_SetTexture>(GfxCmdSetTexture{stage, unit, samplerUnit, 0, texture, dimension, mipBias});
}

void GfxDeviceClient::SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                 const uint8_t* const values[], const size_t valueSizes[])
{
    GfxSetShadersCall call;
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
    {
        // A slot counts as active when it has a program. The flags are set here, on the client, so
        // IsShaderActive need not wait for the command.
        m_CurrentLevel->activeStages[i] = programs[i] != nullptr;
        call.programs[i] = programs[i];
        call.params[i] = params[i];
        call.values[i] = values[i];
        call.sizes[i] = valueSizes[i];
    }
    // Tells that the flags now come from a SetShaders call on this level; the texture combiners
    // clear the flags but leave this alone.
    m_CurrentLevel->stagesKnown = true;
    Send<kGfxCmd_SetShaders>(call);
}

bool GfxDeviceClient::IsShaderActive(int slot) const
{
    // The range is tested before the flag is read, so a slot out of range is simply inactive.
    return slot >= 0 && slot < kGpuProgramSlotCount && m_CurrentLevel->activeStages[slot];
}

void GfxDeviceClient::SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount,
                                             const uint32_t* values, size_t valueCount)
{
    // Entries and values are passed as pointers with their counts, and the two counts are
    // independent of each other.
    Send<kGfxCmd_SetShaderPropertyBlock>(GfxSetShaderPropertyBlockCall{entries, entryCount, values, valueCount});
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                           const GfxPropertyLookup& properties)
{
    // Reports an error and does nothing else: no command is sent and the stage flags stay as they
    // were.
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

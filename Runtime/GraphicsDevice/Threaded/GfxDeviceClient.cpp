#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

ThreadedVertexBuffer* AsProxy(VertexBuffer* buffer)
{
    return static_cast<ThreadedVertexBuffer*>(buffer);
}

ThreadedIndexBuffer* AsProxy(IndexBuffer* buffer)
{
    return static_cast<ThreadedIndexBuffer*>(buffer);
}

VertexBuffer* RealOf(VertexBuffer* buffer)
{
    return buffer != nullptr ? AsProxy(buffer)->realBuffer : nullptr;
}

IndexBuffer* RealOf(IndexBuffer* buffer)
{
    return buffer != nullptr ? AsProxy(buffer)->realBuffer : nullptr;
}

VertexDeclaration* RealOf(VertexDeclaration* declaration)
{
    return declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(declaration)->realDeclaration : nullptr;
}

GPUSkinPoseBuffer* RealOf(GPUSkinPoseBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(buffer)->realBuffer : nullptr;
}

ClientRenderSurface* NewSurfaceRecord(bool color, bool backBuffer)
{
    ClientRenderSurface* record = new ClientRenderSurface();
    memset(static_cast<RenderSurfaceBase*>(record), 0, sizeof(RenderSurfaceBase));
    record->colorSurface = color;
    record->backBuffer = backBuffer;
    record->samples = 1;
    return record;
}
}

GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Threaded(threaded), m_Serializing(threaded), m_WorldMatrix(Identity()), m_ProjectionMatrix(Identity()),
      m_WorldViewMatrix(Identity())
{
    if (threaded)
        m_Levels[0].stream->Create(ThreadedStreamBuffer::kModeThreaded, kGfxMainStreamSize);
    m_Levels[1].stream->Create(ThreadedStreamBuffer::kModeGrowable, 0);
    m_CurrentLevel = &m_Levels[0];
    m_CurrentStream = m_Levels[0].stream;
    if (!noWorker)
        m_Worker = ZOLVA_NEW(GfxDeviceWorker, kMemGfxThread)(4, m_Levels[0].stream);
    m_BackBufferColorRecord = NewSurfaceRecord(true, true);
    m_BackBufferDepthRecord = NewSurfaceRecord(false, true);
    m_OwnSurfaces.insert(m_BackBufferColorRecord);
    m_OwnSurfaces.insert(m_BackBufferDepthRecord);
    SetBackBufferColorSurface(m_BackBufferColorRecord);
    SetBackBufferDepthSurface(m_BackBufferDepthRecord);
    m_ColorTargets[0] = m_BackBufferColorRecord;
    m_DepthTarget = m_BackBufferDepthRecord;
}

GfxDeviceClient::~GfxDeviceClient()
{
    ReleaseHelperBuffers();
    ReleaseDynamicVBO();
    if (m_Threaded && m_RealDevice != nullptr && m_Worker->HasThread())
    {
        m_CurrentStream = m_Levels[0].stream;
        Write(kGfxCmd_Quit);
        SubmitAndWait();
    }
    delete m_BackBufferColorRecord;
    delete m_BackBufferDepthRecord;
    for (auto& entry : m_ForeignSurfaces)
        delete entry.second;
    m_DeclarationCache.Clear();
    m_CurrentStream = nullptr;
    ZOLVA_DELETE(m_Worker, kMemGfxThread);
}

void GfxDeviceClient::SetRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    m_Renderer = device->GetRenderer();
    m_UsesOpenGLConventions = device->UsesOpenGLConventions();
    m_UsesHalfTexelOffset = device->UsesHalfTexelOffset();
    m_WindowOriginBottomLeft = device->IsWindowOriginBottomLeft();
    m_DeviceSetting = device->GetDeviceSetting();
    m_DeviceStateKey = device->GetDeviceStateKey();
    m_Initialised = device->IsInitialised();
}

template<class T>
void GfxDeviceClient::Write(GfxCommand command, const T& record)
{
    WriteGfxCommand(*m_CurrentStream, command);
    WriteGfxRecord(*m_CurrentStream, record);
}

void GfxDeviceClient::Write(GfxCommand command)
{
    WriteGfxCommand(*m_CurrentStream, command);
}

template<GfxCommand command>
void GfxDeviceClient::Send(const typename GfxCommandEntry<command>::Record& record)
{
    using Entry = GfxCommandEntry<command>;
    if (!m_Serializing)
    {
        Entry::Perform(*m_RealDevice, record);
        return;
    }
    if constexpr (std::is_same_v<typename Entry::Record, GfxNoRecord>)
        Write(command);
    else
        Write(command, record);
    if constexpr (Entry::kPublishes)
        Publish();
}

void GfxDeviceClient::Publish()
{
    m_CurrentStream->PublishWritePosition();
}

void GfxDeviceClient::SubmitAndWait()
{
    m_Levels[0].stream->PublishWritePosition();
    m_Worker->WaitForSignal();
}

void GfxDeviceClient::WriteBufferData(const void* data, uint32_t size, bool byPointer)
{
    WriteGfxDataBlock(*m_CurrentStream, data, size, byPointer, m_RecordingDepth != 0);
}

uint64_t GfxDeviceClient::RecordOffset(uint32_t alignment)
{
    const uint64_t position = m_CurrentStream->GetWritePosition();
    return (position + alignment - 1) / alignment * alignment;
}

float GfxDeviceClient::RecordFloat(const GfxFloatProperty& property, const GfxPropertyLookup& properties,
                                   uint64_t offset)
{
    if (property.nameIndex != -1 && m_RecordingDepth != 0)
        m_CurrentLevel->patches.floats.push_back(GfxValuePatch{property.nameIndex, offset});
    return ResolveFloatProperty(property, properties);
}

Vector4f GfxDeviceClient::RecordColor(const GfxColorProperty& color, const GfxPropertyLookup& properties,
                                      uint64_t offset)
{
    if (m_RecordingDepth != 0)
    {
        if (color.vectorName != -1)
            m_CurrentLevel->patches.vectors.push_back(GfxValuePatch{color.vectorName, offset});
        else
        {
            for (int i = 0; i < 4; ++i)
            {
                if (color.components[i].nameIndex != -1)
                    m_CurrentLevel->patches.floats.push_back(GfxValuePatch{color.components[i].nameIndex, offset + 4 * i});
            }
        }
    }
    return ResolveColorProperty(color, properties);
}

// ---- Recording ----

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth != 0)
    {
        ErrorString("A display list is already being recorded");
        return false;
    }
    RecordingLevel& outer = m_Levels[0];
    m_RecordingDepth = 1;
    m_CurrentLevel = &m_Levels[1];
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        m_CurrentLevel->activeStages[i] = outer.activeStages[i];
    m_CurrentLevel->stagesKnown = false;
    m_CurrentLevel->stencilRefBits = 0;
    m_CurrentStream = m_CurrentLevel->stream;
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const GfxPropertyLookup& properties)
{
    *outList = nullptr;
    if (m_RecordingDepth == 0)
    {
        ErrorString("No display list is being recorded");
        return false;
    }
    RecordingLevel& level = *m_CurrentLevel;
    const bool failed = level.failed;
    Write(kGfxCmd_EndDisplayList);
    ThreadedDisplayList* list = ZOLVA_NEW(ThreadedDisplayList, kMemGfxThread)(
        *this, level.stream->GetBuffer(), level.stream->GetDataSize(), level);
    level.Reset();
    m_RecordingDepth = 0;
    m_Serializing = m_Threaded && m_ContextNesting == 0;
    m_CurrentLevel = &m_Levels[0];
    m_CurrentStream = m_Levels[0].stream;
    list->Call(properties);
    if (failed)
    {
        list->Release();
        return false;
    }
    *outList = list;
    return true;
}

void GfxDeviceClient::SetCachedShaderStages(const bool stages[kGpuProgramSlotCount])
{
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        m_CurrentLevel->activeStages[i] = stages[i];
}

// ---- State ----

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldMatrix = m_ProjectionMatrix = m_WorldViewMatrix = Identity();
    m_BuiltinParamValues.matrices[kShaderMatView] = Identity();
    m_BuiltinParamValues.matrices[kShaderMatProj] = Identity();
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = Identity();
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

void GfxDeviceClient::MarkBoundSurfaces(int usage)
{
    for (int i = 0; i < m_ColorTargetCount && i < 8; ++i)
    {
        if (m_ColorTargets[i] != nullptr)
            m_ColorTargets[i]->usage = usage;
    }
    if (m_DepthTarget != nullptr)
        m_DepthTarget->usage = usage;
}

void GfxDeviceClient::Clear(int flags, const float color[4], float depth, uint32_t stencil)
{
    if (m_Stats.insideFrameStats)
    {
        if ((flags & kGfxClearColor) != 0)
        {
            for (int i = 0; i < m_ColorTargetCount && i < 8; ++i)
            {
                if (m_ColorTargets[i] != nullptr)
                    m_ColorTargets[i]->usage = 1;
            }
        }
        if ((flags & (kGfxClearDepth | kGfxClearStencil)) != 0 && m_DepthTarget != nullptr)
            m_DepthTarget->usage = 1;
    }
    Send<kGfxCmd_Clear>(GfxCmdClear{uint32_t(flags), {color[0], color[1], color[2], color[3]}, depth, int32_t(stencil)});
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    Send<kGfxCmd_SetInvertProjectionMatrix>(GfxCmdInt{invert ? 1 : 0});
}

void GfxDeviceClient::BlendBarrier()
{
    Send<kGfxCmd_BlendBarrier>();
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    bool created = false;
    ClientBlendState* record = m_BlendStates.Insert(state, created);
    if (!created)
        return record;
    Send<kGfxCmd_CreateBlendState>(GfxCmdPointer{record});
    return record;
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    bool created = false;
    ClientDepthState* record = m_DepthStates.Insert(state, created);
    if (!created)
        return record;
    Send<kGfxCmd_CreateDepthState>(GfxCmdPointer{record});
    return record;
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    bool created = false;
    ClientStencilState* record = m_StencilStates.Insert(state, created);
    if (!created)
        return record;
    Send<kGfxCmd_CreateStencilState>(GfxCmdPointer{record});
    return record;
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    bool created = false;
    ClientRasterState* record = m_RasterStates.Insert(state, created);
    if (!created)
        return record;
    Send<kGfxCmd_CreateRasterState>(GfxCmdPointer{record});
    return record;
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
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
    m_StencilRefBits = bits;
    m_CurrentLevel->stencilRefBits = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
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
    m_MatrixDirty |= 1;
    m_WorldMatrix = matrix;
    Send<kGfxCmd_SetWorldMatrix>(GfxCmdMatrix{matrix});
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 3;
    m_BuiltinParamValues.matrices[kShaderMatView] = matrix;
    Matrix4x4f viewProjection = m_BuiltinParamValues.matrices[kShaderMatProj];
    viewProjection *= matrix;
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = viewProjection;
    m_WorldMatrix = Identity();
    Send<kGfxCmd_SetViewMatrix>(GfxCmdMatrix{matrix});
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 4;
    m_ProjectionMatrix = matrix;
    Matrix4x4f& device = m_BuiltinParamValues.matrices[kShaderMatProj];
    device = matrix;
    // A pure computation of the real device's conventions, borrowed on the main thread.
    if (m_RealDevice != nullptr)
        m_RealDevice->CalculateDeviceProjectionMatrix(device, m_UsesOpenGLConventions, m_InvertProjectionMatrix);
    Send<kGfxCmd_SetProjectionMatrix>(GfxCmdMatrix{matrix});
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix()
{
    if ((m_MatrixDirty & 3) != 0)
    {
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
    Send<kGfxCmd_SetLightmapST>(GfxCmdColor{{scaleOffset.x, scaleOffset.y, scaleOffset.z, scaleOffset.w}});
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

void GfxDeviceClient::WriteFog(const GfxFogParams& fog)
{
    Write(kGfxCmd_EnableFog);
    if (m_RecordingDepth != 0)
        m_CurrentLevel->fogOffset = int32_t(RecordOffset(GfxStreamAlignment<GfxFogParams>()));
    WriteGfxRecord(*m_CurrentStream, fog);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (m_Serializing)
        WriteFog(fog);
    else
        GfxCommandEntry<kGfxCmd_EnableFog>::Perform(*m_RealDevice, fog);
}

void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = 0;
    if (m_RecordingDepth != 0)
        m_CurrentLevel->fogOffset = -2;
    Send<kGfxCmd_DisableFog>();
}

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef,
                                          const GfxPropertyLookup& properties)
{
    const ClientBlendState* record = static_cast<const ClientBlendState*>(state);
    if (!m_Serializing)
    {
        GfxCommandEntry<kGfxCmd_SetBlendState>::Perform(
            *m_RealDevice, GfxCmdSetBlendState{record, ResolveFloatProperty(alphaRef, properties)});
        return;
    }
    Write(kGfxCmd_SetBlendState);
    const uint64_t offset = RecordOffset(GfxStreamAlignment<GfxCmdSetBlendState>());
    const float value = RecordFloat(alphaRef, properties, offset + offsetof(GfxCmdSetBlendState, alphaRef));
    WriteGfxRecord(*m_CurrentStream, GfxCmdSetBlendState{record, value});
}

void GfxDeviceClient::RecordSetMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse,
                                        const GfxColorProperty& specular, const GfxColorProperty& emissive,
                                        const GfxFloatProperty& shininess, const GfxPropertyLookup& properties)
{
    const uint64_t offset = m_Serializing ? RecordOffset(4) + 4 : 0;
    GfxCmdSetMaterial record{};
    const GfxColorProperty* colors[4] = {&ambient, &diffuse, &specular, &emissive};
    float* targets[4] = {record.ambient, record.diffuse, record.specular, record.emissive};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f value = m_Serializing ? RecordColor(*colors[i], properties, offset + 16 * i)
                                             : ResolveColorProperty(*colors[i], properties);
        memcpy(targets[i], &value, 16);
    }
    record.shininess = m_Serializing ? RecordFloat(shininess, properties, offset + offsetof(GfxCmdSetMaterial, shininess))
                                     : ResolveFloatProperty(shininess, properties);
    Send<kGfxCmd_SetMaterial>(record);
}

void GfxDeviceClient::RecordSetColor(const GfxColorProperty& color, const GfxPropertyLookup& properties)
{
    if (!m_Serializing)
    {
        const Vector4f value = ResolveColorProperty(color, properties);
        GfxCommandEntry<kGfxCmd_SetColor>::Perform(*m_RealDevice, GfxCmdColor{{value.x, value.y, value.z, value.w}});
        return;
    }
    Write(kGfxCmd_SetColor);
    const Vector4f value = RecordColor(color, properties, RecordOffset(4));
    WriteGfxRecord(*m_CurrentStream, GfxCmdColor{{value.x, value.y, value.z, value.w}});
}

void GfxDeviceClient::RecordEnableFog(int fogMode, const GfxFloatProperty& start, const GfxFloatProperty& end,
                                      const GfxFloatProperty& density, const GfxColorProperty& color,
                                      const GfxPropertyLookup& properties)
{
    GfxFogParams fog;
    fog.mode = fogMode;
    if (!m_Serializing)
    {
        const Vector4f value = ResolveColorProperty(color, properties);
        memcpy(fog.color, &value, 16);
        fog.start = ResolveFloatProperty(start, properties);
        fog.end = ResolveFloatProperty(end, properties);
        fog.density = ResolveFloatProperty(density, properties);
        m_FogParams = fog;
        GfxCommandEntry<kGfxCmd_EnableFog>::Perform(*m_RealDevice, fog);
        return;
    }
    Write(kGfxCmd_EnableFog);
    const uint64_t offset = RecordOffset(4);
    if (m_RecordingDepth != 0)
        m_CurrentLevel->fogOffset = int32_t(offset);
    const Vector4f value = RecordColor(color, properties, offset + offsetof(GfxFogParams, color));
    memcpy(fog.color, &value, 16);
    fog.start = RecordFloat(start, properties, offset + offsetof(GfxFogParams, start));
    fog.end = RecordFloat(end, properties, offset + offsetof(GfxFogParams, end));
    fog.density = RecordFloat(density, properties, offset + offsetof(GfxFogParams, density));
    WriteGfxRecord(*m_CurrentStream, fog);
    m_FogParams = fog;
}

TextureCombiners* GfxDeviceClient::CreateTextureCombiners(int count, const TextureStageDescription* stages)
{
    if (count > GetGraphicsCaps().maxTextureStages || count < 0)
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (m_RealDevice != nullptr &&
            !static_cast<GfxThreadableDevice*>(m_RealDevice)->IsCombinerSupported(stages[i].colorCombiner))
            return nullptr;
    }
    ClientTextureCombiners* record = ZOLVA_NEW(ClientTextureCombiners, kMemGfxThread)();
    record->stageCount = count;
    if (count > 0)
    {
        record->stages = static_cast<TextureStageDescription*>(
            ZOLVA_MALLOC_ALIGNED(kMemGfxThread, sizeof(TextureStageDescription) * size_t(count), 16));
        memcpy(static_cast<void*>(record->stages), stages, sizeof(TextureStageDescription) * size_t(count));
    }
    if (m_Serializing)
    {
        MarkRecordingFailed();
        Write(kGfxCmd_CreateTextureCombiners, GfxCmdCreateTextureCombiners{record, count, 0, 0, {0, 0}});
    }
    else
        record->realCombiners = m_RealDevice->CreateTextureCombiners(count, record->stages);
    return record;
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    if (combiners == nullptr)
        return;
    ClientTextureCombiners* record = static_cast<ClientTextureCombiners*>(combiners);
    if (m_Serializing)
        Write(kGfxCmd_DeleteTextureCombiners, GfxCmdPointer{record});
    else
    {
        m_RealDevice->DeleteTextureCombiners(record->realCombiners);
        ZOLVA_DELETE(record, kMemGfxThread);
    }
    combiners = nullptr;
}

void GfxDeviceClient::SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties)
{
    if (combiners == nullptr)
        return;
    ClientTextureCombiners* record = static_cast<ClientTextureCombiners*>(combiners);
    if (!m_Serializing)
    {
        m_RealDevice->SetTextureCombiners(record->realCombiners, properties);
        return;
    }
    const int count = record->stageCount;
    Write(kGfxCmd_SetTextureCombiners, GfxCmdSetTextureCombiners{record});
    for (int i = 0; i < count; ++i)
    {
        const TextureStageDescription& stage = record->stages[i];
        const GfxTexturePatch patch{stage.textureName, kTexDimAny, RecordOffset(16)};
        if (m_RecordingDepth != 0)
        {
            if (stage.textureName == -1)
                MarkRecordingFailed();
            else
                m_CurrentLevel->patches.textures.push_back(patch);
        }
        WriteGfxRecord(*m_CurrentStream, PatchableData::ResolveTexture(patch, properties));
    }
    for (int i = 0; i < count; ++i)
    {
        GfxPropertySource source = kGfxPropertySourceNotFound;
        TexEnv* texEnv = properties.FindTexEnv(record->stages[i].textureName, kTexDimAny, source);
        const Vector4f placement = texEnv->GetScaleOffset();
        WriteGfxRecord(*m_CurrentStream, GfxCmdColor{{placement.x, placement.y, placement.z, placement.w}});
    }
    for (int i = 0; i < count; ++i)
    {
        const Vector4f color = RecordColor(record->stages[i].constantColor, properties, RecordOffset(4));
        WriteGfxRecord(*m_CurrentStream, GfxCmdColor{{color.x, color.y, color.z, color.w}});
    }
    Publish();
    for (bool& stage : m_CurrentLevel->activeStages)
        stage = false;
}

void GfxDeviceClient::SetViewport(const int rect[4])
{
    memcpy(m_Viewport, rect, sizeof(m_Viewport));
    Send<kGfxCmd_SetViewport>(GfxCmdRect{{rect[0], rect[1], rect[2], rect[3]}});
}

void GfxDeviceClient::GetViewport(int rect[4]) const
{
    memcpy(rect, m_Viewport, sizeof(m_Viewport));
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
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
    m_ScissorState = 0;
    Send<kGfxCmd_DisableScissor>();
}

void GfxDeviceClient::GetScissorRect(int rect[4]) const
{
    memcpy(rect, m_ScissorRect, sizeof(m_ScissorRect));
}

// ---- Textures ----

void GfxDeviceClient::SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias)
{
    if (m_Serializing)
        Write(kGfxCmd_SetTexture, GfxCmdSetTexture{stage, unit, samplerUnit, 0, texture, dimension, mipBias});
    else
        m_RealDevice->SetTexture(stage, unit, samplerUnit, texture, dimension, mipBias);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMips, int colorSpace)
{
    if (!Queues() && !m_Serializing)
    {
        m_RealDevice->SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMips, colorSpace);
        return;
    }
    Write(kGfxCmd_SetTextureParams,
          GfxCmdSetTextureParams{texture, dimension, filter, wrap, anisoLevel, uint8_t(hasMips), {0, 0, 0}, colorSpace});
    Publish();
}

// Uploads are of the TS class: written when threaded or recording. By-pointer data stays with the
// caller, who keeps it until the release command that follows the upload has run.
void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t flags, int usage, int colorSpace)
{
    MarkRecordingFailed();
    if (!Queues() && !m_Serializing)
    {
        m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, flags, usage,
                                      colorSpace);
        return;
    }
    Write(kGfxCmd_UploadTexture2D, GfxCmdUploadTexture2D{texture, dimension, dataSize, width, height, format, mipCount,
                                                         flags, usage, colorSpace, 0});
    WriteBufferData(data, uint32_t(std::max(dataSize, 0)), (flags & kGfxUploadDataByPointer) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    MarkRecordingFailed();
    if (!Queues() && !m_Serializing)
    {
        m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mip, x, y, width, height, format, colorSpace);
        return;
    }
    Write(kGfxCmd_UploadTextureSubData2D,
          GfxCmdUploadTextureSubData2D{texture, dataSize, mip, x, y, width, height, format, colorSpace});
    WriteBufferData(data, uint32_t(std::max(dataSize, 0)), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                        int size, int format, int mipCount, uint32_t flags, int colorSpace)
{
    MarkRecordingFailed();
    if (!Queues() && !m_Serializing)
    {
        m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, flags,
                                        colorSpace);
        return;
    }
    Write(kGfxCmd_UploadTextureCube,
          GfxCmdUploadTextureCube{texture, dataSize, faceDataSize, size, format, mipCount, flags, colorSpace, 0});
    WriteBufferData(data, uint32_t(std::max(dataSize, 0)), (flags & kGfxUploadDataByPointer) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t flags)
{
    MarkRecordingFailed();
    if (!Queues() && !m_Serializing)
    {
        m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, flags);
        return;
    }
    Write(kGfxCmd_UploadTexture3D,
          GfxCmdUploadTexture3D{texture, dataSize, width, height, depth, format, mipCount, flags, 0});
    WriteBufferData(data, uint32_t(std::max(dataSize, 0)), (flags & kGfxUploadDataByPointer) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (m_Serializing)
        Write(kGfxCmd_DeleteTexture, GfxCmdU64{texture});
    else
        m_RealDevice->DeleteTexture(texture);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetTextureName(texture, name);
        return;
    }
    Write(kGfxCmd_SetTextureName);
    WriteGfxString(*m_CurrentStream, texture, name);
}

// The reference goes after every earlier command, so an upload by pointer still has its pixels.
void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (Queues())
        Write(kGfxCmd_ReleaseSharedTextureData, GfxCmdPointer{data});
    else
        m_RealDevice->ReleaseSharedTextureData(data);
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (Queues())
        Write(kGfxCmd_ReleaseSharedMeshData, GfxCmdPointer{data});
    else
        m_RealDevice->ReleaseSharedMeshData(data);
}

// ---- Programs ----

GpuProgram* GfxDeviceClient::CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    if (!Queues())
        return m_RealDevice->CreateGpuProgram(text, output);
    // Into the main stream even while recording: the wait keeps the text, output and slot alive.
    GpuProgram* result = nullptr;
    ThreadedStreamBuffer& main = *m_Levels[0].stream;
    WriteGfxCommand(main, kGfxCmd_CreateGpuProgram);
    WriteGfxRecord(main, GfxCmdCreateGpuProgram{&text, &output, &result});
    SubmitAndWait();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return result;
}

// Reached on the render thread when a queued sub-program destruction runs: the real device's slot
// also forgets its current program.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
    else
        GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetGpuProgramName(program, name);
        return;
    }
    Write(kGfxCmd_SetGpuProgramName);
    WriteGfxString(*m_CurrentStream, reinterpret_cast<uintptr_t>(program), name);
}

void GfxDeviceClient::SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                 const uint8_t* const values[], const size_t valueSizes[])
{
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        m_CurrentLevel->activeStages[i] = programs[i] != nullptr;
    m_CurrentLevel->stagesKnown = true;
    if (!m_Serializing)
    {
        m_RealDevice->SetShaders(programs, params, values, valueSizes);
        return;
    }
    GfxCmdSetShaders record{};
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
    {
        record.programs[i] = programs[i];
        record.params[i] = params[i];
        record.valueSizes[i] = values[i] != nullptr ? int32_t(valueSizes[i]) : 0;
    }
    Write(kGfxCmd_SetShaders, record);
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
    {
        if (record.valueSizes[i] <= 0)
            continue;
        if (void* target = m_CurrentStream->GetWriteDataPointer(uint32_t(record.valueSizes[i]), 4))
            memcpy(target, values[i], size_t(record.valueSizes[i]));
    }
}

bool GfxDeviceClient::IsShaderActive(int slot) const
{
    return slot >= 0 && slot < kGpuProgramSlotCount && m_CurrentLevel->activeStages[slot];
}

void GfxDeviceClient::SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount,
                                             const uint32_t* values, size_t valueCount)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetShaderPropertyBlock(entries, entryCount, values, valueCount);
        return;
    }
    Write(kGfxCmd_SetShaderPropertyBlock, GfxCmdSetShaderPropertyBlock{int32_t(entryCount), int32_t(valueCount)});
    WriteGfxArray(*m_CurrentStream, entries, entryCount);
    WriteGfxArray(*m_CurrentStream, values, valueCount);
}

void GfxDeviceClient::DestroySubProgram(void (*destroy)(void* subProgram), void* subProgram)
{
    if (!m_Serializing)
    {
        destroy(subProgram);
        return;
    }
    MarkRecordingFailed();
    Write(kGfxCmd_DestroySubProgram, GfxCmdDestroySubProgram{destroy, subProgram});
}

void GfxDeviceClient::RegisterConstantBuffer(int nameId, int size)
{
    if (m_Serializing)
        Write(kGfxCmd_RegisterConstantBuffer, GfxCmdRegisterConstantBuffer{nameId, size});
    else
        m_RealDevice->RegisterConstantBuffer(nameId, size);
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                           const GfxPropertyLookup& properties)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// ---- Lights ----

void GfxDeviceClient::DisableLights(int startIndex)
{
    for (int i = std::max(startIndex, 0); i < 8; ++i)
    {
        m_BuiltinParamValues.vectors[kShaderVecLightPosition0 + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        m_BuiltinParamValues.vectors[kShaderVecLightColor0 + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    Send<kGfxCmd_DisableLights>(GfxCmdInt{startIndex});
}

void GfxDeviceClient::SetLight(int index, const GfxVertexLight& light)
{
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

// ---- Buffers ----

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    ThreadedIndexBuffer* proxy = ZOLVA_NEW(ThreadedIndexBuffer, kMemGfxThread)();
    LinkIndexBuffer(proxy);
    if (m_Serializing)
    {
        Write(kGfxCmd_CreateIndexBuffer, GfxCmdPointer{proxy});
        Publish();
    }
    else
        proxy->realBuffer = m_RealDevice->CreateIndexBuffer();
    return proxy;
}

template<class Proxy>
void GfxDeviceClient::SendBufferUpdate(Proxy* proxy, GfxCommand command, int usage, int flags, int size,
                                       const void* data)
{
    Write(command, GfxCmdUpdateBuffer{proxy, usage, flags, proxy->size, 0, data != nullptr ? 1u : 0u});
    if (data != nullptr)
        WriteBufferData(data, proxy->size, false);
    else
        Publish();
}

// Offset and size 0 stage the whole buffer as its last update sized it.
template<class Proxy>
void* GfxDeviceClient::StageBufferWrite(Proxy* proxy, int offset, int size)
{
    if (offset == 0 && size == 0)
        size = int(proxy->size);
    if (offset < 0 || size < 0)
        return nullptr;
    if (proxy->writeBlock != nullptr)
        ZOLVA_FREE(kMemGfxThread, proxy->writeBlock);
    proxy->writeBlock = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemGfxThread, size_t(std::max(size, 1)), 32));
    proxy->writeOffset = uint32_t(offset);
    proxy->writeSize = uint32_t(size);
    return proxy->writeBlock;
}

// An empty write sends nothing; the staging block goes in every case.
template<class Proxy>
void GfxDeviceClient::SendBufferWrite(Proxy* proxy, GfxCommand command, int bytesWritten)
{
    if (proxy->writeBlock == nullptr)
        return;
    if (bytesWritten < 0 || uint32_t(bytesWritten) > proxy->writeSize)
        ErrorStringMsg("Buffer write of %d bytes passes the %u bytes begun", bytesWritten, proxy->writeSize);
    else if (bytesWritten != 0)
    {
        Write(command, GfxCmdEndBufferWrite{proxy, proxy->writeOffset, uint64_t(bytesWritten)});
        WriteBufferData(proxy->writeBlock, uint32_t(bytesWritten), false);
    }
    ZOLVA_FREE(kMemGfxThread, proxy->writeBlock);
    proxy->writeBlock = nullptr;
    proxy->writeOffset = proxy->writeSize = 0;
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    ThreadedIndexBuffer* proxy = AsProxy(buffer);
    proxy->usage = usage;
    proxy->flags = flags;
    proxy->size = uint32_t(std::max(size, 0));
    if (m_Serializing)
        SendBufferUpdate(AsProxy(buffer), kGfxCmd_UpdateIndexBuffer, usage, flags, size, data);
    else
        m_RealDevice->UpdateIndexBuffer(RealOf(buffer), usage, flags, size, data);
}

void* GfxDeviceClient::BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size)
{
    return m_Serializing ? StageBufferWrite(AsProxy(buffer), offset, size)
                         : m_RealDevice->BeginIndexBufferWrite(RealOf(buffer), offset, size);
}

void GfxDeviceClient::EndIndexBufferWrite(IndexBuffer* buffer, int bytesWritten)
{
    if (m_Serializing)
        SendBufferWrite(AsProxy(buffer), kGfxCmd_EndIndexBufferWrite, bytesWritten);
    else
        m_RealDevice->EndIndexBufferWrite(RealOf(buffer), bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedIndexBuffer* proxy = AsProxy(buffer);
    UnlinkIndexBuffer(proxy);
    SendBufferWrite(proxy, kGfxCmd_EndIndexBufferWrite, 0);
    if (m_Serializing)
    {
        Write(kGfxCmd_DeleteIndexBuffer, GfxCmdPointer{proxy});
        Publish();
        return;
    }
    if (proxy->realBuffer != nullptr)
        m_RealDevice->DeleteIndexBuffer(proxy->realBuffer);
    ZOLVA_DELETE(proxy, kMemGfxThread);
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* proxy = ZOLVA_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    LinkVertexBuffer(proxy);
    if (m_Serializing)
    {
        Write(kGfxCmd_CreateVertexBuffer, GfxCmdPointer{proxy});
        Publish();
    }
    else
        proxy->realBuffer = m_RealDevice->CreateVertexBuffer();
    return proxy;
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    ThreadedVertexBuffer* proxy = AsProxy(buffer);
    proxy->usage = usage;
    proxy->flags = flags;
    proxy->size = uint32_t(std::max(size, 0));
    if (m_Serializing)
        SendBufferUpdate(AsProxy(buffer), kGfxCmd_UpdateVertexBuffer, usage, flags, size, data);
    else
        m_RealDevice->UpdateVertexBuffer(RealOf(buffer), usage, flags, size, data);
}

void* GfxDeviceClient::BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size)
{
    return m_Serializing ? StageBufferWrite(AsProxy(buffer), offset, size)
                         : m_RealDevice->BeginVertexBufferWrite(RealOf(buffer), offset, size);
}

void GfxDeviceClient::EndVertexBufferWrite(VertexBuffer* buffer, int bytesWritten)
{
    if (m_Serializing)
        SendBufferWrite(AsProxy(buffer), kGfxCmd_EndVertexBufferWrite, bytesWritten);
    else
        m_RealDevice->EndVertexBufferWrite(RealOf(buffer), bytesWritten);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedVertexBuffer* proxy = AsProxy(buffer);
    UnlinkVertexBuffer(proxy);
    SendBufferWrite(proxy, kGfxCmd_EndVertexBufferWrite, 0);
    if (m_Serializing)
    {
        Write(kGfxCmd_DeleteVertexBuffer, GfxCmdPointer{proxy});
        Publish();
        return;
    }
    if (proxy->realBuffer != nullptr)
        m_RealDevice->DeleteVertexBuffer(proxy->realBuffer);
    ZOLVA_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetIndexBufferName(RealOf(buffer), name);
        return;
    }
    Write(kGfxCmd_SetIndexBufferName);
    WriteGfxString(*m_CurrentStream, reinterpret_cast<uintptr_t>(buffer), name);
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetVertexBufferName(RealOf(buffer), name);
        return;
    }
    Write(kGfxCmd_SetVertexBufferName);
    WriteGfxString(*m_CurrentStream, reinterpret_cast<uintptr_t>(buffer), name);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* proxy =
        static_cast<ThreadedVertexDeclaration*>(m_DeclarationCache.GetVertexDeclaration(layout));
    if (proxy->requested)
        return proxy;
    proxy->requested = true;
    if (Queues())
    {
        Write(kGfxCmd_GetVertexDeclaration, GfxCmdGetVertexDeclaration{proxy, layout});
        Publish();
    }
    else
        proxy->realDeclaration = m_RealDevice->GetVertexDeclaration(layout);
    return proxy;
}

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    if (streamCount < 0 || streamCount > kGfxMaxDrawStreams || rangeCount < 0)
    {
        ErrorStringMsg("DrawBuffers with %d vertex streams and %d ranges is not drawn", streamCount, rangeCount);
        return;
    }
    if (!Queues())
    {
        VertexStreamSource real[kGfxMaxDrawStreams] = {};
        for (int i = 0; i < streamCount; ++i)
            real[i] = VertexStreamSource{RealOf(streams[i].buffer), streams[i].stride};
        m_RealDevice->DrawBuffers(RealOf(indexBuffer), real, streamCount, ranges, rangeCount, RealOf(declaration),
                                  channels);
        return;
    }
    Write(kGfxCmd_DrawBuffers, GfxCmdDrawBuffers{AsProxy(indexBuffer), streamCount, rangeCount,
                                                 static_cast<ThreadedVertexDeclaration*>(declaration), channels, 0});
    for (int i = 0; i < streamCount; ++i)
        WriteGfxRecord(*m_CurrentStream, GfxCmdDrawStream{AsProxy(streams[i].buffer), streams[i].stride, 0});
    WriteGfxArray(*m_CurrentStream, ranges, size_t(rangeCount));
    Publish();
}

void GfxDeviceClient::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (m_Serializing)
        Write(kGfxCmd_DrawProcedural, GfxCmdDrawProcedural{int32_t(topology), vertexCount, instanceCount});
    else
        m_RealDevice->DrawProcedural(topology, vertexCount, instanceCount);
}

// ---- Immediate mode ----

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (!m_Serializing)
    {
        m_RealDevice->ImmediateBegin(type, channels);
        return;
    }
    Write(kGfxCmd_ImmediateBegin, GfxCmdImmediateBegin{int32_t(type), channels != nullptr ? 1u : 0u});
    if (channels != nullptr)
        WriteGfxRecord(*m_CurrentStream, *channels);
    Publish();
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serializing)
    {
        m_RealDevice->ImmediateVertex(x, y, z);
        return;
    }
    Write(kGfxCmd_ImmediateVertex, GfxCmdVector3{x, y, z});
    Publish();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (m_Serializing)
        Write(kGfxCmd_ImmediateNormal, GfxCmdVector3{x, y, z});
    else
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Serializing)
        Write(kGfxCmd_ImmediateColor, GfxCmdColor{{r, g, b, a}});
    else
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float s, float t, float r)
{
    if (m_Serializing)
        Write(kGfxCmd_ImmediateTexCoordAll, GfxCmdVector3{s, t, r});
    else
        m_RealDevice->ImmediateTexCoordAll(s, t, r);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float s, float t, float r)
{
    if (m_Serializing)
        Write(kGfxCmd_ImmediateTexCoord, GfxCmdImmediateTexCoord{unit, s, t, r});
    else
        m_RealDevice->ImmediateTexCoord(unit, s, t, r);
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall();
    if (!m_Serializing)
    {
        m_RealDevice->ImmediateEnd();
        return;
    }
    Write(kGfxCmd_ImmediateEnd);
    Publish();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ZOLVA_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---- Dynamic batching and geometry jobs ----

void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t stride,
                                           VertexDeclaration* declaration, int maxVertices, int maxIndices,
                                           GfxPrimitiveType topology)
{
    if (!Queues())
    {
        m_RealDevice->BeginDynamicBatching(channels, channelMask, stride, RealOf(declaration), maxVertices, maxIndices,
                                           topology);
        return;
    }
    GfxCmdBeginDynamicBatching record{};
    record.channels = channels;
    record.channelMask = channelMask;
    record.stride = stride;
    record.declaration = static_cast<ThreadedVertexDeclaration*>(declaration);
    record.maxVertices = uint64_t(std::max(maxVertices, 0));
    record.maxIndices = uint64_t(std::max(maxIndices, 0));
    record.topology = int32_t(topology);
    Write(kGfxCmd_BeginDynamicBatching, record);
}

// The caller lends the vertices and indices for the call only, so they travel in place.
void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& world, const BatchVertexSource& source, uint32_t firstVertex,
                                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                       uint32_t transformFlags)
{
    if (!Queues())
    {
        m_RealDevice->DynamicBatchMesh(world, source, firstVertex, vertexCount, indices, indexCount, transformFlags);
        return;
    }
    GfxCmdDynamicBatchMesh record{};
    record.world = world;
    record.source = source;
    record.source.data = nullptr;
    record.firstVertex = firstVertex;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.transformFlags = transformFlags;
    Write(kGfxCmd_DynamicBatchMesh, record);
    const uint32_t bytes = vertexCount * source.stride;
    if (void* target = m_CurrentStream->GetWriteDataPointer(bytes, 4))
    {
        if (bytes != 0)
            memcpy(target, source.data + size_t(firstVertex) * source.stride, bytes);
    }
    // The batch reads indices relative to firstVertex; the copy starts there.
    if (indexCount != 0)
    {
        uint16_t* target = static_cast<uint16_t*>(m_CurrentStream->GetWriteDataPointer(indexCount * 2, 4));
        if (target != nullptr)
        {
            for (uint32_t i = 0; i < indexCount; ++i)
                target[i] = uint16_t(indices[i] - firstVertex);
        }
    }
    Publish();
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (!Queues())
    {
        m_RealDevice->EndDynamicBatching(transformType);
        return;
    }
    Write(kGfxCmd_EndDynamicBatching, GfxCmdInt{int32_t(transformType)});
    Publish();
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f& world, const BatchSpriteVertex* vertices,
                                         uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                         ColorRGBA32 color)
{
    if (!Queues())
    {
        m_RealDevice->DynamicBatchSprite(world, vertices, vertexCount, indices, indexCount, color);
        return;
    }
    GfxCmdDynamicBatchSprite record{};
    record.world = world;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    memcpy(&record.color, &color, sizeof(record.color));
    Write(kGfxCmd_DynamicBatchSprite, record);
    WriteGfxArray(*m_CurrentStream, vertices, vertexCount);
    WriteGfxArray(*m_CurrentStream, indices, indexCount);
    Publish();
}

void GfxDeviceClient::DynamicBatchBillboards(const BillboardBatchMember* const* members, int memberCount,
                                             const float* instances, int valueCount)
{
    if (!Queues())
    {
        m_RealDevice->DynamicBatchBillboards(members, memberCount, instances, valueCount);
        return;
    }
    memberCount = std::max(memberCount, 0);
    valueCount = std::max(valueCount, 0);
    Write(kGfxCmd_DynamicBatchBillboards, GfxCmdInt{memberCount});
    // The members are the billboard module's records, alive while it is; the instances are lent.
    for (int i = 0; i < memberCount; ++i)
        WriteGfxRecord(*m_CurrentStream, GfxCmdPointer{members[i]});
    WriteGfxRecord(*m_CurrentStream, GfxCmdInt{valueCount});
    WriteGfxArray(*m_CurrentStream, instances, size_t(valueCount));
}

void GfxDeviceClient::ScheduleGeometryJobs(JobFunction function, const GeometryJobInstruction* instructions, int count)
{
    if (!Queues())
    {
        dynamic_array<GeometryJobInstruction> real(size_t(std::max(count, 0)), kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            real[size_t(i)] = instructions[i];
            real[size_t(i)].target = RealOf(instructions[i].target);
        }
        m_RealDevice->ScheduleGeometryJobs(function, real.data(), count);
        return;
    }
    count = std::max(count, 0);
    Write(kGfxCmd_ScheduleGeometryJobs, GfxCmdScheduleGeometryJobs{function, count});
    WriteGfxArray(*m_CurrentStream, instructions, size_t(count));
    Publish();
}

// The fences are the client's; the real device, which runs the jobs, ends them by slot.
void GfxDeviceClient::EndGeometryJob(uint32_t fence)
{
    if (!ReleaseGeometryJobFence(fence))
        return;
    const uint32_t slot = fence & HandleManager::kIndexMask;
    if (!Queues())
    {
        m_RealDevice->FinishGeometryJob(slot);
        return;
    }
    Write(kGfxCmd_EndGeometryJob, GfxCmdInt{int32_t(slot)});
}

void GfxDeviceClient::EndGeometryJobs()
{
    GfxDevice::EndGeometryJobs();
    if (!Queues())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->EndGeometryJobs();
        return;
    }
    Write(kGfxCmd_EndGeometryJobs);
    Publish();
}

void GfxDeviceClient::AddBatchStats(int primitives, int vertices, int drawCalls)
{
    if (!Queues())
    {
        m_RealDevice->AddBatchStats(primitives, vertices, drawCalls);
        return;
    }
    Write(kGfxCmd_AddBatchStats, GfxCmdStats{primitives, vertices, drawCalls});
    Publish();
}

void GfxDeviceClient::AddDynamicBatchStats(int primitives, int vertices, int drawCalls)
{
    if (!Queues())
    {
        m_RealDevice->AddDynamicBatchStats(primitives, vertices, drawCalls);
        return;
    }
    Write(kGfxCmd_AddDynamicBatchStats, GfxCmdStats{primitives, vertices, drawCalls});
    Publish();
}

void GfxDeviceClient::IncrementSetPassCount()
{
    if (Queues())
        Write(kGfxCmd_IncrementSetPassCount);
    else
        m_RealDevice->IncrementSetPassCount();
}

// ---- Skinning ----

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* proxy = ZOLVA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (Queues())
    {
        Write(kGfxCmd_CreateGPUSkinPoseBuffer, GfxCmdPointer{proxy});
        Publish();
    }
    else
        proxy->realBuffer = m_RealDevice->CreateGPUSkinPoseBuffer();
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (Queues())
    {
        Write(kGfxCmd_DeleteGPUSkinPoseBuffer, GfxCmdPointer{proxy});
        Publish();
        return;
    }
    if (proxy->realBuffer != nullptr)
        m_RealDevice->DeleteGPUSkinPoseBuffer(proxy->realBuffer);
    ZOLVA_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    boneCount = std::max(boneCount, 0);
    proxy->boneCount = boneCount;
    if (!Queues())
    {
        if (proxy->realBuffer != nullptr)
            m_RealDevice->UpdateSkinPoseBuffer(proxy->realBuffer, bones, boneCount);
        return;
    }
    Write(kGfxCmd_UpdateSkinPoseBuffer, GfxCmdUpdateSkinPoseBuffer{proxy, boneCount});
    WriteBufferData(bones, uint32_t(boneCount) * 64, false);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* destination, GPUSkinPoseBuffer* pose,
                                const VertexStreamSource& boneWeights, int vertexCount, int bonesPerVertex,
                                uint32_t channelMask, bool flushNow)
{
    if (!Queues())
    {
        m_RealDevice->SkinOnGPU(VertexStreamSource{RealOf(source.buffer), source.stride}, RealOf(destination),
                                RealOf(pose), VertexStreamSource{RealOf(boneWeights.buffer), boneWeights.stride},
                                vertexCount, bonesPerVertex, channelMask, flushNow);
        return;
    }
    GfxCmdSkinOnGPU record{};
    record.source = AsProxy(source.buffer);
    record.sourceStride = source.stride;
    record.boneWeightsStride = boneWeights.stride;
    record.boneWeights = AsProxy(boneWeights.buffer);
    record.pose = static_cast<ThreadedGPUSkinPoseBuffer*>(pose);
    record.destination = AsProxy(destination);
    record.vertexCount = vertexCount;
    record.bonesPerVertex = bonesPerVertex;
    record.channelMask = channelMask;
    record.flushNow = flushNow ? 1 : 0;
    Write(kGfxCmd_SkinOnGPU, record);
    Publish();
}

// ---- Render surfaces ----

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height) const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetSizeSupported(width, height)
                                   : GfxDevice::IsRenderTargetSizeSupported(width, height);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int depth, int dimension, int format, uint32_t flags)
{
    ClientRenderSurface* record = NewSurfaceRecord(true, false);
    m_OwnSurfaces.insert(record);
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->depth = depth;
    record->samples = samples;
    record->flags = flags;
    record->dimension = dimension;
    if (m_Serializing)
        Write(kGfxCmd_CreateRenderColorSurface, GfxCmdCreateRenderColorSurface{record, texture, width, height, samples,
                                                                               depth, dimension, format, flags, 0});
    else
        record->realSurface =
            m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format, flags);
    return record;
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t flags)
{
    ClientRenderSurface* record = NewSurfaceRecord(false, false);
    m_OwnSurfaces.insert(record);
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->flags = flags;
    record->dimension = dimension;
    record->depthFormat = depthFormat;
    if (m_Serializing)
        Write(kGfxCmd_CreateRenderDepthSurface,
              GfxCmdCreateRenderDepthSurface{record, texture, width, height, samples, dimension, depthFormat, flags});
    else
        record->realSurface =
            m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, flags);
    return record;
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* record = Record(surface);
    surface = nullptr;
    if (record == nullptr || record->backBuffer)
        return;
    for (ClientRenderSurface*& bound : m_ColorTargets)
    {
        if (bound == record)
            bound = nullptr;
    }
    if (m_DepthTarget == record)
        m_DepthTarget = nullptr;
    m_OwnSurfaces.erase(record);
    if (record->foreign)
        m_ForeignSurfaces.erase(record->realSurface);
    if (m_Serializing)
    {
        Write(kGfxCmd_DestroyRenderSurface, GfxCmdPointer{record});
        return;
    }
    if (record->realSurface != nullptr)
        m_RealDevice->DestroyRenderSurface(record->realSurface);
    delete record;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int count = std::clamp(int(setup.colorCount), 0, 8);
    RenderTargetSetup wire = setup;
    for (int i = 0; i < 8; ++i)
        wire.color[i] = i < count ? Record(setup.color[i]) : nullptr;
    wire.depth = Record(setup.depth);
    if (m_Stats.insideFrameStats)
    {
        for (int i = 0; i < m_ColorTargetCount && i < 8; ++i)
        {
            ClientRenderSurface* bound = m_ColorTargets[i];
            if (bound != nullptr && bound->usage != 0 && (i >= count || wire.color[i] != bound))
                bound->usage = 3;
        }
        if (m_DepthTarget != nullptr && m_DepthTarget->usage != 0 && wire.depth != m_DepthTarget)
            m_DepthTarget->usage = 3;
    }
    for (int i = 0; i < 8; ++i)
        m_ColorTargets[i] = static_cast<ClientRenderSurface*>(wire.color[i]);
    m_DepthTarget = static_cast<ClientRenderSurface*>(wire.depth);
    m_ColorTargetCount = count;
    m_ActiveCubeFace = setup.cubeFace;
    ClientRenderSurface* first = m_ColorTargets[0];
    if (first != nullptr && !first->backBuffer && m_DepthTarget != nullptr &&
        (first->width != m_DepthTarget->width || first->height != m_DepthTarget->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serializing)
    {
        Write(kGfxCmd_SetRenderTargets, wire);
        Publish();
        return;
    }
    RenderTargetSetup real = setup;
    for (int i = 0; i < count; ++i)
    {
        ClientRenderSurface* record = m_ColorTargets[i];
        real.color[i] = record != nullptr && record->realSurface != nullptr ? record->realSurface
                                                                           : m_RealDevice->GetBackBufferColorSurface();
    }
    real.depth = m_DepthTarget != nullptr && m_DepthTarget->realSurface != nullptr
                     ? m_DepthTarget->realSurface
                     : m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

ClientRenderSurface* GfxDeviceClient::Record(RenderSurfaceBase* surface)
{
    if (surface == nullptr || m_OwnSurfaces.count(surface) != 0)
        return static_cast<ClientRenderSurface*>(surface);
    // A surface the shell made on the real device itself: a record stands for it in commands.
    // The shell may refill a surface in place, so the record takes its fields at every use.
    ClientRenderSurface*& wrapper = m_ForeignSurfaces[surface];
    if (wrapper == nullptr)
        wrapper = NewSurfaceRecord(surface->colorSurface, false);
    static_cast<RenderSurfaceBase&>(*wrapper) = *surface;
    wrapper->realSurface = surface;
    wrapper->foreign = true;
    return wrapper;
}

RenderSurfaceBase* GfxDeviceClient::RealSurface(RenderSurfaceBase* surface)
{
    ClientRenderSurface* record = Record(surface);
    if (record == nullptr)
        return nullptr;
    if (record->realSurface != nullptr)
        return record->realSurface;
    return record->colorSurface ? m_RealDevice->GetBackBufferColorSurface() : m_RealDevice->GetBackBufferDepthSurface();
}

RenderSurfaceBase* GfxDeviceClient::CallerSurface(ClientRenderSurface* record)
{
    return record != nullptr && record->foreign ? record->realSurface : record;
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (m_Serializing)
        Write(kGfxCmd_ResolveColorSurface, GfxCmdSurfacePair{Record(source), Record(destination)});
    else
        m_RealDevice->ResolveColorSurface(RealSurface(source), RealSurface(destination));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* record = Record(surface);
    if (record == nullptr)
        return;
    record->usage = 0;
    if (m_Serializing)
    {
        Write(kGfxCmd_DiscardContents, GfxCmdPointer{record});
        return;
    }
    RenderSurfaceBase* real = RealSurface(record);
    m_RealDevice->DiscardContents(real);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serializing)
        Write(kGfxCmd_ResolveDepthIntoTexture, GfxCmdSurfacePair{Record(color), Record(depth)});
    else
        m_RealDevice->ResolveDepthIntoTexture(RealSurface(color), RealSurface(depth));
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 8 ? CallerSurface(m_ColorTargets[index]) : nullptr;
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceBase* surface, int setBits, int keepMask)
{
    if (m_Serializing)
        Write(kGfxCmd_SetSurfaceFlags, GfxCmdSetSurfaceFlags{Record(surface), setBits, keepMask});
    else
        m_RealDevice->SetSurfaceFlags(RealSurface(surface), setBits, keepMask);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetRenderSurfaceName(RealSurface(surface), name);
        return;
    }
    Write(kGfxCmd_SetRenderSurfaceName);
    WriteGfxString(*m_CurrentStream, reinterpret_cast<uintptr_t>(surface), name);
}

// Synchronous reads go through the main stream: the wait keeps the destination and the slot.
bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!(m_Threaded && m_Serializing))
        return m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
    bool result = false;
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_CaptureScreenshot);
    WriteGfxRecord(*m_Levels[0].stream, GfxCmdCaptureScreenshot{left, bottom, width, height, rgba32, &result});
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height,
                                    int destinationX, int destinationY)
{
    if (!(m_Threaded && m_Serializing))
        return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destinationX, destinationY);
    bool result = false;
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_ReadbackImage);
    WriteGfxRecord(*m_Levels[0].stream,
                   GfxCmdReadbackImage{&image, left, bottom, width, height, destinationX, destinationY, &result});
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                            int height)
{
    if (!m_Serializing)
    {
        m_RealDevice->GrabIntoRenderTexture(RealSurface(color), RealSurface(depth), x,
                                            y, width, height);
        return;
    }
    Write(kGfxCmd_GrabIntoRenderTexture, GfxCmdGrabIntoRenderTexture{Record(color), Record(depth), x, y, width, height});
    Publish();
}

void GfxDeviceClient::RegisterNativeTexture(TextureID id, void* nativeTexture)
{
    if (!m_Serializing)
    {
        m_RealDevice->RegisterNativeTexture(id, nativeTexture);
        return;
    }
    Write(kGfxCmd_RegisterNativeTexture,
          GfxCmdRegisterNativeTexture{id, uint64_t(reinterpret_cast<uintptr_t>(nativeTexture)), 0, {}});
    Publish();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID id)
{
    if (!m_Serializing)
    {
        m_RealDevice->UnregisterNativeTexture(id);
        return;
    }
    Write(kGfxCmd_UnregisterNativeTexture, GfxCmdU64{id});
    Publish();
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID id)
{
    AcquireGraphicsContext();
    void* pointer = m_RealDevice->GetNativeTexturePointer(id);
    ReleaseGraphicsContext();
    return pointer;
}

uint32_t GfxDeviceClient::GetNativeTextureID(TextureID id)
{
    AcquireGraphicsContext();
    const uint32_t native = m_RealDevice->GetNativeTextureID(id);
    ReleaseGraphicsContext();
    return native;
}

// ---- Frames ----

bool GfxDeviceClient::IsDeviceReady() const
{
    return m_Threaded || m_RealDevice->IsDeviceReady();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serializing)
    {
        if (m_PresentPending)
        {
            m_Worker->WaitPresent();
            m_PresentPending = false;
        }
        Write(kGfxCmd_BeginFrame);
    }
    else
        m_RealDevice->BeginFrame();
    m_DeviceStateKey = m_RealDevice->GetDeviceStateKey();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    Send<kGfxCmd_EndFrame>();
}

void GfxDeviceClient::PresentFrame()
{
    m_BackBufferColorRecord->usage = 0;
    m_BackBufferDepthRecord->usage = 0;
    if (!m_Serializing)
    {
        m_RealDevice->PresentFrame();
        return;
    }
    const bool signal = !m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    Write(kGfxCmd_PresentFrame, GfxCmdPresentFrame{uint8_t(signal ? 1 : 0), 0, {0, 0}, m_PresentCount});
    Publish();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    AcquireGraphicsContext();
    const bool recovered = m_RealDevice->HandleInvalidState();
    ReleaseGraphicsContext();
    if (wasInsideFrame && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::FinishRendering()
{
    if (!(m_Threaded && m_Serializing))
    {
        m_RealDevice->FinishRendering();
        return;
    }
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_FinishRendering);
    SubmitAndWait();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Write(kGfxCmd_InsertCPUFence);
    Publish();
    return ++m_FenceCounter;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? m_FenceCounter + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    if (int32_t(fence - m_FenceCounter) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

void GfxDeviceClient::AcquireGraphicsContext()
{
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    if (m_ContextNesting++ != 0)
        return;
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_GiveContextUp);
    SubmitAndWait();
    m_RealDevice->AcquireGraphicsContext();
    SetRealGfxDeviceThread();
    m_Serializing = m_RecordingDepth != 0;
}

void GfxDeviceClient::ReleaseGraphicsContext()
{
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    if (--m_ContextNesting > 0)
        return;
    m_ContextNesting = 0;
    m_RealDevice->ReleaseGraphicsContext();
    m_Serializing = true;
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_TakeContextBack);
    SubmitAndWait();
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (m_Stats.insideFrameStats)
        MarkBoundSurfaces(2);
}

void GfxDeviceClient::RestoreDefaultState(uintptr_t contextKey)
{
    if (!(m_Threaded && m_Serializing))
    {
        m_RealDevice->RestoreDefaultState(contextKey);
        return;
    }
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_RestoreDefaultState);
    WriteGfxRecord(*m_Levels[0].stream, GfxCmdU64{contextKey});
    SubmitAndWait();
}

// ---- Statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetFrameStats();
    Send<kGfxCmd_ResetFrameStats>();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_BackBufferColorRecord->usage = 0;
    m_BackBufferDepthRecord->usage = 0;
    m_Stats.BeginFrameStats();
    Send<kGfxCmd_BeginFrameStats>();
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndFrameStats();
    Send<kGfxCmd_EndFrameStats>();
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    Send<kGfxCmd_SaveStats>();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    Send<kGfxCmd_RestoreStats>();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        m_Stats = m_RealDevice->GetFrameStats();
        return;
    }
    m_Worker->GetStats(m_Stats);
    Write(kGfxCmd_SynchronizeStats);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (m_Serializing)
        Write(kGfxCmd_SetGlobalDepthBias, GfxCmdSetGlobalDepthBias{bias, slopeBias});
    else
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

int GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

// ---- Compute ----

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, int size)
{
    MarkRecordingFailed();
    if (!m_Serializing)
    {
        m_RealDevice->SetComputeBufferData(buffer, data, size);
        return;
    }
    size = std::max(size, 0);
    Write(kGfxCmd_SetComputeBufferData, GfxCmdComputeBufferData{buffer, uint64_t(size)});
    WriteGfxChunked(*m_CurrentStream, data, uint32_t(size));
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, int size)
{
    if (!(m_Threaded && m_Serializing))
    {
        m_RealDevice->GetComputeBufferData(buffer, destination, size);
        return;
    }
    WriteGfxCommand(*m_Levels[0].stream, kGfxCmd_GetComputeBufferData);
    WriteGfxRecord(*m_Levels[0].stream, GfxCmdGetComputeBufferData{buffer, uint64_t(std::max(size, 0)), destination});
    SubmitAndWait();
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset)
{
    Send<kGfxCmd_CopyComputeBufferCount>(GfxCmdCopyComputeBufferCount{source, destination, offset});
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
        return;
    }
    Write(kGfxCmd_SetRandomWriteTargetTexture, GfxCmdInt{index});
    WriteGfxRecord(*m_CurrentStream, GfxCmdU64{texture});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
        return;
    }
    Write(kGfxCmd_SetRandomWriteTargetBuffer, GfxCmdInt{index});
    WriteGfxRecord(*m_CurrentStream, GfxCmdU64{buffer});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    Send<kGfxCmd_ClearRandomWriteTargets>();
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, int size)
{
    ClientComputeProgram* record = ZOLVA_NEW(ClientComputeProgram, kMemGfxThread)();
    if (!m_Serializing)
    {
        record->realProgram = m_RealDevice->CreateComputeProgram(code, size);
        return record;
    }
    MarkRecordingFailed();
    size = std::max(size, 0);
    Write(kGfxCmd_CreateComputeProgram, GfxCmdCreateComputeProgram{record, uint64_t(size)});
    WriteGfxChunked(*m_CurrentStream, code, uint32_t(size));
    return record;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    program = nullptr;
    if (record == nullptr)
        return;
    if (m_Serializing)
    {
        Write(kGfxCmd_DestroyComputeProgram, GfxCmdPointer{record});
        return;
    }
    m_RealDevice->DestroyComputeProgram(record->realProgram);
    ZOLVA_DELETE(record, kMemGfxThread);
}

// Program reflection reads the real program: asked on the real device with the context held.
void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel,
                                                     std::vector<ComputeConstantBufferLayout>& constantBuffers,
                                                     std::vector<ComputeUniformInfo>& uniforms, bool updateOnly)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    AcquireGraphicsContext();
    m_RealDevice->ResolveComputeProgramResources(record != nullptr ? record->realProgram : nullptr, kernel,
                                                 constantBuffers, uniforms, updateOnly);
    ReleaseGraphicsContext();
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const int sizes[], ComputeConstantBuffer* buffers[])
{
    if (count > 16)
    {
        ErrorStringMsg("CreateComputeConstantBuffers takes at most 16 buffers, not %d", count);
        return;
    }
    count = std::max(count, 0);
    ClientComputeConstantBuffer* records[16] = {};
    for (int i = 0; i < count; ++i)
    {
        records[i] = ZOLVA_NEW(ClientComputeConstantBuffer, kMemGfxThread)();
        records[i]->size = sizes[i];
        buffers[i] = records[i];
    }
    if (m_Serializing)
    {
        Write(kGfxCmd_CreateComputeConstantBuffers, GfxCmdInt{count});
        for (int i = 0; i < count; ++i)
            WriteGfxRecord(*m_CurrentStream, GfxCmdPointer{records[i]});
        return;
    }
    ComputeConstantBuffer* real[16] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
    for (int i = 0; i < count; ++i)
        records[i]->realBuffer = real[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeConstantBuffer* buffers[])
{
    if (count > 16)
    {
        ErrorStringMsg("DestroyComputeConstantBuffers takes at most 16 buffers, not %d", count);
        return;
    }
    count = std::max(count, 0);
    if (m_Serializing)
    {
        Write(kGfxCmd_DestroyComputeConstantBuffers, GfxCmdInt{count});
        for (int i = 0; i < count; ++i)
            WriteGfxRecord(*m_CurrentStream, GfxCmdPointer{buffers[i]});
    }
    else
    {
        ComputeConstantBuffer* real[16] = {};
        for (int i = 0; i < count; ++i)
        {
            ClientComputeConstantBuffer* record = static_cast<ClientComputeConstantBuffer*>(buffers[i]);
            real[i] = record != nullptr ? record->realBuffer : nullptr;
            ZOLVA_DELETE(record, kMemGfxThread);
        }
        m_RealDevice->DestroyComputeConstantBuffers(count, real);
    }
    for (int i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags)
{
    if (m_Serializing)
        Write(kGfxCmd_CreateComputeBuffer,
              GfxCmdCreateComputeBuffer{buffer, uint64_t(std::max(count, 0)), uint64_t(std::max(stride, 0)), flags});
    else
        m_RealDevice->CreateComputeBuffer(buffer, count, stride, flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return;
    Send<kGfxCmd_DestroyComputeBuffer>(GfxCmdU64{buffer});
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeUniformInfo& info, int byteCount,
                                        const void* data)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    AcquireGraphicsContext();
    m_RealDevice->SetComputeUniform(record != nullptr ? record->realProgram : nullptr, info, byteCount, data);
    ReleaseGraphicsContext();
}

void GfxDeviceClient::UpdateComputeResources(int count, ComputeConstantBuffer* const buffers[], uint32_t dirtyMask,
                                             const uint8_t* data, const int sizes[], const int offsets[],
                                             const int bindSlots[])
{
    if (count == 0)
        return;
    if (count < 0 || count > 16)
    {
        ErrorStringMsg("UpdateComputeResources takes at most 16 buffers, not %d", count);
        return;
    }
    if (!m_Serializing)
    {
        ComputeConstantBuffer* real[16] = {};
        for (int i = 0; i < count; ++i)
            real[i] = buffers[i] != nullptr ? static_cast<ClientComputeConstantBuffer*>(buffers[i])->realBuffer : nullptr;
        m_RealDevice->UpdateComputeResources(count, real, dirtyMask, data, sizes, offsets, bindSlots);
        return;
    }
    Write(kGfxCmd_UpdateComputeResources, GfxCmdUpdateComputeResources{count, dirtyMask});
    uint64_t dataSize = 0;
    for (int i = 0; i < count; ++i)
    {
        WriteGfxRecord(*m_CurrentStream, GfxCmdComputeResource{static_cast<ClientComputeConstantBuffer*>(buffers[i]),
                                                               sizes[i], offsets[i], bindSlots[i]});
        if (bindSlots[i] >= 0 && (dirtyMask & (1u << i)) != 0)
            dataSize = std::max<uint64_t>(dataSize, uint64_t(std::max(offsets[i], 0)) + uint64_t(std::max(sizes[i], 0)));
    }
    WriteGfxRecord(*m_CurrentStream, GfxCmdU64{dataSize});
    WriteGfxChunked(*m_CurrentStream, data, uint32_t(dataSize));
}

void GfxDeviceClient::SetComputeTextures(const ComputeTextureBinding* textures, int textureCount,
                                         const ComputeBufferBinding* buffers, int bufferCount,
                                         const ComputeImageBinding* images, int imageCount)
{
    if (!m_Serializing)
    {
        m_RealDevice->SetComputeTextures(textures, textureCount, buffers, bufferCount, images, imageCount);
        return;
    }
    textureCount = std::max(textureCount, 0);
    bufferCount = std::max(bufferCount, 0);
    imageCount = std::max(imageCount, 0);
    Write(kGfxCmd_SetComputeTextures, GfxCmdSetComputeTextures{textureCount, bufferCount, imageCount});
    WriteGfxArray(*m_CurrentStream, textures, size_t(textureCount));
    WriteGfxArray(*m_CurrentStream, buffers, size_t(bufferCount));
    WriteGfxArray(*m_CurrentStream, images, size_t(imageCount));
    Publish();
}

void GfxDeviceClient::BindComputeProgram(ComputeProgram*& program)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    if (record == nullptr)
        return;
    Send<kGfxCmd_BindComputeProgram>(GfxCmdPointer{record});
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram*& program, int x, int y, int z)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    if (record == nullptr)
        return;
    Send<kGfxCmd_DispatchComputeProgram>(GfxCmdDispatchComputeProgram{record, x, y, z});
}

void GfxDeviceClient::DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, int argsOffset)
{
    if (!m_Serializing)
    {
        m_RealDevice->DrawProceduralIndirect(topology, buffer, argsOffset);
        return;
    }
    Write(kGfxCmd_DrawProceduralIndirect, GfxCmdInt{int32_t(topology)});
    WriteGfxRecord(*m_CurrentStream, GfxCmdDrawProceduralIndirect{buffer, argsOffset});
}

// ---- Stereo ----

void GfxDeviceClient::SetStereoActiveEye(int eye)
{
    Send<kGfxCmd_SetStereoActiveEye>(GfxCmdInt{eye});
}

void GfxDeviceClient::StereoHookA(int value)
{
    Send<kGfxCmd_StereoHookA>(GfxCmdInt{value});
}

void GfxDeviceClient::StereoHookB(int value)
{
    Send<kGfxCmd_StereoHookB>(GfxCmdInt{value});
}

void GfxDeviceClient::StereoHookC(int value)
{
    Send<kGfxCmd_StereoHookC>(GfxCmdInt{value});
}

bool GfxDeviceClient::StereoHookD()
{
    return m_RealDevice->StereoHookD();
}

bool GfxDeviceClient::StereoHookF(int value)
{
    if (!m_Serializing)
        return m_RealDevice->StereoHookF(value);
    Write(kGfxCmd_StereoHookF, GfxCmdInt{value});
    Publish();
    return true;
}

// ---- The factory ----

GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags, RealGfxDeviceFactory factory)
{
    if ((flags & kClientDeviceRealOnly) != 0)
        return factory(renderer);
    const bool threaded = (flags & kClientDeviceThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? 1 : 2);
    GfxDeviceClient* client =
        ZOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(threaded, (flags & kClientDeviceNoWorker) != 0);
    if ((flags & kClientDeviceNoWorker) != 0)
        return client;
    GfxDevice* real = client->GetWorker()->CreateRealDeviceAndThread(
        renderer, threaded && (flags & kClientDeviceNoThread) == 0, (flags & kClientDeviceOption) != 0, factory);
    if (real == nullptr)
    {
        SetGfxThreadingMode(0);
        ZOLVA_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    client->SetRealDevice(real);
    client->AcquireGraphicsContext();
    static_cast<GfxThreadableDevice*>(real)->OnClientCreated(0);
    client->ReleaseGraphicsContext();
    return client;
}

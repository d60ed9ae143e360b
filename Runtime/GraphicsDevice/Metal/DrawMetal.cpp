/*
 * Turns the device's buffers, state blocks and programs into Metal objects and issues the draws.
 * DrawBuffers ties it together: it refreshes the generated fixed-function programs and constants
 * while they are in use, gathers what a pipeline depends on in a key, takes pipeline and
 * depth-stencil states from caches filled on first use, applies dirty state to the encoder and
 * draws the ranges. Buffer objects are wrappers whose shared Metal storage is replaced when size
 * or usage changes. A device, storage or pipeline that cannot be had shows up as null, and the
 * draw path skips it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/Metal/FixedFunctionMetal.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GraphicsDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"

namespace
{
// Read when a depth-stencil state is built. States already cached are not rebuilt, so it has to be
// set before the first draw.
bool s_OSVersionAtLeast81 = true;

// Indexed by the engine's blend mode, so the order has to match that enumeration. BlendFactor
// reads modes above 10 as the last entry.
const uint32_t kBlendFactors[11] = {MTLBlendFactorZero,
                                    MTLBlendFactorOne,
                                    MTLBlendFactorDestinationColor,
                                    MTLBlendFactorSourceColor,
                                    MTLBlendFactorOneMinusDestinationColor,
                                    MTLBlendFactorSourceAlpha,
                                    MTLBlendFactorOneMinusSourceColor,
                                    MTLBlendFactorDestinationAlpha,
                                    MTLBlendFactorOneMinusDestinationAlpha,
                                    MTLBlendFactorSourceAlphaSaturated,
                                    MTLBlendFactorOneMinusSourceAlpha};
// Indexed by the engine's compare function. The first and last entries are both Always, and
// numbers outside 0 to 8 are clamped to these ends.
const uint32_t kCompareFunctions[9] = {MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionLess,
                                       MTLCompareFunctionEqual, MTLCompareFunctionLessEqual, MTLCompareFunctionGreater,
                                       MTLCompareFunctionNotEqual, MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways};
// Indexed by topology. Metal has no quad primitive, so the third entry is a triangle list as well.
// DrawBuffers checks the topology against kPrimitivePoints before it reads this table.
const uint32_t kPrimitiveTypes[6] = {MTLPrimitiveTypeTriangle, MTLPrimitiveTypeTriangleStrip, MTLPrimitiveTypeTriangle,
                                     MTLPrimitiveTypeLine, MTLPrimitiveTypeLineStrip, MTLPrimitiveTypePoint};
// Inputs without data read the default stream: four floats of 1.0 at buffer 5.
const ChannelInfo kDefaultChannel = {4, 0, kChannelFormatFloat, 4};

uint32_t BlendFactor(uint8_t mode)
{
    return kBlendFactors[std::min<uint8_t>(mode, 10)];
}

// Operations up to kBlendOpMax are passed on as Metal's own numbers; anything above falls back to
// adding.
uint32_t BlendOperation(uint8_t op)
{
    return op <= kBlendOpMax ? op : uint32_t(MTLBlendOperationAdd);
}

uint32_t MetalCompareFunction(int function)
{
    return kCompareFunctions[std::clamp(function, 0, 8)];
}

// The sums rely on Metal numbering the formats of one type consecutively by component count: a
// float channel of dimension 3 gives MTLVertexFormatFloat + 2, which is Float3. A dimension
// outside a type's range gives Invalid. The colour format does not look at the dimension and is
// read as four normalised bytes.
uint32_t VertexFormat(const ChannelInfo& c)
{
    switch (c.format)
    {
        case kChannelFormatFloat:
            return c.dimension >= 1 && c.dimension <= 4 ? uint32_t(MTLVertexFormatFloat) + c.dimension - 1
                                                        : uint32_t(MTLVertexFormatInvalid);
        case kChannelFormatFloat16:
            return c.dimension >= 2 && c.dimension <= 4 ? uint32_t(MTLVertexFormatHalf2) + c.dimension - 2
                                                        : uint32_t(MTLVertexFormatInvalid);
        case kChannelFormatColor:
            return MTLVertexFormatUChar4Normalized;
        case kChannelFormatByte:
            return c.dimension >= 2 && c.dimension <= 4 ? uint32_t(MTLVertexFormatUChar2) + c.dimension - 2
                                                        : uint32_t(MTLVertexFormatInvalid);
        default:
            return MTLVertexFormatInvalid;
    }
}

// Builds the descriptor of one face. Null stands for a disabled test, and Metal then leaves
// stencilling off for that face. The operations are passed on as Metal's numbers, capped at 7, the
// highest it defines; both faces share one pair of masks.
std::shared_ptr<MTLStencilDescriptor> StencilFace(uint8_t function, uint8_t fail, uint8_t zFail, uint8_t pass,
                                                  const GfxStencilState& s)
{
    if (function == kFuncDisabled)
        return nullptr;
    auto face = std::make_shared<MTLStencilDescriptor>();
    face->stencilCompareFunction = MetalCompareFunction(function);
    face->stencilFailureOperation = std::min<uint8_t>(fail, 7);
    face->depthFailureOperation = std::min<uint8_t>(zFail, 7);
    face->depthStencilPassOperation = std::min<uint8_t>(pass, 7);
    face->readMask = s.readMask;
    face->writeMask = s.writeMask;
    return face;
}

// The device is asked for through the shell on each use. Callers have to handle null, which also
// covers a shell that sets no getMetalDevice.
std::shared_ptr<MTLDevice> DeviceMetal()
{
    return GetGfxShellInterface().getMetalDevice ? GetGfxShellInterface().getMetalDevice() : nullptr;
}

// The secondary texture of a depth surface is the one DrawBuffers reads the stencil format from. A
// null surface gives null.
const MTLTexture* SurfaceTexture(const RenderSurfaceBase* surface, bool secondary)
{
    const RenderSurfaceMetal* metal = static_cast<const RenderSurfaceMetal*>(surface);
    return !metal ? nullptr : secondary ? metal->secondaryTexture.get()
                                        : metal->texture.get();
}
} // namespace

void GfxDeviceMetal::SetOSVersionAtLeast81Metal(bool atLeast81)
{
    s_OSVersionAtLeast81 = atLeast81;
}

// Buffers -------------------------------------------------------------------------------------

std::shared_ptr<MTLBuffer> UpdateBufferMetal(const std::shared_ptr<MTLBuffer>& buffer, bool forceNew, const void* data,
                                             size_t length, size_t* resultLength)
{
    // Storage is written in place only when the length is unchanged and no new buffer is forced.
    // Otherwise a new buffer is returned, and the old one lives on as long as something else still
    // holds it, such as an encoder it was bound to.
    std::shared_ptr<MTLBuffer> result = buffer;
    if (result && result->length() == length && !forceNew)
    {
        // Without data the existing contents are left as they are.
        if (data)
            memcpy(result->contents(), data, length);
    }
    else if (std::shared_ptr<MTLDevice> device = DeviceMetal())
        result = data ? device->newBufferWithBytes(data, length, 0) : device->newBufferWithLength(length, 0);
    else
        result = nullptr;
    if (resultLength)
        *resultLength = result ? result->length() : 0;
    return result;
}

template<class Buffer>
static void UpdateMetal(Buffer& b, int usage, int value, int size, const void* data)
{
    // Only usages 1 and 2 update a buffer in place, and only at an unchanged size.
    const bool forceNew = usage != b.usage || (usage != 1 && usage != 2);
    // The stored size is the length the storage really has, so it is 0 when no device was
    // available. BeginWriteMetal relies on this for its bounds check.
    size_t length = 0;
    b.buffer = UpdateBufferMetal(b.buffer, forceNew, data, size_t(std::max(size, 0)), &length);
    b.size = int32_t(length);
    // Stored only now, because the test above compares the new usage with the previous one.
    b.usage = usage;
    b.value = value;
}

template<class Buffer>
static void* BeginWriteMetal(Buffer* b, int offset, int size, GfxDeviceStats& stats)
{
    if (!b)
        return nullptr;
    // The statistics count the buffer's full size, whatever part is asked for, and they count
    // refused writes too.
    ++stats.bufferWrites;
    stats.bufferWriteBytes += b->size;
    // A buffer without storage, or a write past its end, has nowhere to go.
    if (!b->buffer || offset < 0 || size < 0 || int64_t(offset) + size > int64_t(b->size))
        return nullptr;
    // Returns the address inside the shared storage itself, so writes need no copy afterwards. A
    // size of 0 passes the check; ImmediateModeData::OpenWrite uses that to get the start of the
    // buffer.
    return b->buffer->contents() + offset;
}

// The new object has no Metal storage yet; the first UpdateIndexBuffer gives it some. Until then
// writes return null.
IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    auto* buffer = ZOLVA_NEW(IndexBufferMetal, kMemGfxDevice)();
    LinkIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    auto* buffer = ZOLVA_NEW(VertexBufferMetal, kMemGfxDevice)();
    LinkVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    if (!buffer)
        return;
    UpdateMetal(*static_cast<IndexBufferMetal*>(buffer), usage, flags, size, data);
    // A call without data only reserves storage, so it is not counted as a write.
    if (data)
    {
        ++m_Stats.bufferWrites;
        m_Stats.bufferWriteBytes += size;
    }
}

void GfxDeviceMetal::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    if (!buffer)
        return;
    UpdateMetal(*static_cast<VertexBufferMetal*>(buffer), usage, flags, size, data);
    if (data)
    {
        ++m_Stats.vertexBufferUpdates;
        m_Stats.vertexBufferUpdateBytes += size;
    }
}

void* GfxDeviceMetal::BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size)
{
    return BeginWriteMetal(static_cast<IndexBufferMetal*>(buffer), offset, size, m_Stats);
}

void* GfxDeviceMetal::BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size)
{
    return BeginWriteMetal(static_cast<VertexBufferMetal*>(buffer), offset, size, m_Stats);
}

// The buffer is unlinked before it is freed, so the device's list does not keep a dangling entry.
// Null is accepted, which lets ReleaseHelperBuffers delete buffers that were never created.
void GfxDeviceMetal::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (!buffer)
        return;
    UnlinkIndexBuffer(buffer);
    ZOLVA_DELETE(static_cast<IndexBufferMetal*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (!buffer)
        return;
    UnlinkVertexBuffer(buffer);
    ZOLVA_DELETE(static_cast<VertexBufferMetal*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    // The label belongs to the Metal storage, not to this object. It can be set only once storage
    // exists, and storage that replaces it starts without the name.
    if (buffer && static_cast<IndexBufferMetal*>(buffer)->buffer)
        static_cast<IndexBufferMetal*>(buffer)->buffer->label = name ? name : "";
}

void GfxDeviceMetal::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (buffer && static_cast<VertexBufferMetal*>(buffer)->buffer)
        static_cast<VertexBufferMetal*>(buffer)->buffer->label = name ? name : "";
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateDeclaration(const VertexChannelsLayout& layout)
{
    return ZOLVA_NEW(VertexDeclarationMetal, kMemGfxDevice)(layout);
}

void VertexDeclarationCacheMetal::DestroyDeclaration(VertexDeclaration* declaration)
{
    ZOLVA_DELETE(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return ZOLVA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 0x400000, 0x10000);
}

// Pipelines -----------------------------------------------------------------------------------

std::shared_ptr<MTLRenderPipelineState> GfxDeviceMetal::GetPipelineStateMetal(const PipelineStateKeyMetal& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    MTLRenderPipelineDescriptor d;
    d.depthAttachmentPixelFormat = uint32_t(key.depthFormat);
    d.stencilAttachmentPixelFormat = uint32_t(key.stencilFormat);
    d.sampleCount = uint32_t(key.sampleCount);
    // The number of attachments comes from the current render target setup and not from the key,
    // so the key must have been built from that same setup.
    const int colorCount = std::clamp(CurrentSetupMetal().colorCount, 0, 8);
    for (int i = 0; i < colorCount; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& a = d.colorAttachments[size_t(i)];
        a.pixelFormat = uint32_t(key.colorFormats[i]);
        // Format 0 marks an attachment without a texture, which needs no blend setup.
        if (!key.blend || a.pixelFormat == 0)
            continue;
        const GfxBlendState& b = key.blend->sourceState;
        // A partial write mask goes through blending, switched on at One/Zero.
        a.blendingEnabled = b.srcBlend != kBlendOne || b.dstBlend != kBlendZero || b.srcBlendAlpha != kBlendOne ||
                            b.dstBlendAlpha != kBlendZero || b.blendOp != kBlendOpAdd || b.blendOpAlpha != kBlendOpAdd ||
                            b.renderTargetWriteMask != kColorWriteAll;
        // Leaving here skips the write mask as well. Nothing is lost: a mask other than
        // kColorWriteAll would have switched blending on, and Metal's default mask writes all
        // channels.
        if (!a.blendingEnabled)
            continue;
        a.rgbBlendOperation = BlendOperation(b.blendOp);
        a.alphaBlendOperation = BlendOperation(b.blendOpAlpha);
        a.sourceRGBBlendFactor = BlendFactor(b.srcBlend);
        a.sourceAlphaBlendFactor = BlendFactor(b.srcBlendAlpha);
        a.destinationRGBBlendFactor = BlendFactor(b.dstBlend);
        a.destinationAlphaBlendFactor = BlendFactor(b.dstBlendAlpha);
        a.writeMask = b.renderTargetWriteMask;
    }
    if (key.vertexProgram)
        d.vertexFunction = key.vertexProgram->GetFunction();
    if (key.fragmentProgram)
    {
        d.fragmentFunction = key.fragmentProgram->GetFunction();
        d.label = key.fragmentProgram->GetName();
    }
    d.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
    const VertexChannelsLayout* layout =
        key.declaration ? &static_cast<const VertexDeclarationMetal*>(key.declaration)->layout : nullptr;
    bool streamUsed[5] = {};
    uint32_t attribute = 0;
    // Legacy inputs are numbered in the order they occur: if targets 0, 1 and 3 are mapped, they
    // become attributes 0, 1 and 2. Generic inputs keep fixed places, so kVertexCompAttrib0 + 3 is
    // attribute 3 whatever else is mapped.
    const int first = key.legacyInputs ? 0 : kVertexCompAttrib0;
    const int last = key.legacyInputs ? kVertexCompAttrib0 : kVertexCompCount;
    for (int input = first; input < last; ++input)
    {
        if (!(key.channels.targetMap & (1u << input)))
            continue;
        const uint32_t index = key.legacyInputs ? attribute++ : uint32_t(input - kVertexCompAttrib0);
        const uint8_t channel = key.channels.channelForTarget[input];
        // An input whose channel is unmapped or missing from the layout falls back to the default
        // stream, so the shader still has something to read.
        const ChannelInfo* info = &kDefaultChannel;
        if (channel < kShaderChannelCount && layout && layout->channels[channel].dimension != 0)
            info = &layout->channels[channel];
        if (index >= MTLVertexDescriptor::kCount)
            continue;
        // Stream n is read from vertex buffer n + 1, because vertex buffer 0 holds the constants
        // bound by ConstantBufferRingMetal.
        d.vertexDescriptor->attributes[index] = {VertexFormat(*info), info->offset, uint32_t(info->stream) + 1};
        streamUsed[std::min<uint8_t>(info->stream, 4)] = true;
    }
    for (int stream = 0; stream < 4; ++stream)
        if (streamUsed[stream] && key.strides[stream] != 0)
            d.vertexDescriptor->layouts[size_t(stream) + 1] = {key.strides[stream], MTLVertexStepFunctionPerVertex, 1};
    // The default stream is one 16-byte value shared by all vertices. Metal requires a step rate
    // of 0 with the constant step function.
    if (streamUsed[4])
        d.vertexDescriptor->layouts[5] = {16, MTLVertexStepFunctionConstant, 0};
    std::shared_ptr<MTLRenderPipelineState> state;
    if (std::shared_ptr<MTLDevice> device = DeviceMetal())
    {
        std::shared_ptr<MTLError> error;
        state = device->newRenderPipelineStateWithDescriptor(d, &error);
        if (!state)
            ErrorStringMsg("Metal: Error creating pipeline state: %s\n%s\n", error ? error->localizedDescription.c_str() : "",
                           error ? error->localizedFailureReason.c_str() : "");
    }
    // A refused pipeline stays cached as null: the key never retries.
    m_Pipelines.emplace(key, state);
    return state;
}

// Depth and stencil are a single object in Metal, so one state is cached for each combination. The
// stencil reference is not part of it; DrawBuffers sets that on the encoder.
std::shared_ptr<MTLDepthStencilState> GfxDeviceMetal::GetDepthStencilStateMetal(const DepthStencilKeyMetal& key)
{
    auto found = m_DepthStencilStates.find(key);
    if (found != m_DepthStencilStates.end())
        return found->second;
    MTLDepthStencilDescriptor d;
    std::shared_ptr<MTLStencilDescriptor> front, back;
    if (key.stencil)
    {
        const GfxStencilState& s = key.stencil->sourceState;
        front = StencilFace(s.stencilFuncFront, s.stencilFailOpFront, s.stencilZFailOpFront, s.stencilPassOpFront, s);
        back = StencilFace(s.stencilFuncBack, s.stencilFailOpBack, s.stencilZFailOpBack, s.stencilPassOpBack, s);
    }
    // Without a depth state the default-constructed GfxDepthState supplies the values.
    const GfxDepthState depth = key.depth ? key.depth->sourceState : GfxDepthState();
    d.depthCompareFunction = MetalCompareFunction(depth.depthFunc);
    d.depthWriteEnabled = depth.depthWrite;
    // 8.0 takes the faces the other way round under an inverted projection.
    if (!s_OSVersionAtLeast81 && key.invertProjection)
        std::swap(front, back);
    d.frontFaceStencil = front;
    d.backFaceStencil = back;
    char label[32];
    // The label takes the cache size before insertion, so the first state is number 0.
    snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencilStates.size()));
    d.label = label;
    std::shared_ptr<MTLDevice> device = DeviceMetal();
    std::shared_ptr<MTLDepthStencilState> state = device ? device->newDepthStencilStateWithDescriptor(d) : nullptr;
    m_DepthStencilStates.emplace(key, state);
    return state;
}

// Draws ---------------------------------------------------------------------------------------

void GfxDeviceMetal::PrepareFixedFunctionMetal(const ChannelAssigns& channels)
{
    uint32_t colorCombiners[4] = {}, alphaCombiners[4] = {};
    uint8_t dimensions[4] = {};
    for (int i = 0; i < m_StageCount; ++i)
    {
        colorCombiners[i] = m_Stages[i].colorCombiner;
        alphaCombiners[i] = m_Stages[i].alphaCombiner;
        dimensions[i] = m_Stages[i].dimension;
    }
    const FixedFunctionInputsMetal inputs = {m_Lighting, m_SeparateSpecular, m_ColorMaterial, m_LightCount,
                                             m_LightTypes, m_StageCount, colorCombiners, alphaCombiners,
                                             dimensions, m_FogParams.mode,
                                             m_Blend ? int(uint8_t(m_Blend->sourceState.alphaTest)) : 255,
                                             m_VertexColorPresent};
    // The key selects the pair of generated programs, and its clamped-down light count and fog
    // mode steer the constants below.
    FixedFunctionStateMetal key;
    BuildFixedFunctionStateMetal(inputs, key, channels);
    GetFixedFunctionProgramsMetal(key, m_Programs[1], m_Programs[2]);
    BuildFixedFunctionUniformParamsMetal(m_Params[1], m_Params[2]);
    for (int stage = 3; stage < 6; ++stage)
        m_Programs[stage] = nullptr, m_Params[stage] = nullptr;
    // Keeps DrawBuffers coming back here for each draw, so that changes to lights, stages or fog
    // are picked up.
    m_FixedFunctionActive = true;

    m_ConstantRing.ResetLayout();
    // Stage 1 is the vertex stage and stage 2 the fragment stage. Their areas start at 0 and 912
    // within the block.
    m_ConstantRing.AddStage(1, 912);
    m_ConstantRing.AddStage(2, 912);
    // When no block could be opened, the draw is given up later in DrawBuffers and not here, since
    // this method returns nothing.
    m_ConstantsDropped = !m_ConstantRing.BeginBlock(FrameCounterMetal(), LastCompletedFrameMetal());

    Vector4f* vectors = m_BuiltinParamValues.vectors;
    for (int i = 0; i < m_StageCount; ++i)
    {
        vectors[kShaderVecFFTextureEnvColor0 + i] = m_Stages[i].color;
        vectors[kShaderVecFFTextureST0 + i] = m_Stages[i].lightmap ? vectors[kShaderVecLightmapST] : m_Stages[i].scaleOffset;
    }
    if (m_Lighting)
    {
        // The lights' colours at half strength, as the generated lighting expects them.
        for (int i = 0; i < key.lightCount; ++i)
        {
            const Vector4f& c = vectors[kShaderVecLightColor0 + i];
            vectors[kShaderVecFFLightColor0 + i] = Vector4f(c.x * 0.5f, c.y * 0.5f, c.z * 0.5f, c.w * 0.5f);
        }
    }
    if (key.fogMode > 0)
    {
        const GfxFogParams& fog = m_FogParams;
        vectors[kShaderVecFFFogColor] = Vector4f(fog.color[0], fog.color[1], fog.color[2], fog.color[3]);
        const float range = fog.end - fog.start;
        // A range of almost 0 would divide by zero, so it gives zero factors like the other modes.
        const bool linear = key.fogMode == 1 && std::fabs(range) > 1e-4f;
        // The last two values are a slope and an offset. With start 10 and end 60 they are -0.02
        // and 1.2, so distance * slope + offset runs from 1 at 10 to 0 at 60.
        vectors[kShaderVecFFFogParams] = Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f,
                                                  linear ? -1.0f / range : 0.0f, linear ? fog.end / range : 0.0f);
    }
    if (m_ConstantsDropped)
        return;
    for (int stage = 1; stage <= 2; ++stage)
    {
        uint8_t* area = m_ConstantRing.StageArea(stage);
        // The table runs parallel to the parameter records: entry k names the built-in vector for
        // record k, and a negative entry means the record takes none. The record's index is its
        // byte offset within the stage's area.
        const int* builtins = FixedFunctionUniformBuiltinsMetal(stage);
        const std::vector<GpuProgramParameters::ValueParameter>& records = m_Params[stage]->GetConstantBuffers()[0].valueParams;
        for (size_t k = 0; area && k < records.size(); ++k)
            if (builtins[k] >= 0)
                memcpy(area + records[k].index, &vectors[builtins[k]], 16);
    }
}

void GfxDeviceMetal::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelAssigns& channels)
{
    // Has to be set before PrepareFixedFunctionMetal, which makes it part of the inputs for the
    // generated programs.
    m_VertexColorPresent = channels.channelForTarget[kVertexCompColor] == kShaderChannelColor;
    // The generated programs follow the fixed-function state of each draw until a pass sets its own.
    if (m_FixedFunctionActive || !m_Programs[1] || !m_Programs[2])
        PrepareFixedFunctionMetal(channels);
    if (!declaration)
        return;
    streamCount = std::clamp(streamCount, 0, 4);
    const VertexChannelsLayout& layout = static_cast<const VertexDeclarationMetal*>(declaration)->layout;
    // A draw before any depth state was set takes LessEqual with depth writes.
    const DeviceDepthState* depth = m_Depth ? m_Depth : m_DefaultDepth;

    PipelineStateKeyMetal key;
    // Fields that are not set below must read as 0, which stands for no format and no stride.
    memset(&key, 0, sizeof(key));
    key.vertexProgram = m_Programs[1];
    key.fragmentProgram = m_Programs[2];
    key.declaration = declaration;
    key.blend = m_Blend;
    key.channels = channels;
    // The key holds a stride in one byte, so values up to 255 fit; immediate mode uses 88.
    for (int i = 0; i < streamCount; ++i)
        key.strides[i] = uint8_t(streams[i].stride);
    const RenderTargetSetup& setup = CurrentSetupMetal();
    // Attachments without storage keep format 0, and GetPipelineStateMetal then leaves blending
    // alone for them.
    for (int i = 0; i < std::clamp(setup.colorCount, 0, 8); ++i)
    {
        const RenderSurfaceBase* color = setup.color[i];
        if (color && !(color->flags & kSurfaceNoStorage))
            if (const MTLTexture* texture = SurfaceTexture(color, false))
                key.colorFormats[i] = texture->pixelFormat();
    }
    if (const MTLTexture* texture = SurfaceTexture(setup.depth, false))
        key.depthFormat = texture->pixelFormat();
    const bool depthWithStencil = setup.depth && !(setup.depth->flags & kSurfaceNoStorage) && !setup.depth->colorSurface;
    if (const MTLTexture* stencil = depthWithStencil ? SurfaceTexture(setup.depth, true) : nullptr)
        key.stencilFormat = stencil->pixelFormat();
    key.hasStencil = key.stencilFormat != 0;
    // At least one sample, also when there is no first colour surface or it reports 0.
    key.sampleCount = setup.color[0] ? std::max(setup.color[0]->samples, 1) : 1;
    key.depthWrite = depth->sourceState.depthWrite ? 1 : 0;
    for (int input = 0; input < kVertexCompCount; ++input)
    {
        if (!(channels.targetMap & (1u << input)))
            continue;
        // The range check comes before the layout lookup because an unmapped channel number would
        // index past the end. A channel of dimension 0, such as the ones immediate mode blanks,
        // reads the default stream.
        const uint8_t channel = channels.channelForTarget[input];
        if (input < kVertexCompAttrib0 && channel < 8)
            key.legacyInputs = true;
        if (channel == 255 || channel >= kShaderChannelCount || layout.channels[channel].dimension == 0)
            key.needsDefaultStream = true;
    }
    std::shared_ptr<MTLRenderPipelineState> pipeline = GetPipelineStateMetal(key);

    BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = CurrentEncoderMetal();
    // A refused pipeline, or a draw without constants or a pass, draws nothing.
    if (!pipeline || !encoder || m_ConstantsDropped)
        return;
    // The exit above comes before any dirty flag is cleared, so a skipped draw leaves its state
    // changes to the next one that goes through. A Metal encoder starts with no state, so what is
    // remembered here holds for one encoder only.
    if (pipeline != m_CurrentPipeline)
    {
        m_CurrentPipeline = pipeline;
        encoder->setRenderPipelineState(pipeline);
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        // The projection flag is in the key because systems before 8.1 need swapped stencil faces
        // for it. A negative reference is sent as 0.
        const DepthStencilKeyMetal dsKey = {depth, m_Stencil, uint8_t(m_InvertProjectionMatrix ? 1 : 0)};
        encoder->setDepthStencilState(GetDepthStencilStateMetal(dsKey));
        encoder->setStencilReferenceValue(uint32_t(std::max(m_StencilRef, 0)));
    }
    // Without a raster state the flag stays set, and the values are sent once one exists.
    if (m_RasterDirty && m_Raster)
    {
        m_RasterDirty = false;
        const GfxRasterState& r = m_Raster->sourceState;
        const int cull = m_ForcedCullMode != -1 ? m_ForcedCullMode : r.cullMode;
        encoder->setCullMode(uint32_t(std::clamp(cull, 0, 2)));
        // Changing any one of the three flags flips the winding. With all of them off it is
        // clockwise, and an inverted projection alone makes it counterclockwise. Without culling
        // it stays clockwise.
        const bool counterClockwise =
            cull != kCullOff && ((m_InvertCulling == m_UserBackfaceMode) == m_InvertProjectionMatrix);
        encoder->setFrontFacingWinding(counterClockwise ? MTLWindingCounterClockwise : MTLWindingClockwise);
        encoder->setDepthBias(float(r.depthBias) + m_GlobalDepthBias, r.slopeScaledDepthBias + m_GlobalSlopeDepthBias, 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }
    if (m_TexturesDirty)
    {
        // Binds the remembered textures again for all stages and units; -1 and 0 mark units with
        // nothing to bind.
        for (int stage = 0; stage < 6; ++stage)
            for (int unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit] != TextureID(-1) && m_BoundTextures[stage][unit] != 0)
                    SetTextureMetal(stage, unit, unit, m_BoundTextures[stage][unit]);
        m_TexturesDirty = false;
    }
    const std::shared_ptr<MTLBuffer>* indices =
        indexBuffer ? &static_cast<IndexBufferMetal*>(indexBuffer)->buffer : nullptr;
    for (int k = 0; k < rangeCount; ++k)
    {
        const DrawBuffersRange& range = ranges[k];
        // A topology outside the table draws nothing and counts nothing.
        if (range.topology > kPrimitivePoints)
            continue;
        if (k == 0 || range.baseVertex != ranges[k - 1].baseVertex)
            for (int l = 0; l < streamCount; ++l)
            {
                VertexBufferMetal* vb = static_cast<VertexBufferMetal*>(streams[l].buffer);
                const std::shared_ptr<MTLBuffer>* buffer = vb ? &vb->buffer : nullptr;
                // The base vertex goes into the buffer offset, as the draw calls below take none:
                // base 100 at stride 88 starts at byte 8800. The 64-bit product cannot overflow.
                const int64_t offset = int64_t(range.baseVertex) * streams[l].stride;
                MTLBuffer* raw = buffer ? buffer->get() : nullptr;
                // Rebinding is skipped when neither the storage nor the offset has changed since
                // the last bind of this stream.
                if (raw != m_CachedStreamBuffers[l] || offset != m_CachedStreamOffsets[l])
                {
                    m_CachedStreamBuffers[l] = raw;
                    m_CachedStreamOffsets[l] = offset;
                    // A buffer without storage binds nothing.
                    if (raw)
                        encoder->setVertexBuffer(*buffer, size_t(offset), uint32_t(l) + 1);
                }
            }
        if (key.needsDefaultStream)
            encoder->setVertexBuffer(m_DefaultColorBuffer, 0, 5);
        const uint32_t type = kPrimitiveTypes[range.topology];
        // Indices are 16 bits wide and firstIndexByte is an offset in bytes, not in indices. An
        // index buffer without storage takes neither branch; drawing its vertices unindexed would
        // give a wrong shape.
        if (indices && *indices)
            encoder->drawIndexedPrimitives(type, range.indexCount, MTLIndexTypeUInt16, *indices, range.firstIndexByte);
        else if (!indexBuffer)
            encoder->drawPrimitives(type, range.firstVertex, range.vertexCount);
        const int n = int(indexBuffer ? range.indexCount : range.vertexCount);
        // A quad counts as two triangles: 8 vertices are 2 quads and 4 primitives.
        const int primitives = range.topology == kPrimitiveQuads ? (n / 4) * 2 : GetPrimitiveCount(n, int(range.topology));
        ++m_Stats.drawRanges;
        m_Stats.primitives1 += primitives;
        m_Stats.primitives2 += primitives;
        m_Stats.vertices += range.vertexCount;
        if (k == 0)
            ++m_Stats.drawCalls;
    }
}

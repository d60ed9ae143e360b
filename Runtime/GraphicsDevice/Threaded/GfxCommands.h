#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/GeometryJobs.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/GraphicsDevice/ShaderPropertyBlockEntry.h"

// The byte format of the render-thread command stream: one id and one payload record per
// command, the same definitions for the client that writes and the worker that reads, so the
// two cannot drift. Every command is a u32 id followed by the record below (none where the id
// carries nothing), then the trailing parts its comment names. A record is one value of the
// stream: placed at the next multiple of its alignment (4, or 8 for records holding pointers
// and 64-bit values, 16 where marked) and occupying its size rounded up to that alignment; a
// record that would pass the end of the ring starts again at offset 0 (GfxCommandStream.h).
//
// Addresses are this process's pointers, 8 bytes, little-endian. The worker reads the memory
// behind them while it runs the command, so every writer names who keeps that memory alive:
// a synchronous command (the writer waits), an object that only a later command frees (proxies,
// client records), or a caller that keeps by-pointer data until the worker has run.

static_assert(sizeof(void*) == 8, "addresses travel as 8-byte values");

class GPUSkinPoseBuffer;
class ThreadSharedObject;
class ThreadedDisplayList;
class ThreadedGPUSkinPoseBuffer;
class ThreadedIndexBuffer;
class ThreadedVertexBuffer;
class ThreadedVertexDeclaration;
struct ClientBlendState;
class ClientComputeConstantBuffer;
class ClientComputeProgram;
struct ClientDepthState;
struct ClientRasterState;
struct ClientRenderSurface;
struct ClientStencilState;
class ClientTextureCombiners;
struct ReadbackImageDesc;

enum GfxCommand : uint32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetDeviceSetting = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetUserBackfaceMode = 10005,
    kGfxCmd_SetForceCullMode = 10006,
    kGfxCmd_SetInvertProjectionMatrix = 10007,
    kGfxCmd_BlendBarrier = 10009,
    kGfxCmd_CreateBlendState = 10010,
    kGfxCmd_CreateDepthState = 10011,
    kGfxCmd_CreateStencilState = 10012,
    kGfxCmd_CreateRasterState = 10013,
    kGfxCmd_SetBlendState = 10014,
    kGfxCmd_SetDepthState = 10015,
    kGfxCmd_SetStencilState = 10016,
    kGfxCmd_SetRasterState = 10017,
    kGfxCmd_SetSRGBWrite = 10018,
    kGfxCmd_SetWorldMatrix = 10019,
    kGfxCmd_SetViewMatrix = 10020,
    kGfxCmd_SetProjectionMatrix = 10021,
    kGfxCmd_SetLODFade = 10022,
    kGfxCmd_SetLightmapST = 10023,
    kGfxCmd_SetInvertCulling = 10024,
    kGfxCmd_SetLighting = 10025,
    kGfxCmd_SetMaterial = 10026,
    kGfxCmd_SetColor = 10027,
    kGfxCmd_SetViewport = 10028,
    kGfxCmd_SetScissorRect = 10029,
    kGfxCmd_DisableScissor = 10030,
    kGfxCmd_CreateTextureCombiners = 10031,
    kGfxCmd_DeleteTextureCombiners = 10032,
    kGfxCmd_SetTextureCombiners = 10033,
    kGfxCmd_SetTexture = 10034,
    kGfxCmd_SetTextureParams = 10035,
    kGfxCmd_SetShaderPropertyBlock = 10036,
    kGfxCmd_CreateGpuProgram = 10037,
    kGfxCmd_SetShaders = 10038,
    kGfxCmd_DestroySubProgram = 10039,
    kGfxCmd_RegisterConstantBuffer = 10040,
    kGfxCmd_DisableLights = 10041,
    kGfxCmd_SetLight = 10042,
    kGfxCmd_SetAmbient = 10043,
    kGfxCmd_EnableFog = 10044,
    kGfxCmd_DisableFog = 10045,
    kGfxCmd_EndGeometryJobs = 10046,
    kGfxCmd_EndGeometryJob = 10047,
    kGfxCmd_ScheduleGeometryJobs = 10048,
    kGfxCmd_BeginDynamicBatching = 10049,
    kGfxCmd_AddBatchStats = 10050,
    kGfxCmd_DynamicBatchMesh = 10051,
    kGfxCmd_DynamicBatchBillboards = 10052,
    kGfxCmd_DynamicBatchSprite = 10053,
    kGfxCmd_EndDynamicBatching = 10054,
    kGfxCmd_AddDynamicBatchStats = 10055,
    kGfxCmd_IncrementSetPassCount = 10056,
    kGfxCmd_ReleaseSharedMeshData = 10057,
    kGfxCmd_ReleaseSharedTextureData = 10058,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10059,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10060,
    kGfxCmd_UpdateSkinPoseBuffer = 10061,
    kGfxCmd_SkinOnGPU = 10062,
    kGfxCmd_CreateRenderColorSurface = 10063,
    kGfxCmd_CreateRenderDepthSurface = 10064,
    kGfxCmd_DestroyRenderSurface = 10065,
    kGfxCmd_DiscardContents = 10066,
    kGfxCmd_SetRenderTargets = 10067,
    kGfxCmd_ResolveColorSurface = 10068,
    kGfxCmd_ResolveDepthIntoTexture = 10069,
    kGfxCmd_SetSurfaceFlags = 10070,
    kGfxCmd_RegisterNativeTexture = 10071,
    kGfxCmd_UnregisterNativeTexture = 10072,
    kGfxCmd_UploadTexture2D = 10073,
    kGfxCmd_UploadTextureSubData2D = 10074,
    kGfxCmd_UploadTextureCube = 10075,
    kGfxCmd_UploadTexture3D = 10076,
    kGfxCmd_DeleteTexture = 10077,
    kGfxCmd_BeginFrame = 10080,
    kGfxCmd_EndFrame = 10081,
    kGfxCmd_PresentFrame = 10082,
    kGfxCmd_HandleInvalidState = 10083,
    kGfxCmd_FinishRendering = 10084,
    kGfxCmd_InsertCPUFence = 10085,
    kGfxCmd_ImmediateVertex = 10086,
    kGfxCmd_ImmediateNormal = 10087,
    kGfxCmd_ImmediateColor = 10088,
    kGfxCmd_ImmediateTexCoordAll = 10089,
    kGfxCmd_ImmediateTexCoord = 10090,
    kGfxCmd_ImmediateBegin = 10091,
    kGfxCmd_ImmediateEnd = 10092,
    kGfxCmd_CaptureScreenshot = 10093,
    kGfxCmd_ReadbackImage = 10094,
    kGfxCmd_GrabIntoRenderTexture = 10095,
    kGfxCmd_RestoreDefaultState = 10096,
    kGfxCmd_ResetFrameStats = 10097,
    kGfxCmd_BeginFrameStats = 10098,
    kGfxCmd_EndFrameStats = 10099,
    kGfxCmd_SaveStats = 10100,
    kGfxCmd_RestoreStats = 10101,
    kGfxCmd_SynchronizeStats = 10102,
    kGfxCmd_SetGlobalDepthBias = 10103,
    kGfxCmd_SetWireframe = 10105,
    kGfxCmd_Quit = 10106,
    kGfxCmd_CreateIndexBuffer = 10107,
    kGfxCmd_UpdateIndexBuffer = 10108,
    kGfxCmd_EndIndexBufferWrite = 10109,
    kGfxCmd_DeleteIndexBuffer = 10110,
    kGfxCmd_CreateVertexBuffer = 10111,
    kGfxCmd_UpdateVertexBuffer = 10112,
    kGfxCmd_EndVertexBufferWrite = 10113,
    kGfxCmd_DeleteVertexBuffer = 10114,
    kGfxCmd_GetVertexDeclaration = 10115,
    kGfxCmd_DrawBuffers = 10116,
    kGfxCmd_DynamicVBOChunk = 10117,
    kGfxCmd_DynamicVBODraw = 10118,
    kGfxCmd_CallDisplayList = 10119,
    kGfxCmd_EndDisplayList = 10120,
    kGfxCmd_TakeContextBack = 10127,
    kGfxCmd_GiveContextUp = 10128,
    kGfxCmd_SetComputeBufferData = 10139,
    kGfxCmd_GetComputeBufferData = 10140,
    kGfxCmd_CopyComputeBufferCount = 10141,
    kGfxCmd_SetRandomWriteTargetTexture = 10142,
    kGfxCmd_SetRandomWriteTargetBuffer = 10143,
    kGfxCmd_ClearRandomWriteTargets = 10144,
    kGfxCmd_CreateComputeProgram = 10145,
    kGfxCmd_DestroyComputeProgram = 10146,
    kGfxCmd_CreateComputeConstantBuffers = 10147,
    kGfxCmd_DestroyComputeConstantBuffers = 10148,
    kGfxCmd_CreateComputeBuffer = 10149,
    kGfxCmd_DestroyComputeBuffer = 10150,
    kGfxCmd_UpdateComputeResources = 10151,
    kGfxCmd_BindComputeProgram = 10152,
    kGfxCmd_SetComputeTextures = 10153,
    kGfxCmd_DispatchComputeProgram = 10154,
    kGfxCmd_DrawProcedural = 10155,
    kGfxCmd_DrawProceduralIndirect = 10156,
    kGfxCmd_SetStereoActiveEye = 10159,
    kGfxCmd_StereoHookA = 10160,
    kGfxCmd_StereoHookB = 10161,
    kGfxCmd_StereoHookC = 10162,
    kGfxCmd_SetTextureName = 10163,
    kGfxCmd_SetRenderSurfaceName = 10164,
    kGfxCmd_SetIndexBufferName = 10165,
    kGfxCmd_SetVertexBufferName = 10166,
    kGfxCmd_SetGpuProgramName = 10167,
    kGfxCmd_StereoHookF = 10168,
};

// The block forms of texture images, buffer contents and bone matrices (WriteDataBlock).
enum
{
    kGfxChunkSize = 4096,
    kGfxChunkAlignment = 4,
    // Vertex streams one draw carries.
    kGfxMaxDrawStreams = 8,
    // The main ring between the client and the render thread.
    kGfxMainStreamSize = 8 * 1024 * 1024,
};

// How the client sends a command: appended only (travels with the next publication), published
// after it, or published and then waited for.
enum GfxCommandSending : uint8_t
{
    kGfxSendQueued = 0,
    kGfxSendPublished = 1,
    kGfxSendWaited = 2,
};

struct GfxCommandInfo
{
    GfxCommand id;
    GfxCommandSending sending;
    const char* name;
};

// Every id of the format in ascending order; ids that are absent here are not commands.
extern const GfxCommandInfo kGfxCommandTable[];
extern const int kGfxCommandCount;
// Null for an id that is not a command.
const GfxCommandInfo* FindGfxCommand(uint32_t id);

// ---- Small records shared by many commands ----

struct GfxCmdInt
{
    int32_t value;
};
struct GfxCmdFloat
{
    float value;
};
struct GfxCmdU64
{
    uint64_t value;
};
// [8] one address.
struct GfxCmdPointer
{
    const void* pointer;
};
struct GfxCmdRect
{
    int32_t rect[4];
};
struct GfxCmdColor
{
    float color[4];
};
struct GfxCmdVector3
{
    float x, y, z;
};
struct GfxCmdStats
{
    int32_t primitives;
    int32_t vertices;
    int32_t drawCalls;
};
struct GfxCmdMatrix
{
    Matrix4x4f matrix;
};
static_assert(sizeof(GfxCmdMatrix) == 64);

// ---- Records of single commands ----

// 10004.
struct GfxCmdClear
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28 && alignof(GfxCmdClear) == 4);

// 10014: the blend state record and the alpha-test reference.
struct GfxCmdSetBlendState
{
    const ClientBlendState* state;
    float alphaRef;
};
static_assert(sizeof(GfxCmdSetBlendState) == 16 && offsetof(GfxCmdSetBlendState, alphaRef) == 8);

// 10016.
struct GfxCmdSetStencilState
{
    const ClientStencilState* state;
    int32_t stencilRef;
};
static_assert(sizeof(GfxCmdSetStencilState) == 16);

// 10024.
struct GfxCmdSetInvertCulling
{
    uint8_t invert;
    uint8_t padding[3];
};
static_assert(sizeof(GfxCmdSetInvertCulling) == 4);

// 10025.
struct GfxCmdSetLighting
{
    uint8_t on;
    uint8_t separateSpecular;
    uint8_t zero[2];
    int32_t colorMaterialMode;
};
static_assert(sizeof(GfxCmdSetLighting) == 8);

// 10026.
struct GfxCmdSetMaterial
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
};
static_assert(sizeof(GfxCmdSetMaterial) == 68 && offsetof(GfxCmdSetMaterial, shininess) == 64);

// 10031. This device's combiners take neither a sheet nor flags: both flag bytes are 0.
struct GfxCmdCreateTextureCombiners
{
    ClientTextureCombiners* record;
    int32_t stageCount;
    uint8_t flagA;
    uint8_t flagB;
    uint8_t zero[2];
};
static_assert(sizeof(GfxCmdCreateTextureCombiners) == 16 && offsetof(GfxCmdCreateTextureCombiners, flagA) == 12);

// 10033: the record, then [16] stageCount bindings, stageCount scale-offsets (four floats each)
// and stageCount constant colours.
struct GfxCmdSetTextureCombiners
{
    ClientTextureCombiners* record;
};
struct alignas(16) GfxCmdTextureBinding
{
    uint64_t texture; // the dimension's default texture when the property names none
    float mipBias;
    uint8_t dimension; // low four bits
    uint8_t padding[3];
};
static_assert(sizeof(GfxCmdTextureBinding) == 16 && offsetof(GfxCmdTextureBinding, dimension) == 12);

// 10034.
struct GfxCmdSetTexture
{
    int32_t stage;
    int32_t unit;
    int32_t samplerUnit;
    int32_t padding;
    uint64_t texture;
    int32_t dimension;
    float mipBias;
};
static_assert(sizeof(GfxCmdSetTexture) == 32 && offsetof(GfxCmdSetTexture, texture) == 16);

// 10035.
struct GfxCmdSetTextureParams
{
    uint64_t texture;
    int32_t dimension;
    int32_t filter;
    int32_t wrap;
    int32_t anisoLevel;
    uint8_t hasMips;
    uint8_t padding[3];
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdSetTextureParams) == 32 && offsetof(GfxCmdSetTextureParams, colorSpace) == 28);

// 10036: then entryCount 16-byte ShaderPropertyBlockEntry records and valueCount u32 words.
struct GfxCmdSetShaderPropertyBlock
{
    int32_t entryCount;
    int32_t valueCount;
};

// 10037: the source text (a std::string of the caller's, kept by the wait), the caller's output
// record and the result slot on the client's stack.
struct GfxCmdCreateGpuProgram
{
    const void* text;
    CreateGpuProgramOutput* output;
    GpuProgram** result;
};
static_assert(sizeof(GfxCmdCreateGpuProgram) == 24);

// 10038: the six stages' programs, parameter layouts and laid-out value sizes; then, for each
// stage whose size is above 0, its values in place (rounded up to 4 bytes).
struct GfxCmdSetShaders
{
    GpuProgram* programs[kGpuProgramSlotCount];
    GpuProgramParameters* params[kGpuProgramSlotCount];
    int32_t valueSizes[kGpuProgramSlotCount];
};
static_assert(sizeof(GfxCmdSetShaders) == 120 && offsetof(GfxCmdSetShaders, valueSizes) == 96);

// 10039: the shader system's destroy function with its sub-program.
struct GfxCmdDestroySubProgram
{
    void (*destroy)(void* subProgram);
    void* subProgram;
};
static_assert(sizeof(GfxCmdDestroySubProgram) == 16);

// 10040.
struct GfxCmdRegisterConstantBuffer
{
    int32_t name;
    int32_t size;
};

// 10042.
struct GfxCmdSetLight
{
    int32_t index;
    GfxVertexLight light;
};
static_assert(sizeof(GfxVertexLight) == 64 && sizeof(GfxCmdSetLight) == 68);

// 10044: the 32-byte fog parameters.
static_assert(sizeof(GfxFogParams) == 32 && offsetof(GfxFogParams, start) == 20);

// 10048: then [8] count 32-byte instructions.
struct GfxCmdScheduleGeometryJobs
{
    void (*function)(void* userData);
    int32_t count;
};
static_assert(sizeof(GfxCmdScheduleGeometryJobs) == 16 && sizeof(GeometryJobInstruction) == 32);

// 10049.
struct GfxCmdBeginDynamicBatching
{
    ChannelAssigns channels;
    uint32_t channelMask;
    uint32_t stride;
    uint32_t padding;
    ThreadedVertexDeclaration* declaration;
    uint64_t maxVertices;
    uint64_t maxIndices;
    int32_t topology;
    int32_t padding2;
};
static_assert(sizeof(ChannelAssigns) == 36);
static_assert(sizeof(GfxCmdBeginDynamicBatching) == 80 && offsetof(GfxCmdBeginDynamicBatching, declaration) == 48);

// 10051. The vertex source is this engine's 48-byte record (its data is borrowed until the
// command has run: the client publishes the command and the caller's data outlives the batch).
struct GfxCmdDynamicBatchMesh
{
    Matrix4x4f world;
    BatchVertexSource source;
    uint32_t firstVertex;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t transformFlags;
};
static_assert(sizeof(BatchVertexSource) == 48);
static_assert(sizeof(GfxCmdDynamicBatchMesh) == 136 && offsetof(GfxCmdDynamicBatchMesh, indices) == 120);

// 10052: i32 member count, [8] the member pointers, i32 value count, the instance floats.
// 10053.
struct GfxCmdDynamicBatchSprite
{
    Matrix4x4f world;
    const BatchSpriteVertex* vertices;
    uint32_t vertexCount;
    uint32_t padding;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t color; // RGBA, 8 bits each
};
static_assert(sizeof(GfxCmdDynamicBatchSprite) == 96 && offsetof(GfxCmdDynamicBatchSprite, color) == 92);

// 10061: then bone count x 64 bytes as a data block (in place or chunked).
struct GfxCmdUpdateSkinPoseBuffer
{
    ThreadedGPUSkinPoseBuffer* buffer;
    int32_t boneCount;
};
static_assert(sizeof(GfxCmdUpdateSkinPoseBuffer) == 16);

// 10062. The source description holds the source buffer, its stride and the bone weights'
// stride; the three i32 are the vertex count, the bones per vertex and the channel mask.
struct GfxCmdSkinOnGPU
{
    ThreadedVertexBuffer* source;
    uint32_t sourceStride;
    uint32_t boneWeightsStride;
    ThreadedVertexBuffer* boneWeights;
    ThreadedGPUSkinPoseBuffer* pose;
    ThreadedVertexBuffer* destination;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelMask;
    uint8_t flushNow;
    uint8_t padding[3];
};
static_assert(sizeof(GfxCmdSkinOnGPU) == 56 && offsetof(GfxCmdSkinOnGPU, flushNow) == 52);

// 10063.
struct GfxCmdCreateRenderColorSurface
{
    ClientRenderSurface* surface;
    uint64_t texture;
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t depth;
    int32_t dimension;
    int32_t format;
    uint32_t flags;
    int32_t padding;
};
static_assert(sizeof(GfxCmdCreateRenderColorSurface) == 48);

// 10064.
struct GfxCmdCreateRenderDepthSurface
{
    ClientRenderSurface* surface;
    uint64_t texture;
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t dimension;
    int32_t depthFormat;
    uint32_t flags;
};
static_assert(sizeof(GfxCmdCreateRenderDepthSurface) == 40);

// 10067: this engine's setup with ClientRenderSurface records in place of real surfaces.
static_assert(sizeof(RenderTargetSetup) == 112 && offsetof(RenderTargetSetup, colorCount) == 72);

// 10068, 10069, 10095 name two surfaces.
struct GfxCmdSurfacePair
{
    ClientRenderSurface* first;
    ClientRenderSurface* second;
};
// 10095.
struct GfxCmdGrabIntoRenderTexture
{
    ClientRenderSurface* color;
    ClientRenderSurface* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxCmdGrabIntoRenderTexture) == 32);

// 10070.
struct GfxCmdSetSurfaceFlags
{
    ClientRenderSurface* surface;
    int32_t setBits;
    int32_t keepMask;
};
static_assert(sizeof(GfxCmdSetSurfaceFlags) == 16);

// 10071.
struct GfxCmdRegisterNativeTexture
{
    uint64_t texture;
    uint64_t nativeTexture;
    uint8_t zero;
    uint8_t padding[7];
};
static_assert(sizeof(GfxCmdRegisterNativeTexture) == 24);

// Upload flag bit 0: the data travels by address and the caller keeps it until the upload ran.
enum
{
    kGfxUploadDataByPointer = 1
};

// 10073: then the data block.
struct GfxCmdUploadTexture2D
{
    uint64_t texture;
    int32_t dimension;
    int32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    uint32_t flags;
    int32_t usage;
    int32_t colorSpace;
    int32_t padding;
};
static_assert(sizeof(GfxCmdUploadTexture2D) == 48 && offsetof(GfxCmdUploadTexture2D, flags) == 32);

// 10074: then the data block, never by pointer.
struct GfxCmdUploadTextureSubData2D
{
    uint64_t texture;
    int32_t dataSize;
    int32_t mip;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureSubData2D) == 40);

// 10075: then the data block.
struct GfxCmdUploadTextureCube
{
    uint64_t texture;
    int32_t dataSize;
    int32_t faceDataSize;
    int32_t size;
    int32_t format;
    int32_t mipCount;
    uint32_t flags;
    int32_t colorSpace;
    int32_t padding;
};
static_assert(sizeof(GfxCmdUploadTextureCube) == 40);

// 10076: then the data block.
struct GfxCmdUploadTexture3D
{
    uint64_t texture;
    int32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t format;
    int32_t mipCount;
    uint32_t flags;
    int32_t padding;
};
static_assert(sizeof(GfxCmdUploadTexture3D) == 40);

// 10082: this engine's presents carry no info record, so hasInfo is 0.
struct GfxCmdPresentFrame
{
    uint8_t signal;
    uint8_t hasInfo;
    uint8_t zero[2];
    uint32_t frameNumber;
};
static_assert(sizeof(GfxCmdPresentFrame) == 8);

// 10090.
struct GfxCmdImmediateTexCoord
{
    int32_t unit;
    float x, y, z;
};

// 10091: then the 36-byte ChannelAssigns when hasChannels is 1.
struct GfxCmdImmediateBegin
{
    int32_t topology;
    uint32_t hasChannels;
};

// 10093: the destination pixels and the result slot stay alive through the wait.
struct GfxCmdCaptureScreenshot
{
    int32_t left, bottom, width, height;
    uint8_t* destination;
    bool* result;
};
static_assert(sizeof(GfxCmdCaptureScreenshot) == 32);

// 10094.
struct GfxCmdReadbackImage
{
    const ReadbackImageDesc* image;
    int32_t left, bottom, width, height;
    int32_t destinationX, destinationY;
    bool* result;
};
static_assert(sizeof(GfxCmdReadbackImage) == 40 && offsetof(GfxCmdReadbackImage, result) == 32);

// 10103.
struct GfxCmdSetGlobalDepthBias
{
    float bias;
    float slopeBias;
};

// 10108 and 10112: then the data block when hasData is 1. This engine's update slot takes no
// upload flags, so updateFlags is 0 and the data always travels in place or chunked.
struct GfxCmdUpdateBuffer
{
    void* buffer; // ThreadedIndexBuffer or ThreadedVertexBuffer
    int32_t usage;
    int32_t flags; // the slot's own flags argument
    uint64_t size;
    int32_t updateFlags;
    uint32_t hasData;
};
static_assert(sizeof(GfxCmdUpdateBuffer) == 32 && offsetof(GfxCmdUpdateBuffer, updateFlags) == 24);

// 10109 and 10113: then `size` bytes in place or chunked.
struct GfxCmdEndBufferWrite
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(GfxCmdEndBufferWrite) == 24);

// 10115.
struct GfxCmdGetVertexDeclaration
{
    ThreadedVertexDeclaration* declaration;
    VertexChannelsLayout layout;
};
static_assert(sizeof(GfxCmdGetVertexDeclaration) == 40);

// 10116: then [8] streamCount stream records and rangeCount 28-byte draw ranges.
struct GfxCmdDrawBuffers
{
    ThreadedIndexBuffer* indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    ThreadedVertexDeclaration* declaration;
    ChannelAssigns channels;
    uint32_t padding;
};
static_assert(sizeof(GfxCmdDrawBuffers) == 64 && offsetof(GfxCmdDrawBuffers, channels) == 24);
struct GfxCmdDrawStream
{
    ThreadedVertexBuffer* buffer;
    uint32_t stride;
    uint32_t padding;
};
static_assert(sizeof(GfxCmdDrawStream) == 16 && sizeof(DrawBuffersRange) == 28);

// 10117: then the vertex bytes chunked and, when indexCount is not 0, the 16-bit indices chunked.
struct GfxCmdDynamicVBOChunk
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
};
static_assert(sizeof(GfxCmdDynamicVBOChunk) == 16);

// 10118.
struct GfxCmdDynamicVBODraw
{
    ChannelAssigns channels;
    uint32_t padding;
    ThreadedVertexDeclaration* declaration;
};
static_assert(sizeof(GfxCmdDynamicVBODraw) == 48 && offsetof(GfxCmdDynamicVBODraw, declaration) == 40);

// 10119: the list, then its patch values (ThreadedDisplayList.h). The queued call holds a
// reference on the list until the worker has replayed it.
struct GfxCmdCallDisplayList
{
    ThreadedDisplayList* list;
};

// 10139, 10140.
struct GfxCmdComputeBufferData
{
    uint64_t buffer;
    uint64_t size;
};
struct GfxCmdGetComputeBufferData
{
    uint64_t buffer;
    uint64_t size;
    void* destination; // kept by the wait
};
// 10141.
struct GfxCmdCopyComputeBufferCount
{
    uint64_t source;
    uint64_t destination;
    int32_t offset;
};
static_assert(sizeof(GfxCmdCopyComputeBufferCount) == 24);
// 10142, 10143: i32 index, then [8] u64 texture or buffer.
// 10145: then the code chunked.
struct GfxCmdCreateComputeProgram
{
    ClientComputeProgram* record;
    uint64_t codeSize;
};
// 10147, 10148: i32 count, then [8] count ClientComputeConstantBuffer pointers.
// 10149.
struct GfxCmdCreateComputeBuffer
{
    uint64_t buffer;
    uint64_t count;
    uint64_t stride;
    uint32_t flags;
};
static_assert(sizeof(GfxCmdCreateComputeBuffer) == 32);
// 10151: then count resource records and the data chunked.
struct GfxCmdUpdateComputeResources
{
    int32_t count;
    uint32_t dirtyMask;
};
struct GfxCmdComputeResource
{
    ClientComputeConstantBuffer* buffer;
    int32_t size;
    int32_t offset;
    int32_t bindSlot;
};
static_assert(sizeof(GfxCmdComputeResource) == 24);
// 10153: three i32 counts, then the texture, buffer and image bindings of this engine's compute
// records, each array one piece.
struct GfxCmdSetComputeTextures
{
    int32_t textureCount;
    int32_t bufferCount;
    int32_t imageCount;
};
// 10154.
struct GfxCmdDispatchComputeProgram
{
    ClientComputeProgram* record;
    int32_t x, y, z;
};
static_assert(sizeof(GfxCmdDispatchComputeProgram) == 24);
// 10155.
struct GfxCmdDrawProcedural
{
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
};
// 10156: i32 topology, then [8] u64 argument buffer and i32 offset.
struct GfxCmdDrawProceduralIndirect
{
    uint64_t buffer;
    int32_t offset;
};

// 10163-10167: the object field and the length with its terminating zero; then the characters
// and the zero, rounded up to 4 bytes.
struct GfxCmdString
{
    uint64_t object;
    uint32_t length;
    uint32_t padding;
};
static_assert(sizeof(GfxCmdString) == 16 && offsetof(GfxCmdString, length) == 8);

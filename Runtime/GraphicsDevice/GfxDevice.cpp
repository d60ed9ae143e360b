/*
 * Holds the state and arithmetic that the graphics back ends share, and picks, installs and tears
 * down the process's device. InitializeGfxDevice runs the hook, chooses a renderer, creates a
 * device through the client factory, installs it as current and then creates the texture-ID map.
 * Engine calls reach the current device, while GetRealGfxDevice gives the one behind a client, or
 * the current one when no separate real device is set. Matrix, light and fade setters write into
 * the shared built-in shader values, where later steps such as the light setup read them back. The
 * device pointers are plain globals, but the ID counters are atomic.
 */
#include "Runtime/GraphicsDevice/GfxDevice.h"

#include <atomic>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GraphicsDevice/ImmediateMode.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/ObjectModel/Modules/IVRDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
GfxDevice* g_GfxDevice = nullptr;
// Null unless a real device was set separately; GetRealGfxDevice then falls back to g_GfxDevice.
GfxDevice* g_RealGfxDevice = nullptr;
void (*s_BeforeGfxDeviceCreateHook)() = nullptr;
ThreadID g_RealGfxDeviceThread;
// Tells whether g_RealGfxDeviceThread holds anything, since a pthread thread ID has no portable
// "no thread" value to compare with.
bool g_HasRealGfxDeviceThread = false;
// The mode in effect, as opposed to g_ForcedGfxThreading below, which is only the request that
// InitializeGfxDevice reads.
int g_GfxThreadingMode = 0;
int g_ForcedGfxThreading = 0;
// IDs 1-10 are never handed out.
std::atomic<uint32_t> g_TextureIdCounter{10};
std::atomic<uint32_t> g_ComputeBufferIdCounter{0};
TextureIdMap* g_TextureIdMap = nullptr;

// Moves a buffer to the front of a circular list whose head is a sentinel, not a buffer. A buffer
// already in front is left alone. Otherwise it is unhooked first, so its old neighbours are joined
// again before its links are overwritten.
void LinkAtHead(GfxBuffer& head, GfxBuffer& buffer)
{
    if (head.next == &buffer)
        return;
    buffer.Unlink();
    buffer.InsertAfter(head);
}

// Walks the whole ring until it is back at the head, so the cost grows with the number of buffers.
// An empty head points at itself and gives 0.
int CountList(const GfxBuffer& head)
{
    int count = 0;
    for (const GfxBuffer* it = head.next; it != &head; it = it->next)
        ++count;
    return count;
}
}

GfxDevice::GfxDevice()
    : m_InsideFrame(false),
      m_Initialised(false),
      m_ActiveCubeFace(-1),
      m_GlobalDepthBias(0.0f),
      m_GlobalSlopeDepthBias(0.0f),
      m_StencilRefBits(0),
      m_InvertProjectionMatrix(false),
      m_UserBackfaceMode(false),
      m_ForcedCullMode(-1),
      m_Renderer(kGfxRendererNull),
      m_UsesOpenGLConventions(true),
      m_UsesHalfTexelOffset(false),
      m_DeviceSetting(1),
      m_BackEndOption(0)
{
    static std::atomic<uint32_t> s_DeviceSerial{0};
    // Pre-increment makes the first serial 1, and the atomic keeps serials distinct even if
    // devices are constructed on different threads.
    m_DeviceSerial = ++s_DeviceSerial;
    m_Immediate = std::make_unique<ImmediateModeData>(*this, false);
    m_Stats.ResetFrameStats();
    m_SavedStats.ResetFrameStats();
    // The heads must be closed into empty rings before a buffer is linked or counted, because
    // LinkAtHead and CountList follow their links without a null check.
    m_IndexBufferList.MakeEmptyHead();
    m_VertexBufferList.MakeEmptyHead();
}

GfxDevice::~GfxDevice()
{
    // Back ends delete their buffers first; whatever is left is only unhooked from the heads.
    while (!m_IndexBufferList.IsEmptyHead())
        m_IndexBufferList.next->Unlink();
    while (!m_VertexBufferList.IsEmptyHead())
        m_VertexBufferList.next->Unlink();
    m_IndexBufferList.previous = m_IndexBufferList.next = nullptr;
    m_VertexBufferList.previous = m_VertexBufferList.next = nullptr;
}

// Resets only the culling overrides, fog and the current immediate-mode vertex. Depth bias, the
// projection flip, the built-in matrices and the statistics survive, so a caller that needs those
// reset must do it separately.
void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForcedCullMode = -1;
    m_FogParams = GfxFogParams();
    m_Immediate->ResetCurrentVertex();
}

void GfxDevice::UseDynamicVBOForImmediateMode()
{
    // Replaces the object made by the base constructor, and whatever it held is lost, which is why
    // this belongs in a constructor, before any drawing.
    m_Immediate = std::make_unique<ImmediateModeData>(*this, true);
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The sign changes below are relative, so applying the same setting twice would undo the flip.
    // The early return keeps the stored matrix in step with the flag.
    if (invert == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = invert;
    m_BuiltinParamValues.vectors[kShaderVecProjectionParams].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kShaderMatProj];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    // Set on every call, not just for mirrored objects, so that the inversion of one object does
    // not carry over to the next. Type 5 has bit 2 set and inverts; type 3 does not.
    SetInvertCulling((transformType & 4) != 0);
}

void GfxDevice::SetLODFade(float fade)
{
    // The second component is the fade rounded down to sixteenths and capped at 15/16. A fade of
    // 0.3 gives 4.8, then 4, then 0.25; a fade of 1 gives 16 and is capped to 0.9375. The first
    // component keeps the exact fade.
    const float steps = std::floor(16.0f * fade);
    const float quantized = steps > 15.0f ? 0.9375f : steps / 16.0f;
    m_BuiltinParamValues.vectors[kShaderVecLODFade] = Vector4f(fade, quantized, 0.0f, 0.0f);
}

void GfxDevice::SetLightmapST(const Vector4f& scaleOffset)
{
    m_BuiltinParamValues.vectors[kShaderVecLightmapST] = scaleOffset;
    // The same transform in matrix form: x and y scale on the diagonal, z and w translate in the
    // last column, so u becomes u * x + z and v becomes v * y + w.
    Matrix4x4f& matrix = m_BuiltinParamValues.matrices[kShaderMatLightmapMatrix];
    matrix.SetIdentity();
    matrix[0] = scaleOffset.x;
    matrix[5] = scaleOffset.y;
    matrix[12] = scaleOffset.z;
    matrix[13] = scaleOffset.w;
}

// Classifies the text for the real device's renderer and level, because a client in front does not
// compile for itself, and lets CreateGpuProgramOfKind build the result. Callers must handle null:
// every other kind of text ends that way, and so does a back end that builds nothing.
GpuProgram* GfxDevice::CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // A device not yet installed as current decides for itself.
    const GfxDevice& real = IsGfxDevice() ? GetRealGfxDevice() : *this;
    size_t prefixLength = 0;
    const GpuProgramRequest request =
        GetGpuProgramRequest(text, real.GetRenderer(), real.GetDeviceLevel(), gles.hasES2Compatibility,
                             gles.hasES3Compatibility, gles.hasES31Compatibility, &prefixLength);
    switch (request)
    {
        case kGpuProgramRequestGLSL:
        case kGpuProgramRequestMetal:
            // prefixLength was filled in by the classification above and stays 0 when there is
            // nothing to skip, so the source then starts at the beginning of the text.
            return CreateGpuProgramOfKind(request, text.c_str() + prefixLength, output);
        case kGpuProgramRequestErrorNote:
            ConsolePrintf("Shader had programs with errors, disabling subshader\n");
            return nullptr;
        case kGpuProgramRequestUnknownKind:
            WarningStringMsg("Failed to create a shader variant (starts with '%s'). You probably have precompiled "
                             "shader asset from an old Zolva version.",
                             text.substr(0, 10).c_str());
            return nullptr;
        case kGpuProgramRequestEmpty:
            WarningString("GpuProgram creation error: empty shader string");
            return nullptr;
        case kGpuProgramRequestNone:
        default:
            return nullptr;
    }
}

GpuProgram* GfxDevice::CreateGpuProgramOfKind(GpuProgramRequest request, const char* source,
                                              CreateGpuProgramOutput& output)
{
    return nullptr;
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    ZOLVA_DELETE(program, kMemGfxDevice);
}

void GfxDevice::AddBatchStats(int primitives, int vertices, int drawCalls)
{
    GfxDeviceStats::BatchStats& batch = m_Stats.staticBatch;
    batch.batches += 1;
    batch.batchedDraws += drawCalls;
    batch.primitives += primitives;
    batch.vertices += vertices;
}

void GfxDevice::AddDynamicBatchStats(int primitives, int vertices, int drawCalls)
{
    GfxDeviceStats::BatchStats& batch = m_Stats.dynamicBatch;
    batch.batches += 1;
    batch.batchedDraws += drawCalls;
    batch.primitives += primitives;
    batch.vertices += vertices;
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    const int maximum = GetGraphicsCaps().maxRenderBufferSize;
    return maximum >= width && maximum >= height;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so adding 1 gives this caller's own ID: the
    // counter starts at 10 and the first ID is 11.
    return g_TextureIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID id, void* nativeTexture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return;
    // Insert reports in `second` whether the entry is new. For an ID already present it yields the
    // existing entry, whose value is then overwritten, so registering again replaces the native
    // texture.
    auto inserted = map->Insert(id, nativeTexture);
    if (!inserted.second)
        inserted.first->value = nativeTexture;
}

void GfxDevice::UnregisterNativeTexture(TextureID id)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Remove(id);
}

uint32_t GfxDevice::GetNativeTextureID(TextureID id)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return 0;
    TextureIdMap::Bucket* it = map->Find(id);
    // Only the low 32 bits of the stored pointer-sized value are returned. A result of 0 can mean
    // no map, no entry or a registered value of 0.
    return it != map->End() ? uint32_t(reinterpret_cast<uintptr_t>(it->value)) : 0;
}

// There is a single saved copy: a second save before RestoreStats overwrites the first, so the
// pairs cannot be nested. Only the draw and client groups are copied.
void GfxDevice::SaveStats()
{
    m_SavedStats.CopyDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

// Puts the saved groups back over the current ones, so whatever was counted in them since
// SaveStats is dropped from the frame's statistics.
void GfxDevice::RestoreStats()
{
    m_Stats.CopyDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLConventions, bool invertY) const
{
    if (usesOpenGLConventions)
        return;
    if (invertY)
    {
        // The matrices are stored by column, so these four elements are the row that produces
        // clip-space y.
        for (int i : {1, 5, 9, 13})
            m[i] = -m[i];
    }
    // Replaces the z row by half of z plus half of w. A point at z = -w ends at 0 and one at z = w
    // ends at w, which after the divide is depth 0 to 1.
    for (int column = 0; column < 4; ++column)
        m[4 * column + 2] = 0.5f * m[4 * column + 2] + 0.5f * m[4 * column + 3];
}

uint32_t GfxDevice::CreateComputeBufferID()
{
    // Counted apart from texture IDs, so the same number can name both a texture and a compute
    // buffer.
    return g_ComputeBufferIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef,
                                    const GfxPropertyLookup& properties)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordSetMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse,
                                  const GfxColorProperty& specular, const GfxColorProperty& emissive,
                                  const GfxFloatProperty& shininess, const GfxPropertyLookup& properties)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordSetColor(const GfxColorProperty& color, const GfxPropertyLookup& properties)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordEnableFog(int fogMode, const GfxFloatProperty& start, const GfxFloatProperty& end,
                                const GfxFloatProperty& density, const GfxColorProperty& color,
                                const GfxPropertyLookup& properties)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                               const GfxPropertyLookup& properties)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxDevice::StereoHookA(int value)
{
    if (IVRDevice* vr = GetIVRDevice())
        vr->StereoHookFirst(value);
}

void GfxDevice::StereoHookB(int value)
{
    // The letters do not follow the interface's numbering: B reaches StereoHookThird and C reaches
    // StereoHookSecond.
    if (IVRDevice* vr = GetIVRDevice())
        vr->StereoHookThird(value);
}

void GfxDevice::StereoHookC(int value)
{
    if (IVRDevice* vr = GetIVRDevice())
        vr->StereoHookSecond(value);
}

// Uses the view matrix stored at the time of the call, so that matrix must be set first and the
// lights set up again when it changes. The index is added directly to the first light's slots and
// must stay within the lights the built-ins have room for.
void GfxDevice::SetupVertexLightParams(int index, const GfxVertexLight& light)
{
    const Matrix4x4f& view = m_BuiltinParamValues.matrices[kShaderMatView];
    Vector4f* vectors = m_BuiltinParamValues.vectors;
    vectors[kShaderVecLightColor0 + index] = Vector4f(light.color[0], light.color[1], light.color[2], light.color[3]);

    const Vector3f position(light.position[0], light.position[1], light.position[2]);
    if (light.type == kLightDirectional)
    {
        // A directional light carries its direction in `position`. It is transformed as a vector
        // and negated to point towards the light, and w = 0 tells it apart from a positioned
        // light, which gets w = 1.
        const Vector3f direction = view.MultiplyVector3(position);
        vectors[kShaderVecLightPosition0 + index] = Vector4f(-direction.x, -direction.y, -direction.z, 0.0f);
    }
    else
    {
        const Vector3f viewPosition = view.MultiplyPoint3(position);
        vectors[kShaderVecLightPosition0 + index] = Vector4f(viewPosition.x, viewPosition.y, viewPosition.z, 1.0f);
    }

    const float rangeSquared = light.range * light.range;
    if (light.spotAngle > 0.0f)
    {
        const Vector3f spot = view.MultiplyVector3(
            Vector3f(light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]));
        vectors[kShaderVecSpotDirection0 + index] = Vector4f(-spot.x, -spot.y, -spot.z, 0.0f);
        // Converts the full cone angle from degrees to radians. `outer` is the cosine of a quarter
        // of it and `inner` the cosine of half, so `outer` is the larger number. For 60 degrees
        // they are cos 15 = 0.966 and cos 30 = 0.866, and the falloff is about 10.
        const float angle = light.spotAngle / 360.0f * 2.0f * 3.1415927f;
        const float outer = std::cos(angle * 0.25f);
        const float inner = std::cos(angle * 0.5f);
        // (c - inner) * falloff rises from 0 at the half angle to 1 at the quarter angle. For very
        // small angles both cosines can round to the same float, and the test avoids dividing by
        // zero.
        const float falloff = outer == inner ? 1.0f : 1.0f / (outer - inner);
        vectors[kShaderVecLightAtten0 + index] = Vector4f(inner, falloff, light.quadAtten, rangeSquared);
    }
    else
    {
        vectors[kShaderVecSpotDirection0 + index] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        // With -1 and 1 the same expression becomes c + 1, which is at least 1 for every c from 0
        // up, so no cone darkens a light that is not a spot.
        vectors[kShaderVecLightAtten0 + index] = Vector4f(-1.0f, 1.0f, light.quadAtten, rangeSquared);
    }
}

void GfxDevice::LinkIndexBuffer(IndexBuffer* buffer)
{
    LinkAtHead(m_IndexBufferList, *buffer);
}

void GfxDevice::LinkVertexBuffer(VertexBuffer* buffer)
{
    LinkAtHead(m_VertexBufferList, *buffer);
}

int GfxDevice::CountIndexBuffers() const
{
    return CountList(m_IndexBufferList);
}

int GfxDevice::CountVertexBuffers() const
{
    return CountList(m_VertexBufferList);
}

GfxDevice& GetGfxDevice()
{
    // Requires an installed device; code that may run before start-up or after shut-down asks
    // IsGfxDevice first.
    return *g_GfxDevice;
}

GfxDevice& GetUncheckedGfxDevice()
{
    return *g_GfxDevice;
}

bool IsGfxDevice()
{
    return g_GfxDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    return g_RealGfxDevice != nullptr ? *g_RealGfxDevice : *g_GfxDevice;
}

GfxDevice& GetUncheckedRealGfxDevice()
{
    return GetRealGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
    // Records the calling thread as owner, so this must be called on the thread that will use the
    // real device.
    SetRealGfxDeviceThread();
}

void SetRealGfxDeviceThread()
{
    g_RealGfxDeviceThread = Thread::GetCurrentThreadID();
    g_HasRealGfxDeviceThread = true;
}

bool IsRealGfxDeviceThread()
{
    // False until a thread has been recorded, so an early caller is not mistaken for the owner.
    return g_HasRealGfxDeviceThread && pthread_equal(g_RealGfxDeviceThread, Thread::GetCurrentThreadID());
}

// When a client stands in front of a separate real device, only the real one is deleted; the
// client stays current, and GetRealGfxDevice then falls back to it. The pointers are cleared
// before the delete, so without a client the device's destructor must not go through GetGfxDevice.
void DestroyRealGfxDevice()
{
    GfxDevice* device = g_RealGfxDevice != nullptr ? g_RealGfxDevice : g_GfxDevice;
    if (g_GfxDevice == device)
        g_GfxDevice = nullptr;
    g_RealGfxDevice = nullptr;
    ZOLVA_DELETE(device, kMemGfxDevice);
}

void SetGfxThreadingMode(int mode)
{
    g_GfxThreadingMode = mode;
}

int GetGfxThreadingMode()
{
    return g_GfxThreadingMode;
}

void SetForcedGfxThreading(int setting)
{
    g_ForcedGfxThreading = setting;
}

int GetForcedGfxThreading()
{
    return g_ForcedGfxThreading;
}

int GetRendererForRenderingAPI(int renderingAPI)
{
    switch (renderingAPI)
    {
        case 2:
            return kGfxRendererOpenGLES20;
        case 3:
            return kGfxRendererOpenGLES3x;
        case 4:
            return kGfxRendererMetal;
        default:
            return kGfxRendererNull;
    }
}

GfxDevice* CreateRealGfxDevice(int renderer)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
            // All three OpenGL kinds share one back end and pass the same level, so the renderer
            // chosen here is not handed on.
            return CreateGfxDeviceGLES(kGfxLevelESLast);
        case kGfxRendererMetal:
            return CreateGfxDeviceMetal();
        default:
            return nullptr;
    }
}

void SetBeforeGfxDeviceCreateHook(void (*hook)())
{
    s_BeforeGfxDeviceCreateHook = hook;
}

bool InitializeGfxDevice()
{
    if (s_BeforeGfxDeviceCreateHook != nullptr)
        s_BeforeGfxDeviceCreateHook();
    const int renderer = GetRendererForRenderingAPI(GetGfxShellInterface().getSelectedRenderingAPI());
    // Reset before creation, because the mode is tested again once the device exists.
    SetGfxThreadingMode(0);
    // No renderer of this engine is in the set that may run behind the threaded client, so without
    // the player's forced setting the factory creates the real device here, on the main thread,
    // and no render thread starts. The setting puts the client in front of the OpenGL ES devices;
    // Metal stays on the main thread, so it takes only the client without a render thread.
    constexpr uint32_t kThreadingCapableRenderers = 0x47047;
    const int setting = g_ForcedGfxThreading;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. For
    // OpenGL ES 3 (renderer 11) bit 11 of the mask is clear, so it counts as not capable and gets
    // a client only through forcedClient.
    const bool capable = renderer < 32 && ((kThreadingCapableRenderers >> renderer) & 1) != 0;
    const bool forcedClient = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                              (renderer == kGfxRendererMetal && setting == 2);
    if (renderer == kGfxRendererMetal && setting == 1)
        ConsolePrintf("GfxDevice: Metal renders on the main thread; the threaded client is not used\n");
    // Setting 1 with renderer 11 gives the threaded flag alone; setting 2 with Metal gives 0, a
    // client without a render thread. Setting 1 with Metal gives the threaded flag plus
    // kClientDeviceRealOnly.
    uint32_t flags = setting == 1 ? kClientDeviceThreaded : 0;
    if (setting == 0 || !(capable || forcedClient))
        flags |= kClientDeviceRealOnly;
    GfxDevice* device = CreateClientGfxDevice(renderer, flags);
    // On failure no current device is installed and no texture-ID map is created.
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    // A threaded client's render thread owns the real device.
    if (GetGfxThreadingMode() != 1)
        SetRealGfxDeviceThread();
    GetGraphicsCaps().InitDerivedCaps(GetSystemMemorySizeMB());
    CreateTextureIdMap();
    return true;
}

TextureIdMap* GetTextureIdMap()
{
    return g_TextureIdMap;
}

void CreateTextureIdMap()
{
    // An existing map is kept with its entries, so initialising graphics again does not lose
    // registrations.
    if (g_TextureIdMap == nullptr)
        g_TextureIdMap = ZOLVA_NEW(TextureIdMap, kMemGfxDevice)();
}

void DestroyTextureIdMap()
{
    ZOLVA_DELETE(g_TextureIdMap, kMemGfxDevice);
    // Cleared so that later register, unregister and lookup calls find no map and do nothing, and
    // so that CreateTextureIdMap can make a new one.
    g_TextureIdMap = nullptr;
}

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"

class RenderTexture;
struct ShaderGlobalState;

// Command IDs of a command stream.
enum RenderCommandType
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh,
    kRenderCommandDrawProcedural,
    kRenderCommandDrawProceduralIndirect,
    kRenderCommandSetRenderTarget,
    kRenderCommandSetRenderTargets,
    kRenderCommandBlit,
    kRenderCommandClearRenderTarget,
    kRenderCommandGetTemporaryRT,
    kRenderCommandReleaseTemporaryRT,
    kRenderCommandSetGlobalFloat,
    kRenderCommandSetGlobalVector,
    kRenderCommandSetGlobalMatrix,
    kRenderCommandSetGlobalTexture,
    kRenderCommandCount
};

// Render textures a command names by role, looked up through the current camera: 1 the active
// render texture, 2 the camera's current target (none for either is the back buffer), 4 to 13 the
// render loop's slots of the deferred paths; 3, 9 and 14 are never filled.
enum BuiltinTargetType
{
    kBuiltinTargetNone = 0,
    kBuiltinTargetCurrentActive = 1,
    kBuiltinTargetCameraTarget = 2,
    kBuiltinTargetLast = 14
};

// Camera events at which the camera's command buffers run (21 and 22 are never reached), and
// light events for a light's.
enum CameraEvent
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventCount = 23
};
enum
{
    kLightEventCount = 4
};

// A recorded list of rendering commands run at a camera or light event. The stream holds the
// commands one after another, each at a 4-byte-aligned position: a 32-bit ID and its fields, object
// references as instance IDs, texture names as interned property names (-1 none), matrices as 16
// column-major floats; draws of meshes and procedural geometry may carry a property block's entries
// and words after their fields. Shared by reference count between the event lists that hold it;
// made with one reference (the creator's) and destroyed by the Release that ends the last. Main
// thread; only the count changes atomically.
class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(const std::string& name);
    // Use Release; the destructor frees what it holds, temporary textures included.
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

    const std::string& GetName() const { return m_Name; }
    // The command stream; its size is the number of bytes used.
    dynamic_array<uint8_t>& GetStream() { return m_Stream; }
    const dynamic_array<uint8_t>& GetStream() const { return m_Stream; }

    // Runs the commands with the pass state's global values. The device matrices, the pass stencil
    // switch and (when a command changed them) the render targets are restored afterwards; global
    // shader values set by commands stay. An unknown command, or one whose fields or property data
    // run past the bytes used, ends this buffer's run with an error.
    void Execute(ShaderGlobalState& passState);
    // texture arrives holding the command's referenced texture. A built-in type is looked up through
    // the current camera, a temporary name among this buffer's temporaries (the first of that
    // name); neither keeps texture. False, with a warning naming the buffer and context, when not
    // found.
    bool ResolveRenderTexture(int builtinType, int temporaryName, const char* context, RenderTexture*& texture);
    // Returns every temporary texture to the pool and forgets them (the end of a camera render).
    void ReleaseTemporaryRTs();
    size_t GetTemporaryCount() const { return m_Temporaries.size(); }

private:
    // Replays the stream for Execute, one function per command.
    friend struct RenderingCommandReplay;

    struct TemporaryRT
    {
        int32_t name;
        // Null when the pool gave none.
        RenderTexture* texture;
    };

    void GetTemporaryRT(int32_t name, int width, int height, int colorFormat, int depthFormat, int filterMode,
                        int readWrite, int antiAliasing, ShaderGlobalState& passState);
    void ReleaseTemporaryRT(int32_t name);

    dynamic_array<uint8_t> m_Stream;
    dynamic_array<TemporaryRT> m_Temporaries;
    std::string m_Name;
    std::atomic<int32_t> m_ReferenceCount;
};

// The command buffers of each event of a camera (kCameraEventCount) or a light (kLightEventCount),
// each list holding one reference per entry.
class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount);
    // The references must have been released (RemoveAll) before.
    ~CommandBufferEventLists();
    CommandBufferEventLists(const CommandBufferEventLists&) = delete;
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    int GetEventCount() const { return int(m_Lists.size()); }
    // Appends the buffer to the event's list with a reference of its own; an event out of range is
    // an error and changes nothing.
    void AddCommandBuffer(int event, RenderingCommandBuffer& buffer);
    // Drops every entry of the buffer from the event's list, releasing each entry's reference.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer& buffer);
    // Releases every buffer of every event and empties the lists.
    void RemoveAll();
    // Runs the event's buffers in list order; nothing for an event out of range.
    void Execute(int event, ShaderGlobalState& passState) const;
    // Every buffer returns its temporary textures to the pool.
    void ReleaseTemporaryRTs() const;
    size_t GetCount(int event) const;

private:
    std::vector<dynamic_array<RenderingCommandBuffer*>> m_Lists;
};

/*
 * Overridden device calls append one line of text to a log, and some then go on to the host-memory
 * base class for a real result. Arguments that tests care about are put into the text, so a test
 * can compare whole strings or match only the start of one through Count. Creating and destroying
 * render surfaces leaves no entry. Setting refuseChunks makes the device hand out a dynamic vertex
 * buffer that turns down each request, which lets a test drive the failure path of the code above
 * it.
 */
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

// A real device for the client tests: host-memory buffers, surfaces that are plain records, and a
// log of the calls that matter, written on the render thread and read by the test after it has
// synchronised with the worker (the log has its own lock all the same).
class RecordingRealDevice : public MemoryGfxDevice
{
public:
    // Same renderer value as the tests pass when they create a client or a worker over this
    // device.
    RecordingRealDevice() { m_Renderer = kGfxRendererOpenGLES3x; }

    // Returns a copy, so the caller can walk the log without holding the lock.
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }
    // Matches at position 0 only, so "SetBlendState" does not count "CreateBlendState" entries. A
    // prefix may also end inside a number: "SetViewport 3" counts "SetViewport 32" too.
    int Count(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return int(std::count_if(m_Calls.begin(), m_Calls.end(),
                                 [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(call);
    }

    // Each call stores a new state, even for equal input. The returned pointer stays valid as long
    // as the device, because push_back on a deque does not move the elements already there; a
    // vector could reallocate and leave earlier pointers dangling.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Record("CreateBlendState");
        m_Blends.push_back(DeviceBlendState{state});
        return &m_Blends.back();
    }
    // std::to_string prints a float with six decimals, so 0.25 is logged as "SetBlendState
    // 0.250000"; expected strings must be written that way.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        Record("SetBlendState " + std::to_string(alphaRef));
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        Record("GetVertexDeclaration");
        return MemoryGfxDevice::GetVertexDeclaration(layout);
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) override { Record("DeleteGPUSkinPoseBuffer"); }
    void* BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size) override
    {
        Record("BeginIndexBufferWrite " + std::to_string(offset) + " " + std::to_string(size));
        return MemoryGfxDevice::BeginIndexBufferWrite(buffer, offset, size);
    }
    void* BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size) override
    {
        Record("BeginVertexBufferWrite " + std::to_string(offset) + " " + std::to_string(size));
        return MemoryGfxDevice::BeginVertexBufferWrite(buffer, offset, size);
    }
    // Only the texture and its size are kept; the texels are neither read nor copied.
    void UploadTexture2D(TextureID texture, int, const uint8_t*, int dataSize, int width, int height, int, int,
                         uint32_t, int, int) override
    {
        Record("UploadTexture2D " + std::to_string(texture) + " " + std::to_string(width) + "x" +
               std::to_string(height));
    }
    void SetLight(int index, const GfxVertexLight& light) override
    {
        Record("SetLight " + std::to_string(index));
        TestGfxDevice::SetLight(index, light);
    }
    void SetViewport(const int* rect) override { Record("SetViewport " + std::to_string(rect[2])); }
    void SetScissorRect(const int*) override { Record("SetScissorRect"); }
    void DisableScissor() override { Record("DisableScissor"); }
    void BlendBarrier() override { Record("BlendBarrier"); }
    void EnableFog(const GfxFogParams& fog) override { Record("EnableFog " + std::to_string(fog.mode)); }
    void DisableFog() override { Record("DisableFog"); }
    void PresentFrame() override { Record("PresentFrame"); }
    void AcquireGraphicsContext() override { Record("AcquireGraphicsContext"); }
    void ReleaseGraphicsContext() override { Record("ReleaseGraphicsContext"); }
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, int, int,
                                                uint32_t) override
    {
        return NewSurface(texture, width, height, samples, true);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int, int,
                                                uint32_t) override
    {
        return NewSurface(texture, width, height, samples, false);
    }
    // The caller's pointer is cleared through the reference, so destroying the same variable twice
    // is harmless.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override
    {
        delete surface;
        surface = nullptr;
    }
    // A width of -1 stands for a surface that is not bound: a 32 wide colour surface without depth
    // gives "SetRenderTargets 32 -1".
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        Record("SetRenderTargets " + std::to_string(setup.color[0] != nullptr ? setup.color[0]->width : -1) + " " +
               std::to_string(setup.depth != nullptr ? setup.depth->width : -1));
    }

    // A dynamic vertex buffer that refuses every chunk.
    class RefusingDynamicVBO : public DynamicVBO
    {
    public:
        explicit RefusingDynamicVBO(RecordingRealDevice& device) : m_Device(device) {}
        // Returns false without writing the output pointers, so a caller has to check the result
        // before it uses them.
        bool GetChunk(uint32_t, uint32_t, uint32_t, GfxPrimitiveType, void**, uint16_t**) override
        {
            m_Device.Record("RefusedChunk");
            return false;
        }
        void ReleaseChunk(uint32_t, uint32_t) override { m_Device.Record("ReleaseChunk"); }
        void DrawChunk(const ChannelAssigns&, VertexDeclaration*) override { m_Device.Record("DrawChunk"); }

    private:
        RecordingRealDevice& m_Device;
    };
    DynamicVBO* CreateDynamicVBO() override
    {
        // The flag is looked at only here, so it must be set before the buffer is created;
        // changing it later does not affect a buffer that exists.
        if (refuseChunks)
            return ZOLVA_NEW(RefusingDynamicVBO, kMemGfxDevice)(*this);
        return MemoryGfxDevice::CreateDynamicVBO();
    }
    bool refuseChunks = false;

private:
    static RenderSurfaceBase* NewSurface(TextureID texture, int width, int height, int samples, bool color)
    {
        RenderSurfaceBase* surface = new RenderSurfaceBase{};
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->colorSurface = color;
        return surface;
    }

    // Guards m_Calls only, and is mutable so that the const readers can lock it.
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::deque<DeviceBlendState> m_Blends;
};

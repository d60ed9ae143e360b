/*
 * Runs the base device without a graphics API: most calls that would reach one do nothing or give
 * a fixed answer. The world, view and projection matrices and the cull flags are kept in members,
 * so a value passed to their setters can be read back later. Creating a GPU program becomes a
 * recording of the request and its source text, and no program comes back. The renderer kind and
 * level are chosen at construction.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/GfxDevice.h"

// A device that draws nothing: the base's behaviour with every back-end slot a plain
// store, and a configurable renderer kind and level for the program-kind tests.
class TestGfxDevice : public GfxThreadableDevice
{
public:
    // The renderer kind is assigned in the body because m_Renderer is inherited and cannot appear
    // in this initialiser list. The level stays in this class and comes back through
    // GetDeviceLevel().
    explicit TestGfxDevice(int renderer = kGfxRendererNull, int level = 0) : m_Level(level)
    {
        m_Renderer = renderer;
        // The getters return references to these members, so a read before the first Set call
        // yields identity.
        m_World.SetIdentity();
        m_View.SetIdentity();
        m_Projection.SetIdentity();
    }

    int GetDeviceLevel() const override { return m_Level; }
    void Clear(int, const float*, float, uint32_t) override {}
    // The four state factories return null, so calling code gets null handles it must not
    // dereference. Passing them back to the Set functions below has no effect.
    const DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return nullptr; }
    const DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return nullptr; }
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return nullptr; }
    const DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return nullptr; }
    void SetBlendState(const DeviceBlendState*, float) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override { m_UserBackfaceMode = enable; }
    void SetForceCullMode(int mode) override { m_ForcedCullMode = mode; }
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { m_Projection = matrix; }
    const Matrix4x4f& GetWorldViewMatrix() override { return m_World; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Projection; }
    void SetInvertCulling(bool invert) override { invertCulling = invert; }
    void SetViewport(const int*) override {}
    // Writes four ints, so rect needs room for four. SetViewport stores nothing, so the answer is
    // zeros whatever was set before.
    void GetViewport(int* rect) const override { rect[0] = rect[1] = rect[2] = rect[3] = 0; }
    void SetScissorRect(const int*) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int* rect) const override { rect[0] = rect[1] = rect[2] = rect[3] = 0; }
    void DisableLights(int) override {}
    // Unlike the empty setters around it, this one runs SetupVertexLightParams, so that work
    // happens without an API behind it.
    void SetLight(int index, const GfxVertexLight& light) override { SetupVertexLightParams(index, light); }
    void SetAmbient(const float*) override {}
    void SetTexture(int, int, int, TextureID, int, float) override {}
    void SetTextureParams(TextureID, int, int, int, int, bool, int) override {}
    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}
    bool IsDeviceReady() const override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void BeforeDrawCall() override {}
    void ReloadResources() override {}

    bool invertCulling = false;
    // Runs parallel to sources: entry i of both comes from the same CreateGpuProgramOfKind call.
    // Nothing here empties them, so they grow for the device's lifetime.
    std::vector<GpuProgramRequest> requests;
    std::vector<std::string> sources;

protected:
    // The source text is copied into a std::string, so it must be non-null and null-terminated,
    // and the record outlives the caller's buffer. The output argument is left untouched.
    GpuProgram* CreateGpuProgramOfKind(GpuProgramRequest request, const char* source,
                                       CreateGpuProgramOutput&) override
    {
        requests.push_back(request);
        sources.push_back(source);
        return nullptr;
    }

private:
    int m_Level;
    Matrix4x4f m_World, m_View, m_Projection;
};

// The first texture ID the process handed out, taken before any test ran.
extern TextureID g_FirstTextureID;
// The first two compute buffer IDs the process handed out, taken before any test ran.
extern uint32_t g_FirstComputeBufferIDs[2];

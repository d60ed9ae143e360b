#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;

// What the render loops did, in order, as short lines ("a:Render 0", "a:Batch a b allow=1",
// "Properties 2").
inline std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A current device that logs the property blocks it is handed.
class PropertyRecordingDevice : public TestGfxDevice
{
public:
    PropertyRecordingDevice() { SetGfxDevice(this); }
    ~PropertyRecordingDevice() override { SetGfxDevice(nullptr); }

    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry*, size_t entryCount, const uint32_t*, size_t) override
    {
        DrawLog().push_back("Properties " + std::to_string(entryCount));
    }
};

// A renderer that logs its draws under its name; it batches unless told not to.
class LoggingRenderer : public BaseRenderer, public IBatchRenderer
{
public:
    LoggingRenderer(const char* name, RendererKind kind = kRendererMesh, bool batchable = true)
        : BaseRenderer(kind), name(name), batchable(batchable)
    {
    }

    bool Render(int subsetIndex, const ChannelAssigns&) override
    {
        DrawLog().push_back(name + ":Render " + std::to_string(subsetIndex));
        return true;
    }
    bool CanDynamicBatch() const override { return batchable; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns&) override
    {
        std::string line = name + ":Batch";
        for (uint32_t i = 0; i < batch.instanceCount; ++i)
            line += " " + dynamic_cast<const LoggingRenderer*>(batch.instances[i].renderer)->name;
        DrawLog().push_back(line + " allow=" + std::to_string(batch.allowDynamicBatching));
    }
    bool GetRendererMeshInfo(RendererMeshInfo&) const override { return false; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}
    void SetLightmap(int staticIndex, const Vector4f& scaleOffset)
    {
        SetLightmapIndexInt(staticIndex, 0);
        SetLightmapST(0, scaleOffset);
    }

    std::string name;
    bool batchable;
};

// Starts each test with an empty draw log on a current logging device.
class DrawLogTest : public testing::Test
{
protected:
    DrawLogTest() { DrawLog().clear(); }
    ~DrawLogTest() override { DrawLog().clear(); }

    PropertyRecordingDevice device;
};

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/Runtime/Program.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"

class Material;

// What the render loops did, in order, as short lines ("a:Render 0", "a:Batch a b allow=1",
// "Properties 2").
inline std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A current device whose programs are the pass texts they were made from; it logs the property
// blocks it is handed, clears and lights switched off.
class LoopTestDevice : public ShaderTestDevice
{
public:
    LoopTestDevice() { SetGfxDevice(this); }
    ~LoopTestDevice() override { SetGfxDevice(nullptr); }

    GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output) override
    {
        GpuProgram* program = ShaderTestDevice::CreateGpuProgram(text, output);
        programTexts[program] = text;
        return program;
    }
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry*, size_t entryCount, const uint32_t*, size_t) override
    {
        DrawLog().push_back("Properties " + std::to_string(entryCount));
    }
    void Clear(int flags, const float*, float, uint32_t) override { DrawLog().push_back("Clear " + std::to_string(flags)); }
    void DisableLights(int) override { DrawLog().push_back("LightsOff"); }

    // The text of the bound vertex program, "" without one.
    std::string BoundProgram() const
    {
        auto found = programTexts.find(boundPrograms[Quorvel::kShaderStageVertex]);
        return found != programTexts.end() ? found->second : std::string();
    }

    std::map<const GpuProgram*, std::string> programTexts;
};

// A renderer that logs its draws under its name; it batches unless told not to.
class LoggingRenderer : public BaseRenderer, public IBatchRenderer
{
public:
    LoggingRenderer(const char* name, RendererKind kind = kRendererMesh, bool batchable = true)
        : BaseRenderer(kind), name(name), batchable(batchable)
    {
    }

    // Logs the pass as its vertex program's text when one is bound.
    bool Render(int subsetIndex, const ChannelAssigns&) override
    {
        const std::string program = static_cast<LoopTestDevice&>(GetGfxDevice()).BoundProgram();
        DrawLog().push_back(name + ":Render " + std::to_string(subsetIndex) + (program.empty() ? "" : " " + program));
        return true;
    }
    bool CanDynamicBatch() const override { return batchable; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns&) override
    {
        std::string line = name + ":Batch";
        for (uint32_t i = 0; i < batch.instanceCount; ++i)
            line += " " + dynamic_cast<const LoggingRenderer*>(batch.instances[i].renderer)->name;
        const std::string program = static_cast<LoopTestDevice&>(GetGfxDevice()).BoundProgram();
        DrawLog().push_back(line + " allow=" + std::to_string(batch.allowDynamicBatching) +
                            (program.empty() ? "" : " " + program));
    }
    bool GetRendererMeshInfo(RendererMeshInfo&) const override { return false; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    int GetSubsetIndex(int materialIndex) const override { return materialIndex + subsetOffset; }
    uint32_t GetStaticBatchMeshID() const override { return staticBatchID; }
    void UpdateTransformInfo() override {}
    void SetLightmap(int staticIndex, const Vector4f& scaleOffset)
    {
        SetLightmapIndexInt(staticIndex, 0);
        SetLightmapST(0, scaleOffset);
    }

    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    void SetReflectionProbeUsage(int usage) { m_ReflectionProbeUsage = usage; }
    void SetSortValue(uint32_t value) { m_GlobalSortValue = value; }

    std::string name;
    bool batchable;
    std::vector<PPtr<Material>> materials;
    int subsetOffset = 0;
    uint32_t staticBatchID = 0;
};

// Starts each test with an empty draw log on a current logging device.
class DrawLogTest : public testing::Test
{
protected:
    DrawLogTest() { DrawLog().clear(); }
    ~DrawLogTest() override { DrawLog().clear(); }

    LoopTestDevice device;
};

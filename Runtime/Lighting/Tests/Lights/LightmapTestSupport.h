/*
 * Supplies a Renderer that tests can construct directly and steer through one public field, while
 * its Render reports false without touching the device.
 */
#pragma once

#include <vector>

#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialization/Tests/CheckedReadSupport.h"

enum
{
    kLightmapTestRendererClassID = 298
};

// A renderer component that draws nothing, for lightmap indices and realtime-GI lookups.
class LightmapTestRenderer : public Renderer
{
public:
    explicit LightmapTestRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kLightmapTestRendererClassID; }
    bool Render(int, const ChannelAssigns&) override { return false; }
    uint32_t GetStaticBatchMeshID() const override { return staticBatchMeshID; }

    static void RegisterClass()
    {
        Object::RegisterClass(kLightmapTestRendererClassID, kRendererClassID, "LightmapTestRenderer",
                              sizeof(LightmapTestRenderer), &Object::ProduceHelper<LightmapTestRenderer>, false);
    }

    // The scene mapping test treats 0 as not statically batched and 3 as batched.
    uint32_t staticBatchMeshID = 0;
};

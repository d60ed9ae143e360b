#pragma once

#include <vector>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

enum
{
    kQuadTestRendererClassID = 297
};

// A renderer of one unit quad in its xy plane (centred, one material slot per sub-mesh): it
// records the sub-meshes it is asked to draw and draws the quad with the pass it is given.
class QuadTestRenderer : public Renderer
{
public:
    explicit QuadTestRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kQuadTestRendererClassID; }
    void UpdateLocalAABB() override { m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f)); }
    bool Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        drawnSubsets.push_back(subsetIndex);
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        device.ImmediateVertex(-0.5f, -0.5f, 0.0f);
        device.ImmediateVertex(0.5f, -0.5f, 0.0f);
        device.ImmediateVertex(0.5f, 0.5f, 0.0f);
        device.ImmediateVertex(-0.5f, 0.5f, 0.0f);
        device.ImmediateEnd();
        return true;
    }

    static void RegisterClass()
    {
        Object::RegisterClass(kQuadTestRendererClassID, kRendererClassID, "QuadTestRenderer", sizeof(QuadTestRenderer),
                              &Object::ProduceHelper<QuadTestRenderer>, false);
    }

    std::vector<int> drawnSubsets;
};

/*
 * Provides a renderer that a scene can hold without any object or component behind it. Tests set
 * its layer and bounds directly, and it records the handle and visibility callbacks it receives.
 */
#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;

// A renderer that is no component: settable layer and world bounds, and a record of what the scene
// told it.
class FakeSceneRenderer : public BaseRenderer
{
public:
    explicit FakeSceneRenderer(const AABB& bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)),
                               int layer = 0)
        : BaseRenderer(kRendererMesh),
          worldBounds(bounds),
          layer(layer)
    {
    }

    bool Render(int, const ChannelAssigns&) override { return false; }
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    // Derives a matching local box and matrix from the world box: centre (4, 0, 0) with extent 1
    // gives a local box of extent 1 at the origin and a translation by 4.
    void UpdateTransformInfo() override
    {
        m_WorldAABB = worldBounds;
        m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), worldBounds.m_Extent);
        m_WorldMatrix.SetTranslate(worldBounds.m_Center);
    }
    void RendererBecameVisible() override
    {
        // Counted before the base class runs, so overrides that call this one are counted too.
        ++becameVisible;
        BaseRenderer::RendererBecameVisible();
    }
    void RendererBecameInvisible() override
    {
        ++becameInvisible;
        BaseRenderer::RendererBecameInvisible();
    }
    void SetSceneHandle(int handle) override { sceneHandle = handle; }
    void SetCastShadows(uint8_t cast) { m_CastShadows = cast; }
    // The bounds are read again at the next request.
    void MarkBoundsDirty() { m_BoundsDirty = true; }

    AABB worldBounds;
    int layer;
    int sceneHandle = -1;
    int becameVisible = 0;
    int becameInvisible = 0;
};

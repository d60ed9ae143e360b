#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/Textures/Sprites/RendererList.h"

class Camera;
class Mesh;

// A renderer that carries one immediate draw (one material, a fixed matrix and bounds) through
// culling and drawing for one frame. It is no component: the list it is added to owns it and
// destroys it when that list is cleared after rendering. Main thread only.
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate),
                             m_MeshNode(this, &IntermediateRenderer::MeshListCallback) {}
    ~IntermediateRenderer() override
    {
        m_VisibleInScene = false;
        if (m_Properties != nullptr)
            DestroyProperties();
    }

    // Fixes the transform information for the renderer's life and marks it visible; a layer of
    // 32 or more is stored as 0.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                    uint8_t castShadows, bool receiveShadows)
    {
        FixTransformInfo(matrix, localBounds, material, layer, castShadows, receiveShadows);
        RendererBecameVisible();
        ClearTransformInfoDirty();
    }

    // Final, so that the lists read it without a virtual call.
    int GetLayer() const final { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    // The transform information is fixed at initialisation.
    void UpdateTransformInfo() override {}

    virtual uint32_t GetLayerMask() const { return 1u << (m_Layer & 31); }
    virtual Mesh* GetMesh() const { return nullptr; }
    // The mesh this renderer draws is being destroyed.
    virtual void OnMeshDeleted() = 0;
    virtual void OnMeshBoundsChanged() {}

    // Overrides a creator copies in, an empty block on first use; point customProperties at them
    // with UseProperties. Owned by the renderer.
    ShaderPropertyBlock& GetProperties();
    void UseProperties() { m_CustomProperties = &GetProperties(); }

    // Starts fetching the lines the destructor reads and writes; reads nothing itself.
    void PrefetchForDestruction() const
    {
        __builtin_prefetch(this, 1);
        __builtin_prefetch(&m_MeshNode, 0);
        __builtin_prefetch(&m_Properties, 0);
    }

protected:
    // Initialize up to marking the renderer visible. Inline with the constructor, so that the
    // defaults it replaces need not be stored: renderers are made by the hundred thousand per
    // frame.
    void FixTransformInfo(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                          uint8_t castShadows, bool receiveShadows)
    {
        FixTransformInfoExceptWorldBounds(matrix, localBounds, material, layer, castShadows, receiveShadows);
        TransformAABB(localBounds, matrix, m_WorldAABB);
    }
    // The same for a creator that has the world bounds TransformAABB would give already.
    void FixTransformInfo(const Matrix4x4f& matrix, const AABB& localBounds, const AABB& worldBounds, PPtr<Material> material,
                          int layer, uint8_t castShadows, bool receiveShadows)
    {
        FixTransformInfoExceptWorldBounds(matrix, localBounds, material, layer, castShadows, receiveShadows);
        m_WorldAABB = worldBounds;
    }

    // Links the renderer into a mesh's list of intermediate renderers; the mesh calls back with
    // kind 0 when it is destroyed and 1 when its bounds change.
    RendererListNode m_MeshNode;
    PPtr<Material> m_Material;
    int32_t m_Layer = 0;
    // Made on demand: most immediate draws have no overrides, and an empty block would take more
    // than a cache line of every renderer.
    ShaderPropertyBlock* m_Properties = nullptr;

private:
    void FixTransformInfoExceptWorldBounds(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                                           uint8_t castShadows, bool receiveShadows)
    {
        m_Material = material;
        m_Layer = layer < 32 ? layer : 0;
        m_CastShadows = castShadows;
        m_ReceiveShadows = receiveShadows;
        m_WorldMatrix = matrix;
        ClassifyFixedMatrixScaleLater();
        m_LocalAABB = localBounds;
    }

    static void MeshListCallback(void* renderer, int kind);
    void DestroyProperties();
};

// The intermediate renderers of one camera, or of the whole scene: scene nodes and world bounds
// in two arrays of equal length that culling reads directly. The list owns its renderers; their
// capacity is kept between frames so that clearing only resets lengths.
class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Takes ownership of the renderer.
    void Add(IntermediateRenderer& renderer);
    // Destroys the renderers from `first` on and keeps those before it; a `first` past the end
    // changes nothing.
    void Clear(size_t first);

    const dynamic_array<SceneNode>& GetSceneNodes() const { return m_Nodes; }
    const dynamic_array<AABB>& GetBoundingBoxes() const { return m_Bounds; }
    size_t GetCount() const { return m_Nodes.size(); }

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};

// Adds the renderer to the camera's list, or to the scene-wide one without a camera. Without the
// renderer services (or the list) there is nowhere to keep it: the renderer is destroyed and
// false returned.
bool AddIntermediateRendererToList(IntermediateRenderer& renderer, Camera* camera);

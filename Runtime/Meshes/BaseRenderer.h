#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/PPtr.h"

class IBatchRenderer;
class Material;
class ShaderPropertyBlock;
class Transform;
struct ChannelAssigns;
struct MeshBatch;

enum RendererKind : uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererIntermediate = 10
};

// The one interface through which culling and the render loops see anything that draws: the
// renderer components and the intermediate renderers. It caches what culling and sorting need
// (world matrix and bounds behind dirty flags, lightmap data, shadow flags, probe settings, the
// sort key and an optional property block) so they never ask the owning component. Main thread.
class BaseRenderer
{
public:
    // The lightmap scale/offsets are the shared defaults until one is set.
    explicit BaseRenderer(RendererKind kind) : BaseRenderer(kind, nullptr) {}
    virtual ~BaseRenderer()
    {
        if (m_OwnsLightmapST)
            FreeOwnLightmapST();
    }
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws the material slot's geometry with the current pass; false when nothing was drawn.
    virtual bool Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual bool CanDynamicBatch() const { return false; }
    // The renderer's batch interface, or null for a renderer without one. The default finds it
    // by a cross cast; renderers that have one answer directly, as this runs once per draw.
    virtual IBatchRenderer* GetBatchRenderer();
    virtual void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) {}
    virtual void RendererBecameVisible() { m_VisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_VisibleInScene = false; }
    // The layer camera culling masks test.
    virtual int GetLayer() const = 0;
    virtual float GetSortingBias() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual uint32_t GetStaticBatchMeshID() const { return 0; }
    virtual uint32_t GetMeshHandle() const { return 0; }
    virtual uint16_t GetDistanceSortingOrder() const { return 0; }
    // Recomputes the world matrix, transform type, local and world bounds.
    virtual void UpdateTransformInfo() = 0;
    // The renderer scene moved the renderer's node to the handle; only renderers that join the
    // scene keep it.
    virtual void SetSceneHandle(int) {}

    // The world bounds, refreshed first when either dirty flag is set.
    void GetWorldAABB(AABB& result)
    {
        if (m_TransformDirty || m_BoundsDirty)
            RefreshTransformInfo();
        result = m_WorldAABB;
    }
    // Index 0 static, 1 dynamic; a stored 0xFFFF reads as -1.
    int GetLightmapIndexInt(int index) const
    {
        const uint16_t stored = m_LightmapIndex[index & 1];
        return stored == 0xFFFF ? -1 : int(stored);
    }
    // -1 and values up to 65535 are stored (0xFFFF meaning none); anything else stores none and
    // logs "Lightmap index must be less than 65535".
    void SetLightmapIndexInt(int value, int index);
    void SetLightmapST(int index, const Vector4f& scaleOffset);
    const Vector4f& GetLightmapST(int index) const { return m_LightmapST[index & 1]; }

    RendererKind GetRendererKind() const { return RendererKind(m_RendererKind); }
    uint8_t GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    bool IsVisibleInScene() const { return m_VisibleInScene; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // The scale classification bits of the world matrix (a fixed matrix is classified when first read).
    int GetTransformType() const
    {
        if (m_TransformType == kScaleUnclassified)
            m_TransformType = m_WorldMatrix.ClassifyScale(kFixedMatrixScaleTolerance);
        return m_TransformType;
    }
    // Not owned; null without overrides.
    ShaderPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    uint32_t GetGlobalSortValue() const { return m_GlobalSortValue; }
    void SetGlobalSortValue(uint32_t value) { m_GlobalSortValue = value; }
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    void SetLightProbeUsage(int usage) { m_LightProbeUsage = usage; }
    int GetLightProbeIndex() const { return m_LightProbeIndex; }
    void SetLightProbeIndex(int index) { m_LightProbeIndex = index; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }

    // Starts fetching the record culling and the render loops read (flags, world matrix and
    // bounds, the block pointer); reads nothing itself. Renderers lie apart in memory and most
    // loops over them read little else of each, so they call this some renderers ahead.
    void PrefetchRecord() const
    {
        // Points at most a line apart from the first byte to the last reach every line the record
        // spans, however it is aligned.
        __builtin_prefetch(this);
        __builtin_prefetch(&m_WorldMatrix);
        __builtin_prefetch(&m_WorldAABB);
        __builtin_prefetch(&m_CustomProperties);
    }

    // Hands the property block, when there is one, to the current device before a draw.
    void ApplyCustomProperties() const;
    // Whether both draw with the same overrides (no block counting as an empty one).
    bool HasSamePropertiesAs(const BaseRenderer& other) const;

    // Sorting key of layer value 0, order 0: both biased by 32768, layer in the high half.
    static constexpr uint32_t kDefaultSortValue = 0x80008000u;

private:
    static constexpr int8_t kScaleUnclassified = -1;
    static constexpr float kFixedMatrixScaleTolerance = 0.00001f;
    // Never written: a renderer that sets a scale/offset first takes a pair of its own.
    static Vector4f s_DefaultLightmapST[2];

    void RefreshTransformInfo();
    void FreeOwnLightmapST();

protected:
    // A kind that keeps lightmap data of its own (the components, which load it) hands a pair of
    // scale/offsets to hold it, static then dynamic, which must live as long as the renderer;
    // null shares the defaults until one is set. Immediate draws never set them, and a pair of
    // their own would take half a cache line of every one of them.
    BaseRenderer(RendererKind kind, Vector4f* lightmapSTStorage)
        : m_LightmapST(lightmapSTStorage != nullptr ? lightmapSTStorage : s_DefaultLightmapST),
          m_RendererKind(kind)
    {
        // Inline, so that a kind that sets its transform at once lets the compiler drop these stores.
        for (int i = 0; i < 16; ++i)
            m_WorldMatrix.m_Data[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }

    // Both flags cleared: the caller has just refreshed the transform information.
    void ClearTransformInfoDirty() { m_TransformDirty = m_BoundsDirty = false; }
    // The world matrix is fixed for the renderer's life; its scale is classified (with tolerance
    // 0.00001) only if something reads it, which most immediate draws never have culled.
    void ClassifyFixedMatrixScaleLater() { m_TransformType = kScaleUnclassified; }

    // Ordered to leave no holes: the record of an immediate draw is written in full every frame.
    // Static then dynamic: the kind's own pair, the shared defaults, or a pair of our own.
    Vector4f* m_LightmapST;
    uint16_t m_LightmapIndex[2] = {0xFFFF, 0xFFFF};
    uint8_t m_RendererKind;
    uint8_t m_CastShadows = 1;
    bool m_ReceiveShadows = true;
    bool m_VisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    // Scale classification bits (a handful), or kScaleUnclassified.
    mutable int8_t m_TransformType = 0;
    // m_LightmapST was allocated here by SetLightmapST and is freed with the renderer.
    bool m_OwnsLightmapST = false;
    int32_t m_ReflectionProbeUsage = 0;
    uint32_t m_GlobalSortValue = kDefaultSortValue;
    int32_t m_LightProbeUsage = 0;
    int32_t m_LightProbeIndex = -1;
    PPtr<Transform> m_ProbeAnchor;
    Matrix4x4f m_WorldMatrix;
    AABB m_WorldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    AABB m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    ShaderPropertyBlock* m_CustomProperties = nullptr;
};

// Draws a batch of renderers with the current pass in runs of equal property blocks, each run
// under its own block: one run shares one block application, so a renderer whose overrides differ
// (another sprite texture, another colour) must not be drawn under its neighbour's.
void RenderMeshBatchByProperties(const MeshBatch& batch, const ChannelAssigns& channels);

#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/SceneNode.h"

class BaseRenderer;
class OcclusionData;
struct RendererCullLists;
struct SceneCullResults;

// Visibility bits of a scene handle.
enum : uint8_t
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4
};

// The registry of everything a camera can cull: every enabled renderer in an active game object
// holds a scene handle, the index of its node, world bounds and visibility byte in three parallel
// arrays that the culling jobs read in place. With occlusion data bound, indices 0..N-1 (N = the
// data's object count) are the static range, node i holding object i of the data; everything else
// follows as the dynamic range. It also owns the scene-wide intermediate renderers of the frame.
//
// Main thread only. The culling jobs read the arrays while the main thread waits for them. While
// locked (script or notification walks over the arrays) additions are refused and removals queued.
class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // Appends the renderer with its world bounds and layer; -1 while locked (the renderer retries
    // through its update queue).
    int AddRenderer(BaseRenderer& renderer);
    // Appends a node; renderer may be null (a placeholder of the static range).
    int AddNode(BaseRenderer* renderer, int layer, const AABB& bounds);
    // Returns the renderer that was at the handle, or null. An invalid handle logs
    // "Invalid SceneHandle". While locked, or while earlier removals wait, the removal is queued:
    // the node stays where it is, still naming its renderer, and is skipped by culling and the
    // notifications. In the static range the node stays as a placeholder; otherwise the last node
    // moves into the gap and its renderer is told its new handle.
    BaseRenderer* RemoveRenderer(int handle);
    // Nests: a counter.
    void SetLocked(bool locked);
    bool IsLocked() const { return m_LockCount > 0; }
    // Removes the queued handles, largest first, so no swap moves a handle still to be removed.
    // Nothing happens while locked.
    void ApplyPendingRemovals();
    // The handles queued for removal; their nodes still name their renderers.
    const dynamic_array<int32_t>& GetPendingRemovals() const { return m_PendingRemovals; }
    // Whether the renderer's removal is queued; constant time.
    bool IsPendingRemoval(const BaseRenderer* renderer) const { return m_PendingRenderers.count(renderer) != 0; }

    // Rebuilds the static range when occlusion data was bound or unbound since the last camera.
    void UpdateOcclusionIfDirty();
    void UpdateDirtyBounds();
    // Queues the handle's bounds for UpdateDirtyBounds; the renderer sets the node's flag.
    void QueueDirtyBounds(int handle) { m_DirtyBounds.push_back(handle); }

    size_t GetNodeCount() const { return m_Nodes.size(); }
    int GetStaticCount() const;
    int GetDynamicCount() const { return int(m_Nodes.size()) - GetStaticCount(); }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    SceneNode* GetDynamicNodes() { return m_Nodes.data() + GetStaticCount(); }
    AABB* GetDynamicBounds() { return m_Bounds.data() + GetStaticCount(); }
    const uint8_t* GetVisibility() const { return m_Visibility.data(); }
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    uint8_t* GetGateStates() { return m_GateStates; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    void SetPortalOpen(int portalIndex, bool open);
    // Drops the static range now and rebuilds it before the next camera renders.
    void InvalidateOcclusionData();
    // Rebuilds the static range from the scene settings' occlusion data.
    void PrepareOcclusionData();
    // Unbinds the occlusion data and removes every placeholder node.
    void CleanupOcclusionData();

    // Once per frame before the scripts' updates: "OnBecameInvisible" to renderers seen last frame
    // and by no camera since; this frame's visibility becomes the previous frame's.
    void BeginFrameVisibility();
    // After each cull: marks the visible renderers and tells those newly visible this frame, once.
    void OnSceneCulled(const SceneCullResults& results, const RendererCullLists& lists);
    // End of every frame: destroys the scene-wide intermediate renderers.
    void EndFrame();

private:
    BaseRenderer* RemoveNode(int handle);
    void MoveNode(int from, int to);
    void SwapNodes(int a, int b);
    void ReleaseGateStates();

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<int32_t> m_PendingRemovals;
    std::unordered_set<const BaseRenderer*> m_PendingRenderers;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_DirtyBounds;
    uint8_t* m_GateStates = nullptr;
    const OcclusionData* m_OcclusionData = nullptr;
    int32_t m_LockCount = 0;
    bool m_OcclusionDirty = false;
};

// The process-wide scene, made by the runtime start-up callbacks: it fills the renderers' services
// and listens to the end of every scene cull. Null outside the runtime's life.
RendererScene& GetRendererScene();
RendererScene* GetRendererScenePtr();

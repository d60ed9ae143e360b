/*
 * Keeps each renderer's node, world bounds and visibility byte at one shared index, its handle,
 * and tells the renderer its new handle when a removal or a swap moves the node. Renderers reach
 * the scene through a services table filled at start-up, and a callback after each cull passes the
 * visible indices back, which become visible and invisible notifications. Removals made under a
 * lock wait in a queue until ApplyPendingRemovals runs unlocked. A rebuild for occlusion data
 * swaps nodes until node i stands for object i, so queued removals and dirty bounds are dealt with
 * before it starts.
 */
#include "Runtime/Cameras/RendererScene.h"

#include <algorithm>
#include <utility>

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/SceneSettings.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// How many queued renderers ahead the bounds refresh starts fetching a record: about as many as
// the misses in flight it takes to cover a refresh's latency.
constexpr size_t kPrefetchDistance = 8;
} // namespace

RendererScene::RendererScene() = default;

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear(0);
    CleanupOcclusionData();
}

int RendererScene::AddRenderer(BaseRenderer& renderer)
{
    // Appending can reallocate the arrays, which would invalidate the node reference OnSceneCulled
    // holds while it calls a renderer.
    if (m_LockCount != 0)
        return -1;
    // A new renderer where a removed one was.
    m_PendingRenderers.erase(&renderer);
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    return AddNode(&renderer, renderer.GetLayer(), bounds);
}

int RendererScene::AddNode(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    // The size before the push is the new index, and the three pushes keep the arrays equally
    // long. Visibility starts at 0, so the first cull that sees the node notifies its renderer.
    const int handle = int(m_Nodes.size());
    m_Nodes.push_back(SceneNode(renderer, layer));
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

void RendererScene::MoveNode(int from, int to)
{
    m_Nodes[to] = m_Nodes[from];
    m_Bounds[to] = m_Bounds[from];
    m_Visibility[to] = m_Visibility[from] != 0 ? kVisibleThisFrame : 0;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || size_t(handle) >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    // A handle that is already queued returns null. Queued twice, it would make
    // ApplyPendingRemovals remove, the second time, whichever node had moved into the gap.
    SceneNode& node = m_Nodes[handle];
    BaseRenderer* renderer = node.renderer;
    if (node.pendingRemoval)
        return nullptr;
    // A removal after the unlock waits behind those queued while locked, so a queued node never
    // moves: its renderer, perhaps destroyed meanwhile, is never told a handle. The node keeps
    // naming it (the visible-list job may still read it) and is skipped wherever the renderer would
    // be called.
    if (m_LockCount != 0 || !m_PendingRemovals.empty())
    {
        m_PendingRemovals.push_back(handle);
        if (renderer != nullptr)
            m_PendingRenderers.insert(renderer);
        node.pendingRemoval = 1;
        return renderer;
    }
    return RemoveNode(handle);
}

BaseRenderer* RendererScene::RemoveNode(int handle)
{
    SceneNode& node = m_Nodes[handle];
    BaseRenderer* renderer = node.renderer;
    node.pendingRemoval = 0;
    // A static node keeps its index because index i stands for object i of the occlusion data. It
    // is emptied where it is, and its visibility is zeroed so that no notification follows.
    if (handle < GetStaticCount())
    {
        node.renderer = nullptr;
        node.boundsDirty = 0;
        m_Visibility[handle] = 0;
        return renderer;
    }
    const int last = int(m_Nodes.size()) - 1;
    if (handle != last)
    {
        MoveNode(last, handle);
        // The dirty list still names the old last index, which is about to go out of range.
        // Without the new entry the moved node would keep its flag but never have its bounds
        // refreshed.
        if (m_Nodes[handle].boundsDirty)
            m_DirtyBounds.push_back(handle);
        if (m_Nodes[handle].renderer != nullptr)
            m_Nodes[handle].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return renderer;
}

void RendererScene::SetLocked(bool locked)
{
    m_LockCount += locked ? 1 : -1;
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_LockCount != 0)
        return;
    // Sorted ascending, then walked from the back. With 9 dynamic nodes and handles 3 and 8
    // queued, 8 is popped off the end and 3 then receives node 7. In the other order node 8 would
    // move into 3, and index 8 would no longer exist.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
        RemoveNode(m_PendingRemovals[i]);
    m_PendingRemovals.clear();
    m_PendingRenderers.clear();
}

void RendererScene::UpdateOcclusionIfDirty()
{
    if (!m_OcclusionDirty)
        return;
    // Cleared even if the rebuild finds no data, so the settings are not asked again until the
    // next InvalidateOcclusionData.
    m_OcclusionDirty = false;
    PrepareOcclusionData();
}

void RendererScene::UpdateDirtyBounds()
{
    const size_t count = m_DirtyBounds.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchDistance < count)
        {
            const int32_t ahead = m_DirtyBounds[i + kPrefetchDistance];
            if (ahead >= 0 && size_t(ahead) < m_Nodes.size() && m_Nodes[ahead].renderer != nullptr)
                m_Nodes[ahead].renderer->PrefetchRecord();
        }
        // Entries can be stale: a removal may have shrunk the arrays since the handle was queued.
        // A handle queued twice is refreshed once, because the first visit clears the flag.
        const int32_t handle = m_DirtyBounds[i];
        if (handle < 0 || size_t(handle) >= m_Nodes.size())
            continue;
        SceneNode& node = m_Nodes[handle];
        // A node waiting for removal may name a renderer already gone.
        if (!node.boundsDirty || node.pendingRemoval || node.renderer == nullptr)
            continue;
        node.renderer->GetWorldAABB(m_Bounds[handle]);
        node.boundsDirty = 0;
    }
    m_DirtyBounds.clear();
}

int RendererScene::GetStaticCount() const
{
    // Worked out from the bound data on each call, so it drops to 0 as soon as m_OcclusionData is
    // null. CleanupOcclusionData depends on that.
    IUmbra* umbra = GetIUmbra();
    return m_OcclusionData != nullptr && umbra != nullptr ? umbra->GetObjectCount(m_OcclusionData) : 0;
}

void RendererScene::SetPortalOpen(int portalIndex, bool open)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->SetGateState(m_OcclusionData, m_GateStates, portalIndex, open);
}

void RendererScene::InvalidateOcclusionData()
{
    // The data is unbound at once rather than at the rebuild, because SceneSettings releases it
    // right after this call.
    CleanupOcclusionData();
    m_OcclusionDirty = true;
}

void RendererScene::SwapNodes(int a, int b)
{
    // The dirty list is not adjusted for the swap; PrepareOcclusionData empties it before the
    // first one.
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    if (m_Nodes[a].renderer != nullptr)
        m_Nodes[a].renderer->SetSceneHandle(a);
    if (m_Nodes[b].renderer != nullptr)
        m_Nodes[b].renderer->SetSceneHandle(b);
}

void RendererScene::PrepareOcclusionData()
{
    // The rebuild moves nodes, queued ones included.
    ApplyPendingRemovals();
    // The queued handles still match their nodes here. After the swaps below they would point at
    // other nodes.
    UpdateDirtyBounds();
    // Also resets every occlusionIndex to -1, which both the duplicate test and the reordering
    // below rely on.
    CleanupOcclusionData();
    SceneSettings* settings = GetSceneSettingsPtr();
    IUmbra* umbra = GetIUmbra();
    if (settings == nullptr || settings->GetOcclusionData() == nullptr || umbra == nullptr)
        return;
    m_OcclusionData = settings->GetOcclusionData();

    const AABB zeroBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    const dynamic_array<PPtr<Renderer>>& objects = settings->GetPVSObjects();
    const int objectCount = umbra->GetObjectCount(m_OcclusionData);
    for (int i = 0; i < objectCount; ++i)
    {
        const int userID = umbra->GetObjectUserID(m_OcclusionData, i);
        // Stays -1 when the user id is outside the table, the object is not live or not a
        // renderer, or its handle names no free node.
        int handle = -1;
        if (userID >= 0 && size_t(userID) < objects.size())
        {
            // Live objects only: nothing is loaded for the rebuild.
            Object* object = FindLiveObject(objects[userID].GetInstanceID());
            if (object != nullptr && object->IsDerivedFrom(kRendererClassID))
            {
                const int stored = static_cast<Renderer*>(object)->GetSceneHandle();
                // A renderer named by two objects keeps one node; the second object gets a
                // placeholder, so that no dynamic renderer is left inside the static range.
                if (stored >= 0 && size_t(stored) < m_Nodes.size() && m_Nodes[stored].occlusionIndex == -1)
                    handle = stored;
            }
        }
        // Every object needs a node of its own. After this loop the indices 0 to objectCount - 1
        // each occur once, so the reordering can fill the static range without gaps.
        if (handle == -1)
            handle = AddNode(nullptr, 0, zeroBounds);
        m_Nodes[handle].occlusionIndex = i;
    }

    // Each swap puts one node at its final index, and the inner loop stops once node i belongs
    // there or has no object. Occlusion indices [2, -1, 0, 1] become [0, -1, 2, 1] at i = 0 and
    // [0, 1, 2, -1] at i = 3.
    for (int i = 0; i < int(m_Nodes.size()); ++i)
    {
        for (int target = m_Nodes[i].occlusionIndex; target != -1 && target != i; target = m_Nodes[i].occlusionIndex)
            SwapNodes(i, target);
    }
    m_GateStates = umbra->CreateGateStates();
}

void RendererScene::ReleaseGateStates()
{
    ZOLVA_FREE(kMemCulling, m_GateStates);
    // Cleared so that a later cleanup, such as the destructor's, does not free the same block
    // again.
    m_GateStates = nullptr;
}

void RendererScene::CleanupOcclusionData()
{
    // Unbinding comes first so that GetStaticCount returns 0 and the placeholders below are really
    // removed. Were they still static, RemoveNode would only empty them again and the walk would
    // never get past the first.
    m_OcclusionData = nullptr;
    ReleaseGateStates();
    for (SceneNode& node : m_Nodes)
        node.occlusionIndex = -1;
    for (size_t i = 0; i < m_Nodes.size();)
    {
        // While locked the removal is only queued and nothing moves, so the walk goes on.
        if (m_Nodes[i].renderer == nullptr && !m_Nodes[i].pendingRemoval)
        {
            // The index does not advance after an unlocked removal, since the last node has moved
            // into this place and may be a placeholder too.
            RemoveRenderer(int(i));
            if (m_LockCount == 0)
                continue;
        }
        ++i;
    }
}

void RendererScene::BeginFrameVisibility()
{
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        // Exactly 2 means seen last frame and by no cull since; a renderer still in view has 3.
        if (m_Visibility[i] == kVisiblePreviousFrame && m_Nodes[i].renderer != nullptr && !m_Nodes[i].pendingRemoval)
            m_Nodes[i].renderer->RendererBecameInvisible();
    }
    // Moves the this-frame bit to the previous-frame bit and drops the rest: 5 (visible and
    // notified) and 3 both become 2, while 2 becomes 0.
    for (uint8_t& visibility : m_Visibility)
        visibility = uint8_t((visibility & kVisibleThisFrame) << 1);
}

void RendererScene::OnSceneCulled(const SceneCullResults& results, const RendererCullLists& lists)
{
    const IndexList& staticVisible = results.visibleLists[kStaticRenderers];
    for (int32_t i = 0; i < staticVisible.size; ++i)
        m_Visibility[staticVisible.indices[i]] |= kVisibleThisFrame;
    const IndexList& dynamicVisible = results.visibleLists[kDynamicRenderers];
    // Dynamic indices count from the first dynamic node: with 100 static nodes, dynamic index 5 is
    // handle 105.
    const int staticCount = GetStaticCount();
    for (int32_t i = 0; i < dynamicVisible.size; ++i)
        m_Visibility[dynamicVisible.indices[i] + staticCount] |= kVisibleThisFrame;

    // A notification may add or remove renderers. The lock keeps nodes from moving under the walk
    // and the node reference valid.
    SetLocked(true);
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        // Only the value 1 is new this frame: 3 was already visible last frame, and 5 was notified
        // after an earlier cull of this frame.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        // A renderer a callback removed (or destroyed) meanwhile is only queued for removal.
        SceneNode& node = m_Nodes[i];
        if (node.renderer == nullptr || node.pendingRemoval)
            continue;
        node.renderer->RendererBecameVisible();
        m_Visibility[i] |= kBecameVisibleSent;
    }
    SetLocked(false);
}

void RendererScene::EndFrame()
{
    m_IntermediateRenderers.Clear(0);
}

namespace
{
RendererScene* s_RendererScene = nullptr;

void OnSceneCulledCallback(SceneCullResults& results, RendererCullLists& lists)
{
    if (s_RendererScene != nullptr)
        s_RendererScene->OnSceneCulled(results, lists);
}

// The services renderers use; the cameras' own entries are theirs to fill.
void InstallRendererServices(bool install)
{
    // Without the cameras' entries the table is empty again, which removes it.
    RendererServices services = GetRendererServices();
    if (install)
    {
        // The lambdas read s_RendererScene when they are called, so the table may only be
        // installed while the scene exists.
        services.addRenderer = [](BaseRenderer& renderer) { return s_RendererScene->AddRenderer(renderer); };
        services.removeRenderer = [](int handle) { s_RendererScene->RemoveRenderer(handle); };
        services.getNode = [](int handle) { return s_RendererScene->GetNodes() + handle; };
        services.getBounds = [](int handle) { return s_RendererScene->GetBounds() + handle; };
        services.queueDirtyBounds = [](int handle) { s_RendererScene->QueueDirtyBounds(handle); };
        services.sceneIntermediateRenderers = [] { return &s_RendererScene->GetIntermediateRenderers(); };
    }
    else
    {
        services.addRenderer = nullptr;
        services.removeRenderer = nullptr;
        services.getNode = nullptr;
        services.getBounds = nullptr;
        services.queueDirtyBounds = nullptr;
        services.sceneIntermediateRenderers = nullptr;
    }
    SetRendererServices(services);
}

void CreateRendererScene(void*)
{
    // The object is built by placement new in memory from the engine's allocator, so
    // DestroyRendererScene has to call the destructor itself before freeing the block.
    void* memory = ZOLVA_MALLOC_ALIGNED(kMemRenderer, sizeof(RendererScene), 16);
    s_RendererScene = new (memory) RendererScene();
    GetGlobalCallbacks().afterSceneCull.Register(&OnSceneCulledCallback);
    InstallRendererServices(true);
}

void DestroyRendererScene(void*)
{
    if (s_RendererScene == nullptr)
        return;
    // The services and the cull callback are withdrawn first, so that neither leads to a scene
    // being torn down.
    InstallRendererServices(false);
    GetGlobalCallbacks().afterSceneCull.Unregister(&OnSceneCulledCallback);
    // Renderers that outlive the scene must not keep handles into it.
    for (size_t i = 0; i < s_RendererScene->GetNodeCount(); ++i)
    {
        const SceneNode& node = s_RendererScene->GetNodes()[i];
        if (node.renderer != nullptr && !node.pendingRemoval)
            node.renderer->SetSceneHandle(-1);
    }
    s_RendererScene->~RendererScene();
    ZOLVA_FREE(kMemRenderer, s_RendererScene);
    s_RendererScene = nullptr;
}

RuntimeInitCallbacks::Registration s_RendererSceneInit(CreateRendererScene, DestroyRendererScene, 0);
} // namespace

RendererScene& GetRendererScene()
{
    // Requires a live scene. Code that may run before start-up or after shutdown uses
    // GetRendererScenePtr and tests for null, as SceneSettings does.
    return *s_RendererScene;
}

RendererScene* GetRendererScenePtr()
{
    return s_RendererScene;
}

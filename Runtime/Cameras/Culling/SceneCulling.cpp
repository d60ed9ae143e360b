// The scene cull driver of one camera: visible lists on the workers, visible nodes, lights,
// "OnWillRenderObject", and the cull record's lifetime.
#include <algorithm>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/Culling/PerObjectLights.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// How many visible nodes ahead the transform copy starts fetching a renderer's record.
constexpr size_t kPrefetchDistance = 8;

constinit HookTable<LightingHooks> s_LightingHooks;

float NodeLODFade(const SceneNode& node, const SceneCullParams& params)
{
    if (node.lodMask == 0)
        return 0.0f;
    // A node with a LOD mask only passed culling when its system and group are listed.
    const LODDataArray& table = params.lodMaskTables[node.lodDataIndex];
    return CalculateLODFade(node.lodGroupIndex, node.lodMask, table.masks, table.fades);
}

// On a worker, once every visible list is final.
void BuildVisibleNodes(void* userData)
{
    CameraCullData& cullData = *static_cast<CameraCullData*>(userData);
    const SceneCullParams& params = cullData.params;
    const SceneCullResults& results = cullData.results;
    size_t total = 0;
    for (const IndexList& visible : results.visibleLists)
        total += size_t(visible.size);
    // Reserved up front, so appending never reallocates.
    cullData.visibleNodes.reserve(cullData.visibleNodes.size() + total);
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const IndexList& visible = results.visibleLists[k];
        const SceneNode* nodes = params.rendererLists[k].nodes;
        for (int32_t i = 0; i < visible.size; ++i)
        {
            const SceneNode& node = nodes[visible.indices[i]];
            if (node.needsWillRenderCallback)
                cullData.willRenderRenderers.push_back(node.renderer);
            VisibleNode visibleNode;
            visibleNode.renderer = node.renderer;
            visibleNode.lodFade = NodeLODFade(node, params);
            cullData.visibleNodes.push_back(visibleNode);
        }
    }
}

void SendWillRenderObject(CameraCullData& cullData, RendererScene* scene)
{
    if (cullData.willRenderRenderers.empty())
        return;
    if (scene != nullptr)
        scene->SetLocked(true);
    for (BaseRenderer* renderer : cullData.willRenderRenderers)
    {
        if (scene != nullptr && scene->IsPendingRemoval(renderer))
            continue;
        // Only renderer components have a game object to tell.
        if (auto* component = dynamic_cast<Renderer*>(renderer))
        {
            MessageArgument argument;
            component->SendMessageAny(kWillRenderObject, argument);
        }
    }
    if (scene != nullptr)
        scene->SetLocked(false);
}

void DropPendingRemovals(CameraCullData& cullData, const RendererScene* scene)
{
    if (scene == nullptr || scene->GetPendingRemovals().empty())
        return;
    dynamic_array<VisibleNode>& nodes = cullData.visibleNodes;
    VisibleNode* end = std::remove_if(nodes.begin(), nodes.end(), [&](const VisibleNode& node) {
        return scene->IsPendingRemoval(node.renderer);
    });
    nodes.resize(size_t(end - nodes.begin()));
}

// On the main thread after the callbacks, so changes they made reach the render loops.
void CopyTransformInfo(dynamic_array<VisibleNode>& nodes)
{
    const size_t count = nodes.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Renderers lie apart in memory: their records are fetched some nodes ahead.
        if (i + kPrefetchDistance < count)
            nodes[i + kPrefetchDistance].renderer->PrefetchRecord();
        VisibleNode& node = nodes[i];
        BaseRenderer& renderer = *node.renderer;
        renderer.GetWorldAABB(node.worldAABB);
        node.worldMatrix = renderer.GetWorldMatrix();
        node.localAABB = renderer.GetLocalAABB();
        node.transformType = renderer.GetTransformType();
    }
}
} // namespace

void SetLightingHooks(const LightingHooks& hooks)
{
    s_LightingHooks.Set(hooks);
}

const LightingHooks& GetLightingHooks()
{
    return s_LightingHooks.Get();
}

const HookTable<LightingHooks>& GetLightingHookTable()
{
    return s_LightingHooks;
}

CameraCullData::CameraCullData()
    : visibleNodes(kMemCulling),
      willRenderRenderers(kMemCulling),
      objectLights(kMemCulling),
      objectLightOffsets(kMemCulling),
      lodData(kMemCulling)
{
    for (dynamic_array<int32_t>& indices : visibleIndices)
        indices.set_memory_label(kMemCulling);
    params.results = &results;
    shadowCullData.casterCulls = &shadowCasterCulls;
}

CameraCullData::~CameraCullData()
{
    SyncFences();
    if (results.occlusionQuery != nullptr)
    {
        // The query writes into visibleIndices[0], which stays ours.
        if (IUmbra* umbra = GetIUmbra())
            umbra->DestroyQuery(results.occlusionQuery, 0, kMemCulling);
        results.occlusionQuery = nullptr;
    }
}

void CameraCullData::SyncFences()
{
    for (JobFence* fence : {&occlusionFence, &cullingFenceList, &nodeFence, &lightJobFence})
    {
        if (!fence->IsEmpty())
            SyncFence(*fence);
    }
    shadowCasterCulls.SyncFences();
}

void CullScene(SceneCullParams& params, CameraCullData& cullData)
{
    CullSceneRenderers(cullData.occlusionFence, cullData.cullingFenceList, params, cullData.results);
    ScheduleJobDepends(cullData.nodeFence, &BuildVisibleNodes, &cullData, cullData.cullingFenceList);
    if (params.cullLights)
    {
        // Light and caster occlusion read the view's merged query, and whether it failed.
        SyncFence(cullData.occlusionFence);
        CullLights(params, cullData);
    }

    SyncFence(cullData.cullingFenceList);
    SyncFence(cullData.occlusionFence);
    GetGlobalCallbacks().afterSceneCull.Invoke(cullData.results, params.rendererLists);
    SyncFence(cullData.nodeFence);

    RendererScene* scene = GetRendererScenePtr();
    SendWillRenderObject(cullData, scene);
    DropPendingRemovals(cullData, scene);
    CopyTransformInfo(cullData.visibleNodes);

    if (params.cullLights)
        LaunchPerObjectLightJobs(cullData.lightJobFence, params.renderingPath, cullData.visibleNodes,
                                 cullData.activeLights, cullData.objectLights, cullData.objectLightOffsets);
}

void CullLights(const SceneCullParams& params, CameraCullData& cullData)
{
    ActiveLights& lights = cullData.activeLights;
    lights.lights.clear();
    lights.ClearCounts();
    const LightingHooks& hooks = GetLightingHooks();
    hooks.cullLights(params, cullData.shadowCullData, lights);
}

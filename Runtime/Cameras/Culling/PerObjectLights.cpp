#include "Runtime/Cameras/Culling/PerObjectLights.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum
{
    kMaxLightJobs = 16,
    kPairsPerJob = 500,
    kInitialLightsPerRenderer = 5,
    kLastOpaqueQueue = 2500
};

struct LightJobData
{
    dynamic_array<VisibleNode>* nodes;
    const ActiveLights* lights;
    dynamic_array<LightImportance>* outLights;
    dynamic_array<int32_t>* outOffsets;
    int renderingPath;
    bool hasLightProbes;
    // One byte per renderer on the deferred paths: it needs a list. Empty on the forward paths,
    // where every renderer needs one.
    dynamic_array<uint8_t> needsList{kMemTempJobAlloc};
    dynamic_array<LightImportance> jobLights[kMaxLightJobs];
    // Each job's entry count once it has finished, -1 before.
    std::atomic<int32_t> jobSizes[kMaxLightJobs];
    // How far the join has come: the jobs before the index (high half) have their renderers'
    // starts moved to where their entries will lie, and the next job's entries start at the
    // base (low half).
    std::atomic<uint64_t> joined{0};
    JobRange ranges[kMaxLightJobs];
    unsigned rangeCount = 0;
};

// The five light groups of the active lights, in index order.
enum LightGroup
{
    kGroupDirectional,
    kGroupSpot,
    kGroupPoint,
    kGroupSecondarySpot,
    kGroupSecondaryPoint,
    kLightGroupCount
};

// The lights a renderer's layer and lightmapping let through, by group and in index order. Runs
// of renderers share them (one layer, lightmapped or not), so a job picks them once per run and
// each renderer runs only its groups' reach tests, one kind of test per loop.
class LightCandidates
{
public:
    explicit LightCandidates(const ActiveLights& active) : m_Lights(active.lights.data()), m_Indices(kMemTempJobAlloc)
    {
        m_GroupEnds[kGroupDirectional] = active.numDirLights;
        m_GroupEnds[kGroupSpot] = m_GroupEnds[kGroupDirectional] + active.numSpotLights;
        m_GroupEnds[kGroupPoint] = m_GroupEnds[kGroupSpot] + active.numPointLights;
        m_GroupEnds[kGroupSecondarySpot] = m_GroupEnds[kGroupPoint] + active.numOffScreenSpotLights;
        m_GroupEnds[kGroupSecondaryPoint] = m_GroupEnds[kGroupSecondarySpot] + active.numOffScreenPointLights;
        m_Indices.reserve(active.lights.size());
    }

    void Select(uint32_t layerMask, bool skipBakedOnly)
    {
        if (m_Selected && layerMask == m_LayerMask && skipBakedOnly == m_SkipBakedOnly)
            return;
        m_Selected = true;
        m_LayerMask = layerMask;
        m_SkipBakedOnly = skipBakedOnly;
        m_Indices.clear();
        int light = 0;
        for (int group = 0; group < kLightGroupCount; ++group)
        {
            for (; light < m_GroupEnds[group]; ++light)
            {
                const ActiveLight& record = m_Lights[light];
                if ((record.cullingMask & layerMask) != 0 && !(skipBakedOnly && record.lightmapping == kLightmappingBakedOnly))
                    m_Indices.push_back(light);
            }
            m_SelectedEnds[group] = m_Indices.size();
        }
    }

    const ActiveLight* Lights() const { return m_Lights; }
    const int32_t* GroupBegin(int group) const { return m_Indices.data() + (group == 0 ? 0 : m_SelectedEnds[group - 1]); }
    const int32_t* GroupEnd(int group) const { return m_Indices.data() + m_SelectedEnds[group]; }

private:
    const ActiveLight* m_Lights;
    int m_GroupEnds[kLightGroupCount];
    dynamic_array<int32_t> m_Indices;
    size_t m_SelectedEnds[kLightGroupCount] = {};
    bool m_Selected = false;
    uint32_t m_LayerMask = 0;
    bool m_SkipBakedOnly = false;
};

// On the deferred paths a renderer needs a list only for what the deferred pass cannot light:
// a transparent material or a shader without that pass.
bool IsDeferredPath(int renderingPath)
{
    return renderingPath == 2 || renderingPath == 3;
}

bool NeedsForwardLights(const BaseRenderer& renderer, int renderingPath)
{
    const int path = renderingPath == 2 ? Quorvel::kPathLightPrepass : Quorvel::kPathDeferred;
    const int count = renderer.GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        const Material* material = renderer.GetMaterial(i).Resolve();
        if (material == nullptr)
            material = Material::GetDefault();
        if (material == nullptr)
            continue;
        if (material->GetActualRenderQueue() > kLastOpaqueQueue)
            return true;
        const Shader* shader = material->GetShader();
        const Quorvel::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->pathSubShader[path] < 0)
            return true;
    }
    return false;
}

float Importance(const ActiveLight& light, const VisibleNode& node)
{
    float importance = light.baseImportance;
    if (light.type == kActiveLightDirectional)
    {
        if (light.hasShadows)
            importance *= 16.0f;
    }
    else
    {
        const float sqrDistance = SqrMagnitude(light.position - node.worldAABB.m_Center);
        importance *= 1.0f / (1.0f + light.attenuationQuadratic * sqrDistance);
    }
    if (light.renderMode == kLightRenderImportant)
        importance += 1000.0f;
    else if (light.renderMode == kLightRenderNotImportant)
        importance -= 1000.0f;
    return importance;
}

// The renderer's local bounds inside or across the spot light's cone, seen from the light.
bool SpotReachesNode(const ActiveLight& light, const VisibleNode& node)
{
    if (!IntersectAABBAABB(node.worldAABB, light.worldBounds))
        return false;
    const float range = light.boundingSphere.radius;
    Matrix4x4f toLightClip;
    toLightClip.SetPerspective(light.spotAngle, 1.0f, std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    toLightClip *= flip;
    toLightClip *= light.worldToLocal;
    toLightClip *= node.worldMatrix;
    Plane planes[6];
    ExtractProjectionPlanes(toLightClip, planes);
    return IntersectAABBPlaneBounds(node.localAABB, planes, 6);
}

bool PointReachesNode(const ActiveLight& light, const VisibleNode& node)
{
    return IntersectAABBSphere(node.worldAABB, light.boundingSphere) &&
           IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.transformType, light.boundingSphere);
}

// Stores the flag only when it changes: the nodes are otherwise only read, and a store to each
// would make every node's line dirty and cost its write-back on each cull.
void SetSecondaryLights(VisibleNode& node, bool secondary)
{
    const uint8_t value = secondary ? 1 : 0;
    if (node.hasSecondaryLights != value)
        node.hasSecondaryLights = value;
}

// Adds the lights of one group that reach the node; returns whether any was added.
template<bool (*Reaches)(const ActiveLight&, const VisibleNode&)>
__attribute__((always_inline)) inline bool AddReachingLights(const LightCandidates& candidates, int group, const VisibleNode& node,
                                                             dynamic_array<LightImportance>& out)
{
    const int32_t* begin = candidates.GroupBegin(group);
    const int32_t* end = candidates.GroupEnd(group);
    if (begin == end)
        return false;
    const ActiveLight* lights = candidates.Lights();
    const size_t before = out.size();
    for (const int32_t* l = begin; l != end; ++l)
    {
        if (Reaches(lights[*l], node))
            out.push_back(LightImportance{*l, Importance(lights[*l], node)});
    }
    return out.size() != before;
}

// A directional light reaches every renderer its mask lets through.
bool DirectionalReachesNode(const ActiveLight&, const VisibleNode&)
{
    return true;
}

// Moves the renderers' starts of each finished job whose earlier jobs have all finished by the
// earlier jobs' sizes. Every job calls it when it finishes, so most starts are moved on the jobs'
// threads while other jobs still run, each job's by the thread that made the last of its earlier
// jobs' sizes known; the combine calls it once more for any left.
void AdvanceJoin(LightJobData& data)
{
    int32_t* offsets = data.outOffsets->data();
    uint64_t state = data.joined.load(std::memory_order_seq_cst);
    for (;;)
    {
        const unsigned job = unsigned(state >> 32);
        if (job >= data.rangeCount)
            return;
        // Sequentially consistent with the size stores: of two jobs finishing at once, the
        // later in this order sees the other's size.
        const int32_t size = data.jobSizes[job].load(std::memory_order_seq_cst);
        if (size < 0)
            return;
        const int32_t base = int32_t(uint32_t(state));
        const uint64_t next = (uint64_t(job + 1) << 32) | uint32_t(base + size);
        if (!data.joined.compare_exchange_weak(state, next, std::memory_order_seq_cst))
            continue;
        state = next;
        if (base == 0)
            continue;
        const JobRange& range = data.ranges[job];
        for (size_t i = size_t(range.start); i < size_t(range.start + range.count); ++i)
            offsets[i] += base;
    }
}

void ListLightsForRange(void* userData, unsigned jobIndex)
{
    LightJobData& data = *static_cast<LightJobData*>(userData);
    const ActiveLights& active = *data.lights;
    const JobRange range = data.ranges[jobIndex];
    VisibleNode* nodes = data.nodes->data();
    // Each renderer's first entry in this job's array; the join makes them absolute.
    int32_t* offsets = data.outOffsets->data();
    const uint8_t* needsList = data.needsList.empty() ? nullptr : data.needsList.data();
    const int renderingPath = data.renderingPath;
    const bool hasLightProbes = data.hasLightProbes;
    LightCandidates candidates(active);
    // The entries collect in an array of this job's own, handed over once at the end: the jobs'
    // array records share cache lines, and growing them in place would pull those lines from
    // core to core on every entry.
    dynamic_array<LightImportance> out(kMemTempJobAlloc);
    out.reserve(size_t(range.count) * kInitialLightsPerRenderer);
    for (size_t i = size_t(range.start); i < size_t(range.start + range.count); ++i)
    {
        VisibleNode& node = nodes[i];
        offsets[i] = int32_t(out.size());
        if (needsList != nullptr && !needsList[i])
        {
            SetSecondaryLights(node, false);
            continue;
        }
        const BaseRenderer& renderer = *node.renderer;
        const int staticLightmap = renderer.GetLightmapIndexInt(0);
        const bool lightmapped = staticLightmap != -1 && staticLightmap != 0xFFFE;
        candidates.Select(1u << (uint32_t(renderer.GetLayer()) & 31),
                          lightmapped || (renderingPath != 0 && RendererUsesLightProbes(renderer, hasLightProbes, hasLightProbes)));
        const size_t first = out.size();
        AddReachingLights<DirectionalReachesNode>(candidates, kGroupDirectional, node, out);
        AddReachingLights<SpotReachesNode>(candidates, kGroupSpot, node, out);
        AddReachingLights<PointReachesNode>(candidates, kGroupPoint, node, out);
        bool secondary = AddReachingLights<SpotReachesNode>(candidates, kGroupSecondarySpot, node, out);
        secondary |= AddReachingLights<PointReachesNode>(candidates, kGroupSecondaryPoint, node, out);
        if (out.size() - first > 1)
            std::sort(out.begin() + first, out.end(),
                      [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
        SetSecondaryLights(node, secondary);
    }
    const int32_t size = int32_t(out.size());
    data.jobLights[jobIndex] = std::move(out);
    data.jobSizes[jobIndex].store(size, std::memory_order_seq_cst);
    AdvanceJoin(data);
}

void CombineLightLists(void* userData)
{
    LightJobData* data = static_cast<LightJobData*>(userData);
    AdvanceJoin(*data);
    const int32_t total = int32_t(uint32_t(data->joined.load(std::memory_order_relaxed)));
    dynamic_array<LightImportance>& lights = *data->outLights;
    lights.clear();
    lights.reserve(size_t(total));
    for (unsigned j = 0; j < data->rangeCount; ++j)
        lights.insert(lights.end(), data->jobLights[j].begin(), data->jobLights[j].end());
    (*data->outOffsets)[data->nodes->size()] = total;
    data->~LightJobData();
    ZOLVA_FREE(kMemTempJobAlloc, data);
}
} // namespace

void LaunchPerObjectLightJobs(JobFence& fence, int renderingPath, dynamic_array<VisibleNode>& visibleNodes,
                              const ActiveLights& activeLights, dynamic_array<LightImportance>& outLights,
                              dynamic_array<int32_t>& outOffsets)
{
    const size_t rendererCount = visibleNodes.size();
    const size_t lightCount = activeLights.lights.size();
    if (rendererCount == 0 || lightCount == 0)
        return;

    void* memory = ZOLVA_MALLOC(kMemTempJobAlloc, sizeof(LightJobData));
    LightJobData* data = new (memory) LightJobData();
    data->nodes = &visibleNodes;
    data->lights = &activeLights;
    data->outLights = &outLights;
    data->outOffsets = &outOffsets;
    data->renderingPath = renderingPath;
    data->hasLightProbes = GetLightmapTables().hasLightProbes;
    if (IsDeferredPath(renderingPath))
    {
        data->needsList.resize(rendererCount);
        for (size_t i = 0; i < rendererCount; ++i)
            data->needsList[i] = NeedsForwardLights(*visibleNodes[i].renderer, renderingPath) ? 1 : 0;
    }
    // The jobs write each renderer's start into its place; the join adds the earlier jobs' sizes.
    outOffsets.resize(rendererCount + 1);

    const size_t chunks = (lightCount * rendererCount + kPairsPerJob - 1) / kPairsPerJob;
    const unsigned minimumPerJob = unsigned(std::max<size_t>(1, rendererCount / chunks));
    data->rangeCount = CalculateJobRanges(data->ranges, unsigned(rendererCount), minimumPerJob);
    for (unsigned j = 0; j < data->rangeCount; ++j)
        data->jobSizes[j].store(-1, std::memory_order_relaxed);
    ScheduleJobForEach(fence, &ListLightsForRange, data, data->rangeCount, &CombineLightLists);
}

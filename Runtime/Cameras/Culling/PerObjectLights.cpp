#include "Runtime/Cameras/Culling/PerObjectLights.h"

#include <algorithm>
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
    // Each renderer's first entry in its job's array, made absolute by the combine.
    dynamic_array<int32_t> startOffsets{kMemTempJobAlloc};
    dynamic_array<LightImportance> jobLights[kMaxLightJobs];
    JobRange ranges[kMaxLightJobs];
    unsigned rangeCount = 0;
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

void ListLightsForRange(void* userData, unsigned jobIndex)
{
    LightJobData& data = *static_cast<LightJobData*>(userData);
    const ActiveLights& active = *data.lights;
    const ActiveLight* lights = active.lights.data();
    const int directionalEnd = active.numDirLights;
    const int spotEnd = directionalEnd + active.numSpotLights;
    const int pointEnd = spotEnd + active.numPointLights;
    const int secondarySpotEnd = pointEnd + active.numOffScreenSpotLights;
    const int lightCount = secondarySpotEnd + active.numOffScreenPointLights;

    const JobRange range = data.ranges[jobIndex];
    VisibleNode* nodes = data.nodes->data();
    int32_t* startOffsets = data.startOffsets.data();
    const uint8_t* needsList = data.needsList.empty() ? nullptr : data.needsList.data();
    const int renderingPath = data.renderingPath;
    const bool hasLightProbes = data.hasLightProbes;
    // The entries collect in an array of this job's own, handed over once at the end: the jobs'
    // array records share cache lines, and growing them in place would pull those lines from
    // core to core on every entry.
    dynamic_array<LightImportance> out(kMemTempJobAlloc);
    out.reserve(size_t(range.count) * kInitialLightsPerRenderer);
    for (size_t i = size_t(range.start); i < size_t(range.start + range.count); ++i)
    {
        VisibleNode& node = nodes[i];
        startOffsets[i] = int32_t(out.size());
        if (needsList != nullptr && !needsList[i])
        {
            SetSecondaryLights(node, false);
            continue;
        }
        const BaseRenderer& renderer = *node.renderer;
        const uint32_t layerMask = 1u << (uint32_t(renderer.GetLayer()) & 31);
        const int staticLightmap = renderer.GetLightmapIndexInt(0);
        const bool lightmapped = staticLightmap != -1 && staticLightmap != 0xFFFE;
        const bool skipBakedOnly =
            lightmapped || (renderingPath != 0 && RendererUsesLightProbes(renderer, hasLightProbes, hasLightProbes));
        const size_t first = out.size();
        bool secondary = false;
        for (int l = 0; l < lightCount; ++l)
        {
            const ActiveLight& light = lights[l];
            if ((light.cullingMask & layerMask) == 0 || (skipBakedOnly && light.lightmapping == kLightmappingBakedOnly))
                continue;
            bool reaches;
            if (l < directionalEnd)
                reaches = true;
            else if (l < spotEnd || (l >= pointEnd && l < secondarySpotEnd))
                reaches = SpotReachesNode(light, node);
            else
                reaches = PointReachesNode(light, node);
            if (!reaches)
                continue;
            out.push_back(LightImportance{l, Importance(light, node)});
            secondary |= l >= pointEnd;
        }
        std::sort(out.begin() + first, out.end(),
                  [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
        SetSecondaryLights(node, secondary);
    }
    data.jobLights[jobIndex] = std::move(out);
}

void CombineLightLists(void* userData)
{
    LightJobData* data = static_cast<LightJobData*>(userData);
    dynamic_array<LightImportance>& lights = *data->outLights;
    dynamic_array<int32_t>& offsets = *data->outOffsets;
    size_t total = 0;
    for (unsigned j = 0; j < data->rangeCount; ++j)
        total += data->jobLights[j].size();
    lights.clear();
    lights.reserve(total);
    const size_t rendererCount = data->nodes->size();
    offsets.resize(rendererCount + 1);
    int32_t* out = offsets.data();
    const int32_t* starts = data->startOffsets.data();
    for (unsigned j = 0; j < data->rangeCount; ++j)
    {
        const JobRange& range = data->ranges[j];
        const int32_t base = int32_t(lights.size());
        for (size_t i = size_t(range.start); i < size_t(range.start + range.count); ++i)
            out[i] = base + starts[i];
        const dynamic_array<LightImportance>& jobLights = data->jobLights[j];
        lights.insert(lights.end(), jobLights.begin(), jobLights.end());
    }
    offsets[rendererCount] = int32_t(lights.size());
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
    data->startOffsets.resize(rendererCount);

    const size_t chunks = (lightCount * rendererCount + kPairsPerJob - 1) / kPairsPerJob;
    const unsigned minimumPerJob = unsigned(std::max<size_t>(1, rendererCount / chunks));
    data->rangeCount = CalculateJobRanges(data->ranges, unsigned(rendererCount), minimumPerJob);
    ScheduleJobForEach(fence, &ListLightsForRange, data, data->rangeCount, &CombineLightLists);
}

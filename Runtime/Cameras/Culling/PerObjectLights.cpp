#include "Runtime/Cameras/Culling/PerObjectLights.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
    kPairsPerChunk = 512,
    kInitialLightsPerRenderer = 5,
    kLastOpaqueQueue = 2500
};

// One job's share of the chunks, [first, last) in one word (first in the low half): the job takes
// them from the front and the other jobs, once their own shares are done, from the back, so a job
// that is slow or loses its core holds up no more than the chunk it is on. A line of its own.
struct alignas(64) LightShare
{
    std::atomic<uint64_t> range{0};

    bool Claim(bool fromBack, uint32_t& chunk)
    {
        uint64_t value = range.load(std::memory_order_relaxed);
        for (;;)
        {
            const uint32_t first = uint32_t(value);
            const uint32_t last = uint32_t(value >> 32);
            if (first >= last)
                return false;
            const uint64_t claimed = fromBack ? (uint64_t(last - 1) << 32 | first) : (uint64_t(last) << 32 | (first + 1));
            if (range.compare_exchange_weak(value, claimed, std::memory_order_relaxed))
            {
                chunk = fromBack ? last - 1 : first;
                return true;
            }
        }
    }
};

// A run of renderers listed together: where the job that listed it put its entries (the
// renderers' offsets are written relative to them) and how many there are.
struct LightChunk
{
    const LightImportance* entries;
    // -1 until the chunk is listed.
    std::atomic<int32_t> size;
};

// A job's entries go into blocks it never moves: a block it outgrows stays until the combine, so
// the join may copy a listed chunk's entries on another thread while the job adds to a new one.
struct EntryBlock
{
    EntryBlock* previous;

    LightImportance* Entries() { return reinterpret_cast<LightImportance*>(this + 1); }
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
    LightShare shares[kMaxLightJobs];
    unsigned jobCount = 0;
    // Each job's newest block, linked to the ones before it.
    EntryBlock* jobBlocks[kMaxLightJobs] = {};
    LightChunk* chunks = nullptr;
    uint32_t chunkCount = 0;
    uint32_t renderersPerChunk = 0;
    // A renderer's most entries, and the most it is expected to have.
    size_t lightCount = 0;
    size_t likelyLightsPerRenderer = 0;
    // The output's room when the jobs started: the join copies each chunk that fits.
    size_t outCapacity = 0;
    // How far the join has come: the chunks before the index (high half) have their renderers'
    // starts moved to where their entries will lie, and the next chunk's entries start at the
    // base (low half).
    alignas(64) std::atomic<uint64_t> joined{0};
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
    explicit LightCandidates(const ActiveLights& active) : m_Lights(active.lights.data()),
                                                           m_Indices(kMemTempJobAlloc)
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

// IntersectAABBSphere's test without its branches, inline: an axis on which the centre lies within
// the box adds zero, and the others add the same squares in the same order. Most renderer-light
// pairs fail it, and a branch per axis was mispredicted on a good part of them.
inline bool SphereReachesBox(const Sphere& sphere, const AABB& box)
{
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float outside = std::max(0.0f, std::fabs(sphere.center[i] - box.m_Center[i]) - box.m_Extent[i]);
        sqrDistance += outside * outside;
    }
    return sqrDistance < sphere.radius * sphere.radius;
}

bool PointReachesNode(const ActiveLight& light, const VisibleNode& node)
{
    return SphereReachesBox(light.boundingSphere, node.worldAABB) &&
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
                                                             LightImportance*& out)
{
    const int32_t* begin = candidates.GroupBegin(group);
    const int32_t* end = candidates.GroupEnd(group);
    if (begin == end)
        return false;
    const ActiveLight* lights = candidates.Lights();
    const LightImportance* before = out;
    for (const int32_t* l = begin; l != end; ++l)
    {
        if (Reaches(lights[*l], node))
            *out++ = LightImportance{*l, Importance(lights[*l], node)};
    }
    return out != before;
}

// A directional light reaches every renderer its mask lets through.
bool DirectionalReachesNode(const ActiveLight&, const VisibleNode&)
{
    return true;
}

// Moves the renderers' starts of each listed chunk whose earlier chunks have all been listed to
// where its entries will lie. Every job calls it after each chunk, so most starts are moved on the
// jobs' threads while other chunks are still listed; the combine calls it once more for any left.
void AdvanceJoin(LightJobData& data)
{
    int32_t* offsets = data.outOffsets->data();
    const size_t rendererCount = data.nodes->size();
    uint64_t state = data.joined.load(std::memory_order_seq_cst);
    for (;;)
    {
        const uint32_t chunk = uint32_t(state >> 32);
        if (chunk >= data.chunkCount)
            return;
        // Sequentially consistent with the size stores: of two chunks listed at once, the later
        // in this order sees the other's size.
        const LightChunk& record = data.chunks[chunk];
        const int32_t size = record.size.load(std::memory_order_seq_cst);
        if (size < 0)
            return;
        const int32_t base = int32_t(uint32_t(state));
        const uint64_t next = (uint64_t(chunk + 1) << 32) | uint32_t(base + size);
        if (!data.joined.compare_exchange_weak(state, next, std::memory_order_seq_cst))
            continue;
        state = next;
        if (size_t(base) + size_t(size) <= data.outCapacity)
            std::copy(record.entries, record.entries + size, data.outLights->data() + base);
        if (base == 0)
            continue;
        const size_t first = size_t(chunk) * data.renderersPerChunk;
        const size_t last = std::min(first + data.renderersPerChunk, rendererCount);
        for (size_t i = first; i < last; ++i)
            offsets[i] += base;
    }
}

// Lists the lights of renderers [first, last) from out on, each renderer's start (from out) into
// its offset; returns the end of the entries. out has room for every light of every renderer.
LightImportance* ListLightsForRenderers(LightJobData& data, LightCandidates& candidates, size_t first, size_t last,
                                        LightImportance* out)
{
    LightImportance* const chunkStart = out;
    VisibleNode* nodes = data.nodes->data();
    int32_t* offsets = data.outOffsets->data();
    const uint8_t* needsList = data.needsList.empty() ? nullptr : data.needsList.data();
    const int renderingPath = data.renderingPath;
    const bool hasLightProbes = data.hasLightProbes;
    for (size_t i = first; i < last; ++i)
    {
        VisibleNode& node = nodes[i];
        offsets[i] = int32_t(out - chunkStart);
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
        LightImportance* const listStart = out;
        AddReachingLights<DirectionalReachesNode>(candidates, kGroupDirectional, node, out);
        AddReachingLights<SpotReachesNode>(candidates, kGroupSpot, node, out);
        AddReachingLights<PointReachesNode>(candidates, kGroupPoint, node, out);
        bool secondary = AddReachingLights<SpotReachesNode>(candidates, kGroupSecondarySpot, node, out);
        secondary |= AddReachingLights<PointReachesNode>(candidates, kGroupSecondaryPoint, node, out);
        if (out - listStart > 1)
            std::sort(listStart, out, [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
        SetSecondaryLights(node, secondary);
    }
    return out;
}

// Lists the chunks of the job's own share, then helps with what is left of the others'.
void ListLightsForShare(void* userData, unsigned jobIndex)
{
    LightJobData& data = *static_cast<LightJobData*>(userData);
    const size_t rendererCount = data.nodes->size();
    LightCandidates candidates(*data.lights);
    // The first block holds the job's own share at the likely number of lights per renderer.
    size_t nextCapacity = (rendererCount / data.jobCount + data.renderersPerChunk) * data.likelyLightsPerRenderer;
    EntryBlock* block = nullptr;
    LightImportance* out = nullptr;
    LightImportance* blockEnd = nullptr;
    for (unsigned k = 0; k < data.jobCount; ++k)
    {
        LightShare& share = data.shares[(jobIndex + k) % data.jobCount];
        uint32_t chunk;
        while (share.Claim(k != 0, chunk))
        {
            const size_t first = size_t(chunk) * data.renderersPerChunk;
            const size_t last = std::min(first + data.renderersPerChunk, rendererCount);
            const size_t most = (last - first) * data.lightCount;
            if (size_t(blockEnd - out) < most)
            {
                const size_t capacity = std::max(nextCapacity, most);
                EntryBlock* fresh = static_cast<EntryBlock*>(ZOLVA_MALLOC(kMemTempJobAlloc, sizeof(EntryBlock) + capacity * sizeof(LightImportance)));
                fresh->previous = block;
                block = fresh;
                out = block->Entries();
                blockEnd = out + capacity;
                nextCapacity = capacity * 2;
            }
            LightImportance* const entries = out;
            out = ListLightsForRenderers(data, candidates, first, last, entries);
            LightChunk& record = data.chunks[chunk];
            record.entries = entries;
            record.size.store(int32_t(out - entries), std::memory_order_seq_cst);
            AdvanceJoin(data);
        }
    }
    data.jobBlocks[jobIndex] = block;
}

void CombineLightLists(void* userData)
{
    LightJobData* data = static_cast<LightJobData*>(userData);
    AdvanceJoin(*data);
    const int32_t total = int32_t(uint32_t(data->joined.load(std::memory_order_relaxed)));
    // The join copied the chunks that fit in the output's room, a leading run of them; the rest
    // go after them once the output has grown to the total.
    dynamic_array<LightImportance>& lights = *data->outLights;
    uint32_t chunk = 0;
    size_t copied = 0;
    for (; chunk < data->chunkCount; ++chunk)
    {
        const size_t end = copied + size_t(data->chunks[chunk].size.load(std::memory_order_relaxed));
        if (end > data->outCapacity)
            break;
        copied = end;
    }
    lights.append_uninitialized(copied);
    for (; chunk < data->chunkCount; ++chunk)
    {
        const LightChunk& record = data->chunks[chunk];
        lights.insert(lights.end(), record.entries, record.entries + record.size.load(std::memory_order_relaxed));
    }
    (*data->outOffsets)[data->nodes->size()] = total;
    for (EntryBlock* block : data->jobBlocks)
    {
        while (block != nullptr)
        {
            EntryBlock* previous = block->previous;
            ZOLVA_FREE(kMemTempJobAlloc, block);
            block = previous;
        }
    }
    ZOLVA_FREE(kMemTempJobAlloc, data->chunks);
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

    void* memory = ZOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LightJobData), alignof(LightJobData));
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
    // The jobs write each renderer's start into its place; the join moves it past the earlier
    // chunks' entries and copies the entries into the output while they fit in the room it has.
    outOffsets.resize(rendererCount + 1);
    data->lightCount = lightCount;
    data->likelyLightsPerRenderer = std::min<size_t>(lightCount, kInitialLightsPerRenderer);
    outLights.clear();
    outLights.reserve(rendererCount * data->likelyLightsPerRenderer);
    data->outCapacity = outLights.capacity();

    // Chunks of about the same number of renderer-light pairs, split evenly into one share per
    // thread that can run them (the workers and the main thread).
    data->renderersPerChunk = uint32_t(std::max<size_t>(1, kPairsPerChunk / lightCount));
    data->chunkCount = uint32_t((rendererCount + data->renderersPerChunk - 1) / data->renderersPerChunk);
    data->chunks = static_cast<LightChunk*>(ZOLVA_MALLOC(kMemTempJobAlloc, sizeof(LightChunk) * data->chunkCount));
    for (uint32_t c = 0; c < data->chunkCount; ++c)
        new (&data->chunks[c]) LightChunk{nullptr, {-1}};
    const size_t threads = size_t(GetJobQueueThreadCount()) + 1;
    data->jobCount = unsigned(std::min({threads, size_t(kMaxLightJobs), size_t(data->chunkCount)}));
    for (unsigned j = 0; j < data->jobCount; ++j)
    {
        const uint64_t first = uint64_t(data->chunkCount) * j / data->jobCount;
        const uint64_t last = uint64_t(data->chunkCount) * (j + 1) / data->jobCount;
        data->shares[j].range.store(last << 32 | first, std::memory_order_relaxed);
    }
    ScheduleJobForEach(fence, &ListLightsForShare, data, data->jobCount, &CombineLightLists);
}

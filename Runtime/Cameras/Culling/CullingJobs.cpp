/*
 * Turns a camera's renderer lists into lists of visible indices on the job workers, and holds the
 * tests that also narrow shadow-caster lists. CullSceneRenderers starts the occlusion queries, if
 * wanted, and then one job group per non-empty list that waits for them. The static list is
 * produced by the merged queries when they succeed; otherwise its own job culls it against the
 * frustum like the rest. The groups share the occlusion flag in the results, which the query
 * combine may clear, so it is read in the list jobs only behind the occlusion fence. Each group's
 * combine step frees the group's data.
 */
#include "Runtime/Cameras/Culling/CullingJobs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// The two maximums also size the fixed arrays in the job data below, so no range or query count
// may exceed them.
enum
{
    kMinRenderersPerJob = 256,
    kMaxListJobs = 16,
    kMaxOcclusionJobs = 6
};

// Keeps the indices the predicate accepts, in order.
template<class Predicate>
void FilterIndexList(IndexList& list, Predicate&& keep)
{
    // Compacting in place works because kept never passes i, so a write cannot hit an entry that
    // is still unread. With indices 4, 7, 9 and 7 rejected, the list becomes 4, 9 with size 2;
    // what lies beyond the size is stale.
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

// One block per non-empty list, shared by all its range jobs. A job writes only its own keptCounts
// entry and its own stretch of the output, so the jobs need no lock. CombineListRanges frees the
// block.
struct ListJobData
{
    const SceneCullParams* params;
    const OcclusionBuffer* occlusionBuffer;
    // Written by the occlusion combine, which finishes before any job of the list starts.
    const bool* useOcclusionCulling;
    int listIndex;
    IndexList* output;
    JobRange ranges[kMaxListJobs];
    int32_t keptCounts[kMaxListJobs];
    unsigned rangeCount;
};

void CullListRange(void* userData, unsigned rangeIndex)
{
    ListJobData& data = *static_cast<ListJobData*>(userData);
    const bool useOcclusion = *data.useOcclusionCulling;
    // The occlusion combine has already written the final static list; running on would overwrite
    // it.
    if (data.listIndex == kStaticRenderers && useOcclusion)
        return;
    const SceneCullParams& params = *data.params;
    const RendererCullList& list = params.rendererLists[data.listIndex];
    const JobRange& range = data.ranges[rangeIndex];
    // A window on the shared output that begins at the range's own start. The indices stored in it
    // still count from the start of the whole list, not of the range.
    IndexList out{data.output->indices + range.start, 0, int32_t(range.count)};
    CullNodeRange(params, list.nodes, int(range.start), int(range.start + range.count), out);
    // The occlusion buffer test stands in for the frustum test here. When a query has failed the
    // flag is false, and the frustum test is used for this list too.
    if (useOcclusion)
        CullOcclusionDynamic(list.bounds, data.occlusionBuffer, out);
    else
        CullFrustum(params, list.bounds, out);
    CullLayerDistances(params, list.nodes, list.bounds, out);
    if (params.customCullFunction != nullptr)
        params.customCullFunction(list.nodes, list.bounds, out, params.customCullUserData);
    data.keptCounts[rangeIndex] = out.size;
}

void CombineListRanges(void* userData)
{
    ListJobData* data = static_cast<ListJobData*>(userData);
    // With occlusion in use the static job kept nothing and its count is still zero, so compacting
    // would empty the list that the queries filled.
    if (!(data->listIndex == kStaticRenderers && *data->useOcclusionCulling))
        data->output->size = CompactJobRanges(data->output->indices, data->ranges, data->keptCounts, data->rangeCount);
    // The block was built with placement new in raw memory, so its destructor is called by hand
    // before the memory is returned.
    data->~ListJobData();
    ZOLVA_FREE(kMemTempJobAlloc, data);
}

struct OcclusionJobData
{
    const SceneCullParams* params;
    SceneCullResults* results;
    int jobCount;
    OcclusionQuery* queries[kMaxOcclusionJobs];
    bool failed[kMaxOcclusionJobs];
};

void RunOcclusionQuery(void* userData, unsigned jobIndex)
{
    OcclusionJobData& data = *static_cast<OcclusionJobData*>(userData);
    // The result is stored as a failure flag: true means this share of the query failed. Each job
    // writes only its own slot.
    data.failed[jobIndex] = GetIUmbra()->QueryPortalVisibility(data.queries[jobIndex], *data.params,
                                                               data.params->occlusionQueryFlags, int(jobIndex),
                                                               data.jobCount);
}

void CombineOcclusionQueries(void* userData)
{
    OcclusionJobData* data = static_cast<OcclusionJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    SceneCullResults& results = *data->results;
    // A single failed share makes the merged result incomplete, so the flag is cleared and the
    // list jobs, which start after this step, fall back to frustum culling for every list.
    if (std::any_of(data->failed, data->failed + data->jobCount, [](bool failed) { return failed; }))
        results.useOcclusionCulling = false;
    if (results.useOcclusionCulling)
    {
        const SceneCullParams& params = *data->params;
        IndexList& visible = results.visibleLists[kStaticRenderers];
        // The merge fills the static list first; the filter below then narrows that same storage.
        umbra->MergeQueries(visible, params.occlusionData, data->queries, data->jobCount);
        const RendererCullList& list = params.rendererLists[kStaticRenderers];
        CullOcclusionStatic(params, list.nodes, list.bounds, visible);
    }
    // Starts at 1 because query 0 belongs to the results and outlives this cull; the others were
    // created for it in ScheduleOcclusionQueries.
    for (int i = 1; i < data->jobCount; ++i)
        umbra->DestroyQuery(data->queries[i], 1, kMemTempJobAlloc);
    data->~OcclusionJobData();
    ZOLVA_FREE(kMemTempJobAlloc, data);
}

void ScheduleOcclusionQueries(JobFence& fence, const SceneCullParams& params, SceneCullResults& results, IUmbra& umbra)
{
    void* memory = ZOLVA_MALLOC(kMemTempJobAlloc, sizeof(OcclusionJobData));
    OcclusionJobData* data = new (memory) OcclusionJobData();
    data->params = &params;
    data->results = &results;
    data->jobCount = CalculateOcclusionJobCount(GetJobQueueThreadCount());
    data->queries[0] = results.occlusionQuery;
    for (int i = 1; i < data->jobCount; ++i)
        data->queries[i] = umbra.CreateQuery(params.occlusionData, nullptr, kMemTempJobAlloc);
    ScheduleJobForEach(fence, &RunOcclusionQuery, data, unsigned(data->jobCount), &CombineOcclusionQueries);
}
} // namespace

int CalculateOcclusionJobCount(unsigned workerCount)
{
    // The traversal is split six ways only when there are workers enough to share it.
    return workerCount > 2 ? kMaxOcclusionJobs : 1;
}

void CullSceneRenderers(JobFence& occlusionFence, JobFence& cullingFenceList, const SceneCullParams& params,
                        SceneCullResults& results)
{
    // Before any job runs: the occlusion combine writes list 0 as soon as the queries finish.
    for (IndexList& visible : results.visibleLists)
        visible.size = 0;
    IUmbra* umbra = GetIUmbra();
    // Without the module or the camera's query, the cull goes on with the frustum test alone.
    if (results.useOcclusionCulling && (umbra == nullptr || results.occlusionQuery == nullptr))
        results.useOcclusionCulling = false;
    // Taken before the queries run: they may clear the flag meanwhile, and the list jobs read the
    // flag only after them.
    const OcclusionBuffer* occlusionBuffer = nullptr;
    const bool occlusionRequested = results.useOcclusionCulling;
    if (occlusionRequested)
    {
        occlusionBuffer = umbra->GetQueryOcclusionBuffer(results.occlusionQuery);
        ScheduleOcclusionQueries(occlusionFence, params, results, *umbra);
    }

    int listsToCull = 0;
    for (const RendererCullList& list : params.rendererLists.lists)
        listsToCull += list.count != 0;
    if (listsToCull == 0)
        return;
    // The fence list is sized for exactly the groups added below, so the count above and the skip
    // in the loop must use the same test for an empty list.
    AllocateJobFenceList(cullingFenceList, listsToCull);
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const RendererCullList& list = params.rendererLists[k];
        if (list.count == 0)
            continue;
        void* memory = ZOLVA_MALLOC(kMemTempJobAlloc, sizeof(ListJobData));
        ListJobData* data = new (memory) ListJobData();
        data->params = &params;
        data->occlusionBuffer = occlusionBuffer;
        data->useOcclusionCulling = &results.useOcclusionCulling;
        data->listIndex = k;
        data->output = &results.visibleLists[k];
        // One range is enough for the static list when occlusion was requested, since its job
        // normally returns at once; if a query fails, that single job culls the whole list. The
        // local copy is tested because the queries may already have cleared the shared flag.
        if (k == kStaticRenderers && occlusionRequested)
            data->rangeCount = SplitJobRanges(data->ranges, unsigned(list.count), 1);
        else
            data->rangeCount = CalculateJobRanges(data->ranges, unsigned(list.count), kMinRenderersPerJob);
        // From here on the block belongs to the jobs, and the combine step may free it at any
        // time, so it must not be touched after this call.
        JobFenceList::AddJobForEach(cullingFenceList, &CullListRange, data, data->rangeCount, occlusionFence,
                                    &CombineListRanges);
    }
    ScheduleSyncFenceList(cullingFenceList);
}

int32_t CompactJobRanges(int32_t* indices, const JobRange* ranges, const int32_t* keptCounts, unsigned rangeCount)
{
    int32_t total = 0;
    for (unsigned r = 0; r < rangeCount; ++r)
    {
        // The first range already lies at the front. With ranges starting at 0 and 256 that kept
        // 250 and 200, the second moves from 256 to 250 and the total is 450; source and
        // destination overlap, hence memmove and not memcpy.
        if (r != 0)
            std::memmove(indices + total, indices + ranges[r].start, size_t(keptCounts[r]) * sizeof(int32_t));
        total += keptCounts[r];
    }
    return total;
}

bool IsNodeVisible(const SceneNode& node, const SceneCullParams& params)
{
    // Layer 5 tests bit 5 of the mask, value 32. The & 31 keeps the shift inside the 32-bit word.
    if (((1u << (uint32_t(node.layer) & 31)) & params.cullingMask) == 0)
        return false;
    if (node.renderer == nullptr || node.pendingRemoval != 0)
        return false;
    // A LOD mask of 0 means the node is in no LOD group and needs no table. Otherwise one shared
    // bit is enough: mask 2 passes a group selection of 3 but not one of 1.
    if (node.lodMask == 0)
        return true;
    if (node.lodDataIndex >= params.lodMaskTableCount)
        return false;
    const LODDataArray& table = params.lodMaskTables[node.lodDataIndex];
    return node.lodGroupIndex < table.count && (node.lodMask & table.masks[node.lodGroupIndex]) != 0;
}

void CullNodeRange(const SceneCullParams& params, const SceneNode* nodes, int first, int end, IndexList& out)
{
    int32_t count = 0;
    for (int i = first; i < end; ++i)
    {
        if (IsNodeVisible(nodes[i], params))
            out.indices[count++] = i;
    }
    out.size = count;
}

void CullFrustum(const SceneCullParams& params, const AABB* bounds, IndexList& list)
{
    FilterIndexList(list, [&](int32_t index) {
        return IntersectAABBOptimizedPlanes(bounds[index], params.optimizedPlanes, params.optimizedPlaneCount);
    });
}

bool IsWithinLayerCullDistance(const SceneNode& node, const AABB& bounds, const SceneCullParams& params)
{
    const float distance = params.layerCullDistances[node.layer & 31];
    switch (params.layerCullMode)
    {
        case kLayerCullSpherical:
            // Only the centre counts, not the extents. With a limit of 10, a centre 8 away passes
            // (64 <= 100) and one 12 away fails (144 > 100), however large the box is.
            return distance == 0.0f || SqrMagnitude(bounds.m_Center - params.cameraPosition) <= distance * distance;
        case kLayerCullPlanar:
        {
            // Needs the frustum planes in the params, as it borrows the far plane's normal. The
            // stored value is used as the plane's distance term, not as a length from the camera.
            const Plane plane(params.cullingPlanes[kFarCullingPlane].normal, distance);
            return IntersectAABBPlaneBounds(bounds, &plane, 1);
        }
        default:
            return true;
    }
}

void CullLayerDistances(const SceneCullParams& params, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    if (params.layerCullMode == kLayerCullNone)
        return;
    FilterIndexList(list, [&](int32_t index) { return IsWithinLayerCullDistance(nodes[index], bounds[index], params); });
}

void CullOcclusionStatic(const SceneCullParams& params, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    // The static list skips CullListRange when occlusion is in use, so the layer mask, pending
    // removal and LOD tests have to be applied here.
    FilterIndexList(list, [&](int32_t index) {
        return IsNodeVisible(nodes[index], params) && IsWithinLayerCullDistance(nodes[index], bounds[index], params);
    });
}

void CullOcclusionDynamic(const AABB* bounds, const OcclusionBuffer* buffer, IndexList& list)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->TestListAgainstOcclusionBuffer(bounds, buffer, list);
}

void SetCullingPlanes(SceneCullParams& params, const Plane* planes, int count)
{
    // Surplus planes are dropped from the end: 12 planes store the first 10, and a negative count
    // stores none.
    count = std::clamp(count, 0, int(kMaxCullingPlanes));
    std::copy(planes, planes + count, params.cullingPlanes);
    params.cullingPlaneCount = count;
    // Packed from the stored copy, so both forms describe the same planes. CullFrustum reads only
    // the packed form; changing cullingPlanes directly would leave it out of date.
    params.optimizedPlaneCount = PrepareOptimizedPlanes(params.cullingPlanes, count, params.optimizedPlanes);
}

bool IsShadowCasterVisible(const ShadowCasterCullRecord& record, const SceneNode& node, const AABB& bounds)
{
    // The node must have a renderer; it is used before any test.
    const BaseRenderer& renderer = *node.renderer;
    if (renderer.GetCastShadows() == 0)
        return false;
    if (record.excludeLightmapped && renderer.GetLightmapIndexInt(0) != -1)
        return false;
    if ((record.lightCullingMask & (1u << (uint32_t(node.layer) & 31))) == 0)
        return false;
    const ShadowCullData& data = *record.shadowCullData;
    const float distance = data.layerCullDistances[node.layer & 31];
    // A distance of 0 lifts the limit for this layer in both modes.
    if (distance == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.position) <= distance * distance;
    // The offset shifts the layer's distance into the plane's own term: a distance of 50 with an
    // offset of -10 gives 40.
    const Plane plane(data.planeNormal, distance + data.distanceOffset);
    return IntersectAABBPlaneBounds(bounds, &plane, 1);
}

void CullShadowCasterRange(IndexList& out, const ShadowCasterCullRecord& record, const AABB* bounds, int first, int end)
{
    int32_t count = 0;
    for (int i = first; i < end; ++i)
    {
        // The three functions below do not test these packed planes, so a caster list needs this
        // pass as well. Output is written from index 0, and out must have room for end - first
        // entries.
        if (IntersectAABBOptimizedPlanes(bounds[i], record.optimizedPlanes, record.optimizedPlaneCount))
            out.indices[count++] = i;
    }
    out.size = count;
}

void CullShadowCastersDirectional(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                  const ShadowCasterCullRecord& record)
{
    FilterIndexList(list, [&](int32_t index) { return IsShadowCasterVisible(record, nodes[index], bounds[index]); });
}

void CullShadowCastersPoint(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                            const ShadowCasterCullRecord& record)
{
    FilterIndexList(list, [&](int32_t index) {
        return IsShadowCasterVisible(record, nodes[index], bounds[index]) &&
               IntersectAABBSphere(bounds[index], record.lightSphere);
    });
}

void CullShadowCastersSpot(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                           const ShadowCasterCullRecord& record)
{
    // Projection times view takes world positions to the light's clip space; it is the same for
    // the whole list, so it is built once outside the filter.
    Matrix4x4f lightViewProjection = record.lightProjection;
    lightViewProjection *= record.lightView;
    FilterIndexList(list, [&](int32_t index) {
        if (!IsShadowCasterVisible(record, nodes[index], bounds[index]))
            return false;
        // The world box is tested first, as it spares most of the matrix work below for casters
        // clearly outside the cone.
        if (!IntersectAABBPlaneBounds(bounds[index], record.spotPlanes, record.spotPlaneCount))
            return false;
        const BaseRenderer& renderer = *nodes[index].renderer;
        // Adding the world matrix makes the extracted planes lie in the renderer's local space,
        // where its box fits more tightly. A 10 by 1 box turned 45 degrees needs a world box of
        // about 7.8 by 7.8, which can touch the cone when the renderer itself does not.
        Matrix4x4f toLightClip = lightViewProjection;
        toLightClip *= renderer.GetWorldMatrix();
        Plane localPlanes[6];
        ExtractProjectionPlanes(toLightClip, localPlanes);
        return IntersectAABBPlaneBounds(renderer.GetLocalAABB(), localPlanes, 6);
    });
}

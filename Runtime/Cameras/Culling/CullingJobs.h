#pragma once

#include <cstdint>

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Sphere.h"

struct JobFence;
struct JobRange;
class OcclusionBuffer;

// The culling jobs turn a camera's renderer lists into visible index lists on the job workers, and
// the per-renderer tests they (and the lights' shadow-caster culling) apply. Each test rewrites an
// index list in place, keeping the order.

// Schedules the cull: the occlusion query group on occlusionFence (when results use occlusion
// culling), then one group per non-empty renderer list, each depending on the occlusion fence;
// cullingFenceList completes when every visible list is final. params, results and the lists they
// name must stay untouched until then. Empty lists schedule nothing and keep size 0.
void CullSceneRenderers(JobFence& occlusionFence, JobFence& cullingFenceList, const SceneCullParams& params,
                        SceneCullResults& results);

// How many jobs share a camera's occlusion query: six when more than two workers run, else one.
int CalculateOcclusionJobCount(unsigned workerCount);
// Stores the planes (at most kMaxCullingPlanes) and their packed form in the params.
void SetCullingPlanes(SceneCullParams& params, const Plane* planes, int count);

// Moves the kept indices of each job range (range r kept keptCounts[r] at its start) together in
// range order; returns their total.
int32_t CompactJobRanges(int32_t* indices, const JobRange* ranges, const int32_t* keptCounts, unsigned rangeCount);

// Layer in the culling mask, a renderer present, no removal pending, and the LOD test.
bool IsNodeVisible(const SceneNode& node, const SceneCullParams& params);
// out receives every index in [first, end) whose node passes IsNodeVisible.
void CullNodeRange(const SceneCullParams& params, const SceneNode* nodes, int first, int end, IndexList& out);
void CullFrustum(const SceneCullParams& params, const AABB* bounds, IndexList& list);
bool IsWithinLayerCullDistance(const SceneNode& node, const AABB& bounds, const SceneCullParams& params);
void CullLayerDistances(const SceneCullParams& params, const SceneNode* nodes, const AABB* bounds, IndexList& list);
// The static renderers the occlusion query kept: the node and layer-distance tests only.
void CullOcclusionStatic(const SceneCullParams& params, const SceneNode* nodes, const AABB* bounds, IndexList& list);
// Keeps what the occlusion buffer shows; without the occlusion module the list is kept whole.
void CullOcclusionDynamic(const AABB* bounds, const OcclusionBuffer* buffer, IndexList& list);

// One light's caster test. The plane, sphere and spot fields are read by the matching functions only.
struct ShadowCasterCullRecord
{
    const ShadowCullData* shadowCullData = nullptr;
    bool excludeLightmapped = false;
    uint32_t lightCullingMask = 0xFFFFFFFFu;
    // The caster frustum, packed with PrepareOptimizedPlanes.
    const float* optimizedPlanes = nullptr;
    int32_t optimizedPlaneCount = 0;
    // Point lights.
    Sphere lightSphere = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    // Spot lights: the light's frustum planes in the world, its projection and view.
    const Plane* spotPlanes = nullptr;
    int32_t spotPlaneCount = 0;
    Matrix4x4f lightProjection;
    Matrix4x4f lightView;
};

bool IsShadowCasterVisible(const ShadowCasterCullRecord& record, const SceneNode& node, const AABB& bounds);
// out receives the indices in [first, end) whose bounds pass the record's packed planes.
void CullShadowCasterRange(IndexList& out, const ShadowCasterCullRecord& record, const AABB* bounds, int first, int end);
void CullShadowCastersDirectional(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                  const ShadowCasterCullRecord& record);
void CullShadowCastersPoint(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                            const ShadowCasterCullRecord& record);
void CullShadowCastersSpot(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                           const ShadowCasterCullRecord& record);

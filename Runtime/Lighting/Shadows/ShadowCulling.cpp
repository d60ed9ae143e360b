/*
 * Decides which renderers can cast a visible shadow for each light, and later which cascades each
 * caster belongs to. SetupShadowCullData must run first: it describes the camera's shadow range,
 * and everything else reads that description. For each shadowed light a copy of the camera's cull
 * parameters is given planes that enclose the shadow range and the space between it and the light,
 * then jobs cull every non-empty renderer list against them. The jobs keep pointers to the light's
 * cull record and to the shadow data, so both must stay in place until the record's fence has
 * completed. Plane normals point into the kept volume throughout.
 */
#include "Runtime/Lighting/Shadows/ShadowCulling.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/FrustumGeometry.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Shadows/ShadowSettings.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
enum
{
    kMinCastersPerJob = 4096,
    kMaxCasterJobs = 16
};

// Each frustum plane's outward axis in clip space.
const Vector3f kPlaneAxes[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                Vector3f(0, 1, 0), Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes around the view: left, bottom, right, top.
const int kSideCycle[4] = {kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneRight, kShadowPlaneTop};

// Without quality settings the mode is 0, which turns the shadow sphere off in
// CalculateShadowSphere. Mode 1 also selects the sphere test of ComputeCasterCascadeMasks.
int ShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
}

// A clip-space point in the world: the origin where w does not divide.
Vector3f ClipToWorld(const Matrix4x4f& clipToWorld, const Vector3f& p)
{
    const float w = clipToWorld.Get(3, 0) * p.x + clipToWorld.Get(3, 1) * p.y + clipToWorld.Get(3, 2) * p.z +
                    clipToWorld.Get(3, 3);
    // Written as a negated comparison so that a NaN w is caught as well as one near zero.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return clipToWorld.MultiplyPoint3(p) / w;
}

// One renderer list's cull, shared by all its range jobs. Each job writes only its own keptCounts
// entry and its own slice of the output, so the jobs need no lock. It must not be copied or moved
// once filled, because for spot lights record.spotPlanes points into its own spotPlanes array.
// CombineCasterRanges destroys it.
struct CasterJobData
{
    const ShadowCasterCull* cull;
    int listIndex;
    IndexList* output;
    ShadowCasterCullRecord record;
    int lightType;
    Plane spotPlanes[6];
    JobRange ranges[kMaxCasterJobs];
    int32_t keptCounts[kMaxCasterJobs];
    unsigned rangeCount;
};

void CullCasterRange(void* userData, unsigned rangeIndex)
{
    CasterJobData& data = *static_cast<CasterJobData*>(userData);
    const SceneCullParams& params = data.cull->params;
    const RendererCullList& list = params.rendererLists[data.listIndex];
    const JobRange& range = data.ranges[rangeIndex];
    // The range writes into its own part of the shared index array: a start of 4096 and a count of
    // 4096 use slots 4096 to 8191. Each later test shrinks this list in place.
    IndexList out{data.output->indices + range.start, 0, int32_t(range.count)};
    CullNodeRange(params, list.nodes, int(range.start), int(range.start + range.count), out);
    if (data.cull->casterVisibility != nullptr)
        out.size = GetIUmbra()->OcclusionCullShadowCasters(data.cull->casterVisibility, list.bounds, out);
    CullFrustum(params, list.bounds, out);
    switch (data.lightType)
    {
        case Light::kPoint:
            CullShadowCastersPoint(out, list.nodes, list.bounds, data.record);
            break;
        case Light::kSpot:
            CullShadowCastersSpot(out, list.nodes, list.bounds, data.record);
            break;
        default:
            CullShadowCastersDirectional(out, list.nodes, list.bounds, data.record);
            break;
    }
    // Runs inside the job, so the callback must tolerate being called for several ranges at once.
    if (params.customCullFunction != nullptr)
        params.customCullFunction(list.nodes, list.bounds, out, params.customCullUserData);
    data.keptCounts[rangeIndex] = out.size;
}

void CombineCasterRanges(void* userData)
{
    CasterJobData* data = static_cast<CasterJobData*>(userData);
    // Each range left its survivors at the front of its own slice; this closes the gaps and sets
    // the list's final size. It needs every range's count, so it runs as the group's combine step.
    data->output->size = CompactJobRanges(data->output->indices, data->ranges, data->keptCounts, data->rangeCount);
    data->~CasterJobData();
    ZOLVA_FREE(kMemTempJobAlloc, data);
}

// One job group per non-empty renderer list, all behind the cull's fence.
void ScheduleCasterJobs(const ActiveLight& light, const ShadowCullData& shadowData, ShadowCasterCull& cull)
{
    const SceneCullParams& params = cull.params;
    int listsToCull = 0;
    // The fence list is allocated for exactly the number of groups added below, so this count and
    // the skip in the loop must use the same test. With nothing to cull the fence is left alone
    // and the visible lists stay empty, as SetupLightCasterCullParams made them.
    for (const RendererCullList& list : params.rendererLists.lists)
        listsToCull += list.count != 0;
    if (listsToCull == 0)
        return;
    AllocateJobFenceList(cull.fence, listsToCull);
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const RendererCullList& list = params.rendererLists[k];
        if (list.count == 0)
            continue;
        void* memory = ZOLVA_MALLOC(kMemTempJobAlloc, sizeof(CasterJobData));
        CasterJobData* data = new (memory) CasterJobData();
        data->cull = &cull;
        data->listIndex = k;
        data->output = &cull.results.visibleLists[k];
        data->lightType = light.type;
        ShadowCasterCullRecord& record = data->record;
        record.shadowCullData = &shadowData;
        // A caster must be on a layer that both the light and the camera include: masks 0110 and
        // 0011 leave 0010.
        record.lightCullingMask = light.cullingMask & params.cullingMask;
        if (light.type == Light::kPoint)
            record.lightSphere = Sphere(light.position, light.range);
        else if (light.type == Light::kSpot)
        {
            const Light& component = *light.light;
            record.lightProjection.SetPerspectiveCotan(component.GetCotanHalfSpotAngle(), 1e-4f, component.GetRange());
            // The light looks along its local +Z while the projection looks along -Z, so Z is
            // flipped before the world-to-light transform is applied. The tiny near distance keeps
            // casters close to the lamp.
            record.lightView.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            record.lightView *= component.GetWorldToLocalMatrix();
            Matrix4x4f viewProjection = record.lightProjection;
            viewProjection *= record.lightView;
            ExtractProjectionPlanes(viewProjection, data->spotPlanes);
            record.spotPlanes = data->spotPlanes;
            record.spotPlaneCount = 6;
        }
        data->rangeCount = CalculateJobRanges(data->ranges, unsigned(list.count), kMinCastersPerJob);
        JobFenceList::AddJobForEach(cull.fence, &CullCasterRange, data, data->rangeCount, JobFence(),
                                    &CombineCasterRanges);
    }
    ScheduleSyncFenceList(cull.fence);
}

// When the view was culled through portals, a directional light's casters are kept only where the
// view reaches through the light's caster volume: behind a closed door they shadow nothing seen.
void QueryCasterVisibility(const ShadowCullData& data, ShadowCasterCull& cull)
{
    IUmbra* umbra = GetIUmbra();
    // The camera's own results, reached through data.cullParams: cull.params.results already
    // points at this light's caster results.
    const SceneCullResults* view = data.cullParams->results;
    if (umbra == nullptr || view == nullptr || !view->useOcclusionCulling || cull.params.occlusionData == nullptr)
        return;
    cull.casterVisibility = umbra->CreateShadowCullingBuffer(cull.params.occlusionData, kMemShadow);
    if (umbra->QueryShadowCasters(cull.casterVisibility, cull.params))
        return;
    // A view in no cell culls its casters without occlusion, as it did its renderers.
    umbra->DestroyShadowCullingBuffer(cull.casterVisibility, kMemShadow);
    cull.casterVisibility = nullptr;
}

void CullCastersOfLight(int index, const ActiveLights& lights, const ShadowCullData& data)
{
    const ActiveLight& light = lights.lights[size_t(index)];
    if (!light.hasShadows || !light.castsShadows || light.light == nullptr)
        return;
    // Added only once the light qualifies. RenderLightShadowMap looks the entry up by this same
    // index.
    ShadowCasterCull& cull = data.casterCulls->Add(index);
    SetupLightCasterCullParams(light, data, cull);
    // Must come before the jobs are scheduled, since they read casterVisibility without waiting
    // for anything.
    if (light.type == Light::kDirectional)
        QueryCasterVisibility(data, cull);
    ScheduleCasterJobs(light, data, cull);
}

bool CanCullCasters(const ShadowCullData& data)
{
    return data.casterCulls != nullptr && data.cullParams != nullptr && AreShadowsEnabled(true) &&
           data.shadowDistance > 0.0f;
}
} // namespace

// How far ahead of the camera the shadow sphere's centre lies, as a fraction of the shadow
// distance. Wide views keep it nearer: 60 degrees gives 0.4 * (1 - 60/180), about 0.27, and 180
// degrees gives 0.
float GetShadowSphereOffsetFactor(const Camera& camera)
{
    if (camera.GetOrthographic())
        return 0.4f;
    const float c = 1.0f - camera.GetFieldOfView() / 180.0f;
    if (c < 0.0f)
        return 0.0f;
    if (c > 1.0f)
        return 0.4f;
    return 0.4f * c;
}

bool CalculateShadowSphere(const Camera& camera, const Vector3f& viewDirection, Vector3f& center, float& distance)
{
    // Returns with center and distance untouched, so the caller's initial values stand.
    if (ShadowProjection() == 0)
        return false;
    float shadowDistance = 0.0f, farPlane = 0.0f;
    camera.GetShadowDistance(shadowDistance, farPlane);
    const float b = GetShadowSphereOffsetFactor(camera);
    // Offset and radius add up to the shadow distance, so the sphere ends exactly there along the
    // view. With a distance of 150 and a 60 degree view the centre is 40 ahead and the radius 110.
    // As the factor is at most 0.4, the camera itself stays inside.
    center = camera.GetPosition() + viewDirection * (b * shadowDistance);
    distance = (1.0f - b) * shadowDistance;
    return true;
}

void SetupShadowCullData(const Camera& camera, const SceneCullParams& params, Shader* replacementShader,
                         int replacementTag, ShadowCullData& data)
{
    camera.FillShadowCullData(data);
    data.camera = &camera;
    data.orthographic = camera.GetOrthographic();
    data.shadowDistanceOverFar = data.farDistance > 0.0f ? data.shadowDistance / data.farDistance : 0.0f;
    const Rectf rect = camera.GetRenderTargetRect(true);
    data.screenWidth = rect.width;
    data.screenHeight = rect.height;

    // clipToWorld must remain the inverse of cullingWorldToClip, because edge planes built from
    // one are combined with frustum planes taken from the other. The fallback below therefore
    // replaces both and leaves worldToClip as it was.
    data.cullingWorldToClip = data.worldToClip;
    Matrix4x4f::Invert_Full(data.cullingWorldToClip, data.clipToWorld);
    Vector3f corners[8];
    GetFrustumCorners(data.clipToWorld, corners);
    // A frustum whose far corners leave the rays from the view position through its near corners
    // (oblique or off-centre projections) culls with the camera's plain projection instead.
    bool plainPyramid = true;
    for (int k = 0; k < 4 && plainPyramid; ++k)
    {
        const Vector3f& nearCorner = corners[k];
        const Vector3f& farCorner = corners[k + 4];
        const Vector3f onRay = data.position + (nearCorner - data.position) * (data.farDistance / data.nearDistance);
        // The squared tolerance of 0.01 allows the far corner to miss the ray by a tenth of the
        // near-to-far edge's length.
        plainPyramid = SqrMagnitude(onRay - farCorner) <= 0.01f * SqrMagnitude(farCorner - nearCorner);
    }
    if (!plainPyramid)
    {
        data.cullingWorldToClip = camera.CalculateProjectionMatrixWithRange(data.nearDistance, data.farDistance);
        data.cullingWorldToClip *= camera.GetWorldToCameraMatrix();
        Matrix4x4f::Invert_Full(data.cullingWorldToClip, data.clipToWorld);
    }

    float farTerm = 0.0f;
    camera.CalculateCullingPlanes(data.shadowCullPlanes, data.cullingWorldToClip, farTerm, true, data.shadowDistance);

    // Stands in for no limit when the sphere is off; its square, 1e30, still fits in a float.
    float radius = 1e15f;
    data.useSphereCulling = CalculateShadowSphere(camera, data.viewDirection, data.shadowCullCenter, radius);
    data.shadowCullRadius = radius;
    data.shadowCullSquareRadius = radius * radius;

    // Only the address is kept, so params must outlive every use of data.
    data.cullParams = &params;
    data.replacementShader = replacementShader;
    data.replacementTag = replacementTag;
}

// Builds the plane that sweeps one frustum edge along the light: through the edge and parallel to
// the direction for a directional light, through the edge and the light's position otherwise.
// lightVector is thus a direction or a point depending on lightType. On false, outPlane is left
// unwritten.
bool CalculateEdgeCullPlane(bool orthographic, const Matrix4x4f& clipToWorld, const Vector3f& viewPosition,
                            int lightType, const Vector3f& lightVector, const Plane& planeA, const Plane& planeB,
                            int a, int b, int third, float nearFraction, float farFraction, Plane& outPlane)
{
    const Vector3f edgeMiddle = kPlaneAxes[a] + kPlaneAxes[b];
    // Two side planes meet in a line running along the third axis: left, bottom and far give the
    // clip points (-1, -1, -1) and (-1, -1, 1).
    const Vector3f clipEnds[2] = {edgeMiddle - kPlaneAxes[third], edgeMiddle + kPlaneAxes[third]};
    Vector3f ends[2];
    for (int k = 0; k < 2; ++k)
    {
        ends[k] = ClipToWorld(clipToWorld, clipEnds[k]);
        if (!orthographic)
        {
            // In a perspective view, edges through the camera can be cut at another depth by
            // scaling from the view position. A shadow distance of 150 with a far plane at 1000
            // moves the far end to 0.15 of its length.
            const float fraction = clipEnds[k].z < 0.0f ? nearFraction : farFraction;
            ends[k] = viewPosition + (ends[k] - viewPosition) * fraction;
        }
    }
    const Vector3f edge = ends[1] - ends[0];
    Vector3f normal = lightType == Light::kDirectional ? Cross(edge, lightVector) : Cross(lightVector - ends[0], edge);
    const float length = Magnitude(normal);
    // An edge seen end-on from the light bounds nothing.
    if (length < 0.001f)
        return false;
    normal = normal / length;
    // The cross product's sign depends on the order of the edge's ends, so the plane is turned to
    // face inward like its two neighbours.
    if (Dot(normal, planeA.normal + planeB.normal) < 0.0f)
        normal = -normal;
    outPlane = Plane(normal, -Dot(normal, ends[0]));
    return true;
}

// Encloses the frustum together with everything between it and the light. Planes that have the
// light on their inner side are kept, the others are dropped so that casters beyond them survive,
// and the silhouette between the two kinds is closed with edge planes. A light shining straight
// down on a level box keeps the floor plane and drops the ceiling. A point light well inside the
// frustum keeps all six planes and needs no edges. Returns the number written, at most
// kMaxShadowCasterPlanes.
int CalculateShadowCasterCullPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& viewPosition, int lightType, const Vector3f& lightVector,
                                    Plane outPlanes[kMaxShadowCasterPlanes], const uint8_t skip[6],
                                    float nearFraction, float farFraction)
{
    Plane planes[6];
    bool facing[6] = {};
    bool onPlane[6] = {};
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = frustumPlanes[i];
        // Skipped planes are not appended, but their facing still decides the silhouette edges.
        if (lightType == Light::kDirectional)
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
        else
        {
            // Negative outside the plane. The tolerance of 0.01 stops a light lying almost on a
            // plane from flipping between kept and dropped through rounding.
            const float s = planes[i].GetDistanceToPoint(lightVector);
            facing[i] = s > -0.01f;
            onPlane[i] = facing[i] && s < 0.01f;
            // The light just outside: the plane moves back so the light lies on it.
            if (facing[i] && s < 0.0f)
                planes[i].distance -= s;
        }
        if (facing[i] && !skip[i] && count < kMaxShadowCasterPlanes)
            outPlanes[count++] = planes[i];
    }

    auto appendEdge = [&](int a, int b, int third) {
        // An edge belongs to the silhouette only where exactly one of its planes faces the light.
        // With the light on one of the planes, the swept plane would be that same plane again.
        if (count >= kMaxShadowCasterPlanes || facing[a] == facing[b] || onPlane[a] || onPlane[b])
            return;
        Plane plane;
        if (CalculateEdgeCullPlane(orthographic, clipToWorld, viewPosition, lightType, lightVector, planes[a],
                                   planes[b], a, b, third, nearFraction, farFraction, plane))
            outPlanes[count++] = plane;
    };
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideCycle[k];
        if (!skip[a])
            appendEdge(a, kSideCycle[(k + 1) % 4], kShadowPlaneFar);
    }
    for (int end : {int(kShadowPlaneNear), int(kShadowPlaneFar)})
    {
        if (skip[end])
            continue;
        for (int k = 0; k < 4; ++k)
            appendEdge(end, kSideCycle[k], kSideCycle[(k + 1) % 4]);
    }
    return count;
}

void SetupLightCasterCullParams(const ActiveLight& light, const ShadowCullData& data, ShadowCasterCull& cull)
{
    SceneCullParams& params = cull.params;
    params = *data.cullParams;
    // The copied parameters still point at the camera's results; without this the casters would be
    // written over the view's visible lists.
    params.results = &cull.results;
    params.layerCullMode = kLayerCullNone;
    for (int k = 0; k < kRendererListCount; ++k)
    {
        dynamic_array<int32_t>& storage = cull.indices[k];
        // Room for every renderer of the list, the most that can survive. The index lists point
        // into this storage, so it must not be resized while the jobs run.
        storage.resize(params.rendererLists[k].count);
        cull.results.visibleLists[k] = IndexList{storage.data(), 0, int32_t(storage.size())};
    }
    cull.results.useOcclusionCulling = false;
    cull.results.occlusionQuery = nullptr;

    const Matrix4x4f localToWorld = light.light->GetLocalToWorldMatrix();
    const Vector3f lightZ = Normalize(localToWorld.GetAxisZ());
    const bool directional = light.type == Light::kDirectional;
    static const uint8_t kNoSkip[6] = {};
    Plane planes[kMaxShadowCasterPlanes];
    // The near edges stay on the camera's near plane, while the far ones are pulled in to the
    // shadow distance.
    const int count = CalculateShadowCasterCullPlanes(data.orthographic, data.shadowCullPlanes, data.clipToWorld,
                                                      data.position, light.type, directional ? lightZ : light.position,
                                                      planes, kNoSkip, 1.0f, data.shadowDistanceOverFar);
    SetCullingPlanes(params, planes, count);
    if (directional)
        cull.lightDirection = -lightZ;
}

void CullShadowCasters(const ActiveLights& lights, const ShadowCullData& data)
{
    if (!CanCullCasters(data))
        return;
    // Relies on directional lights filling the first numDirLights entries.
    for (int i = 0; i < lights.numDirLights; ++i)
        CullCastersOfLight(i, lights, data);
}

void CullShadowCastersForLocalLights(int first, int end, const ActiveLights& lights, const ShadowCullData& data)
{
    if (!CanCullCasters(data))
        return;
    for (int i = first; i < end; ++i)
    {
        // The range excludes end. Directional lights in it are skipped because CullShadowCasters
        // handles them.
        if (lights.lights[size_t(i)].type != Light::kDirectional)
            CullCastersOfLight(i, lights, data);
    }
}

void ComputeCasterCascadeMasks(const AABB* casterBounds, int32_t* cascadeMasks, int casterCount,
                               const ShadowCascadeInfo* cascades, int cascadeCount, const Matrix4x4f& lightRotation,
                               const Vector3f& lightDirection, const ShadowCullData& data)
{
    const bool stableFit = ShadowProjection() == 1;
    // With a single cascade and no stable fit nothing is tested and cascadeMasks is not written,
    // so the caller must have filled it.
    if (!stableFit && cascadeCount == 1)
        return;
    const Vector3f axisX = lightRotation.GetAxisX();
    const Vector3f axisY = lightRotation.GetAxisY();
    float centersX[4] = {}, centersY[4] = {};
    Plane planes[4][kMaxShadowCasterPlanes];
    int planeCounts[4] = {};
    for (int k = 0; k < cascadeCount; ++k)
    {
        const ShadowCascadeInfo& cascade = cascades[k];
        if (!cascade.valid)
            continue;
        if (stableFit)
        {
            centersX[k] = Dot(cascade.sphereCenter, axisX);
            centersY[k] = Dot(cascade.sphereCenter, axisY);
        }
        if (cascadeCount < 2)
            continue;
        // The shadow range cut to the cascade's slice.
        Plane slice[6];
        std::copy(data.shadowCullPlanes, data.shadowCullPlanes + 6, slice);
        const Vector3f nearPoint = data.position + data.viewDirection * cascade.splitNear;
        const Vector3f farPoint = data.position + data.viewDirection * cascade.splitFar;
        // Puts the near plane through the slice's start without changing its direction; the far
        // plane gets the same at the slice's end.
        slice[kShadowPlaneNear].distance = -Dot(slice[kShadowPlaneNear].normal, nearPoint);
        slice[kShadowPlaneFar].distance = -Dot(slice[kShadowPlaneFar].normal, farPoint);
        // Side planes and the two outer ends bound the whole shadow range, so only the cuts
        // between cascades tell them apart. With three cascades the first tests its far cut, the
        // middle one both cuts and the last its near cut.
        const uint8_t skip[6] = {1, 1, 1, 1, uint8_t(k == 0), uint8_t(k == cascadeCount - 1)};
        planeCounts[k] = CalculateShadowCasterCullPlanes(
            data.orthographic, slice, data.clipToWorld, data.position, Light::kDirectional, lightDirection, planes[k], skip,
            cascade.splitNear / data.nearDistance, cascade.splitFar / data.farDistance);
    }

    const int32_t allCascades = (1 << cascadeCount) - 1;
    for (int i = 0; i < casterCount; ++i)
    {
        const AABB& bounds = casterBounds[i];
        // Starts with every bit set and clears those ruled out: with four cascades, 15 becomes 13
        // for a caster that misses cascade 1. An invalid cascade is not tested, so its bit stays
        // set.
        int32_t mask = allCascades;
        for (int k = 0; k < cascadeCount; ++k)
        {
            const ShadowCascadeInfo& cascade = cascades[k];
            if (!cascade.valid)
                continue;
            if (stableFit)
            {
                // Compares caster and cascade spheres as seen along the light, ignoring depth,
                // since a caster may be any distance towards it. With radii 3 and 10 and offsets
                // 12 and 6, 180 exceeds 169 and the caster is dropped.
                const float dx = Dot(bounds.m_Center, axisX) - centersX[k];
                const float dy = Dot(bounds.m_Center, axisY) - centersY[k];
                const float reach = Magnitude(bounds.m_Extent) + cascade.sphereRadius;
                if (dx * dx + dy * dy > reach * reach)
                    mask &= ~(1 << k);
            }
            if (cascadeCount > 1 && !IntersectAABBPlaneBounds(bounds, planes[k], planeCounts[k]))
                mask &= ~(1 << k);
        }
        cascadeMasks[i] = mask;
    }
}

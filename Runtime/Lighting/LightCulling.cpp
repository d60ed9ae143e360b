/*
 * Builds the list of lights that affect one view and supplies the lighting hooks the player calls.
 * CullLights drives a run: it gathers the active lights, appends the directional ones, culls spot
 * and point lights against the view planes in parallel jobs, drops occluded ones, and appends the
 * survivors. Shadow caster culling is issued in two steps, first for the directional records and
 * then for the local ones. A local light is known throughout by its index in the gathered arrays,
 * so those must stay unchanged until the records are written.
 */
#include "Runtime/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Lighting/DeferredLightHooks.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIDebugVisualization.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/FrustumGeometry.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Shadows/LightShadowMaps.h"
#include "Runtime/Lighting/Shadows/ShadowCulling.h"
#include "Runtime/Lighting/Shadows/ShadowKeywords.h"
#include "Runtime/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Lighting/Shadows/ShadowSettings.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// kMaxLightJobs sizes the per-job arrays in CullJobData, so a job index must stay below it.
enum
{
    kMinLightsPerJob = 16,
    kMaxLightJobs = 16
};

const float kInfinity = std::numeric_limits<float>::infinity();

int LightmapKind(const Light& light)
{
    // Area lights are settled first, so they count as baked only even when IsActuallyLightmapped
    // would say no.
    if (light.GetType() == Light::kArea)
        return kLightmappingBakedOnly;
    if (!light.IsActuallyLightmapped())
        return kLightmappingRealtime;
    return light.GetLightmapping() == Light::kLightmappingRealtimeAndBaked ? kLightmappingRealtimeAndBaked
                                                                           : kLightmappingBakedOnly;
}

// The fields every record takes from its light.
ActiveLight MakeRecord(Light& light)
{
    ActiveLight record;
    record.light = &light;
    record.type = light.GetType();
    record.renderMode = light.GetRenderMode();
    record.lightmapping = LightmapKind(light);
    record.hasShadows = light.GetShadowType() != ShadowSettings::kNoShadows;
    record.shadowType = light.GetShadowType();
    record.cullingMask = light.GetCullingMask();
    // The ID test comes first, so a light with no cookie assigned skips the Resolve call. An ID
    // that no longer resolves to a texture counts as no cookie.
    record.hasCookie = light.GetCookie().GetInstanceID() != 0 && light.GetCookie().Resolve() != nullptr;
    record.position = light.GetWorldPosition();
    record.range = light.GetRange();
    record.baseImportance = LightLuminance(light);
    record.spotAngle = light.GetSpotAngle();
    record.worldToLocal = light.GetWorldToLocalMatrix();
    return record;
}

// The largest signed distance of the point outside the planes: negative inside all of them.
float SignedDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int planeCount)
{
    // With no planes the result stays at minus infinity, so CullLightRange treats every light with
    // an ordinary radius as visible.
    float distance = -kInfinity;
    for (int i = 0; i < planeCount; ++i)
        distance = std::max(distance, -planes[i].GetDistanceToPoint(point));
    return distance;
}

// Needs at least one point, since the box starts from points[0]. The result is stored as centre
// and half size: x from 2 to 6 gives centre 4 and extent 2.
AABB BoundsOfPoints(const Vector3f* points, int count)
{
    MinMaxAABB box(points[0], points[0]);
    for (int i = 1; i < count; ++i)
        box.Encapsulate(points[i]);
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// Shared by all jobs of one CullLocalLights call. The input pointers are only read. Each job
// appends to the lists in its own slot, so no locking is needed, and CombineLightRanges joins the
// slots afterwards.
struct CullJobData
{
    const GatheredLights* gathered;
    const SceneCullParams* params;
    const ShadowCullData* shadowData;
    LocalLightCullResults* results;
    JobRange ranges[kMaxLightJobs];
    dynamic_array<int32_t> visible[kMaxLightJobs];
    dynamic_array<int32_t> nearLights[kMaxLightJobs];
    dynamic_array<float> nearFades[kMaxLightJobs];
    unsigned rangeCount = 0;
};

// Sorts each light of one range into visible, near or dropped, by comparing its sphere radius r
// with the centre's distance d outside the planes. Jobs also write screenRects and screenRectFlags
// directly. That works without locks because the arrays already have their full size and each
// index belongs to one range.
void CullLightRange(void* userData, unsigned job)
{
    CullJobData& data = *static_cast<CullJobData*>(userData);
    const GatheredLights& gathered = *data.gathered;
    const SceneCullParams& params = *data.params;
    LocalLightCullResults& results = *data.results;
    const JobRange& range = data.ranges[job];
    for (size_t i = size_t(range.start); i < size_t(range.start + range.count); ++i)
    {
        const Sphere& sphere = gathered.spheres[i];
        const float d = SignedDistanceOutsidePlanes(sphere.center, params.cullingPlanes, params.cullingPlaneCount);
        const float r = sphere.radius;
        // The sphere reaches inside every plane. This is conservative: a sphere near a corner of
        // the view can pass without touching it.
        if (r > d)
        {
            data.visible[job].push_back(int32_t(i));
            const Light& light = *gathered.local[i];
            results.screenRectFlags[i] =
                ComputeLightScreenRect(*data.shadowData, light, light.GetLocalToWorldMatrix(), results.screenRects[i]) ? 1 : 0;
        }
        else if (d < 2.0f * r)
        {
            // Lights just outside the view are kept with a fade that falls from 1 at d = r towards
            // 0 at d = 2r. With r = 10 and d = 12 the fade is 0.8. Getting here requires r <= d <
            // 2r, so r is positive and the division is valid.
            data.nearLights[job].push_back(int32_t(i));
            data.nearFades[job].push_back(1.0f - (d - r) / r);
        }
    }
}

// When the view was culled through portals, a light whose volume reaches no cell the view sees
// lights nothing in it.
void OcclusionCullVisibleLights(const GatheredLights& gathered, const SceneCullParams& params,
                                LocalLightCullResults& results)
{
    // Without the module, a view result, an occlusion query or a visible light, the list is left
    // as it is. Near lights are not tested.
    IUmbra* umbra = GetIUmbra();
    const SceneCullResults* view = params.results;
    if (umbra == nullptr || view == nullptr || !view->useOcclusionCulling || view->occlusionQuery == nullptr ||
        results.visible.empty())
        return;
    // The call filters the index list in place and returns how many entries remain at its front;
    // the resize cuts off the rest.
    const int kept = umbra->OcclusionCullLights(umbra->GetQueryOcclusionBuffer(view->occlusionQuery),
                                                gathered.spheres.data(), results.visible.data(),
                                                int(results.visible.size()));
    results.visible.resize(size_t(kept));
}

// Joins the lists in job order, so the result doesn't depend on which job finished first.
// nearLights and nearFades stay parallel because both are appended slot by slot. It appends
// without clearing, so the results must start out empty.
void CombineLightRanges(void* userData)
{
    CullJobData& data = *static_cast<CullJobData*>(userData);
    LocalLightCullResults& results = *data.results;
    for (unsigned job = 0; job < data.rangeCount; ++job)
    {
        results.visible.insert(results.visible.end(), data.visible[job].begin(), data.visible[job].end());
        results.nearLights.insert(results.nearLights.end(), data.nearLights[job].begin(), data.nearLights[job].end());
        results.nearFades.insert(results.nearFades.end(), data.nearFades[job].begin(), data.nearFades[job].end());
    }
}

// Where a local light's volume lies relative to the view. Both plane flags are one-sided tests: a
// volume wholly behind the near plane also sets intersectsNear, and one wholly beyond the far
// plane sets intersectsFar.
struct LocalLightPlacement
{
    AABB bounds;
    bool intersectsNear;
    bool intersectsFar;
    // The light volume's nearest distance along the view axis.
    float nearest;
};

// Measures depth along the view direction from the view position, so s is the depth of the light's
// centre or apex. The 1.001 and 0.999 factors make both plane tests slightly generous.
LocalLightPlacement PlaceLocalLight(const Light& light, const ShadowCullData& view)
{
    const Vector3f& position = light.GetWorldPosition();
    const float range = light.GetRange();
    const float viewOffset = Dot(view.viewDirection, view.position);
    const float s = Dot(view.viewDirection, position) - viewOffset;
    LocalLightPlacement placement;
    if (light.GetType() == Light::kPoint)
    {
        placement.bounds = AABB(position, Vector3f(range, range, range));
        // The plane tests use a wider volume than nearest does. With s = 12, range 10 and a near
        // distance of 0.3, the test value is 12 - 12.7 = -0.7, so intersectsNear is set although
        // nearest is 2.
        placement.intersectsNear = view.nearDistance * 1.001f >= s - 1.27f * range;
        placement.intersectsFar = view.farDistance * 0.999f <= s + 1.27f * range;
        placement.nearest = s - range;
        return placement;
    }
    Vector3f points[5];
    GetSpotLightPyramidPoints(light.GetLocalToWorldMatrix(), points, range, light.GetCotanHalfSpotAngle());
    placement.bounds = BoundsOfPoints(points, 5);
    float minimum = kInfinity, maximum = -kInfinity;
    for (const Vector3f& point : points)
    {
        const float distance = Dot(view.viewDirection, point) - viewOffset;
        minimum = std::min(minimum, distance);
        maximum = std::max(maximum, distance);
    }
    placement.intersectsNear = view.nearDistance * 1.001f >= minimum;
    placement.intersectsFar = view.farDistance * 0.999f <= maximum;
    // The pyramid's base corners lie farther from the apex than the range, so their minimum can be
    // too close. Taking the larger of the two lower bounds corrects this: s = 20, range 10 and a
    // corner at depth 8 give 10.
    placement.nearest = std::max(s - range, minimum);
    return placement;
}

// Writes one record for a spot or point light. It appends on every path, even when the light turns
// out to be hidden, because AddLocalLights counts a record for each call.
void AppendLocalRecord(const GatheredLights& gathered, int index, bool visible, float fade, const Rectf& rect,
                       const ShadowCullData& view, ActiveLights& lights)
{
    Light& light = *gathered.local[size_t(index)];
    ActiveLight record = MakeRecord(light);
    record.lightIndex = index;
    record.offScreen = !visible;
    record.visibleOnScreen = visible;
    record.fade = fade;
    record.screenRect = visible ? rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    record.boundingSphere = gathered.spheres[size_t(index)];
    record.attenuationQuadratic = GetLightQuadraticAttenuation(light.GetRange());

    const LocalLightPlacement placement = PlaceLocalLight(light, view);
    record.worldBounds = placement.bounds;
    record.intersectsNear = placement.intersectsNear;
    record.intersectsFar = placement.intersectsFar;
    // A spot light starting beyond the far plane keeps its record but loses its screen area.
    // offScreen is not changed, so it still tells which group the record belongs to.
    if (light.GetType() == Light::kSpot && placement.nearest > view.farDistance)
    {
        record.visibleOnScreen = false;
        record.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // castsShadows only says that the volume reaches the range where shadows are drawn. Whether
    // the light has a shadow type at all is kept separately in hasShadows.
    record.castsShadows = placement.nearest < view.shadowDistance && view.shadowDistance > view.nearDistance;
    // Shadows end at the shadow sphere when the view has one, and within the view's shadow range.
    if (record.castsShadows && view.useSphereCulling)
    {
        // Two spheres touch when their centres are no farther apart than the sum of their radii.
        // Comparing squares avoids a square root: range 10 and cull radius 50 allow a squared
        // distance of up to 3600.
        const float reach = record.range + view.shadowCullRadius;
        record.castsShadows = SqrMagnitude(record.position - view.shadowCullCenter) <= reach * reach &&
                              IntersectAABBPlaneBounds(record.worldBounds, view.shadowCullPlanes, 6);
    }
    // Must follow the shadow tests above, since it depends on their final result. Such a light is
    // hidden but stays in the list.
    if (record.lightmapping == kLightmappingRealtimeAndBaked && !record.castsShadows)
    {
        record.visibleOnScreen = false;
        record.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    lights.lights.push_back(record);
}

void SetupSceneAmbient()
{
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
}

// Returns 0 when there are no render settings.
int GetSceneFogMode()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetEffectiveFogMode() : 0;
}

// Hands out an address, not a copy, so it is valid only as long as the settings keep their tables.
// Null when there are no settings.
const LightmapTables* GetSceneLightmapTables()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetTables() : nullptr;
}

const float* GetSceneAmbientProbe()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetAmbientProbe().sh : nullptr;
}
} // namespace

// Fills the arrays the rest of the culling indexes into. local, spheres and shadowFlags are
// parallel, so an entry must be added to all three or to none. The arrays are appended to, not
// cleared.
void GatherLightsForCulling(uint32_t cameraCullingMask, GatheredLights& gathered)
{
    const LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    const int count = manager->GetLightCount();
    gathered.directional.reserve(size_t(count));
    gathered.local.reserve(size_t(count));
    gathered.spheres.reserve(size_t(count));
    gathered.shadowFlags.reserve(size_t(count));
    manager->ForEach([&](const Light& constLight) {
        Light& light = const_cast<Light&>(constLight);
        if (!IsLightActiveForCamera(light, cameraCullingMask))
            return;
        const int type = light.GetType();
        if (type == Light::kDirectional)
        {
            gathered.directional.push_back(&light);
            return;
        }
        // Must come before the pushes below: later code treats every local light that isn't a
        // point light as a spot light.
        if (type != Light::kSpot && type != Light::kPoint)
        {
            ErrorStringObject("Unsupported light type", light.GetInstanceID());
            return;
        }
        // For a spot light the sphere around the apex must reach the rim of the cone's flat end,
        // not just its middle. With a half angle of 60 degrees and range 10 the radius is 10 / cos
        // 60 = 20.
        float radius = light.GetRange();
        if (type == Light::kSpot)
            radius *= light.GetInvCosHalfSpotAngle();
        gathered.local.push_back(&light);
        gathered.spheres.push_back(Sphere(light.GetWorldPosition(), radius));
        gathered.shadowFlags.push_back(light.GetShadowType() != ShadowSettings::kNoShadows ? 1 : 0);
    });
}

// Appends the main light first and then the others in gathered order. It must run before any local
// light is added, because CullLights uses numDirLights as the index of the first local record.
void AddDirectionalLights(const GatheredLights& gathered, ActiveLights& lights)
{
    Light* main = PickMainLight(gathered.directional.data(), gathered.directional.size());
    auto append = [&](Light& light) {
        ActiveLight record = MakeRecord(light);
        record.castsShadows = true;
        // A directional light has no position to cull by, so its bounds are infinite.
        record.worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(kInfinity, kInfinity, kInfinity));
        // Every bounds lies on the inner side of a plane infinitely far away.
        record.directionalPlane = Plane(Vector3f(0.0f, 0.0f, 1.0f), kInfinity);
        lights.lights.push_back(record);
        // Tests hasShadows because castsShadows is true for every directional record.
        lights.anyDirectionalShadows |= record.hasShadows;
    };
    if (main != nullptr)
    {
        append(*main);
        lights.hasMainLight = true;
    }
    // If no main light was picked, main is null, matches nothing, and all lights are appended
    // here.
    for (Light* light : gathered.directional)
    {
        if (light != main)
            append(*light);
    }
    lights.numDirLights = int32_t(gathered.directional.size());
}

// Splits the gathered local lights into ranges, culls them in jobs and waits for the result.
// Expects empty visible and near lists in results, since the combine step only appends.
void CullLocalLights(const GatheredLights& gathered, const SceneCullParams& params, const ShadowCullData& shadowData,
                     LocalLightCullResults& results)
{
    const size_t count = gathered.local.size();
    // Sized before the jobs start, because they write by index and a resize during the run would
    // move the storage under them.
    results.screenRects.resize(count);
    results.screenRectFlags.resize(count);
    std::fill(results.screenRectFlags.begin(), results.screenRectFlags.end(), uint8_t(0));
    if (count == 0)
        return;
    // On this stack: the main thread waits for the jobs below.
    CullJobData data;
    data.gathered = &gathered;
    data.params = &params;
    data.shadowData = &shadowData;
    data.results = &results;
    data.rangeCount = CalculateJobRanges(data.ranges, unsigned(count), kMinLightsPerJob);
    for (unsigned job = 0; job < data.rangeCount; ++job)
    {
        // The lists are filled inside jobs but freed on this thread, so they use the job
        // allocator. visible is reserved for the whole range, the most it can hold; the near lists
        // grow as needed.
        data.visible[job].set_memory_label(kMemTempJobAlloc);
        data.nearLights[job].set_memory_label(kMemTempJobAlloc);
        data.nearFades[job].set_memory_label(kMemTempJobAlloc);
        data.visible[job].reserve(size_t(data.ranges[job].count));
    }
    JobFence fence;
    ScheduleJobForEach(fence, &CullLightRange, &data, data.rangeCount, &CombineLightRanges);
    // The jobs point into data, so this wait must finish before the function returns.
    SyncFence(fence);
}

// Lays the records out in four consecutive groups: visible spots, visible points, off-screen
// spots, off-screen points. The counts describe these groups, so order and counts must change
// together. They don't reflect visibleOnScreen, which AppendLocalRecord may still clear.
void AddLocalLights(const GatheredLights& gathered, const LocalLightCullResults& results, const ShadowCullData& shadowData,
                    ActiveLights& lights)
{
    // Copied because the first loop adds to them while results stays const.
    dynamic_array<int32_t> nearLights(results.nearLights);
    dynamic_array<float> nearFades(results.nearFades);
    int32_t* visibleCounts[2] = {&lights.numSpotLights, &lights.numPointLights};
    int32_t* offScreenCounts[2] = {&lights.numOffScreenSpotLights, &lights.numOffScreenPointLights};
    const int types[2] = {Light::kSpot, Light::kPoint};
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int32_t index : results.visible)
        {
            if (gathered.local[size_t(index)]->GetType() != types[pass])
                continue;
            // The sphere touches the view but no usable screen rectangle was found. The light
            // moves to the off-screen group at full strength. The type check above ensures this
            // happens once per light, not once per pass.
            if (!results.screenRectFlags[size_t(index)])
            {
                nearLights.push_back(index);
                nearFades.push_back(1.0f);
                continue;
            }
            const Rectf& rect = results.screenRects[size_t(index)];
            // The rectangle is in fractions of the view, so 1e-5 is about 0.02 pixels at a width
            // of 1920. Such a light is dropped entirely, not moved to the off-screen group.
            if (rect.width <= 1e-5f || rect.height <= 1e-5f)
                continue;
            AppendLocalRecord(gathered, index, true, 1.0f, rect, shadowData, lights);
            ++*visibleCounts[pass];
        }
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t i = 0; i < nearLights.size(); ++i)
        {
            if (gathered.local[size_t(nearLights[i])]->GetType() != types[pass])
                continue;
            AppendLocalRecord(gathered, nearLights[i], false, nearFades[i], Rectf(0.0f, 0.0f, 0.0f, 0.0f), shadowData, lights);
            ++*offScreenCounts[pass];
        }
    }
}

// Encloses the light in flat polygons, clips them at the near plane and takes the bounds of what
// projects. Clipping first matters because points behind the viewer don't project to meaningful
// positions. A point light uses six quads (24 vertices) and a spot light one quad and four
// triangles (16), which the fixed arrays hold.
bool ComputeLightScreenRect(const ShadowCullData& shadowData, const Light& light, const Matrix4x4f& localToWorld, Rectf& rect)
{
    const float range = light.GetRange();
    Vector3f vertices[24];
    uint8_t counts[6];
    int polygonCount = 0;
    if (light.GetType() == Light::kPoint)
    {
        const Vector3f& c = light.GetWorldPosition();
        Vector3f corners[8];
        MinMaxAABB(c - Vector3f(range, range, range), c + Vector3f(range, range, range)).GetVertices(corners);
        // Each face as a ring of the box's corners (see MinMaxAABB::GetVertices).
        static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
        for (const auto& face : kFaces)
        {
            for (int k = 0; k < 4; ++k)
                vertices[polygonCount * 4 + k] = corners[face[k]];
            counts[polygonCount++] = 4;
        }
    }
    else
    {
        Vector3f points[5];
        GetSpotLightPyramidPoints(localToWorld, points, range, light.GetCotanHalfSpotAngle());
        int written = 0;
        for (int k = 1; k <= 4; ++k)
            vertices[written++] = points[k];
        counts[polygonCount++] = 4;
        for (int k = 1; k <= 4; ++k)
        {
            // Each side joins the apex, points[0], to two neighbouring base corners. At k = 4 the
            // index k % 4 + 1 wraps to 1 and closes the pyramid.
            vertices[written++] = points[0];
            vertices[written++] = points[k];
            vertices[written++] = points[k % 4 + 1];
            counts[polygonCount++] = 3;
        }
    }
    // The near plane pulled slightly forward, so points on it still project.
    const Vector3f& n = shadowData.viewDirection;
    const float c = Dot(n, shadowData.position) + shadowData.nearDistance;
    // The offset grows with the size of the values because float precision drops as they grow.
    // Range 10 and c = 100 give 1e-4 * 110 = 0.011.
    const Plane nearPlane(n, -(c + 1e-4f * (range + std::fabs(c))));
    // Starts inverted, so the first projected point sets both ends. If clipping leaves nothing, it
    // stays inverted and the next test catches it.
    MinMaxAABB bounds(Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity));
    ProjectedBoundsOfClippedPolygons(vertices, counts, polygonCount, nearPlane, shadowData.worldToClip, bounds);
    // Written as negated comparisons so that NaN bounds are rejected too.
    if (!(bounds.m_Min.x <= bounds.m_Max.x) || !(bounds.m_Min.y <= bounds.m_Max.y))
    {
        rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps clip coordinates from -1..1 to 0..1. An x range of -0.5 to 0.5 becomes x = 0.25 with
    // width 0.5.
    rect = Rectf((bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f, (bounds.m_Max.x - bounds.m_Min.x) * 0.5f,
                 (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
    return bounds.m_Min.x < bounds.m_Max.x || bounds.m_Min.y < bounds.m_Max.y;
}

void CullLights(const SceneCullParams& params, const ShadowCullData& shadowData, ActiveLights& lights)
{
    lights.ClearCounts();
    if (GetLightManagerPtr() == nullptr)
        return;
    GatheredLights gathered;
    GatherLightsForCulling(params.cullingMask, gathered);
    // Each gathered light yields at most one record, so this covers all appends below. Growing the
    // list later would move the directional records already passed to CullShadowCasters.
    lights.lights.reserve(gathered.directional.size() + gathered.local.size());
    AddDirectionalLights(gathered, lights);
    // The directional lights' caster jobs run on the workers alongside the local-light jobs.
    if (shadowData.casterCulls != nullptr)
        shadowData.casterCulls->Clear();
    // Runs while the list holds only directional records. Clear must come before it, as results
    // from both caster steps belong to this view.
    CullShadowCasters(lights, shadowData);
    LocalLightCullResults results;
    CullLocalLights(gathered, params, shadowData, results);
    // Must sit between culling, which fills the visible list, and AddLocalLights, which turns it
    // into records.
    OcclusionCullVisibleLights(gathered, params, results);
    AddLocalLights(gathered, results, shadowData, lights);
    // Starts at numDirLights to skip the directional records handled above.
    CullShadowCastersForLocalLights(lights.numDirLights, int(lights.lights.size()), lights, shadowData);
}

// Edits a copy of the current hook table, so entries not assigned here keep their value. Nothing
// takes effect until SetLightingHooks, which is why the deferred hooks are added before it.
void RegisterLightingPlayerHooks()
{
    LightingHooks hooks = GetLightingHooks();
    hooks.setupShadowCullData = &SetupShadowCullData;
    hooks.cullLights = &CullLights;
    hooks.setupAmbient = &SetupSceneAmbient;
    hooks.getSceneFogMode = &GetSceneFogMode;
    hooks.computeFogFactorExp2 = [](float distance) {
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? settings->ComputeFogFactorExp2(distance) : 0.0f;
    };
    hooks.getAmbientProbe = &GetSceneAmbientProbe;
    hooks.getLightmapTables = &GetSceneLightmapTables;
    hooks.buildForwardLightsBlock = &BuildForwardLightsBlock;
    hooks.setupForwardBaseLights = &SetupForwardBaseLights;
    hooks.setupForwardAddLight = &SetupForwardAddLight;
    hooks.setupVertexLights = &SetupVertexLights;
    hooks.setShadowKeywords = [](ShaderGlobalState& passState, int lightType, int shadowType, bool screenSpace,
                                 bool soft) { SetShadowKeywords(passState.keywords, lightType, shadowType, screenSpace, soft); };
    hooks.setNoShadowKeyword = [](ShaderGlobalState& passState) { SetNoShadowKeyword(passState.keywords); };
    hooks.areShadowsEnabled = [] { return AreShadowsEnabled(true); };
    hooks.isSoftShadowsEnabled = &IsSoftShadowsEnabled;
    hooks.setupShadowFade = &SetupShadowFade;
    hooks.renderLightShadowMap = &RenderLightShadowMap;
    hooks.setupShadowMapParams = &SetupShadowMapParams;
    // The cache travels as void*, so callers needn't know its type. The clear and destroy hooks
    // cast it back, so they must be given a pointer that came from this one.
    hooks.createShadowMapCache = []() -> void* { return ShadowMapCache::Create(); };
    hooks.clearShadowMapCache = [](void* cache) { static_cast<ShadowMapCache*>(cache)->Clear(); };
    hooks.destroyShadowMapCache = [](void* cache) { ShadowMapCache::Destroy(static_cast<ShadowMapCache*>(cache)); };
    hooks.setLightScissorRect = &SetLightScissorRect;
    hooks.setLightScissorEnabled = &SetLightScissorEnabled;
    hooks.renderSkybox = &RenderCameraSkybox;
    hooks.updateReflectionProbes = [] {
        if (ReflectionProbes* manager = GetReflectionProbeManager())
            manager->Update();
    };
    // Without a probe manager, out is left untouched, so the caller must give it a valid value
    // first. The same holds for getDefaultReflectionData.
    hooks.findReflectionProbes = [](const AABB& bounds, const Transform* anchor, int usage, ReflectionProbeBlendInfo& out) {
        if (const ReflectionProbes* manager = GetReflectionProbeManager())
            manager->FindProbesForObject(bounds, anchor, usage, out);
    };
    hooks.getDefaultReflectionData = [](ReflectionProbeBlendInfo& out) {
        if (const ReflectionProbes* manager = GetReflectionProbeManager())
            out = manager->GetDefaultReflectionData();
    };
    hooks.drawGIDebugView = &DrawGIDebugVisualization;
    InstallDeferredLightHooks(hooks);
    SetLightingHooks(hooks);
    SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::releaseSkyboxResources,
                                     &ReleaseSkyboxMeshes));
}

#pragma once

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Camera;
class Shader;
class OcclusionBuffer;
struct ShadowCasterCulls;

// What a camera tells the culling of its lights and of their shadow casters: where it looks from
// and along, its clip and shadow distances, its world-to-clip matrix and its layer distances. The
// camera fills it with its culling parameters; with lighting installed its shadow set-up completes
// it (frustum for the shadow range, shadow sphere), and shadow-map rendering writes the cascades.
struct ShadowCullData
{
    // Per layer: 0 = no limit.
    float layerCullDistances[kLayerCount] = {};
    bool layerCullSpherical = false;
    // The view position.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // The plane a planar layer distance is measured along, and the offset added to each distance.
    Vector3f planeNormal = Vector3f(0.0f, 0.0f, 1.0f);
    float distanceOffset = 0.0f;
    // The view direction, unit length.
    Vector3f viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    // The quality level's shadow distance, at most the far distance.
    float shadowDistance = 0.0f;
    // The camera's own world-to-clip matrix.
    Matrix4x4f worldToClip;

    // Filled by the shadow set-up; the camera is borrowed for the cull and the render after it.
    const Camera* camera = nullptr;
    bool orthographic = false;
    // The matrix casters are culled with: the camera's, or one rebuilt from its projection when the
    // frustum is not a plain pyramid from the view position; and its inverse.
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f clipToWorld;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    // The frustum cut at the shadow distance: left, right, bottom, top, near, far.
    Plane shadowCullPlanes[6] = {};
    // The sphere shadows are limited to, in use with stable-fit projection.
    Vector3f shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float shadowCullRadius = 0.0f;
    float shadowCullSquareRadius = 0.0f;
    bool useSphereCulling = false;
    float shadowDistanceOverFar = 0.0f;
    // The camera's culling parameters (renderer lists, visible lists, custom cull) and the render's
    // replacement shader and tag; borrowed for the cull.
    const SceneCullParams* cullParams = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
    // Where caster culling leaves each shadowed light's casters; null culls no casters.
    ShadowCasterCulls* casterCulls = nullptr;

    // Written by the directional shadow map of the render.
    int32_t cascadeCount = 1;
    float splitDistances[5] = {};
    float splitPercentages[5] = {};
    // Centre and squared radius per cascade.
    Vector4f splitSpheres[4] = {};
};

// One shadowed light's caster cull: the camera's culling parameters with the light's caster
// planes, and per renderer list the indices of the renderers that may throw a shadow into the
// view, final once fence completes.
struct ShadowCasterCull
{
    ShadowCasterCull();
    ~ShadowCasterCull();
    ShadowCasterCull(const ShadowCasterCull&) = delete;
    ShadowCasterCull& operator=(const ShadowCasterCull&) = delete;

    // The light's index in the view's active lights.
    int32_t activeLightIndex = -1;
    SceneCullParams params;
    // Directional lights: the way the light shines back (its -z axis).
    Vector3f lightDirection = Vector3f(0.0f, 0.0f, 0.0f);
    SceneCullResults results;
    dynamic_array<int32_t> indices[kRendererListCount];
    // With the view culled through portals, where the light's casters can be seen from (owned,
    // made by the occlusion module); null culls the casters without occlusion.
    OcclusionBuffer* casterVisibility = nullptr;
    JobFence fence;
};

// The caster culls of one camera cull, one per shadowed light; owned by the cull record, which
// waits for their jobs before it goes away. Main thread.
struct ShadowCasterCulls
{
    ShadowCasterCulls();
    ~ShadowCasterCulls();
    ShadowCasterCulls(const ShadowCasterCulls&) = delete;
    ShadowCasterCulls& operator=(const ShadowCasterCulls&) = delete;

    // A new empty cull for the light, owned here.
    ShadowCasterCull& Add(int32_t activeLightIndex);
    // Null when the light got no caster cull.
    ShadowCasterCull* Find(int32_t activeLightIndex) const;
    size_t GetCount() const { return m_Culls.size(); }
    ShadowCasterCull& Get(size_t index) const { return *m_Culls[index]; }
    void SyncFences();
    // Waits for the jobs, then frees every cull.
    void Clear();

private:
    dynamic_array<ShadowCasterCull*> m_Culls;
};

// A camera's culling parameters: what its cull record asks the culling jobs, derived from the
// camera's matrices, layer settings and the renderer lists it culls.
#include "Runtime/Cameras/Camera.h"

#include <algorithm>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/IUmbra.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"

namespace
{
// Turns a camera's state into the parameter block that the culling jobs read.
// PrepareCullingParameters drives the work: it points the block at the renderer lists, sizes the
// visible index lists, derives planes and layer distances through FillCullingParameters, fills the
// shadow data and last selects LODs. The block holds raw pointers into the cull record, the
// renderer scene and the intermediate renderers, so none of those arrays may be resized while a
// cull reads them. The LOD step needs the parameters that the plane step has written.
RendererCullList ListOf(const IntermediateRenderers& renderers)
{
    return RendererCullList{renderers.GetBoundingBoxes().data(), renderers.GetSceneNodes().data(), renderers.GetCount()};
}
} // namespace

// Reads kLayerCount floats, so the caller's array must hold that many. With planar culling a 0
// stands for the camera's far clip distance.
void Camera::SetLayerCullDistances(const float* distances)
{
    std::copy(distances, distances + kLayerCount, m_LayerCullDistances);
}

void Camera::PrepareCullingParameters(const CullRequest& request, int renderingPath, CameraCullData& cullData)
{
    SceneCullParams& params = cullData.params;
    RendererScene* scene = GetRendererScenePtr();
    // Null without a scene or without the occlusion flag, and everything to do with occlusion
    // below then stays off.
    const OcclusionData* occlusionData =
        scene != nullptr && (request.flags & kCullWithOcclusion) != 0 ? scene->GetOcclusionData() : nullptr;

    RendererCullLists& lists = params.rendererLists;
    if (scene != nullptr)
    {
        const int staticCount = scene->GetStaticCount();
        lists[kStaticRenderers] = RendererCullList{scene->GetBounds(), scene->GetNodes(), size_t(staticCount)};
        lists[kDynamicRenderers] =
            RendererCullList{scene->GetDynamicBounds(), scene->GetDynamicNodes(), size_t(scene->GetDynamicCount())};
        lists[kSceneIntermediateRenderers] = ListOf(scene->GetIntermediateRenderers());
    }
    // Set outside the scene check: these renderers belong to the camera and are culled even when
    // there is no scene.
    lists[kCameraIntermediateRenderers] = ListOf(*m_IntermediateRenderers);
    // Trees come from the terrain module; without it the list stays empty.
    cullData.treeNodes.clear();
    cullData.treeBounds.clear();
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->CollectTreeRenderers(cullData.treeNodes, cullData.treeBounds);
    lists[kTreeRenderers] = RendererCullList{cullData.treeBounds.data(), cullData.treeNodes.data(), cullData.treeNodes.size()};

    SceneCullResults& results = cullData.results;
    for (int k = 0; k < kRendererListCount; ++k)
    {
        dynamic_array<int32_t>& storage = cullData.visibleIndices[k];
        // Room for the whole list, the case where every renderer is visible. The pointers taken
        // next, here and by the occlusion query, stay good only while the storage is not resized
        // again.
        storage.resize(lists[k].count);
        results.visibleLists[k] = IndexList{storage.data(), 0, int32_t(lists[k].count)};
    }
    IUmbra* umbra = GetIUmbra();
    // A query already in the results is kept rather than replaced, so preparing the same record
    // twice does not create a second one.
    if (occlusionData != nullptr && umbra != nullptr && results.occlusionQuery == nullptr)
        results.occlusionQuery = umbra->CreateQuery(occlusionData, cullData.visibleIndices[kStaticRenderers].data(), kMemCulling);
    cullData.activeLights.ClearCounts();

    FillCullingParameters(params);

    params.results = &results;
    params.customCullFunction = nullptr;
    params.customCullUserData = nullptr;
    params.occlusionData = occlusionData;
    params.gateStates = scene != nullptr ? scene->GetGateStates() : nullptr;
    params.cullLights = (request.flags & kCullLightsAndShadowCasters) != 0;
    // Path 1 is forward rendering, which needs a light list for each object.
    params.perObjectLights = renderingPath == 1;
    params.renderingPath = renderingPath;
    results.useOcclusionCulling = occlusionData != nullptr;
    const HookTable<LightingHooks>& hooks = GetLightingHookTable();
    // The lighting hook takes over the shadow data entirely when it is set; it reads the
    // replacement shader, which Cull has stored in the record by now.
    if (hooks.IsSet(&LightingHooks::setupShadowCullData))
        hooks.Get().setupShadowCullData(*this, params, cullData.replacementShader, cullData.replacementTag,
                                        cullData.shadowCullData);
    else
        FillShadowCullData(cullData.shadowCullData);

    CollectLODData(cullData);
}

void Camera::FillShadowCullData(ShadowCullData& data) const
{
    data.position = GetPosition();
    data.viewDirection = GetForward();
    data.nearDistance = GetProjectionNear();
    GetShadowDistance(data.shadowDistance, data.farDistance);
    data.worldToClip = GetWorldToClipMatrix();
}

// Both layer modes start from the shared fill, which resets the mode to kLayerCullNone. It must
// therefore run before the mode is chosen here, or the layer distances would be switched off
// again.
void Camera::FillCullingParameters(SceneCullParams& params) const
{
    params.worldToClip = GetWorldToClipMatrix();
    params.cameraPosition = GetPosition();
    Plane planes[6];
    float farTerm = 0.0f;
    CalculateCullingPlanes(planes, params.worldToClip, farTerm, false, m_FarClip);
    FillShadowCullingParameters(params, planes, 6);

    // Spherical culling takes the distances as they are, a 0 included; no far-plane term is added.
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, params.layerCullDistances);
        params.layerCullMode = kLayerCullSpherical;
        return;
    }
    // Each layer's value is the distance term of the far plane pulled in to that layer's distance.
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        const float distance = m_LayerCullDistances[layer];
        // For a camera at z = 10 looking along +z, farTerm is 10. A layer distance of 50 gives 60,
        // so that layer ends at z = 60, while a far clip of 1000 gives 1010.
        params.layerCullDistances[layer] = farTerm + (distance != 0.0f ? distance : m_FarClip);
    }
    params.layerCullMode = kLayerCullPlanar;
}

// Takes the planes from the caller, so the same camera values can be paired with another set of
// planes. The LOD fields written here are what CollectLODData later passes on.
void Camera::FillShadowCullingParameters(SceneCullParams& params, const Plane* planes, int planeCount) const
{
    params.lodParameters.orthographic = m_Orthographic;
    params.lodParameters.position = GetPosition();
    params.lodParameters.fieldOfView = m_FieldOfView;
    params.lodParameters.orthographicSize = m_OrthographicSize;
    params.pixelHeight = int32_t(GetRenderTargetRect(true).height);
    SetCullingPlanes(params, planes, planeCount);
    params.layerCullMode = kLayerCullNone;
    params.cullingMask = m_CullingMask.m_Bits;
    params.worldToClip = GetWorldToClipMatrix();
    params.cameraPosition = GetPosition();
}

// Needs room for six planes. farOut receives the far plane's distance term without farDistance, so
// a caller can add another distance to it and get the same plane nearer or farther.
void Camera::CalculateCullingPlanes(Plane* planes, const Matrix4x4f& worldToClip, float& farOut, bool keepProjection,
                                    float farDistance) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    if (!m_ImplicitWorldToCamera && !keepProjection)
    {
        // The view matrix was set by hand, so the planes of the projection stand. An extracted
        // distance of 1010 with a farDistance of 1000 leaves 10.
        farOut = planes[kFarCullingPlane].distance - farDistance;
        return;
    }
    // The camera-to-world z axis points backwards: near faces along -z, far along +z.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    Vector3f z(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(z);
    // A camera scaled to nothing has no usable axis; the zero vector avoids dividing by zero.
    z = length > 1e-5f ? z / length : Vector3f(0.0f, 0.0f, 0.0f);
    planes[4] = Plane(-z, Dot(z, position) - m_NearClip);
    planes[kFarCullingPlane] = Plane(z, -Dot(z, position));
    farOut = planes[kFarCullingPlane].distance;
    planes[kFarCullingPlane].distance += farDistance;
}

void Camera::CollectLODData(CameraCullData& cullData) const
{
    // One selection per LOD system that applies to the camera; a system that does not gives an
    // empty table, which drops every renderer of its groups.
    dynamic_array<LODGroupManager*> systems(kMemTempAlloc);
    CollectLODSystems(this, systems, 0);
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    cullData.lodData.resize(systems.size());
    for (size_t i = 0; i < systems.size(); ++i)
    {
        cullData.lodData[i] = LODDataArray();
        if (systems[i] == nullptr)
            continue;
        cullData.lodData[i] = systems[i]->GetCameraLODData(cullData.params.lodParameters, this, deltaTime);
        systems[i]->RemoveStaleCameras();
    }
    // Taken after the loop, when the array has its final size.
    cullData.params.lodMaskTables = cullData.lodData.data();
    cullData.params.lodMaskTableCount = int32_t(cullData.lodData.size());
}

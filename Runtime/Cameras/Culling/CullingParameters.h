#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/Meshes/LOD/LODData.h"

struct AABB;
struct SceneNode;
struct SceneCullResults;
class OcclusionData;
class OcclusionQuery;

// The renderer lists a cull walks, by index.
enum RendererListIndex
{
    kStaticRenderers = 0, // the renderer scene's static range (renderers of the occlusion data)
    kDynamicRenderers = 1, // the rest of the renderer scene
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kTreeRenderers = 4, // trees of visible terrains; empty without a terrain module
    kRendererListCount = 5
};

// Parallel node and world-bounds arrays of one renderer list, borrowed from their owner for one cull.
struct RendererCullList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    size_t count = 0;
};

struct RendererCullLists
{
    RendererCullList lists[kRendererListCount];

    RendererCullList& operator[](int index) { return lists[index]; }
    const RendererCullList& operator[](int index) const { return lists[index]; }
};

// Indices into one renderer list, compacted in place by the culling tests. The storage is borrowed.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
};

// Optional extra filter of a list's surviving indices; it rewrites the list in place, keeping order.
using CustomCullFunction = void (*)(const SceneNode* nodes, const AABB* bounds, IndexList& list, void* userData);

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1, // a far-plane parallel plane at each layer's distance
    kLayerCullSpherical = 2 // distance from the camera position
};

enum
{
    kMaxCullingPlanes = 10,
    kFarCullingPlane = 5,
    kLayerCount = 32
};

// One camera's culling parameters: what the culling jobs read, and what the cull drivers tell the
// light culling. The camera fills it; nothing here owns memory.
struct SceneCullParams
{
    LODCameraParameters lodParameters;
    // Height of the camera's target rect in pixels.
    int32_t pixelHeight = 0;
    // The six frustum planes (left, right, bottom, top, near, far), then extra planes.
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int32_t cullingPlaneCount = 0;
    // The planes packed four at a time for the box test, and their padded count.
    float optimizedPlanes[((kMaxCullingPlanes + 3) / 4) * 16] = {};
    int32_t optimizedPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Per layer: 0 = no limit, else the distance (mode 2) or the far-plane distance term (mode 1).
    float layerCullDistances[kLayerCount] = {};
    int32_t layerCullMode = kLayerCullNone;
    Matrix4x4f worldToClip;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float occlusionQueryDistance = 0.0f;
    RendererCullLists rendererLists;
    // One selection per lodDataIndex; a node with a LOD mask whose system or group is not listed
    // shows no LOD level.
    const LODDataArray* lodMaskTables = nullptr;
    int32_t lodMaskTableCount = 0;
    // Per-object light lists are wanted (the forward path); lights are culled at all.
    bool perObjectLights = false;
    bool cullLights = false;
    int32_t renderingPath = 1;
    SceneCullResults* results = nullptr;
    // The scene's occlusion data when this cull uses it, else null, and its portal states.
    const OcclusionData* occlusionData = nullptr;
    const uint8_t* gateStates = nullptr;
    int32_t occlusionQueryFlags = 0;
    CustomCullFunction customCullFunction = nullptr;
    void* customCullUserData = nullptr;
};

// The visible indices of each renderer list; each list's storage holds its renderer list's count.
struct SceneCullResults
{
    IndexList visibleLists[kRendererListCount];
    // Whether list 0 comes from the occlusion query; cleared for this cull when a query fails.
    bool useOcclusionCulling = false;
    // The camera's query, whose object output is visible list 0's storage; null without occlusion.
    OcclusionQuery* occlusionQuery = nullptr;
};

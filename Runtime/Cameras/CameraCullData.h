#pragma once

#include <cstdint>

#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/SceneNode.h"

class BaseRenderer;
class Shader;

// A visible renderer as the render loops read it: a copy of its transform information, so the
// loops walk contiguous memory, its LOD cross-fade, and whether secondary lights joined its list.
struct VisibleNode
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    uint8_t hasSecondaryLights = 0;
};

// A light's index into the active lights and its importance for one renderer.
struct LightImportance
{
    int32_t lightIndex;
    float importance;
};

// One camera's cull record: built empty on the stack for each cull, filled once by Camera::Cull
// and read by the render that follows. Jobs started by the cull may still run when it returns;
// readers wait on the matching fence, and the destructor waits on all of them. Not copyable: the
// jobs hold pointers into it.
struct CameraCullData
{
    CameraCullData();
    ~CameraCullData();
    CameraCullData(const CameraCullData&) = delete;
    CameraCullData& operator=(const CameraCullData&) = delete;

    // Waits for every job the cull started.
    void SyncFences();

    JobFence occlusionFence;
    // Completes when every visible list is final.
    JobFence cullingFenceList;
    SceneCullResults results;
    // The job that turns the visible lists into visibleNodes and willRenderRenderers.
    JobFence nodeFence;
    // Lists 0 to 4 in order, indices increasing within a list.
    dynamic_array<VisibleNode> visibleNodes;
    // Visible renderers whose game object wants "OnWillRenderObject", in list order.
    dynamic_array<BaseRenderer*> willRenderRenderers;
    ActiveLights activeLights;
    // Mutable: the render loops reading a finished cull wait on it before the light lists.
    mutable JobFence lightJobFence;
    // Renderer i's lights are objectLights[objectLightOffsets[i] .. objectLightOffsets[i + 1]),
    // most important first; both stay empty when no light list was made.
    dynamic_array<LightImportance> objectLights;
    dynamic_array<int32_t> objectLightOffsets;
    SceneCullParams params;
    // The camera's view as the light culling reads it.
    ShadowCullData shadowCullData;
    // The casters of each shadowed light, what shadowCullData.casterCulls points at.
    ShadowCasterCulls shadowCasterCulls;
    // One selection per LOD system, what params.lodMaskTables points at.
    dynamic_array<LODDataArray> lodData;
    // Replacement rendering: the shader (null for none) and the tag ID keying its subshaders, -1 none.
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
    // Set once the camera's cull has run to its end; a record that was never culled renders nothing.
    bool culled = false;

    // Storage of the visible index lists, one renderer list's count each.
    dynamic_array<int32_t> visibleIndices[kRendererListCount];
    // The terrain module's tree entries, what the tree renderer list points at.
    dynamic_array<SceneNode> treeNodes;
    dynamic_array<AABB> treeBounds;
};

// Hands the visible lists to the culling jobs, builds the visible nodes, culls the lights, sends
// "OnWillRenderObject" with the renderer scene locked and starts the per-object light lists.
// Returns with only the light jobs possibly still running.
void CullScene(SceneCullParams& params, CameraCullData& cullData);
// The lights that affect the view, into cullData.activeLights. Without lights the header says so
// and nothing more happens.
void CullLights(const SceneCullParams& params, CameraCullData& cullData);

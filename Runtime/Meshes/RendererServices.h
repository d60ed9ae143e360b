#pragma once

#include "Runtime/CoreServices/Utilities/HookTable.h"

class BaseRenderer;
class Camera;
class IntermediateRenderers;
class Matrix4x4f;
struct AABB;
struct SceneNode;

// What renderers need of the renderer scene and the cameras, which sit above this library and
// install the table when they exist. Without it no renderer joins a scene and intermediate
// renderers have no list to join.
struct RendererServices
{
    // Adds the renderer and returns its handle; -1 while the scene is locked.
    int (*addRenderer)(BaseRenderer& renderer) = nullptr;
    // Removes the node at the handle (deferred by the scene while it is locked).
    void (*removeRenderer)(int handle) = nullptr;
    // The node and the world bounds at a valid handle.
    SceneNode* (*getNode)(int handle) = nullptr;
    AABB* (*getBounds)(int handle) = nullptr;
    // Queues the handle's bounds for refreshing before the next cull.
    void (*queueDirtyBounds)(int handle) = nullptr;
    // The scene-wide list of intermediate renderers and a camera's own list.
    IntermediateRenderers* (*sceneIntermediateRenderers)() = nullptr;
    IntermediateRenderers* (*cameraIntermediateRenderers)(Camera& camera) = nullptr;
    // The drawing camera's world-to-camera and camera-to-world matrices; false without one.
    bool (*getCurrentCameraMatrices)(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld) = nullptr;
    // The current quality level's "billboardsFaceCameraPosition"; false without quality settings.
    bool (*billboardsFaceCameraPosition)() = nullptr;
    // The current quality level's "blendWeights" (bones per vertex of skinned meshes); 0 without
    // quality settings.
    int (*blendWeights)() = nullptr;
};

// The table is copied; an empty one removes it. Entries left empty do nothing.
void SetRendererServices(const RendererServices& services);
const RendererServices& GetRendererServices();
// Empty until installed; for the callers whose path without an entry is not a call that does
// nothing.
const HookTable<RendererServices>& GetRendererServicesTable();

#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoops/DeferredLoopOutputs.h"
#include "Runtime/Cameras/RenderLoops/ImageFilters.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Camera;
class RenderTexture;
struct CameraCullData;

// The state that turns one camera render's cull into draw work: the camera's view at the start of
// the render and the opaque and transparent record lists, which keep their storage from render to
// render. One per camera, created with it and deleted with it; main thread.
struct RenderLoop
{
    Camera* camera = nullptr;
    // The cull of the render in progress; null between renders.
    const CameraCullData* cullResults = nullptr;
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // Distances measured along the view axis instead of from the camera's position.
    bool sortByViewDepth = false;
    // The queue range being drawn; the loops run the render manager's renderables inside it.
    int firstQueue = 0;
    int endQueue = 0;
    dynamic_array<RenderObjectData> opaqueObjects;
    dynamic_array<RenderObjectData> transparentObjects;
    // Pooled textures the path loops take during one render, by built-in target type; empty
    // between renders.
    enum
    {
        kTempTextureCount = 15
    };
    RenderTexture* tempTextures[kTempTextureCount] = {};
    // The camera's image filters and the temporaries a render draws through.
    ImageFilters imageFilters;

    // Step of RenderLoopDispatch: the camera's view, the distance rule, empty lists and slots.
    void PrepareCameraData();
    void SetTempRenderTexture(int index, RenderTexture* texture);
    // Slot 1 answers the active render texture; null out of range.
    RenderTexture* GetTempRenderTexture(int index) const;
    // Returns every slot's texture to the pool and empties the slots.
    void CleanupAfterRendering();
    ImageFilters& GetImageFilters() { return imageFilters; }
};

RenderLoop* CreateRenderLoop(Camera& camera);
// Null is accepted.
void DeleteRenderLoop(RenderLoop* loop);

// Runs the camera's opaque-only or final image filters into target (null: the back buffer), between
// camera events 12 and 13 or 18 and 19. A camera that drew straight into its target has that
// picture grabbed into the chain's source first; after the opaque-only chain the camera goes on
// drawing into the chain's output. False when a filter destroyed the camera, and the loop with it.
bool RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaqueOnly);

// Renders one culled camera view: builds the records of the visible renderers and draws the opaque
// list (clearing the camera first), the skybox and the opaque-only image filters, then the
// transparent list, through the loop of the camera's rendering path: vertex-lit for path 0 (and,
// for the opaque list, any unknown path), forward for path 1, the legacy deferred (2) or deferred
// shading (3) loop with the forward loop drawing their leftovers; the transparent list is drawn
// forward except on path 0, and added to the depth textures a deferred loop made. False when an
// opaque-only filter destroyed the camera, and the loop with it: the render stopped there.
bool RenderLoopDispatch(RenderLoop& loop, const CameraCullData& cullData);

// Draws the objects a deferred loop of path 2 or 3 left forward, without dynamic batches (on path
// 3 with the scene's fog switched off around it), and adds them to the loop's depth-normals
// texture. Nothing for an empty list.
void RenderDeferredLeftovers(int path, RenderLoop& loop, const CameraCullData& cullData,
                             const DeferredLoopOutputs& outputs, dynamic_array<RenderObjectData>& leftovers);

// Expands the cull's visible nodes into the loop's opaque and transparent records, one per
// material slot; renderers that only cast shadows give none.
void BuildRenderObjects(RenderLoop& loop, const CameraCullData& cullData);

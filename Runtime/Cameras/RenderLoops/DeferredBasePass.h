#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Camera;
class Matrix4x4f;
struct LayerStencilTable;
struct RenderLoop;
struct ShaderGlobalState;

// The walk both deferred loops draw their base pass with: each object in the sorted order with the
// passes of its shader's subshader for the path, stencil-marked with the deferred stencil value,
// batching while the applied pass, the stencil value and the material pass state stay the same.
// Objects whose shader has no subshader for the path become leftovers. Main thread, inside a
// camera render, into targets the caller made active.

// The receivers of the lights' shadows: the world bounds of every drawn or leftover object that
// receives shadows within the shadow distance; empty to start with.
struct DeferredShadowReceivers
{
    DeferredShadowReceivers();
    void Add(const AABB& bounds);
    bool IsEmpty() const;

    MinMaxAABB bounds;
    // Some leftover receives shadows within the distance.
    bool leftoversReceive = false;
};

struct DeferredBasePassSetup
{
    // Legacy deferred: the light pre-pass subshader's "PREPASSBASE" passes, reflection probes only.
    // Deferred shading: the deferred subshader's "DEFERRED" passes, with the per-object lightmap,
    // probe and reflection values, lightmap keywords and the batching rule of the shader.
    bool shading = false;
    const LayerStencilTable* stencilTable = nullptr;
};

// Draws the base pass; the leftovers are appended (storage reserved for a sixteenth of the count).
void DrawDeferredBasePass(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, const int32_t* order, size_t count,
                          const DeferredBasePassSetup& setup, dynamic_array<RenderObjectData>& leftovers,
                          DeferredShadowReceivers& receivers, ShaderGlobalState& passState);

// The subshader an object draws with on the path (Quorvel light path index): its own when
// resolved, else the one its shader keeps for the path; -1 for none.
int GetDeferredSubShader(const RenderObjectData& object, int lightingPath);

// The deferred stencil value of a drawn object (DeferredStencilBits).
uint32_t ComputeDeferredStencil(const RenderObjectData& object, bool beyondShadowDistance, const LayerStencilTable& table);
// Whether the object lies wholly beyond the shadow distance along the camera's view axis.
bool IsBeyondShadowDistance(const RenderObjectData& object, const Matrix4x4f& worldToCamera, float shadowDistance);

#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/TexEnv.h"

class GfxDevice;
class Material;
class RenderTexture;
struct RenderLoop;
struct RenderSurfaceBase;
struct ShaderGlobalState;

// The depth data the deferred loops prepare for the rest of a camera render. Every texture made
// here is pooled at the camera's pixel size, point-filtered and linear, and kept in a render-loop
// slot until the loop's clean-up. Main thread, inside a camera render.

// OpenGL ES 3 devices only: copies the camera target's depth into "Deferred Depth" (slot 5), which
// then becomes the depth source (its depth texture ID in depthTexture, depthIsSeparate set).
// Elsewhere, or without a pooled texture, the outputs stay as they are.
void ResolveDeferredDepth(GfxDevice& device, RenderLoop& loop, int depthFormat, RenderTexture*& depthSource,
                          TextureID& depthTexture, bool& depthIsSeparate);

// OpenGL ES 2.0 devices: draws the objects (in the given order) with the "PREPASSBASE" passes of
// their shaders' light pre-pass subshader into a cleared "Deferred BasePassDepth" (slot 6), which
// it returns (null without a pooled texture). Objects whose shader has no such subshader are
// skipped; nothing is batched and no stencil is marked.
RenderTexture* RenderBasePassDepth(RenderLoop& loop, const dynamic_array<RenderObjectData>& objects,
                                   const int32_t* order, size_t count, ShaderGlobalState& passState);

// Adds the objects the deferred passes could not draw to the deferred depth: into the given
// surfaces of the camera target, with their shadow-caster passes. Unless allObjects (the camera
// wants a depth texture), only shadow receivers with a shadow-caster pass are drawn.
void RenderLeftoversIntoDeferredDepth(RenderTexture* cameraTarget, const dynamic_array<RenderObjectData>& leftovers,
                                      RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects,
                                      ShaderGlobalState& passState);

// "Camera DepthNormals" (slot 4) from the deferred depth and normals through the built-in
// "Hidden/Internal-CombineDepthNormals", bound as "_CameraDepthNormalsTexture"; null, silently,
// without that shader or a pooled texture.
RenderTexture* CombineDepthNormals(RenderLoop& loop, ShaderGlobalState& passState);
// The combine material, made once (hidden, not saved) from that shader; null without it.
Material* GetCombineDepthNormalsMaterial();

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Camera;
class Material;
class RenderTexture;
class Shader;
struct ShaderGlobalState;
struct VisibleNode;

// Two light-weight ways to draw a camera's view without the forward or vertex-lit machinery,
// starting from the cull's visible nodes or from a loop's record list:
// - depth drawing: every opaque-queue (2500 or less) slot with its shader's shadow-caster pass,
//   for the camera depth texture;
// - replacement drawing: every slot with all passes of the replacement shader's subshader whose tag
//   value matches the slot's, unbatched, for the camera depth-normals texture.
// Each drawn slot becomes a draw record; records are sorted, then drawn with the render manager's
// current camera's view. Main thread, inside a camera render.

// One drawn material slot. The pointers are borrowed for the draw call.
struct DrawRecord
{
    // See MakeDrawSortKey.
    uint32_t sortKey;
    int32_t subShaderIndex;
    Material* material;
    const VisibleNode* node;
    // The replacement shader when one is given, else the material's shader.
    Shader* shader;
    int32_t materialIndex;
    uint32_t sortingKey;
    // Replacement records only; 0 in depth records.
    uint16_t sortingDistanceOrder;
};

// The packed key ascending draws sort by: bits 27-31 the subshader's low 5 bits, bits 19-26 the
// static-batch mesh id's low 8 bits, bits 9-18 the top 10 bits of the depth's bit pattern (the
// view-space z, negative in front, so nearer draws come first), bits 4-8 bits 1-5 of the
// material's instance ID.
uint32_t MakeDrawSortKey(int subShaderIndex, uint32_t staticBatchID, float depth, int materialInstanceID);

// Depth drawing; replacementShader null draws each material's own shader (tag -1: no tag).
void RenderDepthFromNodes(const VisibleNode* nodes, size_t nodeCount, Shader* replacementShader, int replacementTag,
                          ShaderGlobalState& passState);
// The records' own distance is the depth; materials are resolved again from the renderers' slots.
void RenderDepthFromList(const dynamic_array<RenderObjectData>& objects, Shader* replacementShader,
                         int replacementTag, ShaderGlobalState& passState);

// Replacement drawing; an empty tag name means no tag (every slot takes the first subshader).
// Shadows-only renderers are drawn too; a missing material is replaced by the default one.
void RenderReplacementFromNodes(const VisibleNode* nodes, size_t nodeCount, Shader* replacementShader,
                                const std::string& tagName, ShaderGlobalState& passState);
void RenderReplacementFromList(const dynamic_array<RenderObjectData>& objects, Shader* replacementShader,
                               const std::string& tagName, ShaderGlobalState& passState);

// The built-in "Hidden/Camera-DepthNormalTexture" when it is loaded and supported, else null.
Shader* GetCameraDepthNormalsShader();

// Adds objects a deferred path drew to the depth textures it produced: the depth texture (when the
// device samples depth textures, skipDepth is clear and the camera wants one), with its own depth
// buffer when depthHasOwnBuffer, else with the camera target's; and the depth-normals texture
// (when given, wanted and its shader is available), with the camera target's depth. Nothing
// without a depth texture or objects. The camera's target is set up again after each
// (cameraTargetMode: targets only, else targets and the image filters' alternate target).
void AddObjectsToCameraDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                     const dynamic_array<RenderObjectData>& objects, Shader* replacementShader,
                                     int replacementTag, bool depthHasOwnBuffer, bool skipDepth,
                                     bool cameraTargetMode, ShaderGlobalState& passState);

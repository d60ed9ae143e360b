#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"

class GfxDevice;
class GfxPropertyLookup;
class IBatchMesh;
struct ChannelAssigns;
struct DeviceBlendState;
struct GfxColorProperty;
struct GfxFloatProperty;
struct MeshBuffers;
struct Quaternionf;
struct RenderSurfaceBase;
struct Vector3f;

// Free functions between the engine's renderers and the current device (GetGfxDevice): drawing
// meshes, applying a pass's fixed-function values that may name material properties, and making
// render surfaces current. Main thread only; nothing passed in is retained.

// Draws one sub-mesh from prepared buffers; an index past the last sub-mesh (or negative) draws
// the last one. A range of no vertices draws nothing.
void DrawSubmeshBuffers(const MeshBuffers& buffers, IBatchMesh& mesh, const ChannelAssigns& channels, int subMeshIndex);
// Draws one sub-mesh with the buffers the mesh gives for the channels the pass reads;
// additionalStreams may be null. Nothing is drawn when the mesh has no index buffer for them.
void DrawMeshRaw(const ChannelAssigns& channels, IBatchMesh& mesh, int subMeshIndex, IBatchMesh* additionalStreams);
// Draws the first sub-mesh of a whole mesh. Every renderer this engine creates draws it from the
// mesh's own buffers; channelMask is the vertex channels the caller would copy.
void DrawMeshViaDynamicVBO(const ChannelAssigns& channels, IBatchMesh& mesh, uint32_t channelMask);
// Draws the sub-mesh (-1: every sub-mesh in order) under a temporary world matrix and the
// current camera's view (when a camera is current); the caller's view and world matrices are
// restored afterwards. Bit 2 of transformType inverts culling.
void DrawMeshWithMatrix(const ChannelAssigns& channels, IBatchMesh& mesh, const Matrix4x4f& world, int subMeshIndex,
                        uint32_t transformType);
void DrawMeshWithMatrixType1(const ChannelAssigns& channels, IBatchMesh& mesh, const Matrix4x4f& world,
                             int subMeshIndex);
// The world matrix is the rotation placed at position.
void DrawMeshAtMatrix(const ChannelAssigns& channels, IBatchMesh& mesh, const Vector3f& position,
                      const Quaternionf& rotation, int subMeshIndex);

// The cameras, which lie above the device, answer the view matrix of the camera being rendered;
// false when none is. Without a query no camera is current.
using CurrentCameraViewQuery = bool (*)(Matrix4x4f& worldToCamera);
void SetCurrentCameraViewQuery(CurrentCameraViewQuery query);

// Procedural draws of vertexCount vertices (instanceCount times), counted as one draw of
// vertexCount x instanceCount vertices and primitives. Instancing needs the device's support
// ("Can't do instanced Graphics.DrawProcedural" otherwise, and nothing is drawn).
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// The arguments come from the compute buffer at argsOffset; needs instancing and compute support
// ("Can't do indirect Graphics.DrawProcedural") and a buffer ("Graphics.DrawProcedural with
// invalid buffer").
void DrawProceduralIndirect(GfxPrimitiveType topology, uint32_t argsBuffer, int argsOffset);

// The unit quad a full-target copy draws in a 0..1 projection, white, at depth 0.1, with texture
// coordinates up to (uScale, vScale) on every unit; flipped vertically on request.
void DrawBlitQuad(GfxDevice& device, const ChannelAssigns& channels, bool flipVertically, float uScale, float vScale);

// flags: bit 0 colour, bit 1 depth, bit 2 stencil. The device clears when it honours the viewport
// or the viewport covers the whole target; otherwise the built-in clear shader draws a quad over
// the viewport (see ClearRenderTargetWithShader). propertySheet is the shader system's sheet for
// the clear shader's pass, or null.
void ClearRenderTarget(int flags, const float color[4], float depth, uint32_t stencil, const void* propertySheet);
// Draws the clear quad with pass (flags & 7) of the built-in clear shader; nothing without the
// shader system or a clear shader of its eight passes. Depth and stencil are the pass's to write.
void ClearRenderTargetWithShader(int flags, const float color[4], const void* propertySheet);
// The shader system, which lies above the device, applies a pass of its built-in clear shader
// with the sheet and answers the pass's channel bindings, or null when it cannot.
using ClearShaderPassApplier = const ChannelAssigns* (*)(int pass, const void* propertySheet);
void SetClearShaderPassApplier(ClearShaderPassApplier applier);

// A pass's fixed-function values. A device recording a display list receives the property
// references with `properties` and keeps them; any other device gets the values the properties
// hold now.
void ApplyBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef, const GfxPropertyLookup& properties);
void ApplyMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse, const GfxColorProperty& specular,
                   const GfxColorProperty& emissive, const GfxFloatProperty& shininess,
                   const GfxPropertyLookup& properties);
void ApplyColor(const GfxColorProperty& color, const GfxPropertyLookup& properties);
// mode: the fog mode (1 linear, 2 exponential, 3 exponential squared).
void ApplyFog(int mode, const GfxFloatProperty& start, const GfxFloatProperty& end, const GfxFloatProperty& density,
              const GfxColorProperty& color, const GfxPropertyLookup& properties);

// Makes the surfaces current on the device. Each surface's pending load and store actions go
// with it to the device and are reset to keep on the surface. colors holds colorCount surfaces
// (at most 8); depth may be null; cubeFace -1 for none; flags are passed through.
void SetRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                      int mipLevel, int cubeFace, uint32_t flags);

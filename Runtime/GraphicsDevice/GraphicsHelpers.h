#pragma once

#include <cstdint>

class GfxDevice;
class GfxPropertyLookup;
class IBatchMesh;
class Matrix4x4f;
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

/*
 * Turns requests from the renderers into calls on the current device: mesh draws, procedural
 * draws, clears, fixed-function values and render target changes. Mesh draws funnel down from the
 * matrix variants through DrawMeshRaw, which fetches the buffers, to DrawSubmeshBuffers, which
 * picks the range and issues the draw. The camera view and the clear shader are reached through
 * two file-level function pointers that higher layers install, and both paths cope with a null
 * pointer. Functions that change matrices or wireframe for a draw put the earlier state back
 * before returning.
 */
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
enum
{
    kHullProgramSlot = 4,
    kDomainProgramSlot = 5
};

CurrentCameraViewQuery s_CurrentCameraView = nullptr;
ClearShaderPassApplier s_ClearShaderPassApplier = nullptr;

// One draw of `count` vertices and primitives in the draw statistics.
void CountProceduralDraw(GfxDevice& device, int count)
{
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.drawCalls += 1;
    stats.drawRanges += 1;
    // Primitives are counted one per vertex whatever the topology, so 300 vertices add 300 to both
    // primitive counters even when they form 100 triangles.
    stats.primitives1 += count;
    stats.primitives2 += count;
    stats.vertices += count;
}

void ToArray(const Vector4f& v, float out[4])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

void ResolveColor(const GfxColorProperty& color, const GfxPropertyLookup& properties, float out[4])
{
    ToArray(ResolveColorProperty(color, properties), out);
}
}

// With three sub-meshes, index 7 and index -1 both draw sub-mesh 2. The early return for an empty
// mesh also protects the clamp, because count - 1 would wrap to a huge unsigned value.
void DrawSubmeshBuffers(const MeshBuffers& buffers, IBatchMesh& mesh, const ChannelAssigns& channels, int subMeshIndex)
{
    // A mesh without sub-meshes draws nothing, whatever its index buffer still holds.
    const int count = mesh.GetSubMeshCount();
    if (count <= 0)
        return;
    // Unsigned, so a negative index counts as past the end too.
    const int subMesh = int(std::min(uint32_t(subMeshIndex), uint32_t(count - 1)));
    GfxDevice& device = GetGfxDevice();
    // Either tessellation stage being active is enough to ask the mesh for its tessellation range,
    // so the shaders must be bound before this call.
    const bool tessellation = device.IsShaderActive(kHullProgramSlot) || device.IsShaderActive(kDomainProgramSlot);
    const DrawBuffersRange range = mesh.GetSubMeshDrawRange(subMesh, tessellation);
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                       channels);
}

void DrawMeshRaw(const ChannelAssigns& channels, IBatchMesh& mesh, int subMeshIndex, IBatchMesh* additionalStreams)
{
    MeshBuffers buffers;
    // The buffers are only inspected once the mesh reports success, so a failed fetch never lets
    // their contents reach the draw.
    if (!mesh.GetVertexBufferData(buffers, channels.sourceMap, additionalStreams) || buffers.indexBuffer == nullptr)
        return;
    DrawSubmeshBuffers(buffers, mesh, channels, subMeshIndex);
}

void DrawMeshViaDynamicVBO(const ChannelAssigns& channels, IBatchMesh& mesh, uint32_t channelMask)
{
    // Copying through the dynamic vertex buffer only pays on renderer kinds this engine never
    // creates; its OpenGL ES and Metal devices draw the mesh's own buffers.
    DrawMeshRaw(channels, mesh, 0, nullptr);
}

void DrawMeshWithMatrix(const ChannelAssigns& channels, IBatchMesh& mesh, const Matrix4x4f& world, int subMeshIndex,
                        uint32_t transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Both matrices are held by value, because the device's own are replaced below and these
    // copies are what gets restored.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f cameraView;
    // The matrix is read only when the query answers true. Otherwise the device keeps the view the
    // caller had set.
    if (s_CurrentCameraView != nullptr && s_CurrentCameraView(cameraView))
        device.SetViewMatrix(cameraView);
    device.SetWorldMatrixAndType(world, transformType);
    // -1 has to be caught here: passed further down, it would be clamped to the last sub-mesh and
    // draw only that one.
    if (subMeshIndex == -1)
    {
        for (int subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
            DrawMeshRaw(channels, mesh, subMesh, nullptr);
    }
    else
        DrawMeshRaw(channels, mesh, subMeshIndex, nullptr);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawMeshWithMatrixType1(const ChannelAssigns& channels, IBatchMesh& mesh, const Matrix4x4f& world, int subMeshIndex)
{
    DrawMeshWithMatrix(channels, mesh, world, subMeshIndex, 1);
}

void DrawMeshAtMatrix(const ChannelAssigns& channels, IBatchMesh& mesh, const Vector3f& position,
                      const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f world;
    QuaternionToMatrix4x4(rotation, world);
    // The translation goes into the fourth column after the rotation has been converted, so the
    // conversion cannot overwrite it. Position (5, 0, 2) puts 5, 0 and 2 in rows 0 to 2.
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    DrawMeshWithMatrix(channels, mesh, world, subMeshIndex, 0);
}

void SetCurrentCameraViewQuery(CurrentCameraViewQuery query)
{
    s_CurrentCameraView = query;
}

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // Instance counts below 2 skip the support check, so a plain single draw works on devices
    // without instancing.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawProcedural(topology, vertexCount, instanceCount);
    // Instances multiply the statistics: 36 vertices drawn 100 times count as one draw call with
    // 3600 vertices.
    CountProceduralDraw(device, int(int64_t(vertexCount) * instanceCount));
}

void DrawProceduralIndirect(GfxPrimitiveType topology, uint32_t argsBuffer, int argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both capabilities are required, and the checks run before the device is touched, so a
    // refused draw leaves the statistics unchanged.
    if (!caps.hasInstancing || !caps.hasCompute)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argsBuffer == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawProceduralIndirect(topology, argsBuffer, argsOffset);
    // The real vertex count sits in the arguments buffer, which is not read back here, so the
    // statistics record a count of 1.
    CountProceduralDraw(device, 1);
}

void DrawBlitQuad(GfxDevice& device, const ChannelAssigns& channels, bool flipVertically, float uScale, float vScale)
{
    // s is the vertical texture coordinate at y = 0 and t the one at y = 1. With vScale 0.5 they
    // are 0 and 0.5, and flipping swaps them while the positions stay put.
    const float s = flipVertically ? vScale : 0.0f;
    const float t = flipVertically ? 0.0f : vScale;
    // Each row holds x, y, u, v, and the rows walk round the edge of the square, as a quad
    // primitive needs; a different order could make the quad cross itself.
    const float corners[4][4] = {{0, 0, 0, s}, {0, 1, 0, t}, {1, 1, uScale, t}, {1, 0, uScale, s}};
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const float* corner : corners)
    {
        // As in OpenGL's immediate mode, attributes are set ahead of the vertex they belong to.
        // The white colour above is set once and serves all four corners.
        device.ImmediateTexCoordAll(corner[2], corner[3], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.1f);
    }
    device.ImmediateEnd();
}

void ClearRenderTarget(int flags, const float color[4], float depth, uint32_t stencil, const void* propertySheet)
{
    GfxDevice& device = GetGfxDevice();
    int viewport[4];
    device.GetViewport(viewport);
    // The viewport holds x, y, width and height. On a 1024x768 target, a viewport of 0, 0, 512,
    // 768 is not the whole target, so a device whose clear ignores the viewport would wipe the
    // other half too.
    const bool wholeTarget = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == device.GetCurrentTargetWidth() &&
                             viewport[3] == device.GetCurrentTargetHeight();
    if (GetGraphicsCaps().clearHonorsViewport || wholeTarget)
        device.Clear(flags, color, depth, stencil);
    else
        ClearRenderTargetWithShader(flags, color, propertySheet);
}

void ClearRenderTargetWithShader(int flags, const float color[4], const void* propertySheet)
{
    // The low three bits select one of passes 0 to 7, so colour plus depth (1 + 2) selects pass 3.
    // The pass is applied first, so when no bindings come back the function leaves before changing
    // wireframe or matrices.
    const ChannelAssigns* channels =
        s_ClearShaderPassApplier != nullptr ? s_ClearShaderPassApplier(flags & 7, propertySheet) : nullptr;
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // In wireframe mode the quad would be drawn as lines and leave its interior uncleared.
    device.SetWireframe(false);
    {
        // The inner block limits the lifetime of this object: it is destroyed after the quad has
        // been submitted and before wireframe is put back.
        DeviceMatrixState savedMatrices(device);
        LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateColor(color[0], color[1], color[2], color[3]);
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
    }
    device.SetWireframe(wireframe);
}

void SetClearShaderPassApplier(ClearShaderPassApplier applier)
{
    s_ClearShaderPassApplier = applier;
}

void ApplyBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef, const GfxPropertyLookup& properties)
{
    GfxDevice& device = GetGfxDevice();
    // Resolving the reference value here would freeze it into the display list, so a recording
    // device gets the property itself together with the lookup.
    if (device.IsRecording())
        device.RecordSetBlendState(state, alphaRef, properties);
    else
        device.SetBlendState(state, ResolveFloatProperty(alphaRef, properties));
}

void ApplyMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse, const GfxColorProperty& specular,
                   const GfxColorProperty& emissive, const GfxFloatProperty& shininess,
                   const GfxPropertyLookup& properties)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetMaterial(ambient, diffuse, specular, emissive, shininess, properties);
        return;
    }
    // The rows follow the parameter order of ambient, diffuse, specular and emissive, and
    // SetMaterial takes them in that same order.
    float values[4][4];
    ResolveColor(ambient, properties, values[0]);
    ResolveColor(diffuse, properties, values[1]);
    ResolveColor(specular, properties, values[2]);
    ResolveColor(emissive, properties, values[3]);
    device.SetMaterial(values[0], values[1], values[2], values[3], ResolveFloatProperty(shininess, properties));
}

void ApplyColor(const GfxColorProperty& color, const GfxPropertyLookup& properties)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetColor(color, properties);
        return;
    }
    // Reached only when not recording, so the colour is looked up now and later property changes
    // need another call to take effect.
    float value[4];
    ResolveColor(color, properties, value);
    device.SetColor(value);
}

void ApplyFog(int mode, const GfxFloatProperty& start, const GfxFloatProperty& end, const GfxFloatProperty& density,
              const GfxColorProperty& color, const GfxPropertyLookup& properties)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordEnableFog(mode, start, end, density, color, properties);
        return;
    }
    // All the values are resolved whatever the mode, so start and end are filled in even for the
    // exponential modes, and density for linear fog.
    GfxFogParams fog;
    fog.mode = mode;
    ResolveColor(color, properties, fog.color);
    fog.start = ResolveFloatProperty(start, properties);
    fog.end = ResolveFloatProperty(end, properties);
    fog.density = ResolveFloatProperty(density, properties);
    device.EnableFog(fog);
}

void SetRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                      int mipLevel, int cubeFace, uint32_t flags)
{
    // Value-initialised so that colour slots past colorCount, and the actions of null surfaces,
    // hold defined values rather than stack contents.
    RenderTargetSetup setup{};
    // Bounds the loop below to eight slots: a count of 10 becomes 8 and the extra surfaces are
    // ignored, while a negative count binds no colour surface.
    colorCount = std::clamp(colorCount, 0, 8);
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        setup.color[i] = surface;
        // A null surface still occupies its slot, so the surfaces after it keep their index.
        if (surface == nullptr)
            continue;
        // The actions must be copied before they are reset, since they apply to one bind only.
        // Binding the surface again without setting new ones keeps its contents, and a surface
        // listed twice in one call passes its pending actions only through the first slot.
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        surface->loadAction = kSurfaceLoadKeep;
        surface->storeAction = kSurfaceStoreKeep;
    }
    setup.depth = depth;
    // Depth follows the same copy-then-reset order, and a null depth leaves the actions at their
    // initial values.
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = kSurfaceLoadKeep;
        depth->storeAction = kSurfaceStoreKeep;
    }
    setup.mipLevel = mipLevel;
    setup.cubeFace = cubeFace;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

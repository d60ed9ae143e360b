/*
 * Renders one camera from its culling results. RenderLoopDispatch takes the camera's state, turns
 * the visible nodes into one record per drawable material slot, and draws the opaque list through
 * the loop chosen by the rendering path. The sky, the opaque-only image filters and the
 * transparent list follow in that order, each building on the image left by the step before. The
 * RenderLoop object carries the shared state: view matrix, sort mode, queue range, record lists
 * and temporary textures. Records point into the culling results, which must therefore stay alive
 * and unmoved while the lists are in use.
 */
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/LegacyDeferredRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
// Renderer shadow-casting mode that draws nothing but shadows.
enum
{
    kShadowsOnly = 3
};

// How many nodes ahead the records are built from starts fetching a renderer's record.
constexpr size_t kPrefetchDistance = 8;

// The square root is left out because the result only orders objects, and squaring keeps the order
// of distances.
float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The subshader to draw the slot with under a replacement shader (-1: the slot is not drawn), or
// kSubShaderUnresolved without one.
int ChooseSubShader(const CameraCullData& cullData, const Material& material, const Shader& shader)
{
    // This marker is not negative, so the slot passes the check in BuildRenderObjects that drops
    // negative subshaders.
    if (cullData.replacementShader == nullptr)
        return kSubShaderUnresolved;
    const int tag = cullData.replacementTag;
    // Without a replacement tag there is no override to look up, and -1 is passed in its place.
    return GetReplacementSubShaderIndex(shader, cullData.replacementShader, tag,
                                        tag >= 0 ? material.FindTagOverride(tag) : -1);
}

// A custom queue on the material wins even under a replacement shader. Next comes the queue of the
// replacement's chosen subshader, and last the material's own. The subshader number indexes the
// replacement shader, so it is used in that case alone.
int SlotQueue(const CameraCullData& cullData, const Material& material, int subShader)
{
    if (material.GetCustomRenderQueue() >= 0)
        return material.GetCustomRenderQueue();
    if (cullData.replacementShader != nullptr && cullData.replacementShader->GetRuntimeShader() != nullptr)
        return cullData.replacementShader->GetRuntimeShader()->GetSubShaderQueue(subShader);
    return material.GetActualRenderQueue();
}
} // namespace

// The caller owns the result and releases it with DeleteRenderLoop, which uses the same memory
// label. The camera is kept by pointer and must outlive its use by the loop.
RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = ZOLVA_NEW(RenderLoop, kMemRenderer)();
    loop->camera = &camera;
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop != nullptr)
        ZOLVA_DELETE(loop, kMemRenderer);
}

// Has to run before BuildRenderObjects, which reads the matrix, position and sort mode set here
// and appends to the lists emptied here. Temporary textures still held from an earlier render are
// released too.
void RenderLoop::PrepareCameraData()
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    switch (camera->GetTransparencySortMode())
    {
        case 2:
            sortByViewDepth = true;
            break;
        case 1:
            sortByViewDepth = false;
            break;
        default:
            // With no explicit mode the projection decides: an orthographic camera sorts by depth
            // along the view, a perspective one by distance from the camera.
            sortByViewDepth = camera->GetOrthographic();
            break;
    }
    opaqueObjects.clear();
    transparentObjects.clear();
    CleanupAfterRendering();
}

// A texture stored here is handed back to the pool by CleanupAfterRendering, so the caller must
// not release it as well. An index out of range is ignored.
void RenderLoop::SetTempRenderTexture(int index, RenderTexture* texture)
{
    if (index >= 0 && index < kTempTextureCount)
        tempTextures[index] = texture;
}

RenderTexture* RenderLoop::GetTempRenderTexture(int index) const
{
    // Index 1 is answered with whatever render texture is active at the time of the call, not with
    // the stored slot.
    if (index == 1)
        return RenderTexture::GetActive();
    return index >= 0 && index < kTempTextureCount ? tempTextures[index] : nullptr;
}

void RenderLoop::CleanupAfterRendering()
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    for (RenderTexture*& texture : tempTextures)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        // Cleared even when there is no pool, so a second cleanup finds nothing to release and no
        // stale pointer is left behind.
        texture = nullptr;
    }
}

// Runs either the opaque-only stage or the final one, framed by the matching pair of camera
// events. When the filters fail it returns false before the closing event, and the camera's target
// is left as it was.
bool RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaqueOnly)
{
    Camera& camera = *loop.camera;
    ShaderGlobalState& passState = GetShaderGlobalState();
    CommandBufferEventLists& events = camera.GetCommandBuffers();
    events.Execute(opaqueOnly ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects, passState);

    ImageFilters& filters = loop.imageFilters;
    const bool intermediate = camera.NeedsIntermediateTarget();
    const bool direct = filters.HasFilters() && camera.ShouldRenderToBackBufferDirectly(intermediate);
    if (direct)
    {
        // Drawing straight to the back buffer leaves no texture for the filters to read, so the
        // image so far is copied into one. The opaque stage needs the copy only if it has filters
        // of its own.
        RenderTexture* grab = opaqueOnly ? (filters.GetOpaqueFilters().empty() ? nullptr : filters.GetTempWithDepth())
                                         : filters.PickSourceTexture(intermediate, true);
        if (grab != nullptr)
        {
            const RectInt rect = RoundRectToPixels(camera.GetRenderTargetRect(false));
            // The copy is limited to the texture's size: a rectangle 1920 wide and a texture 1024
            // wide copy 1024 columns.
            grab->GrabPixels(rect.x, rect.y, std::min(rect.width, grab->GetDataWidth()),
                             std::min(rect.height, grab->GetDataHeight()));
            grab->CorrectVerticalTexelSize(false);
        }
    }
    if (!filters.Run(camera, target, intermediate, opaqueOnly, direct, camera.IsUsingHDR()))
        return false;
    // Without temporaries (no filters, no intermediate) the camera keeps drawing where it was.
    if (opaqueOnly && !direct)
    {
        // The transparent objects are still to be drawn after this stage, so the camera is pointed
        // at the texture picked here for them to land on the filtered image.
        if (RenderTexture* output = filters.PickSourceTexture(intermediate, false))
            camera.SetCurrentTargetTexture(output);
    }

    events.Execute(opaqueOnly ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects, passState);
    return true;
}

// Fills the opaque and transparent lists, splitting them at kQueueLastOpaque. A renderer with
// three materials can add three records, which share its distances, lightmap indices and scale bit
// but each have their own queue. It only appends; the lists are neither cleared nor sorted here.
void BuildRenderObjects(RenderLoop& loop, const CameraCullData& cullData)
{
    const Matrix4x4f& m = loop.worldToCamera;
    // Renderers mostly share their materials: what a material reference leads to (material,
    // shader, subshader and queue, none of which change while the records are made) is looked up
    // again only when the reference changes.
    struct ResolvedSlot
    {
        bool valid = false;
        InstanceID reference = 0;
        Material* material = nullptr;
        Shader* shader = nullptr;
        int subShader = -1;
        int queue = 0;
    } resolved;
    const size_t nodeCount = cullData.visibleNodes.size();
    for (size_t i = 0; i < nodeCount; ++i)
    {
        // Renderers lie apart in memory: their records are fetched some nodes ahead.
        if (i + kPrefetchDistance < nodeCount)
            cullData.visibleNodes[i + kPrefetchDistance].renderer->PrefetchRecord();
        const VisibleNode& node = cullData.visibleNodes[i];
        BaseRenderer& renderer = *node.renderer;
        if (renderer.GetCastShadows() == kShadowsOnly)
            continue;
        const Vector3f& center = node.worldAABB.m_Center;
        // Only the third row of the column-major matrix is needed for the view-space z, which is
        // negative in front of the camera.
        const float viewZ = center.x * m[2] + center.y * m[6] + center.z * m[10] + m[14];
        // Both keys grow towards zero as an object gets nearer. At 10 units straight ahead the
        // first is -10 and the second -100. The sorting bias is subtracted later, so a bias of 2
        // makes them -12 and -102, as if the object were farther away.
        const float key = loop.sortByViewDepth ? viewZ : -SquaredDistance(loop.cameraPosition, center);
        // Static index in the low half, dynamic in the high half: 2 and 0xFFFF pack to 0xFFFF0002.
        // The narrowing to 16 bits keeps the sign bits of a negative static index out of the
        // dynamic half.
        const uint32_t lightmapIndices = uint32_t(uint16_t(renderer.GetLightmapIndexInt(0))) |
                                         (uint32_t(uint16_t(renderer.GetLightmapIndexInt(1))) << 16);
        const uint16_t negativeScale = (node.transformType & 4) != 0 ? kSubShaderOddNegativeScaleBit : 0;

        const int materialCount = renderer.GetMaterialCount();
        for (int slot = 0; slot < materialCount; ++slot)
        {
            const PPtr<Material> reference = renderer.GetMaterial(slot);
            // The valid flag makes the very first slot resolve even if its reference is 0, the
            // value the cache starts with.
            if (!resolved.valid || reference.GetInstanceID() != resolved.reference)
            {
                // Resetting everything first keeps the previous material's shader, subshader and
                // queue from leaking into a lookup that stops halfway. The defaults, null and -1,
                // make the slot get skipped, and that outcome is cached as well.
                resolved = ResolvedSlot();
                resolved.valid = true;
                resolved.reference = reference.GetInstanceID();
                resolved.material = reference;
                // An empty or unresolvable reference is drawn with the default material; only when
                // that is missing too does the slot end up without a shader.
                if (resolved.material == nullptr)
                    resolved.material = Material::GetDefault();
                resolved.shader = resolved.material != nullptr ? resolved.material->GetShader() : nullptr;
                if (resolved.shader != nullptr)
                {
                    resolved.subShader = ChooseSubShader(cullData, *resolved.material, *resolved.shader);
                    if (resolved.subShader >= 0)
                        resolved.queue = SlotQueue(cullData, *resolved.material, resolved.subShader);
                }
            }
            Material* material = resolved.material;
            Shader* shader = resolved.shader;
            const int subShader = resolved.subShader;
            if (shader == nullptr || subShader < 0)
                continue;
            RenderObjectData record;
            record.material = material;
            record.queueIndex = ClampRenderQueue(resolved.queue);
            record.subsetIndex = uint16_t(renderer.GetSubsetIndex(slot));
            // The subshader and the mirrored-scale flag share 16 bits, so the number is masked
            // before the flag is added. Readers have to mask it again, as
            // MaterialPassState::FromRenderObject does.
            record.subShaderIndex = uint16_t(subShader & kSubShaderIndexMask) | negativeScale;
            record.sourceMaterialIndex = uint16_t(slot);
            record.lightmapIndices = lightmapIndices;
            record.staticBatchIndex = int32_t(renderer.GetStaticBatchMeshID());
            record.distance = key - renderer.GetSortingBias();
            record.distanceAlongView = -viewZ;
            record.visibleNode = &node;
            // The record draws with the replacement when there is one, and its subshader number
            // refers to that shader. The material's own shader served only to find the match.
            record.shader = cullData.replacementShader != nullptr ? cullData.replacementShader : shader;
            record.sortingDistanceOrder = renderer.GetDistanceSortingOrder();
            record.sortingKey = renderer.GetGlobalSortValue();
            (record.queueIndex <= kQueueLastOpaque ? loop.opaqueObjects : loop.transparentObjects).push_back(record);
        }
    }
}

// Draws what a deferred loop could not take with the forward loop, then adds the same objects to
// the camera's depth textures. It runs after the deferred loop, whose outputs tell where the depth
// lies.
void RenderDeferredLeftovers(int path, RenderLoop& loop, const CameraCullData& cullData,
                             const DeferredLoopOutputs& outputs, dynamic_array<RenderObjectData>& leftovers)
{
    if (leftovers.empty())
        return;
    // Deferred shading lights its objects without fog, so the objects drawn forward beside them
    // take none either.
    const LightingHooks& lighting = GetLightingHooks();
    // On path 2 the hook is not called, so fog stays untouched. On path 3 its result decides
    // whether fog is switched on again below, after both the draws and the depth step.
    const bool fog = path == 3 && lighting.setSceneFogEnabled(false);
    DoForwardShaderRenderLoop(loop, leftovers, true, false, true);
    AddObjectsToCameraDepthTextures(*loop.camera, outputs.depthSource, outputs.depthNormals, leftovers,
                                    cullData.replacementShader, cullData.replacementTag, outputs.depthIsSeparate, true,
                                    true, GetShaderGlobalState());
    if (fog)
        lighting.setSceneFogEnabled(true);
}

// Returns false when the opaque-only image filters fail; the sky and opaque objects have been
// drawn by then, but the transparent ones are not. The wireframe state read at the start is put
// back on both ways out.
bool RenderLoopDispatch(RenderLoop& loop, const CameraCullData& cullData)
{
    GfxDevice& device = GetGfxDevice();
    loop.cullResults = &cullData;
    const bool wireframe = device.GetWireframe();
    loop.PrepareCameraData();
    BuildRenderObjects(loop, cullData);
    device.SetSRGBWrite(GetActiveColorSpace() == 1);

    // Path 0 and unknown paths draw the opaque list lit per vertex, path 1 forward, the deferred
    // paths through their loops with the forward loop drawing what they leave. Only path 0 draws
    // the transparent list per vertex.
    const int path = loop.camera->GetRenderingPath();
    // The queue range goes with the list being drawn. The transparent range set further down
    // starts at the value this one ends with, so the two leave no gap.
    loop.firstQueue = 0;
    loop.endQueue = kQueueOpaqueEnd;
    // Only the deferred loops fill this in. On the other paths it keeps its initial values, and
    // the depth step for transparent objects at the end receives it either way.
    DeferredLoopOutputs deferred;
    if (path == 2 || path == 3)
    {
        dynamic_array<RenderObjectData> leftovers(kMemRenderer);
        if (path == 3)
            RenderDeferredShadingLoop(loop, loop.opaqueObjects, leftovers, cullData.activeLights, deferred);
        else
            RenderLegacyDeferredLoop(loop, loop.opaqueObjects, leftovers, cullData.activeLights, deferred);
        RenderDeferredLeftovers(path, loop, cullData, deferred, leftovers);
    }
    else if (path == 1)
        DoForwardShaderRenderLoop(loop, loop.opaqueObjects, true, true);
    else
        DoVertexLitRenderLoop(loop, loop.opaqueObjects, true, cullData.activeLights, true);
    // The sky fills what the opaque objects left, before anything transparent blends over it.
    if (loop.camera->GetClearFlags() == Camera::kSkybox)
    {
        ShaderGlobalState& passState = GetShaderGlobalState();
        CommandBufferEventLists& events = loop.camera->GetCommandBuffers();
        events.Execute(kCameraEventBeforeSkybox, passState);
        const LightingHooks& lighting = GetLightingHooks();
        lighting.renderSkybox(*loop.camera);
        events.Execute(kCameraEventAfterSkybox, passState);
    }
    // This has to sit between the sky and the transparent objects: the filters then see a complete
    // background but nothing blended over it, and may change the target that the transparent
    // objects are drawn into.
    if (!RenderImageFilters(loop, loop.camera->GetTargetTexture(), true))
    {
        device.SetWireframe(wireframe);
        return false;
    }
    loop.firstQueue = kQueueOpaqueEnd;
    loop.endQueue = kQueueTransparentEnd;
    if (path == 0)
        DoVertexLitRenderLoop(loop, loop.transparentObjects, false, cullData.activeLights, false);
    else
        DoForwardShaderRenderLoop(loop, loop.transparentObjects, false, false);
    AddObjectsToCameraDepthTextures(*loop.camera, deferred.depthSource, deferred.depthNormals, loop.transparentObjects,
                                    cullData.replacementShader, cullData.replacementTag, deferred.depthIsSeparate,
                                    false, false, GetShaderGlobalState());

    loop.cullResults = nullptr;
    device.SetWireframe(wireframe);
    return true;
}

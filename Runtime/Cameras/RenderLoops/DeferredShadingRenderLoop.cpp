/*
 * Renders a camera's objects with deferred shading: they are sorted and drawn into the G-buffer,
 * the depth is resolved, the lights are accumulated, and a final pass brings the result into the
 * camera target. With HDR the camera target itself is the fourth G-buffer target, so light lands
 * there directly and the final blit falls away. The G-buffer array, the stencil table and the
 * shared pass state link the stages, which must keep their order because later ones read what
 * earlier ones wrote.
 */
#include "Runtime/Cameras/RenderLoops/DeferredShadingRenderLoop.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/DeferredBasePass.h"
#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightMaterials.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightRenderer.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/Cameras/RenderLoops/DeferredObjectOrder.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    kGBufferCount = 4,
    kSlotFirstGBuffer = 10,
    kColorFormatARGB32 = 0,
    kColorFormatARGB2101010 = 8,
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
    kClearFlagsNothing = 4,
    kRenderingPathDeferredShading = 3
};

// Indexed by G-buffer target, so the order must match the targets the base pass writes.
const char* const kGBufferNames[kGBufferCount] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                  "_CameraGBufferTexture2", "_CameraGBufferTexture3"};

RenderTexture* TakeGBufferTexture(int target, RenderLoop& loop)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    if (pool == nullptr)
        return nullptr;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Targets 2 and 3 take the 10-bit format where it is supported and are linear in any case.
    // Targets 0 and 1 stay ARGB32 and are linear only when the caps report a linear G-buffer.
    const bool wide = target >= 2 && caps.supportsRenderTextureFormat[kColorFormatARGB2101010];
    const int format = wide ? int(kColorFormatARGB2101010) : int(kColorFormatARGB32);
    const int readWrite = target >= 2 || caps.hasLinearGBuffer ? TempRenderTextureManager::kReadWriteLinear
                                                               : TempRenderTextureManager::kReadWriteDefault;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, 0, format, 0, readWrite, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred GBuffer");
    texture->SetFilterMode(0);
    // The slot is filled before Create is tried, so a texture that fails to create is still held
    // by the loop for its clean-up.
    loop.SetTempRenderTexture(kSlotFirstGBuffer + target, texture);
    return texture->Create() ? texture : nullptr;
}

// The G-buffer pass: false when a target could not be had (nothing drawn).
bool DeferredShadingGBufferPass(RenderLoop& loop, RenderTexture* cameraTarget, const LayerStencilTable& table,
                                dynamic_array<RenderObjectData>& objects, const dynamic_array<int32_t>& order,
                                dynamic_array<RenderObjectData>& leftovers, DeferredShadowReceivers& receivers,
                                RenderTexture* gbuffer[kGBufferCount], bool hdr, ShaderGlobalState& passState)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertCulling(false);
    // In HDR only three textures are taken from the pool, because the camera target fills the
    // fourth place. That entry is null when the camera renders to the back buffer.
    const int created = hdr ? kGBufferCount - 1 : kGBufferCount;
    for (int i = 0; i < created; ++i)
    {
        gbuffer[i] = TakeGBufferTexture(i, loop);
        if (gbuffer[i] == nullptr)
            return false;
    }
    gbuffer[kGBufferCount - 1] = hdr ? cameraTarget : gbuffer[kGBufferCount - 1];
    const uint32_t keepViewport = hdr ? kActivateKeepViewport : 0;
    if (hdr)
    {
        // The camera target is about to collect colour as the fourth target, so it needs the
        // camera's own clear before the base pass draws into it.
        RenderTexture::SetActive(cameraTarget, 0, -1, kActivateKeepViewport);
        camera.Clear(true);
    }
    // With clear flags of nothing, the depth already in the camera target must survive: it is
    // loaded and left out of the clear below. The G-buffer colours are cleared to zero either way,
    // so loading them would be wasted.
    const bool keepDepth = camera.GetClearFlags() == kClearFlagsNothing;
    const uint32_t flags = kActivateDontLoadColor | (keepDepth ? 0u : uint32_t(kActivateDontLoadDepth)) | keepViewport;
    RenderSurfaceBase* colors[kGBufferCount];
    for (int i = 0; i < kGBufferCount; ++i)
        colors[i] = gbuffer[i] != nullptr ? gbuffer[i]->GetColorSurface() : nullptr;
    // Only the created targets are bound for the zero clear. In HDR the camera target joins
    // afterwards as the fourth, so this clear does not overwrite the colour camera.Clear has just
    // put there.
    RenderTexture::SetActiveTargets(created, colors, GetDeferredTargetDepth(cameraTarget), gbuffer[0], 0, -1, flags);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, clear, 1.0f, 0);
    if (hdr)
        RenderTexture::SetActiveTargets(kGBufferCount, colors, GetDeferredTargetDepth(cameraTarget), gbuffer[0], 0, -1, flags);
    device.SetViewMatrix(loop.worldToCamera);
    CommandBufferEventLists& events = camera.GetCommandBuffers();
    // Runs after the targets and the view matrix are set, so command buffers at this event start
    // with the G-buffer bound.
    events.Execute(kCameraEventBeforeGBuffer, passState);

    SetLightmapHDRDecodeParams(GetLightmapTables());
    DeferredBasePassSetup setup;
    setup.shading = true;
    setup.stencilTable = &table;
    DrawDeferredBasePass(loop, objects, order.data(), order.size(), setup, leftovers, receivers, passState);
    events.Execute(kCameraEventAfterGBuffer, passState);
    return true;
}

// Used without HDR only, where the light was gathered in a texture of its own. The camera target
// is cleared first and the accumulated light is then blitted over it with pass 1 of the material
// whose pass 0 draws the lights.
void DeferredShadingFinalPass(RenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* accumulation,
                              Material& material, ShaderGlobalState& passState)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertCulling(false);
    RenderTexture::SetActive(cameraTarget, 0, -1, 0);
    // Wireframe would reduce the full-screen blit to its edges, so it is off during the pass and
    // the saved flag is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // 128 equals kStencilDeferredObject (0x80), the bit that marks pixels covered by the base
    // pass.
    passState.sheet.SetFloat(FastPropertyName("_StencilNonBackground"), 128.0f);
    camera.Clear(true);
    const FastPropertyName lightBuffer("_LightBuffer");
    if (accumulation != nullptr)
        passState.sheet.SetTexture(lightBuffer, accumulation);
    else
        passState.sheet.SetTextureWithPlacement(lightBuffer, GetWhiteTexture(), 1.0f, 1.0f, 0.0f, 0.0f);
    CommandBufferEventLists& events = camera.GetCommandBuffers();
    events.Execute(kCameraEventBeforeFinalPass, passState);
    BlitWithMaterial(nullptr, cameraTarget, material, 1, false, -1, passState);
    events.Execute(kCameraEventAfterFinalPass, passState);
    device.SetWireframe(wireframe);
}

// The scope object surrounds both lighting events, so their command buffers run with the stage's
// device state, and the saved matrices return only when the function ends.
void DeferredShadingLighting(DeferredLightingStage& stage, const ActiveLights& lights, RenderTexture* normals)
{
    DeferredLightingScope scope(stage);
    if (normals != nullptr)
        stage.passState->sheet.SetTexture(FastPropertyName("_CameraNormalsTexture"), normals);
    CommandBufferEventLists& events = stage.loop->camera->GetCommandBuffers();
    events.Execute(kCameraEventBeforeLighting, *stage.passState);
    RenderDeferredLights(stage, lights);
    // Must precede the after-lighting event, so that its command buffers do not inherit the last
    // light's shadows or stencil test.
    scope.FinishLights();
    events.Execute(kCameraEventAfterLighting, *stage.passState);
}
} // namespace

void RenderDeferredShadingLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects,
                               dynamic_array<RenderObjectData>& leftovers, const ActiveLights& lights,
                               DeferredLoopOutputs& outputs)
{
    outputs = DeferredLoopOutputs();
    // Checked before BeginDeferredLoop changes any state, so this exit has nothing to undo and
    // leaves the outputs empty.
    Material* material = GetDeferredLightMaterial(kRenderingPathDeferredShading);
    if (material == nullptr)
        return;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShaderGlobalState& passState = GetShaderGlobalState();

    // The start object owns the order and the stencil table that the references below and the
    // lighting stage point to, so it has to live until the loop is done.
    DeferredLoopStart start;
    BeginDeferredLoop(loop, objects, false, start);
    const dynamic_array<int32_t>& order = start.order;
    const Vector4f fade = start.lightmapFade;
    RenderTexture* cameraTarget = start.cameraTarget;
    const LayerStencilTable& table = start.table;
    const bool hdr = camera.IsUsingHDR();
    // The base pass runs with z and w of the fade at 1; the full vector is put back before the
    // lights are drawn.
    SetBuiltinVectorParam("zolva_LightmapFade", Vector4f(fade.x, fade.y, 1.0f, 1.0f));

    DeferredShadowReceivers receivers;
    RenderTexture* gbuffer[kGBufferCount] = {};
    if (!DeferredShadingGBufferPass(loop, cameraTarget, table, objects, order, leftovers, receivers, gbuffer, hdr,
                                    passState))
    {
        // BeginDeferredLoop stopped passes from setting their own stencil state, so this exit has
        // to allow it again, just as the normal path does after lighting.
        SetPassStencilEnabled(true);
        RenderTexture::SetActive(cameraTarget, 0, -1, 0);
        return;
    }
    outputs.depthSource = gbuffer[0];
    TextureID depthTexture = cameraTarget != nullptr ? cameraTarget->GetDepthTextureID() : 0;

    const int depthMode = camera.GetDepthTextureMode();
    // The leftovers are missing from the depth the G-buffer pass wrote. They are added only when
    // something will read them there: the main light's directional shadows or a camera that asked
    // for a depth texture.
    if (caps.hasNativeDepthTexture && (MainLightCastsDirectionalShadows(lights) || (depthMode & kDepthTextureModeDepth) != 0))
    {
        RenderLeftoversIntoDeferredDepth(cameraTarget, leftovers, gbuffer[0]->GetColorSurface(), GetDeferredTargetDepth(cameraTarget),
                                         (depthMode & kDepthTextureModeDepth) != 0, passState);
        if (hdr)
            RenderTexture::SetActive(cameraTarget, 0, -1, 0);
    }
    ResolveDeferredDepth(device, loop, cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2, outputs.depthSource,
                         depthTexture, outputs.depthIsSeparate);
    // Bound after the resolve step, which is handed depthTexture, and before the lights. The back
    // buffer has no render texture to take sizes from, so it is skipped.
    if (caps.hasNativeDepthTexture && cameraTarget != nullptr)
        passState.sheet.SetTextureID(FastPropertyName("_CameraDepthTexture"), depthTexture, cameraTarget->GetDataWidth(),
                                     cameraTarget->GetDataHeight(), cameraTarget->GetTexelSizeX(),
                                     cameraTarget->GetTexelSizeY(), 1.0f, 1.0f);
    for (int i = 0; i < kGBufferCount; ++i)
    {
        // Only the fourth entry can be null at this point, when HDR renders to the back buffer.
        if (gbuffer[i] != nullptr)
            passState.sheet.SetTexture(FastPropertyName(kGBufferNames[i]), gbuffer[i]);
    }

    SetBuiltinVectorParam("zolva_LightmapFade", fade);
    DeferredLightingStage stage;
    stage.loop = &loop;
    stage.passState = &passState;
    stage.material = material;
    stage.shading = true;
    stage.hdr = hdr;
    // The G-buffer pass gathered these bounds while drawing, so the stage can be filled only after
    // it.
    stage.receiverBounds = receivers.bounds;
    stage.leftoversReceiveShadows = receivers.leftoversReceive;
    stage.lightmapFade = fade;
    stage.stencilTable = &table;
    stage.cameraTarget = cameraTarget;
    // In HDR this is the camera target, or null for the back buffer; otherwise it is the
    // accumulation texture that the final pass reads.
    stage.lightTarget = gbuffer[kGBufferCount - 1];
    DeferredShadingLighting(stage, lights, gbuffer[2]);
    // Has to wait until the lights are done, since they rely on the stencil state set by the
    // lighting stage.
    SetPassStencilEnabled(true);

    if (hdr)
    {
        // There is nothing left to blit in HDR, but command buffers attached to the final-pass
        // events still have to run.
        CommandBufferEventLists& events = camera.GetCommandBuffers();
        events.Execute(kCameraEventBeforeFinalPass, passState);
        events.Execute(kCameraEventAfterFinalPass, passState);
    }
    else
        DeferredShadingFinalPass(loop, cameraTarget, gbuffer[kGBufferCount - 1], *material, passState);

    if ((depthMode & kDepthTextureModeDepthNormals) != 0)
        outputs.depthNormals = CombineDepthNormals(loop, passState);
    // The steps above may leave other targets bound, so the camera target, view matrix and culling
    // direction are set again for whatever renders next.
    RenderTexture::SetActive(cameraTarget, 0, -1, 0);
    device.SetViewMatrix(loop.worldToCamera);
    device.SetInvertCulling(false);
}

#include "Runtime/Cameras/RenderLoops/LegacyDeferredRenderLoop.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/DeferredBasePass.h"
#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightMaterials.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightRenderer.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/Cameras/RenderLoops/DeferredObjectOrder.h"
#include "Runtime/Cameras/RenderLoops/LegacyDeferredLightBuffer.h"
#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using namespace Quorvel;

namespace
{
enum
{
    kSlotNormalsSpec = 7,
    kSlotLightBuffer = 8,
    kColorFormatARGB32 = 0,
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
    kClearFlagsNothing = 4,
    kRenderingPathLegacyDeferred = 2
};

// "Deferred NormalsSpec" with the camera target's depth, cleared and drawn with the base passes;
// null when no texture could be had (nothing drawn).
RenderTexture* LegacyDeferredBasePass(RenderLoop& loop, RenderTexture* cameraTarget, const LayerStencilTable& table,
                                      dynamic_array<RenderObjectData>& objects, const dynamic_array<int32_t>& order,
                                      dynamic_array<RenderObjectData>& leftovers, DeferredShadowReceivers& receivers,
                                      ShaderGlobalState& passState)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertCulling(false);
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    RenderTexture* normals = pool != nullptr ? pool->GetTempBuffer(-1, -1, 0, kColorFormatARGB32, 0,
                                                                   TempRenderTextureManager::kReadWriteLinear, 1)
                                             : nullptr;
    if (normals == nullptr)
        return nullptr;
    normals->SetName("Deferred NormalsSpec");
    normals->SetFilterMode(0);
    loop.SetTempRenderTexture(kSlotNormalsSpec, normals);
    if (!normals->Create())
        return nullptr;
    const bool keepDepth = camera.GetClearFlags() == kClearFlagsNothing;
    RenderSurfaceBase* color = normals->GetColorSurface();
    RenderTexture::SetActiveTargets(1, &color, GetDeferredTargetDepth(cameraTarget), normals, 0, -1,
                                    kActivateDontLoadColor | (keepDepth ? 0u : uint32_t(kActivateDontLoadDepth)));
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, clear, 1.0f, 0);
    device.SetViewMatrix(loop.worldToCamera);
    CommandBufferEventLists& events = camera.GetCommandBuffers();
    events.Execute(kCameraEventBeforeGBuffer, passState);
    DeferredBasePassSetup setup;
    setup.shading = false;
    setup.stencilTable = &table;
    DrawDeferredBasePass(loop, objects, order.data(), order.size(), setup, leftovers, receivers, passState);
    events.Execute(kCameraEventAfterGBuffer, passState);
    return normals;
}

// Draws the lights into the light buffer, which it returns: the one the first light made, else
// the fake one. Without a light material nothing happens and null comes back.
RenderTexture* LegacyDeferredLighting(DeferredLightingStage& stage, const ActiveLights& lights,
                                      RenderTexture* depthSource, TextureID depthTexture, RenderTexture* normals)
{
    if (stage.material == nullptr)
        return nullptr;
    DeferredLightingScope scope(stage);
    ShaderGlobalState& passState = *stage.passState;
    if (GetGraphicsCaps().hasNativeDepthTexture && depthSource != nullptr && normals != nullptr)
    {
        const RenderTexture* sized = stage.cameraTarget != nullptr ? stage.cameraTarget : depthSource;
        passState.sheet.SetTextureID(FastPropertyName("_CameraDepthTexture"), depthTexture, normals->GetDataWidth(),
                                     normals->GetDataHeight(), sized->GetTexelSizeX(), sized->GetTexelSizeY(), 1.0f,
                                     1.0f);
    }
    passState.sheet.SetTexture(FastPropertyName("_CameraNormalsTexture"), normals);
    CommandBufferEventLists& events = stage.loop->camera->GetCommandBuffers();
    events.Execute(kCameraEventBeforeLighting, passState);
    RenderDeferredLights(stage, lights);
    scope.FinishLights();
    SetBuiltinVectorParam("zolva_LightmapFade", Vector4f(stage.lightmapFade.x, stage.lightmapFade.y, 1.0f, 1.0f));
    RenderTexture* lightBuffer = stage.lightTarget;
    if (lightBuffer != nullptr)
        stage.loop->SetTempRenderTexture(kSlotLightBuffer, lightBuffer);
    else
        lightBuffer = MakeFakeLightBuffer(*stage.loop, stage.hdr);
    events.Execute(kCameraEventAfterLighting, passState);
    return lightBuffer;
}

void LegacyDeferredFinalPass(RenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                             dynamic_array<RenderObjectData>& objects, const dynamic_array<int32_t>& order, bool hdr,
                             ShaderGlobalState& passState)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertCulling(false);
    RenderTexture::SetActive(cameraTarget, 0, -1, 0);
    camera.Clear(true);
    const FastPropertyName lightBufferName("_LightBuffer");
    if (lightBuffer != nullptr)
        passState.sheet.SetTexture(lightBufferName, lightBuffer);
    else
        passState.sheet.SetTextureWithPlacement(lightBufferName, hdr ? GetBlackTexture() : GetWhiteTexture(), 1.0f, 1.0f,
                                                0.0f, 0.0f);
    CommandBufferEventLists& events = camera.GetCommandBuffers();
    events.Execute(kCameraEventBeforeFinalPass, passState);
    const LightmapTables& lightmaps = GetLightmapTables();
    SetLightmapHDRDecodeParams(lightmaps);
    const LightingHooks& lighting = GetLightingHooks();
    const float* ambient = lighting.getAmbientProbe();

    BatchRenderer batch;
    SHTracker sphericalHarmonics(batch);
    LightmapSTTracker lightmapST(batch);
    MaterialPassState current;
    current.lodFade = -1.0f;
    int appliedPass = -1;
    const ChannelAssigns* applied = nullptr;
    for (const int32_t index : order)
    {
        RenderObjectData& object = objects[size_t(index)];
        const int subShaderIndex = GetDeferredSubShader(object, kPathLightPrepass);
        const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        if (subShaderIndex < 0 || runtime == nullptr || size_t(subShaderIndex) >= runtime->subShaders.size())
            continue;
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        MaterialPassState state = MaterialPassState::FromRenderObject(object);
        state.subShaderIndex = subShaderIndex;
        bool force = false;
        if (MaterialPassStatesDiffer(state, current))
        {
            current = state;
            batch.Flush();
            SetLODFadeParams(device, passState, node.lodFade);
            force = true;
        }
        lightmapST.SetForRenderer(renderer, object.staticBatchIndex != 0);
        if (ambient != nullptr)
            sphericalHarmonics.Set(ambient);
        const SubShader& subShader = *runtime->subShaders[size_t(subShaderIndex)];
        for (int p = 0; p < subShader.passCount; ++p)
        {
            if (subShader.passes[size_t(p)]->state.lightMode != kLightModePrepassFinal)
                continue;
            if (p != appliedPass)
            {
                batch.Flush();
                force = true;
            }
            if (force)
            {
                SetupLightmapKeywordsAndTextures(lightmaps, passState, uint16_t(object.lightmapIndices),
                                                 uint16_t(object.lightmapIndices >> 16));
                applied = object.material->SetPassWithShader(p, object.shader, passState, subShaderIndex);
                appliedPass = p;
                force = false;
            }
            if (applied != nullptr)
                batch.Add(renderer, node.worldMatrix, uint32_t(node.transformType), object.subsetIndex, *applied);
        }
    }
    batch.Flush();
    events.Execute(kCameraEventAfterFinalPass, passState);
}
} // namespace

void RenderLegacyDeferredLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects,
                              dynamic_array<RenderObjectData>& leftovers, const ActiveLights& lights,
                              DeferredLoopOutputs& outputs)
{
    outputs = DeferredLoopOutputs();
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShaderGlobalState& passState = GetShaderGlobalState();

    DeferredLoopStart start;
    BeginDeferredLoop(loop, objects, true, start);
    const dynamic_array<int32_t>& order = start.order;
    const Vector4f fade = start.lightmapFade;
    RenderTexture* cameraTarget = start.cameraTarget;
    const LayerStencilTable& table = start.table;
    DeferredShadowReceivers receivers;

    RenderTexture* normals = LegacyDeferredBasePass(loop, cameraTarget, table, objects, order, leftovers, receivers, passState);
    outputs.depthSource = normals;
    RenderSurfaceBase* color = normals != nullptr ? normals->GetColorSurface() : nullptr;
    RenderSurfaceBase* depth = GetDeferredTargetDepth(cameraTarget);
    TextureID depthTexture = cameraTarget != nullptr ? cameraTarget->GetDepthTextureID() : 0;
    const bool es2 = device.GetRenderer() == kGfxRendererOpenGLES20;
    if (es2 && normals != nullptr)
    {
        // ES 2.0 cannot sample the shared depth buffer: the base passes draw again into a depth
        // texture of their own.
        if (RenderTexture* basePassDepth = RenderBasePassDepth(loop, objects, order.data(), order.size(), passState))
        {
            outputs.depthSource = basePassDepth;
            color = basePassDepth->GetColorSurface();
            depth = basePassDepth->GetDepthSurface();
            depthTexture = basePassDepth->GetTextureID();
            outputs.depthIsSeparate = true;
        }
    }
    const int depthMode = camera.GetDepthTextureMode();
    if (normals != nullptr && caps.hasNativeDepthTexture &&
        (MainLightCastsDirectionalShadows(lights) || (depthMode & kDepthTextureModeDepth) != 0))
        RenderLeftoversIntoDeferredDepth(cameraTarget, leftovers, color, depth, (depthMode & kDepthTextureModeDepth) != 0,
                                         passState);
    if (!es2)
        ResolveDeferredDepth(device, loop, cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2,
                             outputs.depthSource, depthTexture, outputs.depthIsSeparate);

    DeferredLightingStage stage;
    stage.loop = &loop;
    stage.passState = &passState;
    stage.material = normals != nullptr ? GetDeferredLightMaterial(kRenderingPathLegacyDeferred) : nullptr;
    stage.hdr = camera.IsUsingHDR();
    stage.receiverBounds = receivers.bounds;
    stage.leftoversReceiveShadows = receivers.leftoversReceive;
    stage.lightmapFade = fade;
    stage.stencilTable = &table;
    stage.cameraTarget = cameraTarget;
    RenderTexture* lightBuffer = LegacyDeferredLighting(stage, lights, outputs.depthSource, depthTexture, normals);
    SetPassStencilEnabled(true);

    LegacyDeferredFinalPass(loop, cameraTarget, lightBuffer, objects, order, stage.hdr, passState);
    if ((depthMode & kDepthTextureModeDepthNormals) != 0)
    {
        outputs.depthNormals = CombineDepthNormals(loop, passState);
        RenderTexture::SetActive(cameraTarget, 0, -1, 0);
    }
    device.SetViewMatrix(loop.worldToCamera);
    device.SetInvertCulling(false);
}

/*
 * Lights a deferred camera render one light at a time, on top of the depth and stencil marks left
 * by the base pass. BeginDeferredLoop sorts the objects and publishes ambient and fade values; a
 * DeferredLightingScope then prepares the stage that RenderDeferredLights works on, and
 * FinishLights clears shadow keywords and stencil. For each light, RenderDeferredLight renders a
 * shadow map if needed, may mark the light's volume in the stencil, and draws the light's geometry
 * with the stage's material. The stage is the shared state: it carries the targets, saved matrices
 * and receiver bounds from one light to the next.
 */
#include "Runtime/Cameras/RenderLoops/DeferredLightRenderer.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightData.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightGeometry.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightSetup.h"
#include "Runtime/Cameras/RenderLoops/DeferredObjectOrder.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    kSlotLightBuffer = 8,
    kColorFormatARGB32 = 0,
    kColorWriteNone = 0,
    kColorWriteRGBA = 0xF
};

// Mask bits the stencil passes test beyond the light's own.
enum : uint32_t
{
    kStencilAllBits = 0xFF
};

struct LightNames
{
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightTexture{"_LightTexture0"};
    FastPropertyName attenuation{"_LightTextureB0"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName shadowMap{"_ShadowMapTexture"};
    FastPropertyName srcBlend{"_SrcBlend"};
    FastPropertyName dstBlend{"_DstBlend"};
};

// Built on the first call and not at static initialisation, so the property names are not created
// before main has started.
const LightNames& Names()
{
    static const LightNames s_Names;
    return s_Names;
}

// Bounds with no width are not empty: a flat floor from y 0 to y 0 still counts. The negated test
// also reports bounds with a NaN as empty, since comparisons with NaN are false.
bool IsEmpty(const MinMaxAABB& bounds)
{
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}

RenderSurfaceBase* CameraDepth(const DeferredLightingStage& stage)
{
    return GetDeferredTargetDepth(stage.cameraTarget);
}

// The light target's colour with the camera target's depth, whose stencil holds the base pass's
// marks.
void ActivateLightTarget(const DeferredLightingStage& stage)
{
    // Without a light target of its own, the stage lights straight into the camera target.
    RenderTexture* target = stage.lightTarget != nullptr ? stage.lightTarget : stage.cameraTarget;
    RenderSurfaceBase* color = target != nullptr ? target->GetColorSurface() : nullptr;
    RenderTexture::SetActiveTargets(1, &color, CameraDepth(stage), target, 0, -1, 0);
}

// The legacy light buffer, made and cleared to no light when the first light is drawn.
bool CreateLightBuffer(DeferredLightingStage& stage)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    GfxDevice& device = GetGfxDevice();
    // The buffer asks for no depth of its own, because it is always used with the camera target's
    // depth.
    const int format = stage.hdr ? device.GetDefaultHDRRTFormat() : int(kColorFormatARGB32);
    RenderTexture* buffer =
        pool != nullptr ? pool->GetTempBuffer(-1, -1, 0, format, 0, TempRenderTextureManager::kReadWriteLinear, 1) : nullptr;
    if (buffer == nullptr)
        return false;
    buffer->SetName("Light Buffer");
    buffer->SetFilterMode(0);
    // On failure the buffer goes back to the pool and the stage keeps no light target, so the next
    // light tries again.
    if (!buffer->Create())
    {
        pool->ReleaseTempBuffer(buffer);
        return false;
    }
    stage.lightTarget = buffer;
    stage.loop->SetTempRenderTexture(kSlotLightBuffer, buffer);
    RenderSurfaceBase* color = buffer->GetColorSurface();
    // The old colour need not be loaded, as the clear below overwrites it.
    RenderTexture::SetActiveTargets(1, &color, CameraDepth(stage), buffer, 0, -1, kActivateDontLoadColor);
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float full[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Clears colour only: the depth and stencil belong to the camera target and the light passes
    // still need them. No light is 0 in an HDR buffer but 1 in the other format.
    device.Clear(kGfxClearColor, stage.hdr ? none : full, 1.0f, 0);
    return true;
}

// A light's shadow map for the stage's receivers, bound with its keywords; false (shadows off)
// when the light gets none. releaseAfterLight: the map is the caller's to return to the pool once
// the light is drawn (a stereo eye's own screen-space texture), not the camera cache's.
bool SetupLightShadows(DeferredLightingStage& stage, const ActiveLight& light, const DeferredLightData& data,
                       RenderTexture*& releaseAfterLight)
{
    // Without the shadow code's three entries the light is drawn unshadowed, its device state untouched.
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    if (!table.IsSet(&LightingHooks::renderLightShadowMap) || !table.IsSet(&LightingHooks::setupShadowMapParams) ||
        !table.IsSet(&LightingHooks::setShadowKeywords))
        return false;
    RenderLoop& loop = *stage.loop;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    // Shadow quality 1 forces kind 1 whatever the light asks for, and soft shadows need kind 2, so
    // that quality never gives soft shadows.
    const int kind = stage.shadowQuality == 1 ? 1 : data.shadowType;
    const bool soft = kind == 2 && lighting.isSoftShadowsEnabled();
    device.SetViewMatrix(loop.worldToCamera);
    // A stencil test left on from an earlier light must not affect the shadow map's draws.
    device.SetStencilState(stage.disabledStencil, 0);

    // The index is found by pointer distance, so light must be an element of the culling results'
    // own array; a copy would give a meaningless index.
    const int index = int(&light - loop.cullResults->activeLights.lights.data());
    Matrix4x4f worldToShadow;
    bool releaseAfterUse = false;
    RenderTexture* map = lighting.renderLightShadowMap(camera, *loop.cullResults, index, stage.receiverBounds, soft,
                                                       *stage.passState, worldToShadow, releaseAfterUse);
    bool shadowed = false;
    if (map != nullptr)
    {
        // Passed on only when the map is the caller's to release.
        if (releaseAfterUse)
            releaseAfterLight = map;
        float shadowDistance = 0.0f;
        float fadeDistance = 0.0f;
        lighting.setupShadowFade(camera, shadowDistance, fadeDistance);
        lighting.setupShadowMapParams(camera, light, map, worldToShadow, shadowDistance, fadeDistance);
        const bool screenSpace = data.type == kDeferredDirectionalLight && GetGraphicsCaps().hasShadowCollectorPass;
        lighting.setShadowKeywords(*stage.passState, data.type, kind, screenSpace, soft);
        stage.material->SetTexture(Names().shadowMap, map);
        shadowed = true;
    }
    // The map took the target, the viewport and the matrices.
    ActivateLightTarget(stage);
    // These steps run even when no map came back, because the hook may have changed the device
    // before giving up. The clip planes are updated after the matrices they are derived from.
    device.SetProjectionMatrix(stage.savedProjection);
    device.SetViewMatrix(stage.savedView);
    UpdateDeviceCameraClipPlanes(device);
    device.SetInvertCulling(false);
    return shadowed;
}

// Null means that the pass could not be applied, and callers must then not draw.
const ChannelAssigns* ApplyActivePass(Material& material, int pass, ShaderGlobalState& passState)
{
    const Shader* shader = material.GetShader();
    return shader != nullptr ? material.SetPass(pass, passState, shader->GetActiveSubShaderIndex()) : nullptr;
}

// The depth-fail test inverts the volume bit, so a pixel ends up marked only if its surface lies
// within the volume. Seen from outside, a surface inside fails against the back face alone and is
// inverted once, giving 1; a surface in front of the volume fails against both faces and returns
// to 0; one behind it fails neither. The write mask protects the base pass's bits.
const DeviceStencilState* MarkingStencilState(uint32_t excludedBits)
{
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = kStencilAllBits;
    stencil.writeMask = kStencilLightVolume;
    // With excluded bits, a pixel whose whole stencil value equals the reference fails the stencil
    // test and so never reaches the inversion. Without them, no pixel is ruled out.
    stencil.stencilFuncFront = stencil.stencilFuncBack = excludedBits != 0 ? kFuncNotEqual : kFuncAlways;
    stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = kStencilOpInvert;
    return GetGfxDevice().CreateStencilState(stencil);
}

// Lights only pixels whose masked stencil equals the reference. For a marked light, the write mask
// lets only the volume bit change, and that bit is zeroed on a stencil or depth failure too, so a
// pixel that ends up unlit does not keep its mark for the next light.
const DeviceStencilState* LightStencilState(uint32_t readMask, bool marked)
{
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = uint8_t(readMask);
    stencil.writeMask = uint8_t(marked ? uint32_t(kStencilLightVolume) : uint32_t(kStencilAllBits));
    stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncEqual;
    if (marked)
    {
        // The pass clears the mark as it lights.
        stencil.stencilPassOpFront = stencil.stencilFailOpFront = stencil.stencilZFailOpFront = kStencilOpZero;
        stencil.stencilPassOpBack = stencil.stencilFailOpBack = stencil.stencilZFailOpBack = kStencilOpZero;
    }
    return GetGfxDevice().CreateStencilState(stencil);
}

const DeviceBlendState* ColorWriteState(uint8_t mask)
{
    GfxBlendState blend;
    blend.renderTargetWriteMask = mask;
    return GetGfxDevice().CreateBlendState(blend);
}

// Draws the volume with the default material purely for its effect on the stencil, writing neither
// colour nor depth. It has to run after the light target is active, since it writes to that
// target's stencil.
void MarkLightVolume(const DeferredLightingStage& stage, const DeferredLightShape& shape, uint32_t excludedBits)
{
    Material* marker = Material::GetDefault();
    const ChannelAssigns* channels = marker != nullptr ? ApplyActivePass(*marker, 0, *stage.passState) : nullptr;
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetBlendState(ColorWriteState(kColorWriteNone), 0.0f);
    GfxRasterState raster;
    // Both faces must be drawn, because the marking counts depth failures of front and back.
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = kFuncLEqual;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(MarkingStencilState(excludedBits), int(excludedBits | kStencilDeferredObject | kStencilRealtimeMixedLit));
    DrawLightGeometry(*stage.loop->camera, shape, *channels);
    // Colour writes are turned back on, or later draws that set no blend state of their own would
    // leave no colour.
    device.SetBlendState(ColorWriteState(kColorWriteRGBA), 0.0f);
}
} // namespace

// Replaces the stencil value where the pass succeeds, limited to the base pass's own bits by the
// write mask. The reference is supplied when the state is set.
const DeviceStencilState* CreateDeferredBaseStencilState()
{
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = kStencilAllBits;
    stencil.writeMask = kStencilBasePassWriteMask;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilOpReplace;
    return GetGfxDevice().CreateStencilState(stencil);
}

const DeviceStencilState* CreateDeferredDisabledStencilState()
{
    return GetGfxDevice().CreateStencilState(GfxStencilState());
}

void RenderDeferredLight(DeferredLightingStage& stage, const ActiveLight& light)
{
    // Without the lighting code no light is drawn and no light buffer is made.
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    if (!table.IsSet(&LightingHooks::setupDeferredLight))
        return;
    RenderLoop& loop = *stage.loop;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderGlobalState& passState = *stage.passState;
    const LightNames& names = Names();

    // The legacy path needs its buffer before anything is drawn, so a light is skipped when none
    // can be made. Deferred shading never takes this branch.
    if (!stage.shading && stage.lightTarget == nullptr && !CreateLightBuffer(stage))
        return;
    DeferredLightData data;
    // The hook can still refuse the light; a legacy buffer made just above then stays, already
    // cleared to no light.
    if (!lighting.setupDeferredLight(light, passState, data))
        return;
    const int kind = GetDeferredLightmappingKind(data.type, data.actuallyLightmapped, data.lightmappingMode);

    Matrix4x4f lightMatrix;
    if (CalculateDeferredLightMatrix(data.type, data.worldToLight, data.cookieSize, data.cotanHalfSpotAngle, data.range,
                                     lightMatrix))
        SetBuiltinMatrixParam("_LightMatrix0", lightMatrix);
    if (data.cookie != nullptr)
        stage.material->SetTexture(names.lightTexture, data.cookie);

    DeferredLightShape shape;
    shape.type = data.type;
    // A light whose mesh is missing is drawn as the quad, which neither marks a volume nor is seen
    // from inside.
    shape.drawnAsQuad = IsDeferredLightDrawnAsQuad(data.type, light.intersectsNear, light.intersectsFar) ||
                        !HasDeferredLightMesh(data.type, light.screenRect.height);
    shape.screenRect = light.screenRect;
    shape.localToWorld = data.localToWorld;
    shape.range = data.range;
    shape.cotanHalfSpotAngle = data.cotanHalfSpotAngle;
    // The fourth column of the matrix is the light's position and the third its forward axis.
    const Vector3f position(data.localToWorld.Get(0, 3), data.localToWorld.Get(1, 3), data.localToWorld.Get(2, 3));
    const Vector3f direction(data.localToWorld.Get(0, 2), data.localToWorld.Get(1, 2), data.localToWorld.Get(2, 2));
    // Gives shaders the squared distance falloff without a division: range 10 gives 0.01. A range
    // of 0 gives 0 and not infinity.
    const float inverseRangeSqr = data.range > 0.0f ? 1.0f / (data.range * data.range) : 0.0f;
    passState.sheet.SetFloat(names.lightAsQuad, shape.drawnAsQuad ? 1.0f : 0.0f);
    passState.sheet.SetVector(names.lightPos, Vector4f(position.x, position.y, position.z, inverseRangeSqr));
    passState.sheet.SetVector(names.lightDir, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const ColorRGBA& color = data.finalColor;
    passState.sheet.SetVector(names.lightColor, Vector4f(color.r, color.g, color.b, color.a));
    stage.material->SetTexture(names.attenuation, GetAttenuationTexture());

    const bool castsShadows = light.hasShadows && light.castsShadows;
    RenderTexture* releaseAfterLight = nullptr;
    // The order counts: SetupLightShadows renders a map and changes the render target, so the
    // cheap tests come first and rule it out where they can.
    const bool shadowed = castsShadows && !IsEmpty(stage.receiverBounds) && stage.shadowQuality != 0 &&
                          SetupLightShadows(stage, light, data, releaseAfterLight);
    // Keywords from an earlier shadowed light would otherwise still be active for this one.
    if (!shadowed)
        lighting.setNoShadowKeyword(passState);
    // Skips the switch when the right target is already active, for example after
    // SetupLightShadows has restored it.
    if (stage.shading && RenderTexture::GetActive() != (stage.lightTarget != nullptr ? stage.lightTarget : stage.cameraTarget))
        ActivateLightTarget(stage);

    const uint32_t excluded = GetLightExcludedStencilBits(data.cullingMask, *stage.stencilTable);
    const DeferredLightStencilPasses passes = GetDeferredLightStencilPasses(kind, excluded);
    // The quad has no front and back around a volume, so depth-fail marking could not work with
    // it.
    const bool marked = !shape.drawnAsQuad && NeedsLightVolumeMarking(kind, data.type, light.intersectsNear, light.intersectsFar);
    if (marked)
        MarkLightVolume(stage, shape, excluded);

    const bool inside = !shape.drawnAsQuad && DrawsLightVolumeFromInside(data.type, light.intersectsNear, light.intersectsFar);
    GfxRasterState raster;
    // From inside the volume the near faces are behind the camera or clipped, so the back faces
    // are drawn instead, where they lie behind the scene's surfaces. From outside, the front faces
    // are drawn where they lie in front of those surfaces.
    raster.cullMode = inside ? kCullFront : kCullBack;
    const DeviceRasterState* rasterState = device.CreateRasterState(raster);
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = inside ? kFuncGreater : kFuncLEqual;
    const DeviceDepthState* depthState = device.CreateDepthState(depth);
    // Added to both the read mask and the reference, so a marked light draws only where the volume
    // bit is set; for other lights it is 0 and changes nothing.
    const uint32_t markBit = marked ? uint32_t(kStencilLightVolume) : 0u;
    const DeviceStencilState* stencilState = LightStencilState(passes.readMask | markBit, marked);
    // Deferred shading handles HDR through blend factors on its material, while the legacy path
    // picks a different pass for it below.
    if (stage.shading)
    {
        stage.material->SetFloat(names.srcBlend, stage.hdr ? 1.0f : 2.0f);
        stage.material->SetFloat(names.dstBlend, stage.hdr ? 1.0f : 0.0f);
    }
    const int lightPass = !stage.shading && stage.hdr ? 1 : 0;
    for (int i = 0; i < passes.passCount; ++i)
    {
        Vector4f lightmapFade;
        Vector4f shadowData;
        // The fades depend on the pass index as well as the light, so they are worked out again
        // for each pass and set before that pass is applied.
        CalculateDeferredLightFades(stage.lightmapFade, data.shadowStrength, kind, i, lightmapFade, shadowData);
        SetBuiltinVectorParam("zolva_LightmapFade", lightmapFade);
        SetBuiltinVectorParam("_LightShadowData", shadowData);
        const ChannelAssigns* channels = ApplyActivePass(*stage.material, lightPass, passState);
        if (channels == nullptr)
            continue;
        // These states are set after the pass has been applied, so that they replace any the pass
        // brought with it.
        device.SetStencilState(stencilState, int(passes.references[i] | markBit));
        device.SetRasterState(rasterState);
        device.SetDepthState(depthState);
        DrawLightGeometry(camera, shape, *channels);
    }
    // The map is sampled by the draws above, so it can go back to the pool only now. A return
    // added between the shadow setup and this point would skip the release.
    if (releaseAfterLight != nullptr && GetTempRenderTextureManager() != nullptr)
        GetTempRenderTextureManager()->ReleaseTempBuffer(releaseAfterLight);
}

// The main light, which is element 0 when there is one, is drawn last and without the visibility
// tests the others must pass.
void RenderDeferredLights(DeferredLightingStage& stage, const ActiveLights& lights)
{
    const ActiveLight* mainLight = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
    for (const ActiveLight& light : lights.lights)
    {
        // Compares addresses, which works because the loop variable is a reference into the array
        // and not a copy.
        if (&light != mainLight && light.visibleOnScreen && !light.offScreen)
            RenderDeferredLight(stage, light);
    }
    if (mainLight != nullptr)
        RenderDeferredLight(stage, *mainLight);
}

DeferredLightingScope::DeferredLightingScope(DeferredLightingStage& stage)
    : m_Stage(stage),
      m_Device(GetGfxDevice()),
      m_Matrices(m_Device),
      m_Wireframe(m_Device.GetWireframe())
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    stage.shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
    // Empty bounds stay untouched, because growing them could make slightly inverted bounds look
    // valid. Others gain 0.01 on each side, so a flat floor at y 0 becomes a box from -0.01 to
    // 0.01.
    if (!IsEmpty(stage.receiverBounds))
    {
        const Vector3f margin(0.01f, 0.01f, 0.01f);
        stage.receiverBounds = MinMaxAABB(stage.receiverBounds.m_Min - margin, stage.receiverBounds.m_Max + margin);
    }
    LoadDeferredLightMeshes();
    // Light volumes must be drawn filled, even when the scene is in wireframe; the destructor puts
    // the old setting back.
    m_Device.SetWireframe(false);
    m_Device.SetInvertCulling(false);
    stage.disabledStencil = CreateDeferredDisabledStencilState();
    // SetupLightShadows returns to these matrices after each shadow map, so they must be read
    // before the first light is drawn.
    stage.savedView = m_Device.GetViewMatrix();
    stage.savedProjection = m_Device.GetProjectionMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device.SetWorldMatrix(identity);
}

DeferredLightingScope::~DeferredLightingScope()
{
    m_Device.SetWireframe(m_Wireframe);
}

// Must be called explicitly after the last light, as the destructor restores neither the keywords
// nor the stencil.
void DeferredLightingScope::FinishLights()
{
    const LightingHooks& lighting = GetLightingHooks();
    lighting.setNoShadowKeyword(*m_Stage.passState);
    m_Device.SetStencilState(m_Stage.disabledStencil, 0);
}

void BeginDeferredLoop(RenderLoop& loop, const dynamic_array<RenderObjectData>& objects, bool legacy,
                       DeferredLoopStart& start)
{
    // The last argument is true only on GPUs that do not remove hidden surfaces by themselves.
    SortDeferredObjects(objects, start.order, legacy, !GetGraphicsCaps().hasHiddenSurfaceRemoval);
    const Camera& camera = *loop.camera;
    // Starts at zero, so the values published below are defined even if a hook writes nothing.
    Vector4f lightmapFade(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBA ambient(0.0f, 0.0f, 0.0f, 0.0f);
    dynamic_array<uint32_t> masks(kMemTempAlloc);
    const LightingHooks& lighting = GetLightingHooks();
    lighting.setupDeferredShadowFade(camera, lightmapFade);
    lighting.getAmbientSkyColor(ambient);
    lighting.collectLightCullingMasks(masks);
    // The ambient colour is converted before it is published, because shaders use it as it stands.
    if (GetActiveColorSpace() == 1)
        ambient = GammaToLinearSpace(ambient);
    SetBuiltinVectorParam("zolva_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    SetBuiltinVectorParam("zolva_LightmapFade", lightmapFade);
    start.lightmapFade = lightmapFade;
    start.cameraTarget = camera.GetCurrentTargetTexture();
    // The target is created here, before its surfaces are requested for drawing. Null is allowed
    // and passed on.
    if (start.cameraTarget != nullptr)
        start.cameraTarget->Create();
    start.table.Build(ComputeExcludedLayerMask(masks.data(), masks.size()));
    SetPassStencilEnabled(false);
}

// Relies on the main light being element 0, as RenderDeferredLights does.
bool MainLightCastsDirectionalShadows(const ActiveLights& lights)
{
    if (!lights.hasMainLight || lights.lights.empty())
        return false;
    const ActiveLight& main = lights.lights[0];
    return main.type == kActiveLightDirectional && main.hasShadows && main.castsShadows;
}

RenderSurfaceBase* GetDeferredTargetDepth(RenderTexture* target)
{
    return target != nullptr ? target->GetDepthSurface() : nullptr;
}

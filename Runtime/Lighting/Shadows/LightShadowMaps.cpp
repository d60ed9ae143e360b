/*
 * Makes or reuses one light's shadow map and publishes the values receivers sample it with. A
 * request looks in the camera's shadow-map cache first; on a miss it renders the culled casters,
 * and where the device has a collector pass a directional light's map is then turned into a
 * screen-space texture. Mono caches that final result, while stereo caches the map itself so that
 * each eye can collect from it. The distances found by SetupShadowFade feed SetupShadowMapParams,
 * so the fade is computed first. The values go into shared device and global shader state, where
 * they serve the receivers drawn next.
 */
#include "Runtime/Lighting/Shadows/LightShadowMaps.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/Shadows/ShadowKeywords.h"
#include "Runtime/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Lighting/Shadows/ShadowMapRendering.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
enum
{
    kRenderSetupMatrices = 0
};

FastPropertyName ShadowMapTextureName()
{
    // Built on the first call, so no property name is constructed during static initialisation.
    static const FastPropertyName s_Name("_ShadowMapTexture");
    return s_Name;
}

void StoreInCache(ShadowMapCache& cache, const Light& light, RenderTexture* map, const Matrix4x4f matrices[4],
                  const ShadowCullData& data)
{
    CachedShadowMap record;
    record.shadowMap = map;
    for (int i = 0; i < 4; ++i)
    {
        record.shadowMatrices[i] = matrices[i];
        record.splitSpheres[i] = data.splitSpheres[i];
    }
    // Four cascades have five boundaries: the first four fit in the vector and the fifth goes into
    // lastSplitDistance. RenderLightShadowMap unpacks them in the same order on a stereo cache
    // hit, so both places must change together.
    record.splitDistances =
        Vector4f(data.splitDistances[0], data.splitDistances[1], data.splitDistances[2], data.splitDistances[3]);
    record.lastSplitDistance = data.splitDistances[4];
    record.cascadeCount = data.cascadeCount;
    cache.Insert(record, &light);
}
} // namespace

RenderTexture* RenderLightShadowMap(Camera& camera, const CameraCullData& cullData, int lightIndex,
                                    const MinMaxAABB& receiverBounds, bool soft, ShaderGlobalState& passState,
                                    Matrix4x4f& worldToShadow, bool& releaseAfterUse)
{
    // Set before the first return, so the caller can read it on every path.
    releaseAfterUse = false;
    const ActiveLight& light = cullData.activeLights.lights[size_t(lightIndex)];
    if (light.light == nullptr)
        return nullptr;
    SetShadowKeywords(passState.keywords, light.type, light.shadowType, false, soft);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    const bool stereo = camera.IsStereoEnabled();
    const bool collect = light.type == Light::kDirectional && GetGraphicsCaps().hasShadowCollectorPass;
    auto* cache = static_cast<ShadowMapCache*>(camera.GetShadowMapCache());
    const CachedShadowMap* cached = cache != nullptr ? cache->Find(light.light) : nullptr;

    // The cascades this light's map is fitted to belong to it alone.
    ShadowCullData data = cullData.shadowCullData;
    Matrix4x4f matrices[kMaxShadowCascades];
    RenderTexture* map = nullptr;
    if (cached != nullptr)
    {
        worldToShadow = cached->shadowMatrices[0];
        // In mono the cache holds what receivers sample. In stereo it holds the shadow map, which
        // each eye collects into a screen-space texture of its own view.
        if (!stereo || !collect)
            return cached->shadowMap;
        // A later eye skips the caster render, but its collection still needs the cascades the map
        // was made with. They replace the ones copied from the camera's cull data, which may not
        // describe this map.
        map = cached->shadowMap;
        for (int i = 0; i < kMaxShadowCascades; ++i)
        {
            matrices[i] = cached->shadowMatrices[i];
            data.splitSpheres[i] = cached->splitSpheres[i];
        }
        for (int i = 0; i < 4; ++i)
            data.splitDistances[i] = cached->splitDistances[i];
        data.splitDistances[4] = cached->lastSplitDistance;
        data.cascadeCount = cached->cascadeCount;
    }
    else
    {
        // Gives flat receivers some thickness: a floor lying exactly at height 0 becomes a box
        // from -0.01 to 0.01.
        const Vector3f margin(0.01f, 0.01f, 0.01f);
        const MinMaxAABB receivers(receiverBounds.m_Min - margin, receiverBounds.m_Max + margin);
        // A stereo render's map covers both eyes: it is fitted to the view the camera was culled
        // with (outside a stereo render the camera has no such view).
        const bool bothEyes = camera.IsRenderingStereo();
        Camera::MatrixState eyeMatrices;
        if (bothEyes)
        {
            eyeMatrices = camera.GetMatrixState();
            camera.ApplyStereoCullingMatrices();
        }
        map = RenderShadowMap(data, light, cullData.shadowCasterCulls.Find(lightIndex), receivers, passState, matrices);
        // Restored before the null test, so that a light without a map also leaves the camera with
        // its own eye's matrices.
        if (bothEyes)
            camera.SetMatrixState(eyeMatrices);
        if (map == nullptr)
        {
            SetNoShadowKeyword(passState.keywords);
            return nullptr;
        }
        // In stereo the map is stored here, before the collection below replaces it as the result.
        // With no map nothing is stored, so another request for the light tries the render again.
        worldToShadow = matrices[0];
        if (stereo && cache != nullptr)
            StoreInCache(*cache, *light.light, map, matrices, data);
    }

    RenderTexture* result = map;
    if (collect)
    {
        camera.SetupRender(passState, kRenderSetupMatrices);
        float shadowDistance = 0.0f, fadeDistance = 0.0f;
        // The collection pass samples the map, so fade, map and cascade values must all be in
        // place before RenderScreenSpaceShadows runs.
        SetupShadowFade(camera, shadowDistance, fadeDistance);
        SetupShadowMapParams(camera, light, map, worldToShadow, shadowDistance, fadeDistance);
        SetupShadowParams(matrices, data, passState.keywords);
        light.light->SetLightColorAndTexture(1.0f);
        result = RenderScreenSpaceShadows(camera, light, map, light.shadowType, passState);
        // This eye's collection goes back to the pool when its loop ends; the cached map stays.
        releaseAfterUse = stereo && result != nullptr;
    }
    else
        SetNoShadowKeyword(passState.keywords);
    // Mono stores what receivers sample, collected or not, so a later hit can return it directly.
    // A failed collection is not stored.
    if (!stereo && cache != nullptr && result != nullptr)
        StoreInCache(*cache, *light.light, result, matrices, data);
    return result;
}

void SetupShadowMapParams(const Camera& camera, const ActiveLight& light, RenderTexture* map,
                          const Matrix4x4f& worldToShadow, float shadowDistance, float fadeDistance)
{
    GfxDevice& device = GetGfxDevice();
    int index = -1;
    if (FindBuiltinMatrixParam("_World2Shadow", index))
        device.GetBuiltinParamValues().SetMatrix(index, worldToShadow);
    GetShaderGlobalState().sheet.SetTexture(ShadowMapTextureName(), map);
    // The w component is the inverse range, 0.1 for a range of 10. A range of zero is left out
    // because it would divide by zero.
    if (light.type == Light::kPoint && light.range > 0.0f)
        SetBuiltinVector("_LightPositionRange",
                         Vector4f(light.position.x, light.position.y, light.position.z, 1.0f / light.range));
    Vector4f fade;
    const float strength = light.light != nullptr ? light.light->GetShadows().m_Strength : 1.0f;
    ComputeShadowFadeParams(camera, fade, strength, shadowDistance, fadeDistance);
    SetBuiltinVector("_LightShadowData", fade);
    SetBuiltinVector("zolva_LightmapFade", fade);
    // Half a texel in texture coordinates, so the four offsets sit on the corners of a one-texel
    // square: a width of 1024 gives about 0.00049. Without a map they are all zero and the four
    // samples coincide.
    const float h = map != nullptr && map->GetDataWidth() > 0 ? 0.5f / float(map->GetDataWidth()) : 0.0f;
    const float v = map != nullptr && map->GetDataHeight() > 0 ? 0.5f / float(map->GetDataHeight()) : 0.0f;
    SetBuiltinVector("_ShadowOffsets0", Vector4f(-h, -v, 0.0f, 0.0f));
    SetBuiltinVector("_ShadowOffsets1", Vector4f(h, -v, 0.0f, 0.0f));
    SetBuiltinVector("_ShadowOffsets2", Vector4f(-h, v, 0.0f, 0.0f));
    SetBuiltinVector("_ShadowOffsets3", Vector4f(h, v, 0.0f, 0.0f));
}

void SetupShadowFade(const Camera& camera, float& shadowDistance, float& fadeDistance)
{
    Vector4f centerAndType;
    ComputeShadowFadeCenter(camera, centerAndType, shadowDistance, fadeDistance);
    SetBuiltinVector("zolva_ShadowFadeCenterAndType", centerAndType);
}

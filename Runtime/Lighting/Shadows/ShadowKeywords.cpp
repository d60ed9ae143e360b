/*
 * Turns the result of a shadow render into what shaders read: keywords in a ShaderKeywordSet,
 * built-in vectors and matrices on the device, and fade values handed back to the caller.
 * SetupShadowParams relies on splits, spheres and matrices that the directional shadow render has
 * already written. RenderScreenSpaceShadows sets the keywords for reading the map, draws a
 * full-screen quad with the collector material, gives the map back to the pool and then switches
 * the keywords to screen-space sampling for the receivers. The collector material is kept between
 * calls in a file-level pointer.
 */
#include "Runtime/Lighting/Shadows/ShadowKeywords.h"

#include <cmath>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/Shadows/ShadowCulling.h"
#include "Runtime/Lighting/Shadows/ShadowSettings.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    kDirectionalLight = 1,
    kPointLight = 2,
    kSoftShadows = 2
};
enum
{
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3
};

const char* const kCollectorShaderName = "Hidden/Internal-PrePassCollectShadows";
const char* const kCollectorShaderFile = "Internal-PrePassCollectShadows.shader";

FastPropertyName ShadowMapTextureName()
{
    static const FastPropertyName s_Name("_ShadowMapTexture");
    return s_Name;
}

// Resolved again on each use, so a collector material that has been destroyed is created anew by
// GetCollectorMaterial.
PPtr<Material> s_CollectorMaterial;

// A name the built-in table does not know is skipped without an error.
void SetBuiltinMatrix(const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrix(index, value);
}

// The script mapper's collector, else the built-in one; null when neither is there.
Material* GetCollectorMaterial()
{
    if (Material* material = s_CollectorMaterial.Resolve())
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(kCollectorShaderName);
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    if (shader == nullptr && resources != nullptr && resources->FindInstanceID(Shader::kClassID, kCollectorShaderFile) != 0)
        shader = static_cast<Shader*>(resources->GetResource(Shader::kClassID, kCollectorShaderFile));
    // Nothing is cached on this path, so a later call searches again and succeeds once the shader
    // is there.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    s_CollectorMaterial = PPtr<Material>(material);
    return material;
}

void RunLightEvent(const ActiveLight& light, int event, ShaderGlobalState& passState)
{
    if (light.light != nullptr)
        light.light->GetCommandBuffers().Execute(event, passState);
}
} // namespace

void SetNoShadowKeyword(ShaderKeywordSet& keywords)
{
    // Works on the numeric range, so the shadow keywords have to sit between these two values in
    // the enum; one outside it would stay set on an unshadowed light.
    for (int bit = kKeywordShadowsOff; bit <= kKeywordShadowsSingleCascade; ++bit)
        keywords.Disable(ShaderKeyword(bit));
    keywords.Enable(kKeywordShadowsOff);
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace, bool soft)
{
    // Keywords left over from the previous light are cleared first, since those below are only
    // enabled when their condition holds. The single-cascade keyword is not touched here;
    // SetupShadowParams sets it.
    keywords.Disable(kKeywordShadowsOff);
    keywords.Disable(kKeywordShadowsSoft);
    keywords.Disable(kKeywordShadowsNative);
    if (shadowType == kSoftShadows && soft)
        keywords.Enable(kKeywordShadowsSoft);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    // Projection mode 1 is stable fit, whose cascades carry real bounding spheres. Without quality
    // settings the mode counts as 0 and the keyword goes off.
    if (projection == 1 && shadowType != 0 && lightType == kDirectionalLight)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    // Depth, screen and cube name the kind of map being sampled and exclude each other, so all
    // three go off before the one that fits is enabled.
    for (ShaderKeyword bit : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube})
        keywords.Disable(bit);

    const GraphicsCaps& caps = GetGraphicsCaps();
    if (screenSpace)
    {
        keywords.Enable(kKeywordShadowsScreen);
        // Without the collector, the screen-space variant samples the native map itself.
        if (caps.hasNativeShadowMap && !caps.hasShadowCollectorPass)
            keywords.Enable(kKeywordShadowsNative);
    }
    else if (lightType == kPointLight)
        keywords.Enable(kKeywordShadowsCube);
    else
    {
        keywords.Enable(kKeywordShadowsDepth);
        if (caps.hasNativeShadowMap)
            keywords.Enable(kKeywordShadowsNative);
    }
}

void SetupShadowParams(const Matrix4x4f matrices[4], const ShadowCullData& data, ShaderKeywordSet& keywords)
{
    SetBuiltinMatrix("_World2Shadow1", matrices[1]);
    SetBuiltinMatrix("_World2Shadow2", matrices[2]);
    SetBuiltinMatrix("_World2Shadow3", matrices[3]);
    const float* d = data.splitDistances;
    // Near and far are the same five distances shifted by one, so cascade i covers d[i] to d[i +
    // 1]. With splits 0.3, 10, 30, 60 and 100, cascade 1 gets 10 to 30.
    SetBuiltinVector("_LightSplitsNear", Vector4f(d[0], d[1], d[2], d[3]));
    SetBuiltinVector("_LightSplitsFar", Vector4f(d[1], d[2], d[3], d[4]));
    const char* const sphereNames[4] = {"zolva_ShadowSplitSpheres0", "zolva_ShadowSplitSpheres1",
                                        "zolva_ShadowSplitSpheres2", "zolva_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(sphereNames[i], data.splitSpheres[i]);
    const Vector4f* s = data.splitSpheres;
    // The w components hold squared radii, which can be compared with squared distances without
    // taking a root.
    SetBuiltinVector("zolva_ShadowSplitSqRadii", Vector4f(s[0].w, s[1].w, s[2].w, s[3].w));
    float lengths[4];
    // Measures how long the world x axis becomes in each cascade's shadow space. The small addend
    // keeps the divisions below finite, because a cascade that is not in use has an all-zero
    // matrix.
    for (int i = 0; i < 4; ++i)
        lengths[i] = Magnitude(matrices[i].GetAxisX()) + 1e-6f;
    // Scales are relative to cascade 0: lengths of 0.1 and 0.025 give cascade 1 a scale of about
    // 4.
    SetBuiltinVector("zolva_ShadowCascadeScales",
                     Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]));
    if (data.cascadeCount < 2)
        keywords.Enable(kKeywordShadowsSingleCascade);
    else
        keywords.Disable(kKeywordShadowsSingleCascade);
}

void ComputeShadowFadeParams(const Camera& camera, Vector4f& out, float strength, float shadowDistance,
                             float fadeDistance)
{
    out.x = 1.0f - strength;
    if (fadeDistance > 0.0f)
    {
        out.y = camera.GetFar() / shadowDistance;
        // The fade takes up the last fifth of the shadow distance. With both distances at 100 it
        // starts at 80, z is 0.05 and w is -4, so distance * z + w runs from 0 at 80 to 1 at 100.
        const float start = fadeDistance - 0.2f * shadowDistance;
        out.z = 1.0f / (fadeDistance - start);
        out.w = -start * out.z;
    }
    else
    {
        // With z at 0 and w at 1 the same expression gives 1 at every distance.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

void ComputeShadowFadeCenter(const Camera& camera, Vector4f& centerAndType, float& shadowDistance,
                             float& fadeDistance)
{
    float farPlane = 0.0f;
    camera.GetShadowDistance(shadowDistance, farPlane);
    // The camera looks down its negative z axis. A degenerate axis becomes zero instead of being
    // divided by almost nothing.
    Vector3f direction = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(direction);
    direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f center;
    // Goes in as the shadow distance and comes out as the sphere's radius, so a copy is passed and
    // the caller's shadowDistance stays as it was.
    float radius = shadowDistance;
    if (CalculateShadowSphere(camera, direction, center, radius))
    {
        fadeDistance = radius;
        centerAndType = Vector4f(center.x, center.y, center.z, 1.0f);
        return;
    }
    fadeDistance = shadowDistance;
    const Vector3f position = camera.GetPosition();
    centerAndType = Vector4f(position.x, position.y, position.z, 0.0f);
}

int ChooseShadowCollectorSubShader(const Shader& shader, bool soft)
{
    const Quorvel::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr || !soft || !IsSoftShadowsEnabled() || GetGraphicsCaps().shaderLevel < 30)
        return 0;
    const int tag = GetShaderTagID("ShadowmapFilter");
    const int value = GetShaderTagID("PCF_5x5");
    for (size_t i = 0; i < runtime->subShaders.size(); ++i)
    {
        if (runtime->subShaders[i]->GetTag(tag) == value)
            return int(i);
    }
    return 0;
}

RenderTexture* RenderScreenSpaceShadows(const Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                        int shadowType, ShaderGlobalState& passState)
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    // A stereo camera's eyes collect from one map, which its shadow-map cache keeps.
    RenderTexture* release = camera.IsStereoEnabled() ? nullptr : shadowMap;
    Material* material = GetCollectorMaterial();
    if (material == nullptr || pool == nullptr)
    {
        if (material == nullptr)
            ErrorString("Screen-space shadows need the shader Hidden/Internal-PrePassCollectShadows");
        if (pool != nullptr && release != nullptr)
            pool->ReleaseTempBuffer(release);
        return nullptr;
    }
    // The collector reads the cascaded map itself, so the keywords describe a hard, map-based
    // lookup here; the soft filter is chosen through the subshader instead.
    SetShadowKeywords(passState.keywords, kDirectionalLight, shadowType, false, false);
    RenderTexture* screen = pool->GetTempBuffer(0, 0, 0, 0, 0, TempRenderTextureManager::kReadWriteDefault, 1);
    if (screen == nullptr)
    {
        if (release != nullptr)
            pool->ReleaseTempBuffer(release);
        return nullptr;
    }
    screen->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(screen, 0, -1, 0);
    const float clearColor[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    device.Clear(kGfxClearColor, clearColor, 1.0f, 0);

    // Puts the unit square over the whole target, which is why the quad's corners below run from 0
    // to 1.
    LoadFullScreenOrthoMatrix(0, device, -1.0f, 100.0f);
    material->SetTexture(ShadowMapTextureName(), shadowMap);
    RunLightEvent(light, kLightEventBeforeScreenspaceMask, passState);
    Shader* shader = material->GetShader();
    const int subShader = ChooseShadowCollectorSubShader(*shader, true);
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, shader, passState, subShader))
    {
        // Each corner carries the camera-space ray to the far plane (z forward), from which the
        // collector rebuilds positions out of the depth texture.
        Matrix4x4f inverseProjection;
        Matrix4x4f::Invert_Full(camera.GetProjectionMatrix(), inverseProjection);
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (const auto& corner : corners)
        {
            // Corner (0, 0) becomes clip point (-1, -1, 1), on the far plane. The perspective
            // divide is done by hand: w is worked out from the matrix's last row and divided away.
            const Vector3f clip(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 1.0f);
            const float w = inverseProjection.Get(3, 0) * clip.x + inverseProjection.Get(3, 1) * clip.y +
                            inverseProjection.Get(3, 2) * clip.z + inverseProjection.Get(3, 3);
            const Vector3f ray = inverseProjection.MultiplyPoint3(clip) / w;
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateNormal(ray.x, ray.y, -ray.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // The material outlives this call while the map may go back to the pool, so the reference is
    // dropped before another user can get the same texture.
    material->SetTexture(ShadowMapTextureName(), nullptr);
    if (release != nullptr)
        pool->ReleaseTempBuffer(release);
    // From here on receivers sample the collected texture, so the keywords change before the
    // light's command buffers run.
    SetShadowKeywords(passState.keywords, kDirectionalLight, shadowType, true, true);
    RunLightEvent(light, kLightEventAfterScreenspaceMask, passState);
    return screen;
}

/*
 * Turns lightmap indices, light probe settings and replacement tags into the keywords, built-in
 * shader values and subshader choices that drawing code uses. Lightmap tables come from the
 * lighting hooks, with a black fallback when they supply none. The setup function picks keywords
 * in the shader state and binds the matching textures in the device's built-in values, so it has
 * to run before the pass that reads them is applied. The remaining functions are small queries on
 * renderers, shaders and quality settings.
 */
#include "Runtime/Cameras/RendererLighting.h"

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
enum : uint16_t
{
    kNoLightmap = 0xFFFF,
    // Stored by lightmapping for "none" too.
    kNoLightmapAlternative = 0xFFFE
};

// Both markers are the top two values, so one comparison rejects 0xFFFE and 0xFFFF and accepts 0
// to 0xFFFD.
bool HasStaticLightmap(uint16_t index)
{
    return index < kNoLightmapAlternative;
}

struct LightmapKeywords
{
    ShaderKeyword lightmapOff, lightmapOn;
    // Indexed by directional mode, so the order off, combined, separate must match the values of
    // the kDirLightmap constants.
    ShaderKeyword directional[3];
    ShaderKeyword dynamicOff, dynamicOn;
};

const LightmapKeywords& GetLightmapKeywords()
{
    // Created on the first call and kept; the initializers must follow the field order of the
    // struct.
    static const LightmapKeywords keywords = {
        CreateShaderKeyword("LIGHTMAP_OFF"),
        CreateShaderKeyword("LIGHTMAP_ON"),
        {CreateShaderKeyword("DIRLIGHTMAP_OFF"), CreateShaderKeyword("DIRLIGHTMAP_COMBINED"),
         CreateShaderKeyword("DIRLIGHTMAP_SEPARATE")},
        CreateShaderKeyword("DYNAMICLIGHTMAP_OFF"),
        CreateShaderKeyword("DYNAMICLIGHTMAP_ON"),
    };
    return keywords;
}

// Exactly one of the two is on.
void SelectKeyword(ShaderKeywordSet& keywords, ShaderKeyword on, ShaderKeyword off)
{
    keywords.Enable(on);
    keywords.Disable(off);
}

void BindBuiltinTexture(const char* name, Texture* texture)
{
    int slot = -1;
    // A name that is not a built-in texture is ignored and nothing is bound. The vector and matrix
    // setters below treat unknown names the same way.
    if (FindBuiltinTexEnvParam(name, slot))
        AssignTextureToSlot(GetGfxDevice().GetBuiltinParamValues().texEnvs[slot], texture, -1, -1);
}

} // namespace

void SetBuiltinVectorParam(const char* name, const Vector4f& value)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetVector(index, value);
}

void SetBuiltinMatrixParam(const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrix(index, value);
}

const LightmapTables& GetLightmapTables()
{
    const LightingHooks& hooks = GetLightingHooks();
    if (const LightmapTables* tables = hooks.getLightmapTables())
        return *tables;
    // One shared object serves every call without tables, and its black textures are fetched anew
    // each time.
    static LightmapTables empty;
    Texture* black = GetBlackTexture();
    empty.defaultLightmap = LightmapPair{black, black};
    empty.defaultDynamicLightmap = DynamicLightmapTriple{black, black, black};
    return empty;
}

// Usage 1 depends on probesAvailable and usage 2 on fixedProbeAllowed; other values never use
// probes. A renderer with a static or dynamic lightmap does not use them either: usage 1 with
// probes available passes for static index 65534 and dynamic index -1, but fails for static index
// 0.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool probesAvailable, bool fixedProbeAllowed)
{
    const int usage = renderer.GetLightProbeUsage();
    if (!((usage == 1 && probesAvailable) || (usage == 2 && fixedProbeAllowed)))
        return false;
    const int staticIndex = renderer.GetLightmapIndexInt(0);
    const bool lightmapped = staticIndex != -1 && staticIndex != kNoLightmapAlternative;
    return !lightmapped && renderer.GetLightmapIndexInt(1) == -1;
}

void SetupLightmapKeywordsAndTextures(const LightmapTables& tables, ShaderGlobalState& passState, uint16_t staticIndex,
                                      uint16_t dynamicIndex)
{
    const LightmapKeywords& names = GetLightmapKeywords();
    ShaderKeywordSet& keywords = passState.keywords;

    int directional = kDirLightmapOff;
    // The static index has two values for none, the dynamic index only 0xFFFF.
    const bool anyLightmap = HasStaticLightmap(staticIndex) || dynamicIndex != kNoLightmap;
    if (anyLightmap && tables.giMode != 2 &&
        (tables.directionalMode == kDirLightmapCombined || tables.directionalMode == kDirLightmapSeparate))
        directional = tables.directionalMode;
    // All three keywords are written each time, so one left on by the previous object cannot stay
    // on beside the new one.
    for (int mode = 0; mode < 3; ++mode)
    {
        if (mode == directional)
            keywords.Enable(names.directional[mode]);
        else
            keywords.Disable(names.directional[mode]);
    }

    if (!HasStaticLightmap(staticIndex))
        SelectKeyword(keywords, names.lightmapOff, names.lightmapOn);
    else
    {
        SelectKeyword(keywords, names.lightmapOn, names.lightmapOff);
        // An index past the end of the list still turns the keyword on and gets the default pair:
        // with 2 lightmaps, index 5 binds defaultLightmap.
        const LightmapPair& pair = staticIndex < tables.lightmapCount ? tables.lightmaps[staticIndex] : tables.defaultLightmap;
        BindBuiltinTexture("zolva_Lightmap", pair.lightmap);
        BindBuiltinTexture("zolva_LightmapInd", pair.directional);
    }

    if (dynamicIndex == kNoLightmap)
        SelectKeyword(keywords, names.dynamicOff, names.dynamicOn);
    else
    {
        SelectKeyword(keywords, names.dynamicOn, names.dynamicOff);
        const DynamicLightmapTriple& triple =
            dynamicIndex < tables.dynamicLightmapCount ? tables.dynamicLightmaps[dynamicIndex] : tables.defaultDynamicLightmap;
        BindBuiltinTexture("zolva_DynamicLightmap", triple.lightmap);
        // The extra textures are bound only for modes that use them: combined adds directionality,
        // separate adds directionality and normal. In other modes their slots keep what they held.
        if (tables.directionalMode != kDirLightmapOff)
            BindBuiltinTexture("zolva_DynamicDirectionality", triple.directionality);
        if (tables.directionalMode == kDirLightmapSeparate)
            BindBuiltinTexture("zolva_DynamicNormal", triple.normal);
    }
}

void SetLightmapHDRDecodeParams(const LightmapTables& tables)
{
    SetBuiltinVectorParam("zolva_Lightmap_HDR", tables.lightmapDecode);
    SetBuiltinVectorParam("zolva_DynamicLightmap_HDR", tables.dynamicLightmapDecode);
}

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, uint32_t(transformType));
}

// Without a replacement the shader's own active subshader is used, and a negative tagID picks
// subshader 0 of the replacement. A negative tagValue means the caller has not looked the tag up,
// so it is read from the object's shader; if that has none, the result is -1 for no match.
int GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacement, int tagID, int tagValue)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        const Quorvel::RuntimeShader* runtime = shader.GetRuntimeShader();
        tagValue = runtime != nullptr ? runtime->GetTag(tagID, true) : -1;
        if (tagValue < 0)
            return -1;
    }
    return replacement->GetSubShaderWithTagValue(tagID, tagValue);
}

bool IsSoftVegetationEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the feature counts as off.
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

bool ArePassOptionsEnabled(int passIndex, const Material& material)
{
    const Shader* shader = material.GetShader();
    // With no runtime shader there are no options to check, so the answer is yes.
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return true;
    // The loops ask only about passes of the subshader they draw with.
    const Quorvel::RuntimeShader& runtime = *shader->GetRuntimeShader();
    // The pass index counts within the active subshader and is not range-checked here.
    const Quorvel::SubShader& subShader = *runtime.subShaders[size_t(runtime.activeSubShader)];
    const int32_t required = subShader.passes[size_t(passIndex)]->requiredOptions;
    const int32_t enabled = IsSoftVegetationEnabled() ? 1 : 0;
    // Only bit 0 can ever be enabled, so a requirement of 0 always passes, 1 passes with soft
    // vegetation on, and 3 never does, as 3 & 1 is 1.
    return (required & enabled) == required;
}

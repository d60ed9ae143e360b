/*
 * Translates built-in shader parameter names to table indices and back, and keeps the default
 * parameter values and the vertex channel bindings. A name's position in its table is its index.
 * The tables and their aliases are copied into maps sorted by name, which the lookups
 * binary-search, while the way back from index to name reads the tables directly. The first lookup
 * builds the maps, and one after a cleanup builds them again. FindBuiltinParam packs kind and
 * index into one integer, and GetBuiltinParamName unpacks it. ChannelAssigns uses none of this
 * state.
 */
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// One name and the index it stands for, used both for the alias tables and as the entry type of
// the sorted maps. The name is not copied, so it must outlive the maps; the string literals here
// do.
struct BuiltinParamAlias
{
    const char* name;
    int32_t index;
};

// The order is the index, so inserting or moving a name renumbers those after it. The last entry
// is not a parameter: FillMap stops before it and the asserts below count it as the extra one.
const char* const kBuiltinObjectMatrixNames[] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "_glesNormalMatrix",
    "",
};

const char* const kBuiltinMatrixNames[] = {
    "zolva_MatrixV",
    "glstate_matrix_projection",
    "zolva_MatrixVP",
    "_WorldToCamera",
    "_CameraToWorld",
    "_World2Shadow",
    "_World2Shadow1",
    "_World2Shadow2",
    "_World2Shadow3",
    "zolva_LightmapMatrix",
    "_Projector",
    "_ProjectorDistance",
    "_ProjectorClip",
    "_GUIClipTextureMatrix",
    "_LightMatrix0",
    "zolva_CameraProjection",
    "zolva_CameraInvProjection",
    "",
};

// Second names for entries of kBuiltinMatrixNames, with the index written out by hand. Both
// zolva_World2Shadow and zolva_World2Shadow0 give 5, the position of _World2Shadow. If entries
// before that position are added or removed, these numbers must change too, and no assert checks
// them.
const BuiltinParamAlias kBuiltinMatrixAliases[] = {
    {"zolva_World2Shadow", 5},
    {"zolva_World2Shadow0", 5},
    {"zolva_World2Shadow1", 6},
    {"zolva_World2Shadow2", 7},
    {"zolva_World2Shadow3", 8},
};

// The gray and grey spellings are separate entries with their own indices (3 and 4), not aliases
// of one another.
const char* const kBuiltinTexEnvNames[] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "zolva_Lightmap",
    "zolva_LightmapInd",
    "zolva_DynamicLightmap",
    "zolva_DynamicDirectionality",
    "zolva_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "zolva_RandomRotation16",
    "zolva_NHxRoughness",
    "zolva_SpecCube0",
    "zolva_SpecCube1",
    "_PlanarReflectionTex0",
    "_PlanarReflectionTex1",
    "_PlanarReflectionTex2",
    "",
};

// The first 32 entries are four blocks of eight lights: colors from 0, positions from 8, spot
// directions from 16 and attenuations from 24. The alias table below depends on these starts.
const char* const kBuiltinVectorNames[] = {
    "zolva_LightColor0",
    "zolva_LightColor1",
    "zolva_LightColor2",
    "zolva_LightColor3",
    "zolva_LightColor4",
    "zolva_LightColor5",
    "zolva_LightColor6",
    "zolva_LightColor7",
    "zolva_LightPosition0",
    "zolva_LightPosition1",
    "zolva_LightPosition2",
    "zolva_LightPosition3",
    "zolva_LightPosition4",
    "zolva_LightPosition5",
    "zolva_LightPosition6",
    "zolva_LightPosition7",
    "zolva_SpotDirection0",
    "zolva_SpotDirection1",
    "zolva_SpotDirection2",
    "zolva_SpotDirection3",
    "zolva_SpotDirection4",
    "zolva_SpotDirection5",
    "zolva_SpotDirection6",
    "zolva_SpotDirection7",
    "zolva_LightAtten0",
    "zolva_LightAtten1",
    "zolva_LightAtten2",
    "zolva_LightAtten3",
    "zolva_LightAtten4",
    "zolva_LightAtten5",
    "zolva_LightAtten6",
    "zolva_LightAtten7",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "zolva_OrthoParams",
    "_LightPositionRange",
    "zolva_Ambient",
    "zolva_LightmapFade",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "zolva_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "zolva_ShadowSplitSpheres0",
    "zolva_ShadowSplitSpheres1",
    "zolva_ShadowSplitSpheres2",
    "zolva_ShadowSplitSpheres3",
    "zolva_ShadowSplitSqRadii",
    "zolva_ShadowCascadeScales",
    "zolva_ShadowFadeCenterAndType",
    "zolva_LODFade",
    "zolva_LightmapST",
    "zolva_DynamicLightmapST",
    "zolva_SHAr",
    "zolva_SHAg",
    "zolva_SHAb",
    "zolva_SHBr",
    "zolva_SHBg",
    "zolva_SHBb",
    "zolva_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "zolva_DeltaTime",
    "zolva_4LightPosX0",
    "zolva_4LightPosY0",
    "zolva_4LightPosZ0",
    "zolva_4LightAtten0",
    "zolva_FogStart",
    "zolva_FogEnd",
    "zolva_FogDensity",
    "zolva_FogColor",
    "zolva_FogParams",
    "zolva_ColorSpaceGrey",
    "zolva_ColorSpaceDouble",
    "zolva_ColorSpaceLuminance",
    "zolva_LightGammaCorrectionConsts",
    "zolva_NPOTScale",
    "zolva_CameraWorldClipPlanes0",
    "zolva_CameraWorldClipPlanes1",
    "zolva_CameraWorldClipPlanes2",
    "zolva_CameraWorldClipPlanes3",
    "zolva_CameraWorldClipPlanes4",
    "zolva_CameraWorldClipPlanes5",
    "zolva_AmbientSky",
    "zolva_AmbientEquator",
    "zolva_AmbientGround",
    "zolva_ColorSpaceDielectricSpec",
    "_PlanarReflection0",
    "_PlanarReflection1",
    "_PlanarReflection2",
    "_PlanarReflectionTangent0",
    "_PlanarReflectionTangent1",
    "_PlanarReflectionTangent2",
    "_PlanarReflectionBiTangent0",
    "_PlanarReflectionBiTangent1",
    "_PlanarReflectionBiTangent2",
    "white_TexelSize",
    "black_TexelSize",
    "red_TexelSize",
    "gray_TexelSize",
    "grey_TexelSize",
    "grayscaleRamp_TexelSize",
    "greyscaleRamp_TexelSize",
    "bump_TexelSize",
    "blackCube_TexelSize",
    "lightmap_TexelSize",
    "zolva_Lightmap_TexelSize",
    "zolva_LightmapInd_TexelSize",
    "zolva_DynamicLightmap_TexelSize",
    "zolva_DynamicLightmapDirectionality_TexelSize",
    "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize",
    "_DitherMaskLOD_TexelSize",
    "_DitherMaskLOD2D_TexelSize",
    "zolva_RandomRotation16_TexelSize",
    "zolva_NHxRoughness_TexelSize",
    "zolva_SpecCube_TexelSize",
    "white_HDR",
    "black_HDR",
    "red_HDR",
    "gray_HDR",
    "grey_HDR",
    "grayscaleRamp_HDR",
    "greyscaleRamp_HDR",
    "bump_HDR",
    "blackCube_HDR",
    "lightmap_HDR",
    "zolva_Lightmap_HDR",
    "zolva_LightmapInd_HDR",
    "zolva_DynamicLightmap_HDR",
    "zolva_DynamicLightmapDirectionality_HDR",
    "_LightTextureB0_HDR",
    "_GUIClipTexture_HDR",
    "_DitherMaskLOD_HDR",
    "_DitherMaskLOD2D_HDR",
    "zolva_RandomRotation16_HDR",
    "zolva_NHxRoughness_HDR",
    "zolva_SpecCube0_HDR",
    "zolva_SpecCube0_BoxMax",
    "zolva_SpecCube0_BoxMin",
    "zolva_SpecCube0_ProbePosition",
    "zolva_SpecCube1_HDR",
    "zolva_SpecCube1_BoxMax",
    "zolva_SpecCube1_BoxMin",
    "zolva_SpecCube1_ProbePosition",
    "_glesFFColor",
    "_glesTextureEnvColor0",
    "_glesTextureEnvColor1",
    "_glesTextureEnvColor2",
    "_glesTextureEnvColor3",
    "_glesTextureST0",
    "_glesTextureST1",
    "_glesTextureST2",
    "_glesTextureST3",
    "_glesFrontMaterial.emission",
    "_glesFrontMaterial.ambient",
    "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular",
    "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference",
    "_glesFogColor",
    "_glesFogParams",
    "_glesLightColor0",
    "_glesLightColor1",
    "_glesLightColor2",
    "_glesLightColor3",
    "_glesLightColor4",
    "_glesLightColor5",
    "_glesLightColor6",
    "_glesLightColor7",
    "",
};

// The index is the block start plus the light number: glstate_light2_position is 8 + 2 = 10, which
// is zolva_LightPosition2. Only lights 0 to 3 have these names.
const BuiltinParamAlias kBuiltinVectorAliases[] = {
    {"glstate_light0_diffuse", 0},
    {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},
    {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},
    {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},
    {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16},
    {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
};

// These catch a table whose length no longer matches its count constant, allowing for the extra
// last entry. They cannot notice two names that have changed places.
static_assert(sizeof(kBuiltinObjectMatrixNames) / sizeof(const char*) == kBuiltinObjectMatrixCount + 1);
static_assert(sizeof(kBuiltinMatrixNames) / sizeof(const char*) == kBuiltinMatrixCount + 1);
static_assert(sizeof(kBuiltinTexEnvNames) / sizeof(const char*) == kBuiltinTexEnvCount + 1);
static_assert(sizeof(kBuiltinVectorNames) / sizeof(const char*) == kBuiltinVectorCount + 1);

// GetShaderChannelFromName returns the position in this array, so the order must match the channel
// numbers. The names must be upper case, because the input is converted to upper case before the
// comparison. A larger kShaderChannelCount needs a new name here, or the remaining entry is null
// and the comparison reads through it.
const char* const kShaderChannelNames[kShaderChannelCount] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};

using ParamMap = std::vector<BuiltinParamAlias>;

struct BuiltinShaderParamMaps
{
    ParamMap objectMatrices;
    ParamMap vectors;
    ParamMap matrices;
    ParamMap texEnvs;
};

// Null until the first lookup or an explicit init, and null again after cleanup.
std::unique_ptr<BuiltinShaderParamMaps> s_Maps;

// Adds the table's names with their positions, then the aliases, and sorts the whole by name for
// FindInMap. N comes from the array type, so the table must be passed as an array, not as a
// pointer. The matrix map, for example, gets 17 names and 5 aliases, 22 entries in all.
template<size_t N>
void FillMap(ParamMap& map, const char* const (&names)[N], const BuiltinParamAlias* aliases, size_t aliasCount)
{
    // Stops one short of N to leave out the last entry: the object matrix table has 8 entries and
    // yields indices 0 to 6.
    for (size_t i = 0; i + 1 < N; ++i)
        map.push_back(BuiltinParamAlias{names[i], int32_t(i)});
    map.insert(map.end(), aliases, aliases + aliasCount);
    // Names must be unique among a table and its aliases. With equal names the sort fixes no order
    // between them, so either index could be found.
    std::sort(map.begin(), map.end(),
              [](const BuiltinParamAlias& a, const BuiltinParamAlias& b) { return strcmp(a.name, b.name) < 0; });
}

// The returned reference is good only until CleanupBuiltinShaderParamMaps frees the maps.
const BuiltinShaderParamMaps& Maps()
{
    InitBuiltinShaderParamMaps();
    return *s_Maps;
}

// Binary search by exact, case-sensitive name. On failure, including a null name, index keeps its
// old value.
bool FindInMap(const ParamMap& map, const char* name, int& index)
{
    if (name == nullptr)
        return false;
    // The comparison must order names just as the sort in FillMap does, or the search misses
    // entries that are present.
    auto it = std::lower_bound(map.begin(), map.end(), name,
                               [](const BuiltinParamAlias& entry, const char* key) { return strcmp(entry.name, key) < 0; });
    // lower_bound gives the first entry not less than the name, which need not be equal. Looking
    // up _World2Shadow4 among the matrices lands on _WorldToCamera, and the strcmp rejects it.
    if (it == map.end() || strcmp(it->name, name) != 0)
        return false;
    index = it->index;
    return true;
}
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& vector : vectors)
        vector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The eight light positions start as (1, 0, 0, 0) instead of all zero.
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    // Matrices start as all zeros, not as identity, so one must be set before it can transform
    // anything usefully.
    memset(matrices, 0, sizeof(matrices));
}

void InitBuiltinShaderParamMaps()
{
    if (s_Maps != nullptr)
        return;
    // The maps are filled in a local object and published last, so a non-null s_Maps means all
    // four are complete and sorted.
    auto maps = std::make_unique<BuiltinShaderParamMaps>();
    FillMap(maps->objectMatrices, kBuiltinObjectMatrixNames, nullptr, 0);
    FillMap(maps->vectors, kBuiltinVectorNames, kBuiltinVectorAliases, std::size(kBuiltinVectorAliases));
    FillMap(maps->matrices, kBuiltinMatrixNames, kBuiltinMatrixAliases, std::size(kBuiltinMatrixAliases));
    FillMap(maps->texEnvs, kBuiltinTexEnvNames, nullptr, 0);
    s_Maps = std::move(maps);
}

void CleanupBuiltinShaderParamMaps()
{
    s_Maps.reset();
}

bool FindBuiltinVectorParam(const char* name, int& index) { return FindInMap(Maps().vectors, name, index); }
bool FindBuiltinMatrixParam(const char* name, int& index) { return FindInMap(Maps().matrices, name, index); }
bool FindBuiltinTexEnvParam(const char* name, int& index) { return FindInMap(Maps().texEnvs, name, index); }
bool FindBuiltinObjectMatrixParam(const char* name, int& index) { return FindInMap(Maps().objectMatrices, name, index); }

// Tries vectors, then matrices, then texture environments, and the first match decides the kind
// bits. Object matrices are not searched, so a name such as _Object2World returns false here and
// has to go through FindBuiltinObjectMatrixParam. On failure encodedName is left alone.
bool FindBuiltinParam(const char* name, int32_t& encodedName)
{
    int index = 0;
    if (FindBuiltinVectorParam(name, index))
        encodedName = int32_t(kBuiltinVectorBit | uint32_t(index));
    else if (FindBuiltinMatrixParam(name, index))
        encodedName = int32_t(kBuiltinMatrixBit | uint32_t(index));
    else if (FindBuiltinTexEnvParam(name, index))
        encodedName = int32_t(kBuiltinTexEnvBits | uint32_t(index));
    else
        return false;
    return true;
}

// These four do not check the index, which must lie from 0 to below the count of its kind, as the
// Find functions deliver it.
const char* GetBuiltinVectorParamName(int index) { return kBuiltinVectorNames[index]; }
const char* GetBuiltinMatrixParamName(int index) { return kBuiltinMatrixNames[index]; }
const char* GetBuiltinTexEnvParamName(int index) { return kBuiltinTexEnvNames[index]; }
const char* GetBuiltinObjectMatrixParamName(int index) { return kBuiltinObjectMatrixNames[index]; }

// Reverses FindBuiltinParam, but gives the table's name and not the alias looked up:
// zolva_World2Shadow encodes matrix index 5, which comes back as _World2Shadow. Null means the
// value is not a built-in name or its index is past the table.
const char* GetBuiltinParamName(int32_t encodedName)
{
    if (!IsBuiltinParamName(encodedName))
        return nullptr;
    // Keeps only the kind bits. The full pattern means a texture environment, the matrix bit alone
    // a matrix, and what remains is read as a vector.
    const uint32_t bits = uint32_t(encodedName) & kBuiltinTexEnvBits;
    const int index = int(uint32_t(encodedName) & kBuiltinIndexMask);
    if (bits == kBuiltinTexEnvBits)
        return index < kBuiltinTexEnvCount ? kBuiltinTexEnvNames[index] : nullptr;
    if (bits == kBuiltinMatrixBit)
        return index < kBuiltinMatrixCount ? kBuiltinMatrixNames[index] : nullptr;
    return index < kBuiltinVectorCount ? kBuiltinVectorNames[index] : nullptr;
}

// Ignores case: texcoord1 becomes TEXCOORD1 and returns 4. The first texture coordinate is spelled
// without a digit, so TEXCOORD0 gives -1 like any unknown name.
int GetShaderChannelFromName(const std::string& name)
{
    std::string upper = name;
    // toupper is undefined for negative values other than EOF, which a signed char outside ASCII
    // would pass without the cast.
    for (char& c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (upper == kShaderChannelNames[i])
            return i;
    }
    return -1;
}

ChannelAssigns::ChannelAssigns() : targetMap(0),
                                   sourceMap(0)
{
    // 255 marks a target with no source channel; Unbind writes the same value.
    memset(channelForTarget, 255, sizeof(channelForTarget));
}

// Makes a target read from a source channel; a target of -1 records only that the source is used.
// Bind(2, 1) stores 2 in channelForTarget[1], sets bit 1 of targetMap and bit 2 of sourceMap.
// Binding a target again replaces its source, but the earlier source's bit stays in sourceMap.
void ChannelAssigns::Bind(int source, int target)
{
    if (target != -1)
    {
        channelForTarget[target] = uint8_t(source);
        targetMap |= 1u << target;
    }
    sourceMap |= 1u << source;
}

// Unlike Bind, this takes no -1: the target is used directly as shift count and array index.
// sourceMap is not changed, since another target may read the same source, so it can hold more
// channels than the targets still use.
void ChannelAssigns::Unbind(int target)
{
    targetMap &= ~(1u << target);
    channelForTarget[target] = 255;
}

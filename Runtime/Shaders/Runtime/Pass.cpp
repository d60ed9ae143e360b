/*
 * Turns a pass's tags and state into what rendering needs: a light mode with its path, required
 * options and vertex channel bindings. ReadTags depends on state.lighting, and
 * SetupFixedFunctionChannels on the combiners, the state and the default sheet, so those must be
 * filled first. A pass is reference counted and deletes itself on the last Release.
 */
#include "Runtime/Shaders/Runtime/Pass.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Quorvel
{
namespace
{
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META"};

// Runs parallel to kLightModeNames, so both tables must change together. "ForwardBase" matches
// entry 4 there, and entry 4 here is kPathForward.
const int kLightModePaths[kLightModeCount] = {
    kPathNone, kPathVertex, kPathVertexLightmapped, kPathVertexLightmapped, kPathForward, kPathForward,
    kPathLightPrepass, kPathLightPrepass, kPathNone, kPathNone, kPathDeferred, kPathNone};
}

int GetLightModePath(int lightMode)
{
    // There is no range check: the -1 of FindLightMode must not be passed in.
    return kLightModePaths[lightMode];
}

int FindLightMode(const std::string& text)
{
    for (int mode = 0; mode < kLightModeCount; ++mode)
    {
        if (strcasecmp(text.c_str(), kLightModeNames[mode]) == 0)
            return mode;
    }
    return -1;
}

Pass::Pass(int kind_)
    : kind(kind_),
      requiredOptions(0),
      grabTextureName(-1),
      deviceCombiners(nullptr),
      m_Combiners(kMemShader),
      m_RefCount(1)
{
}

Pass::~Pass()
{
    // The device may already be gone when the last reference is dropped.
    if (deviceCombiners && IsGfxDevice())
        GetGfxDevice().DeleteTextureCombiners(deviceCombiners);
}

void Pass::Release()
{
    // The count starts at 1, so the creator owes a Release as well.
    if (--m_RefCount == 0)
        ZOLVA_DELETE(this, kMemShader);
}

void Pass::SetCombiners(const TextureCombinerDesc* combiners, int count)
{
    m_Combiners.assign(combiners, combiners + count);
}

void Pass::ReadTags()
{
    ShaderTagMap::const_iterator it = tags.find(kShaderTagLightMode);
    if (it != tags.end())
    {
        const std::string value = GetShaderTagName(it->second);
        const int mode = FindLightMode(value);
        if (mode < 0)
            LogMessageFormat(kLogModeError, 0, __LINE__, "Invalid lightMode: %s", value.c_str());
        // An unknown name is logged and then treated as Always, which keeps the mode a valid table
        // index.
        state.lightMode = mode < 0 ? kLightModeAlways : mode;
    }
    else
        state.lightMode = state.lighting ? kLightModeVertex : kLightModeAlways;

    // Cleared first so that a repeated call does not keep an earlier option.
    requiredOptions = 0;
    it = tags.find(kShaderTagRequireOptions);
    if (it != tags.end())
    {
        std::string value = GetShaderTagName(it->second);
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(toupper(c)); });
        // A substring match on the upper-cased copy, so case and neighbouring text do not matter.
        if (value.find("SOFTVEGETATION") != std::string::npos)
            requiredOptions = kRenderOptionSoftVegetation;
    }
}

bool Pass::IsShadowPass() const
{
    ShaderTagMap::const_iterator it = tags.find(kShaderTagLightMode);
    // Compares tag IDs rather than state.lightMode, so it does not depend on ReadTags.
    return it != tags.end() && (it->second == kShaderTagShadowCaster || it->second == kShaderTagShadowCollector);
}

void Pass::SetupFixedFunctionChannels(const PropertySheet& defaultSheet)
{
    // No bindings were declared, so defaults are made; each combiner stage reads the first texture
    // coordinate set.
    if (channels.targetMap == 0)
    {
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (state.lighting)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        if (state.colorMaterial != 0)
            channels.Bind(kShaderChannelColor, kVertexCompColor);
        // A kept unsupported shadow pass may have more stages than there are inputs.
        for (int stage = 0; stage < GetCombinerCount() && kVertexCompTexCoord0 + stage < kVertexCompCount; ++stage)
            channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + stage);
        return;
    }
    if (state.programs[kShaderStageVertex])
    {
        channels.Unbind(kVertexCompTexCoord);
        return;
    }
    // The generic target is spread over the stages: with two combiners, its source feeds TexCoord0
    // and TexCoord1.
    const int source = channels.GetSourceForTarget(kVertexCompTexCoord);
    if (source != -1)
    {
        for (int stage = 0; stage < GetCombinerCount() && kVertexCompTexCoord0 + stage < kVertexCompCount; ++stage)
        {
            FastPropertyName texture;
            texture.index = m_Combiners[stage].textureProperty;
            // Stages whose texture is not in the default sheet get no coordinates.
            if (defaultSheet.GetTextures().count(texture) != 0)
                channels.Bind(source, kVertexCompTexCoord0 + stage);
        }
        channels.Unbind(kVertexCompTexCoord);
    }
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
}
}

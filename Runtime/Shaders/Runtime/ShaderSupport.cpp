// What of a built shader this device can run: passes are checked and dropped, subshaders
// that are left unusable are destroyed.

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

namespace Quorvel
{
// Writes two separate console messages: a fixed heading, then the shader name with the reason.
// Callers pass the name themselves, so the line is right only while the current shader name is the
// shader being checked.
void PrintUnsupported(const std::string& shaderName, const std::string& what)
{
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - %s\n", shaderName.c_str(), what.c_str());
}

namespace
{
const int kMaxCombinerStages = 4;

// Copies the parsed combiner into the form the device takes. Each of the four colour components
// keeps both its literal value and the property that may supply it.
TextureStageDescription ToStageDescription(const TextureCombinerDesc& desc)
{
    TextureStageDescription stage;
    stage.textureName = desc.textureProperty;
    stage.colorCombiner = desc.colorCombiner;
    stage.alphaCombiner = desc.alphaCombiner;
    for (int i = 0; i < 4; ++i)
        stage.constantColor.components[i] = {desc.constantColor.components[i].value, desc.constantColor.components[i].property};
    stage.constantColor.vectorName = desc.constantColor.vectorProperty;
    stage.flags = desc.usesLightmapMatrix ? 0x100u : 0u;
    return stage;
}

// Releases the pass before its pointer leaves the list. Later passes move down one slot, so a loop
// calling this must stay on the same index: removing 1 of 0, 1, 2 puts the old 2 at 1.
void RemovePassAt(SubShader& subShader, size_t index)
{
    subShader.passes[index]->Release();
    subShader.passes.erase(subShader.passes.begin() + index);
    --subShader.passCount;
}

// Returns a bit position, not a mask; callers shift 1u by it.
int PathBitOf(const Pass& pass)
{
    const int mode = pass.state.lightMode;
    return mode == kLightModeAlways ? kPathNone : GetLightModePath(mode);
}
}

// Besides answering, this creates the device combiners the pass will draw with. The tests run from
// cheap capability checks to the device call, and the first failure ends them.
bool Pass::IsSupported(const PropertySheet&)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (kind == kKindGrab)
        return caps.maxColorAttachments >= 1 && caps.hasRenderToTexture;
    if (kind != kKindNormal)
        return false;
    // Without fixed function both stages need a program; having only one of them is not enough.
    if (!caps.hasFixedFunction && (!state.programs[kShaderStageVertex] || !state.programs[kShaderStageFragment]))
    {
        PrintUnsupported(GetCurrentShaderName(), "Pass '" + name + "' has no shader programs (Fixed-Function not supported)");
        return false;
    }
    if (!state.IsDeviceSupported())
        return false;
    const int count = GetCombinerCount();
    if (count > kMaxCombinerStages)
    {
        PrintUnsupported(GetCurrentShaderName(),
                         "Too many SetTexture combiners used (maximum is " + std::to_string(kMaxCombinerStages) + ")");
        return false;
    }
    // Combiners from an earlier check are reused, so checking a pass again creates nothing new.
    if (deviceCombiners || count == 0)
        return true;
    // The fixed array is large enough only because counts above kMaxCombinerStages have already
    // returned.
    TextureStageDescription stages[kMaxCombinerStages];
    for (int i = 0; i < count; ++i)
        stages[i] = ToStageDescription(GetCombiners()[i]);
    deviceCombiners = GetGfxDevice().CreateTextureCombiners(count, stages);
    if (!deviceCombiners)
    {
        PrintUnsupported(GetCurrentShaderName(), "Invalid texture combiner");
        return false;
    }
    return true;
}

// Returns false when the whole subshader must go. shadowSeen is carried between subshaders by the
// caller, so one subshader's shadow pass affects how the next one checked is judged.
bool SubShader::RemoveUnsupportedPasses(const PropertySheet& defaultSheet, bool& shadowSeen)
{
    uint32_t removedPaths = 0;
    bool removedWithWarning = false;
    const bool fixedFunction = GetGraphicsCaps().hasFixedFunction;
    // The index advances only past a pass that stays.
    for (size_t i = 0; i < passes.size();)
    {
        Pass& pass = *passes[i];
        pass.ReadTags();
        const bool shadowPass = pass.IsShadowPass();
        if (pass.IsSupported(defaultSheet))
        {
            shadowSeen |= shadowPass;
            ++i;
            continue;
        }
        // The first unsupported shadow pass stays in the list; once a shadow pass has been seen,
        // another unsupported one rejects the subshader.
        if (shadowPass)
        {
            if (shadowSeen)
                return false;
            // Kept out of the count but reachable: shadows still render with it.
            shadowSeen = true;
            --passCount;
            ++i;
            continue;
        }
        ShaderTagMap::const_iterator lightMode = pass.tags.find(kShaderTagLightMode);
        const int modeTag = lightMode == pass.tags.end() ? -1 : lightMode->second;
        if (modeTag == kShaderTagVertexLMRGBM)
        {
            RemovePassAt(*this, i);
            continue;
        }
        // A pass with no light mode, or a vertex-lit one, is basic: with fixed function its
        // failure rejects the subshader, without it only the pass is dropped.
        if (modeTag == -1 || modeTag == kShaderTagVertex || modeTag == kShaderTagVertexLM)
        {
            if (fixedFunction)
                return false;
            PrintUnsupported(GetCurrentShaderName(), "Pass '" + pass.name + "' removed.");
            RemovePassAt(*this, i);
            removedWithWarning = true;
            continue;
        }
        // The path is read before the removal, because pass refers to the object that RemovePassAt
        // releases.
        removedPaths |= 1u << PathBitOf(pass);
        RemovePassAt(*this, i);
    }

    // Losing one pass of a path takes the path's other passes too, so no path draws incompletely.
    // If passes on bit 2 and bit 3 were removed, the mask is 4 | 8 = 12, and every pass left on
    // either bit goes.
    if (removedPaths != 0)
    {
        for (size_t i = 0; i < passes.size();)
        {
            if (removedPaths & (1u << PathBitOf(*passes[i])))
                RemovePassAt(*this, i);
            else
                ++i;
        }
    }
    if (passes.empty())
    {
        PrintUnsupported(GetCurrentShaderName(), "All passes removed");
        return false;
    }
    // Reached only without fixed function. If nothing but shadow passes is left, the subshader
    // survives with a mark, and Shader::Parse then inserts a pass from the error shader.
    if (removedWithWarning)
    {
        bool onlyShadowPasses = true;
        for (const Pass* pass : passes)
            onlyShadowPasses &= pass->IsShadowPass();
        if (!onlyShadowPasses)
        {
            PrintUnsupported(GetCurrentShaderName(), "Has unsupported passes");
            return false;
        }
        hasUnsupportedPasses = true;
    }
    return true;
}

void SubShader::SetupChannels(const PropertySheet& defaultSheet)
{
    for (Pass* pass : passes)
        pass->SetupFixedFunctionChannels(defaultSheet);
}

// Walks from the last subshader to the first, so erasing one never shifts those still to be
// checked: with three, the order is 2, 1, 0. The list may end up empty, which callers must test.
void RuntimeShader::RemoveUnsupportedSubShaders()
{
    bool shadowSeen = false;
    PropertySheet empty;
    const PropertySheet& sheet = defaultProperties ? *defaultProperties : empty;
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (subShaders[i]->RemoveUnsupportedPasses(sheet, shadowSeen))
            continue;
        delete subShaders[i];
        subShaders.erase(subShaders.begin() + long(i));
    }
}
}

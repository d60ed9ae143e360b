/*
 * Puts one shader pass onto the graphics device and manages the textures that grab passes copy the
 * render target into. For a normal pass, ApplyPass picks a variant for each stage, binds their
 * values and textures, adds fixed-function state where no vertex program was chosen, and then sets
 * the cached device states. Variants that fail are looked up again until the error shader's
 * programs take over. Grab passes work through the installed environment and publish their texture
 * in the global property sheet. The environment, the grab textures and the value buffers are
 * file-wide state, so calls must not overlap.
 */
#include "Runtime/Shaders/Runtime/PassApply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/SheetPropertyLookup.h"
#include "Runtime/Shaders/TexEnvBinding.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Not owned: nothing here deletes it, so it must be replaced or cleared before the object goes
// away.
IPassApplyEnvironment* s_Environment = nullptr;
bool s_PassStencilEnabled = true;

Texture* s_SharedGrabTexture = nullptr;

// A named grab texture, kept until ReleaseGrabTextures or ResetGrabTextures empties the list, so
// that later passes of the same name reuse the first copy.
struct GrabTextureEntry
{
    int32_t name;
    Texture* texture;
};
dynamic_array<GrabTextureEntry> s_GrabTextures(kMemDynamicArray);

// Counts failed lookups, not restarts: the first nine each restart the search and the tenth gives
// up.
const int kMaxVariantRetries = 10;
const uint32_t kParameterHashSeed = 0x9747b28c;
const size_t kStackHashBytes = 1999 - 15;
const int kGrabDepthBits = 2;
const int kRenderTextureFormatDefault = 7;
const int kRenderTextureFormatDefaultHDR = 9;
const int kFilterBilinear = 1;

// Values of the chosen programs, reused from draw to draw so that applying allocates nothing
// once the largest layout has been seen.
dynamic_array<uint8_t> s_ParameterValues[Quorvel::kShaderStageCount] = {
    dynamic_array<uint8_t>(kMemShader), dynamic_array<uint8_t>(kMemShader), dynamic_array<uint8_t>(kMemShader),
    dynamic_array<uint8_t>(kMemShader), dynamic_array<uint8_t>(kMemShader), dynamic_array<uint8_t>(kMemShader)};

// Lays the current values out as the device reads them.
void WriteParameterValues(GpuProgramParameters& params, const Quorvel::PropertySheet* local,
                          const ShaderGlobalState& global, dynamic_array<uint8_t>& out)
{
    // The size follows the layout, so a program without values leaves the buffer empty; callers
    // test for that before using its data.
    out.resize(size_t(params.GetValuesSize()));
    if (out.empty())
        return;
    // Zeroed so that the bytes no value covers hash alike.
    memset(out.data(), 0, out.size());
    const SheetPropertyLookup properties(local, global);
    params.PrepareValues(properties, out.data(), out.data(), nullptr, nullptr);
}

void ClearOutputs(Quorvel::SubProgram* out[Quorvel::kShaderStageCount])
{
    for (int slot = 0; slot < Quorvel::kShaderStageCount; ++slot)
        out[slot] = nullptr;
}

// The error shader's first-pass programs, first variant of each, or nothing without an error
// shader; the shader is queued for the deferred checks either way: re-checked when variants
// were retried, otherwise replaced by the error shader.
void FallBackToErrorShader(Shader* shader, bool retried, Quorvel::SubProgram* out[Quorvel::kShaderStageCount])
{
    ClearOutputs(out);
    Quorvel::RuntimeShader* errorShader = Shader::GetErrorRuntimeShader();
    if (errorShader && !errorShader->subShaders.empty())
    {
        const int active = std::max(0, errorShader->activeSubShader);
        Quorvel::SubShader& subShader = *errorShader->subShaders[size_t(active) < errorShader->subShaders.size() ? active : 0];
        if (!subShader.passes.empty())
        {
            // Only programs are borrowed from the error shader; ApplyPass goes on to use the
            // failing pass's own blend, depth, raster and stencil states.
            Quorvel::ShaderState& state = subShader.passes[0]->state;
            for (int slot = 0; slot < Quorvel::kShaderStageCount; ++slot)
            {
                Quorvel::Program* program = state.programs[slot];
                if (!program || program->GetSubProgramCount() < 1)
                    continue;
                // The first variant is taken without scoring keywords. This bypasses
                // FindSubProgram, which otherwise does the compiling, so the variant has to be
                // compiled here before it is bound.
                out[slot] = program->GetSubProgram(0);
                out[slot]->Compile();
            }
        }
    }
    if (retried)
        Shader::QueueRecheck(shader);
    else
        Shader::QueueReplaceWithErrorShader(shader);
}

// Fills out with one variant per stage, null where the pass has no program or no variant matched.
// A lookup that reports kLookupRetry discards the stages chosen so far and starts the search over.
void ChooseSubPrograms(Shader* shader, Quorvel::Pass& pass, const ShaderKeywordSet& keywords,
                       Quorvel::SubProgram* out[Quorvel::kShaderStageCount])
{
    Quorvel::ShaderState& state = pass.state;
    const ShaderKeywordSet wanted = keywords;
    // FindSubProgram writes the matched variant's own keywords here, which can differ from the
    // wanted ones. Wanting A and B may match a variant compiled for A alone; if that one fails,
    // both sets are recorded.
    ShaderKeywordSet extra;
    int tries = 0;
    bool retried = false;
    bool failed = false;
    ClearOutputs(out);
    for (int slot = 0; slot < Quorvel::kShaderStageCount; ++slot)
    {
        Quorvel::Program* program = state.programs[slot];
        if (!program)
            continue;
        int status = Quorvel::Program::kLookupOK;
        Quorvel::SubProgram* found = program->FindSubProgram(shader, &pass, wanted, extra, status);
        if (status != Quorvel::Program::kLookupRetry)
        {
            out[slot] = found;
            continue;
        }
        // Recorded in the programs of the other stages too, so that FindBestMatch passes over
        // variants compiled for these sets there as well.
        for (Quorvel::Program* other : state.programs)
        {
            if (other)
            {
                other->AddFailedKeywordSet(wanted);
                other->AddFailedKeywordSet(extra);
            }
        }
        ClearOutputs(out);
        ++tries;
        retried = true;
        // The loop's increment turns -1 into 0, which restarts at the first stage. Once the tries
        // are used up the loop just runs on, and the failed flag makes sure its result is thrown
        // away.
        if (tries < kMaxVariantRetries)
            slot = -1;
        else
            failed = true;
    }

    bool fallBack = failed;
    // The failed sets of the pass's programs are pooled in the state before RemoveFailedVariants
    // runs. The same set can be pushed several times, once for each program that recorded it.
    if (retried)
    {
        for (Quorvel::Program* program : state.programs)
        {
            if (!program)
                continue;
            for (const ShaderKeywordSet& set : program->GetFailedKeywordSets())
                state.failedKeywordSets.push_back(set);
        }
        state.RemoveFailedVariants();
        fallBack = failed || state.hasInvalidProgram;
    }
    // A GLSL fragment program is not combined with the fixed-function vertex stage: with no vertex
    // program chosen beside it, the pass falls back even if every lookup succeeded.
    Quorvel::SubProgram* fragment = out[Quorvel::kShaderStageFragment];
    if (!fallBack && !out[Quorvel::kShaderStageVertex] && fragment && fragment->GetGpuProgram() &&
        fragment->GetGpuProgram()->GetProgramKind() == kGpuProgramKindGLSL)
        fallBack = true;
    if (fallBack)
        FallBackToErrorShader(shader, retried, out);
}

// Each texture a chosen program samples, from the sheets or the device's built-ins; a name
// bound nowhere gives the default texture of its dimension.
void BindTextures(Quorvel::SubProgram* chosen[Quorvel::kShaderStageCount], const Quorvel::PropertySheet* local,
                  const ShaderGlobalState& global, GfxDevice& device)
{
    for (int slot = 0; slot < Quorvel::kShaderStageCount; ++slot)
    {
        if (!chosen[slot])
            continue;
        for (const GpuProgramParameters::TextureParameter& param : chosen[slot]->GetParameters().GetTextureParams())
        {
            PropertySource source;
            TexEnv* texEnv =
                Quorvel::PropertySheet::FindTexEnv(local, global, FastPropertyName::FromIndex(param.nameIndex), param.dimension, source);
            TexEnvDeviceBinding binding;
            TexEnvGetDeviceBinding(*texEnv, binding);
            device.SetTexture(slot, param.index, param.samplerIndex, binding.texture, binding.flags & 0xF,
                              binding.mipBias);
        }
    }
}

// Collects programs, layouts and values and hands them to the device in one call, with null
// entries for stages without a program. The value pointers stay good until then because each stage
// writes into its own buffer.
void BindSubPrograms(Quorvel::SubProgram* chosen[Quorvel::kShaderStageCount], const Quorvel::PropertySheet* local,
                     const ShaderGlobalState& global)
{
    GpuProgram* programs[Quorvel::kShaderStageCount] = {};
    GpuProgramParameters* params[Quorvel::kShaderStageCount] = {};
    const uint8_t* values[Quorvel::kShaderStageCount] = {};
    size_t sizes[Quorvel::kShaderStageCount] = {};
    for (int slot = 0; slot < Quorvel::kShaderStageCount; ++slot)
    {
        Quorvel::SubProgram* sub = chosen[slot];
        if (!sub)
            continue;
        GpuProgramParameters& layout = sub->GetParameters();
        // Done before the values are written, since the buffer's size and contents both come from
        // the layout.
        if (layout.GetStatus() != GpuProgramParameters::kStatusReady)
            layout.MakeReady();
        WriteParameterValues(layout, local, global, s_ParameterValues[slot]);
        programs[slot] = sub->GetGpuProgram();
        params[slot] = &layout;
        values[slot] = s_ParameterValues[slot].empty() ? nullptr : s_ParameterValues[slot].data();
        sizes[slot] = s_ParameterValues[slot].size();
    }
    GfxDevice& device = GetGfxDevice();
    device.SetShaders(programs, params, values, sizes);
    BindTextures(chosen, local, global, device);
}

// A pass's bound values as the device's helpers take them: a literal, or the property to read.
GfxFloatProperty ToGfx(const Quorvel::BoundFloat& value)
{
    return GfxFloatProperty{value.value, value.property};
}

GfxColorProperty ToGfx(const Quorvel::BoundVector& value)
{
    GfxColorProperty color;
    for (int i = 0; i < 4; ++i)
        color.components[i] = ToGfx(value.components[i]);
    color.vectorName = value.vectorProperty;
    return color;
}

void ApplyFixedFunction(const Quorvel::ShaderState& state, const GfxPropertyLookup& properties)
{
    GfxDevice& device = GetGfxDevice();
    int fogMode = state.fogMode;
    // -1 leaves the choice to the scene: with a scene mode of 2 the pass uses mode 2 with its own
    // fog parameters, and without an environment it gets 0, which turns fog off.
    if (fogMode == -1)
        fogMode = s_Environment ? s_Environment->GetSceneFogMode() : 0;
    if (fogMode == 0)
        device.DisableFog();
    else
        ApplyFog(fogMode, ToGfx(state.fogStart), ToGfx(state.fogEnd), ToGfx(state.fogDensity), ToGfx(state.fogColor),
                 properties);
    device.SetLighting(state.lighting, state.separateSpecular, state.colorMaterial);
    if (state.lighting)
        ApplyMaterial(ToGfx(state.ambient), ToGfx(state.diffuse), ToGfx(state.specular), ToGfx(state.emission),
                      ToGfx(state.shininess), properties);
    ApplyColor(ToGfx(state.constantColor), properties);
}

// Halves go up, also below zero: 2.5 gives 3 and -0.6 gives -1. A cast without floor would cut
// toward zero and give 0 for -0.6.
int RoundToPixel(float value)
{
    return int(std::floor(value + 0.5f));
}

Texture* NewGrabTexture(IPassApplyEnvironment& environment, int width, int height, bool hdr)
{
    Texture* texture = environment.GetTemporaryRenderTexture(
        width, height, kGrabDepthBits, hdr ? kRenderTextureFormatDefaultHDR : kRenderTextureFormatDefault, 0, 1);
    if (texture)
        texture->SetName("GrabPass Temp");
    return texture;
}

// The edges are rounded and the size is their difference, so rectangles that share an edge neither
// overlap nor leave a gap. For x 0.4 and width 10.3 the edges are 0 and 11, giving width 11, where
// rounding the width itself would give 10.
void Grab(IPassApplyEnvironment& environment, Texture* texture, const Rectf& rect)
{
    const int x = RoundToPixel(rect.x);
    const int y = RoundToPixel(rect.y);
    const int width = RoundToPixel(rect.x + rect.width) - x;
    const int height = RoundToPixel(rect.y + rect.height) - y;
    environment.GrabPixels(texture, x, y, width, height);
}

void ApplyGrabPass(const Quorvel::Pass& pass, ShaderGlobalState& global)
{
    IPassApplyEnvironment* environment = s_Environment;
    GrabPassCamera camera;
    if (!environment || !environment->GetCurrentCamera(camera))
        return;
    int width = 0;
    int height = 0;
    // The texture takes the size of the whole active target; only when there is none does the
    // camera's rounded rectangle give the size.
    if (!environment->GetActiveRenderTargetSize(width, height))
    {
        width = int(unsigned(camera.pixelRect.width + 0.5f));
        height = int(unsigned(camera.pixelRect.height + 0.5f));
    }

    Texture* texture = nullptr;
    if (pass.grabTextureName == -1)
    {
        // Each unnamed grab copies afresh, so its pass sees what was drawn since the last one. The
        // old texture goes back first, so that at most one is held.
        if (s_SharedGrabTexture)
            environment->ReleaseTemporaryRenderTexture(s_SharedGrabTexture);
        s_SharedGrabTexture = NewGrabTexture(*environment, width, height, camera.hdr);
        texture = s_SharedGrabTexture;
        if (texture)
            Grab(*environment, texture, camera.pixelRect);
    }
    else
    {
        GrabTextureEntry* entry = nullptr;
        for (GrabTextureEntry& candidate : s_GrabTextures)
        {
            if (candidate.name == pass.grabTextureName)
            {
                entry = &candidate;
                break;
            }
        }
        // A name grabbed before is reused without copying: two passes with the same name both see
        // the target as it was at the first grab.
        if (entry && entry->texture)
            texture = entry->texture;
        else
        {
            texture = NewGrabTexture(*environment, width, height, camera.hdr);
            // An entry left without a texture (the pool had none) takes the new one, so the
            // name is grabbed once from now on and the texture is never bound ungrabbed.
            if (entry)
                entry->texture = texture;
            else
                s_GrabTextures.push_back(GrabTextureEntry{pass.grabTextureName, texture});
            if (texture)
                Grab(*environment, texture, camera.pixelRect);
        }
    }
    if (!texture)
        return;
    texture->SetFilterMode(kFilterBilinear);
    // Looked up per grab rather than kept: grab passes are rare, and a kept index would not
    // survive the name registry being rebuilt.
    const FastPropertyName name = pass.grabTextureName == -1 ? FastPropertyName("_GrabTexture") : FastPropertyName::FromIndex(pass.grabTextureName);
    global.sheet.SetTextureWithPlacement(name, texture, 1.0f, 1.0f, 0.0f, 0.0f);
}
}

void SetPassApplyEnvironment(IPassApplyEnvironment* environment)
{
    s_Environment = environment;
}

IPassApplyEnvironment* GetPassApplyEnvironment()
{
    return s_Environment;
}

void SetPassStencilEnabled(bool enabled)
{
    s_PassStencilEnabled = enabled;
}

bool IsPassStencilEnabled()
{
    return s_PassStencilEnabled;
}

// Without an environment there is nowhere to return the textures, so they are only forgotten. The
// reset is needed after a release too, or a later grab would reuse or release them again.
void ReleaseGrabTextures()
{
    if (s_Environment)
    {
        if (s_SharedGrabTexture)
            s_Environment->ReleaseTemporaryRenderTexture(s_SharedGrabTexture);
        for (const GrabTextureEntry& entry : s_GrabTextures)
        {
            if (entry.texture)
                s_Environment->ReleaseTemporaryRenderTexture(entry.texture);
        }
    }
    ResetGrabTextures();
}

void ResetGrabTextures()
{
    s_SharedGrabTexture = nullptr;
    s_GrabTextures.clear();
}

namespace Quorvel
{
// Looks the variants up first to learn the total length, then writes their values one after
// another and hashes the lot. The lookup can compile a variant on first use, so the call is not
// free of side effects.
uint32_t Pass::ComputeParameterHash(const ShaderKeywordSet& keywords, const PropertySheet* localSheet,
                                    const ShaderGlobalState& globalState, Shader* shader)
{
    SubProgram* variants[kShaderStageCount] = {};
    // Counted up front to size the buffer. Two variants with 64 and 32 bytes of values make it the
    // fixed part plus 96, the second block starting 64 bytes after the first; stages without a
    // variant add nothing.
    size_t length = sizeof(Pass*) + sizeof(ShaderKeywordSet);
    for (int slot = 0; slot < kShaderStageCount; ++slot)
    {
        if (!state.programs[slot])
            continue;
        ShaderKeywordSet matched;
        int status = Program::kLookupOK;
        variants[slot] = state.programs[slot]->FindSubProgram(shader, this, keywords, matched, status);
        if (variants[slot])
            length += size_t(variants[slot]->GetParameters().GetValuesSize());
    }
    uint8_t stackBuffer[kStackHashBytes];
    uint8_t* buffer = length <= sizeof(stackBuffer) ? stackBuffer
                                                    : static_cast<uint8_t*>(ZOLVA_MALLOC(kMemTempAlloc, length));
    memset(buffer, 0, length);
    // The address itself is hashed, which tells passes with equal contents apart; the result
    // therefore means nothing in another run.
    const Pass* identity = this;
    memcpy(buffer, &identity, sizeof(identity));
    memcpy(buffer + sizeof(identity), &keywords, sizeof(keywords));
    size_t offset = sizeof(identity) + sizeof(keywords);
    // Slot 0 never holds a program, so its value buffer is free to serve as scratch here.
    dynamic_array<uint8_t>& values = s_ParameterValues[0];
    for (SubProgram* variant : variants)
    {
        if (!variant)
            continue;
        WriteParameterValues(variant->GetParameters(), localSheet, globalState, values);
        if (!values.empty())
            memcpy(buffer + offset, values.data(), values.size());
        // Advances by the same GetValuesSize that was added to length above, so the writes end
        // where the buffer does.
        offset += values.size();
    }
    const uint32_t hash = MurmurHash2A(buffer, int32_t(length), kParameterHashSeed);
    if (buffer != stackBuffer)
        ZOLVA_FREE(kMemTempAlloc, buffer);
    return hash;
}

// The order matters: programs are chosen and bound first, because the fixed-function state depends
// on whether a vertex program was chosen and the texture stages on whether the device has a
// fragment program active.
const ChannelAssigns* Pass::ApplyPass(int32_t stateKey, const PropertySheet* localSheet, ShaderGlobalState& globalState,
                                      Shader* shader, int passIndex)
{
    if (kind == kKindGrab)
    {
        ApplyGrabPass(*this, globalState);
        return nullptr;
    }
    if (kind != kKindNormal)
        return nullptr;

    GfxDevice& device = GetGfxDevice();
    SubProgram* chosen[kShaderStageCount];
    ChooseSubPrograms(shader, *this, globalState.keywords, chosen);
    BindSubPrograms(chosen, localSheet, globalState);

    const SheetPropertyLookup properties(localSheet, globalState);
    const ChannelAssigns* result = nullptr;
    if (chosen[kShaderStageVertex])
        result = &chosen[kShaderStageVertex]->channels;
    else
        ApplyFixedFunction(state, properties);

    int32_t key = stateKey;
    // These states depend on current property values, so the caller's key is replaced by one
    // computed from them. The entry has to be created before FindDeviceStates looks for it.
    if (state.keyedByCurrentValues)
    {
        key = ShaderState::ComputeStateKey(state.stateProperties, localSheet, globalState);
        state.GetOrCreateDeviceStates(key, localSheet, globalState);
    }
    const DeviceStateSet* entry = state.FindDeviceStates(key);
    // A key without a cached entry leaves the device's blend, depth, raster and stencil states as
    // they were.
    if (entry)
    {
        ApplyBlendState(entry->blend, ToGfx(state.alphaTestRef), properties);
        device.SetDepthState(entry->depth);
        device.SetRasterState(entry->raster);
        // The reference may come from a property, so it is resolved for each draw and passed
        // beside the cached stencil state.
        const int reference = SaturatingFloatToInt(ResolveBoundFloat(state.stencilRef, localSheet, globalState));
        if (IsPassStencilEnabled())
            device.SetStencilState(entry->stencil, reference);
        else
            device.SetStencilRefBits(reference);
    }
    // Without a fragment program the pass's texture stages do the shading.
    if (!device.IsShaderActive(kShaderStageFragment))
        device.SetTextureCombiners(deviceCombiners, properties);
    return result ? result : &channels;
}
}

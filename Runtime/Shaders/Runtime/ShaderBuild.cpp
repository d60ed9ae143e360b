/*
 * Turns shader text into a RuntimeShader: ParseShaderText produces the parsed records,
 * BuildRuntimeShader converts them into subshaders, passes and program variants, and the result
 * then takes on its fallback's subshaders and loses what the device cannot run. A bad variant or a
 * deferred pass the device lacks is left out alone, while a UsePass that finds nothing costs its
 * whole subshader. Each normal pass carries the set of material properties it uses, filled by its
 * state, its variants and its combiners as they are built. Parsing works through global grammar,
 * scanner and shader-name state, so only one parse may run at a time.
 */
#include "Runtime/Shaders/Runtime/ShaderBuild.h"

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderGrammar.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/TexEnvBinding.h"

using namespace Quorvel;

namespace
{
// UsePass shader names longer than this are taken as unknown shaders.
const size_t kMaxUsePassShaderName = 255;
// Variants with this keyword are built only where the device has native shadow maps or the null
// renderer is running; BuildProgram leaves them out otherwise.
const ShaderKeyword kShadowsNativeKeyword = 11;
// Constant-buffer sizes travel in 16 bits beside the bind index.
const int kMaxConstantBufferSize = 0x7FF0;
const int kMaxMatrixRows = 4;
const int kMaxVectorDimension = 4;
const int kMaxTextureDimension = 5;
// Buffers are bound by binding point on OpenGL ES, which sizes the parameter table by index.
const int kMaxBufferBinding = 255;

BoundVector Literal4(float x, float y, float z, float w)
{
    return MakeBoundVector(x, y, z, w);
}

int CurrentRendererType()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

// Material properties only: built-in values belong to the device, unbound values to nobody.
void RecordUsed(GpuProgramNameSet& used, int32_t property, int bytes)
{
    const FastPropertyName name = FastPropertyName::FromIndex(property);
    if (!name.IsValid() || name.IsBuiltin())
        return;
    // Bytes are added only on the first insertion: a colour bound to both diffuse and ambient
    // counts 16, not 32. The first use also fixes the size counted for a name.
    if (used.names.insert(property).second)
        used.byteTotal += bytes;
}

void RecordUsed(GpuProgramNameSet& used, const BoundFloat& value)
{
    RecordUsed(used, value.property, 4);
}

void RecordUsed(GpuProgramNameSet& used, const BoundVector& value)
{
    // A property bound to the whole vector supplies all four components, so their own bindings are
    // not looked at; without one, up to four floats of 4 bytes are recorded.
    if (value.vectorProperty != -1)
    {
        RecordUsed(used, value.vectorProperty, 16);
        return;
    }
    for (const BoundFloat& component : value.components)
        RecordUsed(used, component);
}

// A value bound to a property is never literal, even if its stored number matches, because the
// material may change it.
bool IsLiteral(const BoundFloat& value, float literal)
{
    return value.property == -1 && value.value == literal;
}

// Compares interned ids, so the letter case of value does not matter: "SHADOWCASTER" matches a tag
// written "ShadowCaster".
bool HasTagValue(const ShaderTagMap& tags, int tagId, const char* value)
{
    ShaderTagMap::const_iterator it = tags.find(tagId);
    return it != tags.end() && it->second == GetShaderTagID(value);
}

// Copies the parsed state, records the properties it reads, corrects the depth bias of shadow
// casters and only then creates the device states. pass.usedProperties must be in its initial
// state on entry, since names are added to it.
void BuildShaderState(const ParserPassState& parsed, Pass& pass)
{
    ShaderState& state = pass.state;
    state.zTest = parsed.zTest;
    state.zWrite = parsed.zWrite;
    state.alphaTest = parsed.alphaTest;
    state.alphaTestRef = parsed.alphaTestRef;
    state.shininess = parsed.shininess;
    state.cull = parsed.cull;
    state.offsetFactor = parsed.offsetFactor;
    state.offsetUnits = parsed.offsetUnits;
    state.lighting = parsed.lighting;
    state.alphaToMask = parsed.alphaToMask;
    state.srcBlend = parsed.srcBlend;
    state.dstBlend = parsed.dstBlend;
    state.srcBlendAlpha = parsed.srcBlendAlpha;
    state.dstBlendAlpha = parsed.dstBlendAlpha;
    state.blendOp = parsed.blendOp;
    state.blendOpAlpha = parsed.blendOpAlpha;
    state.colorMask = parsed.colorMask;
    state.constantColor = parsed.constantColor;
    state.diffuse = parsed.diffuse;
    state.ambient = parsed.ambient;
    state.specular = parsed.specular;
    state.emission = parsed.emission;
    state.separateSpecular = parsed.separateSpecular;
    StencilOps* const faces[3] = {&state.stencil, &state.stencilFront, &state.stencilBack};
    // Each face takes four consecutive entries in the order pass, fail, zFail, compare, so
    // stencil[7] is the front face's compare function. MakeDefaultParserPassState fills the array
    // in the same layout.
    for (int face = 0; face < 3; ++face)
    {
        faces[face]->pass = parsed.stencil[face * 4 + 0];
        faces[face]->fail = parsed.stencil[face * 4 + 1];
        faces[face]->zFail = parsed.stencil[face * 4 + 2];
        faces[face]->compare = parsed.stencil[face * 4 + 3];
    }
    state.stencilReadMask = parsed.stencilReadMask;
    state.stencilWriteMask = parsed.stencilWriteMask;
    state.stencilRef = parsed.stencilRef;
    state.fogStart = parsed.fogStart;
    state.fogEnd = parsed.fogEnd;
    state.fogDensity = parsed.fogDensity;
    state.fogColor = parsed.fogColor;
    state.fogMode = parsed.fogMode;
    state.colorMaterial = parsed.colorMaterial;

    GpuProgramNameSet& used = pass.usedProperties;
    RecordUsed(used, state.shininess);
    RecordUsed(used, state.alphaTestRef);
    RecordUsed(used, state.stencilRef);
    RecordUsed(used, state.fogStart);
    RecordUsed(used, state.fogEnd);
    RecordUsed(used, state.fogDensity);
    RecordUsed(used, state.constantColor);
    RecordUsed(used, state.diffuse);
    RecordUsed(used, state.ambient);
    RecordUsed(used, state.specular);
    RecordUsed(used, state.emission);
    RecordUsed(used, state.fogColor);

    // Shadow casters take their depth bias from the light; the stock Offset 1, 1 would double it.
    if (IsLiteral(state.offsetFactor, 1.0f) && IsLiteral(state.offsetUnits, 1.0f) && !parsed.tags.empty() &&
        HasTagValue(parsed.tags, kShaderTagLightMode, "SHADOWCASTER"))
    {
        state.offsetFactor = BoundFloat(0.0f);
        state.offsetUnits = BoundFloat(0.0f);
    }
    // Comes after the offset correction so that the states are made from the final values. This
    // creates only the set for key 0 without a local sheet; PrepareStateObjects asks for other
    // keys.
    if (IsGfxDevice())
        state.GetOrCreateDeviceStates(0, nullptr, GetShaderGlobalState());
}

// Parameters from the text lay out a value buffer: one that could not be laid out is refused
// instead of sizing anything by it.
bool CheckParameters(const ParserSubProgram& parsed, std::string& bad)
{
    // A negative bufferSize checks only the index and dimension, for parameters outside a constant
    // buffer. With a size, the end must fit: a four-component vector at 16 ends at 32 and passes
    // in 32 bytes, while at 20 it ends at 36 and fails. The 64-bit sum keeps a huge index from
    // wrapping to a small one.
    auto vectorOk = [](const ParserVectorParam& p, int bufferSize) {
        return p.index >= 0 && p.dimension >= 1 && p.dimension <= kMaxVectorDimension &&
               (bufferSize < 0 || int64_t(p.index) + 4 * p.dimension <= bufferSize);
    };
    auto matrixOk = [](const ParserMatrixParam& p, int bufferSize) {
        return p.index >= 0 && p.rowCount >= 1 && p.rowCount <= kMaxMatrixRows &&
               (bufferSize < 0 || int64_t(p.index) + 16 * p.rowCount <= bufferSize);
    };
    for (const ParserVectorParam& p : parsed.vectorParams)
    {
        // The comma expression stores the name for the caller's message and then returns false;
        // bad stays untouched on success.
        if (!vectorOk(p, -1))
            return bad = p.name, false;
    }
    for (const ParserMatrixParam& p : parsed.matrixParams)
    {
        if (!matrixOk(p, -1))
            return bad = p.name, false;
    }
    for (const ParserConstantBuffer& buffer : parsed.constantBuffers)
    {
        // The limit is itself a multiple of 16, so rounding up below cannot push a size past it.
        if (buffer.size < 0 || buffer.size > kMaxConstantBufferSize)
            return bad = buffer.name, false;
        // Rounded up to whole 16-byte rows, 20 becoming 32. BuildSubProgram rounds the same way,
        // and the two must agree or a parameter accepted here could lie outside the buffer created
        // there.
        const int size = (buffer.size + 15) & ~15;
        for (const ParserVectorParam& p : buffer.vectorParams)
        {
            if (!vectorOk(p, size))
                return bad = p.name, false;
        }
        for (const ParserMatrixParam& p : buffer.matrixParams)
        {
            if (!matrixOk(p, size))
                return bad = p.name, false;
        }
    }
    for (const ParserTextureParam& p : parsed.textureParams)
    {
        if (p.index < 0 || p.dimension < 0 || p.dimension > kMaxTextureDimension)
            return bad = p.name, false;
    }
    for (const ParserBufferParam& p : parsed.bufferParams)
    {
        if (p.index < 0 || p.index > kMaxBufferBinding)
            return bad = p.name, false;
    }
    return true;
}

// The source channel of every target (255: none) and both masks.
void AssignChannels(ChannelAssigns& channels, const ParserChannelBindings& bindings)
{
    for (int target = 0; target < kParserChannelTargetCount; ++target)
        channels.channelForTarget[target] = bindings.source[target] == -1 ? 255 : uint8_t(bindings.source[target]);
    channels.targetMap = bindings.targetMask;
    channels.sourceMap = bindings.sourceMask;
}

// Returns null with an error added when a parameter is refused; otherwise the caller owns the
// variant. used must outlive the variant, which borrows it.
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, GpuProgramNameSet& used, ShaderErrors& errors)
{
    std::string bad;
    // Checked before anything is allocated or recorded, so a refused variant leaves no trace in
    // used.
    if (!CheckParameters(parsed, bad))
    {
        errors.Add("Invalid GPU program parameter '" + bad + "'", -1, false);
        return nullptr;
    }
    SubProgram* variant = ZOLVA_NEW(SubProgram, kMemShader)(parsed.programText, &used);
    variant->SetKeywords(parsed.keywords);

    if (variant->channels.targetMap == 0)
    {
        AssignChannels(variant->channels, parsed.channels);
        if (variant->channels.targetMap == 0)
            variant->channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }

    GpuProgramParameters& params = variant->GetParameters();
    for (const ParserVectorParam& p : parsed.vectorParams)
        params.AddVectorParam(p.index, p.type, p.dimension, p.name.c_str(), -1, &used);
    for (const ParserMatrixParam& p : parsed.matrixParams)
        params.AddMatrixParam(p.index, p.type, p.name.c_str(), p.rowCount, 4, -1, &used);
    for (const ParserConstantBuffer& buffer : parsed.constantBuffers)
    {
        const int size = (buffer.size + 15) & ~15;
        int bindIndex = -1;
        // A buffer without a binding of the same name keeps -1; with several, the last one counts.
        for (const ParserConstantBufferBinding& binding : parsed.constantBufferBindings)
        {
            if (binding.name == buffer.name)
                bindIndex = binding.index;
        }
        if (IsGfxDevice())
            GetGfxDevice().RegisterConstantBuffer(FastPropertyName::FindOrInit(buffer.name.c_str()), size);
        const int bufferIndex = params.AddConstantBuffer(buffer.name.c_str(), size, bindIndex);
        for (const ParserVectorParam& p : buffer.vectorParams)
            params.AddVectorParam(p.index, p.type, p.dimension, p.name.c_str(), bufferIndex, &used);
        for (const ParserMatrixParam& p : buffer.matrixParams)
            params.AddMatrixParam(p.index, p.type, p.name.c_str(), p.rowCount, 4, bufferIndex, &used);
    }
    // The vector and matrix parameters, in and out of constant buffers, go in before this call;
    // textures and buffer bindings follow it. Keep new value parameters above.
    params.MakeReady();
    for (const ParserTextureParam& p : parsed.textureParams)
        params.AddTextureParam(p.index, p.samplerIndex, p.name.c_str(), p.dimension, &used);
    for (const ParserBufferParam& p : parsed.bufferParams)
        params.AddBufferParam(p.index, p.name.c_str(), &used, -1);
    return variant;
}

// The caller receives the creating reference. The list size is an upper bound for the variant
// count, since entries can be skipped below.
Program* BuildProgram(const ParserSubProgramList& list, int stage, int gpuProgramID, GpuProgramNameSet& used,
                      ShaderErrors& errors)
{
    Program* program = ZOLVA_NEW(Program, kMemShader)(int(list.size()), stage);
    program->SetGpuProgramID(gpuProgramID);
    const bool nativeShadows = CurrentRendererType() == kGfxRendererNull || GetGraphicsCaps().hasNativeShadowMap;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ParserSubProgram& parsed = *list[i];
        if (parsed.keywords.IsEnabled(kShadowsNativeKeyword) && !nativeShadows)
            continue;
        // Programs for another device are skipped silently.
        if (IsGpuProgramKindUnsupported(parsed.programText.c_str()))
            continue;
        SubProgram* variant = BuildSubProgram(parsed, used, errors);
        if (!variant)
            continue;
        // Only the first list entry creates its device program during the build; the rest wait for
        // a later Compile. It has to happen before AddSubProgram, which judges the variant by its
        // device program and may destroy it, so variant must not be used after that call.
        if (i == 0)
            variant->Compile();
        program->AddSubProgram(variant);
    }
    return program;
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors)
{
    // Null tells BuildSubShader to leave this pass out and keep the subshader. The tag is read
    // from the parsed state because no pass exists yet.
    if (!GetGraphicsCaps().supportsDeferredShading && HasTagValue(parsed.state.tags, kShaderTagLightMode, "Deferred"))
        return nullptr;
    Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    // Cleared before the state, the programs and the combiners add to it. Variants keep a pointer
    // to this set, so it must stay in place for as long as they live.
    pass->usedProperties = GpuProgramNameSet();
    BuildShaderState(parsed.state, *pass);

    AssignChannels(pass->channels, parsed.state.channelBindings);
    pass->tags = parsed.state.tags;
    pass->name = parsed.state.name;

    for (int stage = kShaderStageVertex; stage < Quorvel::kShaderStageCount; ++stage)
    {
        if (!parsed.programs[stage])
            continue;
        Program* program = BuildProgram(*parsed.programs[stage], stage, parsed.state.gpuProgramID, pass->usedProperties, errors);
        pass->state.AddProgram(stage, program);
        // Drops the creating reference; from here the pass state's own reference keeps the program
        // alive.
        program->Release();
    }
    pass->state.RemoveFailedVariants();

    dynamic_array<TextureCombinerDesc> combiners(kMemTempAlloc);
    combiners.resize(parsed.textureStages.size());
    for (size_t i = 0; i < parsed.textureStages.size(); ++i)
    {
        const ParserTextureStage& stage = parsed.textureStages[i];
        TextureCombinerDesc& desc = combiners[i];
        desc.textureProperty = stage.textureProperty;
        RecordUsed(pass->usedProperties, stage.textureProperty, 16);
        desc.colorCombiner = stage.colorCombiner;
        desc.alphaCombiner = stage.alphaCombiner;
        if (stage.hasConstantColor)
        {
            desc.constantColor = stage.constantColor;
            desc.hasConstantColor = true;
            RecordUsed(pass->usedProperties, stage.constantColor);
        }
        desc.usesLightmapMatrix = stage.usesLightmapMatrix;
    }
    pass->SetCombiners(combiners.data(), int(combiners.size()));
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName::FindOrInit(parsed.textureName.c_str());
    return pass;
}

// Appends the passes "shader/pass" names; false when it names none.
bool AddUsedPasses(SubShader& subShader, const std::string& text, std::vector<PPtr<Shader>>& dependencies, bool isBaked,
                   ShaderErrors& errors)
{
    // Shader names may contain slashes, so the last one separates: "Custom/Glass/BASE" is pass
    // "BASE" of shader "Custom/Glass". If the only slash is the leading one, no shader name is
    // left and that is an error.
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + text + "'", -1, false);
        return false;
    }
    if (slash > kMaxUsePassShaderName)
        return false;
    const std::string shaderName = text.substr(0, slash);
    const std::string passName = text.substr(slash + 1);
    Shader* shader = FindShaderForDependency(shaderName, dependencies, isBaked);
    RuntimeShader* source = shader ? shader->GetRuntimeShader() : nullptr;
    if (!source || source->subShaders.empty())
        return false;
    bool added = false;
    // Only the source's first subshader is searched, and every pass of that name is added, in
    // source order.
    for (Pass* pass : source->subShaders[0]->passes)
    {
        if (pass->name != passName)
            continue;
        // AddPass takes over a reference, and the source shader keeps its own, so the shared pass
        // needs one more.
        pass->AddRef();
        subShader.AddPass(pass);
        added = true;
    }
    return added;
}

SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool isBaked,
                          ShaderErrors& errors)
{
    SubShader* subShader = new SubShader();
    subShader->passes.reserve(parsed.passes.size());
    for (const ParserBasePass* base : parsed.passes)
    {
        switch (base->kind)
        {
            case kParserPassNormal:
                if (Pass* pass = BuildPass(static_cast<const ParserPass&>(*base), errors))
                    subShader->AddPass(pass);
                break;
            case kParserPassUse:
                if (!AddUsedPasses(*subShader, static_cast<const ParserUsePass&>(*base).name, dependencies, isBaked, errors))
                {
                    // The destructor releases the passes gathered so far, shared ones included;
                    // the shader goes on without this subshader.
                    delete subShader;
                    return nullptr;
                }
                break;
            case kParserPassGrab:
                subShader->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*base)));
                break;
            default:
                break;
        }
    }
    subShader->tags = parsed.tags;
    subShader->lod = parsed.lod;
    return subShader;
}

PropertySheet* BuildDefaultProperties(const ParserShader& parsed)
{
    PropertySheet* sheet = ZOLVA_NEW(PropertySheet, kMemShader)();
    for (const ParserProperty& property : parsed.properties)
    {
        const FastPropertyName name(property.name.c_str());
        // Marked before the value is stored, so the sheet already knows the property as gamma when
        // SetFloat or SetVector runs. Colours are always marked, other kinds only by their flag.
        if (property.kind == kParserPropColor || (property.flags & kPropFlagGamma) != 0)
            sheet->AddGammaProperty(name);
        switch (property.kind)
        {
            case kParserPropTexture:
                InitTexEnvFromProperty(*sheet->GetOrCreateTextureProperty(name).texEnv, property);
                break;
            case kParserPropFloat:
            case kParserPropRange:
                sheet->SetFloat(name, property.value[0]);
                break;
            default:
                sheet->SetVector(name, Vector4f(property.value[0], property.value[1], property.value[2], property.value[3]));
                break;
        }
    }
    return sheet;
}
} // namespace

ParserPassState MakeDefaultParserPassState()
{
    ParserPassState state;
    state.zTest = BoundFloat(kFuncLEqual);
    state.zWrite = BoundFloat(1.0f);
    state.alphaTest = BoundFloat(kFuncDisabled);
    state.cull = BoundFloat(kCullBack);
    state.srcBlend = BoundFloat(kBlendOne);
    state.dstBlend = BoundFloat(kBlendZero);
    state.srcBlendAlpha = BoundFloat(kBlendOne);
    state.dstBlendAlpha = BoundFloat(kBlendZero);
    state.blendOp = BoundFloat(kBlendOpAdd);
    state.blendOpAlpha = BoundFloat(kBlendOpAdd);
    state.colorMask = BoundFloat(kColorWriteAll);
    state.constantColor = Literal4(0, 0, 0, 1);
    state.diffuse = Literal4(0, 0, 0, 1);
    state.ambient = Literal4(0, 0, 0, 1);
    state.specular = Literal4(0, 0, 0, 1);
    state.emission = Literal4(0, 0, 0, 1);
    // Indices 0 to 2 of each face are operations and 3 the comparison, as BuildShaderState reads
    // them; together they let every pixel through and leave the stencil unchanged.
    for (int face = 0; face < 3; ++face)
    {
        for (int op = 0; op < 3; ++op)
            state.stencil[face * 4 + op] = BoundFloat(kStencilOpKeep);
        state.stencil[face * 4 + 3] = BoundFloat(kFuncAlways);
    }
    state.stencilReadMask = BoundFloat(255.0f);
    state.stencilWriteMask = BoundFloat(255.0f);
    // Fog values are bound to named properties instead of being plain literals, so a pass that
    // leaves fog alone follows what those properties hold.
    state.fogStart = BoundFloat(0.0f, FastPropertyName::FindOrInit("zolva_FogStart"));
    state.fogEnd = BoundFloat(0.0f, FastPropertyName::FindOrInit("zolva_FogEnd"));
    state.fogDensity = BoundFloat(0.0f, FastPropertyName::FindOrInit("zolva_FogDensity"));
    state.fogColor = Literal4(0, 0, 0, 0);
    state.fogColor.vectorProperty = FastPropertyName::FindOrInit("zolva_FogColor");
    state.fogMode = -1;
    state.gpuProgramID = -1;
    return state;
}

ParserShader* ParseShaderText(const char* text, size_t length, int rendererType, ShaderErrors& errors)
{
    // Skips a UTF-8 byte order mark, which the grammar would otherwise meet as text. The length
    // test also keeps the three reads inside the buffer.
    if (length > 2 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    // The grammar, pass-state stack and scanner are global, so they are set up here and reset
    // below before the result is looked at; a failed parse goes through the same cleanup as a good
    // one.
    SetGrammarRendererType(rendererType);
    PushPassState(MakeDefaultParserPassState());
    SetCurrentShaderName(std::string());
    ParserShader* shader = ZOLVA_NEW(ParserShader, kMemShader)();
    ShaderScanner::Begin(text, length, errors);
    const int result = ParseShaderGrammar(*shader);
    ShaderScanner::End();
    ClearPassStates();
    SetGrammarRendererType(-1);
    // Must come before the deletion, which would destroy the name. On success the name stays set,
    // and variants built from the result take it as their debug name.
    SetCurrentShaderName(shader->name);
    if (result != 0)
    {
        ZOLVA_DELETE(shader, kMemShader);
        return nullptr;
    }
    return shader;
}

RuntimeShader* ParseAndBuildShader(const char* text, size_t length, std::vector<PPtr<Shader>>& dependencies, bool isBaked,
                                   ParserShader*& outParsed, ShaderErrors& errors, int rendererType, Shader* shaderAsset)
{
    errors.ClearTransient();
    outParsed = ParseShaderText(text, length, rendererType, errors);
    // outParsed can be non-null although null is returned: the records are not freed here, so the
    // caller has to dispose of them in either case.
    if (!outParsed || errors.HasErrors())
        return nullptr;
    RuntimeShader* shader = BuildRuntimeShader(*outParsed, dependencies, isBaked, errors, shaderAsset);
    if (!shader)
        return nullptr;
    // Linking may have removed every subshader. That is an error unless the text turned the
    // fallback off, in which case null is returned without a message from here.
    if (shader->subShaders.empty())
    {
        if (!outParsed->fallbackOff)
            errors.Add("No subshaders can run on this graphics card", -1, true);
        delete shader;
        return nullptr;
    }
    return shader;
}

RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool isBaked,
                                  ShaderErrors& errors, Shader*)
{
    if (!isBaked)
        dependencies.clear();
    RuntimeShader* shader = new RuntimeShader();
    // The self-reference adds an error but does not end the build: fallbackName stays empty and
    // ResolveFallback returns at once.
    if (!parsed.fallbackName.empty() && parsed.fallbackName == parsed.name)
        errors.Add("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    else
        shader->fallbackName = parsed.fallbackName;
    shader->customEditor = parsed.customEditor;
    shader->dependencies = parsed.dependencies;
    // Link dereferences defaultProperties, so the sheet must exist even when the text declares no
    // properties.
    shader->defaultProperties = BuildDefaultProperties(parsed);

    shader->subShaders.reserve(parsed.subShaders.size());
    for (const ParserSubShader* parsedSubShader : parsed.subShaders)
    {
        if (SubShader* subShader = BuildSubShader(*parsedSubShader, dependencies, isBaked, errors))
            shader->AddSubShader(subShader);
    }
    // Copies come first so that Link checks and sets up the fallback's subshaders together with
    // the shader's own.
    shader->ResolveFallback(dependencies, isBaked);
    shader->Link(dependencies, isBaked);
    return shader;
}

namespace Quorvel
{
void RuntimeShader::ResolveFallback(std::vector<PPtr<Shader>>& dependencies, bool isBaked)
{
    if (fallbackName.empty())
        return;
    Shader* shader = FindShaderForDependency(fallbackName, dependencies, isBaked);
    if (!shader)
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(), fallbackName.c_str());
        return;
    }
    const RuntimeShader* fallback = shader->GetRuntimeShader();
    if (!fallback)
    {
        ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", GetCurrentShaderName().c_str(), fallbackName.c_str());
        return;
    }
    // Counted first: a shader reached again through its own fallback chain must not see its
    // copies appended while they are being made.
    const size_t count = fallback->subShaders.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Refers to the subshader itself, not to a vector slot, so it stays valid if AddSubShader
        // grows the very list being read.
        const SubShader& source = *fallback->subShaders[i];
        SubShader* copy = new SubShader();
        copy->passes.reserve(source.passes.size());
        for (Pass* pass : source.passes)
        {
            pass->AddRef();
            copy->passes.push_back(pass);
        }
        copy->passCount = int32_t(copy->passes.size());
        copy->tags = source.tags;
        copy->lod = source.lod;
        // Copied because PostLoad only ever turns castsShadows off. The path mask and the lighting
        // flags start from their constructor values and are left for PostLoad to derive.
        copy->castsShadows = source.castsShadows;
        copy->shadowCasterPass = source.shadowCasterPass;
        copy->queue = -1;
        AddSubShader(copy);
    }
}

void RuntimeShader::Link(std::vector<PPtr<Shader>>& dependencyShaders, bool isBaked)
{
    for (const std::pair<std::string, std::string>& dependency : dependencies)
    {
        if (!FindShaderForDependency(dependency.second, dependencyShaders, isBaked))
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName().c_str(),
                          dependency.first.c_str(), dependency.second.c_str());
    }
    // Removal comes before the loop, so no channels or state properties are gathered for
    // subshaders that are gone.
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : subShaders)
    {
        subShader->SetupChannels(*defaultProperties);
        for (int i = 0; i < subShader->passCount && i < int(subShader->passes.size()); ++i)
            subShader->passes[i]->state.CollectStateProperties(*defaultProperties, stateProperties);
    }
}
}

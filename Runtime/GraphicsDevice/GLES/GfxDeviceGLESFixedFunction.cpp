// GfxDeviceGLES: texture combiners, uniform buffers and the fixed-function draw set-up.
#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Turns fixed-function state into a GL program at draw time. SetTextureCombiners resolves the
// textures and colours of a stored list of stages and passes them to
// SetTextureCombinersThreadable, which binds the textures and writes m_TextureUnits and
// m_FixedFunction. PrepareFixedFunctionDraw later reads that shared state, builds a key from it
// and fetches the matching program, so a combiner change reaches GL programs at the next prepared
// draw. The stage list is copied on creation, so the caller's array need not outlive the call.
class TextureCombinersGLES : public TextureCombiners
{
public:
    TextureCombinersGLES(int count, const TextureStageDescription* stages) : stages(stages, stages + count) {}
    std::vector<TextureStageDescription> stages;
};
}

// Returns null when the stages and the three other inputs reach the attribute limit: with a limit
// of 16, 12 stages pass and 13 are refused. A caller has to be ready for that null.
TextureCombiners* GfxDeviceGLES::CreateTextureCombiners(int count, const TextureStageDescription* stages)
{
    // Each stage takes a texture coordinate input beside position, colour and normal.
    if (count < 0 || count + 3 >= GetGraphicsCaps().gles.maxVertexAttribs)
        return nullptr;
    return ZOLVA_NEW(TextureCombinersGLES, kMemGfxDevice)(count, stages);
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // The cast gives the delete the type that was allocated, with its vector. A null pointer is
    // accepted, and the caller's pointer is cleared either way.
    if (combiners != nullptr)
        ZOLVA_DELETE(static_cast<TextureCombinersGLES*>(combiners), kMemGfxDevice);
    combiners = nullptr;
}

// Null combiners are valid here and give zero stages: fixed function still becomes active and the
// combiners of all units are cleared. The three arrays need one entry for each stage that is used.
void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombiners* combiners, const TextureCombinerBinding* textures,
                                                  const Vector4f* scaleOffsets, const Vector4f* colors)
{
    const TextureCombinersGLES* stages = static_cast<const TextureCombinersGLES*>(combiners);
    const int described = stages != nullptr ? int(stages->stages.size()) : 0;
    // The smallest of the three limits wins: 6 described stages on a device with 4 give 4, and the
    // rest are dropped without a message.
    const int count = std::min({described, GetGraphicsCaps().maxTextureStages, int(FixedFunctionStateGLES::kMaxUnits)});
    FixedFunctionState& ff = m_FixedFunction;
    ff.lightmapStages = 0;
    for (int stage = 0; stage < count; ++stage)
    {
        const TextureStageDescription& description = stages->stages[size_t(stage)];
        SetTexture(stage, stage, stage, textures[stage].texture, textures[stage].dimension, textures[stage].mipBias);
        m_TextureUnits[stage].colorCombiner = int(description.colorCombiner);
        m_TextureUnits[stage].alphaCombiner = int(description.alphaCombiner);
        ff.stageScaleOffsets[stage] = scaleOffsets[stage];
        ff.stageColors[stage] = colors[stage];
        // One bit per stage: if just stages 0 and 2 are lightmap stages, the mask is 5.
        if (description.IsLightmapStage())
            ff.lightmapStages |= 1u << stage;
    }
    // The key covers exactly the described stages: combiners left from an earlier pass on the
    // units above would otherwise reach the generated text.
    ff.stageCount = count;
    for (int unit = count; unit < FixedFunctionStateGLES::kMaxUnits; ++unit)
    {
        m_TextureUnits[unit].colorCombiner = -1;
        m_TextureUnits[unit].alphaCombiner = -1;
    }
    // Fixed function replaces the shader program, so the current program and its parameters are
    // dropped together.
    ff.active = true;
    m_CurrentProgram = nullptr;
    m_CurrentParams = nullptr;
    // SetTexture leaves the last stage's unit active; unit 0 is restored here and m_ActiveUnit
    // kept in step with GL.
    if (m_ActiveUnit != 0)
    {
        m_Api.ActivateTextureUnit(0);
        m_ActiveUnit = 0;
    }
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties)
{
    // Unlike the threadable variant, null leaves the present state untouched.
    if (combiners == nullptr)
        return;
    const TextureCombinersGLES& record = *static_cast<const TextureCombinersGLES*>(combiners);
    // Bounded by the size of the local arrays; the device's own stage limit is applied in the
    // threadable variant.
    const int count = std::min(int(record.stages.size()), int(FixedFunctionStateGLES::kMaxUnits));
    TextureCombinerBinding textures[FixedFunctionStateGLES::kMaxUnits];
    Vector4f scaleOffsets[FixedFunctionStateGLES::kMaxUnits];
    Vector4f colors[FixedFunctionStateGLES::kMaxUnits];
    for (int stage = 0; stage < count; ++stage)
    {
        const TextureStageDescription& description = record.stages[size_t(stage)];
        GfxPropertySource source = kGfxPropertySourceNotFound;
        TexEnv* texEnv = properties.FindTexEnv(description.textureName, kTexDimAny, source);
        // This has to come before resolvedTexture is read on the next line.
        properties.ResolveDefaultTexture(*texEnv);
        textures[stage] = TextureCombinerBinding{texEnv->resolvedTexture, texEnv->textureDimension, texEnv->mipBias};
        scaleOffsets[stage] = texEnv->GetScaleOffset();
        colors[stage] = ResolveColorProperty(description.constantColor, properties);
    }
    SetTextureCombinersThreadable(combiners, textures, scaleOffsets, colors);
}

void GfxDeviceGLES::RegisterConstantBuffer(int nameId, int size)
{
    m_ConstantBuffers.Register(m_Api, nameId, size);
}

// Returns the parameters of the program now bound, or null with program 0 bound when none could be
// had.
GpuProgramParameters* GfxDeviceGLES::PrepareFixedFunctionDraw()
{
    FixedFunctionState& ff = m_FixedFunction;
    Vector4f* vectors = m_BuiltinParamValues.vectors;
    vectors[kShaderVecFFColor] = Vector4f(ff.color[0], ff.color[1], ff.color[2], ff.color[3]);
    // Entries from stageCount upwards stay unset; unitsInUse carries the number that are filled.
    int dimensions[FixedFunctionStateGLES::kMaxUnits];
    int colorCombiners[FixedFunctionStateGLES::kMaxUnits];
    int alphaCombiners[FixedFunctionStateGLES::kMaxUnits];
    for (int stage = 0; stage < ff.stageCount; ++stage)
    {
        vectors[kShaderVecFFTextureEnvColor0 + stage] = ff.stageColors[stage];
        // The lightmap vector is read at draw time, so a value changed after the combiners were
        // set still takes effect.
        vectors[kShaderVecFFTextureST0 + stage] =
            (ff.lightmapStages >> stage) & 1 ? vectors[kShaderVecLightmapST] : ff.stageScaleOffsets[stage];
        dimensions[stage] = m_TextureUnits[stage].dimension;
        colorCombiners[stage] = m_TextureUnits[stage].colorCombiner;
        alphaCombiners[stage] = m_TextureUnits[stage].alphaCombiner;
    }

    FixedFunctionSourceGLES source;
    source.lighting = ff.lighting;
    source.specular = ff.separateSpecular;
    source.vertexColor = ff.vertexColor;
    source.colorMaterialMode = ff.colorMaterial;
    source.lightCount = ff.lightCount;
    source.lightTypes = ff.lightTypes;
    source.unitsInUse = ff.stageCount;
    source.unitDimensions = dimensions;
    source.colorCombiners = colorCombiners;
    source.alphaCombiners = alphaCombiners;
    source.alphaTest = m_CurrentBlend != nullptr ? m_CurrentBlend->sourceState.alphaTest : 0;
    FixedFunctionStateGLES key;
    BuildFixedFunctionKeyGLES(source, ff.fog.mode, key);

    // Building a program binds it: compare with what was bound before.
    const GLuint previous = m_Api.GetBoundProgram();
    FixedFunctionProgramGLES* program = GetFixedFunctionProgramGLES(m_Api, key, m_ConstantBuffers);
    if (program == nullptr || !IsValidNameGLES(program->GetGLProgram()))
    {
        m_Api.BindProgram(0, false);
        return nullptr;
    }
    if (previous != program->GetGLProgram())
    {
        // GL keeps uniforms per program: the newly bound one has none of the matrices yet.
        m_MatrixUploadDirty |= kWorldDirty | kViewDirty | kProjectionDirty;
        m_VertexSetupDirty |= ApiGLES::kVertexSetupElementArrayDirtyBits;
    }
    // The built-in vectors must be filled before this point, because they are passed on here.
    ApplyFixedFunctionProgramGLES(m_Api, *program, m_BuiltinParamValues, m_ConstantBuffers);
    return &program->GetParams();
}

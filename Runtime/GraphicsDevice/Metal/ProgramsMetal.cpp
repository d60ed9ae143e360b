/*
 * Carries shader values, matrices and texture-stage settings from the engine's calls to Metal
 * draws. SetShaders picks the programs, lays out one constant block with an area for each stage
 * and has each program decode its value stream into that area. SetShaderPropertyBlock then
 * overwrites single constants in the same block, and BeforeDrawCall adds the per-object matrices,
 * binds the areas and commits. The transform setters just store matrices and raise dirty bits, so
 * the world-view product is computed when a draw or a getter needs it. The fixed-function setters
 * keep their inputs in device fields and bind stage textures to the fragment stage.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/HalfFloat.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GraphicsDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GraphicsDevice/ShaderPropertyBlockEntry.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"

namespace
{
// The world and view bits are cleared together, once the world-view product is rebuilt. The
// rebuild leaves the projection bit as it is, because that product does not depend on the
// projection.
enum
{
    kWorldDirty = 1,
    kViewDirty = 2,
    kProjectionDirty = 4
};

// A copy of a pass's stage descriptions: callers hand them over from their own stack.
class TextureCombinersMetal : public TextureCombiners
{
public:
    // In the initialisers the names in parentheses are the parameters, not the members. Both use
    // the same clamp, so a negative count gives an empty vector and a count of 0 that agree.
    TextureCombinersMetal(int count, const TextureStageDescription* stages)
        : count(std::max(count, 0)),
          stages(stages, stages + std::max(count, 0))
    {
    }
    int count;
    std::vector<TextureStageDescription> stages;
};
} // namespace

// Writes `count` components of a constant, converted to the parameter's type: 0 float, 1 int,
// 2 bool, 3 half, 4 short.
static void WriteConstantMetal(uint8_t* destination, int type, const float* components, size_t count)
{
    // Components are packed without padding, at a stride of 4, 2 or 1 bytes by type.
    // ConstantBytesMetal must use the same widths, since callers check its result against the
    // buffer before they write here.
    for (size_t i = 0; i < count; ++i)
    {
        const float v = components[i];
        switch (type)
        {
            case 1:
            {
                // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
                const int32_t x = int32_t(v);
                // A byte copy works at whatever alignment the parameter's offset gives; a store
                // through an int pointer would need an aligned address.
                memcpy(destination + 4 * i, &x, 4);
                break;
            }
            case 2:
                // One byte per component: (0, 0.5, 2) is stored as 0, 1, 1.
                destination[i] = v != 0.0f ? 1 : 0;
                break;
            case 3:
            {
                const uint16_t x = FloatToHalf(v);
                memcpy(destination + 2 * i, &x, 2);
                break;
            }
            case 4:
            {
                const int16_t x = int16_t(v);
                memcpy(destination + 2 * i, &x, 2);
                break;
            }
            // Type 0 and unknown types are written as floats, matching the 4 bytes
            // ConstantBytesMetal counts for them.
            default:
                memcpy(destination + 4 * i, &v, 4);
                break;
        }
    }
}

// The byte size `count` components take in a constant of the type.
static size_t ConstantBytesMetal(int type, size_t count)
{
    // Three components take 12 bytes as floats or ints, 6 as halves or shorts and 3 as bools.
    return count * (type == 2 ? 1 : type == 3 || type == 4 ? 2
                                                           : 4);
}

// Programs ------------------------------------------------------------------------------------

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    GfxDeviceMetal* device = static_cast<GfxDeviceMetal*>(&GetRealGfxDevice());
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    // The area belongs to the block SetShaders has just begun, so this must run after BeginBlock.
    // With no area the stream is still walked, because the texture records come after the
    // constants.
    uint8_t* area = buffers.empty() ? nullptr : device->GetConstantRing().StageArea(m_Stage);
    // In the skip below, 68 bytes are a matrix's four-byte count and sixteen floats, and 16 bytes
    // are a vector's four floats.
    const uint8_t* read = values;
    // The stream holds the values outside buffers first; Metal programs keep theirs in the block.
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        read += p.isMatrix ? 68 : 16;
    // Constants are taken from the first buffer alone, the same one SetShaders sizes the stage's
    // area by.
    if (!buffers.empty())
        for (const GpuProgramParameters::ValueParameter& p : buffers[0].valueParams)
        {
            // A vector takes four floats of the stream, a matrix its float count and the floats.
            float components[16] = {};
            size_t count = p.columnCount;
            if (p.isMatrix)
            {
                int32_t stored = 0;
                if (read)
                    memcpy(&stored, read, 4);
                // The count comes from the stream, so it is held to the sixteen floats that
                // components can take.
                count = size_t(std::clamp(stored, 0, 16));
                if (read)
                    memcpy(components, read + 4, count * 4);
                // The step uses the stored count, not the clamped one, to stay in line with the
                // next record. A stored count of 20 copies 64 bytes but moves on by 84.
                read = read ? read + 4 + size_t(std::max(stored, 0)) * 4 : nullptr;
            }
            else
            {
                // A three-column vector writes three components, yet its record in the stream is
                // still four floats long.
                count = std::min<size_t>(count, 4);
                if (read)
                    memcpy(components, read, 16);
                read = read ? read + 16 : nullptr;
            }
            const size_t bytes = ConstantBytesMetal(p.type, count);
            // A record past its buffer's size (a damaged stored program) is dropped.
            if (p.index < 0 || size_t(p.index) + bytes > size_t(buffers[0].size))
            {
                ErrorStringMsg("Metal: a constant at %d of %zu bytes lies past its %d-byte buffer\n", p.index, bytes,
                               buffers[0].size);
                // The stream has already moved past this record, so dropping it does not shift the
                // values after it. For example, 12 bytes at offset 56 end at 68 and do not fit a
                // 64-byte buffer.
                continue;
            }
            if (area && values)
                WriteConstantMetal(area + p.index, p.type, components, count);
        }
    if (!read)
        return;
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        GpuTextureValue texture;
        // Copied out because the records before it have varying lengths, so this address need not
        // be aligned for the struct.
        memcpy(&texture, read, sizeof(texture));
        read += sizeof(texture);
        // The low four bits of the flags are passed on as the dimension. The mip bias goes along
        // for the fragment stage alone.
        device->SetTexture(m_Stage, t.index, t.samplerIndex, TextureID(texture.texture), texture.flags & 15,
                           m_Stage == 2 ? texture.mipBias : 0.0f);
    }
}

// The order matters: the layout is reset, each stage adds its size, the block is begun, and only
// then can the programs write into their areas. Slot 0 of the arrays is not read; stages run from
// 1 to 5.
void GfxDeviceMetal::SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                const uint8_t* const values[], const size_t[])
{
    EnsureEncoderMetal();
    m_FixedFunctionActive = false;
    m_ConstantRing.ResetLayout();
    for (int stage = 1; stage < 6; ++stage)
    {
        GpuProgram* program = programs[stage];
        // The kind is tested before the cast, so a program of another kind leaves its stage empty.
        m_Programs[stage] = program && IsMetalProgramKind(program->GetProgramKind())
                                ? static_cast<GpuProgramMetal*>(program)
                                : nullptr;
        // Parameters are kept just for stages that have a program, so a pointer from an earlier
        // pass cannot outlast it.
        m_Params[stage] = m_Programs[stage] ? params[stage] : nullptr;
        if (m_Programs[stage] && m_Params[stage] && !m_Params[stage]->GetConstantBuffers().empty())
            m_ConstantRing.AddStage(stage, uint32_t(m_Params[stage]->GetConstantBuffers()[0].size));
    }
    // A block no ring buffer holds leaves the draws without constants: they are skipped.
    m_ConstantsDropped = !m_ConstantRing.BeginBlock(FrameCounterMetal(), LastCompletedFrameMetal());
    // The programs stay recorded, but neither their constants nor their textures are applied, and
    // BeforeDrawCall returns before it binds.
    if (m_ConstantsDropped)
        return;
    // This is a second loop because the areas can be asked for once all the stages have been added
    // and the block has begun.
    for (int stage = 1; stage < 6; ++stage)
        if (m_Programs[stage] && m_Params[stage])
            m_Programs[stage]->ApplyGpuProgram(*m_Params[stage], values[stage]);
}

bool GfxDeviceMetal::IsShaderActive(int stage) const
{
    return stage > 0 && stage < 6 && m_Programs[stage] != nullptr;
}

// The slots are cleared before the base class gets the program, so a later draw cannot reach it
// through m_Programs. One program may sit in several stages, so the search does not stop at the
// first match.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    for (int stage = 0; stage < 6; ++stage)
        if (program && m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Params[stage] = nullptr;
        }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program && IsMetalProgramKind(program->GetProgramKind()))
        static_cast<GpuProgramMetal*>(program)->SetName(name ? name : "");
}

// Overrides constants and textures of the programs set last. It writes into the block SetShaders
// began, so it belongs between SetShaders and the draw; entries a program does not declare are
// passed over.
void GfxDeviceMetal::SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount,
                                            const uint32_t* values, size_t valueCount)
{
    for (int stage = 1; stage < 6; ++stage)
    {
        GpuProgramParameters* params = m_Params[stage];
        if (!m_Programs[stage] || !params)
            continue;
        // The parameters are made ready before the buffer size is read and names are looked up in
        // them.
        if (params->GetStatus() != GpuProgramParameters::kStatusReady)
            params->MakeReady();
        // With the constants dropped there is no area to write to, but texture entries are still
        // handled.
        uint8_t* area = m_ConstantsDropped ? nullptr : m_ConstantRing.StageArea(stage);
        const int32_t bufferSize = params->GetConstantBuffers().empty() ? 0 : params->GetConstantBuffers()[0].size;
        for (size_t i = 0; i < entryCount; ++i)
        {
            const ShaderPropertyBlockEntry& entry = entries[i];
            // Sizes and offsets count 32-bit words: a single 4x4 matrix is 16 words. A negative
            // array size counts as zero, which skips the entry.
            const size_t words = size_t(entry.rows) * entry.cols * size_t(std::max(entry.arraySize, 0));
            // A block read back from a command stream is not trusted to stay inside its values.
            if (entry.offset < 0 || words == 0 || size_t(entry.offset) + words > valueCount)
                continue;
            const uint32_t* data = values + entry.offset;
            if (entry.textureDimension != 0)
            {
                if (const GpuProgramParameters::TextureParameter* texture =
                        params->FindTextureParam(entry.name, entry.textureDimension))
                    SetTexture(stage, texture->index, texture->samplerIndex, TextureID(data[0]), texture->dimension,
                               std::numeric_limits<float>::infinity());
                continue;
            }
            int bufferIndex = -1;
            const GpuProgramParameters::ValueParameter* param = params->FindParam(entry.name, &bufferIndex);
            // The area mirrors constant buffer 0, so a parameter found elsewhere has no place in
            // it.
            if (!param || bufferIndex != 0 || !area)
                continue;
            float components[16] = {};
            size_t count = 0;
            if (entry.rows == 4 && param->isMatrix)
            {
                // A matrix not of floats is kept as halves.
                memcpy(components, data, std::min<size_t>(words, 16) * 4);
                // Sixteen components are written even when the entry holds fewer words; the rest
                // keep the zeros they were initialised with.
                count = 16;
                const int type = param->type == 0 ? 0 : 3;
                if (size_t(param->index) + ConstantBytesMetal(type, count) <= size_t(bufferSize))
                    WriteConstantMetal(area + param->index, type, components, count);
            }
            else if (entry.rows == 1 && !param->isMatrix)
            {
                // Fewer than four components give (x, 0, 0, 0).
                memcpy(components, data, (entry.cols == 4 ? 4 : 1) * 4);
                // The parameter's own column count sets how much is written, so a four-component
                // value for a three-column constant leaves the bytes after it alone.
                count = std::min<size_t>(param->columnCount, 4);
                if (size_t(param->index) + ConstantBytesMetal(param->type, count) <= size_t(bufferSize))
                    WriteConstantMetal(area + param->index, param->type, components, count);
            }
        }
    }
}

// Per draw: the pass, the per-object matrices each program declares, the block bound.
void GfxDeviceMetal::BeforeDrawCall()
{
    // The rebuild comes before the early return, so the stored product is current even when the
    // draw goes without constants. GetWorldViewMatrix does the same work, and whichever runs first
    // clears the bits for both.
    if (m_TransformDirty & (kWorldDirty | kViewDirty))
    {
        m_WorldView = m_BuiltinParamValues.matrices[kShaderMatView];
        m_WorldView *= m_World;
        m_TransformDirty &= ~uint32_t(kWorldDirty | kViewDirty);
    }
    MTLRenderCommandEncoder* encoder = EnsureEncoderMetal();
    if (!encoder || m_ConstantsDropped)
        return;
    for (int stage = 1; stage < 6; ++stage)
    {
        if (!m_Programs[stage] || !m_Params[stage])
            continue;
        const BuiltinMatrixBinding* bindings = m_Params[stage]->GetBuiltinObjectMatrices();
        uint8_t* area = m_ConstantRing.StageArea(stage);
        const int32_t size = m_Params[stage]->GetConstantBuffers().empty() ? 0 : m_Params[stage]->GetConstantBuffers()[0].size;
        // Writes one matrix as sixteen raw floats, 64 bytes. A negative offset marks a matrix the
        // program does not use, and one that would run past the buffer is dropped: in 128 bytes,
        // offset 64 fits and 68 does not.
        auto write = [&](int which, const Matrix4x4f& m) {
            const int32_t offset = bindings[which].index;
            if (area && offset >= 0 && offset + 64 <= size)
                memcpy(area + offset, &m[0], 64);
        };
        // The test saves the multiplication when the program does not take this matrix; write
        // checks the offset again.
        if (bindings[kObjectMatrixMVP].index >= 0)
        {
            // Projection times view times world, with the projection already converted for the
            // device by SetProjectionMatrix.
            Matrix4x4f mvp = m_BuiltinParamValues.matrices[kShaderMatProj];
            mvp *= m_WorldView;
            write(kObjectMatrixMVP, mvp);
        }
        write(kObjectMatrixMV, m_WorldView);
        write(kObjectMatrixObjectToWorld, m_World);
        if (bindings[kObjectMatrixWorldToObject].index >= 0)
        {
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(m_World, inverse);
            write(kObjectMatrixWorldToObject, inverse);
        }
        if (bindings[kObjectMatrixTransposeMV].index >= 0)
        {
            Matrix4x4f transposed = m_WorldView;
            write(kObjectMatrixTransposeMV, transposed.Transpose());
        }
        // Both matrices come from one inversion, so either being declared is enough to compute it;
        // write skips the one that is not.
        if (bindings[kObjectMatrixInverseTransposeMV].index >= 0 || bindings[kObjectMatrixNormal].index >= 0)
        {
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(m_WorldView, inverse);
            inverse.Transpose();
            write(kObjectMatrixInverseTransposeMV, inverse);
            // The normal matrix: the upper 3x3 of the inverse transpose, as a 4x4.
            Matrix4x4f normal = inverse;
            // Elements 0-2, 4-6 and 8-10 stay. Clearing the others and setting the last to 1
            // removes any translation or projective part.
            normal[3] = normal[7] = normal[11] = normal[12] = normal[13] = normal[14] = 0.0f;
            normal[15] = 1.0f;
            write(kObjectMatrixNormal, normal);
        }
        // Bound after the stage's matrices are in place.
        m_ConstantRing.Bind(stage, *encoder);
    }
    // Committed once, after the loop, with the same pair of frame numbers BeginBlock was given.
    m_ConstantRing.Commit(FrameCounterMetal(), LastCompletedFrameMetal());
}

// Transforms ----------------------------------------------------------------------------------

void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_TransformDirty |= kWorldDirty;
}

// Also resets the world matrix to identity, so a world matrix has to be set after the view. The
// view-projection product uses the projection in force at this call, so the projection has to be
// set first.
void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.matrices[kShaderMatView] = matrix;
    Matrix4x4f viewProjection = m_BuiltinParamValues.matrices[kShaderMatProj];
    viewProjection *= matrix;
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = viewProjection;
    m_World.SetIdentity();
    m_TransformDirty |= kWorldDirty | kViewDirty;
}

// Keeps two forms: m_Projection is the matrix as given, while the built-in value is converted in
// place for the device's conventions and is the one draws multiply by.
void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    Matrix4x4f& device = m_BuiltinParamValues.matrices[kShaderMatProj];
    device = matrix;
    CalculateDeviceProjectionMatrix(device, m_UsesOpenGLConventions, m_InvertProjectionMatrix);
    m_TransformDirty |= kProjectionDirty;
}

// The reference is to the cached member, so its contents change at the next rebuild; copy it to
// keep a value across transform changes.
const Matrix4x4f& GfxDeviceMetal::GetWorldViewMatrix()
{
    if (m_TransformDirty & (kWorldDirty | kViewDirty))
    {
        m_WorldView = m_BuiltinParamValues.matrices[kShaderMatView];
        m_WorldView *= m_World;
        m_TransformDirty &= ~uint32_t(kWorldDirty | kViewDirty);
    }
    return m_WorldView;
}

// Fixed-function inputs -----------------------------------------------------------------------

void GfxDeviceMetal::SetLighting(bool on, bool separateSpecular, int colorMaterialMode)
{
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterialMode;
}

void GfxDeviceMetal::SetColor(const float color[4])
{
    m_BuiltinParamValues.vectors[kShaderVecFFColor] = Vector4f(color[0], color[1], color[2], color[3]);
}

void GfxDeviceMetal::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceMetal::DisableFog()
{
    // Mode and density are reset, and the other fog fields keep their last values.
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0f;
}

TextureCombiners* GfxDeviceMetal::CreateTextureCombiners(int count, const TextureStageDescription* stages)
{
    return ZOLVA_NEW(TextureCombinersMetal, kMemGfxDevice)(count, stages);
}

void GfxDeviceMetal::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // The caller's pointer is taken by reference and nulled, so it cannot be used after the record
    // is gone.
    ZOLVA_DELETE(combiners, kMemGfxDevice);
    combiners = nullptr;
}

void GfxDeviceMetal::SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties)
{
    // A pass without stages leaves none of the previous pass's.
    if (!combiners)
    {
        m_StageCount = 0;
        return;
    }
    // The cast relies on the record having come from CreateTextureCombiners.
    const TextureCombinersMetal& record = *static_cast<const TextureCombinersMetal*>(combiners);
    TextureCombinerBinding textures[4];
    Vector4f scaleOffsets[4];
    Vector4f colors[4];
    // Slots past the pass's count stay default. They are not read, because the call below limits
    // its loop by the same count and the same four.
    for (int stage = 0; stage < std::min(record.count, 4); ++stage)
    {
        const TextureStageDescription& description = record.stages[stage];
        GfxPropertySource source = kGfxPropertySourceNotFound;
        TexEnv* texEnv = properties.FindTexEnv(description.textureName, kTexDimAny, source);
        // The default must be resolved before the next line reads resolvedTexture.
        properties.ResolveDefaultTexture(*texEnv);
        textures[stage] = TextureCombinerBinding{texEnv->resolvedTexture, texEnv->textureDimension, texEnv->mipBias};
        scaleOffsets[stage] = texEnv->GetScaleOffset();
        colors[stage] = ResolveColorProperty(description.constantColor, properties);
    }
    SetTextureCombinersThreadable(combiners, textures, scaleOffsets, colors);
}

// Takes values that are already looked up, so no property table is needed here. The three arrays
// need one element for each stage kept.
void GfxDeviceMetal::SetTextureCombinersThreadable(TextureCombiners* combiners, const TextureCombinerBinding* textures,
                                                   const Vector4f* scaleOffsets, const Vector4f* colors)
{
    const TextureCombinersMetal* record = static_cast<const TextureCombinersMetal*>(combiners);
    // The device keeps four stage records.
    m_StageCount = record ? std::min({record->count, GetGraphicsCaps().maxTextureStages, 4}) : 0;
    // With 6 stages in the record and 8 allowed by the caps, the loop runs for 4; a null record
    // gives 0 and is not dereferenced.
    for (int stage = 0; stage < m_StageCount; ++stage)
    {
        const TextureStageDescription& description = record->stages[stage];
        // Stage 2 is the fragment stage, and the stage's index serves as both its texture unit and
        // its sampler unit.
        SetTexture(2, stage, stage, textures[stage].texture, textures[stage].dimension, textures[stage].mipBias);
        m_Stages[stage] = TextureStageMetal{colors[stage],
                                            scaleOffsets[stage],
                                            description.colorCombiner,
                                            description.alphaCombiner,
                                            uint8_t(textures[stage].dimension),
                                            uint8_t(description.IsLightmapStage() ? 1 : 0)};
    }
}

/*
 * Keeps a pass's programs and render values, and turns those values into cached device state
 * objects. CollectStateProperties finds the properties the device states depend on,
 * ComputeStateKey hashes the current values of such a list, and GetOrCreateDeviceStates resolves
 * the values through the four Build functions when the key is new. On the program side, AddProgram
 * gathers the failed keyword sets of all stages and RemoveFailedVariants applies the combined
 * list, so it belongs after the last AddProgram. IsDeviceSupported reads the first cached entry,
 * so its blend checks take effect only once an entry exists.
 */
#include "Runtime/Shaders/Runtime/ShaderState.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace Quorvel
{
namespace
{
// A value bound to a property never counts as a literal, even while the property happens to hold
// the same number, because it can change later.
bool IsLiteral(const BoundFloat& value, float literal)
{
    return value.property == -1 && value.value == literal;
}
}

bool StencilOps::IsDefault() const
{
    return IsLiteral(compare, kFuncAlways) && IsLiteral(pass, kStencilOpKeep) && IsLiteral(fail, kStencilOpKeep) &&
           IsLiteral(zFail, kStencilOpKeep);
}

BoundVector MakeBoundVector(float x, float y, float z, float w)
{
    BoundVector vector;
    vector.components[0] = BoundFloat(x);
    vector.components[1] = BoundFloat(y);
    vector.components[2] = BoundFloat(z);
    vector.components[3] = BoundFloat(w);
    return vector;
}

// The fog values start out bound to global property names rather than to literals, so an untouched
// pass follows the current fog settings. The program slots must start null, since AddProgram and
// the destructor release whatever non-null pointer they find.
ShaderState::ShaderState()
    : alphaTestRef(0.0f),
      shininess(0.0f),
      constantColor(MakeBoundVector(0, 0, 0, 1)),
      diffuse(MakeBoundVector(0, 0, 0, 1)),
      ambient(MakeBoundVector(0, 0, 0, 1)),
      specular(MakeBoundVector(0, 0, 0, 1)),
      emission(MakeBoundVector(0, 0, 0, 1)),
      stencilRef(0.0f),
      lighting(false),
      separateSpecular(false),
      fogStart(0.0f, FastPropertyName::FindOrInit("zolva_FogStart")),
      fogEnd(0.0f, FastPropertyName::FindOrInit("zolva_FogEnd")),
      fogDensity(0.0f, FastPropertyName::FindOrInit("zolva_FogDensity")),
      fogColor(MakeBoundVector(0, 0, 0, 0)),
      fogMode(-1),
      colorMaterial(0),
      programs{},
      hasInvalidProgram(false),
      keyedByCurrentValues(false),
      srcBlend(kBlendOne),
      dstBlend(kBlendZero),
      srcBlendAlpha(kBlendOne),
      dstBlendAlpha(kBlendZero),
      blendOp(kBlendOpAdd),
      blendOpAlpha(kBlendOpAdd),
      colorMask(kColorWriteAll),
      alphaTest(kFuncDisabled),
      alphaToMask(0.0f),
      zWrite(1.0f),
      zTest(kFuncLEqual),
      cull(kCullBack),
      offsetUnits(0.0f),
      offsetFactor(0.0f),
      stencilReadMask(255.0f),
      stencilWriteMask(255.0f),
      lightMode(0)
{
    // MakeBoundVector yields four literals, so the binding of the whole vector is added
    // afterwards.
    fogColor.vectorProperty = FastPropertyName::FindOrInit("zolva_FogColor");
}

ShaderState::~ShaderState()
{
    for (Program* program : programs)
    {
        if (program)
            program->Release();
    }
}

void ShaderState::AddProgram(int stage, Program* program)
{
    if (!program)
        return;
    // A program without variants never enters a slot; the flag alone records it and makes
    // IsDeviceSupported return false.
    if (!program->HasSubPrograms())
    {
        hasInvalidProgram = true;
        return;
    }
    // The sets are pooled across stages, so a keyword set that failed in one stage is later
    // removed from the others too. Repeated sets are kept as they come.
    for (const ShaderKeywordSet& failed : program->GetFailedKeywordSets())
        failedKeywordSets.push_back(failed);
    // Retaining before releasing matters when the same program is already in the slot: the reverse
    // order could drop its last reference and destroy it.
    program->Retain();
    if (programs[stage])
        programs[stage]->Release();
    programs[stage] = program;
    program->UpdateUsesShadowKeywords();
}

// Relies on the flag that AddProgram refreshes when it stores a program.
bool ShaderState::HasShadowVariants() const
{
    for (const Program* program : programs)
    {
        if (program && program->UsesShadowKeywords())
            return true;
    }
    return false;
}

void ShaderState::RemoveFailedVariants()
{
    for (Program* program : programs)
    {
        if (!program)
            continue;
        program->RemoveFailedSubPrograms(failedKeywordSets);
        // Removal can empty a program that had variants when it was added, so the check made in
        // AddProgram is repeated here.
        if (!program->HasSubPrograms())
            hasInvalidProgram = true;
    }
}

// Resolving the bound render state into device descriptors and caching the device states.
namespace
{
const uint32_t kStateKeySeed = 0x9747b28c;
// Keys of up to this many properties are hashed from a stack buffer.
const int kStackKeyFloats = (1999 - 15) / 4;

// Truncates first, then clamps: with a maximum of 8, 3.9 gives 3, -2.5 gives 0 and 300 gives 8.
// The maximum must itself fit in a byte.
uint8_t ToClampedByte(float value, int maximum)
{
    return uint8_t(std::clamp(SaturatingFloatToInt(value), 0, maximum));
}

}

int SaturatingFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The bound is 2^31, which a float holds exactly, while INT_MAX has no exact float. The
    // largest float below it, 2147483520, still converts normally.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

float ResolveBoundFloat(const BoundFloat& value, const PropertySheet* local, const ShaderGlobalState& global)
{
    if (value.property == -1)
        return value.value;
    PropertySource source;
    return *PropertySheet::FindFloat(local, global, FastPropertyName::FromIndex(value.property), source);
}

// Both results are rebuilt from scratch, but shaderProperties is only added to, so several passes
// can contribute to one list without duplicates.
void ShaderState::CollectStateProperties(const PropertySheet& defaultSheet, dynamic_array<int32_t>& shaderProperties)
{
    stateProperties.clear();
    keyedByCurrentValues = false;
    // This list has to match what the Build functions resolve. A value read there but absent here
    // would not affect the key, and materials differing only in it would share one entry. The
    // stencil and alpha test references are left out because no descriptor contains them.
    const BoundFloat* const values[] = {
        &alphaTest, &srcBlend, &dstBlend, &srcBlendAlpha, &dstBlendAlpha, &colorMask, &alphaToMask, &blendOp,
        &blendOpAlpha, &zWrite, &zTest, &cull, &offsetUnits, &offsetFactor, &stencilReadMask, &stencilWriteMask,
        &stencil.compare, &stencil.pass, &stencil.fail, &stencil.zFail,
        &stencilFront.compare, &stencilFront.pass, &stencilFront.fail, &stencilFront.zFail,
        &stencilBack.compare, &stencilBack.pass, &stencilBack.fail, &stencilBack.zFail};
    for (const BoundFloat* value : values)
    {
        const int32_t id = value->property;
        const FastPropertyName name = FastPropertyName::FromIndex(id);
        // Literals carry the index -1 and are skipped here together with built-in names, so
        // neither contributes to the key.
        if (!name.IsValid() || name.IsBuiltin())
            continue;
        if (std::find(stateProperties.begin(), stateProperties.end(), id) == stateProperties.end())
            stateProperties.push_back(id);
        // A value the shader does not declare may change under the material's key.
        if (defaultSheet.GetFloats().count(FastPropertyName::FromIndex(id)) == 0)
            keyedByCurrentValues = true;
    }
    for (int32_t id : stateProperties)
    {
        if (std::find(shaderProperties.begin(), shaderProperties.end(), id) == shaderProperties.end())
            shaderProperties.push_back(id);
    }
}

// The order of propertyIds is part of the key: the values 1, 0 and 0, 1 hash differently. Keys are
// therefore comparable only when computed from the same list in the same order.
int32_t ShaderState::ComputeStateKey(const dynamic_array<int32_t>& propertyIds, const PropertySheet* local,
                                     const ShaderGlobalState& global)
{
    const size_t count = propertyIds.size();
    if (count == 0)
        return 0;
    float stackValues[kStackKeyFloats];
    float* values = count <= size_t(kStackKeyFloats)
                        ? stackValues
                        : static_cast<float*>(ZOLVA_MALLOC(kMemTempAlloc, count * sizeof(float)));
    for (size_t i = 0; i < count; ++i)
    {
        PropertySource source;
        values[i] = *PropertySheet::FindFloat(local, global, FastPropertyName::FromIndex(propertyIds[i]), source);
    }
    const uint32_t key = MurmurHash2A(values, int32_t(count * sizeof(float)), kStateKeySeed);
    // Only the heap buffer may be freed; comparing the pointers tells which one was used.
    if (values != stackValues)
        ZOLVA_FREE(kMemTempAlloc, values);
    return int32_t(key);
}

// A hit is decided by the key alone and the sheets are not read, so the key must reflect the
// values they hold now. The returned reference points into the array, and a later call that
// appends an entry may move it.
const DeviceStateSet& ShaderState::GetOrCreateDeviceStates(int32_t key, const PropertySheet* local,
                                                           const ShaderGlobalState& global)
{
    for (const DeviceStateSet& entry : deviceStates)
    {
        if (entry.key == key)
            return entry;
    }
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencilDesc;
    BuildBlendDesc(local, global, blend);
    BuildDepthDesc(local, global, depth);
    BuildRasterDesc(local, global, raster);
    // The raster descriptor must be filled before this call, because the resolved cull mode
    // selects the stencil operations of each face.
    BuildStencilDesc(local, global, raster.cullMode, stencilDesc);
    GfxDevice& device = GetGfxDevice();
    DeviceStateSet entry;
    entry.key = key;
    entry.blend = device.CreateBlendState(blend);
    entry.depth = device.CreateDepthState(depth);
    entry.raster = device.CreateRasterState(raster);
    entry.stencil = device.CreateStencilState(stencilDesc);
    deviceStates.push_back(entry);
    return deviceStates.back();
}

const DeviceStateSet* ShaderState::FindDeviceStates(int32_t key) const
{
    for (const DeviceStateSet& entry : deviceStates)
    {
        if (entry.key == key)
            return &entry;
    }
    // Being const, this cannot create the missing entry, so it settles for the first one, whose
    // values may differ from those behind the key.
    return deviceStates.empty() ? nullptr : &deviceStates[0];
}

void ShaderState::BuildBlendDesc(const PropertySheet* local, const ShaderGlobalState& global, GfxBlendState& desc) const
{
    desc.renderTargetWriteMask = ToClampedByte(ResolveBoundFloat(colorMask, local, global), kColorWriteAll);
    desc.srcBlend = ToClampedByte(ResolveBoundFloat(srcBlend, local, global), kBlendOneMinusSrcAlpha);
    desc.dstBlend = ToClampedByte(ResolveBoundFloat(dstBlend, local, global), kBlendOneMinusSrcAlpha);
    desc.srcBlendAlpha = ToClampedByte(ResolveBoundFloat(srcBlendAlpha, local, global), kBlendOneMinusSrcAlpha);
    desc.dstBlendAlpha = ToClampedByte(ResolveBoundFloat(dstBlendAlpha, local, global), kBlendOneMinusSrcAlpha);
    desc.blendOp = ToClampedByte(ResolveBoundFloat(blendOp, local, global), kBlendOpAdvancedLast);
    desc.blendOpAlpha = ToClampedByte(ResolveBoundFloat(blendOpAlpha, local, global), kBlendOpAdvancedLast);
    desc.alphaTest = int8_t(ToClampedByte(ResolveBoundFloat(alphaTest, local, global), kFuncAlways));
    // Switches test for any non-zero value without truncating, so 0.5 turns this on, whereas
    // ToClampedByte would make it 0.
    desc.alphaToMask = ResolveBoundFloat(alphaToMask, local, global) != 0.0f;
}

void ShaderState::BuildDepthDesc(const PropertySheet* local, const ShaderGlobalState& global, GfxDepthState& desc) const
{
    desc.depthWrite = ResolveBoundFloat(zWrite, local, global) != 0.0f;
    desc.depthFunc = int8_t(ToClampedByte(ResolveBoundFloat(zTest, local, global), kFuncAlways));
}

void ShaderState::BuildRasterDesc(const PropertySheet* local, const ShaderGlobalState& global, GfxRasterState& desc) const
{
    desc.cullMode = ToClampedByte(ResolveBoundFloat(cull, local, global), kCullBack);
    // The constant bias is an integer, so 1.9 becomes 1 and -0.5 becomes 0; the slope factor below
    // keeps its fraction.
    desc.depthBias = SaturatingFloatToInt(ResolveBoundFloat(offsetUnits, local, global));
    desc.slopeScaledDepthBias = ResolveBoundFloat(offsetFactor, local, global);
}

void ShaderState::BuildStencilDesc(const PropertySheet* local, const ShaderGlobalState& global, int cullMode,
                                   GfxStencilState& desc) const
{
    // Masks keep the low byte of the saturated value, as a byte field takes it.
    desc.readMask = uint8_t(SaturatingFloatToInt(ResolveBoundFloat(stencilReadMask, local, global)));
    desc.writeMask = uint8_t(SaturatingFloatToInt(ResolveBoundFloat(stencilWriteMask, local, global)));
    const StencilOps* front = &stencilFront;
    const StencilOps* back = &stencilBack;
    // Non-default shared operations override the per-face ones, except on a face that is being
    // culled. With back culling the front takes the shared set and the back keeps stencilBack;
    // with culling off both faces take the shared set.
    if (!stencil.IsDefault())
    {
        front = cullMode == kCullFront ? &stencilFront : &stencil;
        back = cullMode == kCullBack ? &stencilBack : &stencil;
    }
    const StencilOps* faces[2] = {front, back};
    // Each pointer is used as an array of four bytes, so the descriptor must keep compare, pass,
    // fail and depth-fail adjacent and in that order for each face.
    uint8_t* out[2] = {&desc.stencilFuncFront, &desc.stencilFuncBack};
    for (int face = 0; face < 2; ++face)
    {
        const StencilOps& ops = *faces[face];
        uint8_t* fields = out[face];
        // A default face leaves stencilEnable alone, so the test stays off unless the other face
        // needs it. Operations bound to a property are never default and enable it whatever they
        // resolve to.
        if (ops.IsDefault())
        {
            fields[0] = kFuncAlways;
            fields[1] = fields[2] = fields[3] = kStencilOpKeep;
            continue;
        }
        fields[0] = ToClampedByte(ResolveBoundFloat(ops.compare, local, global), kFuncAlways);
        fields[1] = ToClampedByte(ResolveBoundFloat(ops.pass, local, global), kStencilOpDecrWrap);
        fields[2] = ToClampedByte(ResolveBoundFloat(ops.fail, local, global), kStencilOpDecrWrap);
        fields[3] = ToClampedByte(ResolveBoundFloat(ops.zFail, local, global), kStencilOpDecrWrap);
        desc.stencilEnable = true;
    }
}

bool ShaderState::IsDeviceSupported() const
{
    if (hasInvalidProgram)
        return false;
    // With nothing cached there is no resolved blend to judge, so the pass counts as supported.
    if (deviceStates.empty() || deviceStates[0].blend == nullptr)
        return true;
    const GfxBlendState& blend = deviceStates[0].blend->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // These factors multiply a colour by itself, source by source or destination by destination,
    // which needs the square blend capability.
    const bool colorFactors = blend.srcBlend == kBlendSrcColor || blend.srcBlend == kBlendOneMinusSrcColor ||
                              blend.dstBlend == kBlendDstColor || blend.dstBlend == kBlendOneMinusDstColor;
    if (colorFactors && !caps.hasBlendSquare)
        return false;
    // Without separate alpha blending, the alpha factors and operation must equal the colour ones.
    if (!caps.hasSeparateAlphaBlend &&
        (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend || blend.blendOpAlpha != blend.blendOp))
        return false;
    const int ops[2] = {blend.blendOp, blend.blendOpAlpha};
    for (int op : ops)
    {
        if ((op == kBlendOpSub || op == kBlendOpRevSub) && !caps.hasBlendSubtract)
            return false;
        if ((op == kBlendOpMin || op == kBlendOpMax) && !caps.hasBlendMinMax)
            return false;
        if (op >= kBlendOpAdvancedFirst && !caps.hasAdvancedBlend)
            return false;
    }
    // These back ends have no logical blend operations.
    if (blend.blendOp >= kBlendOpLogicalFirst && blend.blendOp <= kBlendOpLogicalLast)
        return false;
    const bool advancedColor = blend.blendOp >= kBlendOpAdvancedFirst;
    const bool advancedAlpha = blend.blendOpAlpha >= kBlendOpAdvancedFirst;
    // An advanced operation covers colour and alpha together, so one used on either side must be
    // set on both.
    if ((advancedColor || advancedAlpha) && blend.blendOp != blend.blendOpAlpha)
        return false;
    return true;
}
}

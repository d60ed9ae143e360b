#include "Runtime/Shaders/Runtime/ShaderState.h"

#include "Runtime/Shaders/FastPropertyName.h"

namespace Quorvel
{
namespace
{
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

ShaderState::ShaderState()
    : alphaTestRef(0.0f)
    , shininess(0.0f)
    , constantColor(MakeBoundVector(0, 0, 0, 1))
    , diffuse(MakeBoundVector(0, 0, 0, 1))
    , ambient(MakeBoundVector(0, 0, 0, 1))
    , specular(MakeBoundVector(0, 0, 0, 1))
    , emission(MakeBoundVector(0, 0, 0, 1))
    , stencilRef(0.0f)
    , lighting(false)
    , separateSpecular(false)
    , fogStart(0.0f, FastPropertyName::FindOrInit("zolva_FogStart"))
    , fogEnd(0.0f, FastPropertyName::FindOrInit("zolva_FogEnd"))
    , fogDensity(0.0f, FastPropertyName::FindOrInit("zolva_FogDensity"))
    , fogColor(MakeBoundVector(0, 0, 0, 0))
    , fogMode(-1)
    , colorMaterial(0)
    , programs{}
    , hasInvalidProgram(false)
    , keyedByCurrentValues(false)
    , srcBlend(kBlendOne)
    , dstBlend(kBlendZero)
    , srcBlendAlpha(kBlendOne)
    , dstBlendAlpha(kBlendZero)
    , blendOp(kBlendOpAdd)
    , blendOpAlpha(kBlendOpAdd)
    , colorMask(kColorWriteAll)
    , alphaTest(kFuncDisabled)
    , alphaToMask(0.0f)
    , zWrite(1.0f)
    , zTest(kFuncLEqual)
    , cull(kCullBack)
    , offsetUnits(0.0f)
    , offsetFactor(0.0f)
    , stencilReadMask(255.0f)
    , stencilWriteMask(255.0f)
    , lightMode(0)
{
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
    if (!program->HasSubPrograms())
    {
        hasInvalidProgram = true;
        return;
    }
    for (const ShaderKeywordSet& failed : program->GetFailedKeywordSets())
        failedKeywordSets.push_back(failed);
    program->Retain();
    if (programs[stage])
        programs[stage]->Release();
    programs[stage] = program;
    program->UpdateUsesShadowKeywords();
}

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
        if (!program->HasSubPrograms())
            hasInvalidProgram = true;
    }
}
}

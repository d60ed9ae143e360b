/*
 * Converts engine blend, depth and stencil descriptors into state objects that hold ready GL
 * values. Each conversion copies the descriptor into sourceState and translates its fields through
 * TranslateGLES, without making a GL call itself. The results are narrowed to 16 bits, which the
 * GL enums for factors, equations, comparisons and stencil operations fit.
 */
#include "Runtime/GraphicsDevice/GLES/RenderStateGLES.h"

#include "Runtime/GraphicsDevice/GLES/TranslateGLES.h"

// Only the four factors are tested, not the equations. ONE and ZERO for both colour and alpha give
// false; a single different factor, such as GL_SRC_ALPHA for the colour source alone, gives true.
bool DeviceBlendStateGLES::Blends() const
{
    return !(srcFactor == GL_ONE && dstFactor == GL_ZERO && srcFactorAlpha == GL_ONE && dstFactorAlpha == GL_ZERO);
}

DeviceBlendStateGLES ConvertBlendStateGLES(const GfxBlendState& state)
{
    DeviceBlendStateGLES result;
    result.sourceState = state;
    result.srcFactor = uint16_t(TranslateGLES::BlendFactor(state.srcBlend));
    result.dstFactor = uint16_t(TranslateGLES::BlendFactor(state.dstBlend));
    result.srcFactorAlpha = uint16_t(TranslateGLES::BlendFactor(state.srcBlendAlpha));
    result.dstFactorAlpha = uint16_t(TranslateGLES::BlendFactor(state.dstBlendAlpha));
    result.colorEquation = uint16_t(TranslateGLES::BlendEquation(state.blendOp));
    result.alphaEquation = uint16_t(TranslateGLES::BlendEquation(state.blendOpAlpha));
    result.alphaFunc = uint16_t(TranslateGLES::CompareFunction(state.alphaTest));
    auto isMinMax = [](int op) { return op == kBlendOpMin || op == kBlendOpMax; };
    // This range test relies on the advanced operations being numbered without gaps between the
    // first and last constants. Both tests take engine operations, not the translated GL
    // equations.
    auto isAdvanced = [](int op) { return op >= kBlendOpAdvancedFirst && op <= kBlendOpAdvancedLast; };
    // Colour and alpha share one mask, so either can set a bit. A min colour operation with an
    // advanced alpha operation gives 1 | 2 = 3.
    result.equationMode = 0;
    if (isMinMax(state.blendOp) || isMinMax(state.blendOpAlpha))
        result.equationMode |= kBlendModeMinMax;
    if (isAdvanced(state.blendOp) || isAdvanced(state.blendOpAlpha))
        result.equationMode |= kBlendModeAdvanced;
    return result;
}

DeviceDepthStateGLES ConvertDepthStateGLES(const GfxDepthState& state)
{
    DeviceDepthStateGLES result;
    result.sourceState = state;
    result.depthFunc = uint16_t(TranslateGLES::CompareFunction(state.depthFunc));
    return result;
}

DeviceStencilStateGLES ConvertStencilStateGLES(const GfxStencilState& state)
{
    DeviceStencilStateGLES result;
    result.sourceState = state;
    result.funcFront = uint16_t(TranslateGLES::CompareFunction(state.stencilFuncFront));
    result.passFront = uint16_t(TranslateGLES::StencilOperation(state.stencilPassOpFront));
    result.failFront = uint16_t(TranslateGLES::StencilOperation(state.stencilFailOpFront));
    result.zFailFront = uint16_t(TranslateGLES::StencilOperation(state.stencilZFailOpFront));
    result.funcBack = uint16_t(TranslateGLES::CompareFunction(state.stencilFuncBack));
    result.passBack = uint16_t(TranslateGLES::StencilOperation(state.stencilPassOpBack));
    result.failBack = uint16_t(TranslateGLES::StencilOperation(state.stencilFailOpBack));
    result.zFailBack = uint16_t(TranslateGLES::StencilOperation(state.stencilZFailOpBack));
    return result;
}

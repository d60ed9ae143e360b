/*
 * Turns one clock value, two frame deltas and the active colour space into shader constants,
 * writing them straight into the device's built-in vector array. The pair of constant tables holds
 * the same quantities for gamma and linear rendering, and one of them is chosen afresh on each
 * call, so a changed colour space shows at the next call.
 */
#include "Runtime/Shaders/ShaderTimeParams.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
struct ColorSpaceConstants
{
    float grey;
    float doubleValue;
    // The w component differs between the tables, 0 in gamma space and 1 in linear space.
    Vector4f luminance;
    // Linear space: pi/4, 1/(2 pi), 8 and sqrt(2/pi); gamma space: those converted from sRGB to
    // linear, since the lighting that uses them always works in linear terms.
    Vector4f lightGammaCorrection;
    float dielectricSpecular;
};

const ColorSpaceConstants kGammaConstants = {
    0.5f, 2.0f, {0.22f, 0.707f, 0.071f, 0.0f}, {0.5793732f, 0.021774162f, 97.00587f, 0.6002479f}, 0.22092226f};
const ColorSpaceConstants kLinearConstants = {
    0.21404114f, 4.594794f, {0.039681915f, 0.4580218f, 0.0060965396f, 1.0f}, {0.7853982f, 0.15915494f, 8.0f, 0.7978845f}, 0.04000205f};

// The lower bound also keeps the reciprocals below finite: a delta of 0 becomes 0.005, whose
// reciprocal is 200, and a long stall of 3 seconds becomes 0.2, with reciprocal 5.
float ClampDelta(float delta)
{
    return std::min(std::max(delta, 0.005f), 0.2f);
}
}

void SetupGlobalShaderTimeParams(float time)
{
    // Without a time manager (nothing loaded yet) the clock reads 0 and the deltas their minimum.
    const TimeManager* timeManager = GetTimeManager();
    // Zero is a valid explicit time; a negative one falls through to the manager.
    const float t = time >= 0.0f ? time : timeManager != nullptr ? float(timeManager->GetCurTime())
                                                                 : 0.0f;
    const float dt = ClampDelta(timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f);
    const float sdt = ClampDelta(timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f);
    const float pi = 3.1415927f;

    Vector4f* vectors = GetGfxDevice().GetBuiltinParamValues().vectors;
    vectors[kShaderVecTime] = Vector4f(t * 0.05f, t, t * 2.0f, t * 3.0f);
    vectors[kShaderVecSinTime] = Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    vectors[kShaderVecCosTime] = Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple is wrapped by itself: at t = 2 the second component is 4 - pi, about 0.858.
    vectors[kShaderVecPiTime] = Vector4f(std::fmod(t, pi), std::fmod(t * 2.0f, pi), std::fmod(t * 3.0f, pi), std::fmod(t * 4.0f, pi));
    vectors[kShaderVecDeltaTime] = Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt);

    // Any value other than 1 selects the gamma table.
    const ColorSpaceConstants& c = GetActiveColorSpace() == 1 ? kLinearConstants : kGammaConstants;
    vectors[kShaderVecColorSpaceGrey] = Vector4f(c.grey, c.grey, c.grey, 0.5f);
    vectors[kShaderVecColorSpaceDouble] = Vector4f(c.doubleValue, c.doubleValue, c.doubleValue, 2.0f);
    vectors[kShaderVecColorSpaceLuminance] = c.luminance;
    vectors[kShaderVecLightGammaCorrectionConsts] = c.lightGammaCorrection;
    vectors[kShaderVecColorSpaceDielectricSpec] = Vector4f(c.dielectricSpecular, c.dielectricSpecular, c.dielectricSpecular,
                                                           1.0f - c.dielectricSpecular);
}

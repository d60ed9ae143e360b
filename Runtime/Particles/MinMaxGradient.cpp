#include "Runtime/Particles/MinMaxGradient.h"

uint32_t MinMaxGradient::NormalizedTimeToFixed(float t)
{
    // Written so that a NaN lands on 0.
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        return 65535;
    return uint32_t(t * 65535.0f + 0.5f);
}

ColorRGBA32 MinMaxGradient::EvaluateFixed(uint32_t time, uint32_t randomByte) const
{
    switch (minMaxState)
    {
        case kMinMaxGradientGradient:
            return maxGradient.Evaluate(time);
        case kMinMaxGradientTwoColors:
            return ColorRGBA32::FromWord(Lerp32(minColor.AsWord(), maxColor.AsWord(), randomByte));
        case kMinMaxGradientTwoGradients:
            return ColorRGBA32::FromWord(Lerp32(minGradient.Evaluate(time).AsWord(), maxGradient.Evaluate(time).AsWord(), randomByte));
        default:
            return maxColor;
    }
}

MinMaxGradientAtTime::MinMaxGradientAtTime(const MinMaxGradient& gradient, float t)
{
    const uint32_t time = MinMaxGradient::NormalizedTimeToFixed(t);
    switch (gradient.minMaxState)
    {
        case kMinMaxGradientGradient:
            m_Max = gradient.maxGradient.Evaluate(time).AsWord();
            break;
        case kMinMaxGradientTwoColors:
            m_Pick = true;
            m_Min = gradient.minColor.AsWord();
            m_Max = gradient.maxColor.AsWord();
            break;
        case kMinMaxGradientTwoGradients:
            m_Pick = true;
            m_Min = gradient.minGradient.Evaluate(time).AsWord();
            m_Max = gradient.maxGradient.Evaluate(time).AsWord();
            break;
        default:
            m_Max = gradient.maxColor.AsWord();
            break;
    }
}

void MinMaxGradient::GetMergedKeys(OptimizedGradient& max, OptimizedGradient& min) const
{
    maxGradient.GetMergedKeys(max);
    if (minMaxState == kMinMaxGradientTwoGradients)
        minGradient.GetMergedKeys(min);
}

#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Gradient.h"

enum MinMaxGradientState : int16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3
};

// A particle colour over normalised time: a colour, a gradient, or a random pick between two
// colours or two gradients, evaluated in 16-bit time and 8-bit fixed point.
struct MinMaxGradient
{
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

    MinMaxGradient() : minColor(255, 255, 255, 255),
                       maxColor(255, 255, 255, 255),
                       minMaxState(kMinMaxGradientColor) {}

    // Normalised time as 16 bits: 0 up to 0, 65535 above 1.
    static uint32_t NormalizedTimeToFixed(float t);

    // randomByte (0 to 255) picks between the two colours or gradients.
    ColorRGBA32 Evaluate(float t, uint32_t randomByte) const { return EvaluateFixed(NormalizedTimeToFixed(t), randomByte); }
    ColorRGBA32 EvaluateFixed(uint32_t time, uint32_t randomByte) const;

    // The merged-key forms of maxGradient and, in state 3, of minGradient (min is left alone otherwise).
    void GetMergedKeys(OptimizedGradient& max, OptimizedGradient& min) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

// A gradient at one normalised time, for the particles of an emission batch: the gradients are
// evaluated once. Evaluate(randomByte) gives exactly gradient.Evaluate(t, randomByte).
class MinMaxGradientAtTime
{
public:
    MinMaxGradientAtTime(const MinMaxGradient& gradient, float t);

    ColorRGBA32 Evaluate(uint32_t randomByte) const
    {
        return m_Pick ? ColorRGBA32::FromWord(Lerp32(m_Min, m_Max, randomByte)) : ColorRGBA32::FromWord(m_Max);
    }

private:
    // Whether the random byte picks between the two words; else the colour is m_Max.
    bool m_Pick = false;
    uint32_t m_Min = 0;
    uint32_t m_Max = 0;
};

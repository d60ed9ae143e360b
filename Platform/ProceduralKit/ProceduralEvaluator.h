#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralPackage.h"

namespace ProceduralKit
{
// Input values by input UID; an input without one takes its default.
using InputValues = std::map<uint32_t, std::array<float, 4>>;

// Float RGBA pixels, rows from the top.
struct FloatImage
{
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// The host's pixels of an image input at the output's size; false leaves the image black.
using ImageSource = std::function<bool(uint32_t inputUID, int width, int height, FloatImage& image)>;

// The value of an input: the given one, else its default.
std::array<float, 4> GetInputValue(const Input& input, const InputValues& values);
// 2^w x 2^h from "$outputsize" (each exponent clamped to 0 to 12); 256 x 256 without the input.
void GetOutputSize(const Prototype& prototype, const InputValues& values, int& width, int& height);
// Evaluates the nodes the output needs; false (with the reason) for an unknown output UID.
bool EvaluateOutput(const Prototype& prototype, uint32_t outputUID, const InputValues& values, const ImageSource& images,
                    FloatImage& result, std::string* error);
// Level 0 as 8-bit RGBA (each channel clamped and rounded), then mipCount - 1 levels, each the
// 2 x 2 box filter of the one before, one after the other.
std::vector<uint8_t> BuildRGBA8MipChain(const FloatImage& image, int mipCount);
} // namespace ProceduralKit

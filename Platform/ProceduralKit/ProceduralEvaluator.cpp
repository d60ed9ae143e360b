/*
 * Evaluates a graph of image nodes into one float RGBA image and turns such an image into 8-bit
 * mip levels. EvaluateOutput takes the size from the prototype's inputs, fills one plane per node
 * up to the one the output names, and hands that plane to the result, which BuildRGBA8MipChain can
 * then quantise and shrink. Nodes that depend on inputs look them up through GetInputValue, where
 * a supplied value beats the input's default. Nothing is kept between calls.
 */
#include "Platform/ProceduralKit/ProceduralEvaluator.h"

#include <algorithm>
#include <cmath>

namespace ProceduralKit
{
namespace
{
// Indexed by an input's kind; a zero marks kinds that carry no colour components.
const int kComponentCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};

// Unsigned arithmetic wraps by definition, so a seed and lattice point hash alike on every
// platform. Changing a constant or shift changes every noise image.
uint32_t HashLattice(uint32_t seed, uint32_t x, uint32_t y)
{
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float Lattice(uint32_t seed, int x, int y, int cellsX, int cellsY)
{
    // Wraps, so that the noise tiles.
    const uint32_t wx = uint32_t(((x % cellsX) + cellsX) % cellsX);
    const uint32_t wy = uint32_t(((y % cellsY) + cellsY) % cellsY);
    // The upper 24 bits fit a float exactly, so the result lies from 0 to just below 1 and never
    // rounds up to 1.
    return float(HashLattice(seed, wx, wy) >> 8) / float(1u << 24);
}

// 1 << exponent for an exponent parameter clamped to 0 to 12.
int CellSize(float exponent)
{
    // The fraction is dropped before clamping: 8.9 gives 8, a size of 256.
    const int e = std::clamp(int(exponent), 0, 12);
    return 1 << e;
}

float InputComponent(const Prototype& prototype, const char* identifier, const InputValues& values, float fallback)
{
    const Input* input = prototype.FindInput(identifier);
    return input != nullptr ? GetInputValue(*input, values)[0] : fallback;
}
} // namespace

// Values are keyed by the input's uid, not by its identifier.
std::array<float, 4> GetInputValue(const Input& input, const InputValues& values)
{
    const auto found = values.find(input.uid);
    if (found != values.end())
        return found->second;
    return {input.defaultValue[0], input.defaultValue[1], input.defaultValue[2], input.defaultValue[3]};
}

// The size input holds exponents, not pixels: 9 and 8 give 512 x 256. Both sides are therefore
// powers of two, at most 4096, which the noise relies on to tile.
void GetOutputSize(const Prototype& prototype, const InputValues& values, int& width, int& height)
{
    width = height = 256;
    const Input* size = prototype.FindInput("$outputsize");
    if (size == nullptr)
        return;
    const std::array<float, 4> value = GetInputValue(*size, values);
    width = CellSize(value[0]);
    height = CellSize(value[1]);
}

bool EvaluateOutput(const Prototype& prototype, uint32_t outputUID, const InputValues& values, const ImageSource& images,
                    FloatImage& result, std::string* error)
{
    const Output* output = nullptr;
    // The search runs to the end, so among outputs with equal uids the last one wins.
    for (const Output& candidate : prototype.outputs)
        if (candidate.uid == outputUID)
            output = &candidate;
    if (output == nullptr)
    {
        if (error != nullptr)
            *error = "unknown output";
        return false;
    }
    int width, height;
    GetOutputSize(prototype, values, width, height);
    const size_t pixelCount = size_t(width) * size_t(height);
    // Nodes come in evaluation order and read only earlier ones, so everything up to the
    // output's node is evaluated once, front to back.
    std::vector<std::vector<float>> planes(output->node + 1);
    for (uint32_t index = 0; index <= output->node; ++index)
    {
        const Node& node = prototype.nodes[index];
        std::vector<float>& out = planes[index];
        // Zeroing first gives transparent black to nodes that write nothing, such as an unknown op
        // or an image that could not be supplied.
        out.assign(pixelCount * 4, 0.0f);
        // The plane list has its full length from the start, so these pointers stay valid. A
        // source at a later index would still be an empty plane.
        const std::vector<float>* a = GetNodeSourceCount(node.op) > 0 ? &planes[node.sources[0]] : nullptr;
        const std::vector<float>* b = GetNodeSourceCount(node.op) > 1 ? &planes[node.sources[1]] : nullptr;
        auto fill = [&](auto&& pixel) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixel(x, y, &out[(size_t(y) * width + x) * 4]);
        };
        switch (node.op)
        {
            case kNodeConstant:
                fill([&](int, int, float* p) { std::copy(node.colour, node.colour + 4, p); });
                break;
            case kNodeInputValue:
            {
                const Input& input = *prototype.FindInputByUID(node.reference);
                const std::array<float, 4> v = GetInputValue(input, values);
                const int components = kComponentCounts[input.kind];
                // One component spreads to grey with alpha 1; two give (v0, v1, 0, 1), three add
                // blue, and only four set alpha.
                const float colour[4] = {v[0], components == 1 ? v[0] : (components >= 2 ? v[1] : 0.0f),
                                         components == 1 ? v[0] : (components >= 3 ? v[2] : 0.0f), components == 4 ? v[3] : 1.0f};
                fill([&](int, int, float* p) { std::copy(colour, colour + 4, p); });
                break;
            }
            case kNodeLinearGradient:
                fill([&](int x, int y, float* p) {
                    // Sampled at pixel centres, so neither end colour is reached exactly: a width
                    // of 4 gives 0.125, 0.375, 0.625 and 0.875. A zero parameter runs the gradient
                    // along x, any other along y.
                    const float t = node.parameters[0] == 0.0f ? (float(x) + 0.5f) / float(width) : (float(y) + 0.5f) / float(height);
                    for (int c = 0; c < 4; ++c)
                        p[c] = node.colour[c] + (node.colour2[c] - node.colour[c]) * t;
                });
                break;
            case kNodeChecker:
            {
                const int cell = CellSize(node.parameters[0]);
                fill([&](int x, int y, float* p) {
                    // The parity of the cell indices picks the colour: with cells of 32, pixel
                    // (40, 10) lies in cell (1, 0), an odd sum, and takes colour2.
                    const float* colour = ((x / cell + y / cell) & 1) != 0 ? node.colour2 : node.colour;
                    std::copy(colour, colour + 4, p);
                });
                break;
            }
            case kNodeValueNoise:
            {
                // Goes through a signed integer because converting a negative float straight to
                // unsigned is undefined.
                const uint32_t seed = uint32_t(int32_t(InputComponent(prototype, "$randomseed", values, 0.0f)));
                const int cell = CellSize(node.parameters[0]);
                // A cell larger than the image would give zero cells and a remainder by zero in
                // Lattice, hence the minimum of 1.
                const int cellsX = std::max(1, width / cell), cellsY = std::max(1, height / cell);
                fill([&](int x, int y, float* p) {
                    const int cx = x / cell, cy = y / cell;
                    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
                    // Bilinear between the cell's four corners: with cells of 4, x = 6 lies in
                    // cell 1 at fx 0.5. In the last column cx + 1 wraps to column 0, which joins
                    // the opposite edges.
                    const float top = Lattice(seed, cx, cy, cellsX, cellsY) * (1 - fx) + Lattice(seed, cx + 1, cy, cellsX, cellsY) * fx;
                    const float bottom =
                        Lattice(seed, cx, cy + 1, cellsX, cellsY) * (1 - fx) + Lattice(seed, cx + 1, cy + 1, cellsX, cellsY) * fx;
                    const float v = top * (1 - fy) + bottom * fy;
                    p[0] = p[1] = p[2] = v;
                    p[3] = 1.0f;
                });
                break;
            }
            case kNodeBlend:
                // A weight of 0 gives the first source and 1 the second; it is not clamped, so
                // other weights extrapolate. Alpha is blended too.
                for (size_t i = 0; i < out.size(); ++i)
                    out[i] = (*a)[i] + ((*b)[i] - (*a)[i]) * node.parameters[0];
                break;
            case kNodeMultiply:
                for (size_t i = 0; i < out.size(); ++i)
                    out[i] = (*a)[i] * (*b)[i];
                break;
            case kNodeLevels:
            {
                const float low = node.parameters[0], high = node.parameters[1];
                // Equal bounds would divide by zero. With low above high the range is negative and
                // the result inverts: for 0.75 and 0.25, an input of 0.75 gives 0 and 0.25 gives
                // 1.
                const float range = high != low ? high - low : 1.0f;
                for (size_t i = 0; i < out.size(); ++i)
                    out[i] = std::clamp(((*a)[i] - low) / range, 0.0f, 1.0f);
                break;
            }
            case kNodeChannelPick:
                for (size_t i = 0; i < pixelCount; ++i)
                {
                    // Here the reference is a channel index from 0 to 3, not a uid.
                    const float v = (*a)[i * 4 + node.reference];
                    out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = v;
                    out[i * 4 + 3] = 1.0f;
                }
                break;
            case kNodeImageInput:
            {
                FloatImage image;
                // The image must arrive at exactly the output's size, since nothing is resampled.
                // Otherwise the plane stays zero and evaluation still succeeds.
                if (images && images(node.reference, width, height, image) && image.width == width && image.height == height &&
                    image.rgba.size() == out.size())
                    out = image.rgba;
                break;
            }
            case kNodeTimeStep:
            {
                const float time = InputComponent(prototype, "$time", values, 0.0f);
                // A time equal to the threshold already takes colour2.
                const float* colour = time < node.parameters[0] ? node.colour : node.colour2;
                fill([&](int, int, float* p) { std::copy(colour, colour + 4, p); });
                break;
            }
            default:
                break;
        }
    }
    result.width = width;
    result.height = height;
    // Moving is fine because no later node reads this plane.
    result.rgba = std::move(planes[output->node]);
    return true;
}

// Levels are packed largest first without padding: 4 x 2 with three levels takes 32 + 8 + 4 = 44
// bytes. The full-size level is written whatever the count, and counts past 1 x 1 repeat that
// size.
std::vector<uint8_t> BuildRGBA8MipChain(const FloatImage& image, int mipCount)
{
    std::vector<uint8_t> chain;
    std::vector<uint8_t> level(image.rgba.size());
    // Clamped before scaling, as the narrowing to a byte would wrap. 0.5 becomes 127.5 and rounds
    // to 128.
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = uint8_t(std::lround(std::clamp(image.rgba[i], 0.0f, 1.0f) * 255.0f));
    int width = image.width, height = image.height;
    chain.insert(chain.end(), level.begin(), level.end());
    for (int m = 1; m < mipCount; ++m)
    {
        const int nextWidth = std::max(1, width / 2), nextHeight = std::max(1, height / 2);
        std::vector<uint8_t> next(size_t(nextWidth) * nextHeight * 4);
        for (int y = 0; y < nextHeight; ++y)
            for (int x = 0; x < nextWidth; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // A side of one pixel averages the same texel twice.
                    const int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
                    const int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
                    // Summed as int, since four bytes reach 1020. Adding 2 rounds to nearest: 10,
                    // 10, 11 and 11 sum to 42 and give 11.
                    const int sum = level[(size_t(y0) * width + x0) * 4 + c] + level[(size_t(y0) * width + x1) * 4 + c] +
                                    level[(size_t(y1) * width + x0) * 4 + c] + level[(size_t(y1) * width + x1) * 4 + c];
                    next[(size_t(y) * nextWidth + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
        chain.insert(chain.end(), next.begin(), next.end());
        // The next pass averages this rounded level, not the float image. The sizes change only
        // now because the loops above index the old level by its own width.
        level.swap(next);
        width = nextWidth;
        height = nextHeight;
    }
    return chain;
}
} // namespace ProceduralKit

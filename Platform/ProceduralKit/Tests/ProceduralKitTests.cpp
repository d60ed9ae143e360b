/*
 * Checks the evaluator pixel by pixel and the package format by round trip and by damaged input.
 * The evaluator tests build small graphs through the Make helpers, run them on a 4 x 2 image and
 * compare pixels with values worked out by hand. The package tests write such graphs to bytes,
 * read them back, and expect a specific reason for each malformed variant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Platform/ProceduralKit/ProceduralEvaluator.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"

using namespace ProceduralKit;

namespace
{
// The range and altered outputs keep their defaults; tests that need them set the fields
// afterwards.
Input MakeInput(uint32_t uid, const char* identifier, uint32_t kind, std::array<float, 4> value)
{
    Input input;
    input.uid = uid;
    input.identifier = identifier;
    input.kind = kind;
    std::copy(value.begin(), value.end(), input.defaultValue);
    return input;
}

// Sources and reference stay 0, so a node that reads another one takes node 0 unless the test sets
// its sources.
Node MakeNode(uint32_t op, std::array<float, 4> colour = {0, 0, 0, 1}, std::array<float, 4> colour2 = {1, 1, 1, 1},
              std::array<float, 2> parameters = {0, 0})
{
    Node node;
    node.op = op;
    std::copy(colour.begin(), colour.end(), node.colour);
    std::copy(colour2.begin(), colour2.end(), node.colour2);
    std::copy(parameters.begin(), parameters.end(), node.parameters);
    return node;
}

// A prototype of 4 x 2 pixels whose one output (UID 100) takes its last node.
Prototype MakePrototype(std::vector<Node> nodes)
{
    Prototype prototype;
    prototype.name = "graph";
    // The size is given as powers of two: (2, 1) means 4 x 2 pixels. UIDs 1 to 5 are what the
    // tests use to override values and to refer to inputs.
    prototype.inputs = {MakeInput(1, "$outputsize", 8, {2, 1, 0, 0}), MakeInput(2, "$randomseed", 4, {7, 0, 0, 0}),
                        MakeInput(3, "$time", 0, {0, 0, 0, 0}), MakeInput(4, "tint", 2, {0.25f, 0.5f, 0.75f, 0}),
                        MakeInput(5, "picture", 5, {0, 0, 0, 0})};
    // The index is taken before nodes is moved from on the next line; in the other order size()
    // would no longer be reliable. The list must hold at least one node, or the subtraction wraps.
    prototype.outputs = {{100, "diffuse", uint32_t(nodes.size() - 1)}};
    prototype.nodes = std::move(nodes);
    return prototype;
}

// Values are keyed by input UID, and inputs left out use their defaults. A failed evaluation is
// recorded with its reason but does not stop the test, which goes on with whatever image came
// back.
FloatImage Evaluate(const Prototype& prototype, const InputValues& values = {}, const ImageSource& images = {})
{
    FloatImage image;
    std::string error;
    EXPECT_TRUE(EvaluateOutput(prototype, 100, values, images, image, &error)) << error;
    return image;
}

// Pixels lie row by row with four floats each, so on a 4-wide image (3, 1) starts at float (1 * 4
// + 3) * 4 = 28.
std::array<float, 4> Pixel(const FloatImage& image, int x, int y)
{
    const float* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void ExpectPixel(const FloatImage& image, int x, int y, std::array<float, 4> expected)
{
    const std::array<float, 4> actual = Pixel(image, x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(expected[c], actual[c], 1e-5f) << "pixel " << x << "," << y << " channel " << c;
}
} // namespace

TEST(ProceduralEvaluatorTest, SizeComesFromOutputSize)
{
    Prototype prototype = MakePrototype({MakeNode(kNodeConstant, {0.5f, 0.25f, 1, 1})});
    FloatImage image = Evaluate(prototype);
    EXPECT_EQ(4, image.width);
    EXPECT_EQ(2, image.height);
    ExpectPixel(image, 3, 1, {0.5f, 0.25f, 1, 1});
    // Overriding input 1 with (3, 0) gives 2^3 x 2^0 pixels, which shows that a passed value wins
    // over the default.
    image = Evaluate(prototype, {{1, {3, 0, 0, 0}}});
    EXPECT_EQ(8, image.width);
    EXPECT_EQ(1, image.height);
}

TEST(ProceduralEvaluatorTest, EachNodeGivesItsComputedPixels)
{
    Node tint = MakeNode(kNodeInputValue);
    tint.reference = 4;
    Node gradient = MakeNode(kNodeLinearGradient, {0, 0, 0, 0}, {1, 1, 1, 1});
    Node vertical = MakeNode(kNodeLinearGradient, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0});
    Node red = MakeNode(kNodeConstant, {1, 0, 0, 1});
    Node blue = MakeNode(kNodeConstant, {0, 0, 1, 0.5f});
    // Source numbers are positions in the node list of a single case, so blend expects red at 0
    // and blue at 1, and multiply and levels expect the gradient at 2.
    Node blend = MakeNode(kNodeBlend, {}, {}, {0.25f, 0});
    blend.sources[0] = 0;
    blend.sources[1] = 1;
    Node multiply = MakeNode(kNodeMultiply);
    multiply.sources[0] = 0;
    multiply.sources[1] = 2;
    Node levels = MakeNode(kNodeLevels, {}, {}, {0.25f, 0.75f});
    levels.sources[0] = 2;
    Node pick = MakeNode(kNodeChannelPick);
    pick.sources[0] = 1;
    pick.reference = 2;
    // Gradients are sampled at pixel centres: x = 1 of 4 gives 1.5 / 4 = 0.375, and y = 1 of 2
    // gives 0.75. Blending red and blue by 0.25 gives alpha 1 * 0.75 + 0.5 * 0.25 = 0.875. Levels
    // from 0.25 to 0.75 turn 0.375 into 0.125 / 0.5 = 0.25, while 0.875 would reach 1.25 and is
    // clamped to 1.
    const struct
    {
        const char* name;
        std::vector<Node> nodes;
        int x, y;
        std::array<float, 4> expected;
    } cases[] = {
        {"input value of three components", {tint}, 1, 1, {0.25f, 0.5f, 0.75f, 1}},
        {"horizontal gradient", {gradient}, 1, 0, {0.375f, 0.375f, 0.375f, 0.375f}},
        {"vertical gradient", {vertical}, 3, 1, {0.75f, 0.75f, 0.75f, 0.75f}},
        {"checker second cell", {MakeNode(kNodeChecker, {1, 0, 0, 1}, {0, 1, 0, 1})}, 1, 0, {0, 1, 0, 1}},
        {"checker diagonal", {MakeNode(kNodeChecker, {1, 0, 0, 1}, {0, 1, 0, 1})}, 1, 1, {1, 0, 0, 1}},
        {"checker of two-pixel cells", {MakeNode(kNodeChecker, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0})}, 1, 1, {1, 0, 0, 1}},
        {"blend", {red, blue, blend}, 0, 0, {0.75f, 0, 0.25f, 0.875f}},
        {"multiply", {red, blue, gradient, multiply}, 3, 0, {0.875f, 0, 0, 0.875f}},
        {"levels", {red, blue, gradient, levels}, 1, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"levels clamp", {red, blue, gradient, levels}, 3, 0, {1, 1, 1, 1}},
        {"channel pick", {red, blue, pick}, 2, 1, {1, 1, 1, 1}},
        {"time before the step", {MakeNode(kNodeTimeStep, {1, 0, 0, 1}, {0, 0, 1, 1}, {2, 0})}, 0, 0, {1, 0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        // Names the case in the failure output, since all of them share the same assertion.
        SCOPED_TRACE(c.name);
        ExpectPixel(Evaluate(MakePrototype(c.nodes)), c.x, c.y, c.expected);
    }
}

// The step is a strict comparison: 1.99 still gives the first colour, and exactly 2 already gives
// the second.
TEST(ProceduralEvaluatorTest, TimeStepFollowsTime)
{
    const Prototype prototype = MakePrototype({MakeNode(kNodeTimeStep, {1, 0, 0, 1}, {0, 0, 1, 1}, {2, 0})});
    ExpectPixel(Evaluate(prototype, {{3, {1.99f, 0, 0, 0}}}), 0, 0, {1, 0, 0, 1});
    ExpectPixel(Evaluate(prototype, {{3, {2, 0, 0, 0}}}), 0, 0, {0, 0, 1, 1});
}

TEST(ProceduralEvaluatorTest, ValueNoiseIsSeededGreyAndInterpolated)
{
    const Prototype prototype = MakePrototype({MakeNode(kNodeValueNoise, {}, {}, {1, 0})});
    const FloatImage first = Evaluate(prototype);
    // The same seed must reproduce the image exactly, hence the comparison without tolerance. Seed
    // 8 in place of the default 7 must change it.
    EXPECT_EQ(first.rgba, Evaluate(prototype).rgba);
    EXPECT_NE(first.rgba, Evaluate(prototype, {{2, {8, 0, 0, 0}}}).rgba);
    for (int x = 0; x < 4; ++x)
    {
        const std::array<float, 4> p = Pixel(first, x, 0);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(1.0f, p[3]);
        EXPECT_GE(p[0], 0.0f);
        EXPECT_LT(p[0], 1.0f);
    }
    // Cells of two pixels: the odd pixel lies half-way between its lattice points, which wrap.
    const float left = Pixel(first, 0, 0)[0], right = Pixel(first, 2, 0)[0];
    // The row of four pixels has lattice points at x = 0 and x = 2. Pixel 1 lies between them, and
    // pixel 3 lies between the second and the first again, so both equal the same average.
    EXPECT_NEAR((left + right) / 2, Pixel(first, 1, 0)[0], 1e-6f);
    EXPECT_NEAR((right + left) / 2, Pixel(first, 3, 0)[0], 1e-6f);
}

TEST(ProceduralEvaluatorTest, ImageInputsComeFromTheHost)
{
    Node image = MakeNode(kNodeImageInput);
    image.reference = 5;
    const Prototype prototype = MakePrototype({image});
    uint32_t asked = 0;
    // Stands in for the host: it notes which input was requested and fills the size it is given
    // with 0.5, so the result shows that the reference, the size and the pixels all pass through.
    const FloatImage result = Evaluate(prototype, {}, [&](uint32_t uid, int width, int height, FloatImage& out) {
        asked = uid;
        out.width = width;
        out.height = height;
        out.rgba.assign(size_t(width) * height * 4, 0.5f);
        return true;
    });
    EXPECT_EQ(5u, asked);
    ExpectPixel(result, 3, 1, {0.5f, 0.5f, 0.5f, 0.5f});
    // No host image: black.
    ExpectPixel(Evaluate(prototype), 0, 0, {0, 0, 0, 0});
}

TEST(ProceduralEvaluatorTest, TwoColourCheckerIsExactInEightBits)
{
    const Prototype prototype = MakePrototype({MakeNode(kNodeChecker, {1, 0, 0, 1}, {0, 0, 1, 1})});
    // The levels are packed without gaps: 32 bytes for 4 x 2, then 8 for 2 x 1 starting at byte
    // 32, then 4 for 1 x 1 at byte 40.
    const std::vector<uint8_t> chain = BuildRGBA8MipChain(Evaluate(prototype), 3);
    // 4 x 2, then 2 x 1, then 1 x 1.
    ASSERT_EQ(size_t(4 * 2 * 4 + 2 * 1 * 4 + 4), chain.size());
    const uint8_t redPixel[4] = {255, 0, 0, 255}, bluePixel[4] = {0, 0, 255, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(0, memcmp(((x + y) & 1) ? bluePixel : redPixel, &chain[size_t(y * 4 + x) * 4], 4)) << x << "," << y;
    // Every 2 x 2 box holds two of each.
    const uint8_t mean[4] = {128, 0, 128, 255};
    EXPECT_EQ(0, memcmp(mean, &chain[32], 4));
    EXPECT_EQ(0, memcmp(mean, &chain[36], 4));
    EXPECT_EQ(0, memcmp(mean, &chain[40], 4));
}

// The prototype's one output has UID 100, so 99 must fail and give the reason.
TEST(ProceduralEvaluatorTest, UnknownOutputIsRefused)
{
    FloatImage image;
    std::string error;
    EXPECT_FALSE(EvaluateOutput(MakePrototype({MakeNode(kNodeConstant)}), 99, {}, {}, image, &error));
    EXPECT_EQ("unknown output", error);
}

TEST(ProceduralPackageTest, RoundTripKeepsEveryField)
{
    // Distinct values in every slot make swapped or dropped fields show up. Reference 3 is the
    // highest component a channel pick accepts.
    Node pick = MakeNode(kNodeChannelPick, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 1.5f});
    pick.reference = 3;
    Package package;
    package.prototypes = {MakePrototype({MakeNode(kNodeConstant), pick}), MakePrototype({MakeNode(kNodeChecker)})};
    package.prototypes[0].inputs[3].alteredOutputs = {100, 7};
    package.prototypes[0].inputs[3].minimum = -2;
    package.prototypes[1].name = "second";
    const std::vector<uint8_t> bytes = WritePackage(package);
    EXPECT_EQ(0, memcmp("ZPKG", bytes.data(), 4));

    Package read;
    std::string error;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), read, &error)) << error;
    // Writing the result again and comparing bytes covers whatever the writer stores. The single
    // checks after it catch a field that the writer itself would leave out, which equal bytes
    // could not reveal.
    EXPECT_EQ(bytes, WritePackage(read));
    ASSERT_EQ(2u, read.prototypes.size());
    EXPECT_EQ("second", read.prototypes[1].name);
    EXPECT_EQ((std::vector<uint32_t>{100, 7}), read.prototypes[0].inputs[3].alteredOutputs);
    EXPECT_EQ(3u, read.prototypes[0].nodes[1].reference);
    EXPECT_EQ(1.5f, read.prototypes[0].nodes[1].parameters[1]);
    EXPECT_EQ("$outputsize", read.prototypes[0].inputs[0].identifier);
}

TEST(ProceduralPackageTest, MalformedPackagesAreRefused)
{
    Package package;
    package.prototypes = {MakePrototype({MakeNode(kNodeConstant), MakeNode(kNodeConstant)})};
    const std::vector<uint8_t> good = WritePackage(package);
    // Damages a copy of the graph and then writes it, for errors in the content. This relies on
    // the writer storing what it is given without checking it.
    auto mutated = [&](auto&& change) {
        Package copy = package;
        change(copy.prototypes[0]);
        return WritePackage(copy);
    };
    // Overwrites four bytes of a well-formed package, for errors in the layout. The cases use
    // offset 0 for the magic, 4 for the version, 8 for the prototype count and 12 for the length
    // of the first name.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    // The cases check the reason as well as the refusal, so a package turned down for some other
    // fault does not pass. 0x474B505A is "ZPKG" read as a little-endian number, and adding 1
    // spoils its first letter.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"bad magic", patched(0, 0x474B505Au + 1), "not a package"},
        {"bad version", patched(4, 2), "unknown package version"},
        {"prototype count past the end", patched(8, 0x7FFFFFFF), "truncated package"},
        {"name past the end", patched(12, 1000), "truncated package"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated package"},
        {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }(), "trailing bytes after the package"},
        {"kind 11", mutated([](Prototype& p) { p.inputs[0].kind = 11; }), "input kind outside 0 to 10"},
        {"unknown op", mutated([](Prototype& p) { p.nodes[1].op = kNodeOpCount; }), "unknown node"},
        {"source not earlier",
         mutated([](Prototype& p) {
             // Node 1 naming itself is the nearest illegal source, as sources have to come
             // strictly earlier.
             p.nodes[1].op = kNodeLevels;
             p.nodes[1].sources[0] = 1;
         }),
         "node source is not an earlier node"},
        {"missing input",
         mutated([](Prototype& p) {
             // The prototype's inputs have UIDs 1 to 5, so 42 matches none of them.
             p.nodes[1].op = kNodeImageInput;
             p.nodes[1].reference = 42;
         }),
         "node names a missing input"},
        {"channel 4",
         mutated([](Prototype& p) {
             // The first value past the four components, 0 to 3.
             p.nodes[1].op = kNodeChannelPick;
             p.nodes[1].reference = 4;
         }),
         "channel outside 0 to 3"},
        {"output of a missing node", mutated([](Prototype& p) { p.outputs[0].node = 2; }), "output of a missing node"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Package read;
        std::string error;
        EXPECT_FALSE(ReadPackage(c.bytes.data(), c.bytes.size(), read, &error));
        EXPECT_EQ(c.reason, error);
    }
    // Empty input must be refused too, and the error pointer may be null when the caller does not
    // want the reason.
    Package read;
    EXPECT_FALSE(ReadPackage(nullptr, 0, read, nullptr));
}

/*
 * Takes a small in-memory package through the whole path: it is written to bytes, pushed into a
 * linker handle, linked into one block of data and rendered from that block, with pixels compared
 * by value. Linked and Rendering wrap the two halves and release what they create. The callbacks
 * report through file-level globals, so a test that counts calls must start from a cleared global.
 * The linker hands out a new UID for each formatted output, and the render side asks for outputs
 * by that UID, not by the source UID in the package.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "Platform/ProceduralKit/ProceduralLinker.h"
#include "Platform/ProceduralKit/ProceduralRenderer.h"

using namespace ProceduralKit;

namespace
{
// One prototype of 4 x 4 pixels ("$outputsize" 2, 2): a red and blue checker of one-pixel cells
// (output 100), an image input (output 101) and a tint input (output 102).
Package MakePackage()
{
    Prototype prototype;
    prototype.name = "graph";
    Input size;
    size.uid = 1;
    size.identifier = "$outputsize";
    size.kind = 8;
    // The size is given as powers of two: 2, 2 stands for 4 x 4 pixels, and the 1, 0 set in a
    // later test gives 2 x 1.
    size.defaultValue[0] = size.defaultValue[1] = 2;
    Input picture;
    picture.uid = 2;
    picture.identifier = "picture";
    picture.kind = 5;
    Input tint;
    tint.uid = 3;
    tint.identifier = "tint";
    tint.kind = 3;
    // Names an output by UID, so this list has to follow when a colliding push renames output 102.
    tint.alteredOutputs = {102};
    prototype.inputs = {size, picture, tint};
    Node checker;
    checker.op = kNodeChecker;
    std::copy_n(std::begin({1.0f, 0.0f, 0.0f, 1.0f}), 4, checker.colour);
    std::copy_n(std::begin({0.0f, 0.0f, 1.0f, 1.0f}), 4, checker.colour2);
    Node image;
    image.op = kNodeImageInput;
    // Nodes refer to an input by its UID, not by its place in the inputs list: 2 is the picture, 3
    // below is the tint.
    image.reference = 2;
    Node value;
    value.op = kNodeInputValue;
    value.reference = 3;
    prototype.nodes = {checker, image, value};
    // The last number of each output is an index into nodes, so reordering the nodes would
    // silently swap what the outputs show.
    prototype.outputs = {{100, "checker", 0}, {101, "image", 1}, {102, "tint", 2}};
    Package package;
    package.prototypes.push_back(prototype);
    return package;
}

// Maps each of the four channels to the same channel of one source output, with levels 0 to 1,
// which leave the values unchanged.
OutputChannels Straight(uint32_t uid)
{
    OutputChannels channels;
    for (uint32_t c = 0; c < 4; ++c)
        channels.channels[c] = {uid, c, 0.0f, 1.0f};
    return channels;
}

// Holds one (kind, old UID, new UID) entry per collision in call order, so a comparison with it
// checks the order as well.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> g_Collisions;
void RecordCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    g_Collisions.emplace_back(kind, oldUID, newUID);
}

// Cleared by the Rendering constructor, so it holds the output indexes completed since the latest
// Rendering was made.
std::vector<uint32_t> g_Completed;
void RecordCompleted(RenderHandle*, uint32_t index)
{
    g_Completed.push_back(index);
}

// Rendering does not reset this count; the budget test sets it to 0 itself.
int g_BudgetCalls = 0;
void RecordBudget()
{
    ++g_BudgetCalls;
}

// The host's image: a 4 x 4 grey ramp by column, handed over in the record the input was pushed with.
uint8_t g_Record[32];
// Static storage, because the record keeps just a pointer to the pixels and they must still exist
// after FillImage returns.
uint8_t g_Pixels[4 * 4 * 4];
int g_RequestedWidth = 0;
// Answers an image request by filling g_Pixels and then describing them in g_Record: the pixel
// pointer at byte 0, the two sides as 16-bit values at bytes 8 and 10. The fields are copied with
// memcpy because both the request and the record are handled as raw bytes.
void FillImage(RenderHandle*, void*, uint32_t, uint32_t, void* request)
{
    memcpy(&g_RequestedWidth, static_cast<uint8_t*>(request) + 16, 4);
    for (int i = 0; i < 16; ++i)
    {
        // Depends on the column alone: 0, 80, 160 and 240 in every row, all within a byte.
        const uint8_t grey = uint8_t((i % 4) * 80);
        g_Pixels[i * 4] = g_Pixels[i * 4 + 1] = g_Pixels[i * 4 + 2] = grey;
        g_Pixels[i * 4 + 3] = 255;
    }
    uint8_t* pixels = g_Pixels;
    memcpy(g_Record, &pixels, sizeof(pixels));
    const uint16_t side = 4;
    memcpy(g_Record + 8, &side, 2);
    memcpy(g_Record + 10, &side, 2);
    g_Record[12] = 4;
}

// A linker over the package with one formatted output of each given source, linked.
struct Linked
{
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    std::vector<uint32_t> outputs;
    std::vector<uint8_t> data;

    // Formats and selects the sources in the order given, so outputs[i] is the new UID for
    // sources[i]; the same source may appear twice with different channels. The checks are EXPECT
    // because GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    Linked(const std::vector<std::pair<uint32_t, OutputChannels>>& sources, uint32_t format = kOutputFormatRGBA8)
    {
        EXPECT_EQ(kResultOk, LinkerContextInit(&context, kLinkerApiVersion, kLinkerPlatform));
        EXPECT_EQ(kResultOk, LinkerHandleInit(&handle, context));
        const std::vector<uint8_t> package = WritePackage(MakePackage());
        EXPECT_EQ(kResultOk, LinkerHandlePushAssemblyMemory(handle, package.data(), package.size()));
        for (const auto& [source, channels] : sources)
        {
            uint32_t uid = 0;
            EXPECT_EQ(kResultOk, LinkerHandleFormatOutput(handle, &uid, format, 1, 2, channels));
            EXPECT_EQ(kResultOk, LinkerHandleSelectOutputs(handle, kSelectOne, source));
            outputs.push_back(uid);
        }
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        EXPECT_EQ(kResultOk, LinkerHandleLink(handle, &bytes, &size));
        // Copies the linked bytes, so data does not depend on the linker handle's own buffer.
        data.assign(bytes, bytes + size);
    }
    // The handle was made from the context, so it goes first.
    ~Linked()
    {
        LinkerHandleRelease(handle);
        LinkerContextRelease(context);
    }
};

// A render context with the three recording callbacks installed, and one handle over linked data.
// The size is passed apart from the data so that a test controls what the handle is told.
struct Rendering
{
    RenderContext* context = nullptr;
    RenderHandle* handle = nullptr;

    explicit Rendering(const std::vector<uint8_t>& data, size_t size)
    {
        g_Completed.clear();
        EXPECT_EQ(kResultOk, RenderContextInit(&context, nullptr, kRenderDeviceCode, 0));
        // The setter takes every slot as void*, so the compiler cannot check a signature here:
        // each function must match its slot by hand.
        RenderContextSetCallback(context, kSlotOutputCompleted, reinterpret_cast<void*>(&RecordCompleted));
        RenderContextSetCallback(context, kSlotBudgetExceeded, reinterpret_cast<void*>(&RecordBudget));
        RenderContextSetCallback(context, kSlotInputImage, reinterpret_cast<void*>(&FillImage));
        EXPECT_EQ(kResultOk, RenderHandleInit(&handle, context, data.data(), size, nullptr));
    }
    ~Rendering()
    {
        RenderHandleRelease(handle);
        RenderContextRelease(context);
    }
    // Pushes one output, runs the render and takes the result by UID, in that order. The caller
    // owns the returned pixels and frees them with ::operator delete. If the take fails, the
    // zeroed OutputData comes back and the failed EXPECT is recorded.
    OutputData Render(uint32_t uid)
    {
        EXPECT_EQ(kResultOk, RenderHandlePushOutputs(handle, kPushOutputsRender, &uid, 1, nullptr));
        EXPECT_EQ(kResultOk, RenderHandleStart(handle, 0));
        OutputData output{};
        EXPECT_EQ(kResultOk, RenderHandleTakeOutputs(handle, kOutputsByUID, uid, 1, &output));
        return output;
    }
};

// Assumes four bytes per pixel and rows without padding. In a 4-pixel-wide output, x 1 and y 2
// give (2 * 4 + 1) * 4 = byte 36.
const uint8_t* PixelAt(const OutputData& output, int x, int y)
{
    return output.pixels + (size_t(y) * output.width + x) * 4;
}
} // namespace

// Pushes the same package twice, so all six UIDs of the second copy are already taken.
TEST(ProceduralLinkerTest, ASecondPushRenamesEveryCollidingUIDThroughTheCallback)
{
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    ASSERT_EQ(kResultOk, LinkerContextInit(&context, kLinkerApiVersion, kLinkerPlatform));
    ASSERT_EQ(kResultOk, LinkerContextSetCallback(context, kLinkerCallbackUIDCollision, &RecordCollision));
    ASSERT_EQ(kResultOk, LinkerHandleInit(&handle, context));
    const std::vector<uint8_t> package = WritePackage(MakePackage());
    g_Collisions.clear();
    ASSERT_EQ(kResultOk, LinkerHandlePushAssemblyMemory(handle, package.data(), package.size()));
    EXPECT_TRUE(g_Collisions.empty());
    ASSERT_EQ(kResultOk, LinkerHandlePushAssemblyMemory(handle, package.data(), package.size()));
    // New UIDs continue after the highest one in use, counted apart for outputs (after 102) and
    // inputs (after 3). Outputs are reported before inputs, each in declaration order.
    const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected = {
        {kCollisionOutput, 100, 103}, {kCollisionOutput, 101, 104}, {kCollisionOutput, 102, 105}, {kCollisionInput, 1, 4}, {kCollisionInput, 2, 5}, {kCollisionInput, 3, 6}};
    EXPECT_EQ(expected, g_Collisions);

    // The renamed copy is linked with its own UIDs: its tint input feeds its renamed output.
    uint32_t uid = 0;
    ASSERT_EQ(kResultOk, LinkerHandleFormatOutput(handle, &uid, kOutputFormatRGBA8, 1, 2, Straight(105)));
    ASSERT_EQ(kResultOk, LinkerHandleSelectOutputs(handle, kSelectOne, 105));
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(kResultOk, LinkerHandleLink(handle, &bytes, &size));
    LinkedData linked;
    std::string error;
    ASSERT_TRUE(ReadLinkedData(bytes, size, linked, &error)) << error;
    ASSERT_EQ(2u, linked.package.prototypes.size());
    const Prototype& copy = linked.package.prototypes[1];
    // A rename has to reach three places: the input's own UID, the list of outputs it alters and
    // the node that reads it. One left behind would tie the copy to the first prototype.
    EXPECT_EQ(6u, copy.inputs[2].uid);
    EXPECT_EQ(std::vector<uint32_t>{105}, copy.inputs[2].alteredOutputs);
    EXPECT_EQ(6u, copy.nodes[2].reference);
    // Selecting 105 brings in the formatted output alone, under the UID that formatting returned
    // and not under 105.
    ASSERT_EQ(1u, linked.outputs.size());
    EXPECT_EQ(uid, linked.outputs[0].uid);
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);
}

TEST(ProceduralLinkerTest, RefusesWhatItCannotLink)
{
    LinkerContext* context = nullptr;
    EXPECT_EQ(kResultUnsupported, LinkerContextInit(&context, 0x10002, kLinkerPlatform));
    EXPECT_EQ(nullptr, context);
    ASSERT_EQ(kResultOk, LinkerContextInit(&context, kLinkerApiVersion, kLinkerPlatform));
    LinkerHandle* handle = nullptr;
    ASSERT_EQ(kResultOk, LinkerHandleInit(&handle, context));
    const uint8_t garbage[8] = {'Z', 'P', 'K', 'G', 9, 0, 0, 0};
    // The refused push leaves nothing behind: the link below still finds an empty handle, and the
    // same handle then accepts a good package.
    EXPECT_EQ(kResultBadData, LinkerHandlePushAssemblyMemory(handle, garbage, sizeof(garbage)));
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    // Nothing pushed: nothing to link.
    EXPECT_EQ(kResultNoMore, LinkerHandleLink(handle, &bytes, &size));
    const std::vector<uint8_t> package = WritePackage(MakePackage());
    ASSERT_EQ(kResultOk, LinkerHandlePushAssemblyMemory(handle, package.data(), package.size()));
    uint32_t uid = 0;
    // Each of the next calls has one wrong argument, so the result code can come from that alone:
    // here the format, since output 100 exists, and then the source UID with a format that is
    // accepted.
    EXPECT_EQ(kResultUnsupported, LinkerHandleFormatOutput(handle, &uid, 1, 1, 2, Straight(100)));
    EXPECT_EQ(kResultUnknownUID, LinkerHandleFormatOutput(handle, &uid, kOutputFormatRGBA8, 1, 2, Straight(999)));
    EXPECT_EQ(kResultUnknownUID, LinkerHandleSelectOutputs(handle, kSelectOne, 999));
    const int32_t values[4] = {3, 3, 0, 0};
    EXPECT_EQ(kResultUnknownUID, LinkerHandleSetConstantInput(handle, 99, values));
    // Nothing selected links the inputs alone.
    ASSERT_EQ(kResultOk, LinkerHandleLink(handle, &bytes, &size));
    LinkedData linked;
    ASSERT_TRUE(ReadLinkedData(bytes, size, linked, nullptr));
    EXPECT_TRUE(linked.outputs.empty());
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);
}

TEST(ProceduralLinkerTest, LinkedDataIsCheckedBeforeAHandleIsMade)
{
    Linked linked({{100, Straight(100)}});
    RenderContext* context = nullptr;
    ASSERT_EQ(kResultOk, RenderContextInit(&context, nullptr, kRenderDeviceCode, 0));
    RenderHandle* handle = nullptr;
    // Read from its own length when no size is given.
    ASSERT_EQ(kResultOk, RenderHandleInit(&handle, context, linked.data.data(), 0, nullptr));
    RenderHandleRelease(handle);

    std::vector<uint8_t> shortened(linked.data.begin(), linked.data.end() - 4);
    std::vector<uint8_t> wrongMagic = linked.data;
    wrongMagic[3] = 'X';
    std::vector<uint8_t> missingSource = linked.data;
    LinkedData parsed;
    ASSERT_TRUE(ReadLinkedData(linked.data.data(), linked.data.size(), parsed, nullptr));
    // One bad channel is enough: the other three still name output 100. Writing the parsed data
    // back gives well-formed bytes, so the missing source is what gets it refused.
    parsed.outputs[0].channels.channels[2].outputUID = 999;
    missingSource = WriteLinkedData(parsed);
    for (const std::vector<uint8_t>* bad : {&shortened, &wrongMagic, &missingSource})
    {
        EXPECT_EQ(kResultBadData, RenderHandleInit(&handle, context, bad->data(), bad->size(), nullptr));
        // A refused init must leave the handle null, not pointing at the one released above.
        EXPECT_EQ(nullptr, handle);
    }
    RenderContextRelease(context);
}

TEST(ProceduralRendererTest, ACheckerRendersExactlyInRGBA8AndLevelsInvert)
{
    OutputChannels inverted = Straight(100);
    inverted.levelMapping = 1;
    // Swaps the levels of red alone, so red 1 becomes 0 and red 0 becomes 1 while the other
    // channels stay straight.
    inverted.channels[0] = {100, 0, 1.0f, 0.0f};
    Linked linked({{100, Straight(100)}, {100, inverted}});
    Rendering rendering(linked.data, linked.data.size());
    const OutputData output = rendering.Render(linked.outputs[0]);
    ASSERT_NE(nullptr, output.pixels);
    EXPECT_EQ(4, output.width);
    EXPECT_EQ(4, output.height);
    EXPECT_EQ(1, output.mipCount);
    // Just the pushed output is completed, although two are linked; the callback gets its index,
    // not its UID.
    EXPECT_EQ(std::vector<uint32_t>{0}, g_Completed);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Cells are one pixel, so the colour changes with each step: (0, 0) is red, (1, 0) and
            // (0, 1) are blue.
            const bool blue = ((x + y) & 1) != 0;
            const uint8_t* p = PixelAt(output, x, y);
            EXPECT_EQ(blue ? 0 : 255, p[0]);
            EXPECT_EQ(0, p[1]);
            EXPECT_EQ(blue ? 255 : 0, p[2]);
            EXPECT_EQ(255, p[3]);
        }
    ::operator delete(output.pixels);
    const OutputData flipped = rendering.Render(linked.outputs[1]);
    // Pixel (0, 0) is red, so its inverted red is 0; pixel (1, 0) is blue, without red, and
    // inverts to 255.
    EXPECT_EQ(0, PixelAt(flipped, 0, 0)[0]);
    EXPECT_EQ(255, PixelAt(flipped, 1, 0)[0]);
    ::operator delete(flipped.pixels);
    // A taken output is not handed out again.
    OutputData again{};
    EXPECT_EQ(kResultUnknownUID, RenderHandleTakeOutputs(rendering.handle, kOutputsByUID, linked.outputs[1], 1, &again));
}

TEST(ProceduralRendererTest, ConstantsLeaveTheInputsAndPushedValuesReachTheOutput)
{
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    ASSERT_EQ(kResultOk, LinkerContextInit(&context, kLinkerApiVersion, kLinkerPlatform));
    ASSERT_EQ(kResultOk, LinkerHandleInit(&handle, context));
    const std::vector<uint8_t> package = WritePackage(MakePackage());
    ASSERT_EQ(kResultOk, LinkerHandlePushAssemblyMemory(handle, package.data(), package.size()));
    // Fixes input 1 at 2 x 1 pixels, which also takes it out of the inputs the renderer lists.
    const int32_t size[4] = {1, 0, 0, 0};
    ASSERT_EQ(kResultOk, LinkerHandleSetConstantInput(handle, 1, size));
    uint32_t uid = 0;
    ASSERT_EQ(kResultOk, LinkerHandleFormatOutput(handle, &uid, kOutputFormatRGBA8, 1, 2, Straight(102)));
    ASSERT_EQ(kResultOk, LinkerHandleSelectOutputs(handle, kSelectOne, 102));
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    ASSERT_EQ(kResultOk, LinkerHandleLink(handle, &bytes, &length));
    // The vector passed here is gone when this statement ends, so the later renders depend on the
    // handle having read what it needs during init.
    Rendering rendering(std::vector<uint8_t>(bytes, bytes + length), length);
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);

    InputDescription description{};
    ASSERT_EQ(kResultOk, RenderHandleGetInputDescription(rendering.handle, 0, &description));
    // With the size input gone the others move up: the picture is at index 0, the tint at 1, and
    // index 2 is past the end.
    EXPECT_EQ(2u, description.uid);
    ASSERT_EQ(kResultOk, RenderHandleGetInputDescription(rendering.handle, 1, &description));
    EXPECT_EQ(3u, description.uid);
    EXPECT_EQ(kResultNoMore, RenderHandleGetInputDescription(rendering.handle, 2, &description));
    // A kind 3 value is four floats.
    const float tint[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    // The index counts the inputs that are left, and the number after it must be the input's kind.
    // The push with kind 2 below is refused, and the render still shows the values pushed here.
    ASSERT_EQ(kResultOk, RenderHandlePushInput(rendering.handle, kPushValue, 1, 3, tint, nullptr));
    EXPECT_EQ(kResultInvalidArgument, RenderHandlePushInput(rendering.handle, kPushValue, 1, 2, tint, nullptr));
    const OutputData output = rendering.Render(uid);
    EXPECT_EQ(2, output.width);
    EXPECT_EQ(1, output.height);
    // Floats become bytes by scaling with 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    EXPECT_EQ(51, PixelAt(output, 1, 0)[0]);
    EXPECT_EQ(102, PixelAt(output, 1, 0)[1]);
    EXPECT_EQ(153, PixelAt(output, 1, 0)[2]);
    ::operator delete(output.pixels);
}

TEST(ProceduralRendererTest, ImageInputsComeFromTheHostThroughSlotNine)
{
    Linked linked({{101, Straight(101)}});
    Rendering rendering(linked.data, linked.data.size());
    // Cleared first, so that the pixel pointer can come from FillImage alone, during the render.
    memset(g_Record, 0, sizeof(g_Record));
    // The size input is still there in this test, so the picture is at index 1, with its kind 5.
    ASSERT_EQ(kResultOk, RenderHandlePushInput(rendering.handle, kPushValue, 1, 5, g_Record, nullptr));
    g_RequestedWidth = 0;
    const OutputData output = rendering.Render(linked.outputs[0]);
    // Shows that the callback ran and was asked for the output's own width.
    EXPECT_EQ(4, g_RequestedWidth);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(x * 80, PixelAt(output, x, 2)[0]);
    ::operator delete(output.pixels);
}

TEST(ProceduralRendererTest, OutputsNeedingMoreThanTheBudgetCallTheBudgetCallback)
{
    Linked linked({{100, Straight(100)}});
    Rendering rendering(linked.data, linked.data.size());
    uint8_t block[kHardwareResourceSize] = {};
    uint64_t budget = 63; // a 4 x 4 RGBA output needs 64 bytes
    memcpy(block + 72, &budget, sizeof(budget));
    // Going over the budget by one byte does not stop the render: Render still expects a finished
    // output, and the callback is called once.
    ASSERT_EQ(kResultOk, RenderHandleSetHardwareResources(rendering.handle, 0, block, nullptr, 0));
    g_BudgetCalls = 0;
    ::operator delete(rendering.Render(linked.outputs[0]).pixels);
    EXPECT_EQ(1, g_BudgetCalls);
    budget = 64;
    memcpy(block + 72, &budget, sizeof(budget));
    ASSERT_EQ(kResultOk, RenderHandleSetHardwareResources(rendering.handle, 0, block, nullptr, 0));
    ::operator delete(rendering.Render(linked.outputs[0]).pixels);
    // The count was not reset, so 1 means no further call: a budget of exactly 64 bytes is enough.
    EXPECT_EQ(1, g_BudgetCalls);
}

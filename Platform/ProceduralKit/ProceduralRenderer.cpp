/*
 * Turns linked procedural graphs into encoded pixel chains for the host. A context carries the
 * host's callbacks; a handle parses the linked data, then collects input values, image records and
 * pending output UIDs until it is started. Starting drains the pending list, compares the needed
 * bytes with the budget, then evaluates, composes and encodes one output after another, storing
 * the result before the completion callback runs. The host takes the stored record and its pixels
 * with it. A handle keeps a plain pointer to its context, so the context has to outlive its
 * handles.
 */
#include "Platform/ProceduralKit/ProceduralRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "Platform/ProceduralKit/ProceduralEvaluator.h"

namespace ProceduralKit
{
// Shared by the handles made over it. Allocation and release start out as the defaults below; the
// other callbacks stay null until the host sets them, so they are tested before a call.
struct RenderContext
{
    void* userData = nullptr;
    OutputCompletedCallback outputCompleted = nullptr;
    BudgetExceededCallback budgetExceeded = nullptr;
    MallocCallback allocate = nullptr;
    FreeCallback release = nullptr;
    InputImageCallback inputImage = nullptr;
    PassThroughCallback passThrough = nullptr;
};

namespace
{
// One input of the linked data that is not constant, in the order the prototypes list them.
struct HandleInput
{
    // Both pointers reach into the handle's own linked package, so that package must not be
    // changed or moved once the list is built.
    const Prototype* prototype;
    const Input* input;
};
} // namespace

// State kept between calls. Values and images persist from one start to the next, so an input
// needs a new push only when it changes, while the pending list is used up by each start.
struct RenderHandle
{
    RenderContext* context = nullptr;
    LinkedData linked;
    std::vector<HandleInput> inputs;
    InputValues values;
    // The host's image records by input UID.
    std::map<uint32_t, void*> images;
    // UIDs waiting for the next start, in push order and without duplicates.
    std::vector<uint32_t> pending;
    // Rendered outputs by UID. The handle owns their pixels until the record is taken.
    std::map<uint32_t, OutputData> finished;
    // Bytes of encoded output allowed before the host is told; 0 turns the check off.
    uint64_t budget = 0;
};

namespace
{
// Kind 5 is stored as the address of a host record instead of as numbers.
const uint32_t kKindImage = 5;
const int kIntegerKinds[] = {4, 8, 9, 10};
// Indexed by kind. A 0 marks a kind that has no numeric components, which a push refuses unless it
// is the image kind.
const int kComponentCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};

bool IsIntegerKind(uint32_t kind)
{
    return std::find(std::begin(kIntegerKinds), std::end(kIntegerKinds), int(kind)) != std::end(kIntegerKinds);
}

// Searches by output UID across the whole package and gives the first match, or null when no
// prototype has that output. The pointer belongs to the package.
const Prototype* FindPrototypeOfOutput(const Package& package, uint32_t uid)
{
    for (const Prototype& prototype : package.prototypes)
        for (const Output& output : prototype.outputs)
            if (output.uid == uid)
                return &prototype;
    return nullptr;
}

// Counts the levels down to 1 x 1 by halving the longer side: 4 x 2 passes through 4, 2 and 1,
// which gives 3. The shorter side stays at 1 once it gets there.
int FullChainLength(int width, int height)
{
    int length = 1;
    for (int side = std::max(width, height); side > 1; side /= 2)
        ++length;
    return length;
}

// A stored count of 0 asks for the full chain, and a larger count is cut to it, so 10 levels
// wanted of a 4 x 2 image become 3. Sizing, encoding and the finished record all use this
// function, which keeps them in agreement.
int MipCountOf(const FormattedOutput& output, int width, int height)
{
    const int full = FullChainLength(width, height);
    return output.mipCount == 0 ? full : std::min(int(output.mipCount), full);
}

// Blocks in Morton order: the shorter side's bits interleaved (y on the even positions), the rest
// of the longer side's coordinate above them.
uint32_t TwiddledBlock(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y)
{
    // With 4 x 2 blocks, block (3, 1) interleaves one bit of each coordinate to 3, then puts the
    // remaining x bit above them: 3 | 1 << 2 = 7, the last of the eight blocks.
    const uint32_t shorter = std::min(blocksX, blocksY);
    uint32_t index = 0, shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1, ++shift)
    {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 2u << (2 * shift);
    }
    const uint32_t rest = blocksY < blocksX ? x : y;
    return index | (rest >> shift) << (2 * shift);
}

// Both colours of a block are the block's mean and every modulation weight is 0, so each block
// centre decodes to the mean: opaque blocks as RGB 5:5:4 and 5:5:5, others as ARGB 3:4:4:3 and
// 3:4:4:4.
uint32_t PVRTCColourWord(const int mean[4])
{
    // Bit 15 of each half tells the decoder that the colour is opaque. Bit 0 of the low half is
    // the modulation mode and must stay 0, which is why blue there has one bit less and is shifted
    // up by one. Opaque red (255, 0, 0, 255) gives 0xFC00 in both halves.
    if (mean[3] >= 255)
    {
        const uint32_t r = uint32_t(mean[0]) >> 3, g = uint32_t(mean[1]) >> 3;
        const uint32_t a = 0x8000 | r << 10 | g << 5 | (uint32_t(mean[2]) >> 4) << 1;
        const uint32_t b = 0x8000 | r << 10 | g << 5 | uint32_t(mean[2]) >> 3;
        return a | b << 16;
    }
    // Alpha keeps three bits, so it ends at bit 14 and bit 15 stays clear, marking the colour as
    // translucent. An alpha of 128 becomes 4, stored as 0x4000.
    const uint32_t alpha = uint32_t(mean[3]) >> 5, r = uint32_t(mean[0]) >> 4, g = uint32_t(mean[1]) >> 4;
    const uint32_t a = alpha << 12 | r << 8 | g << 4 | (uint32_t(mean[2]) >> 5) << 1;
    const uint32_t b = alpha << 12 | r << 8 | g << 4 | uint32_t(mean[2]) >> 4;
    return a | b << 16;
}

// Appends one level to out, eight bytes per 4 x 4 block. A side is stored as at least 8 pixels, so
// even a 1 x 1 level takes 2 x 2 blocks, or 32 bytes.
void EncodePVRTCLevel(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out)
{
    const uint32_t blocksX = uint32_t(std::max(width, 8) / 4), blocksY = uint32_t(std::max(height, 8) / 4);
    const size_t start = out.size();
    // The zero fill matters: the first four bytes of a block are its modulation weights, and they
    // are never written afterwards.
    out.resize(start + size_t(blocksX) * blocksY * 8, 0);
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            int sum[4] = {0, 0, 0, 0};
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    // Levels smaller than a block repeat across the stored blocks.
                    const uint8_t* p = rgba + (size_t((by * 4 + y) % uint32_t(height)) * width + (bx * 4 + x) % uint32_t(width)) * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                }
            // Adding 8 rounds to nearest. Eight pixels of 255 and eight of 0 sum to 2040, which
            // gives 128 where plain division would give 127.
            const int mean[4] = {(sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16, (sum[3] + 8) / 16};
            const uint32_t colour = PVRTCColourWord(mean);
            // Blocks are read in row order but stored at their twiddled position. The colour word
            // goes into bytes 4 to 7, lowest byte first, whatever the byte order of the machine.
            uint8_t* block = out.data() + start + size_t(TwiddledBlock(blocksX, blocksY, bx, by)) * 8;
            for (int i = 0; i < 4; ++i)
                block[4 + i] = uint8_t(colour >> (8 * i));
        }
}

// Works out the bytes of the encoded chain without rendering, for the budget check. A full 4 x 2
// chain takes 32 + 8 + 4 = 44 bytes as RGBA; in PVRTC its three levels take the 32-byte minimum
// each, 96 in all.
size_t EncodedSize(const FormattedOutput& output, int width, int height)
{
    size_t size = 0;
    const int mips = MipCountOf(output, width, height);
    for (int m = 0; m < mips; ++m)
    {
        const int w = std::max(1, width >> m), h = std::max(1, height >> m);
        size += output.format == kOutputFormatPVRTC4 ? size_t(std::max(w, 8)) * std::max(h, 8) / 2 : size_t(w) * h * 4;
    }
    return size;
}

// Builds the RGBA8 chain first, as both formats start from it. For PVRTC the levels are then
// compressed one by one, with offset stepping over the tightly packed RGBA levels, so the sizes
// here must match those the chain was built with.
std::vector<uint8_t> Encode(const FormattedOutput& output, const FloatImage& image)
{
    const int mips = MipCountOf(output, image.width, image.height);
    std::vector<uint8_t> chain = BuildRGBA8MipChain(image, mips);
    if (output.format != kOutputFormatPVRTC4)
        return chain;
    std::vector<uint8_t> encoded;
    size_t offset = 0;
    for (int m = 0; m < mips; ++m)
    {
        const int w = std::max(1, image.width >> m), h = std::max(1, image.height >> m);
        EncodePVRTCLevel(chain.data() + offset, w, h, encoded);
        offset += size_t(w) * h * 4;
    }
    return encoded;
}

// The host's pixels as float RGBA, when its record holds an image of the size asked for.
bool ReadHostImage(const uint8_t* record, int width, int height, FloatImage& image)
{
    const uint8_t* pixels = nullptr;
    // The record is plain bytes to this code, so its fields are copied out instead of being read
    // through typed pointers that would need alignment.
    memcpy(&pixels, record, sizeof(pixels));
    uint16_t w = 0, h = 0;
    memcpy(&w, record + 8, 2);
    memcpy(&h, record + 10, 2);
    const int format = record[12];
    const int bytesPerPixel = format == 4 ? 4 : format == 3 ? 3
                                            : format == 1   ? 1
                                                            : 0;
    // An unknown format or a size other than the one requested is refused before any pixel is
    // read, since the loop below trusts width and height to describe the host's buffer.
    if (pixels == nullptr || bytesPerPixel == 0 || w != width || h != height)
        return false;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        const uint8_t* p = pixels + i * size_t(bytesPerPixel);
        float* q = &image.rgba[i * 4];
        if (bytesPerPixel == 1)
            q[0] = q[1] = q[2] = float(p[0]) / 255.0f;
        else
            for (int c = 0; c < 3; ++c)
                q[c] = float(p[c]) / 255.0f;
        // Formats without an alpha channel become opaque.
        q[3] = bytesPerPixel == 4 ? float(p[3]) / 255.0f : 1.0f;
    }
    return true;
}

// The pushed values with the constants over them.
InputValues CurrentValues(const RenderHandle& handle)
{
    InputValues values = handle.values;
    for (const ConstantInput& constant : handle.linked.constants)
        values[constant.uid] = {float(constant.values[0]), float(constant.values[1]), float(constant.values[2]),
                                float(constant.values[3])};
    return values;
}

// Renders one linked output from start to finish. Its four channels may come from different graph
// outputs, so the sources are evaluated first, then composed, encoded and copied into memory from
// the host's allocator. Failures return before the finished map is touched, so an earlier result
// for the same UID survives them.
int RenderOutput(RenderHandle& handle, uint32_t index, const FormattedOutput& output)
{
    const InputValues values = CurrentValues(handle);
    // Called by the evaluator when a graph needs a host image. It answers false when no record was
    // pushed or no image callback is set; otherwise the callback fills the pushed record, which is
    // then converted.
    ImageSource images = [&handle](uint32_t inputUID, int width, int height, FloatImage& image) {
        const auto record = handle.images.find(inputUID);
        if (record == handle.images.end() || record->second == nullptr || handle.context->inputImage == nullptr)
            return false;
        // The host knows inputs by their position in the handle's list, so the UID is turned back
        // into that index.
        uint32_t inputIndex = 0;
        while (inputIndex < handle.inputs.size() && handle.inputs[inputIndex].input->uid != inputUID)
            ++inputIndex;
        // Bytes 24 onwards stay zero, which requests RGBA.
        uint8_t request[32] = {};
        memcpy(request + 16, &width, 4);
        memcpy(request + 20, &height, 4);
        handle.context->inputImage(&handle, handle.context->userData, inputIndex, 0, request);
        return ReadHostImage(static_cast<const uint8_t*>(record->second), width, height, image);
    };
    // Each source output is evaluated once; the first channel's size is the output's.
    std::map<uint32_t, FloatImage> sources;
    for (const ChannelSource& channel : output.channels.channels)
    {
        // Four channels picked from one output would otherwise run the same graph four times.
        if (sources.count(channel.outputUID) != 0)
            continue;
        const Prototype* prototype = FindPrototypeOfOutput(handle.linked.package, channel.outputUID);
        if (prototype == nullptr || !EvaluateOutput(*prototype, channel.outputUID, values, images, sources[channel.outputUID], nullptr))
            return kResultBadData;
    }
    const FloatImage& first = sources[output.channels.channels[0].outputUID];
    FloatImage composed;
    composed.width = first.width;
    composed.height = first.height;
    composed.rgba.resize(first.rgba.size());
    for (int c = 0; c < 4; ++c)
    {
        const ChannelSource& channel = output.channels.channels[c];
        const FloatImage& source = sources[channel.outputUID];
        for (int y = 0; y < composed.height; ++y)
            for (int x = 0; x < composed.width; ++x)
            {
                // Sources of another size are sampled at the nearest lower pixel: for a source 4
                // wide and a result 8 wide, x = 5 reads column 5 * 4 / 8 = 2.
                const int sx = x * source.width / composed.width, sy = y * source.height / composed.height;
                float value = source.rgba[(size_t(sy) * source.width + sx) * 4 + channel.component];
                // Maps 0 to 1 onto levelLow to levelHigh. With low 1 and high 0 the channel is
                // inverted, so 0.25 becomes 0.75.
                if (output.channels.levelMapping != 0)
                    value = channel.levelLow + (channel.levelHigh - channel.levelLow) * value;
                composed.rgba[(size_t(y) * composed.width + x) * 4 + c] = value;
            }
    }
    const std::vector<uint8_t> encoded = Encode(output, composed);
    uint8_t* pixels = static_cast<uint8_t*>(handle.context->allocate(encoded.size(), 16));
    if (pixels == nullptr)
        return kResultOutOfMemory;
    memcpy(pixels, encoded.data(), encoded.size());
    // An earlier result that nobody took is freed here, as its record is about to be overwritten
    // and the pointer would be lost.
    auto previous = handle.finished.find(output.uid);
    if (previous != handle.finished.end())
        handle.context->release(previous->second.pixels);
    handle.finished[output.uid] = {pixels,
                                   uint16_t(composed.width),
                                   uint16_t(composed.height),
                                   uint8_t(output.format),
                                   0,
                                   uint8_t(MipCountOf(output, composed.width, composed.height)),
                                   0};
    // The record is already in the map, so the host can take the output from inside this callback.
    if (handle.context->outputCompleted != nullptr)
        handle.context->outputCompleted(&handle, index);
    return kResultOk;
}

// Plain operator new reports failure by throwing, so the null check after an allocation serves
// allocators set by the host. Memory from here must go back through DefaultRelease, so the malloc
// and free slots should be replaced together.
void* DefaultAllocate(size_t size, size_t)
{
    return ::operator new(size);
}

void DefaultRelease(void* pointer)
{
    ::operator delete(pointer);
}
} // namespace

// The caller's pointer is cleared before the device code is checked, so it is null after a refused
// device and not left over from earlier use.
int RenderContextInit(RenderContext** context, void* userData, uint32_t deviceCode, uint32_t)
{
    if (context == nullptr)
        return kResultInvalidArgument;
    *context = nullptr;
    if (deviceCode != kRenderDeviceCode)
        return kResultUnsupported;
    *context = new RenderContext;
    (*context)->userData = userData;
    (*context)->allocate = &DefaultAllocate;
    (*context)->release = &DefaultRelease;
    return kResultOk;
}

// Frees the context alone. Handles made over it must be released first, because releasing a handle
// still calls the context's free callback.
int RenderContextRelease(RenderContext* context)
{
    if (context == nullptr)
        return kResultInvalidArgument;
    delete context;
    return kResultOk;
}

// Stores function under the signature its slot stands for; nothing can check that it really has
// that signature. Null is refused, so a callback can be replaced but not removed.
int RenderContextSetCallback(RenderContext* context, uint32_t slot, void* function)
{
    if (context == nullptr || function == nullptr)
        return kResultInvalidArgument;
    switch (slot)
    {
        case kSlotOutputCompleted:
            context->outputCompleted = reinterpret_cast<OutputCompletedCallback>(function);
            return kResultOk;
        case kSlotBudgetExceeded:
            context->budgetExceeded = reinterpret_cast<BudgetExceededCallback>(function);
            return kResultOk;
        case kSlotMalloc:
            context->allocate = reinterpret_cast<MallocCallback>(function);
            return kResultOk;
        case kSlotFree:
            context->release = reinterpret_cast<FreeCallback>(function);
            return kResultOk;
        case kSlotInputImage:
            context->inputImage = reinterpret_cast<InputImageCallback>(function);
            return kResultOk;
        case kSlotPassThrough:
            context->passThrough = reinterpret_cast<PassThroughCallback>(function);
            return kResultOk;
        default:
            return kResultInvalidArgument;
    }
}

// Parses the linked data into a new handle and lists its adjustable inputs. On any failure the
// caller's pointer, if there is one, ends up null and nothing stays allocated.
int RenderHandleInit(RenderHandle** handle, RenderContext* context, const void* linkedData, size_t size, void*)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    *handle = nullptr;
    if (context == nullptr)
        return kResultInvalidArgument;
    auto* made = new RenderHandle;
    made->context = context;
    if (!ReadLinkedData(linkedData, size, made->linked, nullptr))
    {
        delete made;
        return kResultBadData;
    }
    for (const Prototype& prototype : made->linked.package.prototypes)
        for (const Input& input : prototype.inputs)
        {
            // Inputs fixed by the linker are left out, so the indices used by the host count the
            // remaining inputs only and can differ from positions in the prototype.
            const bool constant = std::any_of(made->linked.constants.begin(), made->linked.constants.end(),
                                              [&input](const ConstantInput& c) { return c.uid == input.uid; });
            if (!constant)
                made->inputs.push_back({&prototype, &input});
        }
    *handle = made;
    return kResultOk;
}

// Pixels go back through the context's free callback because they came from its allocator, so the
// context must still exist.
int RenderHandleRelease(RenderHandle* handle)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    for (auto& [uid, output] : handle->finished)
        handle->context->release(output.pixels);
    delete handle;
    return kResultOk;
}

int RenderHandleGetInputDescription(RenderHandle* handle, uint32_t index, InputDescription* description)
{
    if (handle == nullptr || description == nullptr)
        return kResultInvalidArgument;
    if (index >= handle->inputs.size())
        return kResultNoMore;
    // The identifier is borrowed from the handle's package and lasts as long as the handle.
    // Callers can list the inputs by raising index until kResultNoMore.
    const Input& input = *handle->inputs[index].input;
    *description = {input.uid, input.kind, input.identifier.c_str()};
    return kResultOk;
}

int RenderHandleGetOutputDescription(RenderHandle* handle, uint32_t index, OutputDescription* description)
{
    if (handle == nullptr || description == nullptr)
        return kResultInvalidArgument;
    if (index >= handle->linked.outputs.size())
        return kResultNoMore;
    const FormattedOutput& output = handle->linked.outputs[index];
    *description = {output.uid, output.format, output.mipCount};
    return kResultOk;
}

int RenderHandleSetHardwareResources(RenderHandle* handle, uint32_t, const uint8_t* block, void*, uint32_t)
{
    if (handle == nullptr || block == nullptr)
        return kResultInvalidArgument;
    uint64_t budget = 0;
    // The budget is the one field read from the block; copying its bytes avoids any demand on the
    // block's alignment.
    memcpy(&budget, block + 72, sizeof(budget));
    handle->budget = budget;
    return kResultOk;
}

// Checks index and kind, then stores the value under the input's UID, where it stays until another
// push replaces it.
int RenderHandlePushInput(RenderHandle* handle, uint32_t flags, uint32_t inputIndex, uint32_t kind, const void* value, void*)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    if (inputIndex >= handle->inputs.size())
        return kResultNoMore;
    const Input& input = *handle->inputs[inputIndex].input;
    if (kind != input.kind)
        return kResultInvalidArgument;
    // A hint ends here, before value is looked at, so null is fine with it.
    if ((flags & kPushHint) != 0)
        return kResultOk;
    if (kind == kKindImage)
    {
        // The address is kept, not the contents, so the host's record must stay alive while
        // renders may use it. Pushing null takes the image away again.
        handle->images[input.uid] = const_cast<void*>(value);
        return kResultOk;
    }
    const int components = kind < 11 ? kComponentCounts[kind] : 0;
    if (components == 0 || value == nullptr)
        return kResultUnsupported;
    std::array<float, 4> stored = {0, 0, 0, 0};
    for (int c = 0; c < components; ++c)
    {
        // Integers are converted because the evaluator works on floats. For kind 8 the int32 pair
        // (3, 0) is stored as (3, 0, 0, 0); unused components stay 0.
        if (IsIntegerKind(kind))
        {
            int32_t number = 0;
            memcpy(&number, static_cast<const uint8_t*>(value) + c * 4, 4);
            stored[size_t(c)] = float(number);
        }
        else
            memcpy(&stored[size_t(c)], static_cast<const uint8_t*>(value) + c * 4, 4);
    }
    handle->values[input.uid] = stored;
    return kResultOk;
}

int RenderHandlePushOutputs(RenderHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void*)
{
    if (handle == nullptr || (count != 0 && uids == nullptr))
        return kResultInvalidArgument;
    // The whole list is checked before anything is queued, so one unknown UID leaves the pending
    // list as it was.
    for (uint32_t i = 0; i < count; ++i)
        if (std::none_of(handle->linked.outputs.begin(), handle->linked.outputs.end(),
                         [uid = uids[i]](const FormattedOutput& output) { return output.uid == uid; }))
            return kResultUnknownUID;
    if ((flags & kPushHint) != 0 || (flags & kPushOutputsRender) == 0)
        return kResultOk;
    // A UID that is already waiting is skipped, so pushing it twice before a start renders it
    // once.
    for (uint32_t i = 0; i < count; ++i)
        if (std::find(handle->pending.begin(), handle->pending.end(), uids[i]) == handle->pending.end())
            handle->pending.push_back(uids[i]);
    return kResultOk;
}

int RenderHandleStart(RenderHandle* handle, uint32_t)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    // The list is moved out first, so outputs pushed from a callback during this run wait for the
    // next start and do not disturb the loops below.
    const std::vector<uint32_t> pending = std::move(handle->pending);
    handle->pending.clear();
    if (handle->budget != 0 && handle->context->budgetExceeded != nullptr)
    {
        uint64_t needed = 0;
        for (uint32_t uid : pending)
            for (const FormattedOutput& output : handle->linked.outputs)
                if (output.uid == uid)
                {
                    const Prototype* prototype = FindPrototypeOfOutput(handle->linked.package, output.channels.channels[0].outputUID);
                    int width = 0, height = 0;
                    GetOutputSize(*prototype, CurrentValues(*handle), width, height);
                    needed += EncodedSize(output, width, height);
                }
        // The callback is a notice only, and rendering goes on afterwards. A need equal to the
        // budget does not trigger it: 44 bytes pass a budget of 44 but not one of 43.
        if (needed > handle->budget)
            handle->context->budgetExceeded();
    }
    // The first failure ends the run. Outputs finished before it can still be taken; those after
    // it are no longer pending and have to be pushed again.
    for (uint32_t uid : pending)
        for (uint32_t index = 0; index < handle->linked.outputs.size(); ++index)
            if (handle->linked.outputs[index].uid == uid)
                if (const int result = RenderOutput(*handle, index, handle->linked.outputs[index]); result != kResultOk)
                    return result;
    return kResultOk;
}

// Rendering is complete when the start call returns, so there is nothing to wait for.
int RenderHandleSynchronise(RenderHandle* handle)
{
    return handle != nullptr ? kResultOk : kResultInvalidArgument;
}

int RenderHandleTakeOutputs(RenderHandle* handle, uint32_t mode, uint32_t uid, uint32_t count, OutputData* outputs)
{
    if (handle == nullptr || outputs == nullptr || mode != kOutputsByUID || count != 1)
        return kResultInvalidArgument;
    const auto found = handle->finished.find(uid);
    if (found == handle->finished.end())
        return kResultUnknownUID;
    // Erasing the record hands the pixels to the caller: neither a later render nor the handle's
    // release will free them. A second take of the same UID fails until it is rendered again.
    outputs[0] = found->second;
    handle->finished.erase(found);
    return kResultOk;
}
} // namespace ProceduralKit

/*
 * Collects packages into one handle, turns them into a single linked block and parses such a block
 * back. A handle gathers its state in steps: pushed prototypes first, then formatted outputs,
 * constants and selections that name UIDs already in it, and linking serialises the result through
 * WriteLinkedData. Package outputs and formatted outputs share one range of UIDs, so both pushing
 * and formatting look at the two kinds together when they pick a new number. ReadLinkedData
 * mirrors the writer field by field and checks references against the package it has just read, so
 * the two must change together.
 */
#include "Platform/ProceduralKit/ProceduralLinker.h"

#include <algorithm>
#include <set>

#include "Platform/ProceduralKit/ProceduralBytes.h"

namespace ProceduralKit
{
struct LinkerContext
{
    // With null here renames go unreported; the renaming itself still happens.
    UIDCollisionCallback collision = nullptr;
};

struct LinkerHandle
{
    // Borrowed, not owned: releasing the handle leaves the context alone, and RenameApart reads it
    // on a collision, so the context has to outlive the pushes.
    LinkerContext* context = nullptr;
    Package package;
    std::vector<FormattedOutput> outputs;
    std::vector<ConstantInput> constants;
    // Holds UIDs of package outputs and formatted outputs alike. It decides only which formatted
    // outputs are linked, since the prototypes go in whole.
    std::set<uint32_t> selected;
    // Backs the pointer that LinkerHandleLink gives out.
    std::vector<uint8_t> linked;
};

namespace
{
const char kLinkedMagic[4] = {'Z', 'P', 'L', 'K'};
// ReadLinkedData accepts this number alone, so a change of the layout needs a new one.
const uint32_t kLinkedVersion = 1;
// Magic, version and length.
const size_t kLinkedHeaderSize = 12;

// Returns false so that a check can report and leave in one statement; a null error drops the
// reason.
bool Fail(std::string* error, const char* reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

// Searches the package's outputs and not the formatted ones, so a formatted output cannot read
// another formatted output. The pointer refers into the package and lasts only while its vectors
// stay unchanged.
const Output* FindOutput(const Package& package, uint32_t uid)
{
    for (const Prototype& prototype : package.prototypes)
        for (const Output& output : prototype.outputs)
            if (output.uid == uid)
                return &output;
    return nullptr;
}

bool HasInput(const Package& package, uint32_t uid)
{
    for (const Prototype& prototype : package.prototypes)
        if (prototype.FindInputByUID(uid) != nullptr)
            return true;
    return false;
}

bool HasOutputUID(const LinkerHandle& handle, uint32_t uid)
{
    if (FindOutput(handle.package, uid) != nullptr)
        return true;
    for (const FormattedOutput& output : handle.outputs)
        if (output.uid == uid)
            return true;
    return false;
}

// Goes one past the largest UID and leaves gaps unfilled: {3, 7} gives 8, and an empty set gives
// 1.
uint32_t NextFreeUID(const std::set<uint32_t>& used)
{
    return used.empty() ? 1 : *used.rbegin() + 1;
}

// Gives the prototype's UIDs that collide with those already in the handle fresh ones, telling
// the context's callback each time; the nodes and input dependencies follow.
void RenameApart(LinkerHandle& handle, Prototype& prototype, std::set<uint32_t>& inputUIDs, std::set<uint32_t>& outputUIDs)
{
    for (Output& output : prototype.outputs)
    {
        // The insertion fails when the UID is taken, be it by the handle or by an earlier output
        // of this same prototype; otherwise it records the UID, which stays as it is.
        if (outputUIDs.insert(output.uid).second)
            continue;
        const uint32_t renamed = NextFreeUID(outputUIDs);
        outputUIDs.insert(renamed);
        for (Input& input : prototype.inputs)
            std::replace(input.alteredOutputs.begin(), input.alteredOutputs.end(), output.uid, renamed);
        // The old number is still in output.uid here, as the replacement above and the callback
        // both need it; it is overwritten last. With 1 and 2 taken, a pushed output 2 is reported
        // as 2 becoming 3.
        if (handle.context->collision != nullptr)
            handle.context->collision(kCollisionOutput, output.uid, renamed);
        output.uid = renamed;
    }
    for (Input& input : prototype.inputs)
    {
        if (inputUIDs.insert(input.uid).second)
            continue;
        const uint32_t renamed = NextFreeUID(inputUIDs);
        inputUIDs.insert(renamed);
        // Only these two node kinds keep an input UID in reference. A channel pick keeps a channel
        // number there, which must not change even when it equals the UID.
        for (Node& node : prototype.nodes)
            if ((node.op == kNodeInputValue || node.op == kNodeImageInput) && node.reference == input.uid)
                node.reference = renamed;
        if (handle.context->collision != nullptr)
            handle.context->collision(kCollisionInput, input.uid, renamed);
        input.uid = renamed;
    }
}

// One match is enough: a formatted output 12 that reads outputs 10 and 11 is linked when 10, 11 or
// 12 is selected. With nothing selected, no formatted output is linked.
bool IsLinked(const LinkerHandle& handle, const FormattedOutput& output)
{
    if (handle.selected.count(output.uid) != 0)
        return true;
    for (const ChannelSource& channel : output.channels.channels)
        if (handle.selected.count(channel.outputUID) != 0)
            return true;
    return false;
}
} // namespace

std::vector<uint8_t> WriteLinkedData(const LinkedData& data)
{
    Writer writer;
    writer.bytes.assign(kLinkedMagic, kLinkedMagic + 4);
    writer.U32(kLinkedVersion);
    // Holds the place of the total length, bytes 8 to 11, which is known only once everything is
    // written.
    writer.U32(0);
    writer.Bytes(WritePackage(data.package));
    writer.U32(uint32_t(data.outputs.size()));
    for (const FormattedOutput& output : data.outputs)
    {
        writer.U32(output.uid);
        writer.U32(output.format);
        writer.U32(output.mipCount);
        writer.U32(output.channels.levelMapping);
        for (const ChannelSource& channel : output.channels.channels)
        {
            writer.U32(channel.outputUID);
            writer.U32(channel.component);
            writer.F32(channel.levelLow);
            writer.F32(channel.levelHigh);
        }
    }
    writer.U32(uint32_t(data.constants.size()));
    for (const ConstantInput& constant : data.constants)
    {
        writer.U32(constant.uid);
        for (int32_t value : constant.values)
            writer.U32(uint32_t(value));
    }
    // The length counts the whole block, header included, and goes in low byte first: 300 becomes
    // the bytes 44, 1, 0, 0.
    const uint32_t length = uint32_t(writer.bytes.size());
    for (int i = 0; i < 4; ++i)
        writer.bytes[8 + i] = uint8_t(length >> (8 * i));
    return writer.bytes;
}

// The result is reset first and filled as the reading goes on, so after a failure it may be partly
// filled and only a return of true makes it usable.
bool ReadLinkedData(const void* data, size_t size, LinkedData& linked, std::string* error)
{
    linked = LinkedData();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (data == nullptr)
        return Fail(error, "no linked data");
    // Linked data handed over without its size carries it in its header.
    const bool sized = size != 0;
    // The size test comes before memcmp so that a short sized block is not read past its end. With
    // size 0 the caller must provide at least the full header and as many bytes as it states.
    if ((sized && size < kLinkedHeaderSize) || memcmp(bytes, kLinkedMagic, 4) != 0)
        return Fail(error, "not linked data");
    // These 8 bytes are exactly the two words read below, which is why their results go unchecked.
    Reader header(bytes + 4, 8);
    uint32_t version = 0, length = 0;
    header.U32(version);
    header.U32(length);
    if (version != kLinkedVersion)
        return Fail(error, "unknown linked data version");
    if (!sized)
        size = length;
    // For unsized data the first test holds by itself, and the second keeps the subtraction below
    // from wrapping: a stated length of 8 would otherwise give 8 - 12 in an unsigned type.
    if (length != size || length < kLinkedHeaderSize)
        return Fail(error, "linked data of the wrong length");
    Reader reader(bytes + kLinkedHeaderSize, size - kLinkedHeaderSize);
    uint32_t packageSize = 0;
    const uint8_t* package = nullptr;
    // The package sits behind its own byte count, so ReadPackage gets just its part and can insist
    // on using all of it.
    if (!reader.U32(packageSize) || !reader.Bytes(package, packageSize))
        return Fail(error, "truncated linked data");
    if (!ReadPackage(package, packageSize, linked.package, error))
        return false;
    uint32_t count = 0;
    // One formatted output takes 80 bytes: four words (16) and four channels of 16 each.
    if (!reader.Count(count, 80))
        return Fail(error, "truncated linked data");
    linked.outputs.resize(count);
    for (FormattedOutput& output : linked.outputs)
    {
        if (!reader.U32(output.uid) || !reader.U32(output.format) || !reader.U32(output.mipCount) ||
            !reader.U32(output.channels.levelMapping))
            return Fail(error, "truncated linked data");
        for (ChannelSource& channel : output.channels.channels)
        {
            if (!reader.U32(channel.outputUID) || !reader.U32(channel.component) || !reader.F32(channel.levelLow) ||
                !reader.F32(channel.levelHigh))
                return Fail(error, "truncated linked data");
            // Works only because the package was read before the outputs. All four channels must
            // name a package output, whatever the format.
            if (channel.component > 3 || FindOutput(linked.package, channel.outputUID) == nullptr)
                return Fail(error, "formatted output of a missing output");
        }
        if (output.format != kOutputFormatRGBA8 && output.format != kOutputFormatPVRTC4)
            return Fail(error, "unknown output format");
    }
    // One constant takes 20 bytes: its UID and four values.
    if (!reader.Count(count, 20))
        return Fail(error, "truncated linked data");
    linked.constants.resize(count);
    for (ConstantInput& constant : linked.constants)
    {
        if (!reader.U32(constant.uid))
            return Fail(error, "truncated linked data");
        // Values travel as unsigned words and are cast back, so -1 is stored as 4294967295 and
        // returns as -1.
        for (int32_t& value : constant.values)
        {
            uint32_t bits = 0;
            if (!reader.U32(bits))
                return Fail(error, "truncated linked data");
            value = int32_t(bits);
        }
        if (!HasInput(linked.package, constant.uid))
            return Fail(error, "constant of a missing input");
    }
    if (!reader.AtEnd())
        return Fail(error, "trailing bytes after the linked data");
    return true;
}

int LinkerContextInit(LinkerContext** context, uint32_t apiVersion, uint32_t platform)
{
    if (context == nullptr)
        return kResultInvalidArgument;
    *context = nullptr;
    // The caller's pointer is already null at this point, so a refused version or platform leaves
    // no stale context behind.
    if (apiVersion != kLinkerApiVersion || platform != kLinkerPlatform)
        return kResultUnsupported;
    *context = new LinkerContext;
    return kResultOk;
}

int LinkerContextRelease(LinkerContext* context)
{
    if (context == nullptr)
        return kResultInvalidArgument;
    delete context;
    return kResultOk;
}

// A null callback is accepted and turns the reports off.
int LinkerContextSetCallback(LinkerContext* context, uint32_t kind, UIDCollisionCallback callback)
{
    if (context == nullptr || kind != kLinkerCallbackUIDCollision)
        return kResultInvalidArgument;
    context->collision = callback;
    return kResultOk;
}

int LinkerHandleInit(LinkerHandle** handle, LinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kResultInvalidArgument;
    *handle = new LinkerHandle;
    (*handle)->context = context;
    return kResultOk;
}

int LinkerHandleRelease(LinkerHandle* handle)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    delete handle;
    return kResultOk;
}

int LinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* data, size_t size)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    // Parsing into a local package leaves the handle untouched when the data is bad.
    Package pushed;
    if (!ReadPackage(data, size, pushed, nullptr))
        return kResultBadData;
    // The taken UIDs are gathered afresh on each push. RenameApart adds to both sets as it goes,
    // so a later prototype of the same package is also kept apart from the earlier ones.
    std::set<uint32_t> inputUIDs, outputUIDs;
    for (const Prototype& prototype : handle->package.prototypes)
    {
        for (const Input& input : prototype.inputs)
            inputUIDs.insert(input.uid);
        for (const Output& output : prototype.outputs)
            outputUIDs.insert(output.uid);
    }
    // Formatted outputs count as taken too, since selection looks an output up by its UID alone.
    for (const FormattedOutput& output : handle->outputs)
        outputUIDs.insert(output.uid);
    for (Prototype& prototype : pushed.prototypes)
    {
        RenameApart(*handle, prototype, inputUIDs, outputUIDs);
        handle->package.prototypes.push_back(std::move(prototype));
    }
    return kResultOk;
}

int LinkerHandleFormatOutput(LinkerHandle* handle, uint32_t* newUID, uint32_t format, uint32_t mipCount, uint32_t layout,
                             const OutputChannels& channels)
{
    if (handle == nullptr || newUID == nullptr || layout != 2)
        return kResultInvalidArgument;
    if (format != kOutputFormatRGBA8 && format != kOutputFormatPVRTC4)
        return kResultUnsupported;
    // Every entry must be filled in: one left at its default names output 0 and is refused unless
    // the package has such an output.
    for (const ChannelSource& channel : channels.channels)
        if (channel.component > 3 || FindOutput(handle->package, channel.outputUID) == nullptr)
            return kResultUnknownUID;
    std::set<uint32_t> used;
    for (const Prototype& prototype : handle->package.prototypes)
        for (const Output& output : prototype.outputs)
            used.insert(output.uid);
    for (const FormattedOutput& output : handle->outputs)
        used.insert(output.uid);
    FormattedOutput output;
    // With package outputs 10 and 11 the first formatted output becomes 12 and the next 13.
    output.uid = NextFreeUID(used);
    output.format = format;
    output.mipCount = mipCount;
    output.channels = channels;
    handle->outputs.push_back(output);
    *newUID = output.uid;
    return kResultOk;
}

int LinkerHandleSetConstantInput(LinkerHandle* handle, uint32_t inputUID, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kResultInvalidArgument;
    if (!HasInput(handle->package, inputUID))
        return kResultUnknownUID;
    // Setting an input again overwrites its entry, so the handle holds at most one constant for
    // each UID.
    for (ConstantInput& constant : handle->constants)
    {
        if (constant.uid == inputUID)
        {
            std::copy(values, values + 4, constant.values);
            return kResultOk;
        }
    }
    ConstantInput constant;
    constant.uid = inputUID;
    std::copy(values, values + 4, constant.values);
    handle->constants.push_back(constant);
    return kResultOk;
}

int LinkerHandleSelectOutputs(LinkerHandle* handle, uint32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kResultInvalidArgument;
    // Clearing needs UID 0; kSelectNone with another UID falls through to the mode test below and
    // is refused.
    if (mode == kSelectNone && uid == 0)
    {
        handle->selected.clear();
        return kResultOk;
    }
    if (mode != kSelectOne)
        return kResultInvalidArgument;
    if (!HasOutputUID(*handle, uid))
        return kResultUnknownUID;
    // Selections add up over calls, and selecting the same UID twice changes nothing.
    handle->selected.insert(uid);
    return kResultOk;
}

int LinkerHandleLink(LinkerHandle* handle, const uint8_t** data, size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kResultInvalidArgument;
    LinkedData linked;
    linked.package = handle->package;
    linked.constants = handle->constants;
    if (handle->package.prototypes.empty())
        return kResultNoMore;
    // Unselected formatted outputs are left out but stay in the handle, so a later selection and
    // link can still include them.
    for (const FormattedOutput& output : handle->outputs)
        if (IsLinked(*handle, output))
            linked.outputs.push_back(output);
    handle->linked = WriteLinkedData(linked);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kResultOk;
}
} // namespace ProceduralKit

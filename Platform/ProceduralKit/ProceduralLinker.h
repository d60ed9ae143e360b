#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralPackage.h"

// The kit's linker: packages pushed into one handle are renamed apart where their UIDs collide,
// given formatted outputs (an output's channels rearranged and level-mapped into an output
// format) and constant inputs, and linked into one block of linked data ("ZPLK") that the render
// engine reads. Every operation returns kResultOk or an error code; a handle is used by one thread.
namespace ProceduralKit
{
enum : int
{
    kResultOk = 0,
    kResultInvalidArgument = 1,
    kResultBadData = 2,
    kResultUnknownUID = 3,
    kResultUnsupported = 4,
    kResultOutOfMemory = 5,
    kResultNoMore = 6
};

const uint32_t kLinkerApiVersion = 0x10001;
const uint32_t kLinkerPlatform = 19;

// The one linker callback: kind 4, called for each UID the linker renames.
const uint32_t kLinkerCallbackUIDCollision = 4;
enum : uint32_t
{
    kCollisionOutput = 0,
    kCollisionInput = 1
};
using UIDCollisionCallback = void (*)(uint32_t kind, uint32_t oldUID, uint32_t newUID);

// Output format codes: 8-bit RGBA (bytes in the order of the four channel entries) and 4-bit
// PVRTC; any other code is refused.
enum : uint32_t
{
    kOutputFormatRGBA8 = 0,
    kOutputFormatPVRTC4 = 7
};

// Where one channel of a formatted output comes from: a component (0 to 3) of an output, mapped
// from [0, 1] onto [levelLow, levelHigh] when the level mapping is on.
struct ChannelSource
{
    uint32_t outputUID = 0;
    uint32_t component = 0;
    float levelLow = 0.0f;
    float levelHigh = 1.0f;
};

struct OutputChannels
{
    ChannelSource channels[4];
    uint32_t levelMapping = 0;
};

// A formatted output as the linked data carries it. mipCount 0 is the whole chain.
struct FormattedOutput
{
    uint32_t uid = 0;
    uint32_t format = kOutputFormatRGBA8;
    uint32_t mipCount = 0;
    OutputChannels channels;
};

struct ConstantInput
{
    uint32_t uid = 0;
    int32_t values[4] = {0, 0, 0, 0};
};

// What linked data holds: the pushed prototypes (UIDs renamed apart), the selected formatted
// outputs and the constant inputs.
struct LinkedData
{
    Package package;
    std::vector<FormattedOutput> outputs;
    std::vector<ConstantInput> constants;
};

std::vector<uint8_t> WriteLinkedData(const LinkedData& data);
// size 0 takes the length the data carries. False, with the reason, for anything that does not
// fit: a bad magic, version or length, a bad package, an output or constant naming nothing.
bool ReadLinkedData(const void* data, size_t size, LinkedData& linked, std::string* error);

const uint32_t kSelectOne = 1;
const uint32_t kSelectNone = 2;

struct LinkerContext;
struct LinkerHandle;

int LinkerContextInit(LinkerContext** context, uint32_t apiVersion, uint32_t platform);
int LinkerContextRelease(LinkerContext* context);
int LinkerContextSetCallback(LinkerContext* context, uint32_t kind, UIDCollisionCallback callback);
int LinkerHandleInit(LinkerHandle** handle, LinkerContext* context);
int LinkerHandleRelease(LinkerHandle* handle);
// Adds every prototype of the package; its input and output UIDs that the handle has already
// are renamed to fresh ones through the context's callback.
int LinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* data, size_t size);
// A new output of the channels in the format; layout is 2 (the one layout the kit has).
int LinkerHandleFormatOutput(LinkerHandle* handle, uint32_t* newUID, uint32_t format, uint32_t mipCount, uint32_t layout,
                             const OutputChannels& channels);
int LinkerHandleSetConstantInput(LinkerHandle* handle, uint32_t inputUID, const int32_t values[4]);
// kSelectNone with UID 0 unselects every output; kSelectOne selects one by UID. A formatted
// output is linked when it or an output it reads is selected.
int LinkerHandleSelectOutputs(LinkerHandle* handle, uint32_t mode, uint32_t uid);
// The linked data, owned by the handle until it is released or links again; refused when nothing
// was pushed.
int LinkerHandleLink(LinkerHandle* handle, const uint8_t** data, size_t* size);
} // namespace ProceduralKit

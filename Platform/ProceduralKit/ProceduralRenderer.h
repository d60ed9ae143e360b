#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ProceduralKit/ProceduralLinker.h"

// The kit's render engine: a render context holds the host's callbacks; a render handle over
// linked data holds the inputs' values and renders the pushed outputs on the calling thread,
// handing each finished one to the host through the output callback.
namespace ProceduralKit
{
struct RenderContext;
struct RenderHandle;

const uint32_t kRenderDeviceCode = 0x10004;

// Callback slots of a render context.
enum : uint32_t
{
    kSlotOutputCompleted = 2,
    kSlotBudgetExceeded = 3,
    kSlotMalloc = 5,
    kSlotFree = 6,
    kSlotInputImage = 9,
    kSlotPassThrough = 10
};
using OutputCompletedCallback = void (*)(RenderHandle* handle, uint32_t outputIndex);
using BudgetExceededCallback = void (*)();
using MallocCallback = void* (*)(size_t size, size_t alignment);
using FreeCallback = void (*)(void* pointer);
// Asks the host for an image input's pixels: request is a 32-byte record giving the size wanted
// (int32 width at 16, height at 20) and the format (byte 24: 0 RGBA, 8 RGB, 12 luminance, +16 for
// 16-bit channels). The host fills the record it pushed as the input's value: its pixels at 0,
// the 16-bit width at 8 and height at 10, the texture format at 12 (4 RGBA32, 3 RGB24, 1 one byte).
using InputImageCallback = void (*)(RenderHandle* handle, void* userData, uint32_t inputIndex, uint32_t reserved,
                                    void* request);
using PassThroughCallback = void* (*)(void* pointer);

// A finished output, 16 bytes: the pixels (the whole mip chain, level 0 first, allocated through
// the malloc callback and owned by whoever took the output), the level-0 size, the output format
// and the mip count.
struct OutputData
{
    uint8_t* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t reserved;
    uint8_t mipCount;
    uint8_t reserved2;
};
static_assert(sizeof(OutputData) == 16, "an output record is 16 bytes");

// An input description starts with the input's UID.
struct InputDescription
{
    uint32_t uid;
    uint32_t kind;
    const char* identifier;
};

// An output description starts with the output's UID.
struct OutputDescription
{
    uint32_t uid;
    uint32_t format;
    uint32_t mipCount;
};

// The hardware-resource block: bytes 4 to 35 one per processor slot (9 use, 1 do not), bytes 72
// to 79 the memory budget in bytes (0: none).
const size_t kHardwareResourceSize = 112;

const uint32_t kPushValue = 0;
const uint32_t kPushHint = 0x800;
const uint32_t kPushOutputsRender = 2;
const uint32_t kOutputsByUID = 2;

int RenderContextInit(RenderContext** context, void* userData, uint32_t deviceCode, uint32_t reserved);
int RenderContextRelease(RenderContext* context);
int RenderContextSetCallback(RenderContext* context, uint32_t slot, void* function);

// size 0 takes the length the linked data carries.
int RenderHandleInit(RenderHandle** handle, RenderContext* context, const void* linkedData, size_t size, void* reserved);
// Frees the outputs nobody took through the free callback.
int RenderHandleRelease(RenderHandle* handle);
// kResultNoMore past the last input or output.
int RenderHandleGetInputDescription(RenderHandle* handle, uint32_t index, InputDescription* description);
int RenderHandleGetOutputDescription(RenderHandle* handle, uint32_t index, OutputDescription* description);
int RenderHandleSetHardwareResources(RenderHandle* handle, uint32_t reserved, const uint8_t* block, void* reserved2,
                                     uint32_t reserved3);
// A value for the input at index: floats for kinds 0 to 3, int32s for 4 and 8 to 10, the address
// of the host's 32-byte image record for 5. A hint (kPushHint) carries no value.
int RenderHandlePushInput(RenderHandle* handle, uint32_t flags, uint32_t inputIndex, uint32_t kind, const void* value,
                          void* reserved);
// Outputs to render at the next start (kPushOutputsRender); a hint (with kPushHint) renders nothing.
int RenderHandlePushOutputs(RenderHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void* reserved);
// Renders the pushed outputs in push order; the budget callback runs first when they need more
// memory than the budget allows.
int RenderHandleStart(RenderHandle* handle, uint32_t reserved);
int RenderHandleSynchronise(RenderHandle* handle);
// Moves a finished output to the caller; it is not handed out again.
int RenderHandleTakeOutputs(RenderHandle* handle, uint32_t mode, uint32_t uid, uint32_t count, OutputData* outputs);
} // namespace ProceduralKit

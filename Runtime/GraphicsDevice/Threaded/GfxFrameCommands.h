#pragma once

#include "Runtime/GraphicsDevice/Threaded/GfxCommandEntry.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"

// The commands of frames and of the conversation between the client and the worker: begin, end
// and present, frame statistics, stereo hooks, the synchronous reads the client waits for, fences,
// the graphics context's hand-over, display lists and the worker's end (GfxCommandEntry.h has the
// shape). The worker's own commands (Target GfxDeviceWorker) only travel: the client posts them
// when threaded or recording, and there is nothing to perform without a worker.

#define ZOLVA_GFX_FRAME_COMMANDS(X) \
    X(BeginFrame)                   \
    X(EndFrame)                     \
    X(PresentFrame)                 \
    X(ResetFrameStats)              \
    X(BeginFrameStats)              \
    X(EndFrameStats)                \
    X(SaveStats)                    \
    X(RestoreStats)                 \
    X(SynchronizeStats)             \
    X(SetStereoActiveEye)           \
    X(StereoHookA)                  \
    X(StereoHookB)                  \
    X(StereoHookC)                  \
    X(StereoHookF)                  \
    X(HandleInvalidState)           \
    X(FinishRendering)              \
    X(RestoreDefaultState)          \
    X(CaptureScreenshot)            \
    X(ReadbackImage)                \
    X(InsertCPUFence)               \
    X(GiveContextUp)                \
    X(TakeContextBack)              \
    X(CallDisplayList)              \
    X(EndDisplayList)               \
    X(Quit)

template<>
struct GfxCommandEntry<kGfxCmd_BeginFrame> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.BeginFrame(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndFrame> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.EndFrame(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_ResetFrameStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.ResetFrameStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_BeginFrameStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.BeginFrameStats(); }
    static void Answer(GfxDeviceWorker& worker, const Record&) { worker.BeginRenderThreadStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndFrameStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.EndFrameStats(); }
    static void Answer(GfxDeviceWorker& worker, const Record&) { worker.EndRenderThreadStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SaveStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.SaveStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_RestoreStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.RestoreStats(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetStereoActiveEye> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.SetStereoActiveEye(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_StereoHookA> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.StereoHookA(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_StereoHookB> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.StereoHookB(record.value); }
};

template<>
struct GfxCommandEntry<kGfxCmd_StereoHookC> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static void Perform(GfxDevice& device, const Record& record) { device.StereoHookC(record.value); }
};

// The first present after a begin of frame carries the signal the next begin of frame waits for;
// every present records its frame number.
template<>
struct GfxCommandEntry<kGfxCmd_PresentFrame> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdPresentFrame;
    static void Perform(GfxDevice& device, const Record&) { device.PresentFrame(); }
    static void Answer(GfxDeviceWorker& worker, const Record& record)
    {
        worker.MarkPresented(record.frameNumber, (record.signal & 1) != 0);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SynchronizeStats> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    using Target = GfxDeviceWorker;
    static void Perform(GfxDeviceWorker& worker, const Record&) { worker.CopyStats(); }
};

// Answers whether the hook took the value: the client, which does not wait, takes it as taken.
template<>
struct GfxCommandEntry<kGfxCmd_StereoHookF> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdInt;
    static bool Perform(GfxDevice& device, const Record& record) { return device.StereoHookF(record.value); }
};

// ---- What the client waits for ----
// The record's addresses are the client's, kept by its wait; the answer lands in them.

struct GfxWaitedEntryDefaults : GfxCommandEntryDefaults
{
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kThreadedSerializing;
    static constexpr bool kWaits = true;
};

template<>
struct GfxCommandEntry<kGfxCmd_HandleInvalidState> : GfxWaitedEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        *GfxRecordPointer<bool>(record) = device.HandleInvalidState();
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_FinishRendering> : GfxWaitedEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.FinishRendering(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_RestoreDefaultState> : GfxWaitedEntryDefaults
{
    using Record = GfxCmdU64;
    static void Perform(GfxDevice& device, const Record& record) { device.RestoreDefaultState(uintptr_t(record.value)); }
};

template<>
struct GfxCommandEntry<kGfxCmd_CaptureScreenshot> : GfxWaitedEntryDefaults
{
    using Record = GfxCmdCaptureScreenshot;
    static constexpr bool kWorkerPublishes = true;
    static void Perform(GfxDevice& device, const Record& r)
    {
        *r.result = device.CaptureScreenshot(r.left, r.bottom, r.width, r.height, r.destination);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_ReadbackImage> : GfxWaitedEntryDefaults
{
    using Record = GfxCmdReadbackImage;
    static void Perform(GfxDevice& device, const Record& r)
    {
        *r.result = device.ReadbackImage(*r.image, r.left, r.bottom, r.width, r.height, r.destinationX, r.destinationY);
    }
};

// ---- The worker's own commands ----

// Passed once every command before it ran: the worker frees the ring up to it, then counts it.
template<>
struct GfxCommandEntry<kGfxCmd_InsertCPUFence> : GfxPublishedEntryDefaults
{
    using Record = GfxNoRecord;
    using Target = GfxDeviceWorker;
    static void Answer(GfxDeviceWorker& worker, const Record&) { worker.PassFence(); }
};

// The main thread takes the graphics context for calls on the real device while the worker waits.
template<>
struct GfxCommandEntry<kGfxCmd_GiveContextUp> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    using Target = GfxDeviceWorker;
    static constexpr bool kWaits = true;
    static void Perform(GfxDeviceWorker& worker, const Record&) { worker.GiveContextUp(); }
};

template<>
struct GfxCommandEntry<kGfxCmd_TakeContextBack> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    using Target = GfxDeviceWorker;
    static constexpr bool kWaits = true;
    static void Perform(GfxDeviceWorker& worker, const Record&) { worker.TakeContextBack(); }
};

// A list call and the values of its patches, resolved from the caller's properties when written
// and patched into the list's body when read. The call's reference keeps the list.
struct GfxCallDisplayListCall
{
    ThreadedDisplayList* list;
    const GfxPropertyLookup* properties; // the writer's only
};

template<>
struct GfxCommandEntry<kGfxCmd_CallDisplayList> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCallDisplayList;
    using Call = GfxCallDisplayListCall;
    using Target = GfxDeviceWorker;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(Record{call.list});
        call.list->GetCommandData().WritePatchValues(out.stream, *call.properties);
    }
    static Call Read(GfxCommandReader& in)
    {
        ThreadedDisplayList* list = in.Record<Record>().list;
        list->Patch(in.stream);
        return Call{list, nullptr};
    }
    static void Perform(GfxDeviceWorker& worker, const Call& call) { worker.CallList(call.list); }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndDisplayList> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    using Target = GfxDeviceWorker;
    static void Perform(GfxDeviceWorker& worker, const Record&) { worker.EndList(); }
};

// The render thread lets the context go and its loop ends.
template<>
struct GfxCommandEntry<kGfxCmd_Quit> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    using Target = GfxDeviceWorker;
    static constexpr bool kWaits = true;
    static void Perform(GfxDeviceWorker& worker, const Record&) { worker.Quit(); }
};

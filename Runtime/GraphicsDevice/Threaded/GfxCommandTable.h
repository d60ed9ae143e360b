#pragma once

#include "Runtime/GraphicsDevice/Threaded/GfxCommandEntry.h"
#include "Runtime/GraphicsDevice/Threaded/GfxComputeCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDrawCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxFrameCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxResourceCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxStateCommands.h"

// Every command of the threaded device, each from its entry (GfxCommandEntry.h): the worker's
// cases are generated from this list, so a command without an entry does not build and one
// that is not listed is reported as unhandled.
#define ZOLVA_GFX_TABLE_COMMANDS(X) \
    ZOLVA_GFX_STATE_COMMANDS(X)     \
    ZOLVA_GFX_RESOURCE_COMMANDS(X)  \
    ZOLVA_GFX_COMPUTE_COMMANDS(X)   \
    ZOLVA_GFX_DRAW_COMMANDS(X)      \
    ZOLVA_GFX_FRAME_COMMANDS(X)

// What an entry is performed on: the worker's real device, or the worker itself.
template<class Entry>
auto& GfxReplayTargetOf(GfxDeviceWorker& worker)
{
    if constexpr (std::is_same_v<typename Entry::Target, GfxDeviceWorker>)
        return worker;
    else
        return *worker.GetRealDevice();
}

// The worker's half of a command whose id has been read: reads its bytes and performs it,
// publishes the read position where the entry says, then answers the client (a waited command
// wakes the client's wait).
template<GfxCommand command>
void ReplayGfxCommandEntry(GfxDeviceWorker& worker, GfxCommandReader& reader)
{
    using Entry = GfxCommandEntry<command>;
    auto& target = GfxReplayTargetOf<Entry>(worker);
    if constexpr (requires { Entry::Replay(target, reader); })
    {
        Entry::Replay(target, reader);
        if constexpr (Entry::kWorkerPublishes)
            reader.stream.PublishReadPosition();
    }
    else
    {
        const auto call = ReadGfxEntry<Entry>(reader);
        constexpr bool kPerforms = requires { Entry::Perform(target, call); };
        constexpr bool kAnswers = requires { Entry::Answer(worker, call); };
        static_assert(kPerforms || kAnswers, "an entry performs its command or answers it");
        if constexpr (kPerforms)
            Entry::Perform(target, call);
        if constexpr (Entry::kWorkerPublishes)
            reader.stream.PublishReadPosition();
        if constexpr (kAnswers)
            Entry::Answer(worker, call);
        else if constexpr (Entry::kWaits)
            worker.SignalDone();
    }
}

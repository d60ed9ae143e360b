#pragma once

#include <atomic>
#include <cstdint>

// Written on the main thread and by the "MasterDSP" unit on the kit's mixer thread, read by
// the engine's effect units there: every field is a relaxed atomic, read as it is.
struct DSPTickState
{
    enum Flags : uint32_t
    {
        // Set by every audio manager update.
        kFlagUpdated = 1u << 0,
        // Set while the player is paused.
        kFlagPlayerPaused = 1u << 1
    };

    // Frames mixed since the kit's DSP clock began.
    std::atomic<uint64_t> tick{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<int> sampleRate{0};
};

// The one state of the process.
DSPTickState& GetDSPTickState();

#pragma once

#include <cstdint>

class Object;

// How the legacy network views read and write the states of a legacy Animation component: one
// 12-byte record per state, in the order of the component's state list (registered with
// SetIAnimationStateNetworkProvider; null without the animation module). Main thread only.
class IAnimationStateNetworkProvider
{
public:
    // Byte 0: 1 when the state plays, bytes 1 to 3 unused, then its weight and time (floats).
    struct StateRecord
    {
        uint8_t enabled;
        uint8_t unused[3];
        float weight;
        float time;
    };

    virtual ~IAnimationStateNetworkProvider() = default;
    // Builds the component's states, then their number.
    virtual int GetStateCount(Object& animation) = 0;
    virtual void WriteStates(Object& animation, StateRecord* records, int count) = 0;
    // Records beyond the component's states, and records whose weight or time is not finite, are
    // ignored.
    virtual void ReadStates(Object& animation, const StateRecord* records, int count) = 0;
};

static_assert(sizeof(IAnimationStateNetworkProvider::StateRecord) == 12, "the record peers exchange");

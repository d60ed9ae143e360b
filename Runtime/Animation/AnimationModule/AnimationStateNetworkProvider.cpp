/*
 * Copies the enabled flag, weight and time of a legacy Animation's states to and from flat records
 * for the network. Records and states are matched by index alone, so both ends need the same
 * states in the same order. Each method builds the state list before it reads it. The provider
 * itself is one published object with separate create and destroy functions.
 */
#include "Runtime/Animation/AnimationModule/AnimationStateNetworkProvider.h"

#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

int AnimationStateNetworkProvider::GetStateCount(Object& object)
{
    auto& animation = static_cast<Animation&>(object);
    animation.BuildAnimationStates();
    return int(animation.GetStates().size());
}

void AnimationStateNetworkProvider::WriteStates(Object& object, StateRecord* records, int count)
{
    auto& animation = static_cast<Animation&>(object);
    animation.BuildAnimationStates();
    const Animation::States& states = animation.GetStates();
    // Stops at the shorter of the two: with 5 records and 3 states, records 3 and 4 are left
    // untouched.
    for (int i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        const AnimationState& state = *states[size_t(i)];
        records[i].enabled = state.IsEnabled() ? 1 : 0;
        records[i].weight = state.GetWeight();
        // The state keeps its time as a double; the record carries it as a float.
        records[i].time = float(state.GetTime());
    }
}

void AnimationStateNetworkProvider::ReadStates(Object& object, const StateRecord* records, int count)
{
    auto& animation = static_cast<Animation&>(object);
    animation.BuildAnimationStates();
    const Animation::States& states = animation.GetStates();
    // A peer can send anything: records past the states or with values that are not numbers
    // change nothing.
    for (int i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        const StateRecord& record = records[i];
        if (!std::isfinite(record.weight) || !std::isfinite(record.time))
            continue;
        AnimationState& state = *states[size_t(i)];
        // Any value but 1 disables the state. Enabling a stopped state also restarts its clock, so
        // the time set below does not jump on the next update.
        state.SetEnabled(record.enabled == 1);
        state.SetWeight(record.weight);
        state.SetTime(record.time);
    }
}

void CreateAnimationStateNetworkProvider()
{
    void* memory = ZOLVA_MALLOC_ALIGNED(kMemAnimation, sizeof(AnimationStateNetworkProvider), 16);
    SetIAnimationStateNetworkProvider(new (memory) AnimationStateNetworkProvider());
}

void DestroyAnimationStateNetworkProvider()
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    // Withdrawn first, so that no caller can fetch the provider while it is being destroyed.
    SetIAnimationStateNetworkProvider(nullptr);
    if (provider == nullptr)
        return;
    provider->~IAnimationStateNetworkProvider();
    ZOLVA_FREE(kMemAnimation, provider);
}

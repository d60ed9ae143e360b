#pragma once

#include "Runtime/ObjectModel/Modules/IAnimationStateNetworkProvider.h"

// The legacy component's states for the network views.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Object& animation) override;
    void WriteStates(Object& animation, StateRecord* records, int count) override;
    void ReadStates(Object& animation, const StateRecord* records, int count) override;
};

// Made by the Animation class start-up and destroyed by its clean-up.
void CreateAnimationStateNetworkProvider();
void DestroyAnimationStateNetworkProvider();

#pragma once

#include "Runtime/ObjectModel/Modules/IAnimation.h"

// The animation module's IAnimation: no data of its own; one instance lives between the module's
// start-up and clean-up.
class TorvaneAnimation final : public IAnimation
{
public:
    void RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding) override;
};

#include "Runtime/Animation/AnimationModule/TorvaneAnimation.h"

void TorvaneAnimation::RegisterAnimationBinding(int, int, IAnimationBinding*)
{
    // Custom bindings are read by the animator's binding registry; without it nothing binds them.
}

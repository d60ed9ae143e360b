#include "Runtime/Animation/AnimationModule/TorvaneAnimation.h"

#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

void TorvaneAnimation::RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    torvane::animation::GenericBindingRegistry* registry = torvane::animation::GetGenericBindingRegistry();
    if (registry == nullptr)
        return;
    if (!registry->RegisterCustomBinding(classID, bindingType, binding))
        ErrorStringMsg("Animation binding type %d of class %d is outside the custom binding table", bindingType, classID);
}

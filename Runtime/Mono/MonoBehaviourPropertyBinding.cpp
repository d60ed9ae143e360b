/*
 * Lets an animation curve switch a script component on and off. GenerateBinding accepts the curve,
 * BindValue reports its value as a bool, and the float getter and setter convert between that bool
 * and the curve's number. One shared instance is created on registration and freed on
 * unregistration.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
const float kEnabledThreshold = 0.001f;

MonoBehaviourPropertyBinding* s_Binding = nullptr;

// The cast is unchecked: the bound object must be a MonoBehaviour, the class this binding is
// registered for.
MonoBehaviour& Target(const BoundCurve& bound)
{
    return *static_cast<MonoBehaviour*>(bound.targetObject);
}
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return Target(bound).GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    // With the 0.001 threshold, 0.5 and -1 enable the component, while 0.0005 disables it.
    Target(bound).SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding&) const
{
    return !isPPtrCurve && strcmp(attribute, "m_Enabled") == 0;
}

int MonoBehaviourPropertyBinding::BindValue(Object&, const GenericBinding&, uint32_t&) const
{
    return kMessageParameterBool;
}

void RegisterMonoBehaviourPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    s_Binding = ZOLVA_NEW(MonoBehaviourPropertyBinding, kMemMono)();
    animation->RegisterAnimationBinding(MonoBehaviour::kClassID, MonoBehaviourPropertyBinding::kBindingType, s_Binding);
}

void UnregisterMonoBehaviourPropertyBinding()
{
    ZOLVA_DELETE(s_Binding, kMemMono);
    s_Binding = nullptr;
}

#pragma once

#include "Runtime/ObjectModel/Modules/IAnimation.h"

// Animates whether a script component is enabled: the one property "m_Enabled", read as 1 or 0 and
// set by any value away from 0.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    enum
    {
        kBindingType = 24
    };

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, uint32_t& boundData) const override;
};

// Creates the binding and registers it with the animation module for class 114; nothing without the
// module. Called by the script component's class initialisation.
void RegisterMonoBehaviourPropertyBinding();
// Frees the binding; called by the script component's class clean-up.
void UnregisterMonoBehaviourPropertyBinding();

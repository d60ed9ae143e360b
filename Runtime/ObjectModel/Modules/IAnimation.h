#pragma once

#include <cstdint>
#include <string>

class Object;

// The animation module's view of an animated property, as far as custom bindings take part in it.

// What one curve of a clip animates: the 32-bit attribute a binding generates from the curve's
// attribute text, the animated class, the custom binding type and whether the curve animates an
// object reference.
struct GenericBinding
{
    uint32_t attribute = 0;
    int32_t classID = 0;
    int32_t customType = 0;
    bool isPPtrCurve = false;
};

// A curve bound to its target: the 32-bit data the binding wrote while binding, and the component.
struct BoundCurve
{
    uint32_t boundData = 0;
    Object* targetObject = nullptr;
};

// Animates a property that is not a plain serialized field. A binding keeps no state of its own; its
// registrant owns it and keeps it alive while registered.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    // False when the binding does not animate that attribute text.
    virtual bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const = 0;
    // The bound value's type: a class ID for reference curves, a message parameter type code (100002
    // float, 100001 bool) for float curves, -1 when the target cannot be bound.
    virtual int BindValue(Object& target, const GenericBinding& binding, uint32_t& boundData) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const { return std::string(); }
};

// The animation module's interface (registered with SetIAnimation; GetIAnimation is null without
// the module). Main thread only.
class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Enters a custom binding for the class's animated properties of that binding type; the caller
    // keeps ownership of the binding.
    virtual void RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding) = 0;
};

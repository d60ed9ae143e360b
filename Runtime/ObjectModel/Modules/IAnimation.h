#pragma once

#include <cstdint>
#include <string>

#include "Runtime/ObjectModel/PPtr.h"

class Matrix4x4f;
class Object;
class SharedMeshData;
struct JobFence;
using JobFunction = void (*)(void* userData);

// The animation module's view of an animated property, as far as custom bindings take part in it.

// What one curve of a clip animates, as the clip stores it: the CRC-32 of the transform path, the
// 32-bit attribute a binding generates from the curve's attribute text, the script, the animated
// class, the custom binding type and whether the curve animates an object reference.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};
static_assert(sizeof(GenericBinding) == 16, "a clip's binding record");

class IAnimationBinding;

// A curve bound to its target. Bind types: 0 unbound; 1, 2, 3 a transform's position, rotation or
// scale; 5 a float field; 6 a bool field (one byte); 7 a game object's active flag; 9 a script's
// object-reference field; a custom binding number (20 to 24) for a registered IAnimationBinding.
struct BoundCurve
{
    // The field written, inside the component or its script's managed object; null for transforms,
    // active flags and most custom bindings.
    void* targetPtr = nullptr;
    int32_t bindType = 0;
    const IAnimationBinding* customBinding = nullptr;
    // The 32-bit data a custom binding wrote while binding.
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

// What the module's skinning pose job reads and writes: the animator's evaluated pose for the
// bones of one skinned mesh renderer. Allocated and freed by the renderer; the job only fills
// outMatrices.
struct SkinningPoseJobData
{
    Object* animator = nullptr;
    // Per bone, its index in the animator's skeleton.
    const uint16_t* skeletonIndices = nullptr;
    // The renderer's own transform in the skeleton; the matrices are relative to the pose's root.
    uint32_t rootSkeletonIndex = 0;
    int32_t boneCount = 0;
    // With it (a counted reference the renderer releases), each matrix is multiplied by the
    // mesh's bind pose of that bone.
    SharedMeshData* sharedMeshData = nullptr;
    Matrix4x4f* outMatrices = nullptr;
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

    // Skinned meshes bind to an animator's skeleton through these; a module without skeletons
    // keeps the neutral answers (nothing binds).
    // The skeleton index of each bone-name hash into indices; false when one is not in the
    // animator's skeleton (the module logs which).
    virtual bool GetSkeletonBoneIndices(Object& animator, const uint32_t* hashes, int count, uint16_t* indices)
    {
        return false;
    }
    // The fence of the job that evaluates the animator's pose, or null without a pose. Callers
    // that read the pose in a job of their own move it forward to that job, so that later
    // readers wait for both.
    virtual JobFence* GetAnimatedPoseFence(Object& animator) { return nullptr; }
    // The job (over a SkinningPoseJobData) that writes the bones' matrices from the evaluated pose;
    // null when the module has none.
    virtual JobFunction GetSkinningPoseJob() { return nullptr; }
};

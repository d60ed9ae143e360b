/*
 * Connects managed Transform and RectTransform members to the engine's objects.
 * AppendTransformBindings adds pairs of a managed method name and a native entry to a list, and
 * each entry runs one of the small functions above it. Those functions first turn the managed
 * object into an engine reference through Self or SelfRect, then make the engine call. Vectors,
 * quaternions, rects and matrices come in through pointers, and getters write their result through
 * one, while transforms go back as managed wrappers made by TransformWrapper. RectTransform
 * setters differ from the Transform ones: they compare with the current value first and skip
 * writes that change nothing meaningful.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptBindings/MathBindings.h"

#include <cmath>
#include <string>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// Yields a reference, so the functions below have no null case to test; arguments that may be
// null, such as a new parent, go through ScriptingObjectToEngineObjectOrNull instead.
Transform& Self(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<Transform>(self);
}

// Gives managed code the object for an engine transform. Null maps to null, which is how a root's
// missing parent or a failed Find reaches the script.
ScriptingObject* TransformWrapper(Transform* transform)
{
    if (transform == nullptr)
        return nullptr;
    // The wrapper cached on the transform is tried first, so the general lookup below runs just
    // for a transform that has none yet.
    if (ScriptingObject* cached = transform->GetCachedScriptingObject())
        return cached;
    return GetOrCreateScriptingWrapper(transform);
}

// Pattern of the getters here: the managed caller supplies the storage and the result is written
// through value, so nothing is allocated on the managed heap for it.
void Transform_INTERNAL_get_position(ScriptingObject* self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

// The struct arrives by pointer and is read during the call; the pointer itself is not kept here.
void Transform_INTERNAL_set_position(ScriptingObject* self, Vector3f* value)
{
    Self(self).SetPosition(*value);
}

void Transform_INTERNAL_get_localPosition(ScriptingObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

// Relative to the parent, unlike set_position, which takes world space; for a transform without a
// parent the two mean the same.
void Transform_INTERNAL_set_localPosition(ScriptingObject* self, Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}

void Transform_INTERNAL_get_localEulerAngles(ScriptingObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalEulerAngles();
}

void Transform_INTERNAL_set_localEulerAngles(ScriptingObject* self, Vector3f* value)
{
    Self(self).SetLocalEulerAngles(*value);
}

void Transform_INTERNAL_get_rotation(ScriptingObject* self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

// Uses the same engine setter as LookAt, so a rotation assigned by a script and one computed here
// take the same path.
void Transform_INTERNAL_set_rotation(ScriptingObject* self, Quaternionf* value)
{
    Self(self).SetRotationNormalized(*value);
}

void Transform_INTERNAL_get_localRotation(ScriptingObject* self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

void Transform_INTERNAL_set_localRotation(ScriptingObject* self, Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}

void Transform_INTERNAL_get_localScale(ScriptingObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

void Transform_INTERNAL_set_localScale(ScriptingObject* self, Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

// A root has no parent, so GetParent's null passes through TransformWrapper and the script sees
// null.
ScriptingObject* Transform_get_parentInternal(ScriptingObject* self)
{
    return TransformWrapper(Self(self).GetParent());
}

// A parent whose engine object is gone counts as none: the transform becomes a root.
void Transform_set_parentInternal(ScriptingObject* self, ScriptingObject* parent)
{
    // Assigning the parent property keeps the world position, which makes it equal to calling
    // SetParent with worldPositionStays set. A child at world (5,0,0) put under a parent at
    // (2,0,0) that is neither rotated nor scaled stays at (5,0,0) and ends with local position
    // (3,0,0).
    Self(self).SetParent(ScriptingObjectToEngineObjectOrNull<Transform>(parent), kWorldPositionStays);
}

// Lets the script choose what survives the move. With worldPositionStays at zero the local values
// are kept, so a child with local position (5,0,0) put under an unrotated, unscaled parent at
// (2,0,0) lands at world (7,0,0).
void Transform_SetParent(ScriptingObject* self, ScriptingObject* parent, ScriptingBool worldPositionStays)
{
    // The managed bool arrives as a number, so it is compared with zero, and each nonzero value
    // counts as true. The OrNull conversion lets a null parent through, which detaches the
    // transform.
    Self(self).SetParent(ScriptingObjectToEngineObjectOrNull<Transform>(parent),
                         worldPositionStays != 0 ? kWorldPositionStays : kLocalPositionStays);
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetWorldToLocalMatrix();
}

// Turns the transform to face a world position. The rotation is written only when one can be
// derived from the two vectors; otherwise the transform keeps the one it has.
void Transform_INTERNAL_CALL_LookAt(ScriptingObject* self, Vector3f* worldPosition, Vector3f* worldUp)
{
    Transform& transform = Self(self);
    // Points from the transform to the target and is not normalized here: a transform at (1,0,0)
    // looking at (1,0,5) gives (0,0,5).
    const Vector3f forward = *worldPosition - transform.GetPosition();
    // Starts as the identity so the variable holds a valid rotation before the call; it reaches
    // the transform only when ScriptLookRotation returns true.
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (ScriptLookRotation(forward, *worldUp, rotation))
        transform.SetRotationNormalized(rotation);
}

// This and the two point conversions below return the vector by value instead of writing through a
// pointer, so the managed declarations must have the matching return type.
Vector3f Transform_INTERNAL_CALL_TransformDirection(ScriptingObject* self, Vector3f* direction)
{
    return Self(self).TransformDirection(*direction);
}

Vector3f Transform_INTERNAL_CALL_TransformPoint(ScriptingObject* self, Vector3f* point)
{
    return Self(self).TransformPoint(*point);
}

Vector3f Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObject* self, Vector3f* point)
{
    return Self(self).InverseTransformPoint(*point);
}

int Transform_get_childCount(ScriptingObject* self)
{
    return Self(self).GetChildrenCount();
}

// Index 0 is the front of the parent's list of children.
void Transform_SetAsFirstSibling(ScriptingObject* self)
{
    Self(self).SetSiblingIndex(0, true);
}

// Searches from this transform along a path. A path that leads nowhere gives a null transform, and
// so a null result for the script, not an exception.
ScriptingObject* Transform_Find(ScriptingObject* self, ScriptingString* path)
{
    Transform& transform = Self(self);
    // The named local owns the characters: text.c_str() has to stay valid until the search below
    // has returned.
    const std::string text = ScriptingStringArgToStdString(path);
    return TransformWrapper(FindRelativeTransformWithPath(transform, text.c_str(), false));
}

// Unlike Find, a bad request here raises a managed ZolvaException instead of giving null.
ScriptingObject* Transform_GetChild(ScriptingObject* self, int index)
{
    Transform& transform = Self(self);
    // With 3 children the indices 0 to 2 pass, while -1 and 3 raise. RaiseZolvaException leaves by
    // a C++ throw, so GetChild below is reached with a valid index only.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseZolvaException("Transform child out of bounds");
    return TransformWrapper(&transform.GetChild(index));
}

// Counterpart of Self for the rect functions below; it converts to RectTransform, so the managed
// object has to belong to one.
RectTransform& SelfRect(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<RectTransform>(self);
}

// Layout values equal within a relative tolerance, floored for values near zero, so that setting a
// value that only differs by float noise does not dirty the layout.
bool LayoutValuesEqual(float stored, float value)
{
    // The relative part overtakes the floor once the larger magnitude passes 80, since 1e-6 * 80 =
    // 8e-5. For 1000 the tolerance is 0.001; for 0.5 it is the floor of 8e-5, as 5e-7 would be far
    // smaller.
    const float tolerance = std::fmax(1e-6f * std::fmax(std::fabs(stored), std::fabs(value)), 8e-5f);
    // Strictly less, and false when either value is NaN, so a NaN counts as a change and is handed
    // on to the setter.
    return std::fabs(value - stored) < tolerance;
}

// Shared body of the rect setters. The member function is a template argument, so each property
// gets its own instance and callers pass just the current and the new value.
template<void (RectTransform::*Setter)(const Vector2f&)>
void SetLayoutValue(RectTransform& rect, const Vector2f& stored, const Vector2f& value)
{
    // Both components must match for the write to be skipped. From (100, 50) to (100.00005, 50)
    // nothing happens, as the tolerance at 100 is 0.0001; to (100.00005, 51) the setter receives
    // the whole new vector, x included. A skipped write leaves the stored value as it was.
    if (LayoutValuesEqual(stored.x, value.x) && LayoutValuesEqual(stored.y, value.y))
        return;
    (rect.*Setter)(value);
}

// Read only from the script's side: the table below has no matching setter, and scripts change the
// rect through the anchors, position, size and pivot.
void RectTransform_INTERNAL_get_rect(ScriptingObject* self, Rectf* value)
{
    *value = SelfRect(self).GetRect();
}

void RectTransform_INTERNAL_get_anchorMin(ScriptingObject* self, Vector2f* value)
{
    *value = SelfRect(self).GetAnchorMin();
}

void RectTransform_INTERNAL_set_anchorMin(ScriptingObject* self, Vector2f* value)
{
    // Resolved once and used twice, to read the current value and to write the new one.
    RectTransform& rect = SelfRect(self);
    SetLayoutValue<&RectTransform::SetAnchorMin>(rect, rect.GetAnchorMin(), *value);
}

void RectTransform_INTERNAL_get_anchorMax(ScriptingObject* self, Vector2f* value)
{
    *value = SelfRect(self).GetAnchorMax();
}

void RectTransform_INTERNAL_set_anchorMax(ScriptingObject* self, Vector2f* value)
{
    RectTransform& rect = SelfRect(self);
    SetLayoutValue<&RectTransform::SetAnchorMax>(rect, rect.GetAnchorMax(), *value);
}

void RectTransform_INTERNAL_get_anchoredPosition(ScriptingObject* self, Vector2f* value)
{
    *value = SelfRect(self).GetAnchoredPosition();
}

void RectTransform_INTERNAL_set_anchoredPosition(ScriptingObject* self, Vector2f* value)
{
    // The value compared against must come from the getter that belongs to the setter in the
    // template argument; a mismatched pair would skip real changes or let noise through.
    RectTransform& rect = SelfRect(self);
    SetLayoutValue<&RectTransform::SetAnchoredPosition>(rect, rect.GetAnchoredPosition(), *value);
}

void RectTransform_INTERNAL_get_sizeDelta(ScriptingObject* self, Vector2f* value)
{
    *value = SelfRect(self).GetSizeDelta();
}

void RectTransform_INTERNAL_set_sizeDelta(ScriptingObject* self, Vector2f* value)
{
    RectTransform& rect = SelfRect(self);
    SetLayoutValue<&RectTransform::SetSizeDelta>(rect, rect.GetSizeDelta(), *value);
}

void RectTransform_INTERNAL_get_pivot(ScriptingObject* self, Vector2f* value)
{
    *value = SelfRect(self).GetPivot();
}

void RectTransform_INTERNAL_set_pivot(ScriptingObject* self, Vector2f* value)
{
    // The pivot is also filtered by LayoutValuesEqual, so setting the same pivot again does not
    // reach SetPivot.
    RectTransform& rect = SelfRect(self);
    SetLayoutValue<&RectTransform::SetPivot>(rect, rect.GetPivot(), *value);
}
}

// Adds to the end of the caller's list and leaves the entries already there in place, so several
// binding groups can share one list.
void AppendTransformBindings(InternalCallBindingList& bindings)
{
    // Each name is namespace, class and method as the managed side declares them, and the runtime
    // matches internal calls by that text, so renaming either side alone breaks the link. The
    // native function is a template argument of its entry, so a new binding needs both the
    // function above and a row here, with parameters that agree with the managed declaration.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.RectTransform::INTERNAL_get_rect", ScriptingInternalCallEntry<&RectTransform_INTERNAL_get_rect>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_get_anchorMin", ScriptingInternalCallEntry<&RectTransform_INTERNAL_get_anchorMin>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_set_anchorMin", ScriptingInternalCallEntry<&RectTransform_INTERNAL_set_anchorMin>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_get_anchorMax", ScriptingInternalCallEntry<&RectTransform_INTERNAL_get_anchorMax>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_set_anchorMax", ScriptingInternalCallEntry<&RectTransform_INTERNAL_set_anchorMax>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_get_anchoredPosition", ScriptingInternalCallEntry<&RectTransform_INTERNAL_get_anchoredPosition>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_set_anchoredPosition", ScriptingInternalCallEntry<&RectTransform_INTERNAL_set_anchoredPosition>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_get_sizeDelta", ScriptingInternalCallEntry<&RectTransform_INTERNAL_get_sizeDelta>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_set_sizeDelta", ScriptingInternalCallEntry<&RectTransform_INTERNAL_set_sizeDelta>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_get_pivot", ScriptingInternalCallEntry<&RectTransform_INTERNAL_get_pivot>()},
                                        {"ZolvaEngine.RectTransform::INTERNAL_set_pivot", ScriptingInternalCallEntry<&RectTransform_INTERNAL_set_pivot>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_position", ScriptingInternalCallEntry<&Transform_INTERNAL_get_position>()},
                                        {"ZolvaEngine.Transform::INTERNAL_set_position", ScriptingInternalCallEntry<&Transform_INTERNAL_set_position>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_localPosition", ScriptingInternalCallEntry<&Transform_INTERNAL_get_localPosition>()},
                                        {"ZolvaEngine.Transform::INTERNAL_set_localPosition", ScriptingInternalCallEntry<&Transform_INTERNAL_set_localPosition>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_localEulerAngles", ScriptingInternalCallEntry<&Transform_INTERNAL_get_localEulerAngles>()},
                                        {"ZolvaEngine.Transform::INTERNAL_set_localEulerAngles", ScriptingInternalCallEntry<&Transform_INTERNAL_set_localEulerAngles>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_rotation", ScriptingInternalCallEntry<&Transform_INTERNAL_get_rotation>()},
                                        {"ZolvaEngine.Transform::INTERNAL_set_rotation", ScriptingInternalCallEntry<&Transform_INTERNAL_set_rotation>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_localRotation", ScriptingInternalCallEntry<&Transform_INTERNAL_get_localRotation>()},
                                        {"ZolvaEngine.Transform::INTERNAL_set_localRotation", ScriptingInternalCallEntry<&Transform_INTERNAL_set_localRotation>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_localScale", ScriptingInternalCallEntry<&Transform_INTERNAL_get_localScale>()},
                                        {"ZolvaEngine.Transform::INTERNAL_set_localScale", ScriptingInternalCallEntry<&Transform_INTERNAL_set_localScale>()},
                                        {"ZolvaEngine.Transform::get_parentInternal", ScriptingInternalCallEntry<&Transform_get_parentInternal>()},
                                        {"ZolvaEngine.Transform::set_parentInternal", ScriptingInternalCallEntry<&Transform_set_parentInternal>()},
                                        {"ZolvaEngine.Transform::SetParent", ScriptingInternalCallEntry<&Transform_SetParent>()},
                                        {"ZolvaEngine.Transform::INTERNAL_get_worldToLocalMatrix", ScriptingInternalCallEntry<&Transform_INTERNAL_get_worldToLocalMatrix>()},
                                        {"ZolvaEngine.Transform::INTERNAL_CALL_LookAt", ScriptingInternalCallEntry<&Transform_INTERNAL_CALL_LookAt>()},
                                        {"ZolvaEngine.Transform::INTERNAL_CALL_TransformDirection", ScriptingInternalCallEntry<&Transform_INTERNAL_CALL_TransformDirection>()},
                                        {"ZolvaEngine.Transform::INTERNAL_CALL_TransformPoint", ScriptingInternalCallEntry<&Transform_INTERNAL_CALL_TransformPoint>()},
                                        {"ZolvaEngine.Transform::INTERNAL_CALL_InverseTransformPoint", ScriptingInternalCallEntry<&Transform_INTERNAL_CALL_InverseTransformPoint>()},
                                        {"ZolvaEngine.Transform::get_childCount", ScriptingInternalCallEntry<&Transform_get_childCount>()},
                                        {"ZolvaEngine.Transform::SetAsFirstSibling", ScriptingInternalCallEntry<&Transform_SetAsFirstSibling>()},
                                        {"ZolvaEngine.Transform::Find", ScriptingInternalCallEntry<&Transform_Find>()},
                                        {"ZolvaEngine.Transform::GetChild", ScriptingInternalCallEntry<&Transform_GetChild>()},
                                    });
}

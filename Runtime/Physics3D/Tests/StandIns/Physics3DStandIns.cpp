/*
 * Answers the scripts' 3D physics calls from fixed results and lists those answers under the
 * managed names they serve. World queries give a miss or an empty array; body and collider calls
 * end in a null-reference error without looking at their arguments. The functions keep no state,
 * so the order of calls does not matter. Control starts at RegisterPhysics3DStandIns, which at the
 * script-binding stage hands AppendPhysics3DStandInBindings over as the source of the name and
 * function pairs.
 */
#include "Runtime/Physics3D/Tests/StandIns/Physics3DStandIns.h"

#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/ManagedRaycastHit.h"

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"

// The 3D physics calls of scripts as a world without 3D colliders answers them. Queries find
// nothing, and since no 3D body or collider class is registered, no wrapper of one has an engine
// object: every receiver is null or destroyed and raises the null-reference error.
namespace
{
// The hit is overwritten on a miss too, so the script reads default values from its out parameter
// and not what the memory held before. It is written without a check and must not be null.
ScriptingBool Physics_INTERNAL_CALL_Internal_Raycast(Vector3f*, Vector3f*, ManagedRaycastHit* hit, float, int)
{
    *hit = ManagedRaycastHit();
    return 0;
}

ScriptingBool Physics_INTERNAL_CALL_Internal_CapsuleCast(Vector3f*, Vector3f*, float, Vector3f*, ManagedRaycastHit* hit, float, int)
{
    *hit = ManagedRaycastHit();
    return 0;
}

// A miss is an array of length 0 and not null, so a script can loop over the result or read its
// length without a test.
ScriptingArray* Physics_INTERNAL_CALL_RaycastAll(Vector3f*, Vector3f*, float, int)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    // Both the class table and its entry may be null; either case ends in the same error below.
    ScriptingClass* hitClass = classes != nullptr ? classes->raycastHit : nullptr;
    // The raise has to leave the function, or the allocation below would get a null class.
    if (hitClass == nullptr)
        RaiseNullReferenceException("ZolvaEngine.RaycastHit is not loaded");
    return ScriptingArrayNew(hitClass, sizeof(ManagedRaycastHit), 0);
}

void Rigidbody_INTERNAL_set_velocity(ScriptingObject*, Vector3f*)
{
    RaiseNullReferenceForWrapper();
}

// There is no return statement because the raise does not come back. The same holds for the other
// functions here that answer a ScriptingBool.
ScriptingBool Rigidbody_get_useGravity(ScriptingObject*)
{
    RaiseNullReferenceForWrapper();
}

void Rigidbody_set_useGravity(ScriptingObject*, ScriptingBool)
{
    RaiseNullReferenceForWrapper();
}

ScriptingBool Rigidbody_get_isKinematic(ScriptingObject*)
{
    RaiseNullReferenceForWrapper();
}

void Rigidbody_set_isKinematic(ScriptingObject*, ScriptingBool)
{
    RaiseNullReferenceForWrapper();
}

void Rigidbody_set_freezeRotation(ScriptingObject*, ScriptingBool)
{
    RaiseNullReferenceForWrapper();
}

void Rigidbody_INTERNAL_get_position(ScriptingObject*, Vector3f*)
{
    RaiseNullReferenceForWrapper();
}

void Rigidbody_INTERNAL_CALL_MovePosition(ScriptingObject*, Vector3f*)
{
    RaiseNullReferenceForWrapper();
}

void Rigidbody_INTERNAL_CALL_MoveRotation(ScriptingObject*, Quaternionf*)
{
    RaiseNullReferenceForWrapper();
}

// The bounds are left unwritten: the raise comes first, so the script gets no box to read.
void Collider_INTERNAL_get_bounds(ScriptingObject*, AABB*)
{
    RaiseNullReferenceForWrapper();
}

// Unlike the world raycast above, this one has a receiver, so it raises and leaves the hit
// untouched.
ScriptingBool Collider_INTERNAL_CALL_Internal_Raycast(ScriptingObject*, Ray*, ManagedRaycastHit*, float)
{
    RaiseNullReferenceForWrapper();
}
} // namespace

void AppendPhysics3DStandInBindings(InternalCallBindingList& bindings)
{
    // Entries go after those already in the list. Each key is namespace, class and method as the
    // managed side declares them, so a renamed managed method needs its key changed here as well.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast", ScriptingInternalCallEntry<&Physics_INTERNAL_CALL_Internal_Raycast>()},
                                        {"ZolvaEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", ScriptingInternalCallEntry<&Physics_INTERNAL_CALL_Internal_CapsuleCast>()},
                                        {"ZolvaEngine.Physics::INTERNAL_CALL_RaycastAll", ScriptingInternalCallEntry<&Physics_INTERNAL_CALL_RaycastAll>()},
                                        {"ZolvaEngine.Rigidbody::INTERNAL_set_velocity", ScriptingInternalCallEntry<&Rigidbody_INTERNAL_set_velocity>()},
                                        {"ZolvaEngine.Rigidbody::get_useGravity", ScriptingInternalCallEntry<&Rigidbody_get_useGravity>()},
                                        {"ZolvaEngine.Rigidbody::set_useGravity", ScriptingInternalCallEntry<&Rigidbody_set_useGravity>()},
                                        {"ZolvaEngine.Rigidbody::get_isKinematic", ScriptingInternalCallEntry<&Rigidbody_get_isKinematic>()},
                                        {"ZolvaEngine.Rigidbody::set_isKinematic", ScriptingInternalCallEntry<&Rigidbody_set_isKinematic>()},
                                        {"ZolvaEngine.Rigidbody::set_freezeRotation", ScriptingInternalCallEntry<&Rigidbody_set_freezeRotation>()},
                                        {"ZolvaEngine.Rigidbody::INTERNAL_get_position", ScriptingInternalCallEntry<&Rigidbody_INTERNAL_get_position>()},
                                        {"ZolvaEngine.Rigidbody::INTERNAL_CALL_MovePosition", ScriptingInternalCallEntry<&Rigidbody_INTERNAL_CALL_MovePosition>()},
                                        {"ZolvaEngine.Rigidbody::INTERNAL_CALL_MoveRotation", ScriptingInternalCallEntry<&Rigidbody_INTERNAL_CALL_MoveRotation>()},
                                        {"ZolvaEngine.Collider::INTERNAL_get_bounds", ScriptingInternalCallEntry<&Collider_INTERNAL_get_bounds>()},
                                        {"ZolvaEngine.Collider::INTERNAL_CALL_Internal_Raycast", ScriptingInternalCallEntry<&Collider_INTERNAL_CALL_Internal_Raycast>()},
                                    });
}

// May be called for any stage; stages other than the script-binding one do nothing.
void RegisterPhysics3DStandIns(RegistrationStage stage)
{
    if (stage == RegistrationStage::kScriptBindings)
        AddInternalCallStandInFamilies<&AppendPhysics3DStandInBindings>();
}

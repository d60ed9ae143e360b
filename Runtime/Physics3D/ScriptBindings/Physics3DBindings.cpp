/*
 * Connects the managed physics API to the engine: each function unpacks the arguments of one
 * managed call, forwards them to the physics manager, a rigidbody or a collider, and converts the
 * answer back. Scene queries first pass their direction through a shared check that normalises it
 * and fetches the manager; a null from it means that nothing is found. Hits go back as managed
 * records whose collider is a scripting wrapper. A table at the end pairs managed names with these
 * functions and is handed to the scripting runtime's registration.
 */
#include "Runtime/Physics3D/ScriptBindings/Physics3DBindings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/ManagedRaycastHit.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// Directions this short find nothing; others are normalised.
constexpr float kShortestDirection = 1e-5f;

// The values are matched to the fields of ManagedRaycastHit by position, so their order here must
// follow its declaration.
ManagedRaycastHit ToManagedHit(const RaycastHit& hit, ScriptingObject* collider)
{
    return ManagedRaycastHit{hit.point, hit.normal, hit.faceID, hit.distance, hit.textureCoord, collider};
}

// The manager for a query along direction, normalised into unit; null (nothing to query) for a
// direction too short to be one.
PhysicsManager* QueryManager(const Vector3f& direction, Vector3f& unit)
{
    // Scaled by its largest component first, so that the squares of a long direction cannot
    // overflow: the scaled length lies between 1 and the square root of 3.
    const float largest = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
    // Written as a negation so that NaN fails it too. A zero direction must stop here, before the
    // division by largest. A NaN that std::max passes over, as it can in y or z, still reaches
    // scaledLength and fails the next test.
    if (!(largest > 0.0f) || !std::isfinite(largest))
        return nullptr;
    // For (3e30, 4e30, 0) the scaled vector is (0.75, 1, 0), its length 1.25 and the unit vector
    // (0.6, 0.8, 0), whereas squaring the raw components would exceed the float range.
    const Vector3f scaled = direction / largest;
    const float scaledLength = Magnitude(scaled);
    // The product is the original length. If it overflows to infinity it still compares as long
    // enough, and unit is computed from the scaled values alone.
    if (!(largest * scaledLength > kShortestDirection))
        return nullptr;
    unit = scaled / scaledLength;
    // The pointer is passed on as it is, so the callers' null test covers an absent manager as
    // well as a refused direction.
    return GetPhysicsManagerPtr();
}

// Returns 1 and fills the whole record on a hit. On a miss it returns 0 and changes only the
// record's collider.
ScriptingBool Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction, ManagedRaycastHit* hit,
                                                     float maxDistance, int layerMask)
{
    // Cleared before the query, so that a miss cannot leave the collider of an earlier hit in a
    // record the script reuses.
    hit->collider = nullptr;
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    RaycastHit found;
    // The null test has to come first: QueryManager leaves unit unwritten when it refuses the
    // direction.
    if (manager == nullptr || !manager->Raycast(Ray(*origin, unit), found, maxDistance, layerMask))
        return 0;
    *hit = ToManagedHit(found, GetOrCreateScriptingWrapper(found.collider));
    return 1;
}

// The same contract as the ray query. Only the direction is normalised; the two points and the
// radius go to the manager as the script gave them.
ScriptingBool Physics_INTERNAL_CALL_Internal_CapsuleCast(Vector3f* point1, Vector3f* point2, float radius, Vector3f* direction,
                                                         ManagedRaycastHit* hit, float maxDistance, int layerMask)
{
    hit->collider = nullptr;
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    RaycastHit found;
    if (manager == nullptr || !manager->CapsuleCast(*point1, *point2, radius, unit, maxDistance, found, layerMask))
        return 0;
    *hit = ToManagedHit(found, GetOrCreateScriptingWrapper(found.collider));
    return 1;
}

// A new managed array of the hits, each collider replaced by its wrapper.
ScriptingArray* ConvertRaycastHitsToManaged(const std::vector<RaycastHit>& hits)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    ScriptingClass* hitClass = classes != nullptr ? classes->raycastHit : nullptr;
    // Tested before the array is created, since the array needs the class for its elements.
    if (hitClass == nullptr)
        RaiseNullReferenceException("ZolvaEngine.RaycastHit is not loaded");
    // The element size given here must equal the one used for the element addresses below, or the
    // records would be written at the wrong offsets.
    ScriptingArray* array = ScriptingArrayNew(hitClass, sizeof(ManagedRaycastHit), int(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
        *static_cast<ManagedRaycastHit*>(ScriptingArrayElementAddress(array, int(i), sizeof(ManagedRaycastHit))) =
            ToManagedHit(hits[i], GetOrCreateScriptingWrapper(hits[i].collider));
    return array;
}

// A script gets an empty array, not null, when the direction is refused or nothing is hit.
ScriptingArray* Physics_INTERNAL_CALL_RaycastAll(Vector3f* origin, Vector3f* direction, float maxDistance, int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager(*direction, unit);
    if (manager == nullptr)
        return ConvertRaycastHitsToManaged({});
    // The manager returns a reference to its reused list, which is copied into the managed array
    // here, before another query can clear it.
    return ConvertRaycastHitsToManaged(manager->RaycastAll(Ray(*origin, unit), maxDistance, layerMask));
}

// Vectors cross the managed boundary by address, so the setter reads through the pointer and the
// getters write through theirs.
void Rigidbody_INTERNAL_set_velocity(ScriptingObject* self, Vector3f* velocity)
{
    ScriptingObjectToEngineObject<Rigidbody>(self).SetVelocity(*velocity);
}

ScriptingBool Rigidbody_get_useGravity(ScriptingObject* self)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<Rigidbody>(self).GetUseGravity());
}

void Rigidbody_set_useGravity(ScriptingObject* self, ScriptingBool use)
{
    // Any non-zero value counts as true; the same holds for the other flag setters.
    ScriptingObjectToEngineObject<Rigidbody>(self).SetUseGravity(use != 0);
}

ScriptingBool Rigidbody_get_isKinematic(ScriptingObject* self)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<Rigidbody>(self).IsKinematic());
}

void Rigidbody_set_isKinematic(ScriptingObject* self, ScriptingBool kinematic)
{
    ScriptingObjectToEngineObject<Rigidbody>(self).SetIsKinematic(kinematic != 0);
}

void Rigidbody_set_freezeRotation(ScriptingObject* self, ScriptingBool freeze)
{
    ScriptingObjectToEngineObject<Rigidbody>(self).SetFreezeRotation(freeze != 0);
}

void Rigidbody_INTERNAL_get_position(ScriptingObject* self, Vector3f* position)
{
    *position = ScriptingObjectToEngineObject<Rigidbody>(self).GetPosition();
}

void Rigidbody_INTERNAL_CALL_MovePosition(ScriptingObject* self, Vector3f* position)
{
    ScriptingObjectToEngineObject<Rigidbody>(self).MovePosition(*position);
}

void Rigidbody_INTERNAL_CALL_MoveRotation(ScriptingObject* self, Quaternionf* rotation)
{
    ScriptingObjectToEngineObject<Rigidbody>(self).MoveRotation(*rotation);
}

void Collider_INTERNAL_get_bounds(ScriptingObject* self, AABB* bounds)
{
    *bounds = ScriptingObjectToEngineObject<Collider>(self).GetBounds();
}

// Unlike the scene queries, the ray goes to the collider with its direction as given, neither
// checked nor normalised here.
ScriptingBool Collider_INTERNAL_CALL_Internal_Raycast(ScriptingObject* self, Ray* ray, ManagedRaycastHit* hit, float maxDistance)
{
    // Done before self is resolved, so the record holds no old collider even if resolving raises
    // an exception.
    hit->collider = nullptr;
    const Collider& collider = ScriptingObjectToEngineObject<Collider>(self);
    RaycastHit found;
    // A hit can only be on the receiver, which is why self serves below as the wrapper and none is
    // looked up.
    if (!collider.Raycast(*ray, maxDistance, found))
        return 0;
    *hit = ToManagedHit(found, self);
    return 1;
}

} // namespace

// Adds to the end of the list and leaves the entries of other families in place.
void AppendPhysics3DBindings(InternalCallBindingList& bindings)
{
    // Each string is the name under which the managed side finds its function, so a managed method
    // renamed or moved to another class needs its string changed as well.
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

void RegisterPhysics3DBindings()
{
    // The append function is given as a template argument, so a new binding needs an entry in the
    // table above and no change here.
    AddInternalCallFamilies<&AppendPhysics3DBindings>();
}

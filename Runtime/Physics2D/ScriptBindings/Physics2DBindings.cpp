/*
 * Carries script calls into the 2D physics engine and turns engine results into managed objects.
 * Instance calls resolve self to its engine object and forward the value; raycasts go through the
 * physics manager and copy their hits into structs laid out like the managed ones. In the other
 * direction, CreateScriptCollision2D builds the collision that one receiver sees. The table at the
 * end ties managed method names to these functions and takes effect only once it is registered.
 */
#include "Runtime/Physics2D/ScriptBindings/Physics2DBindings.h"

#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// ZolvaEngine.RaycastHit2D: the engine's hit record with the collider as a managed reference.
struct ManagedRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObject* collider;
};
// Three vectors of 8 bytes, two floats and an 8-byte pointer make 24 + 8 + 8 = 40 with no padding.
// Array elements are written as this struct, so field order must match the managed type too; the
// assert notices only a change of size.
static_assert(sizeof(ManagedRaycastHit2D) == 40, "ZolvaEngine.RaycastHit2D is 40 bytes");

// ZolvaEngine.ContactPoint2D.
struct ManagedContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    ScriptingObject* collider;
    ScriptingObject* otherCollider;
};
static_assert(sizeof(ManagedContactPoint2D) == 32, "ZolvaEngine.ContactPoint2D is 32 bytes");

ManagedRaycastHit2D ToManagedHit(const RaycastHit2D& hit)
{
    return ManagedRaycastHit2D{hit.centroid, hit.point, hit.normal, hit.distance, hit.fraction,
                               GetOrCreateScriptingWrapper(hit.collider)};
}

// Returns 1 with *hit filled, or 0 with *hit left untouched, so the result must be looked at
// before the hit is read.
int Physics2D_INTERNAL_CALL_Internal_Raycast(Vector2f* origin, Vector2f* direction, float distance, int layerMask,
                                             float minDepth, float maxDepth, ManagedRaycastHit2D* hit)
{
    Physics2DManager* manager = GetPhysics2DManager();
    RaycastHit2D found;
    // The null test comes first so that Raycast is not called without a manager. The final 1 is
    // the room in found, a single record.
    if (manager == nullptr ||
        manager->Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth, &found, 1) == 0)
        return 0;
    *hit = ToManagedHit(found);
    return 1;
}

ScriptingArray* Physics2D_INTERNAL_CALL_RaycastAll(Vector2f* origin, Vector2f* direction, float distance,
                                                   int layerMask, float minDepth, float maxDepth)
{
    std::vector<RaycastHit2D> hits;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RaycastAll(*origin, *direction, distance, layerMask, minDepth, maxDepth, hits);
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    ScriptingClass* hitClass = classes != nullptr ? classes->raycastHit2D : nullptr;
    // The class is needed even when nothing was hit, because the array is created with it: a miss
    // or an absent manager gives an array of length 0, not null.
    if (hitClass == nullptr)
        RaiseNullReferenceException("ZolvaEngine.RaycastHit2D is not loaded");
    ScriptingArray* array = ScriptingArrayNew(hitClass, sizeof(ManagedRaycastHit2D), int(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
        *static_cast<ManagedRaycastHit2D*>(ScriptingArrayElementAddress(array, int(i), sizeof(ManagedRaycastHit2D))) =
            ToManagedHit(hits[i]);
    return array;
}

void Rigidbody2D_INTERNAL_set_velocity(ScriptingObject* self, Vector2f* velocity)
{
    ScriptingObjectToEngineObject<Rigidbody2D>(self).SetVelocity(*velocity);
}

void Rigidbody2D_set_isKinematic(ScriptingObject* self, ScriptingBool kinematic)
{
    // A managed bool arrives as a ScriptingBool, and every nonzero value counts as true.
    ScriptingObjectToEngineObject<Rigidbody2D>(self).SetIsKinematic(kinematic != 0);
}

void Rigidbody2D_INTERNAL_CALL_AddForce(ScriptingObject* self, Vector2f* force, int mode)
{
    ScriptingObjectToEngineObject<Rigidbody2D>(self).AddForce(*force, mode);
}

ScriptingObject* Collider2D_get_attachedRigidbody(ScriptingObject* self)
{
    // A collider on the ground body has no attached rigid body, so the wrapper lookup can be
    // handed null here.
    return GetOrCreateScriptingWrapper(ScriptingObjectToEngineObject<Collider2D>(self).GetAttachedRigidbody());
}

} // namespace

// Returns null when a needed managed class is not loaded, which callers have to handle. That check
// precedes every allocation, so no half-built collision is left behind.
ScriptingObject* Physics2DManager::CreateScriptCollision2D(const Collision2DRecord& record)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->collision2D == nullptr || classes->contactPoint2D == nullptr)
        return nullptr;
    // The receiver sees the other party as the collider and itself as each contact's other
    // collider, with the normal and relative velocity pointing towards itself.
    const bool sideA = record.flipped;
    Rigidbody2D* rigidbody = sideA ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* collider = sideA ? record.colliderB : record.colliderA;
    Collider2D* other = sideA ? record.colliderA : record.colliderB;
    // For a record normal of (0, 1), a flipped record gives colliderB as the collider, colliderA
    // as the other and (0, -1) as the normal. Both vectors have to turn together with the parties.
    const Vector2f normal = sideA ? -record.normal : record.normal;
    const Vector2f relativeVelocity = sideA ? -record.relativeVelocity : record.relativeVelocity;

    ScriptingObject* colliderWrapper = GetOrCreateScriptingWrapper(collider);
    ScriptingObject* otherWrapper = GetOrCreateScriptingWrapper(other);
    // A pointCount of 0 gives an empty array; otherwise record.points must hold at least that many
    // entries, which all share the one normal.
    ScriptingArray* contacts = ScriptingArrayNew(classes->contactPoint2D, sizeof(ManagedContactPoint2D), record.pointCount);
    for (int i = 0; i < record.pointCount; ++i)
        *static_cast<ManagedContactPoint2D*>(ScriptingArrayElementAddress(contacts, i, sizeof(ManagedContactPoint2D))) =
            ManagedContactPoint2D{record.points[i], normal, colliderWrapper, otherWrapper};

    ScriptingObject* collision = ScriptingObjectNew(classes->collision2D);
    // Fields are found by name, so these strings must match the field names of the managed class.
    ScriptingSetFieldByName(collision, classes->collision2D, "m_Rigidbody", GetOrCreateScriptingWrapper(rigidbody));
    ScriptingSetFieldByName(collision, classes->collision2D, "m_Collider", colliderWrapper);
    ScriptingSetFieldByName(collision, classes->collision2D, "m_Contacts", static_cast<ScriptingObject*>(contacts));
    ScriptingSetFieldByName(collision, classes->collision2D, "m_RelativeVelocity", relativeVelocity);
    ScriptingSetFieldByName(collision, classes->collision2D, "m_Enabled", ScriptingBool(record.enabled ? 1 : 0));
    return collision;
}

// Adds to the end of the list and keeps what other families put there. The string is the link to
// the managed method, so a rename on either side has to be made on both.
void AppendPhysics2DBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", ScriptingInternalCallEntry<&Physics2D_INTERNAL_CALL_Internal_Raycast>()},
                                        {"ZolvaEngine.Physics2D::INTERNAL_CALL_RaycastAll", ScriptingInternalCallEntry<&Physics2D_INTERNAL_CALL_RaycastAll>()},
                                        {"ZolvaEngine.Rigidbody2D::INTERNAL_set_velocity", ScriptingInternalCallEntry<&Rigidbody2D_INTERNAL_set_velocity>()},
                                        {"ZolvaEngine.Rigidbody2D::set_isKinematic", ScriptingInternalCallEntry<&Rigidbody2D_set_isKinematic>()},
                                        {"ZolvaEngine.Rigidbody2D::INTERNAL_CALL_AddForce", ScriptingInternalCallEntry<&Rigidbody2D_INTERNAL_CALL_AddForce>()},
                                        {"ZolvaEngine.Collider2D::get_attachedRigidbody", ScriptingInternalCallEntry<&Collider2D_get_attachedRigidbody>()},
                                    });
}

void RegisterPhysics2DBindings()
{
    AddInternalCallFamilies<&AppendPhysics2DBindings>();
}
